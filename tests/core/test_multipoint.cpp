/*
 * Follows multi-point files from a single line to the finished data sets. The split and value
 * tests cover the fields. The file tests write small files into a temporary folder and check the
 * data sets, caption and error that ReadMPFile returns. The remaining tests work on data sets in
 * memory, covering relative values, limits, the chart cache and number format, and on the
 * arithmetic that places the charts in a window.
 */
#include "tests/common/testutil.h"

#include "core/base/kavtypes.h"
#include "core/multipoint/mpdataset.h"
#include "core/multipoint/mpfile.h"
#include "core/multipoint/mptiles.h"

#include <QFile>
#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include <unistd.h>

using namespace kav;

namespace {

QStringList Names(const TMPDataSetList& ds) {
    QStringList n;
    for (const auto& d : ds) n << d->Name;
    return n;
}

// One character per data set, so a position in the string is the index of the data set.
QString Codes(const TMPDataSetList& ds) {
    QString s;
    for (const auto& d : ds) s += QChar::fromLatin1(d->UnitCode);
    return s;
}

// "P1;12:00:00,0;" followed by the values, one line per point.
QByteArray PointLines(int count, const QByteArray& values) {
    QByteArray out;
    // The numbering in the text starts at 1, while Point() counts from 0: "P9" is read back as
    // Point(8).
    for (int k = 1; k <= count; ++k) out += "P" + QByteArray::number(k) + ";12:00:00,0;" + values + "\r\n";
    return out;
}

// An empty cache is enough, as the tests only look at whether the data set still holds one.
class Derived : public TMPChartCache {};

}  // namespace

// A delimiter at the end yields one more, empty field, so "BbE;x;M;N;O;" has six fields. An empty
// or blank line has none at all, not one empty field. Inside quotes blanks are kept, and a doubled
// quote stands for one.
TEST(MPSplit, FieldsOfAMultiPointLine) {
    const struct {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"BbE;x;M;N;O;", {"BbE", "x", "M", "N", "O", ""}},
        {";a;b", {"", "a", "b"}},     // a leading delimiter: an empty first field
        {"  ;a", {"", "a"}},          // also after blanks
        {"a ; b ;", {"a", "b", ""}},  // blanks next to a delimiter are skipped
        {"a;;b", {"a", "", "b"}},
        {"U Körper;x", {"U", "Körper", "x"}},  // a blank splits a name
        {"\"U Körper\";\"say \"\"hi\"\"\";", {"U Körper", "say \"hi\"", ""}},
        {"a\tb", {"a", "b"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitMPLine(QString::fromUtf8(c.line)), c.fields) << c.line;
}

// The whole field must be a number: "12,5x" gives 0, not 12.5. Infinite, NaN and overflowing input
// such as "1e999" also becomes 0, so no such value gets into a data set from a file.
TEST(MPSplit, ValuesTakeCommaOrPointAndOtherTextCountsAsZero) {
    const struct {
        const char* field;
        double value;
    } cases[] = {{"12,5", 12.5}, {"12.5", 12.5}, {"-3", -3}, {"abc", 0},   {"12,5x", 0}, {"1,2,3", 0},
                 {"", 0},        {"inf", 0},     {"nan", 0}, {"1e999", 0}, {"1e3", 1000}};
    for (const auto& c : cases) EXPECT_EQ(ParseMPValue(QString::fromLatin1(c.field)), c.value) << c.field;
}

// The first header field holds one unit code per data set, the second is skipped, and names
// follow. The empty field after the last delimiter is no data set: six fields give three sets. The
// unit is added to each name in brackets, and the code also selects the limits, which are numbered
// from 1.
TEST(MPFile, HeaderGivesNamedDataSetsWithUnitLimits) {
    QTemporaryDir dir;
    const QString path = kavtest::WriteFile(dir, "room.9pm", "BbE;x;M;N;O;\r\n" + PointLines(9, "12,5;abc;3;"));
    MPReadResult r = ReadMPFile(path);
    ASSERT_TRUE(r.handled);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.caption, "KAVsee MPM: " + path);
    EXPECT_EQ(Names(r.dataSets), QStringList({"M [nT]", "N [mG]", "O [V/m]"}));
    EXPECT_EQ(Codes(r.dataSets), "BbE");
    EXPECT_EQ(r.dataSets[0]->Limit(1), 20);
    EXPECT_EQ(r.dataSets[0]->Limit(3), 500);
    EXPECT_EQ(r.dataSets[2]->Limit(2), 1.5);
    for (const auto& ds : r.dataSets) EXPECT_EQ(ds->PointCount, 9);
    EXPECT_EQ(r.dataSets[0]->Point(8), 12.5);
    EXPECT_EQ(r.dataSets[1]->Point(0), 0);  // "abc"
    EXPECT_EQ(r.dataSets[2]->Point(4), 3);
}

