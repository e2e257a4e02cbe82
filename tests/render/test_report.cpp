// The survey report: the windows around the comments, the view left as it was, no file on failure.
#include "tests/render/graphfixture.h"
#include "tests/common/testutil.h"

#include "render/odtwriter.h"
#include "render/report.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rt;

namespace {

std::unique_ptr<Shown> Commented() {
    auto rec = Recording(100, 0.5);
    AddChannel(*rec, "X", 'B', RGB(255, 0, 0), [](int i) { return float(i); });
    // Created out of time order: the report lists them by time.
    rec->Comments = {{QStringLiteral("Cnear the end"), 98},
                     {QString(), 20},  // deleted
                     {QStringLiteral("Cfirst"), 10},
                     {QStringLiteral("Cout of view"), 5}};
    rec->view.ViewFrom = 8;
    rec->view.ViewTo = 99;
    return rec;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Report, CommentWindowsAreTheValueTablesWithinTheView) {
    auto rec = Commented();
    struct Case {
        double delay, duration;
        std::vector<std::array<int, 3>> expected;  // comment, first, last
    };
    const Case cases[] = {
        {-3, 2.9, {{2, 8, 10}, {0, 92, 98}}},  // 10 - 6 samples is before the view: its start
        {0, 0, {{2, 10, 10}, {0, 98, 98}}},
        {1, 2, {{2, 12, 16}, {0, 99, 99}}},    // past the end: the last sample
    };
    for (const Case& c : cases) {
        const auto windows = ReportCommentWindows(*rec, rec->view, c.delay, c.duration);
        ASSERT_EQ(windows.size(), c.expected.size()) << c.delay;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(windows[i].CommentIndex, c.expected[i][0]) << c.delay;
            EXPECT_EQ(windows[i].FirstSample, c.expected[i][1]) << c.delay;
            EXPECT_EQ(windows[i].LastSample, c.expected[i][2]) << c.delay;
        }
    }
}

TEST(Report, WritesAWholeReportOrNothingAndLeavesTheView) {
    QTemporaryDir dir;
    auto rec = Commented();
    const QString path = kavtest::WriteFile(dir, QStringLiteral("old.pdf"), "old");

    TReportOptions o;
    int calls = 0;
    o.Progress = [&calls](int done, int total) {
        ++calls;
        EXPECT_LE(done, total);
        return done < 2;  // cancelled after the second page
    };
    EXPECT_EQ(WriteSurveyReport(*rec, rec->view, o, path), QStringLiteral("cancelled"));
    EXPECT_EQ(calls, 2);
    o.Progress = nullptr;
    o.GpxFile = dir.filePath(QStringLiteral("missing.gpx"));
    EXPECT_FALSE(WriteSurveyReport(*rec, rec->view, o, path).isEmpty());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    old.close();

    o.GpxFile.clear();
    EXPECT_EQ(WriteSurveyReport(*rec, rec->view, o, path), QString());
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    EXPECT_EQ(rec->view.ViewFrom, 8);
    EXPECT_EQ(rec->view.ViewTo, 99);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    rec->view.ViewTo = 8;  // one sample: nothing to report
    EXPECT_FALSE(WriteSurveyReport(*rec, rec->view, o, dir.filePath(QStringLiteral("one.pdf"))).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("one.pdf"))));
}

