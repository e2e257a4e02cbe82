// kavsoft-cli report: the survey report as a PDF, read back with poppler's tools.
#include "tests/cli/clirun.h"

#include "core/text/messages.h"
#include "core/text/numtext.h"
#include "core/text/texts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace clitest;

namespace {

// Runs a poppler tool; its exit status and standard output/error.
Result Tool(const QString& tool, const QStringList& args) {
    QProcess p;
    // findExecutable returns an absolute path to an executable as it is, so callers may pass a
    // bare name or a path they have already looked up.
    p.start(QStandardPaths::findExecutable(tool), args);
    p.waitForFinished(120000);
    // After a crash the exit code has no meaning, so -1 stands in for it and every check for 0
    // fails.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

// Looks for the three tools that the PDF tests share; pdfimages is looked for by the one test that
// uses it.
bool HavePoppler() {
    for (const char* tool : {"pdftotext", "pdftoppm", "pdfinfo"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) return false;
    return true;
}

// Runs of blanks and line breaks as one blank: the PDF's text comes back in its own lines.
QString Simplified(const QString& s) {
    // QString::replace works in place, hence the copy of the const argument. Unlike
    // QString::simplified this keeps one blank at either end, so callers that look at the start of
    // a line trim it themselves. For a search, the text looked for has to go through here as well.
    return QString(s).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

}  // namespace

// The value-table rows of the demo (default options) as "text value value value".
static QStringList ValueTableRows(const QStringList& show) {
    // Runs value-table and turns each line into the order of the report's summary: the comment's
    // text first, then one value for each shown channel.
    const Result table = Cli({QStringLiteral("value-table"), Demo(), QStringLiteral("--show"), show.join(u',')});
    QStringList rows;
    const QStringList lines = QString::fromUtf8(table.out).split(u'\n', Qt::SkipEmptyParts);
    // Starts at 1 because the first line is the heading.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The fields are the time, the values and the quoted text. Once the last and the first are
        // taken off, the values remain.
        QStringList fields = lines[i].split(u'\t');
        QString text = fields.takeLast();
        // Drops two characters in front and one behind: "CHallo" with its quotes has 8 characters,
        // and mid(2, 5) leaves Hallo.
        text = text.mid(2, text.size() - 3);  // quoted, with its kind letter
        fields.removeFirst();                 // the time of the window's start
        // Blanks join everything, so a caller showing three channels finds the values as the last
        // three words, however many words the comment has.
        rows << text + u' ' + fields.join(u' ');
    }
    return rows;
}

// Writes one full report, reads it back as text in two ways and as pictures, and compares it with
// what info, value-table and stats print for the same recording.
TEST(CliReport, DemoReportHoldsTitleSummaryCommentsAndTheStatisticsOfTheView) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext, pdftoppm or pdfinfo missing (Debian poppler-utils)";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("report.pdf"));
    const QString remarks = kavtest::WriteFile(dir, QStringLiteral("remarks.txt"),
                                               "Measured with the windows closed.\nSecond line\n");
    // The channels 0, 3 and 4 are used again for value-table and stats below; the figures can be
    // compared just because all three commands show the same ones.
    const Result r = Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--show"), QStringLiteral("0,3,4"),
                          QStringLiteral("--gpx"), kavtest::ExamplePath("demo.gpx"), QStringLiteral("--mp"),
                          kavtest::ExamplePath("demo.4PM"), QStringLiteral("--client"), QStringLiteral("Familie Muster"),
                          QStringLiteral("--consultant"), QStringLiteral("A. Berater"), QStringLiteral("--remarks"),
                          remarks});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    const Result info = Tool(QStringLiteral("pdfinfo"), {out});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    // pdfinfo prints one property per line. The page count is needed again for the last page's
    // footer and for the number of rendered pictures.
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n"))
                                              .match(QString::fromUtf8(info.out));
    ASSERT_TRUE(pages.hasMatch()) << info.out.toStdString();
    const int pageCount = pages.captured(1).toInt();
    // A lower bound, since long tables and texts may take further pages.
    EXPECT_GE(pageCount, 7);  // title, summary, graph, comments, statistics, chart, track
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(QStringLiteral("A4"))) << info.out.toStdString();

    // The final "-" makes pdftotext write to standard output, so no text file is added to the
    // directory.
    const Result text = Tool(QStringLiteral("pdftotext"),
                             {QStringLiteral("-enc"), QStringLiteral("UTF-8"), out, QStringLiteral("-")});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    const QString pdf = Simplified(QString::fromUtf8(text.out));

    const QJsonObject doc = Cli({QStringLiteral("info"), Demo()}).json();
    // Both sides are simplified, because the PDF breaks a long title into lines where it likes.
    EXPECT_TRUE(pdf.contains(Simplified(doc[QStringLiteral("Title")].toString()))) << pdf.toStdString();
    const QJsonArray comments = doc[QStringLiteral("Comments")].toArray();
    ASSERT_EQ(comments.size(), 5);
    for (const auto& c : comments) {
        // The first character is the comment's kind letter, which the report does not print as
        // part of the text.
        const QString body = c.toObject()[QStringLiteral("Text")].toString().mid(1);
        EXPECT_TRUE(pdf.contains(Simplified(body))) << body.toStdString();
    }
    // arg replaces every %1, so with 7 pages this is "Page 7 of 7", the footer of the last page.
    const QString pageOf = QStringLiteral("Page %1 of %1").arg(pageCount);
    for (const QString& piece : {pageOf, QStringLiteral("KAVsoft 153"), QStringLiteral("Evaluation levels"),
                                 QStringLiteral("Summary"), QStringLiteral("Statistics"), QStringLiteral("demo.4PM"),
                                 QStringLiteral("demo.gpx"), QStringLiteral("Familie Muster"), QStringLiteral("A. Berater"),
                                 QStringLiteral("Measured with the windows closed."), QStringLiteral("Second line")})
        EXPECT_TRUE(pdf.contains(piece)) << piece.toStdString();

    // The summary's rows, in value-table's order: on a row's first line its number, the first
    // words of the comment (the rest may wrap in its cell) and the values value-table prints.
    const Result layout = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                             QStringLiteral("UTF-8"), out, QStringLiteral("-")});
    // With -layout pdftotext keeps the columns side by side, so the number, the comment and the
    // values of a table row come out on one line.
    const QStringList lines = QString::fromUtf8(layout.out).split(u'\n');
    const QStringList rows = ValueTableRows({QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("4")});
    ASSERT_EQ(rows.size(), 5);
    // Not reset between the rows: each search goes on from the match before, so rows in another
    // order would run past the end. The match itself is not skipped; if two rows had equal values,
    // the check of the row number would tell them apart.
    qsizetype line = 0;
    for (int j = 0; j < 5; ++j) {
        const QStringList words = rows[j].split(u' ');
        // Three channels are shown, so the last three words are the values and all before them is
        // the comment.
        const QString values = words.mid(words.size() - 3).join(u' ');
        while (line < lines.size() && !Simplified(lines[line]).contains(values)) ++line;
        // Fatal, because the line is used as an index next.
        ASSERT_LT(line, lines.size()) << rows[j].toStdString();
        const QString first = Simplified(lines[line]).trimmed();
        // The rows are numbered from 1 and the blank after the number makes it match whole, so row
        // 1 is not satisfied by a line starting with 10.
        EXPECT_TRUE(first.startsWith(QString::number(j + 1) + u' ')) << first.toStdString();
        // One word is enough to tie the comment to the row, as the rest may stand on the following
        // lines of the cell.
        EXPECT_TRUE(first.contains(words[0])) << first.toStdString();
    }

    // The figures of the statistics, as the box formats those that stats prints.
    const QJsonObject stats = Cli({QStringLiteral("stats"), Demo(), QStringLiteral("--show"), QStringLiteral("0,3,4"),
                                   QStringLiteral("--width"), QString::number(680)})
                                  .json();
    const QJsonArray channels = doc[QStringLiteral("Channels")].toArray();
    // As in info, the position in this array is the channel number, whichever channels are shown;
    // that is why c can index both arrays.
    const QJsonArray statChannels = stats[QStringLiteral("Channels")].toArray();
    for (int c : {0, 3, 4}) {
        const QJsonObject s = statChannels[c].toObject()[QStringLiteral("Stats")].toObject();
        const QString unit = channels[c].toObject()[QStringLiteral("UnitText")].toString();
        for (const char* key : {"Minimum", "Maximum", "Mean", "StdDev", "Percentile95"}) {
            // Formatted with the program's own function, so the test does not depend on a second
            // way of rounding. The unit comes from info's channel.
            const QString figure = kav::FormatFixed(s[QLatin1String(key)].toDouble(), 2) + u' ' + unit;
            EXPECT_TRUE(pdf.contains(figure)) << c << " " << key << " " << figure.toStdString();
        }
        const QString edges = kav::FormatFixed(s[QStringLiteral("EdgesPerHour")].toDouble(), 1) + QStringLiteral(" /h");
        EXPECT_TRUE(pdf.contains(edges)) << c << " " << edges.toStdString();
    }

    // Renders every page. A low resolution of 20 dpi will do, since nothing looks at the pixels:
    // the run must succeed, stay silent and give one picture per page.
    const Result ppm = Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                                                         out, dir.filePath(QStringLiteral("page"))});
    EXPECT_EQ(ppm.code, 0);
    // Poppler reports damaged parts of a PDF on standard error and may still finish, so the exit
    // code alone would not show them.
    EXPECT_TRUE(ppm.err.isEmpty()) << ppm.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("page*.png")}).size(), pageCount);

    // The title page and the summary alone.
    const QString brief = dir.filePath(QStringLiteral("brief.pdf"));
    // The line break in the pattern below ends the number, so 20 pages would not pass for 2.
    ASSERT_EQ(Cli({QStringLiteral("report"), Demo(), brief, QStringLiteral("--sections"), QStringLiteral("summary")}).code,
              0);
    EXPECT_TRUE(QString::fromUtf8(Tool(QStringLiteral("pdfinfo"), {brief}).out)
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
}

