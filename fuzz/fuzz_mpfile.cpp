// The multi-point file reader: any bytes as a 9-point file; every data set it keeps is drawable.
// An input that begins with 0xFF is a template for wide files: the next two bytes give a count N
// (big-endian), and every part of the rest between two '@' is written N times, so that a short
// input such as "B;x;@M;@\nP;t;@1;@\n" reaches headers and point lines of many thousand columns.
#include "fuzz/fuzzutil.h"
#include "core/multipoint/mpfile.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>

namespace {

QByteArray Expand(const uint8_t* data, size_t size) {
    if (size < 3 || data[0] != 0xFF) return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    const int count = (data[1] << 8) | data[2];
    const QByteArray tmpl(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const QList<QByteArray> parts = tmpl.split('@');
    constexpr qsizetype kMaxOut = 8 << 20;  // a few megabytes keep one input fast
    QByteArray out;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k % 2 == 0 || parts[k].isEmpty()) {
            out += parts[k];
        } else {
            const qsizetype times = std::min<qsizetype>(count, kMaxOut / parts[k].size());
            out += parts[k].repeated(times);
        }
        if (out.size() > kMaxOut) break;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Expand(data, size);
    const QString path = kavfuzz::InputFile(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                                            QStringLiteral("input.9PM"));
    const kav::MPReadResult r = kav::ReadMPFile(path);
    if (r.dataSets.size() > std::size_t(kav::kMPMaxDataSets)) __builtin_trap();  // the window shows no more
    for (const auto& ds : r.dataSets) {
        if (ds->PointCount < 0 || ds->PointCount > 10) __builtin_trap();
        for (int i = 0; i < ds->PointCount; ++i)
            if (!std::isfinite(ds->Point(i))) __builtin_trap();  // the reader reads what is not a number as 0
        for (int mode = 0; mode < 4; ++mode) {
            ds->SetRelativeMode(mode);
            for (int i = 0; i < ds->PointCount; ++i) (void)ds->RelativeValue(i);
        }
        // Finite points have a finite average.
        ds->SetRelativeMode(1);
        if (ds->PointCount > 0 && !std::isfinite(ds->RelativeValue(0))) {
            double lo = ds->Point(0), hi = ds->Point(0);
            for (int i = 0; i < ds->PointCount && i < 10; ++i)
                lo = std::min(lo, ds->Point(i)), hi = std::max(hi, ds->Point(i));
            if (std::isfinite(hi - lo)) __builtin_trap();
        }
        (void)kav::FormatPointValue(ds->Point(0));
    }
    return 0;
}
