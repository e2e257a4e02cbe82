/*
 * Turns a RIFF/WAVE file into a TWaveFile with its length and loudness envelope. ReadWaveFile
 * opens the file and bounds its size, TRIFFchunk walks the chunks and gathers one byte per sample
 * group, and BuildEnvelope reduces those bytes to 10 ms cells. The samples live only until
 * ReadWaveFile returns. Unusable headers and exceeded bounds throw KavError, while a file cut off
 * inside a chunk keeps what was read up to there.
 */
#include "core/io/wavefile.h"

#include "core/base/inputfile.h"
#include "core/text/texts.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kav {
namespace {

// Goes through unsigned bytes, so neither the host's byte order nor sign extension matters: 40 1F
// 00 00 gives 8000.
quint32 Le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}
// The value is signed: FF FF gives -1, so header fields read with it can be negative.
int Le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return int(qint16(quint16(u[0]) | (quint16(u[1]) << 8)));
}

}  // namespace

TRIFFchunk::TRIFFchunk(QIODevice& file) {
    char head[12];
    if (file.read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        throw KavError(QStringLiteral("TRiffChunk.Create: Invalid File"));

    QByteArray body;
    for (;;) {
        char ch[8];
        if (file.read(ch, 8) != 8) break;  // no further chunk header: end of the file
        const quint32 size = Le32(ch + 4);
        if (size > 2147483647u) throw KavError(Tr(TextId::RiffChunkTooLarge).arg(size));
        // Never ask for more than the file still holds: a damaged size must not allocate gigabytes.
        // Nor past the bound of a sound file: a file that grows while it is read stops there.
        const qint64 end = std::min<qint64>(file.size(), kMaxSoundFileBytes + 1);
        const qint64 left = std::max<qint64>(0, end - file.pos());
        const qint64 want = std::min<qint64>(qint64(size), left);
        const bool isFmt = std::memcmp(ch, "fmt ", 4) == 0;
        const bool isData = std::memcmp(ch, "data", 4) == 0;
        qint64 got = 0;
        // Checked before the read and over all "data" chunks together, so many small chunks cannot
        // pass the bound either.
        if (isData && qint64(Samples.size()) + want > kMaxSoundBytes)
            throw KavError(Tr(TextId::RiffTooMuchSound).arg(kMaxSoundBytes >> 20));
        if (isData) {
            body = file.read(want);
            got = body.size();
        } else if (isFmt) {
            // The format needs 16 bytes; the rest of a long "fmt " chunk is skipped, not held.
            body = file.read(std::min<qint64>(want, 16));
            got = body.size();
            // skip returns -1 on failure; the max keeps that from reducing the count of bytes
            // already read.
            if (got < want) got += std::max<qint64>(0, file.skip(want - got));
        } else {
            got = file.skip(want);
        }
        // Fewer bytes than the header promised: the chunk is still evaluated below, then the walk
        // ends.
        const bool shortBody = got < qint64(size);

        if (isFmt) {
            // Fields missing from a short "fmt " chunk stay 0; with 0 bits a following "data"
            // chunk throws.
            char f[16] = {};
            std::memcpy(f, body.constData(), std::size_t(std::min<qsizetype>(body.size(), 16)));
            FormatTag = Le16(f);
            ChannelCount = Le16(f + 2);
            SampleRate = int(Le32(f + 4));
            BitsPerSample = Le16(f + 14);
        } else if (isData) {
            // Bytes per group: 16 bits give 2, so a 7-byte body yields 3 groups, bytes 0, 2 and 4
            // are kept and the odd last byte is dropped. Without an earlier "fmt " chunk this is 0
            // and throws.
            const int w = BitsPerSample / 8;
            if (w <= 0) throw KavError(Tr(TextId::DivisionByZeroBits).arg(BitsPerSample));
            const qsizetype groups = body.size() / w;
            const auto* p = reinterpret_cast<const unsigned char*>(body.constData());
            Samples.reserve(Samples.size() + std::size_t(groups));
            for (qsizetype g = 0; g < groups; ++g) Samples.push_back(p[g * w]);
        }
        if (shortBody) break;
    }
}

TEnvelope BuildEnvelope(const std::vector<std::uint8_t>& samples, int rate) {
    const long long last = (long long)samples.size() - 1;
    // 8000 samples at 8000 per second: 7999 / 8000 / 0.01 = 99.99, rounded to 100 cells. No
    // samples give a negative count and a few give 0; both return an empty envelope.
    const double cellCount = std::nearbyint(double(last) / rate / 0.01);
    if (!(cellCount > 0)) return {};
    // One cell per 10 ms: a damaged header with a tiny rate would ask for gigabytes.
    if (cellCount > double(kMaxEnvelopeCells))
        throw KavError(Tr(TextId::RiffSoundTooLong).arg(samples.size()).arg(rate).arg(kMaxEnvelopeCells / 360000));
    const long long cells = (long long)cellCount;
    std::vector<double> env(std::size_t(cells), 0.0);
    const std::uint8_t* s = samples.data();
    for (long long k = 0; k < cells; ++k) {
        // Both ends are included, so neighbouring cells share a sample: at 8000 per second cell 0
        // covers 0..80 and cell 1 covers 80..160. The last cell is cut at the last sample.
        long long a = (long long)std::nearbyint(double(k) * 0.01 * rate);
        long long b = (long long)std::nearbyint(double(k + 1) * 0.01 * rate);
        if (a < 0) a = 0;
        if (b > last) b = last;
        const long long n = b - a + 1;
        if (n <= 0) continue;
        double sum = 0;
        for (long long i = a; i <= b; ++i) sum += s[i];
        // Deviations are taken from the cell's own mean, so a constant level, whatever its value,
        // gives 0.
        const double mean = sum / double(n);
        double sq = 0;
        for (long long i = a; i <= b; ++i) sq += (s[i] - mean) * (s[i] - mean);
        env[std::size_t(k)] = std::sqrt(sq) / double(n);
    }
    // The loudest cell becomes 1, but the divisor is at least 0.1: a file peaking at 0.05 reaches
    // only 0.5, and pure silence does not divide by zero.
    double m = 0.1;
    for (double e : env) m = std::max(m, e);
    for (double& e : env) e /= m;
    return TEnvelope(std::move(env));
}

std::unique_ptr<TWaveFile> ReadWaveFile(const QString& fileName, TDateTime startTime) {
    QFile f;
    OpenRegularFile(f, fileName);
    if (f.size() > kMaxSoundFileBytes)
        throw KavError(Tr(TextId::FileTooLargeMb).arg(fileName).arg(kMaxSoundFileBytes >> 20).arg(Tr(TextId::WhatSoundFile)));
    const TRIFFchunk chunk(f);
    // Both BuildEnvelope and the TWaveFile constructor divide by the rate. It is 0 without a "fmt
    // " chunk, and negative when the header value does not fit an int.
    if (chunk.SampleRate <= 0) throw KavError(Tr(TextId::DivisionByZeroRate).arg(chunk.SampleRate));
    return std::make_unique<TWaveFile>(fileName, startTime, (long long)chunk.Samples.size(), chunk.SampleRate,
                                       BuildEnvelope(chunk.Samples, chunk.SampleRate));
}

}  // namespace kav