// The same report as OpenDocument text: headings stay headings, tables stay tables, the
// comments are there; read back with unzip and xmllint as a word processor's import would.
TEST(CliReport, OdtKeepsHeadingsTablesAndComments) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        GTEST_SKIP() << "unzip or xmllint missing (Debian unzip, libxml2-utils)";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("report.odt"));
    // No --gpx here, so the counts below hold for a report without a track.
    const Result r = Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--show"), QStringLiteral("0,3,4"),
                          QStringLiteral("--mp"), kavtest::ExamplePath("demo.4PM"), QStringLiteral("--client"),
                          QStringLiteral("Familie Muster")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Lets unzip test the checksum of every member, before single members are read from the
    // archive.
    const Result test = Tool(QStringLiteral("unzip"), {QStringLiteral("-tq"), out});
    EXPECT_EQ(test.code, 0) << test.out.toStdString();
    const Result content = Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), out, QStringLiteral("content.xml")});
    ASSERT_EQ(content.code, 0);
    const QString xml = kavtest::WriteFile(dir, QStringLiteral("content.xml"), content.out);
    // Without a schema this checks that the XML is well formed, not that it is valid OpenDocument.
    const Result lint = Tool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml});
    EXPECT_EQ(lint.code, 0) << lint.err.toStdString();
    // Wraps the expression in XPath's count(). The expressions use local-name() because xmllint's
    // --xpath knows no namespace prefixes. If the call fails, the empty output becomes 0 and the
    // lower bounds below are missed.
    const auto count = [&](const char* xpath) {
        const Result n = Tool(QStringLiteral("xmllint"),
                              {QStringLiteral("--xpath"), QStringLiteral("count(%1)").arg(QLatin1String(xpath)), xml});
        return n.out.trimmed().toInt();
    };
    // The namespace is checked too, so an element of the same local name from another vocabulary
    // does not count.
    EXPECT_GE(count("//*[local-name()='table' and namespace-uri()='urn:oasis:names:tc:opendocument:xmlns:table:1.0']"), 5);
    EXPECT_GE(count("//*[local-name()='h' and namespace-uri()='urn:oasis:names:tc:opendocument:xmlns:text:1.0']"), 8);
    EXPECT_GE(count("//*[local-name()='table-cell-properties' and @*[local-name()='background-color']]"),
              4);                                      // level colours
    EXPECT_GE(count("//*[local-name()='frame']"), 3);  // the graphs as pictures
    // string(/) joins all text of the document without its elements, so a comment is found even
    // where it is split into spans.
    const QString text = Simplified(QString::fromUtf8(
        Tool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/)"), xml}).out));
    const QJsonArray comments = Cli({QStringLiteral("info"), Demo()}).json()[QStringLiteral("Comments")].toArray();
    for (const auto& c : comments) {
        const QString body = c.toObject()[QStringLiteral("Text")].toString().mid(1);
        EXPECT_TRUE(text.contains(Simplified(body))) << body.toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Familie Muster")));
    // Its pages: A4 with the title in the header and the page numbers in the footer.
    const QString styles = kavtest::WriteFile(
        dir, QStringLiteral("styles.xml"),
        Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), out, QStringLiteral("styles.xml")}).out);
    EXPECT_EQ(Tool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), styles}).code, 0);
    const Result pageStyle = Tool(
        QStringLiteral("xmllint"),
        {QStringLiteral("--xpath"), QStringLiteral("count(//*[local-name()='page-count'])"), styles});
    // xmllint ends its number with a line break, hence the trimming.
    EXPECT_EQ(pageStyle.out.trimmed(), QByteArray("1"));

    // A word processor opens it: LibreOffice, where installed, prints it with the comments, the
    // summary's values and the page footer.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // From here on the test needs programs that may be absent. All checks above have been made by
    // then, and a failure among them still counts when the rest is skipped.
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) missing: the ODT was not opened";
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext missing (Debian poppler-utils)";
    // A profile of its own keeps this run apart from a LibreOffice that is already open, which
    // would otherwise hold the user's profile. The option wants a file URL, not a path.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    // The converter names its result after the input, so report.odt becomes report.pdf in the
    // output directory, where the next step reads it.
    const Result convert = Tool(office, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                                         dir.path(), out});
    ASSERT_EQ(convert.code, 0) << convert.err.toStdString();
    const Result printed = Tool(QStringLiteral("pdftotext"),
                                {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                 dir.filePath(QStringLiteral("report.pdf")), QStringLiteral("-")});
    ASSERT_EQ(printed.code, 0) << printed.err.toStdString();
    const QString pdf = Simplified(QString::fromUtf8(printed.out));
    // Looks for the values of each row anywhere in the text; order and row numbers are left to the
    // test of the PDF.
    for (const QString& row : ValueTableRows({QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("4")})) {
        const QStringList parts = row.split(u' ');
        // The comment's text may wrap in its cell; the values follow it on the row's first line.
        EXPECT_TRUE(pdf.contains(parts.mid(parts.size() - 3).join(u' '))) << row.toStdString();
    }
    // LibreOffice breaks the pages its own way, so the total is matched by a pattern instead of a
    // number taken from elsewhere.
    EXPECT_TRUE(pdf.contains(QRegularExpression(QStringLiteral("Page 1 of \\d+")))) << pdf.left(500).toStdString();
}

