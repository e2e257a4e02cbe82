// The streaming JSON writer against QJsonDocument::toJson(Indented), which the command line used
// before: the same bytes for the same values.
#include "cli/jsonwriter.h"
#include "core/model/datetime.h"
#include "cli/recordingcli.h"
#include "core/base/parallelblocks.h"
#include "core/text/numtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

using namespace kav::cli;

namespace {

// One value given to both writers the same way the commands give it.
struct Value {
    // `d` carries both Double and Float, `i` both Integer and Bool. A Float is narrowed at the
    // moment of use, in Json and in Stream alike, so both writers start from the same rounded
    // number.
    enum Kind { Double, Float, Integer, String, Bool, Null } kind;
    double d = 0;
    long long i = 0;
    QString s;

    // JSON has no text for infinities and NaN, so they are turned into null here, whereas Stream
    // passes them on as they are and so requires the streaming writer to write null by itself.
    QJsonValue Json() const {
        switch (kind) {
        case Double: return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
        case Float: return std::isfinite(d) ? QJsonValue(kav::FloatAsPrintedDouble(float(d))) : QJsonValue(QJsonValue::Null);
        case Integer: return QJsonValue(qint64(i));
        case String: return QJsonValue(s);
        case Bool: return QJsonValue(i != 0);
        case Null: break;
        }
        return QJsonValue(QJsonValue::Null);
    }
    void Stream(JsonStreamWriter& w) const {
        switch (kind) {
        case Double: return w.Double(d);
        case Float: return w.Float(float(d));
        case Integer: return w.Integer(i);
        case String: return w.String(s);
        case Bool: return w.Bool(i != 0);
        case Null: return w.Null();
        }
    }
};

Value D(double d) { return {Value::Double, d, 0, {}}; }
Value F(double d) { return {Value::Float, d, 0, {}}; }
Value I(long long i) { return {Value::Integer, 0, i, {}}; }
Value B(bool b) { return {Value::Bool, 0, b ? 1 : 0, {}}; }
Value N() { return {Value::Null, 0, 0, {}}; }
Value S(const QString& s) { return {Value::String, 0, 0, s}; }

// Runs `write` on a fresh writer and joins what reaches the sink. The pieces are counted while the
// writer still exists, so closing the outermost value has to hand the text over; what waits for
// the destructor could be missing from the result.
std::string Streamed(const std::function<void(JsonStreamWriter&)>& write) {
    std::string out;
    int pieces = 0;
    JsonStreamWriter w([&](const char* data, std::size_t size) {
        out.append(data, size);
        ++pieces;
    });
    write(w);
    EXPECT_GE(pieces, 1);
    return out;
}

std::string Expected(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString(); }

// The text of one value as QJsonDocument writes it inside an array.
std::string QtText(const QJsonValue& v) {
    const QByteArray doc = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return doc.mid(1, doc.size() - 2).toStdString();
}

// The text before the value has 6 characters and the text after it 3: for 0.1 the document has 12,
// and substr(6, 3) leaves "0.1".
std::string StreamedText(const Value& v) {
    std::string doc = Streamed([&](JsonStreamWriter& w) {
        w.BeginArray();
        v.Stream(w);
        w.EndArray();
    });
    // "[\n    X\n]\n"
    return doc.substr(6, doc.size() - 6 - 3);
}

}  // namespace

