// Save and the CSV export write on several cores with their own number and date formatting; the
// bytes they write must stay what the plain one-thread writers wrote. The expected hashes below
// were taken from those writers (the formatter of log values they used is kept here as
// ReferenceLogValue) on a generated recording that has every kind of line: comments that are
// quoted or need their own line, event marks with and without text, audio references, days that
// change (also by the rounding of the last millisecond), special and random floats. The CSV's
// hashes were taken again when its values began to be rounded as a log holds them: against the
// bytes before, every cell but the values was the same and every value the exact decimal
// rounding of the float written before.
#include "core/io/logparse.h"
#include "core/io/logreader.h"
#include "core/io/logwriter.h"
#include "core/io/wavefile.h"
#include "core/model/datetime.h"
#include "core/base/parallelblocks.h"
#include "core/ops/csvexport.h"
#include "tests/common/testutil.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace kav;

namespace {

// The log value formatter as it was before the value formatting went inline (std::round of the
// exact product; snprintf beyond 9e15).
int ReferenceLogValue(float value, char* out) {
    const double v = value;
    if (std::isnan(v)) {
        std::memcpy(out, "NAN", 3);
        return 3;
    }
    if (std::isinf(v)) {
        if (v > 0) {
            std::memcpy(out, "INF", 3);
            return 3;
        }
        std::memcpy(out, "-INF", 4);
        return 4;
    }
    const int decimals = v < 10 ? 3 : v < 100 ? 2 : v < 1000 ? 1 : 0;
    static constexpr double kScale[] = {1, 10, 100, 1000};
    const double scaled = v * kScale[decimals];
    if (std::fabs(scaled) < 9.0e15) {
        const long long r = (long long)std::round(scaled);
        const unsigned long long u = r < 0 ? 0ULL - (unsigned long long)r : (unsigned long long)r;
        char digits[32];
        int n = std::snprintf(digits, sizeof digits, "%0*llu", decimals + 1, u);
        char* p = out;
        if (r < 0) *p++ = '-';
        std::memcpy(p, digits, std::size_t(n - decimals));
        p += n - decimals;
        if (decimals > 0) {
            *p++ = ',';
            std::memcpy(p, digits + n - decimals, std::size_t(decimals));
            p += decimals;
        }
        return int(p - out);
    }
    char buf[kLogFieldMax];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    for (int i = 0; i < n; ++i) out[i] = buf[i] == '.' ? ',' : buf[i];
    return n;
}

struct Rng {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    std::uint64_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
};

// A float of every kind a log can hold: values of each decimal range, both signs, dyadic
// fractions whose scaled value is an exact half, values next to the decimal ranges' limits,
// huge, tiny and special ones, and raw bit patterns.
float MixedValue(Rng& rng) {
    const std::uint64_t r = rng.Next();
    const float sign = (r >> 63) ? -1.0f : 1.0f;
    switch (r % 8) {
    case 0:
    case 1:
    case 2: {
        static constexpr float kPow[] = {1e-4f, 1e-3f, 1e-2f, 1e-1f, 1, 10, 100, 1000};
        return sign * float((r >> 8) % 2000000) * kPow[(r >> 32) % 8] / 1000.0f;
    }
    case 3: return sign * float((r >> 8) % 100000) / float(1u << ((r >> 40) % 12));  // dyadic: exact halves
    case 4: {
        static constexpr float kEdges[] = {10, 100, 1000, 0.0005f, 9.9995f, 99.995f, 999.95f, 0.5f, 1e7f, 9.0e15f};
        float f = kEdges[(r >> 8) % 10];
        for (std::uint64_t k = (r >> 16) % 8; k > 0; --k) f = std::nextafter(f, (r >> 20) & 1 ? 0.0f : 1e30f);
        return sign * f;
    }
    case 5: {
        static constexpr float kSpecial[] = {0.0f,
                                             -0.0f,
                                             1e20f,
                                             -3e17f,
                                             1e-40f,
                                             3.4e38f,
                                             -2147483648.0f,
                                             2147483647.0f,
                                             std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity()};
        return kSpecial[(r >> 8) % 11];
    }
    default: return std::bit_cast<float>(std::uint32_t(r >> 17));
    }
}

constexpr int kBigSamples = 300000;  // long enough for the writers' blocks on several cores

// The generated recording: six channels (names that need quoting), a time stamp every 1.7 s
// from 28 February 2024 23:50 over several days, some stamps a hair before midnight.
std::unique_ptr<TRecording> BigRecording(const QString& audioDir) {
    auto rec = std::make_unique<TRecording>();
    Rng rng;
    const TDateTime start = EncodeDateTime({2024, 2, 28, 23, 50, 0, 0});
    rec->TimeAxis.resize(kBigSamples);
    for (int j = 0; j < kBigSamples; ++j) {
        double t = start + j * 1.7 / 86400.0;
        if (j % 4999 == 4998) t = std::floor(t) + 1 - 3e-9;          // rounds to the next midnight
        if (j % 7001 == 7000) t = std::floor(t) + 0.5 / 86400000.0;  // half a millisecond
        rec->TimeAxis[std::size_t(j)] = t;
    }
    const char* names[] = {"X", "Say \"hi\" \xC3\xBC", "Z_\xE6\x97\xA5\xE6\x9C\xAC", "3D", "=E", "U"};
    const char codes[] = "BBBBEU";
    for (int c = 0; c < 6; ++c) {
        auto ch = std::make_unique<TKanal>(QString::fromUtf8(names[c]), codes[c]);
        ch->SetSampleCount(kBigSamples);
        std::ranges::generate(ch->WriteSamples().Values(), [&] { return MixedValue(rng); });
        ch->WriteSamples().EventMarks().assign(std::size_t(kBigSamples), 0);
        ch->ValuesChanged();
        rec->Channels.push_back(std::move(ch));
    }
    for (int j = 5; j < kBigSamples; j += 613)
        rec->Channels[std::size_t(j % 6)]->WriteSamples().EventMarks()[std::size_t(j)] = 1;
    const char* texts[] = {"CHallo Welt",
                           "CZwei  Blanks",
                           "ALeading A",
                           "EMit E",
                           "#Raute",
                           "CEnde ",
                           "CSemi;kolon \"zitiert\"",
                           "CZeile 1\r\nZeile 2",
                           "C=1+2",
                           "C\xC3\xA4\xC3\xB6\xC3\xBC \xF0\x9F\x98\x80",
                           "\"Zitat",
                           "C-minus"};
    for (int j = 3, k = 0; j < kBigSamples; j += 997, ++k) {
        rec->Comments.Add(QString::fromUtf8(texts[k % 12]), j);
        if (k % 5 == 0) rec->Comments.Add(QString::fromUtf8(texts[(k + 7) % 12]), j);
        if (k % 9 == 0) rec->Comments.Add(QString(), j);  // a deleted entry
    }
    // A comment on a marked sample, audio references (one name that needs quoting).
    rec->Comments.Add(QStringLiteral("CAuf der Marke"), 5 + 613 * 7);
    const TWaveFile wave = *ReadWaveFile(kavtest::DataPath(QStringLiteral("io/0003.WAV")), start);
    for (int j = 11, k = 0; j < kBigSamples; j += 40009, ++k) {
        auto w = std::make_unique<TWaveFile>(wave, rec->TimeAxis[std::size_t(j)]);
        w->FileName = audioDir + (k % 2 ? QStringLiteral("/my note %1.wav") : QStringLiteral("/%1.WAV")).arg(k);
        w->SampleIndex = j;
        rec->AudioComments.push_back(std::move(w));
    }
    rec->SavedViewFrom = 17;
    rec->SavedViewTo = kBigSamples - 99;
    rec->Title = QStringLiteral(" Lange Messung\nzweite Zeile");
    return rec;
}

QByteArray Sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

using kavtest::ReadAll;

QByteArray Csv(const TRecording& rec, const CsvExportOptions& opt) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteCsv(buf, rec, opt));
    return buf.data();
}