// Most rows name the existing old.pdf as the output, so each refusal has to come before that file
// is opened for writing.
TEST(CliReport, RefusalsLeaveAnExistingReportAlone) {
    QTemporaryDir dir;
    const QString out = kavtest::WriteFile(dir, QStringLiteral("old.pdf"), "old");
    // Serves twice: as a multi-point file that cannot be parsed and as a logo that is no picture.
    const QString bad = kavtest::WriteFile(dir, QStringLiteral("bad.4PM"), "not a header\n");
    // Malformed options, such as an impossible date, give exit code 2; files that are missing or
    // unsuitable give 1. Two rows need more than one option looked at: a due date before the
    // calibration date is a usage error, and --from 5 --to 5 leaves a single sample, too few for a
    // report.
    ExpectRefused({
        {{QStringLiteral("report"), Demo(), dir.filePath(QStringLiteral("r.png"))}, 2, "*.pdf, *.odt or *.html"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--remarks"), dir.filePath(QStringLiteral("none.txt"))},
         1,
         "none.txt"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--value"), QStringLiteral("peak")}, 2, "--value"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--sections"), QStringLiteral("summary,chart")},
         2,
         "'chart'"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--window"), QStringLiteral("-3")}, 2, "--window"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--window"), QStringLiteral("-3,500")}, 2, "--window"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--calibrated"), QStringLiteral("2012-13-01")},
         2,
         "--calibrated"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--calibration-due"), QStringLiteral("30.09.2012")},
         2,
         "YYYY-MM-DD"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--calibrated"), QStringLiteral("2012-10-01"),
          QStringLiteral("--calibration-due"), QStringLiteral("2012-09-01")},
         2,
         "before the last calibration"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--reference"), QStringLiteral("who")},
         2,
         "eu1999|icnirp2010|none"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--gpx"), dir.filePath(QStringLiteral("none.gpx"))},
         1,
         "none.gpx"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--logo"), dir.filePath(QStringLiteral("none.png"))},
         1,
         "none.png: the logo cannot be read"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--logo"), bad}, 1, "bad.4PM: the logo cannot be read"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--mp"), bad}, 1, "bad.4PM: not enought points"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--mp"), Demo()}, 1, "not a multi-point file"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--from"), QStringLiteral("5"), QStringLiteral("--to"),
          QStringLiteral("5")},
         1,
         "fewer than two samples"},
    });
    EXPECT_EQ(ReadAll(out), QByteArray("old"));
    // The two are old.pdf and bad.4PM: neither r.png nor a temporary file was started.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// The logo stands at the top of the first page: an image of the PDF's first page, the first
