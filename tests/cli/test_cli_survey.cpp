// kavsoft-cli report as a survey: several logs as chapters, photos placed by their capture time
// and by hand (upright, scaled for the page), the consultant's paragraphs, and a saved survey
// that writes the same report again.
#include "tests/cli/clirun.h"
#include "tests/common/photos.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace clitest;

namespace {

// Drives the report command and judges the files it writes: HTML by the position of texts in it,
// PDF through pdftotext and pdfimages, ODT through its unzipped content.xml, and the saved survey
// as JSON. In the HTML a photo counts as placed at a comment when its name lies between that
// comment's number and the next. DemoPhotos supplies pictures with chosen capture times, and the
// tests that create pictures ask HavePillow first. The saved-survey test depends on its order: it
// writes a survey, reports from it alone, edits it on disk and then saves it over itself.
QString Example(const char* name) { return QStringLiteral(KAV_EXAMPLES_DIR "/") + QLatin1String(name); }

QString Text(const QString& file) { return QString::fromUtf8(ReadAll(file)); }

// The photos of an HTML report in document order: their JPEG images.
std::vector<QImage> HtmlPhotos(const QString& html) {
    // The group stops at the closing quote, so each match holds the data of one image, and images
    // of other types are passed over.
    static const QRegularExpression jpeg(QStringLiteral("src=\"data:image/jpeg;base64,([^\"]+)\""));
    std::vector<QImage> images;
    // Data that cannot be decoded still adds a null image, so the count equals the number of
    // embedded JPEGs and the indexes keep document order.
    for (auto it = jpeg.globalMatch(html); it.hasNext();)
        images.push_back(QImage::fromData(QByteArray::fromBase64(it.next().captured(1).toLatin1()), "JPEG"));
    return images;
}

// The report without what changes from run to run: the footer's time of writing.
QString WithoutWritingTime(QString html) {
    // Matches from the program's name and number up to the next tag, time included. The name is
    // put back, so a report that lost its footer still differs from one that has it.
    static const QRegularExpression footer(QStringLiteral("KAVsoft \\d+ \u00b7 [^<]*"));
    return html.replace(footer, QStringLiteral("KAVsoft"));
}

// Photos at the demo walk's places (comments at 11:41:44, 11:46:44, 11:53:14, 11:59:44, 12:05:44):
// the hallway's, the bedroom's held upright (stored lying, orientation 6), one of the next day.
bool DemoPhotos(const QString& dir) {
    QDir().mkpath(dir);
    QString error;
    // An entry is path, capture time, orientation, width and height; what is left out takes the
    // defaults. The kitchen's PNG has an empty time, so it cannot be placed by time and needs
    // --photo.
    const bool ok = kavtest::MakePhotos({{dir + QStringLiteral("/a-hall.jpg"), QStringLiteral("2012:10:17 11:42:10")},
                                         {dir + QStringLiteral("/b-bed.jpg"), QStringLiteral("2012:10:17 12:00:30"), 6},
                                         {dir + QStringLiteral("/c-later.jpg"), QStringLiteral("2012:10:18 09:00:00")},
                                         {dir + QStringLiteral("/d-kitchen.png"), {}, 0, 40, 30}},
                                        &error);
    // Records the reason here, while the returned false lets the calling test stop with
    // ASSERT_TRUE.
    if (!ok) ADD_FAILURE() << error.toStdString();
    return ok;
}

}  // namespace