// The writers are run with one thread and with the whole budget: the same bytes either way.
class OutputBytes : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { SetThreadBudget(GetParam()); }
    void TearDown() override { SetThreadBudget(0); }
};

}  // namespace

// Every value of the generated recording and a sweep of floats: the log's value text is the
// reference formatter's, byte for byte.
TEST(LogValueText, SameAsTheReferenceFormatter) {
    char a[kLogFieldMax], b[kLogFieldMax];
    auto check = [&](float v) {
        const int na = FormatLogValue(v, a);
        const int nb = ReferenceLogValue(v, b);
        if (std::string_view(a, std::size_t(na)) != std::string_view(b, std::size_t(nb))) {
            ADD_FAILURE() << "bits " << std::bit_cast<std::uint32_t>(v) << ": " << std::string(a, std::size_t(na))
                          << " instead of " << std::string(b, std::size_t(nb));
            return false;
        }
        return true;
    };
    Rng rng;
    for (int k = 0; k < 6 * kBigSamples; ++k)
        if (!check(MixedValue(rng))) return;
    // Every 509th bit pattern over all floats.
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 509)
        if (!check(std::bit_cast<float>(std::uint32_t(bits)))) return;
    // Every float around the limits of the decimal ranges and the rounding halves there, and
    // the neighbours of exact halves (k + 0.5) / 10^d up to 2^31 / 10^d.
    for (float edge : {0.0f, 0.0005f, 9.9995f, 10.0f, 99.995f, 100.0f, 999.95f, 1000.0f, 2147483.6f, 2147483648.0f}) {
        float up = edge, down = edge;
        for (int k = 0; k < 20000; ++k) {
            if (!check(up) || !check(-up) || !check(down) || !check(-down)) return;
            up = std::nextafter(up, 1e30f);
            down = std::nextafter(down, -1e30f);
        }
    }
    for (int d = 0; d <= 3; ++d) {
        const double scale = std::pow(10.0, d);
        for (double k = 0; k < 2147483648.0; k = k * 1.0007 + 1) {
            float f = float((k + 0.5) / scale);
            for (int s = 0; s < 3; ++s) f = std::nextafter(f, 0.0f);
            for (int s = 0; s < 7; ++s, f = std::nextafter(f, 1e30f))
                if (!check(f) || !check(-f)) return;
        }
    }
}