// picture of the ODT before its first heading.
TEST(CliReport, LogoOnTheTitlePage) {
    QTemporaryDir dir;
    QImage image(600, 200, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    const QString logo = dir.filePath(QStringLiteral("logo.jpg"));
    // Asserted, so that a failure to write the JPEG shows here and is not taken for a fault of the
    // report.
    ASSERT_TRUE(image.save(logo));
    const QString pdf = dir.filePath(QStringLiteral("r.pdf")), odt = dir.filePath(QStringLiteral("r.odt"));
    // Both reports are written before any tool is looked for, so --logo is run in either format
    // even where the checks that follow are skipped.
    for (const QString& out : {pdf, odt}) {
        const Result r = Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--logo"), logo,
                              QStringLiteral("--sections"), QStringLiteral("summary")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    // The table that pdfimages prints is the only way used here to look into the PDF, so without
    // it the rest is left out.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "pdfimages missing (Debian poppler-utils)";
    const Result images = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_EQ(images.code, 0);
    const QStringList lines = QString::fromUtf8(images.out).split(u'\n', Qt::SkipEmptyParts);
    // Fatal, because the third line is read next. The summary alone brings no other picture, so
    // the logo is the one image listed.
    ASSERT_EQ(lines.size(), 3) << images.out.toStdString();  // two lines of heading, one image
    // The columns are padded with blanks; simplified leaves one between them, and the first field
    // is the page number.
    EXPECT_EQ(lines[2].simplified().section(u' ', 0, 0), QStringLiteral("1")) << "on page 1";
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip missing";
    const QByteArray content = Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), odt, QStringLiteral("content.xml")}).out;
    const qsizetype frame = content.indexOf("<draw:frame");
    ASSERT_GE(frame, 0);
    // Byte positions in the XML give the order in the document. A missing heading would be -1,
    // which is less than any frame position, so that case fails too.
    EXPECT_LT(frame, content.indexOf("<text:h"));
}

