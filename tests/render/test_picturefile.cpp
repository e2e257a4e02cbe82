// Pictures saved as files: the PNG is the clipboard bitmap (and a finer one at a scale), the SVG
// and PDF carry the same drawing as vectors, open in a real consumer and stay small however long
// the recording is.
#include "tests/render/graphfixture.h"

#include "render/exports.h"
#include "core/view/viewstats.h"
#include "render/picturefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace rt;

namespace {

// Builds a recording of n samples with two shown channels. Bx swings between 10 and 96: a sine of
// amplitude 40 around 50, repeating about every 6283 samples, plus a sawtooth of 0 to 6. Ey steps
// from 3 to 4.2. The fast sawtooths give neighbouring samples different values, so there is detail
// at every length of recording.
std::unique_ptr<Shown> Wave(int n) {
    auto rec = Recording(n, 0.01);
    AddChannel(*rec, "Bx", 'B', kRed, [](int i) { return float(50 + 40 * std::sin(i * 0.001) + (i % 7)); });
    AddChannel(*rec, "Ey", 'E', kBlue, [](int i) { return float(3 + (i % 13) * 0.1); });
    rec->view.SelectedChannel = 0;
    rec->Comments.Add(QStringLiteral("CFenster auf"), n / 2);
    return rec;
}

using kavtest::ReadAll;

// Returns the error text of WritePicture, empty on success. The format is taken from the path and
// dereferenced unchecked, so the path must end in a known picture extension.
QString CopyAllFile(const Shown& rec, const QString& path, int scale = 1) {
    return WritePicture(
        path, *PictureFormatOf(path), CopyAllSize(),
        [&rec](QPainter& p) {
            PaintCopyAll(p, rec, rec.view, rec.stats, {});
            return QString();
        },
        scale);
}

// The bounding box of the dark pixels within r.
QRect DarkBox(const QImage& img, const QRect& r) {
    // The box starts as a null rectangle, and uniting that with the first dark pixel gives just
    // that pixel. If no pixel is darker than 100 the result stays null, which callers detect with
    // isEmpty(). The area r must lie within the image.
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 100) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

TEST(PictureFile, FormatByExtension) {
    EXPECT_EQ(PictureFormatOf(QStringLiteral("/a/b.png")), PictureFormat::Png);
    EXPECT_EQ(PictureFormatOf(QStringLiteral("B.SVG")), PictureFormat::Svg);
    EXPECT_EQ(PictureFormatOf(QStringLiteral("x.y.Pdf")), PictureFormat::Pdf);
    // Only the last suffix counts, and a bare "png" without a dot is a name, not an extension.
    for (const char* other : {"a.jpg", "png", "a.png.txt", "a"})
        EXPECT_FALSE(PictureFormatOf(QLatin1String(other))) << other;
}

TEST(PictureFile, PngIsTheClipboardBitmapAndScalesByTheFactor) {
    auto rec = Wave(5000);
    makestats(*rec, false, 1000);
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("all.png")), two = dir.filePath(QStringLiteral("all2.png"));
    ASSERT_EQ(CopyAllFile(*rec, one), QString());
    ASSERT_EQ(CopyAllFile(*rec, two, 2), QString());
    // The bitmap is encoded in memory and compared byte for byte, so metadata such as the
    // resolution must agree as well as the pixels.
    QBuffer clip;
    clip.open(QIODevice::WriteOnly);
    RenderCopyAll(*rec, rec->view, rec->stats, {}).save(&clip, "PNG");
    EXPECT_EQ(ReadAll(one), clip.data()) << "the file differs from the clipboard picture";
    const QImage fine(two);
    EXPECT_EQ(fine.size(), QSize(3000, 2000));
    // The resolution is kept in whole dots per metre, so 192 per inch becomes 7559, which converts
    // back to 191.9986; hence the rounding. Scale 2 doubles both the 1500 x 1000 pixels and the 96
    // per inch.
    EXPECT_EQ(std::lround(fine.dotsPerMeterX() * 0.0254), 192);
    // The same layout, finer: the first channel's name spans twice the pixels.
    const QImage coarse(one);
    const QRect name1 = DarkBox(coarse, QRect(0, 0, 150, 20)), name2 = DarkBox(fine, QRect(0, 0, 300, 40));
    // Two empty boxes would pass the comparisons below with zero against zero, so the name must be
    // found first.
    ASSERT_FALSE(name1.isEmpty());
    EXPECT_NEAR(name2.width(), 2 * name1.width(), 3);
    EXPECT_NEAR(name2.height(), 2 * name1.height(), 3);
    EXPECT_NEAR(name2.left(), 2 * name1.left(), 3);
}

