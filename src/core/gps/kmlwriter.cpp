#include "core/gps/kmlwriter.h"

#include "core/base/kavtypes.h"
#include "core/base/recenttexts.h"
#include "core/io/blockwriter.h"
#include "core/text/texts.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace kav {
namespace {

const QString kKmlNamespace = QStringLiteral("http://www.opengis.net/kml/2.2");
constexpr std::size_t kDrainAt = 1 << 20;

}  // namespace

namespace {

__extension__ typedef unsigned __int128 U128;

// Ends at 10^19, the largest power of ten that fits 64 bits; this limits k in FifteenDigits.
constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// The 15 significant digits of |v| correctly rounded (ties to even, as printf's "%.14e") and the
// decimal exponent of the first, for 1e-5 <= |v| < 1e15: v = m * 2^e exactly, and m * 10^k
// fits 128 bits for the k these need. False outside that range.
bool FifteenDigits(double v, std::uint64_t& digits, int& exponent) {
    const double a = std::fabs(v);
    if (!(a >= 1e-5 && a < 1e15)) return false;
    // a = m * 2^(e2 - 53) with m of 53 bits (a is a normal number here); a lies in [2^(e2-1), 2^e2).
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int e2 = int(bits >> 52) - 1022;
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int shift = 53 - e2;  // a = m / 2^shift; shift > 0 in this range
    // a lies in [2^(e2-1), 2^e2): its decimal exponent is this or one more (log10 itself costs
    // more than all the rest here), which a comparison with the power of ten nearly always tells;
    // the loop below corrects it where the rounded negative powers mislead.
    static constexpr double kPowers[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4, 1e5,
                                         1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    int e10 = ((e2 - 1) * 78913) >> 18;
    if (a >= kPowers[e10 + 1 + 5]) ++e10;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = 14 - e10;
        if (k < 0 || k > 19) return false;
        const U128 scaled = U128(m) * kPow10[k];
        const std::uint64_t whole = std::uint64_t(scaled >> shift);
        // The estimate may be one too small.
        if (whole < kPow10[14]) {
            --e10;
            continue;
        }
        if (whole >= kPow10[15]) {
            ++e10;
            continue;
        }
        const U128 rest = scaled & ((U128(1) << shift) - 1);
        const U128 half = U128(1) << (shift - 1);
        std::uint64_t n = whole;
        if (rest > half || (rest == half && (n & 1))) ++n;
        if (n == kPow10[15]) {
            n = kPow10[14];
            ++e10;
        }
        digits = n;
        exponent = e10;
        return true;
    }
    return false;
}

}  // namespace

namespace {

// The eight decimal digits of v < 10^8, most significant first, as ASCII in memory order: the
// halves, quarters and single digits split in all lanes of one 64-bit word at once.
static_assert(std::endian::native == std::endian::little);
std::uint64_t EightDigits(std::uint32_t v) {
    std::uint64_t x = std::uint64_t(v / 10000) | (std::uint64_t(v % 10000) << 32);
    std::uint64_t hi = ((x * 10486) >> 20) & 0x0000007F0000007FULL;  // each lane / 100
    x = hi | ((x - hi * 100) << 16);
    hi = ((x * 103) >> 10) & 0x000F000F000F000FULL;  // each lane / 10
    x = hi | ((x - hi * 10) << 8);
    return x + 0x3030303030303030ULL;
}

// The general form: the digits of the library's scientific text moved into place.
char* SlowKmlNumberChars(double v, char* out) {
    char digits[20];
    int n = 0;
    int exponent = 0;
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 14);
    const char* p = sci;
    if (*p == '-') *out++ = *p++;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    while (n > 1 && digits[n - 1] == '0') --n;
    if (exponent >= 0) {
        const int intLen = exponent + 1;
        if (n <= intLen) {
            std::memcpy(out, digits, std::size_t(n));
            out += n;
            std::memset(out, '0', std::size_t(intLen - n));
            return out + (intLen - n);
        }
        std::memcpy(out, digits, std::size_t(intLen));
        out += intLen;
        *out++ = '.';
        std::memcpy(out, digits + intLen, std::size_t(n - intLen));
        return out + (n - intLen);
    }
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', std::size_t(-exponent - 1));
    out += -exponent - 1;
    std::memcpy(out, digits, std::size_t(n));
    return out + n;
}

}  // namespace