// The track's notes and the warning of a track that misses the recording, as the KML export
// gives them; the report is written all the same.
TEST(CliReport, TrackNotesOnStandardError) {
    QTemporaryDir dir;
    QByteArray late = ReadAll(DemoGpx());
    // Three edits on the demo's track. Each waypoint becomes an XML comment, from "<!-- wpt" to
    // "-->", so none is left to be read. Then the date moves by one day, which puts every time
    // outside the recording of 17 October.
    late.replace("<wpt", "<!-- wpt").replace("</wpt>", "-->").replace("2012-10-17T", "2012-10-18T");
    // Adds a point without a time at the start of the segment; it is the one the first note below
    // counts.
    late.replace("<trkseg>", "<trkseg><trkpt lat=\"48.1\" lon=\"11.5\"/>");
    const QString gpx = kavtest::WriteFile(dir, QStringLiteral("late.gpx"), late);
    const QString out = dir.filePath(QStringLiteral("late.pdf"));
    const Result r = Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--gpx"), gpx});
    // Both notes are warnings, so the exit code stays 0 and the PDF is there.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(out));
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(gpx + QStringLiteral(": one track point without a time was left out"))) << r.err.toStdString();
    // No part of the recording lies within the shifted track, hence 0 %.
    EXPECT_TRUE(err.contains(gpx + QStringLiteral(": Only 0 % of the exported time span"))) << r.err.toStdString();
}

