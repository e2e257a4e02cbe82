// The field splitter and the line parsers: the fast parsers must give what the general one gives.
#include "core/base/delimited.h"
#include "core/io/logparse.h"
#include "core/base/kavtypes.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // First byte: the channel count; the rest is one line.
    const int channels = 1 + data[0] % 8;
    const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
    if (line.find('\n') != std::string_view::npos) return 0;  // the reader never hands over a line feed

    std::vector<std::string> fields;
    SplitDelimited(line, ';', fields);
    (void)SplitDelimited(logparse::DecodeText(line), u';');
    (void)logparse::TrailingText(line, channels);

    logparse::LineParser fast(channels), general(channels);
    float a[8], b[8];
    const logparse::LineResult ra = fast.Parse(line, a);
    const logparse::LineResult rb = general.ParseGeneral(line, b);
    bool same = ra.kind == rb.kind;
    if (same && ra.kind == logparse::LineKind::Data) {
        same = ra.time == rb.time && ra.mark == rb.mark && ra.trailing == rb.trailing && ra.text == rb.text &&
               std::memcmp(a, b, sizeof(float) * std::size_t(channels)) == 0;
    }
    if (same && ra.kind == logparse::LineKind::Error) same = fast.Error() == general.Error();
    if (!same) std::abort();
    return 0;
}
