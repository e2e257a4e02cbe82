// kavsoft-cli mp-info and mp-chart against the window's reader and pictures.
#include "tests/cli/clirun.h"

#include "core/multipoint/mpfile.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <unistd.h>

using namespace clitest;

// Compares the JSON of mp-info with what kav::ReadMPFile returns in this process for the same
// file, so most expected values come from the reader itself. Only the caption, the unit order, the
// counts and the mode are fixed here.
TEST(CliMultiPoint, InfoListsTheDataSetsAsTheWindowReadsThem) {
    const Result r = Cli({S("mp-info"), kavtest::ExamplePath("mixed.9PM")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject d = r.json();
    EXPECT_EQ(d[S("Caption")].toString(), "KAVsee MPM: " + kavtest::ExamplePath("mixed.9PM"));
    const QJsonArray sets = d[S("DataSets")].toArray();
    QStringList codes;
    for (const auto& s : sets) codes << s.toObject()[S("UnitCode")].toString();
    EXPECT_EQ(codes, QStringList({S("B"), S("B"), S("b"), S("U"), S("E")}));  // grouped by the first unit
    const kav::MPReadResult direct = kav::ReadMPFile(kavtest::ExamplePath("mixed.9PM"));
    // One index serves both lists, so the command must keep the reader's order of data sets as
    // well as their values.
    for (qsizetype k = 0; k < sets.size(); ++k) {
        const QJsonObject s = sets[k].toObject();
        const auto& ds = *direct.dataSets[std::size_t(k)];
        EXPECT_EQ(s[S("Name")].toString(), ds.Name);
        EXPECT_EQ(s[S("PointCount")].toInt(), 9);
        EXPECT_EQ(s[S("RelativeMode")].toInt(), 0);
        ASSERT_EQ(s[S("Points")].toArray().size(), 10);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(s[S("Points")].toArray()[i].toDouble(), ds.Point(i));
        ASSERT_EQ(s[S("Limits")].toArray().size(), 3);
        // Limit() counts from 1 and the JSON array from 0, so entry 2 belongs to Limit(3).
        EXPECT_EQ(s[S("Limits")].toArray()[2].toDouble(), ds.Limit(3));
    }
}

TEST(CliMultiPoint, ChartPictures) {
    QTemporaryDir dir;
    const QString abs = dir.filePath(S("abs.png")), rel = dir.filePath(S("rel.png")), one = dir.filePath(S("one.png"));
    const Result a = Cli({S("mp-chart"), kavtest::ExamplePath("demo.9PM"), abs});
    ASSERT_EQ(a.code, 0) << a.err.toStdString();
    // --mode may be repeated and takes data set=mode: here set 2 gets mode 1 and set 0 gets mode
    // 2, in no particular order.
    const Result r = Cli(
        {S("mp-chart"), kavtest::ExamplePath("demo.9PM"), rel, S("--mode"), S("2=1"), S("--mode"), S("0=2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage absImg(abs), relImg(rel);
    EXPECT_EQ(absImg.width(), 1000);  // six charts: round(√6) = 2 columns of 500 pixels
    // Images of different sizes would already be unequal, so equal sizes make the next check speak
    // about the pixels.
    EXPECT_EQ(relImg.size(), absImg.size());
    EXPECT_NE(relImg, absImg);  // the relative modes change the charts

    // With --single the picture holds one chart, 500 by 500 pixels, instead of the grid.
    const Result s = Cli({S("mp-chart"), kavtest::ExamplePath("demo.4PM"), one, S("--single"), S("3")});
    ASSERT_EQ(s.code, 0) << s.err.toStdString();
    EXPECT_EQ(QImage(one).size(), QSize(500, 500));
    // The mask drops the alpha byte; (499, 0) is the top right corner of the 500 pixel wide
    // picture.
    EXPECT_EQ(QImage(one).pixel(499, 0) & 0xFFFFFF, 0xE0E0E0u);  // the light grey ground
}

TEST(CliMultiPoint, RefusedFilesAndWrongUsage) {
    QTemporaryDir dir;
    const QString out = dir.filePath(S("out.png"));
    // A header alone, without the rest of its fields; the next two files have a full header but no
    // points, and eleven points.
    const QString bad = kavtest::WriteFile(dir, S("bad.9PM"), "B;x\n");
    const QString few = kavtest::WriteFile(dir, S("few.9PM"), "B;x;M;\n");
    const QString many = kavtest::WriteFile(dir, S("many.4PM"), "B;x;M;\n" + QByteArray("P;t;1;\n").repeated(11));
    // Millions of columns are refused from the header line, before a point or a picture is made.
    const QString wide = kavtest::WriteFile(
        dir, S("wide.9PM"), "B;x;" + QByteArray(5'000'000, ';') + "\nP;t;" + QByteArray(5'000'000, ';') + "\n");
    const QString zero = dir.filePath(S("zero.4PM"));
    // /dev/zero never ends, so the command has to refuse it by its file type before reading;
    // reading to the end would hang.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    // Each row gives the arguments, the exit code and a piece of the message: 1 when the file or a
    // data set is at fault, 2 when the command line is.
    ExpectRefused({
        {{S("mp-info"), bad}, 1, "Bad Header B;x"},
        {{S("mp-info"), few}, 1, "not enought points"},
        {{S("mp-info"), many}, 1, "to many points"},
        {{S("mp-info"), dir.filePath(S("missing.6PM"))}, 1, "Cannot open"},
        {{S("mp-info"), Demo()}, 1, "not a multi-point file"},
        {{S("mp-info")}, 2, "expected 1 argument"},
        {{S("mp-chart"), few, out}, 1, "not enought points"},
        {{S("mp-info"), wide}, 1, "names more than 256 quantities"},
        {{S("mp-chart"), wide, out}, 1, "names more than 256 quantities"},
        {{S("mp-info"), zero}, 1, "is not a regular file"},
        {{S("mp-chart"), kavtest::ExamplePath("demo.9PM"), out, S("--single"), S("6")}, 1, "no data set 6"},
        {{S("mp-chart"), kavtest::ExamplePath("demo.9PM"), out, S("--mode"), S("9=1")}, 1, "no data set 9"},
        {{S("mp-chart"), kavtest::ExamplePath("demo.9PM"), out, S("--mode"), S("1=4")}, 2, "--mode"},
        {{S("mp-chart"), kavtest::ExamplePath("demo.9PM"), out, S("--mode"), S("x")}, 2, "--mode"},
        {{S("mp-chart"), kavtest::ExamplePath("demo.9PM"), out, S("--single"), S("a")}, 2, "not a whole number"},
        {{S("mp-chart"), kavtest::ExamplePath("demo.9PM"), dir.filePath(S("out.bmp"))}, 2, "PNG"},
    });
    // out.png and out.bmp would both land in this folder, so an empty list shows that no refused
    // mp-chart left a picture behind.
    EXPECT_EQ(QDir(dir.path()).entryList({S("*.png"), S("*.bmp")}, QDir::Files), QStringList());
}
