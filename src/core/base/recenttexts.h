#pragma once
// The texts of the numbers formatted last, kept by the number's bits: a log's values repeat (the
// analyser logs few digits), and finding a number's shortest text costs more than looking it up.
// One table per thread (thread_local at the caller); a number's text must depend on its bits alone.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kav {

template <typename Number, int SlotBits = 12, std::size_t TextBytes = 23>
class TRecentTexts {
    static_assert(sizeof(Number) == 4 || sizeof(Number) == 8);
    using Bits = std::conditional_t<sizeof(Number) == 8, std::uint64_t, std::uint32_t>;

public:
    // The text of v at out: the one kept, else format(v, out)'s (returning the end), kept when it fits.
    template <typename Format>
    char* Write(Number v, char* out, Format&& format) {
        Bits bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Slot& slot = m_slots[Index(bits)];
        if (slot.size != 0 && slot.key == bits) {
            std::memcpy(out, slot.text, slot.size);
            return out + slot.size;
        }
        char* end = format(v, out);
        const auto size = std::size_t(end - out);
        if (size > 0 && size <= TextBytes) {
            slot.key = bits;
            slot.size = std::uint8_t(size);
            std::memcpy(slot.text, out, size);
        }
        return end;
    }

private:
    struct Slot {
        Bits key = 0;
        std::uint8_t size = 0;  // 0: empty
        char text[TextBytes];
    };
    static std::size_t Index(Bits bits) {
        // Fibonacci hashing: the high bits of the product mix every bit of the number.
        if constexpr (sizeof(Bits) == 8) return std::size_t((bits * 0x9E3779B97F4A7C15ULL) >> (64 - SlotBits));
        else return std::size_t((bits * 2654435761u) >> (32 - SlotBits));
    }
    Slot m_slots[std::size_t(1) << SlotBits];
};

}  // namespace kav