namespace {

// The words of a text (letters only), in lower case.
QSet<QString> Words(const QString& text) {
    QSet<QString> words;
    QString word;
    // The blank added at the end closes the last word; without it a text ending in a letter would
    // lose that word.
    for (const QChar c : text + u' ') {
        if (c.isLetter()) {
            word += c.toLower();
        } else {
            // Single letters are left out, since they are mostly initials and unit or channel
            // signs. "Page 1 of 7" gives page and of, "A. Berater" gives berater.
            if (word.size() >= 2) words.insert(word);
            word.clear();
        }
    }
    return words;
}

// Every word the program's texts have in a language: the table of texts and the message table.
QSet<QString> Vocabulary(int language) {
    // Every text is followed by a blank, so the last word of one and the first of the next do not
    // grow together into a word that neither has.
    QString all;
    for (int i = 0; i < kav::TextCount(); ++i) all += kav::Tr(static_cast<kav::TextId>(i), language) + u' ';
    for (int row = 0; row < kav::kMessageCount; ++row) all += kav::MessageCell(row, language) + u' ';
    return Words(all);
}

QString PdfText(const QString& pdf) {
    const Result text = Tool(QStringLiteral("pdftotext"),
                             {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns one. The caller goes on with whatever text there was.
    EXPECT_EQ(text.code, 0) << text.err.toStdString();
    return QString::fromUtf8(text.out);
}

}  // namespace

// A German, French and Spanish consultant each get a report wholly in their language: no word of
// the English report is in theirs unless their own texts or the recording's data have it too;
// dates and decimals by their locale.
TEST(CliReport, ReportInTheLanguageOfLang) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext missing (Debian poppler-utils)";
    QTemporaryDir dir;
    // Shared by all four runs, so the reports differ in nothing but the language.
    const QStringList common{QStringLiteral("--show"),
                             QStringLiteral("0,3,4"),
                             QStringLiteral("--gpx"),
                             DemoGpx(),
                             QStringLiteral("--mp"),
                             kavtest::ExamplePath("demo.9PM"),
                             QStringLiteral("--device"),
                             QStringLiteral("NFA"),
                             QStringLiteral("--calibration-due"),
                             QStringLiteral("2013-01-31"),
                             QStringLiteral("--reference"),
                             QStringLiteral("eu1999")};
    // Run without --lang. The check for the word summary further down confirms that this report is
    // in English.
    const QString english = dir.filePath(QStringLiteral("en.pdf"));
    ASSERT_EQ(Cli(QStringList{QStringLiteral("report"), Demo(), english} + common).code, 0);
    // What the recording and its files bring in is not the program's English.
    const QJsonObject info = Cli({QStringLiteral("info"), Demo()}).json();
    // Collects in one string all that comes from the recording: title, file name, comments without
    // their kind letter, channel names, units and the audio file's name.
    QString data = info[QStringLiteral("Title")].toString() + u' ' + info[QStringLiteral("DocumentFileName")].toString();
    for (const auto& c : info[QStringLiteral("Comments")].toArray())
        data += u' ' + c.toObject()[QStringLiteral("Text")].toString().mid(1);
    for (const auto& c : info[QStringLiteral("Channels")].toArray())
        data += u' ' + c.toObject()[QStringLiteral("Name")].toString() + u' ' +
                c.toObject()[QStringLiteral("UnitText")].toString();
    for (const auto& a : info[QStringLiteral("AudioComments")].toArray())
        data += u' ' + a.toObject()[QStringLiteral("FileName")].toString();
    // Words brought in by the options and file names of this test. Words splits at digits, so
    // demo.9PM leaves demo and pm.
    data += QStringLiteral(" demo gpx PM KAVsoft NFA");
    const QSet<QString> englishWords = Words(PdfText(english)) - Words(data);
    // Guards the comparison below: with an empty set of English words, nothing could ever be found
    // leaking.
    ASSERT_TRUE(englishWords.contains(QStringLiteral("summary")));

    const struct {
        const char* code;
        int language;
        const char* date;     // of the survey
        const char* decimal;  // a value of the summary
    } languages[] = {{"de", kav::LangGerman, "17.10.2012", "61,67"},
                     {"fr", kav::LangFrench, "17/10/2012", "61,67"},
                     {"es", kav::LangSpanish, "17/10/2012", "61,67"}};
    for (const auto& l : languages) {
        const QString out = dir.filePath(QLatin1String(l.code) + QStringLiteral(".pdf"));
        const Result r = Cli(
            QStringList{QStringLiteral("report"), Demo(), out, QStringLiteral("--lang"), QLatin1String(l.code)} + common);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString text = PdfText(out);
        // Keeps the words that both reports share and takes away those the language's own texts
        // use, because a word may be spelled alike in two languages. What is left has been printed
        // in English by mistake, and the message lists it.
        const QSet<QString> leaked = (Words(text) & englishWords) - Vocabulary(l.language);
        EXPECT_TRUE(leaked.isEmpty()) << l.code << ": " << QStringList(leaked.begin(), leaked.end()).join(u' ').toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(l.date))) << l.code;
        EXPECT_TRUE(text.contains(QLatin1String(l.decimal))) << l.code;
        EXPECT_TRUE(text.contains(QStringLiteral("SBM-2015"))) << l.code;
        // The number of this EU recommendation ends in letters that depend on the language, EG in
        // German and CE in French and Spanish, so the search stops at the slash.
        EXPECT_TRUE(text.contains(QStringLiteral("1999/519/"))) << l.code;
        // The calibration fell due after the walk: no warning.
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

// The instrument block on the title page; a recording made after the calibration fell due is
// named on standard error and on the title page, and the report is written all the same.
TEST(CliReport, InstrumentAndAnOverdueCalibration) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext missing (Debian poppler-utils)";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("r.pdf"));
    // The demo was recorded on 17 October 2012, 17 days after the due date given here. The dates
    // are entered as YYYY-MM-DD and come back as day/month/year.
    const Result r = Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--sections"), QStringLiteral("summary"),
                          QStringLiteral("--device"), QStringLiteral("NFA 1000"), QStringLiteral("--serial"),
                          QStringLiteral("A-12345"), QStringLiteral("--calibrated"), QStringLiteral("2011-09-30"),
                          QStringLiteral("--calibration-due"), QStringLiteral("2012-09-30"), QStringLiteral("--uncertainty"),
                          QStringLiteral("±5%")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The whole of standard error is compared, so any further note fails the test as well.
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(),
              QStringLiteral("demo.txt: recorded on 17/10/2012, after the instrument's calibration fell due on 30/09/2012"));
    const QString text = Simplified(PdfText(out));
    // Label and value are neighbouring cells; simplified text puts one blank between them. The
    // pieces are read as UTF-8 because the ± takes two bytes, which a Latin-1 reading would turn
    // into two characters.
    for (const char* piece :
         {"Device NFA 1000", "Serial number A-12345", "Last calibration 30/09/2011", "Calibration due 30/09/2012",
          "Measurement uncertainty ±5%", "after the instrument's calibration fell due on 30/09/2012"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << "\n" << text.left(1500).toStdString();
}

// The OpenDocument text a consultant edits: headings as text:h with their outline levels in the
// named heading styles, tables in Table Contents, the metadata, one sans font everywhere.
TEST(CliReport, OdtHasNamedStylesMetadataAndOneFont) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        GTEST_SKIP() << "unzip or xmllint missing (Debian unzip, libxml2-utils)";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("report.odt"));
    // German is chosen so that the title and the language in the metadata can be told from the
    // defaults.
    ASSERT_EQ(Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--show"), QStringLiteral("0,3,4"),
                   QStringLiteral("--client"), QStringLiteral("Familie Muster"), QStringLiteral("--consultant"),
                   QStringLiteral("A. Berater"), QStringLiteral("--lang"), QStringLiteral("de")})
                  .code,
              0);
    // Unpacks one member into the test's directory and returns its path. The name is cut after the
    // last slash, so META-INF/manifest.xml becomes manifest.xml; where there is no slash,
    // lastIndexOf gives -1 and mid(0) keeps the whole name.
    const auto part = [&](const char* name) {
        const Result r = Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), out, QLatin1String(name)});
        EXPECT_EQ(r.code, 0) << name;
        return kavtest::WriteFile(dir, QLatin1String(name).mid(QLatin1String(name).lastIndexOf(u'/') + 1), r.out);
    };
    const QString content = part("content.xml"), styles = part("styles.xml"), meta = part("meta.xml"),
                  manifest = part("META-INF/manifest.xml");
    for (const QString& xml : {content, styles, meta, manifest})
        EXPECT_EQ(Tool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml}).code, 0) << xml.toStdString();
    // Returns what xmllint prints without its final line break; count builds on it and gives 0
    // when the output is no number.
    const auto xpath = [](const QString& xml, const QString& path) {
        return QString::fromUtf8(Tool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), path, xml}).out).trimmed();
    };
    const auto count = [&](const QString& xml, const char* path) {
        return xpath(xml, QStringLiteral("count(%1)").arg(QLatin1String(path))).toInt();
    };
    // Every heading has its level and a style that is, or derives from, the named one.
    const int headings = count(content, "//*[local-name()='h']");
    EXPECT_GE(headings, 8);
    // Equal numbers mean that no heading lacks its level, which the lower bound alone would not
    // show.
    EXPECT_EQ(count(content, "//*[local-name()='h' and @*[local-name()='outline-level']]"), headings);
    // Just one heading of the top level: the report's title.
    EXPECT_EQ(count(content, "//*[local-name()='h' and @*[local-name()='outline-level']='1']"), 1);
    EXPECT_EQ(count(styles,
                    "//*[local-name()='style' and @*[local-name()='display-name']='Heading 2' and "
                    "@*[local-name()='default-outline-level']='2']"),
              1);
    // OpenDocument writes a blank in a style's internal name as _20_. The text refers to that
    // name, while the style's display name, checked next, has the real blank.
    EXPECT_GE(count(content, "//*[local-name()='p' and @*[local-name()='style-name']='Table_20_Contents']"), 20);
    EXPECT_EQ(count(styles, "//*[local-name()='style' and @*[local-name()='display-name']='Table Contents']"), 1);
    // One font, a sans one, for every style.
    EXPECT_EQ(xpath(styles, QStringLiteral("string(//*[local-name()='font-face']/@*[local-name()='name'])")),
              QStringLiteral("DejaVu Sans"));
    // Counted over both parts together, since each of them may declare fonts.
    EXPECT_EQ(count(styles, "//*[local-name()='font-face']") + count(content, "//*[local-name()='font-face']"), 2);
    // The text itself may set no font at all; it has to take it from the styles, where the next
    // check finds no name but DejaVu Sans.
    EXPECT_EQ(count(content, "//*[local-name()!='font-face']/@*[local-name()='font-family' or local-name()='font-name']"), 0)
        << "no text of another font";
    EXPECT_EQ(count(styles, "//@*[local-name()='font-name' and .!='DejaVu Sans']"), 0);
    // OpenDocument calls the generic sans-serif family swiss.
    EXPECT_EQ(xpath(styles, QStringLiteral("string(//*[local-name()='font-face']/@*[local-name()='font-family-generic'])")),
              QStringLiteral("swiss"));
    // The metadata.
    EXPECT_EQ(xpath(meta, QStringLiteral("string(//*[local-name()='creator'])")), QStringLiteral("A. Berater"));
    EXPECT_TRUE(
        xpath(meta, QStringLiteral("string(//*[local-name()='title'])")).startsWith(QStringLiteral("Messbericht: ")));
    EXPECT_TRUE(
        xpath(meta, QStringLiteral("string(//*[local-name()='subject'])")).contains(QStringLiteral("Familie Muster")));
    // The date depends on when the test runs, so it only has to be there.
    EXPECT_FALSE(xpath(meta, QStringLiteral("string(//*[local-name()='date'])")).isEmpty());
    EXPECT_EQ(xpath(meta, QStringLiteral("string(//*[local-name()='language'])")), QStringLiteral("de-DE"));
    // Each drawing as SVG with a PNG beside it, both in the manifest.
    const int frames = count(content, "//*[local-name()='frame']");
    EXPECT_GE(frames, 3);
    // The [1] applies within each frame: its first image has to be the SVG. A reader takes the
    // first one it can display, so a PNG in front would hide the drawing. As many matches as
    // frames means that this holds for each of them.
    EXPECT_EQ(
        count(content, "//*[local-name()='frame']/*[local-name()='image'][1][@*[local-name()='mime-type']='image/svg+xml']"),
        frames);
    // A package lists its members in the manifest, so there is one SVG entry for each frame.
    EXPECT_EQ(count(manifest, "//*[local-name()='file-entry' and @*[local-name()='media-type']='image/svg+xml']"), frames);

    if (QStandardPaths::findExecutable(QStringLiteral("odt2txt")).isEmpty())
        GTEST_SKIP() << "odt2txt missing (Debian odt2txt)";
    // A second, independent reader of the format: it has to find the title, the client and a
    // comment of the recording in the text.
    const QString text = Simplified(
        QString::fromUtf8(Tool(QStringLiteral("odt2txt"), {QStringLiteral("--encoding=UTF-8"), out}).out));
    EXPECT_TRUE(text.contains(QStringLiteral("Messbericht:"))) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Familie Muster")));
    EXPECT_TRUE(text.contains(QStringLiteral("Flur: Sicherungskasten")));
}
