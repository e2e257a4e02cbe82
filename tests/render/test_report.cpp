// The survey report: the windows around the comments, the view left as it was, no file on failure.
#include "tests/render/graphfixture.h"
#include "tests/common/testutil.h"

#include "render/odtwriter.h"
#include "render/report.h"
#include "render/reporttext.h"
#include "core/text/messages.h"
#include "core/text/numtext.h"
#include "core/text/texts.h"
#include "render/reportdoc.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace rt;

namespace {

// A block of the report's document: its kind, a heading's level and its text.
TDocBlock Block(TDocBlock::Kind kind, int level, const QString& text) {
    TDocBlock b;
    b.Type = kind;
    b.Level = level;
    b.Text = text;
    return b;
}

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

using kavtest::ReadAll;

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
        {1, 2, {{2, 12, 16}, {0, 99, 99}}},  // past the end: the last sample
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
    for (const QString& bad :
         {kavtest::WriteFile(dir, QStringLiteral("text.png"), "no picture"), dir.filePath(QStringLiteral("gone.png"))}) {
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
    EXPECT_TRUE(page.mid(paragraph, picture - paragraph).contains("align=\"right\""))
        << page.mid(paragraph, 200).toStdString();
}

namespace {

// A gzip member around the raw deflate stream of qCompress; the check sum is only read at the
// end of the stream.
QByteArray Gzip(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    const QByteArray z = qCompress(data, 9);  // 4 bytes of length, a zlib header of 2, deflate, adler32
    QByteArray gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    gz += z.mid(6, z.size() - 10);
    for (quint32 v : {crc, quint32(data.size())})
        for (int k = 0; k < 4; ++k) gz += char(v >> (8 * k));
    return gz;
}

}  // namespace

// A logo is read from a regular file only, a drawing draws no file it names (a FIFO there would
// block the report for ever) and unpacks to a bounded size; each refusal names why.
TEST(Report, LogoReadsNoOutsideFileAndUnpacksBounded) {
    if (!QImageReader::supportedImageFormats().contains("svg")) GTEST_SKIP() << "no SVG image plugin";
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray head =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" "
        "height=\"50\">";
    const QByteArray rect = "<rect width=\"100\" height=\"50\" fill=\"#1c5ac8\"/>";
    const QByteArray drawing = head + rect + "</svg>";
    QByteArray png;
    {
        QImage dot(4, 4, QImage::Format_RGB32);
        dot.fill(Qt::red);
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        dot.save(&b, "PNG");
    }
    const auto image = [&](const QByteArray& attribute) {
        return head + "<image " + attribute + " width=\"10\" height=\"10\"/></svg>";
    };
    const struct {
        const char* name;
        QByteArray bytes;
        const char* refusal;  // nullptr: read
    } cases[] = {
        {"plain.svgz", Gzip(drawing), nullptr},
        {"inside.svg", image("xlink:href=\"data:image/png;base64," + png.toBase64() + "\""), nullptr},
        {"fifo.svg", image("xlink:href=\"" + QFile::encodeName(fifo) + "\""), "the drawing shows the file"},
        {"relative.svg", image("x:href=\"fifo\" xmlns:x=\"http://www.w3.org/1999/xlink\""), "the drawing shows the file"},
        {"nested.svg", image("xlink:href=\"data:image/svg+xml;base64," + Gzip(drawing).toBase64() + "\""),
         "a drawing of its own"},
        {"style.svg", "<?xml-stylesheet type=\"text/css\" href=\"fifo\"?>" + drawing, "style sheet"},
        {"bomb.svgz", Gzip(head + QByteArray(17 << 20, ' ') + "</svg>"), "unpacks to more than 16 MB"},
        {"cut.svgz", Gzip(drawing).left(40), "damaged"},
    };
    for (const auto& c : cases) {
        const QString file = kavtest::WriteFile(dir, QLatin1String(c.name), c.bytes);
        TReportLogo logo;
        const QString result = ReadReportLogo(file, logo);
        if (!c.refusal) {
            EXPECT_EQ(result, QString()) << c.name;
            EXPECT_EQ(logo.Size, QSize(192, 96)) << c.name;
        } else {
            EXPECT_TRUE(result.startsWith(file + QStringLiteral(": the logo cannot be read (")) &&
                        result.contains(QLatin1String(c.refusal)))
                << c.name << ": " << result.toStdString();
        }
    }
    TReportLogo logo;
    EXPECT_TRUE(ReadReportLogo(fifo, logo).contains(QStringLiteral("is not a regular file")));
}

// A comment of a million letters without a blank: the PDF's pages show its start and say where
// the rest is (laying out all of it took minutes); the ODT and HTML hold every letter.
TEST(Report, LongTextIsShortOnPagesAndWholeInTheText) {
    auto rec = Commented();
    const QString huge = QString(1000000, u'x');
    rec->Comments.Add(QStringLiteral("C") + huge, 50);
    TReportOptions o;
    o.Client = QString(300000, u'y');
    TReportModel m;
    ASSERT_EQ(BuildReportModel(*rec, rec->view, o, m), QString());
    TReportDocument doc;
    QString error;
    ASSERT_TRUE(LayOutReport(*rec, rec->view, m, o, doc, &error)) << error.toStdString();
    // Counted: a search for a million letters among them takes the square of the time.
    const auto count = [](const TReportDocument& d, QChar c) {
        qsizetype n = 0;
        for (const TDocBlock& b : d.Blocks) {
            n += b.Text.count(c);
            for (const auto& row : b.Table.Rows)
                for (const TDocCell& cell : row) n += cell.Text.count(c);
        }
        return n;
    };
    EXPECT_GE(count(doc, u'x'), huge.size());
    EXPECT_GE(count(doc, u'y'), o.Client.size());
    const TReportDocument pages = ShortenedForPages(doc);
    EXPECT_LE(count(pages, u'x'), 2 * kReportPdfTextChars);
    EXPECT_LE(count(pages, u'y'), 2 * kReportPdfCellChars);
    bool noted = false;
    for (const TDocBlock& b : pages.Blocks)
        noted = noted || b.Text.contains(QStringLiteral("(shortened: 10000 of 1000000 characters;"));
    EXPECT_TRUE(noted);

    QTemporaryDir dir;
    EXPECT_EQ(WriteSurveyReport(*rec, rec->view, o, dir.filePath(QStringLiteral("long.pdf"))), QString());
}

// Text that nobody decoded (a lone surrogate, as a file name's stray byte is kept) would make the
// OpenDocument writer emit broken XML and the HTML a "?": both refuse it and keep the old file;
// control characters are taken out of every format.
TEST(Report, UndecodedTextIsRefusedAndControlCharactersLeft) {
    QTemporaryDir dir;
    auto rec = Commented();
    TReportOptions o;
    o.Sections = {false, false, false, false, false, false};
    o.Client = QStringLiteral("M") + QChar(0xDCFC) + QStringLiteral("ller");
    for (const char* name : {"r.odt", "r.html"}) {
        const QString path = kavtest::WriteFile(dir, QLatin1String(name), "old");
        EXPECT_FALSE(WriteSurveyReport(*rec, rec->view, o, path).isEmpty()) << name;
        EXPECT_EQ(ReadAll(path), QByteArray("old")) << name;
    }
    const auto latin1 = [](const char* bytes, int size) { return QString::fromLatin1(bytes, size); };
    o.Client = latin1(
        "A\x01"
        "B\0C\x1b"
        "D\x85"
        "E",
        9);
    o.Remarks = latin1("line\x07one\nline\0two", 17);
    const QString html = dir.filePath(QStringLiteral("ok.html"));
    ASSERT_EQ(WriteSurveyReport(*rec, rec->view, o, html), QString());
    const QByteArray page = ReadAll(html);
    EXPECT_TRUE(page.contains("ABCDE"));
    EXPECT_TRUE(page.contains("lineone") && page.contains("linetwo"));
    for (char c = 0; c < 0x20; ++c) {
        if (c != '\t' && c != '\n' && c != '\r') {
            EXPECT_FALSE(page.contains(c)) << int(c);
        }
    }
}

namespace {

// The document of rec's report with the options, in the current language.
TReportDocument Document(const Shown& rec, const TReportOptions& o = TReportOptions()) {
    TReportModel m;
    EXPECT_EQ(BuildReportModel(rec, rec.view, o, m), QString());
    TReportDocument doc;
    QString error;
    EXPECT_TRUE(LayOutReport(rec, rec.view, m, o, doc, &error)) << error.toStdString();
    return doc;
}

// The index of the first heading that starts with `text`, or -1.
int HeadingAt(const TReportDocument& doc, const QString& text) {
    for (std::size_t i = 0; i < doc.Blocks.size(); ++i)
        if (doc.Blocks[i].Type == TDocBlock::Kind::Heading && doc.Blocks[i].Text.startsWith(text)) return int(i);
    return -1;
}

// The first table from block `from` on.
const TDocTable* TableAfter(const TReportDocument& doc, int from) {
    for (std::size_t i = std::size_t(std::max(0, from)); i < doc.Blocks.size(); ++i)
        if (doc.Blocks[i].Type == TDocBlock::Kind::Table) return &doc.Blocks[i].Table;
    return nullptr;
}

QStringList Notes(const TReportDocument& doc) {
    QStringList notes;
    for (const TDocBlock& b : doc.Blocks)
        if (b.Type == TDocBlock::Kind::Paragraph && b.Style == TDocStyle::Note) notes << b.Text;
    return notes;
}

}  // namespace

// A log over midnight writes each time with its date; a log of one day the time alone. A place's
// window says how it ends (the ten-minute cap, the evaluated period's end) and how long it is.
TEST(Report, TimesCarryTheirDateOnALogOfSeveralDays) {
    for (bool overMidnight : {false, true}) {
        const TDateTime start = overMidnight ? EncodeDateTime({2024, 3, 4, 23, 50, 0, 0}) : Start();
        auto rec = Recording(1200, 1.0, start);  // 20 minutes
        AddChannel(*rec, "X", 'B', RGB(255, 0, 0), [](int i) { return float(i % 300); });
        rec->Comments = {{QString(), 0}, {QStringLiteral("Cbefore"), 100}, {QStringLiteral("Cafter"), 1000}};
        const TReportDocument doc = Document(*rec);
        const TDocTable* summary = TableAfter(doc, HeadingAt(doc, QStringLiteral("Summary")));
        ASSERT_NE(summary, nullptr);
        ASSERT_EQ(summary->Rows.size(), 3u);
        const TLanguageLocaleScope locale(CurrentLanguage());
        const QString secondDay = FullDateText(start + 1000 * kSecond);
        EXPECT_EQ(summary->Rows[2][1].Text.contains(secondDay), overMidnight) << summary->Rows[2][1].Text.toStdString();
        EXPECT_EQ(HeadingAt(doc, QStringLiteral("Comment 2 \u2013 ") + secondDay) >= 0, overMidnight);
        const QStringList notes = Notes(doc);
        EXPECT_TRUE(notes.filter(QStringLiteral("(10 min), up to the next comment")).size() == 1)
            << notes.join(u'\n').toStdString();
        // The last place has no comment after it: it runs to the end of what is evaluated.
        EXPECT_TRUE(notes.filter(QStringLiteral("(3 min 19 s), up to the end of the evaluated period")).size() == 1)
            << notes.join(u'\n').toStdString();
    }
}

// The title page names the levels' source and gives each shown quantity's bounds; a reference
// adds the shares of its level for the quantities it covers; four channels' statistics stand in
// one table.
TEST(Report, LevelsReferenceAndStatisticsTables) {
    auto rec = Recording(200);
    AddChannel(*rec, "X", 'B', RGB(255, 0, 0), [](int) { return 250.f; });
    AddChannel(*rec, "E", 'E', RGB(0, 0, 255), [](int) { return 50.f; });
    AddChannel(*rec, "U", 'U', RGB(0, 90, 0), [](int) { return 20.f; });
    AddChannel(*rec, "B", 'm', RGB(0, 90, 90), [](int) { return 1.5f; });
    AddChannel(
        *rec, "hidden", 'P', RGB(0, 90, 90), [](int) { return 1.f; }, false);
    rec->Comments = {{QString(), 0}, {QStringLiteral("Cbed"), 100}};
    TReportOptions o;
    o.Reference = TReportReference::Eu1999;
    const TReportDocument doc = Document(*rec, o);

    const int levels = HeadingAt(doc, QStringLiteral("Evaluation levels"));
    ASSERT_GE(levels, 0);
    EXPECT_TRUE(doc.Blocks[std::size_t(levels) + 1].Text.contains(QStringLiteral("SBM-2015")));
    const TDocTable* legend = TableAfter(doc, levels);
    ASSERT_NE(legend, nullptr);
    ASSERT_EQ(legend->Rows.size(), 5u) << "nT, V/m, mV and µT; the hidden µW/m² is left out";
    EXPECT_EQ(legend->Rows[0][2].Text, QStringLiteral("slight anomaly"));
    EXPECT_EQ(legend->Rows[1][0].Text, QStringLiteral("Magnetic flux density"));
    EXPECT_EQ(legend->Rows[1][2].Text, QStringLiteral("20 \u2026 < 100 nT"));
    EXPECT_EQ(legend->Rows[1][4].Text, QStringLiteral("\u2265 500 nT"));
    EXPECT_FALSE(legend->Rows[3][0].Text.endsWith(QStringLiteral(" *")));
    EXPECT_TRUE(legend->Rows[4][0].Text.endsWith(QStringLiteral(" *"))) << "the µT levels are the analyser's own";

    const int shares = HeadingAt(doc, QStringLiteral("Share of the reference level"));
    ASSERT_GE(shares, 0);
    EXPECT_TRUE(doc.Blocks[std::size_t(shares) + 1].Text.contains(QStringLiteral("Council Recommendation 1999/519/EC")));
    const TDocTable* table = TableAfter(doc, shares);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Widths.size(), 5u) << "number, comment, X, E and B; the body voltage has no reference";
    EXPECT_EQ(table->Rows[1][2].Text, FormatFixed(0.25, 2) + QStringLiteral(" %"));  // 250 nT of 100 µT
    EXPECT_EQ(table->Rows[1][3].Text, FormatFixed(1, 2) + QStringLiteral(" %"));     // 50 V/m of 5 kV/m
    EXPECT_EQ(table->Rows[1][4].Text, FormatFixed(1.5, 2) + QStringLiteral(" %"));   // 1.5 µT