// Sets are exchanged, not shifted, so the order of the others can change. With "BEbB" and the
// names A, B, C, D, the E at index 1 changes places with the B at index 3, which gives A, D, C, B.
// Sets with units other than the first are not sorted among themselves.
TEST(MPFile, DataSetsOfTheFirstUnitComeFirst) {
    const struct {
        const char* header;
        const char* codes;
        QStringList names;
    } cases[] = {
        {"BbB;x;M;N;O;", "BBb", {"M [nT]", "O [nT]", "N [mG]"}},
        {"Bb;x;M;N;", "Bb", {"M [nT]", "N [mG]"}},  // two: nothing to move
        {"BEbB;x;A;B;C;D;", "BBbE", {"A [nT]", "D [nT]", "C [mG]", "B [V/m]"}},
        {"B;x;M;N;", "B ", {"M [nT]", "N []"}},  // missing codes are blanks
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // The lines carry four values whatever the header asks for; fields beyond the last data
        // set are ignored.
        const QString path = kavtest::WriteFile(dir, "m.6PM", QByteArray(c.header) + "\n" + PointLines(6, "1;2;3;4;"));
        const MPReadResult r = ReadMPFile(path);
        EXPECT_EQ(r.error, QString()) << c.header;
        EXPECT_EQ(Codes(r.dataSets), QString::fromLatin1(c.codes)) << c.header;
        EXPECT_EQ(Names(r.dataSets), c.names) << c.header;
    }
}

// The one-pass grouping makes the same exchanges as searching onwards from every data set.
TEST(MPFile, GroupingMatchesTheSearchFromEveryPosition) {
    // The fixed seed makes every run test the same lists. Lengths go from 0 to 11, and with only
    // three codes the first unit often turns up again.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const int n = int(random() % 12);
        std::vector<std::pair<char, int>> expected;  // (code, original position)
        TMPDataSetList sets;
        for (int i = 0; i < n; ++i) {
            const char code = char('a' + random() % 3);
            expected.emplace_back(code, i);
            sets.push_back(std::make_unique<TMPDataSet>());
            sets.back()->UnitCode = code;
            // The name records the original position, so the comparison below also notices when
            // two sets with equal codes have been exchanged differently.
            sets.back()->Name = QString::number(i);
        }
        // Written as i + 1 < size() because size() - 1 would wrap around for an empty list. The
        // last position has nothing behind it to exchange with.
        for (std::size_t i = 1; i + 1 < expected.size(); ++i) {
            if (expected[i].first == expected[0].first) continue;
            for (std::size_t k = i + 1; k < expected.size(); ++k)
                if (expected[k].first == expected[0].first) {
                    std::swap(expected[i], expected[k]);
                    break;
                }
        }
        QStringList order;
        for (const auto& e : expected) order << QString::number(e.second);
        GroupByUnit(sets);
        EXPECT_EQ(Names(sets), order) << Codes(sets).toStdString();
    }
}

