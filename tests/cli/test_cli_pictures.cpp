// kavsoft-cli graph, copy-all, histograms and histogram-data, run as a program.
#include "tests/cli/clirun.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace clitest;

namespace {

// Pixels of the lowest evaluation band's light green.
int BandPixels(const QImage& img) {
    // A picture that could not be loaded has no rows, so it counts 0.
    int n = 0;
    // QImage::pixel gives ARGB whatever the image's own format is. The mask drops the alpha byte,
    // so an opaque 0xffddffdd still counts as 0xddffdd.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) == 0xddffdd) ++n;
    return n;
}

}  // namespace

// Runs each row with the output name appended, reads the picture back from disk and compares its
// size; a failure prints the row's arguments.
TEST(CliPictures, PicturesOfTheAskedSizes) {
    QTemporaryDir dir;
    // The histogram heights show the rule of one 192-pixel strip per shown channel: --show 0,3
    // gives 2 * 192 = 384, and the run without --show gives the 192 of a single one.
    const struct {
        QStringList args;
        QSize size;
    } cases[] = {
        {{S("graph"), Demo()}, QSize(1432, 740)},
        {{S("graph"), Demo(), S("--width"), S("300"), S("--height"), S("200"), S("--show"), S("all"), S("--edges"),
          S("--selected"), S("-1"), S("--top"), S("100"), S("--screen")},
         QSize(300, 200)},
        {{S("copy-all"), Demo(), S("--show"), S("all"), S("--edges"), S("--from"), S("100"), S("--to"), S("900")},
         QSize(1500, 1000)},
        {{S("histograms"), Demo(), S("--show"), S("0,3")}, QSize(256, 384)},
        {{S("histograms"), Demo()}, QSize(256, 192)},
    };
    for (const auto& c : cases) {
        const QString out = dir.filePath(S("out.png"));
        // The row is const, so its arguments are copied before the output name is added as the
        // last one.
        const Result r = Cli(QStringList(c.args) << out);
        ASSERT_EQ(r.code, 0) << c.args.join(u' ').toStdString() << "\n" << r.err.toStdString();
        const QImage img(out);
        EXPECT_EQ(img.size(), c.size) << c.args.join(u' ').toStdString();
        // Each row has to create the picture itself: one left by the row before would otherwise be
        // there to be measured. It also empties the directory for the check after the loop.
        QFile::remove(out);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "no temporary file left behind";
}

TEST(CliPictures, WhiteBackgroundOption) {
    QTemporaryDir dir;
    const QString bands = dir.filePath(S("bands.png")), white = dir.filePath(S("white.png"));
    ASSERT_EQ(Cli({S("graph"), Demo(), bands}).code, 0);
    ASSERT_EQ(Cli({S("graph"), Demo(), white, S("--white")}).code, 0);
    EXPECT_GT(BandPixels(QImage(bands)), 1000);
    EXPECT_EQ(BandPixels(QImage(white)), 0);
}

TEST(CliHistogramData, BlocksOfTheShownChannelsWithTheStatisticsCounts) {
    // Both ends belong to the view: 1000 to 1999 are 1000 samples, the total that each channel's
    // counts must reach below.
    const QStringList view = {S("--from"), S("1000"), S("--to"), S("1999"), S("--width"), S("400")};
    const Result r = Cli(QStringList{S("histogram-data"), Demo(), S("--show"), S("0,3")} + view);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const Result s = Cli(QStringList{S("stats"), Demo(), S("--show"), S("0,3")} + view);
    ASSERT_EQ(s.code, 0);
    // This array is indexed by channel number although --show names two channels, so entry 3 is
    // channel 3 and not the second one shown.
    const QJsonArray channels = s.json()[S("Channels")].toArray();

    QStringList lines = QString::fromUtf8(r.out).split(u'\n');
    // Splitting after the last line break leaves one empty element. Taking it off here leaves
    // lines.size() as the true number of lines.
    ASSERT_EQ(lines.takeLast(), QString()) << "every line ends with a line break";
    // Runs on through both blocks without a reset, so the comparison with lines.size() after the
    // loops finds surplus lines as well as missing ones.
    qsizetype at = 0;
    for (const int c : {0, 3}) {
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++], c == 0 ? S("X") : S("Total"));
        const QJsonArray hist = channels[c].toObject()[S("Stats")].toObject()[S("Histogram")].toArray();
        ASSERT_FALSE(hist.isEmpty());
        int cum = 0;
        for (const auto& h : hist) {
            ASSERT_LT(at, lines.size());
            const QString& line = lines[at++];
            cum += h.toInt();
            // Fixed columns: the count stands in characters 22 to 31 and the running total in 33
            // to 42, which makes 43 characters.
            EXPECT_EQ(line.size(), 43) << line.toStdString();
            EXPECT_EQ(line.mid(22, 10).trimmed().toInt(), h.toInt()) << line.toStdString();
            EXPECT_EQ(line.mid(33).trimmed().toInt(), cum) << line.toStdString();
        }
        EXPECT_EQ(cum, 1000);
    }
    EXPECT_EQ(at, lines.size());

    // Showing no channel is a valid request here and gives empty output, whereas copy-all and
    // histograms refuse it with exit code 1.
    const Result none = Cli({S("histogram-data"), Demo(), S("--show"), S("none")});
    EXPECT_EQ(none.code, 0);
    EXPECT_TRUE(none.out.isEmpty());
}

TEST(CliPictures, RefusedInputAndWrongUsage) {
    QTemporaryDir dir;
    const QString out = dir.filePath(S("out.png"));
    {
        // The block closes the file, so its content is on disk before the program is run with that
        // name.
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("before");
    }
    // Exit code 2 goes with a wrong command line, 1 with a well-formed one whose input, channels
    // or output path cannot be used.
    ExpectRefused({
        {{S("graph"), Demo()}, 2, "expected 2 argument"},
        {{S("graph"), Demo(), out, S("--width"), S("0")}, 2, "--width"},
        {{S("graph"), Demo(), out, S("--height"), S("tall")}, 2, "not a whole number"},
        {{S("graph"), Demo(), out, S("--top"), S("1.5")}, 2, "not a whole number"},
        {{S("graph"), Demo(), out, S("--selected"), S("9")}, 1, "no channel 9"},
        {{S("graph"), Data("not_a_log.txt"), out}, 1, "Invalid file"},
        {{S("copy-all"), Demo(), out, S("--show"), S("none")}, 1, "no channel is shown"},
        {{S("histograms"), Demo(), out, S("--show"), S("none")}, 1, "no channel is shown"},
        {{S("histograms"), Demo(), out, S("--edges")}, 2, "edges"},
        {{S("histogram-data"), Demo(), out}, 2, "expected 1 argument"},
        {{S("graph"), Demo(), dir.filePath(S("missing/out.png"))}, 1, "Cannot create"},
    });
    EXPECT_EQ(ReadAll(out), QByteArray("before"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{S("out.png")});

    for (const char* name : {"graph", "copy-all", "histograms", "histogram-data"}) {
        const Result r = Cli({S(name), S("--help")});
        EXPECT_EQ(r.code, 0);
        // The blank after the name makes the whole command name match, not just its beginning.
        EXPECT_TRUE(r.out.startsWith(QByteArray("Usage: kavsoft-cli ") + name + ' ')) << r.out.toStdString();
    }
}