TEST_P(OutputBytes, SaveWritesTheSameFile) {
    QTemporaryDir dir;
    const auto rec = BigRecording(dir.path());
    const QString path = dir.filePath(QStringLiteral("saved.txt"));
    WriteLogFile(*rec, path);
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes.size(), 25964567);
    EXPECT_EQ(Sha256(bytes).toStdString(), "30b06923ed9bcf9a9aa52cd48f253f3597d271f333889dbddbb49531d1a3cbee");

    // The rich fixture, loaded and saved: the file that the writer made of it before.
    TRecording small;
    ASSERT_EQ(LoadFile(small, kavtest::DataPath(QStringLiteral("io/outputs.txt"))).outcome, LoadOutcome::Loaded);
    WriteLogFile(small, dir.filePath(QStringLiteral("small.txt")));
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("small.txt"))),
              ReadAll(kavtest::DataPath(QStringLiteral("io/outputs_saved.txt"))));
}

TEST_P(OutputBytes, CsvWritesTheSameText) {
    QTemporaryDir dir;
    const auto rec = BigRecording(dir.path());
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        CsvTimeForm time;
        QChar separator, decimal;
        bool bom, part;
        const char* sha;
    } cases[] = {
        {CsvTimeForm::Iso, u';', u',', false, false, "6b094c6ad3e223f0555f39ee09bb57cb46516bbd55f4267473283a834c53e70e"},
        {CsvTimeForm::Local, u';', u',', false, false, "7dd78546df2ca0a30ed72a3e1045fcb09ae1b6ba73c85e100f7333157fc82bee"},
        {CsvTimeForm::Local, u',', u'.', true, true, "0d852db5e2d2a1c0088489e234da2f17dbddb75c99c9bb5cef0d0a5112678b48"},
        {CsvTimeForm::Iso, u',', u',', false, true,
         "2a8ed08bd20c0342bacfbfa32bf07e2f9042473e0f529e7b6ffabe5384ba5077"},  // decimal = separator: quoted values
        {CsvTimeForm::Iso, u'\t', u'.', false, false, "45282bbe94a52670d49389f4b0552aa415a91cf467b434dfaee4bf68ee9cad48"},
    };
    for (const auto& c : cases) {
        CsvExportOptions opt = CsvAllOf(*rec);
        opt.Time = c.time;
        opt.Separator = c.separator;
        opt.Decimal = c.decimal;
        opt.Bom = c.bom;
        if (c.part) {
            opt.Channels = {4, 1, 2};
            opt.From = 4998;
            opt.To = kBigSamples - 2;
        }
        EXPECT_EQ(Sha256(Csv(*rec, opt)).toStdString(), c.sha)
            << int(c.time) << ' ' << c.separator.toLatin1() << c.decimal.toLatin1();
    }
    QLocale::setDefault(before);
}

