// What reaches the commands from outside: texts and file names that are not UTF-8, control
// characters, FIFOs named as inputs, outputs that name an input. Every XML output is read back
// with an XML reader.
#include "tests/cli/clirun.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

#include <sys/stat.h>

using namespace clitest;

namespace {

// Runs a shell script in dir with the program as $0, so that arguments can be bytes that are
// not UTF-8 ("$(printf 'M\374ller')"), which QProcess cannot pass.
Result Sh(const QString& dir, const QString& script) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir::tempPath() + QStringLiteral("/kavsoft-tests-no-config"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(KAV_CLI_PATH)});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "did not finish in 120 s: " << script.toStdString();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

void WriteBytes(const QString& dir, const QByteArray& name, const QByteArray& bytes) {
    FILE* f = std::fopen((QFile::encodeName(dir) + '/' + name).constData(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f);
    std::fclose(f);
}

// The problem of an XML document, empty when it is well formed.
std::string XmlProblem(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    while (!r.atEnd()) r.readNext();
    return r.hasError() ? r.errorString().toStdString() + " at line " + std::to_string(r.lineNumber()) : std::string();
}

QByteArray Unzipped(const QString& package, const char* entry) {
    QProcess p;
    // unzip reads the name as a pattern: "[Content_Types].xml" needs its brackets escaped.
    QString name = QLatin1String(entry);
    name.replace(u'[', QStringLiteral("\\[")).replace(u']', QStringLiteral("\\]"));
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), package, name});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

}  // namespace