char* KmlNumberChars(double v, char* out) {
    if (!std::isfinite(v) || v == 0) {
        *out++ = '0';
        return out;
    }
    int exponent = 0;
    std::uint64_t fifteen = 0;
    // (A value rounded up to 10^15 has 16 integer digits: the general form writes those.)
    if (!FifteenDigits(v, fifteen, exponent) || exponent > 14) return SlowKmlNumberChars(v, out);
    if (v < 0) *out++ = '-';
    // The 15 digits as the bytes of one 128-bit word, the first lowest (a leading 0 shifted out),
    // and the count without trailing zeros from its highest byte that is no '0': the text is then
    // put together in registers and stored whole, the output having room past its end.
    const U128 digits = ((U128(EightDigits(std::uint32_t(fifteen % 100000000))) << 64) |
                         EightDigits(std::uint32_t(fifteen / 100000000))) >>
                        8;
    constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
    const U128 nonZero = digits ^ ((U128(kZeros >> 8) << 64) | kZeros);
    const auto high = std::uint64_t(nonZero >> 64);
    const int bits = high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(std::uint64_t(nonZero));
    const int n = (bits + 7) / 8;
    if (exponent >= 0) {
        const int intLen = exponent + 1;  // at most 15 here
        if (n <= intLen) {
            std::memcpy(out, &digits, 16);
            return out + intLen;
        }
        const U128 head = (U128(1) << (8 * intLen)) - 1;
        const U128 text = (digits & head) | (U128('.') << (8 * intLen)) | ((digits & ~head) << 8);
        std::memcpy(out, &text, 16);
        return out + n + 1;
    }
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', std::size_t(-exponent - 1));
    out += -exponent - 1;
    std::memcpy(out, &digits, 16);
    return out + n;
}

namespace {

// KmlNumberChars for a height, whose values repeat.
char* HeightChars(double v, char* out) {
    thread_local TRecentTexts<double> recent;
    return recent.Write(v, out, KmlNumberChars);
}

}  // namespace

// Collects what the XML writer writes (and the points written past it) until it is drained.
class TKmlWriter::Buffer final : public QIODevice {
public:
    // Points are appended to bytes directly, so the XML writer's text must arrive here at once to
    // keep the order of the document.
    Buffer() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    std::string bytes;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        bytes.append(data, std::size_t(size));
        return size;
    }
};

TKmlWriter::TKmlWriter(Sink sink, const QString& documentName)
    : m_sink(std::move(sink)), m_buffer(std::make_unique<Buffer>()), m_xml(m_buffer.get()) {
    // The extra 64 KiB take the piece that crosses the drain mark, so the string seldom has to
    // grow.
    m_buffer->bytes.reserve(kDrainAt + 64 * 1024);
    m_xml.setAutoFormatting(true);
    m_xml.setAutoFormattingIndent(1);
    m_xml.writeStartDocument();
    m_xml.writeStartElement(QStringLiteral("kml"));
    m_xml.writeDefaultNamespace(kKmlNamespace);
    m_xml.writeStartElement(QStringLiteral("Document"));
    m_xml.writeTextElement(QStringLiteral("name"), documentName);
}

// Nothing is drained here: without Finish, the text still in the buffer is lost and the elements
// stay open.
TKmlWriter::~TKmlWriter() = default;

void TKmlWriter::Drain(bool all) {
    // The XML writer met a character it cannot write (text nobody decoded): what it wrote since
    // is no XML, so nothing more reaches the file, which then keeps its old content.
    if (m_xml.hasError()) throw KavError(Tr(TextId::KmlNotValidXml));
    std::string& b = m_buffer->bytes;
    if (b.empty() || (!all && b.size() < kDrainAt)) return;
    m_sink(b.data(), qint64(b.size()));
    b.clear();
}

// KML colours start with the alpha byte, so hex supplies the remaining six digits in the order
// blue, green, red. The line is opaque, the filled area about half transparent.
void TKmlWriter::Style(const QString& hex) {
    m_xml.writeStartElement(QStringLiteral("Style"));
    m_xml.writeAttribute(QStringLiteral("id"), QStringLiteral("Stil") + hex);
    m_xml.writeStartElement(QStringLiteral("LineStyle"));
    m_xml.writeTextElement(QStringLiteral("color"), QStringLiteral("FF") + hex);
    m_xml.writeTextElement(QStringLiteral("width"), QStringLiteral("1"));
    m_xml.writeEndElement();
    m_xml.writeStartElement(QStringLiteral("PolyStyle"));
    m_xml.writeTextElement(QStringLiteral("color"), QStringLiteral("80") + hex);
    m_xml.writeEndElement();
    m_xml.writeEndElement();
    Drain(false);
}