namespace {

// A log as the device writes it with a trailing text on nearly every line: plain comments,
// comments with a semicolon, in quotes, with double blanks, beyond ASCII (also beyond the BMP),
// in Latin-1, with the writer's line separator, marks, "#" texts, an audio reference followed by
// a comment, lines without text, and "#K"/"#E" lines between the data lines.
QByteArray CommentLog(int lines) {
    static const char* const texts[] = {"CMesspunkt ",
                                        "CSemi;kolon",
                                        "\"CZitat; mit \"\"Anf\xC3\xBChrung\"\"\"",
                                        "CZwei  Blanks",
                                        "CGr\xC3\xBC\xC3\x9F"
                                        "e \xF0\x9F\x98\x80",
                                        "CGr\xFC\xDF",
                                        "E",
                                        "ENotiz",
                                        "#Raute",
                                        "ANotiz.wav;CDazu",
                                        "",
                                        "Ceins\xE2\x80\xA8zwei",
                                        ";  CLeer davor",
                                        "CEnde ",
                                        "\xC3\x84rger"};
    QByteArray out = "BBBBEU Date;X;Y;\"Z z\";3D;E;U;User\n";
    char buf[96];
    for (int j = 0; j < lines; ++j) {
        const int s = j % 86400;
        std::snprintf(buf, sizeof buf, "%02d.03.2024 %02d:%02d:%02d,%d;%d,%d;%d;%d,5;-%d;0,%03d;%d;", 1 + j / 86400 % 28,
                      s / 3600, s / 60 % 60, s % 60, j % 10, j % 97, j % 10, j % 13, j % 7, j % 11, j % 1000, j);
        out += buf;
        const int k = j % 30 < 15 ? 0 : j % 30 - 15;  // every other line a plain comment
        out += texts[k];
        if (k == 0) out += QByteArray::number(j);
        out += '\n';
        if (j % 4999 == 4998) out += "#K" + QByteArray::number(j - 3) + " CNachgetragen\n";
        if (j % 7001 == 7000) out += "#E" + QByteArray::number(j - 1) + '\n';
    }
    return out;
}

}  // namespace