// A log named in Latin-1, a client typed in a Latin-1 shell, comments and remarks with control
// bytes: every document comes out well formed, with "Müller" and the name's stray byte as \xfc.
TEST(CliInputs, TextsThatAreNotUtf8GiveWellFormedDocuments) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    WriteBytes(dir, "M\xfcller.txt",
               "BB Date;X;Y;User\n"
               "05.03.2012 14:22:51,0;1;2;CK\xfc"
               "che\x01 am \x1b[31mHerd\n"
               "05.03.2012 14:22:52,0;3;4;\n05.03.2012 14:22:53,0;5;6;CFlur\x7f\n05.03.2012 14:22:54,0;5;6;\n");
    WriteBytes(dir,
               "K\xfc"
               "che.4PM",
               ReadAll(QStringLiteral(KAV_EXAMPLES_DIR "/demo.4PM")));
    WriteBytes(dir, "remarks.txt",
               QByteArray("Fenster \xf6"
                          "ffnen\0 und\x07 schlie\xdf"
                          "en\n",
                          31));
    QFile::copy(DemoGpx(), dir + QStringLiteral("/t.gpx"));
    const QString log = QStringLiteral("\"$(printf 'M\\374ller.txt')\"");
    const QString fields = QStringLiteral(
        " --client \"$(printf 'M\\374ller\\001 GmbH')\" --remarks remarks.txt --mp \"$(printf 'K\\374che.4PM')\"");
    const QString mueller = QString::fromUtf8("M\xc3\xbcller GmbH");
    for (const char* out : {"r.odt", "r.html", "r.pdf"}) {
        const Result r = Sh(dir,
                            QStringLiteral("exec \"$0\" report %1 %2 --show all %3").arg(log, QLatin1String(out), fields));
        EXPECT_EQ(r.code, 0) << out << ": " << r.err.toStdString();
    }
    const bool haveUnzip = !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty();
    if (haveUnzip) {
        const QString odt = dir + QStringLiteral("/r.odt");
        for (const char* part : {"content.xml", "styles.xml", "META-INF/manifest.xml"}) {
            const QByteArray xml = Unzipped(odt, part);
            ASSERT_FALSE(xml.isEmpty()) << part;
            EXPECT_EQ(XmlProblem(xml), "") << part;
        }
        const QString content = QString::fromUtf8(Unzipped(odt, "content.xml"));
        for (const QString& piece : {mueller, QStringLiteral("M\\xfcller.txt"), QStringLiteral("K\\xfcche.4PM"),
                                     QString::fromUtf8("K\xc3\xbc"
                                                       "che am [31mHerd"),
                                     QString::fromUtf8("Fenster \xc3\xb6"
                                                       "ffnen und schlie\xc3\x9f"
                                                       "en")})
            EXPECT_TRUE(content.contains(piece)) << piece.toStdString();
    }
    const QByteArray html = ReadAll(dir + QStringLiteral("/r.html"));
    EXPECT_TRUE(QString::fromUtf8(html).contains(mueller));
    for (char c = 0; c < 0x20; ++c) {
        if (c != '\t' && c != '\n' && c != '\r') {
            EXPECT_FALSE(html.contains(c)) << "control byte " << int(c) << " in the HTML";
        }
    }

    // The other writers of such a log: KML, SVG, JSON, the summary's CSV.
    ASSERT_EQ(Sh(dir, QStringLiteral("exec \"$0\" kml %1 t.gpx o.kml").arg(log)).code, 0);
    const QByteArray kml = ReadAll(dir + QStringLiteral("/o.kml"));
    EXPECT_EQ(XmlProblem(kml), "");
    EXPECT_TRUE(kml.contains("<name>M\\xfcller.txt</name>")) << kml.left(300).toStdString();
    ASSERT_EQ(Sh(dir, QStringLiteral("exec \"$0\" graph %1 o.svg --show all").arg(log)).code, 0);
    EXPECT_EQ(XmlProblem(ReadAll(dir + QStringLiteral("/o.svg"))), "");
    const Result info = Sh(dir, QStringLiteral("exec \"$0\" info %1").arg(log));
    ASSERT_EQ(info.code, 0);
    QJsonParseError parsed{};
    const QJsonObject doc = QJsonDocument::fromJson(info.out, &parsed).object();
    EXPECT_EQ(parsed.error, QJsonParseError::NoError);
    EXPECT_TRUE(doc[QStringLiteral("DocumentFileName")].toString().endsWith(QStringLiteral("M\\xfcller.txt")));
    EXPECT_FALSE(info.out.contains("\\ud")) << "no lone surrogate in the JSON";
    ASSERT_EQ(Sh(dir, QStringLiteral("exec \"$0\" summary %1 --csv s.csv").arg(log)).code, 0);
    EXPECT_TRUE(ReadAll(dir + QStringLiteral("/s.csv")).contains("M\\xfcller.txt"));
    // A refusal names the file as the other messages do.
    const Result missing = Sh(dir, QStringLiteral("exec \"$0\" report %1 r.pdf --logo \"$(printf 'L\\374.png')\"").arg(log));
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("L\\xfc.png: the logo cannot be read")) << missing.err.toStdString();
    Sh(dir, QStringLiteral("rm -f \"$(printf 'M\\374ller.txt')\" \"$(printf 'K\\374che.4PM')\""));
}

// A FIFO named as remarks, as a logo or inside an SVG logo is refused at once, as for logs.
TEST(CliInputs, FifosAreRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString svg = kavtest::WriteFile(
        dir, QStringLiteral("logo.svg"),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"9\" height=\"9\">"
        "<image xlink:href=\"" +
            QFile::encodeName(fifo) + "\" width=\"9\" height=\"9\"/></svg>");
    const QString out = dir.filePath(QStringLiteral("r.pdf"));
    ExpectRefused({
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--remarks"), fifo},
         1,
         "fifo: cannot be read as a remarks file (\""},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--logo"), fifo}, 1, "is not a regular file"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--logo"), svg},
         1,
         "logo.svg: the logo cannot be read (the drawing shows the file"},
    });
    EXPECT_FALSE(QFile::exists(out));
}