    const int statistics = HeadingAt(doc, QStringLiteral("Statistics"));
    ASSERT_GE(statistics, 0);
    const TDocTable* figures = TableAfter(doc, statistics);
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(figures->Widths.size(), 5u) << "one table for the four shown channels";
}

// A heading never stands last on a page: with too little room below it, it starts the next.
TEST(Report, HeadingsMoveToThePageOfWhatFollows) {
    TReportDocument doc;
    for (int i = 0; i < 40; ++i)
        doc.Blocks.push_back(Block(TDocBlock::Kind::Paragraph, 0, QStringLiteral("Line %1").arg(i)));
    doc.Blocks.push_back(Block(TDocBlock::Kind::Heading, 2, QStringLiteral("Heading")));
    doc.Blocks.push_back(Block(TDocBlock::Kind::Paragraph, 0, QStringLiteral("What the heading is about")));
    std::unique_ptr<QTextDocument> text = ToTextDocument(doc, TTextPictures::Named);
    const QTextBlock heading = text->findBlockByNumber(40);
    ASSERT_EQ(heading.text(), QStringLiteral("Heading"));
    // A page that ends just below the heading.
    text->setPageSize(QSizeF(600, 10000));
    const QRectF at = text->documentLayout()->blockBoundingRect(heading);
    PaginateReport(*text, QSizeF(600, at.bottom() + 20), 60);
    const double page = at.bottom() + 20;
    const QRectF moved = text->documentLayout()->blockBoundingRect(text->findBlockByNumber(40));
    const QRectF next = text->documentLayout()->blockBoundingRect(text->findBlockByNumber(41));
    EXPECT_EQ(int(moved.top() / page), int(next.top() / page));
    EXPECT_EQ(int(moved.top() / page), 1);
}