// A header of very many columns is refused at once, before anything is built from it; up to
// the bound every column is a data set.
TEST(MPFile, ColumnsBeyondWhatTheWindowShowsAreRefused) {
    QTemporaryDir dir;
    auto file = [&](int columns, int pointLines) {
        // "B;x;" plus one delimiter per column gives columns + 3 fields, of which the first two
        // and the empty last one are no data sets. That leaves exactly `columns` sets, all without
        // names of their own.
        const QByteArray header = "B;x;" + QByteArray(columns, ';'), point = "P;t;" + QByteArray("1;").repeated(columns);
        return kavtest::WriteFile(dir, "wide.9PM", header + "\n" + (point + "\n").repeated(pointLines));
    };
    MPReadResult most = ReadMPFile(file(kMPMaxDataSets, 9));
    EXPECT_EQ(most.error, QString());
    EXPECT_EQ(most.dataSets.size(), std::size_t(kMPMaxDataSets));

    // The first count pins the bound exactly, the second is a header of some two megabytes.
    for (int columns : {kMPMaxDataSets + 1, 2'000'000}) {
        const MPReadResult r = ReadMPFile(file(columns, 1));
        EXPECT_EQ(r.error,
                  QStringLiteral("The header line names more than %1 quantities; a multi-point window shows at most %1")
                      .arg(kMPMaxDataSets))
            << columns;
        EXPECT_TRUE(r.dataSets.empty());
    }
    // A point line far longer than the header needs is read up to its last data set.
    const QString wideLine = kavtest::WriteFile(dir, "p.4PM",
                                                "BB;x;M;N;\n" + PointLines(4, "1;2;" + QByteArray(3'000'000, ';')));
    const MPReadResult r = ReadMPFile(wideLine);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.dataSets[1]->Point(3), 2);
    // A refused header is quoted in part, not as megabytes of text.
    const MPReadResult bad = ReadMPFile(kavtest::WriteFile(dir, "h.4PM", QByteArray(5'000'000, 'x') + "\n"));
    EXPECT_TRUE(bad.error.startsWith("Bad Header xxx")) << bad.error.left(50).toStdString();
    // The 5,000,000 characters have no delimiter, so the line is a bad header. The message must
    // stay short enough to show.
    EXPECT_LT(bad.error.size(), 300);
}

// Only regular files are read, and never more than the limit: a link to a device reads nothing.
TEST(MPFile, DevicesAndOversizedFilesAreNotRead) {
    QTemporaryDir dir;
    const QString zero = dir.filePath("zero.4PM");
    // The link has a valid extension but leads to a source that never ends, so the kind of file
    // must be checked before any reading. Without the link the rest would prove nothing, hence the
    // ASSERT.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const MPReadResult r = ReadMPFile(zero);
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.error, "\"" + zero + "\" is not a regular file");
    // The caption is set on failure too, so it still names the file the error belongs to.
    EXPECT_EQ(r.caption, "KAVsee MPM: " + zero);

    const QString big = dir.filePath("big.9PM");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused.
    ASSERT_TRUE(f.resize(kMPMaxFileBytes + 1));  // sparse: costs no disk
    f.close();
    EXPECT_TRUE(ReadMPFile(big).error.contains("larger than 64 MB")) << ReadMPFile(big).error.toStdString();
}