TEST(JsonStreamWriter, TrickyValuesAsQJsonDocumentWritesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    // Surrogates without a partner: a high one alone, a low one alone, a high one before a letter
    // and a low one after a letter. None has a valid UTF-8 form, so the writer must substitute
    // what Qt does.
    const QString lone[] = {QString(QChar(0xD800)), QString(QChar(0xDC00)), QString(QChar(0xD83D)) + u'a',
                            QStringLiteral("x") + QChar(0xDE00)};
    QString controls;
    // Starts at NUL, so a writer that took the text as NUL-terminated would lose the rest of it.
    // DEL is added although JSON does not require it to be escaped.
    for (char16_t c = 0; c < 0x20; ++c) controls += QChar(c);
    controls += QChar(0x7F);
    // Many of the numbers sit where precision ends. 9007199254740992 is 2^53, from which doubles
    // step by 2, so the integer 9007199254740993 would come out one lower if it passed through a
    // double. 16777217 is 2^24 + 1 and becomes 16777216 as a float; 1e-45 rounds to the smallest
    // float above zero.
    const Value values[] = {
        D(0.1),
        D(1e300),
        D(-1e300),
        D(-0.0),
        D(0),
        D(1),
        D(-1),
        D(100000),
        D(1e5 + 0.5),
        D(123456789012),
        D(9007199254740992.0),
        D(9007199254740994.0),
        D(1e20),
        D(-1e21),
        D(1e-5),
        D(1e-4),
        D(0.000123),
        D(1.0 / 3),
        D(5e-324),
        D(std::numeric_limits<double>::max()),
        D(std::nan("")),
        D(inf),
        D(-inf),
        D(2.5e15),
        D(123456.7),
        D(0.5),
        F(0.1),
        F(3.4028235e38),
        F(1.17549435e-38),
        F(16777217),
        F(-0.0),
        F(1e-45),
        F(inf),
        I(0),
        I(-1),
        I(9007199254740993LL),
        I(std::numeric_limits<long long>::max()),
        I(std::numeric_limits<long long>::min()),
        B(true),
        B(false),
        N(),
        S(QString()),
        S(QStringLiteral("plain")),
        S(controls),
        S(QStringLiteral("quote \" back \\ slash / done")),
        S(QString::fromUtf8("Küche 日本 😀 \u2028 \uFFFF \uFFFE é")),
        S(lone[0]),
        S(lone[1]),
        S(lone[2]),
        S(lone[3]),
    };

    // Each value alone: its text.
    for (const Value& v : values)
        EXPECT_EQ(StreamedText(v), QtText(v.Json()))
            << "kind " << v.kind << " d " << v.d << " i " << v.i << " s " << v.s.toStdString();

    // All of them in the shapes the commands write: nested objects, empty arrays and objects.
    QJsonArray all;
    for (const Value& v : values) all.append(v.Json());
    // QJsonObject sorts its keys whatever their order here, while the streaming writer refuses
    // keys out of order, so the calls below must name them already sorted. "Empty" comes before
    // "EmptyObject" because it is its prefix.
    const QJsonObject doc{{QStringLiteral("Array"), all},
                          {QStringLiteral("Empty"), QJsonArray()},
                          {QStringLiteral("EmptyObject"), QJsonObject()},
                          {QStringLiteral("Nested"),
                           QJsonArray{QJsonArray(), QJsonObject{{QStringLiteral("a"), 1}}, QJsonArray{QJsonArray{2}}}},
                          {QStringLiteral("Z"), QJsonObject{{QStringLiteral("x"), QStringLiteral("y")}}}};
    const std::string streamed = Streamed([&](JsonStreamWriter& w) {
        w.BeginObject();
        w.Key("Array");
        w.BeginArray();
        for (const Value& v : values) v.Stream(w);
        w.EndArray();
        w.Key("Empty");
        w.BeginArray();
        w.EndArray();
        w.Key("EmptyObject");
        w.BeginObject();
        w.EndObject();
        w.Key("Nested");
        w.BeginArray();
        w.BeginArray();
        w.EndArray();
        w.BeginObject();
        w.Key("a");
        w.Integer(1);
        w.EndObject();
        w.BeginArray();
        w.BeginArray();
        w.Integer(2);
        w.EndArray();
        w.EndArray();
        w.EndArray();
        w.Key("Z");
        w.BeginObject();
        w.Key("x");
        w.Latin1("y");
        w.EndObject();
        w.EndObject();
    });
    EXPECT_EQ(streamed, Expected(doc));
    EXPECT_EQ(Streamed([](JsonStreamWriter& w) {
                  w.BeginObject();
                  w.EndObject();
              }),
              Expected(QJsonObject()));
}

// Random doubles of every magnitude and floats as the samples print them.
TEST(JsonStreamWriter, NumbersOfEveryMagnitude) {
    std::mt19937_64 rng(22);
    int mismatches = 0;
    // The limit is checked once per round and a round compares up to four values, so at most 13
    // failures are reported.
    for (int k = 0; k < 200000 && mismatches < 10; ++k) {
        // One draw supplies all the inputs: the 64 bits as a double, the upper 32 as a float, and
        // for the everyday number a remainder shifted to -1000000000 to 1000000000 and divided by
        // ten to the power of the top four bits. Remainder 1000012345 with top bits 3 gives
        // 12.345.
        const std::uint64_t bits = rng();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        float f = 0;
        const std::uint32_t fbits = std::uint32_t(bits >> 32);
        std::memcpy(&f, &fbits, sizeof f);
        // Bit patterns are mostly huge or tiny; everyday sizes come from scaled integers.
        const double everyday = double(std::int64_t(bits % 2000000001) - 1000000000) / std::pow(10.0, int(bits >> 60));
        for (const Value& v : {D(d), D(everyday), F(double(f)), F(everyday)}) {
            // Leaves out the bit patterns that are an infinity or NaN as a float; the table above
            // already has a float infinity.
            if (v.kind == Value::Float && !std::isfinite(float(v.d))) continue;
            const std::string got = StreamedText(v), want = QtText(v.Json());
            if (got != want) {
                ++mismatches;
                ADD_FAILURE() << std::hexfloat << v.d << ": " << got << " instead of " << want;
            }
        }
    }
}

TEST(JsonStreamWriter, KeysOutOfOrderAndUnbalancedDocumentsAreRefused) {
    JsonStreamWriter w([](const char*, std::size_t) {});
    w.BeginObject();
    w.Key("b");
    w.Integer(1);
    // The checks build on each other: after "b" and its value no key is pending, and a refused Key
    // must leave it so. If Key("a") were recorded before throwing, Integer(2) would pass as its
    // value.
    EXPECT_THROW(w.Key("a"), std::logic_error);
    EXPECT_THROW(w.Key("b"), std::logic_error) << "a key twice";
    EXPECT_THROW(w.Integer(2), std::logic_error) << "a value without its key";
    EXPECT_THROW(w.EndArray(), std::logic_error);
}