// The HTML carries the checks of order and numbering. Where pdftotext is installed, a PDF of the
// same two logs is then searched for the HTML's headings; without the tool the test ends early and
// its result rests on the HTML part.
TEST(CliSurvey, SeveralLogsAreChaptersInTheirOrderWithOneSummaryAndCommentsNumberedOn) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("two.html"));
    const Result r = Cli(
        {QStringLiteral("report"), Demo(), Example("night.txt"), out, QStringLiteral("--show"), QStringLiteral("all")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString html = Text(out);
    const qsizetype first = html.indexOf(QStringLiteral("Recording 1: Wohnung Musterstraße 5"));
    const qsizetype second = html.indexOf(QStringLiteral("Recording 2: Nacht am Bett"));
    const qsizetype summary = html.indexOf(QStringLiteral(">Summary<"));
    const qsizetype multiPoint = html.indexOf(QStringLiteral("Multi-point"));
    // indexOf gives -1 for a missing text, which would pass as lying before all the others. So
    // first is checked on its own, second has to lie beyond it, and the count below proves that
    // the summary heading is there.
    ASSERT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_LT(summary, first);
    EXPECT_EQ(html.count(QStringLiteral(">Summary<")), 1);
    // The night's comments go on from the walk's five.
    EXPECT_GT(html.indexOf(QStringLiteral("Comment 6 \u2013 17/10/2012 22:30:00")), second)
        << "no comment 6 in the night's chapter";
    // The numbering has to end before 9, so after the walk's five comments the night adds 6, 7 and
    // 8 at most.
    EXPECT_EQ(html.indexOf(QStringLiteral("Comment 9 ")), -1);
    // One sentence per place of both, the walk's first.
    const qsizetype results = html.indexOf(QStringLiteral("Results by measuring place"));
    ASSERT_GT(results, summary);
    EXPECT_LT(results, first);
    // The bedroom's sentence is matched whole, with its value and rating. If any of it differed,
    // indexOf would give -1, which is greater than no other position, and the check would fail.
    EXPECT_GT(html.indexOf(QStringLiteral(
                  "Schlafzimmer: Bett, Kopfende: Magnetic flux density 113 nT \u2014 strong anomaly according to SBM-2015")),
              html.indexOf(QStringLiteral("Flur: Sicherungskasten: ")));
    EXPECT_EQ(multiPoint, -1);  // no multi-point file given

    // The PDF's pages hold every heading of the document, also after tables that run over a page.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) return;
    const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
    // This PDF has client, address, device, letterhead and reference values that the HTML was made
    // without; the headings of the HTML must still all be found in it.
    ASSERT_EQ(Cli({QStringLiteral("report"), Demo(), Example("night.txt"), pdf, QStringLiteral("--show"),
                   QStringLiteral("all"), QStringLiteral("--client"), QStringLiteral("A"), QStringLiteral("--address"),
                   QStringLiteral("B"), QStringLiteral("--device"), QStringLiteral("D"), QStringLiteral("--letterhead"),
                   QStringLiteral("L"), QStringLiteral("--reference"), QStringLiteral("eu1999")})
                  .code,
              0);
    QProcess p;
    // The dash sends the text to standard output, so there is no text file to read back.
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // A long heading may be wrapped in the PDF, so runs of white space, line and page breaks
    // included, become one space. simplified() does the same for the headings taken from the HTML.
    const QString pages = QString::fromUtf8(p.readAllStandardOutput())
                              .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    // The lazy group ends at the first closing tag, so two headings in one line are not taken for
    // one.
    static const QRegularExpression heading(QStringLiteral("<h[1-3][^>]*>(.*?)</h[1-3]>"));
    int headings = 0;
    for (auto it = heading.globalMatch(Text(out)); it.hasNext();) {
        QString h = it.next().captured(1);
        // Tags inside a heading have no counterpart in the text of the PDF.
        h.remove(QRegularExpression(QStringLiteral("<[^>]+>")));
        ++headings;
        EXPECT_TRUE(pages.contains(h.simplified())) << h.toStdString();
    }
    // Guards the loop above: if the pattern matched nothing, no heading would be looked up and the
    // loop would pass without having tested anything.
    EXPECT_GT(headings, 20);
    for (const char* text : {"Share of the reference level", "Results by measuring place"})
        EXPECT_TRUE(pages.contains(QString::fromUtf8(text))) << text;
}

// Two runs over the same folder: the first mixes placement by time with one photo placed by hand,
// the second moves the capture times with --photo-shift.
TEST(CliSurvey, PhotosGoToTheirPlacesByTimeUprightAndThoseOfNoPlaceAreListed) {
    if (!kavtest::HavePillow()) GTEST_SKIP() << "Debian's python3-pil is missing";
    QTemporaryDir dir;
    const QString photos = dir.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(DemoPhotos(photos));
    const QString out = dir.filePath(QStringLiteral("r.html"));
    // The PNG has no EXIF: by hand to the kitchen (comment 3).
    const Result r = Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--photos"), photos,
                          QStringLiteral("--photo"), QStringLiteral("3=") + photos + QStringLiteral("/d-kitchen.png")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(QStringLiteral("c-later.jpg: the photo belongs to no measuring place"))) << err.toStdString();
    // A photo that found its place must not turn up among the warnings.
    EXPECT_FALSE(err.contains(QStringLiteral("a-hall.jpg")));
    const QString html = Text(out);
    const auto at = [&html](const char* text) { return html.indexOf(QString::fromUtf8(text)); };
    // The last comment before the capture time gets the photo: 11:42:10 follows comment 1 at
    // 11:41:44, and 12:00:30 follows comment 4 at 11:59:44 but comes before comment 5 at 12:05:44.
    // The kitchen's photo goes to comment 3 because the option says so.
    EXPECT_GT(at(">a-hall.jpg<"), at("Comment 1 "));
    EXPECT_LT(at(">a-hall.jpg<"), at("Comment 2 "));
    EXPECT_GT(at(">d-kitchen.png<"), at("Comment 3 "));
    EXPECT_LT(at(">d-kitchen.png<"), at("Comment 4 "));
    EXPECT_GT(at(">b-bed.jpg<"), at("Comment 4 "));
    EXPECT_LT(at(">b-bed.jpg<"), at("Comment 5 "));
    // The next day's photo is named in the warning only and does not enter the report.
    EXPECT_EQ(at("c-later.jpg"), -1);
    const std::vector<QImage> images = HtmlPhotos(html);
    // Hall, kitchen and bedroom in the order of their comments, which puts the bedroom's at index
    // 2. The kitchen's PNG is counted as well, so it has to be embedded as a JPEG.
    ASSERT_EQ(images.size(), 3u);
    // Stored 64 x 48 with its red half on the left, shown turned a quarter clockwise: 48 x 64, red on top.
    const QImage& bed = images[2];
    // An ASSERT, because pixel() below needs coordinates that lie inside the image.
    ASSERT_EQ(bed.size(), QSize(48, 64));
    // Column 24 is the middle; row 8 lies in the upper half and row 56 in the lower, with the
    // border at 32. The limits are loose because JPEG does not keep colours exactly: red needs
    // much red and little green, white needs much green.
    EXPECT_GT(qRed(bed.pixel(24, 8)), 150);
    EXPECT_LT(qGreen(bed.pixel(24, 8)), 90);
    EXPECT_GT(qGreen(bed.pixel(24, 56)), 200);  // white below

    // A camera two hours behind: shifted, the bedroom's photo falls in the next day's... nowhere.
    const Result shifted = Cli({QStringLiteral("report"), Demo(), dir.filePath(QStringLiteral("s.html")),
                                QStringLiteral("--photos"), photos, QStringLiteral("--photo-shift"), QStringLiteral("-400")});
    ASSERT_EQ(shifted.code, 0) << shifted.err.toStdString();
    // 12:00:30 less 400 s is 11:53:50, the kitchen's; 11:42:10 less 400 s lies before the first comment.
    EXPECT_TRUE(QString::fromUtf8(shifted.err).contains(QStringLiteral("a-hall.jpg: the photo belongs to no")));
    const QString moved = Text(dir.filePath(QStringLiteral("s.html")));
    // Without the shift the same photo stood at comment 4, so the correction has to be applied
    // before the place is looked up.
    EXPECT_GT(moved.indexOf(QStringLiteral(">b-bed.jpg<")), moved.indexOf(QStringLiteral("Comment 3 ")));
    EXPECT_LT(moved.indexOf(QStringLiteral(">b-bed.jpg<")), moved.indexOf(QStringLiteral("Comment 4 ")));
}

