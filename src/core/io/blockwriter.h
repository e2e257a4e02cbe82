#pragma once
// Long texts (a saved log, a CSV export) made in blocks on the cores of the thread budget and
// written in block order, so that writing one block overlaps the formatting of the next ones.

#include <cstddef>
#include <functional>
#include <memory>

namespace kav {

// A block's text: one char buffer that formatters write into through a raw pointer, making room
// first for the most a piece can take.
class TextBlock {
public:
    // Starts the block anew; returns where its text begins.
    char* Start() {
        m_size = 0;
        return Room(m_data.get(), 0);
    }
    // Makes room for n more bytes after p (a position within this block); returns p, moved
    // with the buffer when it had to grow.
    char* Room(char* p, std::size_t n) {
        const std::size_t used = m_data ? std::size_t(p - m_data.get()) : 0;
        if (used + n > m_capacity) Grow(used, used + n);
        return m_data.get() + used;
    }
    // The text ends at p.
    void Finish(const char* p) { m_size = std::size_t(p - m_data.get()); }

    const char* Data() const { return m_data.get(); }
    std::size_t Size() const { return m_size; }

private:
    void Grow(std::size_t used, std::size_t needed);

    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

using BlockFormat = std::function<void(std::size_t block, TextBlock& text)>;
using BlockWrite = std::function<void(const char* data, std::size_t size)>;
// Called on the calling thread with the number of blocks written so far; false stops.
using BlocksWritten = std::function<bool(std::size_t blocks)>;

// Calls format(b, text) for the blocks 0..blocks-1, on up to the budget's threads at once, and
// write with each block's text in block order: the thread that formatted a block writes it once
// the blocks before it are written. Only as many block buffers as threads exist at a time.
// written (if given) runs on the calling thread only, now and then and once at the end, with the
// count of blocks written; when it returns false no further block is written and WriteBlocks
// returns false. If format or write throw, no further block is written and the exception of
// the lowest failing block is rethrown once every thread has stopped (blocks formatted before
// the failing one may be left unwritten: the output is given up).
bool WriteBlocks(std::size_t blocks, const BlockFormat& format, const BlockWrite& write, const BlocksWritten& written = {});

}  // namespace kav
