/*
 * Builds small RIFF/WAVE files byte by byte and checks what the reader makes of them, from a
 * well-formed sound to damaged and cut ones. The builders nest: sample bytes become a data chunk,
 * which is joined to a format chunk and wrapped in the RIFF header. Chunk parsing runs on a memory
 * buffer, while the tests of times and the loudness envelope go through ReadWaveFile and need a
 * real file in a temporary folder.
 */
#include "core/io/wavefile.h"
#include "tests/common/testutil.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>

using namespace kav;

namespace {

// Lowest byte first, as RIFF stores its numbers: 0x80000000 becomes 00 00 00 80.
QByteArray Le32(std::uint32_t v) {
    QByteArray b;
    for (int k = 0; k < 4; ++k) b += char((v >> (8 * k)) & 0xff);
    return b;
}

// The default size of -1 stands for the real body length; another value makes the header disagree
// with the body. No pad byte follows an odd body, so the next chunk starts right after it.
QByteArray Chunk(const char* id, const QByteArray& body, std::uint32_t size = std::uint32_t(-1)) {
    return QByteArray(id, 4) + Le32(size == std::uint32_t(-1) ? std::uint32_t(body.size()) : size) + body;
}

// Channels, bytes per group and bits are each written as one byte plus a zero, so they must stay
// below 256. Integer division gives 4-bit mono a group size of 4 / 8 = 0.
QByteArray Fmt(int bits, int rate, int channels = 1) {
    QByteArray f;
    f += char(1), f += char(0), f += char(channels), f += char(0);
    f += Le32(std::uint32_t(rate)) + Le32(std::uint32_t(rate * channels * bits / 8));
    f += char(channels * bits / 8), f += char(0), f += char(bits), f += char(0);
    return Chunk("fmt ", f);
}

QByteArray Riff(const QByteArray& chunks, const char* form = "WAVE") {
    return "RIFF" + Le32(std::uint32_t(4 + chunks.size())) + QByteArray(form, 4) + chunks;
}

TRIFFchunk Parse(const QByteArray& bytes) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return TRIFFchunk(b);
}

// Empty when parsing succeeds; an exception other than KavError passes through.
QString ParseError(const QByteArray& bytes) {
    try {
        Parse(bytes);
    } catch (const KavError& e) {
        return e.message();
    }
    return {};
}

}  // namespace

TEST(WaveFile, OneSecondOfEightBitSound) {
    QTemporaryDir dir;
    const QString path = kavtest::WriteFile(dir, QStringLiteral("c.wav"),
                                            Riff(Fmt(8, 8000) + Chunk("data", QByteArray(8000, char(128)))));
    const TWaveFile w = *ReadWaveFile(path, 40000.5);
    EXPECT_EQ(w.SampleCount, 8000);
    EXPECT_EQ(w.SampleRate, 8000);
    // Times are in days. Near 40000 neighbouring doubles lie about 0.6 microseconds apart, so the
    // tolerance cannot be much tighter.
    EXPECT_NEAR((w.EndTime - w.StartTime) * 86400, 1.0, 1e-6);
    ASSERT_EQ(w.Envelope.size(), 100u);             // round(7999 / 8000 / 0.01)
    for (double e : w.Envelope) EXPECT_EQ(e, 0.0);  // a constant signal
    EXPECT_EQ(w.SampleIndex, -1);
    EXPECT_EQ(w.FileName, path);

    // A tone: every cell has some loudness, the loudest is 1.
    QByteArray tone(8000, 0);
    // The values stay within 28 to 228. At 8000 Hz a 10 ms cell holds 80 samples, about 2.5
    // periods of this sine, so no cell is much quieter than the loudest.
    for (int i = 0; i < 8000; ++i) tone[i] = char(128 + int(std::lround(100 * std::sin(i * 0.2))));
    const TWaveFile t = *ReadWaveFile(
        kavtest::WriteFile(dir, QStringLiteral("t.wav"), Riff(Fmt(8, 8000) + Chunk("data", tone))), 0);
    EXPECT_EQ(*std::max_element(t.Envelope.begin(), t.Envelope.end()), 1.0);
    EXPECT_GT(*std::min_element(t.Envelope.begin(), t.Envelope.end()), 0.5);
}