TEST(CliSurvey, ALargePhotoIsScaledForThePage) {
    if (!kavtest::HavePillow() || QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "Debian's python3-pil or poppler-utils is missing";
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(kavtest::MakePhotos({{photo, QStringLiteral("2012:10:17 11:42:10"), 0, 6000, 4000}}));
    const QString out = dir.filePath(QStringLiteral("r.pdf"));
    // The report is limited to the comments section, so the size limit at the end bears on the
    // photo and not on the rest of a full report.
    const Result r = Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--photo"), QStringLiteral("1=") + photo,
                          QStringLiteral("--sections"), QStringLiteral("comments")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The photo at twice its place on the page (at most 330 x 250 units), not its 24 million pixels.
    QProcess p;
    // With -list the tool prints a table of the images, their width, height and colour among the
    // columns, and extracts nothing.
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdfimages")), {QStringLiteral("-list"), out});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString list = QString::fromUtf8(p.readAllStandardOutput());
    // The width decides: 6000 x 4000 fitted into 330 x 250 gives 330 x 220, since the full height
    // of 250 would need a width of 375. Twice that is 660 x 440.
    EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral("\\s660\\s+440\\s+rgb")))) << list.toStdString();
    // The limit is 2 MiB. The scaled photo would take 660 x 440 x 3 = 871,200 bytes even without
    // compression.
    EXPECT_LT(QFileInfo(out).size(), 2 << 20);
}