// Leaves three elements open for EndLine to close. With extrude set, the area between line and
// ground is drawn too, which is what the style's PolyStyle colours; heights count from the
// terrain.
void TKmlWriter::BeginLine(const QString& styleUrl, const QString& name) {
    m_xml.writeStartElement(QStringLiteral("Placemark"));
    m_xml.writeTextElement(QStringLiteral("styleUrl"), styleUrl);
    m_xml.writeTextElement(QStringLiteral("name"), name);
    m_xml.writeStartElement(QStringLiteral("LineString"));
    m_xml.writeTextElement(QStringLiteral("extrude"), QStringLiteral("1"));
    m_xml.writeTextElement(QStringLiteral("tessellate"), QStringLiteral("1"));
    m_xml.writeTextElement(QStringLiteral("altitudeMode"), QStringLiteral("relativeToGround"));
    m_xml.writeStartElement(QStringLiteral("coordinates"));
    // Closes the start tag; the points' text (digits, signs, points, commas and line feeds,
    // nothing to escape) then goes past the XML writer straight into the buffer.
    m_xml.writeCharacters(QString());
}

void TKmlWriter::Point(double lon, double lat, double height) {
    // Room for three numbers, two commas and the line feed.
    char line[3 * kKmlNumberMax + 4];
    char* p = KmlNumberChars(lon, line);
    *p++ = ',';
    p = KmlNumberChars(lat, p);
    *p++ = ',';
    p = KmlNumberChars(height, p);
    *p++ = '\n';
    m_buffer->bytes.append(line, std::size_t(p - line));
    Drain(false);
}

void TKmlOutput::LinePoints(std::size_t count, std::size_t perLine, const QString& styleUrl, const QString& name,
                            const PointRun& run) {
    std::size_t j = 0;
    run(0, count, [&](double lon, double lat, double height) {
        Point(lon, lat, height);
        if (++j % perLine == 0) {
            // A full placemark is followed by a new one even when no point is left for it.
            EndLine();
            BeginLine(styleUrl, name);
        }
    });
}

void TKmlWriter::LinePoints(std::size_t count, std::size_t perLine, const QString& styleUrl, const QString& name,
                            const PointRun& run) {
    constexpr std::size_t kPerBlock = 2 * kKmlPointRun;
    if (count < 2 * kPerBlock) return TKmlOutput::LinePoints(count, perLine, styleUrl, name, run);
    // The text between two placemarks of the line is always the same: the XML writer ends one
    // and begins the next once, here, and the blocks copy that text.
    Drain(true);
    EndLine();
    BeginLine(styleUrl, name);
    const std::string between = std::move(m_buffer->bytes);
    m_buffer->bytes.clear();
    WriteBlocks((count + kPerBlock - 1) / kPerBlock,
                [&](std::size_t b, TextBlock& text) {
                    char* p = text.Start();
                    std::size_t j = b * kPerBlock;
                    run(j, std::min(count, j + kPerBlock), [&](double lon, double lat, double height) {
                        p = text.Room(p, 3 * kKmlNumberMax + 4 + between.size());
                        p = KmlNumberChars(lon, p);
                        *p++ = ',';
                        p = KmlNumberChars(lat, p);
                        *p++ = ',';
                        p = HeightChars(height, p);
                        *p++ = '\n';
                        if (++j % perLine == 0) {
                            std::memcpy(p, between.data(), between.size());
                            p += between.size();
                        }
                    });
                    text.Finish(p);
                },
                [this](const char* data, std::size_t size) { m_sink(data, qint64(size)); });
}

// Unlike Point, this goes through the XML writer, so characters special to XML are escaped.
void TKmlWriter::PointText(QStringView line) {
    m_xml.writeCharacters(line.toString() + u'\n');
    Drain(false);
}

void TKmlWriter::EndLine() {
    m_xml.writeEndElement();  // coordinates
    m_xml.writeEndElement();  // LineString
    m_xml.writeEndElement();  // Placemark
    Drain(false);
}

// Gives longitude and latitude without a height.
void TKmlWriter::Pin(const QString& name, double lon, double lat) {
    char text[2 * kKmlNumberMax + 2];
    char* p = KmlNumberChars(lon, text);
    *p++ = ',';
    p = KmlNumberChars(lat, p);
    PinText(name, QString::fromLatin1(text, p - text));
}

void TKmlWriter::PinText(const QString& name, const QString& coordinates) {
    m_xml.writeStartElement(QStringLiteral("Placemark"));
    m_xml.writeTextElement(QStringLiteral("name"), name);
    m_xml.writeStartElement(QStringLiteral("Point"));
    m_xml.writeTextElement(QStringLiteral("coordinates"), coordinates);
    m_xml.writeEndElement();
    m_xml.writeEndElement();
    Drain(false);
}

void TKmlWriter::Finish() {
    // Closes whatever is still open, including Document and kml, so it must precede the final
    // drain.
    m_xml.writeEndDocument();
    Drain(true);
}

QString KmlNumber(double v) {
    char buf[kKmlNumberMax];
    return QString::fromLatin1(buf, KmlNumberChars(v, buf) - buf);
}

}  // namespace kav