// Byte order marks are read (UTF-16 and UTF-8 as saved by editors); text in an encoding that
// cannot be told is refused as such rather than as a line of missing fields.
TEST(MPFile, EncodingsWithAByteOrderMark) {
    // Letters outside ASCII and a quoted name with a blank show whether the decoding is right;
    // plain ASCII would look the same in UTF-8 with a wrong single-byte decoding.
    const QString text = QStringLiteral("BU;x;Körper;\"U ß\";\r\n") + QString::fromLatin1(PointLines(4, "12,5;3;"));
    auto encode = [&](QStringConverter::Encoding e, bool bom) {
        QStringEncoder enc(e, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(enc(text));
    };
    QTemporaryDir dir;
    const struct {
        QByteArray bytes;
        const char* what;
    } readable[] = {{encode(QStringConverter::Utf8, false), "UTF-8"},
                    {encode(QStringConverter::Utf8, true), "UTF-8 with BOM"},
                    {encode(QStringConverter::Utf16LE, true), "UTF-16LE"},
                    {encode(QStringConverter::Utf16BE, true), "UTF-16BE"}};
    for (const auto& c : readable) {
        const MPReadResult r = ReadMPFile(kavtest::WriteFile(dir, "e.4PM", c.bytes));
        EXPECT_EQ(r.error, QString()) << c.what;
        // The mark must not stay in the text: as the first character of the header it would take
        // the place of the first unit code, and "[nT]" would be lost.
        EXPECT_EQ(Names(r.dataSets), QStringList({"Körper [nT]", "U ß [mV]"})) << c.what;
        ASSERT_EQ(r.dataSets.size(), 2u);
        EXPECT_EQ(r.dataSets[0]->Point(3), 12.5) << c.what;
    }
    // The same UTF-16 bytes without the mark. They must be refused with the encoding as the
    // reason, and no data set may be left from them.
    const QString noBom = kavtest::WriteFile(dir, "n.4PM", encode(QStringConverter::Utf16LE, false));
    const MPReadResult r = ReadMPFile(noBom);
    EXPECT_TRUE(r.error.contains("encoding is not supported")) << r.error.toStdString();
    EXPECT_TRUE(r.dataSets.empty());
}

// The digit in the extension fixes the count, however many lines there are: "room.6pm" with four
// lines still has 6 points. With QPM the lines decide, so five lines give 5. Upper and lower case
// are treated alike.
TEST(MPFile, PointCountFollowsTheExtension) {
    const struct {
        const char* name;
        int lines;
        bool handled;
        int pointCount;
    } cases[] = {{"room.9pm", 9, true, 9}, {"room.4PM", 9, true, 4}, {"room.6pm", 4, true, 6},
                 {"room.QPM", 5, true, 5}, {"x.pm", 4, false, 0},    {"x.txt", 4, false, 0}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = kavtest::WriteFile(dir, QString::fromLatin1(c.name), "B;x;M;\n" + PointLines(c.lines, "7;"));
        const MPReadResult r = ReadMPFile(path);
        EXPECT_EQ(r.handled, c.handled) << c.name;
        if (!c.handled) {
            // A file with another extension is not an error; the result simply stays empty.
            EXPECT_TRUE(r.dataSets.empty() && r.caption.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(r.dataSets.size(), 1u) << c.name;
        EXPECT_EQ(r.dataSets[0]->PointCount, c.pointCount) << c.name;
    }
}

TEST(MPFile, FaultsAreReportedWithWhatWasRead) {
    const struct {
        QByteArray content;
        QString error;  // the whole message, or its start when `prefix`
        bool prefix;
        std::size_t sets;  // data sets left
        double lastPoint;  // value of point 1 of data set 0 (points read before the fault)
    } cases[] = {
        {"B;x\n1;2;3;\n", "Bad Header B;x", false, 0, 0},
        {"B;x;\n1;2;3;\n", "", false, 0, 0},  // three fields: a header of no data sets
        {"", "Bad Header ", false, 0, 0},
        {"BB;x;M;N;\r\n", "not enought points", false, 2, 0},
        {"BB;x;M;N;\r\n\r\n\r\n", "not enought points", false, 2, 0},  // trailing blank lines are no points
        {"BB;x;M;N;\n" + PointLines(11, "1;2;"), "to many points", false, 2, 1},
        {"BB;x;M;N;\nP1;t;5;6;\nP2;t;7;8;\nP3;t;9\nP4;t;1;2;\n",
         "Line 4 has 3 fields, 4 expected (one per quantity after two leading fields)\r\nP3;t;9", false, 2, 7},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const MPReadResult r = ReadMPFile(kavtest::WriteFile(dir, "f.9PM", c.content));
        EXPECT_EQ(r.error, c.error) << c.content.constData();
        ASSERT_EQ(r.dataSets.size(), c.sets) << c.content.constData();
        for (const auto& ds : r.dataSets) EXPECT_EQ(ds->PointCount, 0);  // only the legend is drawn
        // Without data sets there is no first one to ask for a point.
        if (c.sets) {
            EXPECT_EQ(r.dataSets[0]->Point(1), c.lastPoint) << c.content.constData();
        }
    }
    // A file that cannot be opened still counts as handled, since its extension fits. Only the
    // start of the message is compared, as the reason after the colon is not fixed here.
    const MPReadResult missing = ReadMPFile(dir.filePath("missing.4PM"));
    EXPECT_TRUE(missing.handled);
    EXPECT_TRUE(missing.error.startsWith("Cannot open \"" + dir.filePath("missing.4PM") + "\": "))
        << missing.error.toStdString();
    EXPECT_EQ(missing.caption, "KAVsee MPM: " + dir.filePath("missing.4PM"));
}

TEST(MPFile, ExamplesRead) {
    const struct {
        const char* name;
        int points;
    } cases[] = {{"demo.4PM", 4}, {"demo.6PM", 6}, {"demo.9PM", 9}, {"mixed.9PM", 9}};
    for (const auto& c : cases) {
        // KAV_EXAMPLES_DIR must be defined by the build as a string literal, because it is joined
        // to "/" at compile time.
        const MPReadResult r = ReadMPFile(QStringLiteral(KAV_EXAMPLES_DIR "/") + QString::fromLatin1(c.name));
        EXPECT_EQ(r.error, QString()) << c.name;
        ASSERT_FALSE(r.dataSets.empty()) << c.name;
        EXPECT_EQ(r.dataSets[0]->PointCount, c.points) << c.name;
    }
}

TEST(MPDataSet, PointsLimitsModesAndTheChartCache) {
    TMPDataSet ds;
    EXPECT_EQ(ds.Limit(1), 0);
    EXPECT_EQ(ds.Limit(2), 1.0);
    EXPECT_EQ(ds.Limit(3), 2.0);
    // Valid indices are 0 to 9 and do not depend on PointCount, which is why point 4 can be set
    // below with a PointCount of 4.
    EXPECT_THROW(ds.SetPoint(10, 1), KavError);
    EXPECT_THROW(ds.SetPoint(-1, 1), KavError);

    ds.PointCount = 4;
    const double values[] = {4, 1, 3, 8, 100};  // point 4 does not count
    for (int i = 0; i < 5; ++i) ds.SetPoint(i, values[i]);
    // The four points that count are 4, 1, 3 and 8. Mode 1 subtracts their mean 4, mode 2 their
    // maximum 8 and mode 3 their minimum 1, so point 3 gives 4, 0 and 7. Mode 7 is stored as given
    // but acts like mode 0. Were the 100 counted, modes 1 and 2 would differ.
    const struct {
        int mode;
        double rel0, rel3;
    } modes[] = {{0, 4, 8}, {1, 0, 4}, {2, -4, 0}, {3, 3, 7}, {7, 4, 8}};
    for (const auto& m : modes) {
        ds.SetRelativeMode(m.mode);
        EXPECT_EQ(ds.GetRelativeMode(), m.mode);
        EXPECT_EQ(ds.RelativeValue(0), m.rel0) << m.mode;
        EXPECT_EQ(ds.RelativeValue(3), m.rel3) << m.mode;
    }

    ds.ScalePoints(2);
    EXPECT_EQ(ds.Point(3), 16);
    EXPECT_EQ(ds.Point(4), 100);  // beyond PointCount: unchanged

    // Every change of what the chart shows drops it; the limits do not.
    const std::function<void(TMPDataSet&)> drops[] = {[](TMPDataSet& d) { d.SetPoint(0, 1); },
                                                      [](TMPDataSet& d) { d.SetRelativeMode(1); },
                                                      [](TMPDataSet& d) { d.ScalePoints(3); }};
    for (const auto& change : drops) {
        // Each change needs a fresh cache, since the one before it has dropped the last. The loop
        // above left mode 7, so SetRelativeMode(1) is a real change.
        ds.SetChartCache(std::make_unique<Derived>());
        change(ds);
        EXPECT_EQ(ds.ChartCache(), nullptr);
    }
    ds.SetChartCache(std::make_unique<Derived>());
    ds.SetLimit(2, 5);
    // Limits are numbered 1 to 3. Another number is passed over silently, unlike a wrong point
    // index, which throws.
    ds.SetLimit(4, 9);  // ignored
    EXPECT_NE(ds.ChartCache(), nullptr);
    EXPECT_EQ(ds.Limit(2), 5);
}

// The average of large values of one sign does not overflow: every point relative to it stays finite.
TEST(MPDataSet, AverageOfHugeValues) {
    // A plain sum of four times 1e308 goes beyond the largest double, about 1.8e308, and would
    // make the mean infinite and every relative value with it.
    const struct {
        std::vector<double> values;
        double mean;
    } cases[] = {
        {{1e308, 1e308, 1e308, 1e308}, 1e308},
        {{-1e308, -1e308, -1e308, -1e308, -1e308, -1e308}, -1e308},
        {{1e308, 1e308, -1e308, -1e308}, 0},
        {{1, 2, 3, 4}, 2.5},
    };
    for (const auto& c : cases) {
        auto ds = MakeMPDataSet({}, 'B', c.values);
        // Mode 1 subtracts the mean, so each relative value depends on it.
        ds->SetRelativeMode(1);
        EXPECT_DOUBLE_EQ(MPMean(c.values.data(), int(c.values.size())), c.mean);
        for (int i = 0; i < ds->PointCount; ++i) {
            EXPECT_TRUE(std::isfinite(ds->RelativeValue(i))) << i;
            EXPECT_EQ(FormatPointValue(ds->RelativeValue(i)).contains("inf"), false);
        }
    }
}

// The name is taken as given, without adding a unit, while the limits follow from the unit code.
// PointCount is the number of values.
TEST(MPDataSet, MadeFromValues) {
    auto ds = MakeMPDataSet(QStringLiteral("X [nT]"), 'B', {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(ds->Name, "X [nT]");
    EXPECT_EQ(ds->UnitCode, 'B');
    EXPECT_EQ(ds->PointCount, 6);
    EXPECT_EQ(ds->Limit(1), 20);
    EXPECT_EQ(ds->Limit(3), 500);
    EXPECT_EQ(ds->Point(5), 6);
    EXPECT_EQ(MakeMPDataSet({}, 'U', std::vector<double>(12, 1.0))->Point(9), 1);  // ten kept, no throw
}

TEST(MPDataSet, FormatPointValue) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        const char* c;
        const char* de;
    } cases[] = {
        {1000, "1000.0", "1000,0"},  {1000.4, "1000", "1000"}, {1234.5, "1234", "1234"},
        {1235.5, "1236", "1236"},    {0, "0.0", "0,0"},        {-3.25, "-3.2", "-3,2"},
        {-0.04, "0.0", "0,0"},       {12.35, "12.3", "12,3"},  {-5000, "-5000.0", "-5000,0"},
        {1e300, "1e+300", "1e+300"}, {inf, "inf", "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatPointValue(c.v), QString::fromLatin1(c.c)) << c.v;
    // The default locale belongs to the whole process, so it is set back to C below before other
    // tests run. The checks in between are EXPECTs, which do not leave the test early.
    QLocale::setDefault(QLocale(QLocale::German));
    for (const auto& c : cases) EXPECT_EQ(FormatPointValue(c.v), QString::fromLatin1(c.de)) << c.v;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FormatPointValue(std::nan("")), "NaN");
}

// A chart takes 350 by 350 pixels, and there is always at least one column, even at width 0. Seven
// charts at width 700 need 4 rows, so the scroll range is 4 * 350 = 1400. At width 200 three
// charts stand below each other, giving 1050.
TEST(MPTiles, WindowAndCopyArithmetic) {
    EXPECT_EQ(MPChartsPerRow(700), 2);
    EXPECT_EQ(MPChartsPerRow(349), 1);
    EXPECT_EQ(MPChartsPerRow(0), 1);
    EXPECT_EQ(MPRows(7, 700), 4);
    EXPECT_EQ(MPScrollMax(7, 700), 1400);
    EXPECT_EQ(MPScrollMax(3, 200), 1050);
    EXPECT_EQ(MPScrollMax(0, 700), 0);

    // The scroll position is added to y before the row is found. At y = 10 with scroll 1050 the
    // row is 3, so with two columns x = 10 hits index 6, and x = 360 would be index 7, past the
    // seven charts.
    const struct {
        int x, y, scroll, width, count, index;
    } hits[] = {{10, 10, 0, 700, 7, 0},    {360, 10, 0, 700, 7, 1},     {10, 360, 0, 700, 7, 2},
                {10, 10, 1050, 700, 7, 6}, {360, 10, 1050, 700, 7, -1},  // past the last data set
                {710, 10, 0, 750, 7, -1},                                // right of the last column
                {10, 10, 350, 300, 3, 1}};
    for (const auto& h : hits) EXPECT_EQ(MPTileAt(h.x, h.y, h.scroll, h.width, h.count), h.index) << h.x << "," << h.y;

    // In these cases the columns are the square root of the count, rounded to the nearest number,
    // and the rows are what is then needed: 7 gives 2.65, so 3 columns and 3 rows; 5 gives 2
    // columns and 3 rows. No charts must give 0 by 0.
    const struct {
        int count, columns, rows;
    } grids[] = {{1, 1, 1}, {2, 1, 2}, {3, 2, 2}, {5, 2, 3}, {6, 2, 3}, {7, 3, 3}, {9, 3, 3}, {0, 0, 0}};
    for (const auto& g : grids) {
        EXPECT_EQ(MPCopyAllGrid(g.count).columns, g.columns) << g.count;
        EXPECT_EQ(MPCopyAllGrid(g.count).rows, g.rows) << g.count;
    }
}