// ODT by the extension, a package whose first entry names its type; HTML likewise; any other
// extension is refused before anything is written.
TEST(Report, FormatByExtension) {
    QTemporaryDir dir;
    auto rec = Commented();
    TReportOptions o;
    const QString odt = dir.filePath(QStringLiteral("r.ODT"));
    EXPECT_EQ(WriteSurveyReport(*rec, rec->view, o, odt), QString());
    QFile f(odt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("PK\x03\x04"));
    EXPECT_EQ(bytes.mid(30, 8 + 39), QByteArray("mimetypeapplication/vnd.oasis.opendocument.text"));

    const QString docx = dir.filePath(QStringLiteral("r.docx"));
    EXPECT_TRUE(WriteSurveyReport(*rec, rec->view, o, docx).contains(QStringLiteral("*.odt")));
    EXPECT_FALSE(QFile::exists(docx));

    // HTML: one file, headings as headings, the pictures inside.
    const QString html = dir.filePath(QStringLiteral("r.html"));
    EXPECT_EQ(WriteSurveyReport(*rec, rec->view, o, html), QString());
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QByteArray page = h.readAll();
    EXPECT_TRUE(page.contains("<h2")) << page.left(300).toStdString();
    EXPECT_TRUE(page.contains("src=\"data:image/svg+xml;base64,"));  // the drawings as vectors
    EXPECT_FALSE(page.contains("src=\"report-picture"));

}

// The logo: a bitmap fitted into the box but never enlarged, a drawing filling it, a file that is
// no image refused with its name before anything is written; the report shows it first.
TEST(Report, LogoIsFittedOrRefusedBeforeAnythingIsWritten) {
    QTemporaryDir dir;
    const auto png = [&dir](const char* name, int w, int h) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(QColor(20, 90, 200, 128));
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(image.save(path));
        return path;
    };
    struct Case {
        QString file;
        QSize size;
    };
    std::vector<Case> cases = {
        {png("wide.png", 1200, 300), {240, 60}},
        {png("tall.png", 100, 400), {24, 96}},
        {png("small.png", 50, 20), {50, 20}},
    };
    if (QImageReader::supportedImageFormats().contains("svg"))
        cases.push_back({kavtest::WriteFile(dir, QStringLiteral("logo.svg"),
                                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">"
                                            "<rect width=\"100\" height=\"50\" fill=\"#1c5ac8\"/></svg>"),
                         {192, 96}});
    for (const Case& c : cases) {
        TReportLogo logo;
        ASSERT_EQ(ReadReportLogo(c.file, logo), QString()) << c.file.toStdString();
        EXPECT_EQ(logo.Size, c.size) << c.file.toStdString();
        // Print resolution at most, and the bitmap's own pixels when it has fewer.
        EXPECT_LE(logo.Image.width(), 3 * c.size.width()) << c.file.toStdString();
        EXPECT_GE(logo.Image.width(), c.size.width()) << c.file.toStdString();
    }

    auto rec = Commented();
    TReportOptions o;
    o.Sections = {false, false, false, false, false, false};
    const QString old = kavtest::WriteFile(dir, QStringLiteral("old.html"), "old");
    for (const QString& bad : {kavtest::WriteFile(dir, QStringLiteral("text.png"), "no picture"), dir.filePath(QStringLiteral("gone.png"))}) {
        TReportLogo logo;
        EXPECT_TRUE(ReadReportLogo(bad, logo).startsWith(bad + QStringLiteral(": the logo cannot be read (")));
        o.LogoFile = bad;
        EXPECT_TRUE(WriteSurveyReport(*rec, rec->view, o, old).startsWith(bad)) << bad.toStdString();
    }
    EXPECT_EQ(ReadAll(old), QByteArray("old"));

    // The title page begins with the logo, right-aligned above the title.
    o.LogoFile = cases[0].file;
    ASSERT_EQ(WriteSurveyReport(*rec, rec->view, o, old), QString());
    const QByteArray page = ReadAll(old);
    const qsizetype picture = page.indexOf("<img src=\"data:image/png;base64,");
    ASSERT_GE(picture, 0);
    EXPECT_LT(picture, page.indexOf("Survey report: ", page.indexOf("<body")));
    EXPECT_EQ(page.count("<img"), 1);
    const qsizetype paragraph = page.lastIndexOf("<p", picture);
    EXPECT_TRUE(page.mid(paragraph, picture - paragraph).contains("align=\"right\"")) << page.mid(paragraph, 200).toStdString();
}