// An output that is one of the inputs (by another name or through a link), or that would replace
// a recording, a track or a multi-point file by another kind, is refused before anything is read.
TEST(CliInputs, AnOutputNeverReplacesAnInput) {
    QTemporaryDir dir;
    const auto copy = [&](const QString& from, const char* name) {
        const QString to = dir.filePath(QLatin1String(name));
        QFile::copy(from, to);
        return to;
    };
    const QString a = copy(Demo(), "a.txt"), b = copy(Demo(), "b.txt");
    const QString gpx = copy(DemoGpx(), "t.gpx");
    const QString mp = copy(QStringLiteral(KAV_EXAMPLES_DIR "/demo.4PM"), "m.4PM");
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(a, link));
    const QString around = dir.filePath(QStringLiteral("sub/../a.txt"));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString report = kavtest::WriteFile(dir, QStringLiteral("r.pdf"), "remarks by mistake\n");
    const auto S = [](const char* s) { return QString::fromUtf8(s); };
    ExpectRefused({
        {{S("summary"), S("--csv"), a, b}, 2, "a.txt\" is a recording; it is not replaced"},  // summary --csv *.txt
        {{S("export"), a, a}, 2, "is also an input of this command"},
        {{S("export"), a, link}, 2, "is also an input of this command"},
        {{S("export"), a, mp}, 2, "is a multi-point file"},
        {{S("kml"), a, gpx, gpx}, 2, "is also an input of this command"},
        {{S("kml"), a, gpx, b}, 2, "is a recording"},
        {{S("save"), a, around}, 2, "is also an input of this command"},
        {{S("convert"), a, gpx, S("--nt-mg")}, 2, "is a GPX track"},
        {{S("report"), a, report, S("--remarks"), report}, 2, "is also an input of this command"},
        {{S("config"), b}, 2, "is a recording"},
        {{S("value-table"), a, S("--multipoint"), mp}, 2, "is a multi-point file"},
    });
    for (const QString& kept : {a, b}) EXPECT_EQ(ReadAll(kept), ReadAll(Demo())) << kept.toStdString();
    EXPECT_EQ(ReadAll(gpx), ReadAll(DemoGpx()));
    // A recording may still replace a recording, and "-" is standard output.
    EXPECT_EQ(Cli({S("save"), a, b}).code, 0);
    const Result toStdout = Cli({S("export"), a, S("-")});
    EXPECT_EQ(toStdout.code, 0);
    EXPECT_TRUE(toStdout.out.startsWith("Time"));
}

// A channel named by the non-character U+FFFE (valid UTF-8 bytes, no character XML may hold) and
// a comment that decodes to C1 control characters: the SVG, the workbook, the KML and the ODT
// stay well formed (the SVG and the workbook were not).
TEST(CliInputs, NonCharactersStayOutOfEveryXmlDocument) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    QByteArray log =
        "BB Date;\"X\xef\xbf\xbe"
        "Y\";Z;User\n";
    for (int i = 0; i < 20; ++i) {
        log += "17.10.2012 11:40:" + QByteArray::number(10 + i) + ",0;" + QByteArray::number(i % 5) + ";2;";
        if (i == 4) log += "C\xed\xa0\x80 \xef\xbf\xbf";
        log += '\n';
    }
    const QString path = kavtest::WriteFile(tmp, QStringLiteral("nonchar.txt"), log);
    const QString gpx = dir + QStringLiteral("/t.gpx");
    QFile::copy(DemoGpx(), gpx);
    const QString svg = dir + QStringLiteral("/o.svg"), kml = dir + QStringLiteral("/o.kml");
    ASSERT_EQ(Cli({QStringLiteral("graph"), path, svg, QStringLiteral("--show"), QStringLiteral("all")}).code, 0);
    EXPECT_EQ(XmlProblem(ReadAll(svg)), "");
    ASSERT_EQ(Cli({QStringLiteral("kml"), path, gpx, kml}).code, 0);
    EXPECT_EQ(XmlProblem(ReadAll(kml)), "");
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip missing";
    for (const char* name : {"o.xlsx", "o.odt"}) {
        const QString out = dir + u'/' + QLatin1String(name);
        const Result r = QString::fromLatin1(name).endsWith(u"xlsx")
                             ? Cli({QStringLiteral("export"), path, out})
                             : Cli({QStringLiteral("report"), path, out, QStringLiteral("--show"), QStringLiteral("all")});
        ASSERT_EQ(r.code, 0) << name << ": " << r.err.toStdString();
        QProcess list;
        list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), out});
        list.waitForFinished(60000);
        for (const QByteArray& part : list.readAllStandardOutput().split('\n')) {
            if (part.endsWith(".xml")) {
                EXPECT_EQ(XmlProblem(Unzipped(out, part.constData())), "") << name << " " << part.constData();
            }
        }
    }
}
