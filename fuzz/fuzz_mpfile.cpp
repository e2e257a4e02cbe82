// The multi-point file reader: any bytes as a 9-point file; every data set it keeps is drawable.
#include "fuzzutil.h"
#include "multipoint/mpfile.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = kavfuzz::InputFile(data, size, QStringLiteral("input.9PM"));
    const kav::MPReadResult r = kav::ReadMPFile(path);
    for (const auto& ds : r.dataSets) {
        if (ds->PointCount < 0 || ds->PointCount > 10) __builtin_trap();
        for (int i = 0; i < ds->PointCount; ++i)
            if (!std::isfinite(ds->Point(i))) __builtin_trap();  // the reader reads what is not a number as 0
        for (int mode = 0; mode < 4; ++mode) {
            ds->SetRelativeMode(mode);
            for (int i = 0; i < ds->PointCount; ++i) (void)ds->RelativeValue(i);
        }
        (void)kav::FormatPointValue(ds->Point(0));
    }
    return 0;
}
