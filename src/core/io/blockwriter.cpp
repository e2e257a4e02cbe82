#include "core/io/blockwriter.h"

#include "core/base/parallelblocks.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace kav {

void TextBlock::Grow(std::size_t used, std::size_t needed) {
    // Doubling keeps the copies rare; the pages beyond the text are never touched.
    const std::size_t capacity = std::max({needed, 2 * m_capacity, std::size_t(1) << 16});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (used > 0) std::memcpy(data.get(), m_data.get(), used);
    m_data = std::move(data);
    m_capacity = capacity;
}

bool WriteBlocks(std::size_t blocks, const BlockFormat& format, const BlockWrite& write, const BlocksWritten& written) {
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable turn;
    std::size_t next = 0;  // the block whose turn it is to be written
    bool stop = false;     // cancelled or failed: nothing more is written
    bool cancelled = false;
    std::vector<std::unique_ptr<TextBlock>> spare;  // buffers between two blocks
    std::size_t reported = 0;

    // On the calling thread only: tells `written` about the blocks written since it was last told.
    auto report = [&] {
        if (!written) return;
        std::size_t done;
        {
            std::lock_guard lock(mutex);
            if (stop) return;
            done = next;
        }
        if (done == reported) return;
        reported = done;
        if (!written(done)) {
            std::lock_guard lock(mutex);
            stop = cancelled = true;
            turn.notify_all();
        }
    };

    RunTasks(
        blocks,
        [&](std::size_t b) {
            std::unique_ptr<TextBlock> text;
            {
                std::lock_guard lock(mutex);
                if (stop) return;
                if (!spare.empty()) {
                    text = std::move(spare.back());
                    spare.pop_back();
                }
            }
            if (!text) text = std::make_unique<TextBlock>();
            try {
                format(b, *text);
                std::unique_lock lock(mutex);
                // The blocks before b are held by threads that are running: they get their turn.
                turn.wait(lock, [&] { return next == b || stop; });
                if (!stop) {
                    lock.unlock();  // only this thread writes now; the others may take buffers meanwhile
                    write(text->Data(), text->Size());
                    lock.lock();
                    ++next;
                    turn.notify_all();
                }
                spare.push_back(std::move(text));
            } catch (...) {
                std::lock_guard lock(mutex);
                stop = true;
                turn.notify_all();
                throw;
            }
            if (std::this_thread::get_id() == caller) report();
        },
        kMaxWriterThreads - 1, report);
    report();
    return !cancelled;
}

}  // namespace kav
