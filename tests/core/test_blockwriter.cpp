// Blocks formatted on several threads and written in order: the order, a failure or a cancel
// in the middle (no hang, nothing written after it), progress on the calling thread only.
#include "core/io/blockwriter.h"
#include "core/base/parallelblocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

using namespace kav;

namespace {

// Block b's text: b's number and a length that differs from block to block (some blocks grow
// their buffer while they are formatted).
void Format(std::size_t b, TextBlock& text) {
    char* p = text.Start();
    const std::string s = std::to_string(b) + ':';
    for (std::size_t k = 0; k < 1 + (b * 7919) % 50000; k += s.size()) {
        p = text.Room(p, s.size());
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    }
    text.Finish(p);
}

std::string Expected(std::size_t blocks) {
    std::string all;
    for (std::size_t b = 0; b < blocks; ++b) {
        TextBlock t;
        Format(b, t);
        all.append(t.Data(), t.Size());
    }
    return all;
}

}  // namespace

TEST(WriteBlocks, InOrderAndStopsAtAFailureOrACancel) {
    constexpr std::size_t kBlocks = 60;
    const std::string expected = Expected(kBlocks);
    constexpr std::size_t kAt = 23;  // the block that fails, or the count at which written cancels
    const std::string beforeAt = Expected(kAt);
    enum Stop { None, FormatThrows, WriteThrows, Cancel };
    for (int budget : {1, 2, 4}) {
        SetThreadBudget(budget);
        for (Stop stop : {None, FormatThrows, WriteThrows, Cancel}) {
            SCOPED_TRACE(testing::Message() << "budget " << budget << ", stop " << int(stop));
            std::string out;
            std::atomic<std::size_t> outSize = 0;  // read by the calling thread while a worker writes
            std::size_t sizeAtCancel = 0;
            std::size_t lastTold = 0;
            bool onOtherThread = false;
            const auto caller = std::this_thread::get_id();
            auto run = [&] {
                return WriteBlocks(
                    kBlocks,
                    [&](std::size_t b, TextBlock& t) {
                        if (stop == FormatThrows && b == kAt) throw std::runtime_error("format");
                        Format(b, t);
                    },
                    [&](const char* d, std::size_t n) {
                        if (stop == WriteThrows && out.size() == beforeAt.size()) throw std::runtime_error("write");
                        out.append(d, n);
                        outSize = out.size();
                    },
                    [&](std::size_t done) {
                        onOtherThread |= std::this_thread::get_id() != caller;
                        EXPECT_GE(done, lastTold);
                        lastTold = done;
                        if (stop == Cancel && done >= kAt) {
                            sizeAtCancel = outSize;
                            return false;
                        }
                        return true;
                    });
            };
            switch (stop) {
            case None:
                EXPECT_TRUE(run());
                EXPECT_EQ(out, expected);
                EXPECT_EQ(lastTold, kBlocks);
                break;
            case FormatThrows:  // blocks before it may be left out too: the file is given up
                EXPECT_THROW(run(), std::runtime_error);
                EXPECT_LE(out.size(), beforeAt.size());
                EXPECT_EQ(expected.compare(0, out.size(), out), 0);
                break;
            case WriteThrows:
                EXPECT_THROW(run(), std::runtime_error);
                EXPECT_EQ(out, beforeAt);  // nothing after the refused block
                break;
            case Cancel: {
                // Workers may have written every block before the caller is told; what matters is
                // that at most the one block being written when the cancel came follows it.
                EXPECT_FALSE(run());
                EXPECT_GE(out.size(), beforeAt.size());
                std::size_t maxBlock = 0;
                for (std::size_t b = 0; b < kBlocks; ++b) {
                    TextBlock t;
                    Format(b, t);
                    maxBlock = std::max(maxBlock, t.Size());
                }
                EXPECT_LE(out.size(), sizeAtCancel + maxBlock);
                EXPECT_EQ(expected.compare(0, out.size(), out), 0);  // whole blocks, in order
                break;
            }
            }
            EXPECT_FALSE(onOtherThread);
            EXPECT_EQ(WorkersLent(), 0);
        }
    }
    SetThreadBudget(0);
}