// The text reaches the sink in pieces while it is produced, each ending after a whole value.
TEST(JsonStreamWriter, LongArraysGoOutInPieces) {
    std::vector<std::size_t> pieces;
    std::string all;
    JsonStreamWriter w([&](const char* data, std::size_t size) {
        pieces.push_back(size);
        all.append(data, size);
    });
    w.BeginObject();
    w.Key("Values");
    w.BeginArray();
    // Each line is eight spaces, up to eight characters of number, a comma and a line break, about
    // 1.8 MB in all. Pieces of at most 81920 bytes therefore have to number more than 20.
    for (int i = 0; i < 100000; ++i) w.Double(i + 0.25);
    w.EndArray();
    w.EndObject();
    EXPECT_GT(pieces.size(), 10u);
    for (std::size_t p : pieces) EXPECT_LE(p, 80u * 1024);
    QJsonArray values;
    for (int i = 0; i < 100000; ++i) values.append(i + 0.25);
    EXPECT_EQ(all, Expected(QJsonObject{{QStringLiteral("Values"), values}}));
}

// Time stamps written by hand have IsoDateTimeText's characters, at the edges of years,
// milliseconds and the range where it is used.
TEST(JsonStreamWriter, TimesAsIsoDateTimeText) {
    std::mt19937_64 rng(5);
    // Fractions such as .99999999 lie just below a whole number, where rounding the time can carry
    // into the date. 1e7 lies outside the range of the random values added next.
    std::vector<kav::TDateTime> times = {0, 41199.5, 41199.99999999, 2958465.99999, -693593, -700000, 1e7, 36526.0 / 7};
    for (int k = 0; k < 20000; ++k) times.push_back(std::uniform_real_distribution<double>(-700000, 3000000)(rng));
    for (kav::TDateTime t : times) {
        const std::string got = Streamed([t](JsonStreamWriter& w) {
            w.BeginArray();
            kav::cli::JsonTime(w, t);
            w.EndArray();
        });
        ASSERT_EQ(got, "[\n    \"" + kav::IsoDateTimeText(t).toStdString() + "\"\n]\n") << std::hexfloat << t;
    }
}

// An array made in blocks on several threads has the bytes of the same values written one after
// another: plain values, objects with nested arrays, an empty array, a block of one value, at
// every thread count.
TEST(JsonStreamWriter, ParallelArraysWriteWhatSequentialOnesWrite) {
    // Depends on the index alone, so an element is the same whichever thread or block writes it.
    // Multiples of three are bare floats, the others objects whose array has i % 4 elements: i = 4
    // gives an empty one, i = 7 gives 0, 1, 2.
    auto item = [](JsonStreamWriter& w, std::size_t i) {
        if (i % 3 == 0) {
            w.Float(float(i) * 0.37f);
            return;
        }
        w.BeginObject();
        w.Key("a");
        w.BeginArray();
        for (std::size_t k = 0; k < i % 4; ++k) w.Integer(qint64(k));
        w.EndArray();
        w.StringField("b", QStringLiteral("\u00e9\"%1").arg(i));
        w.EndObject();
    };
    auto document = [&](bool parallel, std::size_t n, std::size_t perBlock) {
        return Streamed([&](JsonStreamWriter& w) {
            w.BeginObject();
            w.Key("Empty");
            if (parallel) w.ParallelArray(0, [](std::size_t, std::size_t, JsonStreamWriter&) {});
            else w.BeginArray(), w.EndArray();
            w.Key("Items");
            if (parallel) {
                w.ParallelArray(
                    n,
                    [&](std::size_t first, std::size_t last, JsonStreamWriter& part) {
                        // `first` and `last` are positions in the whole array, `last` excluded, so
                        // item gets the same index as in the sequential loop.
                        for (std::size_t i = first; i < last; ++i) item(part, i);
                    },
                    perBlock);
            } else {
                w.BeginArray();
                for (std::size_t i = 0; i < n; ++i) item(w, i);
                w.EndArray();
            }
            // A field after the array shows whether commas and nesting are right again once the
            // blocks are joined.
            w.IntegerField("Z", 1);
            w.EndObject();
        });
    };
    // With 5000 elements, blocks of 64 make 79 blocks, the last with 8 elements; blocks of 1 make
    // one per element, and 100000 puts them all into a single block.
    for (const int threads : {1, 2, 8}) {
        kav::SetThreadBudget(threads);
        for (const std::size_t n : {std::size_t(1), std::size_t(7), std::size_t(5000)})
            for (const std::size_t perBlock : {std::size_t(1), std::size_t(64), std::size_t(100000)})
                EXPECT_EQ(document(true, n, perBlock), document(false, n, perBlock))
                    << threads << " " << n << " " << perBlock;
    }
    kav::SetThreadBudget(0);
}