TEST(PictureFile, SvgAndPdfAreVectorsOfThePictureSize) {
    auto rec = Wave(5000);
    makestats(*rec, false, 1000);
    QTemporaryDir dir;
    const QString svgPath = dir.filePath(QStringLiteral("all.svg")), pdfPath = dir.filePath(QStringLiteral("all.pdf"));
    ASSERT_EQ(CopyAllFile(*rec, svgPath), QString());
    ASSERT_EQ(CopyAllFile(*rec, pdfPath), QString());

    const QString svg = QString::fromUtf8(ReadAll(svgPath));
    EXPECT_TRUE(svg.contains(QStringLiteral("viewBox=\"0 0 1500 1000\"")));
    EXPECT_TRUE(svg.contains(QRegularExpression(QStringLiteral(">\\s*Bx\\s*</text>")))) << "names as text";
    EXPECT_TRUE(svg.contains(QStringLiteral("Fenster auf")));
    EXPECT_TRUE(svg.contains(QStringLiteral("<polyline")) || svg.contains(QStringLiteral("<path")));
    EXPECT_FALSE(svg.contains(QStringLiteral("<image"))) << "the graph is drawn as a bitmap";

    const QByteArray pdf = ReadAll(pdfPath);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pdf.count("/MediaBox"), 1);
    // PDF measures in points of 1/72 inch: 1500 * 72 / 96 = 1125 and 1000 * 72 / 96 = 750. The
    // pattern accepts both with or without zero decimals.
    EXPECT_TRUE(
        QString::fromLatin1(pdf).contains(QRegularExpression(QStringLiteral(R"(/MediaBox \[0 0 1125(\.0*)? 750(\.0*)?\])"))))
        << "one page of 1500 x 1000 pixels at 96 per inch";
    EXPECT_FALSE(pdf.contains("/Subtype /Image"));

    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    // The skip leaves the test here, so every check that needs no outside program has to stand
    // above it.
    if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed: the SVG was not opened";
    const QString rendered = dir.filePath(QStringLiteral("rsvg.png"));
    QProcess p;
    p.start(rsvg, {QStringLiteral("-o"), rendered, svgPath});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage img(rendered);
    ASSERT_EQ(img.size(), QSize(1500, 1000));
    // The lowest evaluation band of the plot, as in the bitmap (but for the consumer's rounding).
    const QColor drawn = img.pixelColor(1400, 990),
                 band = RenderCopyAll(*rec, rec->view, rec->stats, {}).pixelColor(1400, 990);
    // The three channel differences are added up: 12 allows, for example, 4 in each of red, green
    // and blue.
    EXPECT_LE(std::abs(drawn.red() - band.red()) + std::abs(drawn.green() - band.green()) +
                  std::abs(drawn.blue() - band.blue()),
              12)
        << drawn.name().toStdString() << " " << band.name().toStdString();
}

// The graph draws one min-max column per pixel: a hundred times the samples give about the same
// file.
TEST(PictureFile, SvgOfTheGraphDoesNotGrowWithTheSamples) {
    QTemporaryDir dir;
    qint64 sizes[2] = {};
    const int counts[2] = {20'000, 2'000'000};
    for (int k = 0; k < 2; ++k) {
        auto rec = Wave(counts[k]);
        // The width given here is the same 1200 that is painted below.
        makestats(*rec, false, 1200);
        const QString path = dir.filePath(QStringLiteral("graph%1.svg").arg(k));
        ASSERT_EQ(WritePicture(path, PictureFormat::Svg, QSize(1200, 600),
                               [&rec](QPainter& p) { return PaintGraphView(p, 1200, 600, *rec, rec->view, rec->stats, {}); }),
                  QString());
        sizes[k] = QFileInfo(path).size();
    }
    // The second recording has 100 times the samples, so a file that grew with them would far
    // exceed twice the first size plus 100 kB. The fixed limit after it also fails when both files
    // are equally bloated.
    EXPECT_LT(sizes[1], 2 * sizes[0] + 100'000) << sizes[0] << " " << sizes[1];
    EXPECT_LT(sizes[1], 3'000'000);
}

// Nothing is left behind when the picture cannot be written or its painter fails.
TEST(PictureFile, FailuresLeaveNoFile) {
    QTemporaryDir dir;
    const auto paint = [](QPainter& p) {
        p.drawLine(0, 0, 10, 10);
        return QString();
    };
    // The directory "no" does not exist, so the file cannot be created and an error text must come
    // back.
    EXPECT_FALSE(
        WritePicture(dir.filePath(QStringLiteral("no/such.svg")), PictureFormat::Svg, QSize(10, 10), paint).isEmpty());
    const QString old = dir.filePath(QStringLiteral("old.pdf"));
    {
        // The inner scope destroys f, which flushes and closes the file before WritePicture is
        // given the same path.
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // The painter's own error text must come back unchanged, and the earlier contents of the file
    // must survive.
    EXPECT_EQ(WritePicture(old, PictureFormat::Pdf, QSize(10, 10), [](QPainter&) { return QStringLiteral("broken"); }),
              QStringLiteral("broken"));
    EXPECT_EQ(ReadAll(old), QByteArray("old"));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed. The exact list covers both failed calls.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.pdf")});
}
