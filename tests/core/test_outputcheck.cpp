// An output never replaces an input of the same command, nor a recording, a track, a
// multi-point file or a sound note by a file of another kind.
#include "core/ops/outputcheck.h"

#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kav::TFileContent;

// Each row pairs the first bytes of a file with the kind they must give, so no file is needed
// here; the next test puts such contents on disk and checks what follows from the kind.
TEST(OutputCheck, ContentByTheFirstBytes) {
    // A recording is still known behind a byte order mark or leading B characters, and GPX by its
    // root element, even with a namespace prefix or after a comment. A point header alone is not
    // enough: with "not a point line" below it, the kind is Other. The RIFF row passes its length,
    // 16, because the literal holds zero bytes and would otherwise be cut after five.
    const struct {
        QByteArray bytes;
        TFileContent kind;
    } cases[] = {
        {"BBBBEU Date;X;Y;Z;3D;E;\"U K\xc3\xb6rper\";User\r\n17.10.2012 11:40:14,0;1;2;3;4;5;6;\r\n",
         TFileContent::Recording},
        {"\xEF\xBB\xBF"
         "B Date;\"X\";User\n",
         TFileContent::Recording},
        {"BBBBEU;Punkt;X;Y;Z;3D;E;U;\nP1;12:11:54,0;303,7;208,2;136,4;392,6;54,58;981,3;\n", TFileContent::MultiPoint},
        {"<?xml version=\"1.0\"?>\n<!-- a walk -->\n<gpx version=\"1.1\" creator=\"x\"><trk>", TFileContent::Gpx},
        {"<?xml version=\"1.0\"?><g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\">", TFileContent::Gpx},
        {QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), TFileContent::Sound},
        // What the program writes itself may be written again.
        {"Time;X [nT];Y [nT];Comment\n2012-10-17 11:40:14.000;1;2;\n", TFileContent::Other},
        {"File;Channel;Unit;From;To\n", TFileContent::Other},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">", TFileContent::Other},
        {"%PDF-1.4\n", TFileContent::Other},
        {"Notes of the survey; see the report\n", TFileContent::Other},
        {"BBBBEU;Punkt;X;\nnot a point line\n", TFileContent::Other},
        {"", TFileContent::Other},
    };
    // The message shows at most 40 bytes, and fewer where a zero byte comes earlier.
    for (const auto& c : cases) EXPECT_EQ(kav::FileContentOf(c.bytes), c.kind) << c.bytes.left(40).constData();
}

TEST(OutputCheck, SameFileOrAnotherKindIsRefused) {
    QTemporaryDir dir;
    const QString log = kavtest::WriteFile(dir, QStringLiteral("log.txt"), "B Date;X;User\n17.10.2012 11:40:14,0;1;\n");
    const QString gpx = kavtest::WriteFile(dir, QStringLiteral("t.gpx"), "<gpx version=\"1.1\"></gpx>\n");
    const QString csv = kavtest::WriteFile(dir, QStringLiteral("old.csv"), "Time;X [nT]\n");
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    // Asserted, because the rows with the link show nothing unless it really leads to the log.
    ASSERT_TRUE(QFile::link(log, link));
    // The folder must exist, or the system could not resolve "sub/.." in the path below.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString around = dir.filePath(QStringLiteral("sub/../log.txt"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fresh = dir.filePath(QStringLiteral("new.csv"));

    // Being an input is refused whatever the kinds are: the log may not replace itself although
    // both are recordings, and the GPX file that is also an input is reported as an input, not as
    // a track. Otherwise the kinds decide: a recording may go over another recording, but not over
    // a track.
    const struct {
        QString output;
        QStringList inputs;
        TFileContent writes;
        const char* refusal;  // nullptr: may be written
    } cases[] = {
        {log, {log}, TFileContent::Recording, "is also an input"},
        {link, {log}, TFileContent::Recording, "is also an input"},
        {around, {link}, TFileContent::Other, "is also an input"},
        {gpx, {log, gpx}, TFileContent::Other, "is also an input"},
        {log, {gpx}, TFileContent::Other, "is a recording; it is not replaced"},
        {gpx, {log}, TFileContent::Other, "is a GPX track"},
        {gpx, {log}, TFileContent::Recording, "is a GPX track"},
        {log, {csv}, TFileContent::Recording, nullptr},  // Save as over another recording
        {csv, {log}, TFileContent::Other, nullptr},
        {fresh, {log}, TFileContent::Other, nullptr},
        {fifo, {log}, TFileContent::Other, nullptr},
        {QStringLiteral("/dev/null"), {log}, TFileContent::Other, nullptr},
    };
    for (const auto& c : cases) {
        const QString why = kav::OutputRefusal(c.output, c.inputs, c.writes);
        // Only a part of the message is compared, so its other wording may change. An empty string
        // means that the output may be written.
        if (c.refusal)
            EXPECT_TRUE(why.contains(QLatin1String(c.refusal))) << c.output.toStdString() << ": " << why.toStdString();
        else EXPECT_EQ(why, QString()) << c.output.toStdString();
    }
}

}  // namespace