// A log with comments on most lines, loaded in one range and in several: the same comments, and
// Save and the CSV export write what the writers wrote before the comments were held compactly
// (the hashes were taken from the program of then: its save of this log differs only in the
// edge criteria that its command line computes first; its CSV only in the "-0" cells that the
// rounded values write as "0").
TEST_P(OutputBytes, LoadedCommentsWriteTheSameBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comments.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(CommentLog(40000));
    }
    TRecording one, several;
    logparse::SetRangeSplitting(1, 0);
    ASSERT_EQ(LoadFile(one, path).outcome, LoadOutcome::Loaded);
    logparse::SetRangeSplitting(5, 100000);
    ASSERT_EQ(LoadFile(several, path).outcome, LoadOutcome::Loaded);
    logparse::SetRangeSplitting(0, 0);
    EXPECT_EQ(one.Comments, several.Comments);
    EXPECT_EQ(one.Comments.size(), 34676);
    EXPECT_EQ(one.Comments[2].Text(), QStringLiteral("CMesspunkt 2"));

    WriteLogFile(several, dir.filePath(QStringLiteral("saved.txt")));
    const QByteArray saved = ReadAll(dir.filePath(QStringLiteral("saved.txt")));
    EXPECT_EQ(saved.size(), 2970826);
    EXPECT_EQ(Sha256(saved).toStdString(), "636663a664b7845dac8a5e9911d098089da8384f7174edec0cf9b3f0aba60c62");
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Sha256(Csv(several, CsvAllOf(several))).toStdString(),
              "cb4e2b84461d6c0a70bf07e91896ca321fee8ccac3842c2143f7a2c825d0856e");
    QLocale::setDefault(before);
}

INSTANTIATE_TEST_SUITE_P(Threads, OutputBytes, ::testing::Values(1, 2, 4));

// The export's value text is the shortest std::to_chars text of the value rounded as a log holds
// it (kept here as the reference; a value rounding to zero is "0", and from 2^23 on, where every
// float is whole, the float's own text) for every 61st float of the range that its own
// formatting covers, every 509th of all floats, every value of up to three decimals below 8200
// and the neighbours of the rounding halves.
TEST(CsvValueText, RoundedAsLoggedInToCharsText) {
    char a[32], b[32];
    auto check = [&](float v) {
        const int na = CsvValueText(v, ',', a);
        double r = RoundAsLogged(v);
        if (r == 0) r = 0;  // no "-0"
        char* end = std::fabs(v) < 0x1p23f ? std::to_chars(b, b + sizeof b, r, std::chars_format::general).ptr
                                           : std::to_chars(b, b + sizeof b, v, std::chars_format::general).ptr;
        for (char* q = b; q < end; ++q)
            if (*q == '.') *q = ',';
        if (std::string_view(a, std::size_t(na)) != std::string_view(b, std::size_t(end - b))) {
            ADD_FAILURE() << "bits " << std::bit_cast<std::uint32_t>(v) << ": " << std::string(a, std::size_t(na))
                          << " instead of " << std::string(b, end);
            return false;
        }
        return true;
    };
    for (auto bits = std::bit_cast<std::uint32_t>(0.0009f); bits < std::bit_cast<std::uint32_t>(8200.0f); bits += 61)
        if (!check(std::bit_cast<float>(bits)) || !check(-std::bit_cast<float>(bits))) return;
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 509)
        if (!check(std::bit_cast<float>(std::uint32_t(bits)))) return;
    for (int n = 0; n < 8200000; ++n)  // the decimals a log holds
        if (!check(float(n) / 1000.0f) || !check(float(n / 1000) + float(n % 1000) / 1000.0f)) return;
    for (int d = 0; d <= 3; ++d) {  // either side of (k + 0.5) / 10^d, where the rounding turns
        const double scale = std::pow(10.0, d);
        for (double k = 0; k < 0x1p23 * scale; k = k * 1.0007 + 1) {
            float f = float((k + 0.5) / scale);
            for (int s = 0; s < 3; ++s) f = std::nextafter(f, 0.0f);
            for (int s = 0; s < 7; ++s, f = std::nextafter(f, 1e30f))
                if (!check(f) || !check(-f)) return;
        }
    }
}