TEST(CliSurvey, ASavedSurveyWritesTheSameReportAndKeepsEveryField) {
    if (!kavtest::HavePillow()) GTEST_SKIP() << "Debian's python3-pil is missing";
    QTemporaryDir dir;
    const QString photos = dir.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(DemoPhotos(photos));
    const QString summary = kavtest::WriteFile(dir, QStringLiteral("summary.txt"),
                                               "Das Schlafzimmer ist belastet.\nDer Radiowecker steht zu nah.");
    const QString advice = kavtest::WriteFile(dir, QStringLiteral("advice.txt"), "Radiowecker 1,5 m vom Bett aufstellen.");
    const QString remarks = kavtest::WriteFile(dir, QStringLiteral("remarks.txt"), "Fenster geschlossen.");
    // The survey lies beside the photo folder and the first report, so its references to them are
    // expected as short relative names.
    const QString survey = dir.filePath(QStringLiteral("case.kavsurvey"));
    const QString first = dir.filePath(QStringLiteral("first.html"));
    // Remarks, summary and recommendations are passed as paths of text files, the other text
    // fields as the text itself. --letterhead is repeated, one line each time, and --edges takes
    // no value.
    const QStringList options = {QStringLiteral("--lang"),
                                 QStringLiteral("de"),
                                 QStringLiteral("--show"),
                                 QStringLiteral("0,3,4"),
                                 QStringLiteral("--client"),
                                 QStringLiteral("Familie Muster"),
                                 QStringLiteral("--address"),
                                 QStringLiteral("Musterstraße 5"),
                                 QStringLiteral("--consultant"),
                                 QStringLiteral("A. Berger"),
                                 QStringLiteral("--remarks"),
                                 remarks,
                                 QStringLiteral("--letterhead"),
                                 QStringLiteral("Berger Baubiologie"),
                                 QStringLiteral("--letterhead"),
                                 QStringLiteral("Hauptstr. 1"),
                                 QStringLiteral("--device"),
                                 QStringLiteral("KAV-3D"),
                                 QStringLiteral("--serial"),
                                 QStringLiteral("42"),
                                 QStringLiteral("--calibrated"),
                                 QStringLiteral("2012-01-10"),
                                 QStringLiteral("--calibration-due"),
                                 QStringLiteral("2014-01-10"),
                                 QStringLiteral("--reference"),
                                 QStringLiteral("eu1999"),
                                 QStringLiteral("--value"),
                                 QStringLiteral("avg"),
                                 QStringLiteral("--gpx"),
                                 DemoGpx(),
                                 QStringLiteral("--mp"),
                                 Example("demo.9PM"),
                                 QStringLiteral("--edges"),
                                 QStringLiteral("--photos"),
                                 photos,
                                 QStringLiteral("--photo"),
                                 QStringLiteral("3=") + photos + QStringLiteral("/d-kitchen.png"),
                                 QStringLiteral("--summary-text"),
                                 summary,
                                 QStringLiteral("--recommendations"),
                                 advice,
                                 QStringLiteral("--save-survey"),
                                 survey};
    // The survey is saved by the same run that writes first.html, which makes that report the
    // yardstick for the rerun.
    const Result made = Cli(QStringList{QStringLiteral("report"), Demo(), Example("night.txt"), first} + options);
    ASSERT_EQ(made.code, 0) << made.err.toStdString();

    const QJsonObject o = QJsonDocument::fromJson(ReadAll(survey)).object();
    EXPECT_EQ(o[QStringLiteral("Version")].toInt(), 1);
    EXPECT_EQ(o[QStringLiteral("Language")].toString(), QStringLiteral("de"));
    // Paths are kept relative to the survey's folder. The first report and the photo folder lie in
    // it and appear by their bare names; the GPX file lies elsewhere and is expected as
    // relativeFilePath gives it from there.
    EXPECT_EQ(o[QStringLiteral("Outputs")][0].toString(), QStringLiteral("first.html"));
    EXPECT_EQ(o[QStringLiteral("Photos")][QStringLiteral("Folder")].toString(), QStringLiteral("photos"));
    const QJsonArray recordings = o[QStringLiteral("Recordings")].toArray();
    ASSERT_EQ(recordings.size(), 2);
    EXPECT_EQ(recordings[0][QStringLiteral("Gpx")].toString(), QDir(dir.path()).relativeFilePath(DemoGpx()));
    EXPECT_TRUE(recordings[1][QStringLiteral("Gpx")].isNull());  // the walk's track, not the night's
    // --show was given once for the whole report, but it is stored with each recording, and as
    // numbers rather than as the text "0,3,4".
    EXPECT_EQ(recordings[1][QStringLiteral("Show")].toArray(), (QJsonArray{0, 3, 4}));
    // The option counts comments from 1 and the array from 0, so "3=" is found at Places[2]. A
    // photo placed by hand is stored with its place, apart from the folder used for placing by
    // time.
    EXPECT_EQ(recordings[0][QStringLiteral("Places")][2][QStringLiteral("Photos")][0][QStringLiteral("File")].toString(),
              QStringLiteral("photos/d-kitchen.png"));

    // The same report from the survey alone, in its language, from another folder.
    const QString again = dir.filePath(QStringLiteral("again.html"));
    // The working folder is not the survey's, so relative names such as photos/d-kitchen.png are
    // found only if they are resolved from where the survey file lies.
    const Result rerun = Cli({QStringLiteral("report"), QStringLiteral("--survey"), survey, again}, QDir::tempPath());
    ASSERT_EQ(rerun.code, 0) << rerun.err.toStdString();
    const QString html = Text(first);
    // The whole text is compared, so a field that the survey lost or changed shows up as soon as
    // it affects the report.
    EXPECT_EQ(WithoutWritingTime(Text(again)), WithoutWritingTime(html));
    // Equality alone would also hold if both reports lacked the same part. These texts prove that
    // the options and files reached the first one, and that its fixed wording is German.
    for (const char* text :
         {"Berger Baubiologie", "Familie Muster", "KAV-3D", "Zusammenfassung", "Das Schlafzimmer ist belastet.",
          "Empfehlungen", "Radiowecker 1,5 m vom Bett aufstellen.", "Ergebnisse je Messort", "1999/519/EG",
          "Aufzeichnung 2: Nacht am Bett", "Mehrpunktmessung", "GPS-Track"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(text))) << text;

    // Options given with --survey replace its fields; saved again, the file keeps its own keys.
    QJsonObject extended = o;
    // A key added by hand to a copy of the saved object, so that everything else in the file stays
    // as the program wrote it; o remains unchanged for the comparison at the end.
    extended.insert(QStringLiteral("Weather"), QStringLiteral("dry"));
    QFile f(survey);
    // WriteOnly empties the file first, so nothing of the old text can remain behind the new.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(extended).toJson());
    // Closed before the next command, because bytes still in the buffer would be missing when the
    // survey is read.
    f.close();
    // The same path is read by --survey and written by --save-survey, so the fields have to be
    // loaded before the file is overwritten.
    const Result changed = Cli({QStringLiteral("report"), QStringLiteral("--survey"), survey,
                                dir.filePath(QStringLiteral("c.html")), QStringLiteral("--client"),
                                QStringLiteral("Familie Beispiel"), QStringLiteral("--save-survey"), survey});
    ASSERT_EQ(changed.code, 0) << changed.err.toStdString();
    const QJsonObject o2 = QJsonDocument::fromJson(ReadAll(survey)).object();
    EXPECT_EQ(o2[QStringLiteral("Client")].toString(), QStringLiteral("Familie Beispiel"));
    EXPECT_EQ(o2[QStringLiteral("Weather")].toString(), QStringLiteral("dry"));
    // Replacing the client must leave the places alone, the photo set by hand and its relative
    // path included.
    EXPECT_EQ(o2[QStringLiteral("Recordings")][0][QStringLiteral("Places")],
              o[QStringLiteral("Recordings")][0][QStringLiteral("Places")]);
}