TEST(WaveFile, ChunksAndSampleSizes) {
    QByteArray sixteen;
    // The high byte is constant while the low one counts, so picking the wrong byte would give 128
    // everywhere.
    for (int i = 0; i < 8000; ++i) sixteen += char(i & 0xff), sixteen += char(0x80);
    const TRIFFchunk c16 = Parse(Riff(Fmt(16, 8000) + Chunk("data", sixteen)));
    ASSERT_EQ(c16.Samples.size(), 8000u);  // the low byte of each sample
    EXPECT_EQ(c16.Samples[3], 3);
    EXPECT_EQ(c16.Samples[300], 300 & 0xff);
    EXPECT_EQ(c16.BitsPerSample, 16);

    // A LIST chunk is skipped; several data chunks follow one another; an odd last group is dropped.
    const TRIFFchunk c = Parse(
        Riff(Fmt(8, 8000) + Chunk("LIST", "INFOISFT\x04\0\0\0abc") + Chunk("data", "\x01\x02") + Chunk("data", "\x03")));
    EXPECT_EQ(c.Samples, (std::vector<std::uint8_t>{1, 2, 3}));
    const TRIFFchunk s = Parse(Riff(Fmt(16, 8000) + Chunk("data", "\x01\x02\x03")));
    EXPECT_EQ(s.Samples, (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(Parse(Riff(Fmt(8, 8000, 2) + Chunk("data", "\x05\x06"))).Samples, (std::vector<std::uint8_t>{5, 6}));
}

TEST(WaveFile, DamagedFilesGiveAnError) {
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;  // empty: any message
    } cases[] = {
        {"not RIFF", "RIFX" + Le32(4) + "WAVE", "TRiffChunk.Create: Invalid File"},
        {"not WAVE", Riff(Fmt(8, 8000), "AVI "), "TRiffChunk.Create: Invalid File"},
        {"shorter than the header", "RIFF\x04\0\0", "TRiffChunk.Create: Invalid File"},
        {"data before fmt", Riff(Chunk("data", "\x01\x02") + Fmt(8, 8000)), ""},
        {"fewer than 8 bits", Riff(Fmt(4, 8000) + Chunk("data", "\x01\x02")), ""},
        {"size over 2^31-1", Riff(Fmt(8, 8000) + Chunk("data", "\x01", 0x80000000u)), ""},
    };
    for (const auto& c : cases) {
        const QString m = ParseError(c.bytes);
        EXPECT_FALSE(m.isEmpty()) << c.what;
        if (*c.message) {
            EXPECT_EQ(m, QString::fromUtf8(c.message)) << c.what;
        }
    }
    QTemporaryDir dir;
    const QString zero = kavtest::WriteFile(dir, QStringLiteral("z.wav"), Riff(Fmt(8, 0) + Chunk("data", "\x01\x02")));
    EXPECT_THROW(ReadWaveFile(zero, 0), KavError);
    // A rate of 1 Hz would need a cell every 10 ms of a 28-hour sound.
    const QString slow = kavtest::WriteFile(dir, QStringLiteral("s.wav"),
                                            Riff(Fmt(8, 1) + Chunk("data", QByteArray(100000, 'x'))));
    EXPECT_THROW(ReadWaveFile(slow, 0), KavError);
    EXPECT_THROW(ReadWaveFile(dir.filePath(QStringLiteral("none.wav")), 0), KavError);
}

TEST(WaveFile, TruncatedFileIsReadUpToItsEnd) {
    QByteArray full = Riff(Fmt(8, 8000) + Chunk("data", QByteArray(8000, char(90))));
    // The headers take 12 + 24 + 8 = 44 bytes, so the remaining 8044 - 7900 = 144 bytes hold 100
    // samples, while the data chunk still claims 8000.
    full.truncate(full.size() - 7900);
    const TRIFFchunk c = Parse(full);
    EXPECT_EQ(c.Samples.size(), 100u);
    // Cut inside a chunk header or inside fmt.
    EXPECT_TRUE(Parse(full.left(40)).Samples.empty());
    // Thirty bytes end 10 bytes into the 16 of the format body, before the bit count, which
    // therefore stays 0 without an exception.
    EXPECT_EQ(Parse(full.left(30)).BitsPerSample, 0);
}
