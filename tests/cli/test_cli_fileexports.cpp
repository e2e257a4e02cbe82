// kavsoft-cli picture commands in their three formats, and export of the values for spreadsheets.
#include "tests/cli/clirun.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace clitest;

namespace {

// Runs the program as a separate command and judges it by exit code, message and the bytes it
// leaves on disk. Pictures are recognised by markers of their format. Exported text is split by a
// small parser that honours quotes and is compared with the JSON that the info command prints for
// the same recording. An unreadable output comes back as empty bytes, so a missing file fails the
// content checks that follow.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The items of one line, quotes removed (no line breaks inside items here).
QStringList Items(const QString& line, QChar separator) {
    // Starting with one empty item keeps last() valid, so an empty line gives one item and a
    // trailing separator gives an empty last one.
    QStringList items(1);
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            // Inside quotes a doubled quote stands for one literal quote, and ++i skips its second
            // half: "a""b" becomes a"b.
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') items.last() += line[++i];
            else quoted = !quoted;
        } else if (c == separator && !quoted) {
            items << QString();
        } else {
            items.last() += c;
        }
    }
    return items;
}

}  // namespace

TEST(CliExports, PictureFormatsByTheExtension) {
    QTemporaryDir dir;
    const QStringList commands[] = {{S("graph"), Demo(), S("--show"), S("all")},
                                    {S("copy-all"), Demo()},
                                    {S("histograms"), Demo(), S("--show"), S("0,3")},
                                    {S("mp-chart"), kavtest::ExamplePath("demo.9PM")},
                                    {S("mp-chart"), kavtest::ExamplePath("demo.4PM"), S("--single"), S("1")}};
    for (const QStringList& cmd : commands) {
        // The capitals in PDF check that the case of the extension does not matter.
        for (const char* ext : {"svg", "PDF"}) {
            const QString out = dir.filePath(S("out.") + QLatin1String(ext));
            const Result r = Cli(QStringList(cmd) << out);
            const std::string what = cmd.first().toStdString() + " " + ext;
            ASSERT_EQ(r.code, 0) << what << "\n" << r.err.toStdString();
            const QByteArray bytes = ReadFile(out);
            if (ext[0] == 's') {
                EXPECT_TRUE(bytes.contains("<svg")) << what;
                EXPECT_TRUE(bytes.contains("</text>")) << what;
            } else {
                EXPECT_TRUE(bytes.startsWith("%PDF-")) << what;
            }
            // The next command writes to the same name, so a file left here could pass for its
            // output.
            QFile::remove(out);
        }
        ExpectRefused({{QStringList(cmd) << dir.filePath(S("out.jpg")), 2, "PNG, SVG or PDF"}});
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << "nothing left behind";
}

// The file holds the view's samples of the shown channels with the values the loader read.
TEST(CliExports, ValuesOfTheViewForSpreadsheets) {
    QTemporaryDir dir;
    const QString out = dir.filePath(S("values.csv"));
    const Result info = Cli({S("info"), Demo(), S("--samples")});
    ASSERT_EQ(info.code, 0);
    const QJsonArray channels = info.json()[S("Channels")].toArray();
    const QJsonArray times = info.json()[S("TimeAxis")].toArray();

    // Each case pairs options with the expected layout. Samples 10 to 19 inclusive make 10 lines,
    // --show 4,0 still gives X before E, and --all-samples overrides --from and --to, so the third
    // case starts at sample 0 again.
    struct Case {
        QStringList options;
        QString header;  // the first line
        int lines;       // data lines
        int from;        // first sample written
        QChar separator, decimal;
    } cases[] = {
        {{},
         S("Time;\"X [nT]\";\"Y [nT]\";\"Z [nT]\";\"Total [nT]\";\"E [V/m]\";\"U Körper [mV]\";Comment"),
         int(times.size()),
         0,
         u';',
         u','},
        {{S("--show"), S("4,0"), S("--from"), S("10"), S("--to"), S("19"), S("--separator"), S("tab"), S("--decimal"),
          S("point")},
         S("Time\t\"X [nT]\"\t\"E [V/m]\"\tComment"),
         10,
         10,
         u'\t',
         u'.'},
        {{S("--from"), S("10"), S("--to"), S("19"), S("--all-samples"), S("--show"), S("5"), S("--separator"), S("comma")},
         S("Time,\"U Körper [mV]\",Comment"),
         int(times.size()),
         0,
         u',',
         u','},
    };
    for (const Case& c : cases) {
        const Result r = Cli(QStringList{S("export"), Demo(), out} + c.options);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // The file ends with a line break, so the last piece of the split must be empty; it is
        // taken off before lines are counted.
        QStringList lines = QString::fromUtf8(ReadFile(out)).split(S("\r\n"));
        ASSERT_EQ(lines.takeLast(), QString());
        ASSERT_EQ(lines.size(), c.lines + 1);
        EXPECT_EQ(lines[0], c.header);
        // The first data line: the time stamp and each column's value as the loader read it.
        const QStringList header = Items(lines[0], c.separator);
        const QStringList items = Items(lines[1], c.separator);
        ASSERT_EQ(items.size(), header.size());
        EXPECT_EQ(items[0], times[c.from].toString());
        // The first column is the time and the last the comment, so only the channels in between
        // are compared.
        for (qsizetype k = 1; k + 1 < header.size(); ++k) {
            const QString name = header[k].section(u' ', 0, 0);
            for (const auto& ch : channels) {
                if (ch.toObject()[S("DisplayName")].toString().section(u' ', 0, 0) != name) continue;
                QString cell = items[k];
                cell.replace(c.decimal, u'.');
                // Both sides are narrowed to float and must be equal without tolerance, so the
                // export has to write enough digits to give back the value that was read.
                EXPECT_EQ(cell.toFloat(), float(ch.toObject()[S("Values")].toArray()[c.from].toDouble()))
                    << name.toStdString();
            }
        }
    }

    // Code 2 stands for wrong usage, code 1 for a well-formed command that fails on its data or on
    // the file system.
    ExpectRefused({
        {{S("export"), Demo(), out, S("--separator"), S("pipe")}, 2, "--separator"},
        {{S("export"), Demo(), out, S("--decimal"), S("dot")}, 2, "--decimal"},
        {{S("export"), Demo(), out, S("--time"), S("utc")}, 2, "--time"},
        {{S("export"), Demo()}, 2, "expected 2 argument"},
        {{S("export"), Demo(), out, S("--show"), S("9")}, 1, "no channel 9"},
        {{S("export"), Demo(), dir.filePath(S("missing/values.csv"))}, 1, "No such file or directory"},
    });
}