TEST(CliSurvey, TheConsultantsParagraphsAreParagraphsOfTheOdt) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip missing";
    QTemporaryDir dir;
    // The line break between the two sentences is what has to turn into a paragraph border.
    const QString advice = kavtest::WriteFile(dir, QStringLiteral("advice.txt"),
                                              "Move the clock radio.\nSwitch the heater off at night.");
    const QString out = dir.filePath(QStringLiteral("r.odt"));
    const Result r = Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--recommendations"), advice});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QProcess p;
    // An ODT is a zip archive with its text in content.xml; -p writes that member to standard
    // output without messages around it.
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), out, QStringLiteral("content.xml")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<text:h [^>]*>Recommendations</text:h>"))));
    // Each line has to fill a text:p of its own: if both lay in one paragraph with a break between
    // them, neither pattern would match. The escape keeps the full stops literal.
    for (const char* line : {"Move the clock radio.", "Switch the heater off at night."})
        EXPECT_TRUE(xml.contains(QRegularExpression(
            QStringLiteral("<text:p [^>]*>%1</text:p>").arg(QRegularExpression::escape(QString::fromUtf8(line))))))
            << line;
}

TEST(CliSurvey, WrongUseAndFilesItCannotTakeAreRefusedAndNothingIsWritten) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("r.pdf"));
    // The closing bracket and brace are missing, so the JSON ends too early on its only line.
    const QString broken = kavtest::WriteFile(dir, QStringLiteral("broken.kavsurvey"),
                                              "{\"Version\": 1, \"Recordings\": [{\"Log\": 5}");
    // Well-formed JSON, so this one has to be refused for its content and not by the parser.
    const QString noLog = kavtest::WriteFile(dir, QStringLiteral("nolog.kavsurvey"), "{\"Version\": 1}");
    // The name says JPEG but the content is plain text, so the photo can only be refused by
    // reading it.
    const QString notPhoto = kavtest::WriteFile(dir, QStringLiteral("notes.jpg"), "not a photo");
    // An entry holds the arguments, the exit code and a piece of the message: 2 for wrong use, 1
    // for input that does not fit. The first entry names the broken survey and still expects 2, so
    // the arguments are judged before the survey is read. The unreadable photo is given for
    // comment 9 and for comment 2; with 9 the number is what the message names.
    ExpectRefused({
        {{QStringLiteral("report"), QStringLiteral("--survey"), broken, Demo(), out}, 2, "OUT alone with --survey"},
        {{QStringLiteral("report"), QStringLiteral("--survey"), broken, out},
         1,
         "broken.kavsurvey: not a survey file (its JSON breaks off at line 1"},
        {{QStringLiteral("report"), QStringLiteral("--survey"), noLog, out}, 1, "the survey names no recording"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--photo"), QStringLiteral("kitchen.jpg")},
         2,
         "is not N=FILE"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--photo-shift"), QStringLiteral("soon")},
         2,
         "--photo-shift"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--photo"), QStringLiteral("9=") + notPhoto},
         1,
         "the report has no comment 9"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--photo"), QStringLiteral("2=") + notPhoto},
         1,
         "notes.jpg: the photo cannot be read"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--photos"), dir.filePath(QStringLiteral("none"))},
         1,
         "the photo folder cannot be read"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--save-survey"), Demo()}, 2, ""},
    });
    // The entries all name the same output path, so one look at the end covers them together.
    EXPECT_FALSE(QFile::exists(out));
}