// The layout repeats a table's header on every page its frame touches: a table that ends at a
// page's foot must not reach onto the next page with its space below or its borders, or its
// header is drawn over what starts that page (a heading, the header of the next table).
TEST(Report, ATableEndingAtAPagesFootRepeatsNoHeaderOverTheNextPage) {
    const auto table = [](int rows) {
        TDocBlock b = Block(TDocBlock::Kind::Table, 0, {});
        b.Table.Widths = {20, 80};
        const auto cell = [](const QString& text) {
            TDocCell c;
            c.Text = text;
            return c;
        };
        b.Table.Rows.push_back({cell(QStringLiteral("No.")), cell(QStringLiteral("Comment"))});
        for (int r = 1; r <= rows; ++r)
            b.Table.Rows.push_back({cell(QString::number(r)), cell(QStringLiteral("Place %1").arg(r))});
        return b;
    };
    const auto tablesOf = [](QTextDocument& text) {
        std::vector<QTextTable*> all;
        for (QTextFrame* f : text.rootFrame()->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(f)) all.push_back(t);
        return all;
    };
    const auto lastRowBottom = [](QTextDocument& text, QTextTable* t) {
        return text.documentLayout()->blockBoundingRect(t->cellAt(t->rows() - 1, 1).lastCursorPosition().block()).bottom();
    };
    // The pages in which a table of 5 or of 30 rows ends on the first or second page's foot, before
    // a heading or another table.
    struct Case {
        int rows;
        bool thenTable;
    } cases[] = {{5, false}, {5, true}, {30, false}, {30, true}};
    for (const Case& c : cases) {
        TReportDocument doc;
        doc.Blocks.push_back(table(c.rows));
        if (c.thenTable) {
            doc.Blocks.push_back(table(3));
        } else {
            doc.Blocks.push_back(Block(TDocBlock::Kind::Heading, 2, QStringLiteral("Results")));
            doc.Blocks.push_back(Block(TDocBlock::Kind::Paragraph, 0, QStringLiteral("What the heading is about")));
        }
        std::unique_ptr<QTextDocument> text = ToTextDocument(doc, TTextPictures::Named);
        text->setPageSize(QSizeF(600, 100000));
        const double end = lastRowBottom(*text, tablesOf(*text).front());
        int spilled = 0;
        for (double foot = 0; foot <= 24; foot += 0.5) {
            const double page = c.rows == 5 ? end + foot : (end + foot) / 2 + 20;
            std::unique_ptr<QTextDocument> t = ToTextDocument(doc, TTextPictures::Named);
            QAbstractTextDocumentLayout* layout = t->documentLayout();
            t->setPageSize(QSizeF(600, page));
            const auto spills = [&](QTextTable* table) {
                return int(layout->frameBoundingRect(table).bottom() / page) > int(lastRowBottom(*t, table) / page);
            };
            spilled += spills(tablesOf(*t).front());
            PaginateReport(*t, QSizeF(600, page), 60);
            const std::string where = std::to_string(c.rows) + (c.thenTable ? " then a table" : " then a heading") +
                                      ", page " + std::to_string(page);
            for (QTextTable* table : tablesOf(*t)) {
                if (table->format().headerRowCount() > 0) {
                    EXPECT_FALSE(spills(table)) << where;
                }
                // A table over two pages keeps its header on the second.
                if (int(layout->frameBoundingRect(table).top() / page) < int(lastRowBottom(*t, table) / page)) {
                    EXPECT_EQ(table->format().headerRowCount(), 1) << where;
                }
                EXPECT_EQ(table->rows(), table == tablesOf(*t).front() ? c.rows + 1 : 4) << where;
            }
        }
        EXPECT_GT(spilled, 0) << c.rows << ": the pages must show the fault";
    }
}

// What XML cannot hold is replaced; markup is escaped; a pair of surrogates stays.
TEST(Report, XmlTextHoldsOnlyWhatXmlAllows) {
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("a<b & \"c\">"), QStringLiteral("a&lt;b &amp; &quot;c&quot;&gt;")},
        {QString::fromUtf16(u"x\u0001y\u001fz\ttab"), QString::fromUtf16(u"x\ufffdy\ufffdz\ttab")},
        {QString::fromUtf16(u"lone \xd800 high, \xdc00 low"), QString::fromUtf16(u"lone \ufffd high, \ufffd low")},
        {QString::fromUtf16(u"pair \xd83d\xde00 and \xfffe\xffff"),
         QString::fromUtf16(u"pair \xd83d\xde00 and \ufffd\ufffd")},
    };
    for (const auto& c : cases) EXPECT_EQ(XmlText(c.in), c.out);
}
