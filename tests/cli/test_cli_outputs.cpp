// The JSON and KML outputs are written while they are produced; their bytes are those the
// commands wrote when each document was built whole in memory (QJsonDocument, a KML node list).
// The expected results were made by that earlier build: files under data/outputs, and for the
// larger outputs of the demo recording their SHA-256. The KML files were made again when the
// positions came to follow the five-point curve and the heights the values as logged (every
// coordinate within 6e-6 degrees of the earlier ones, every height the same float).
#include "tests/cli/clirun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

using namespace clitest;

namespace {

struct Expected {
    QStringList args;
    const char* dir;       // working directory: "io" (tests/data/io) or "examples"
    const char* file;      // expected bytes in data/outputs, or
    const char* sha256;    // their hash
    const char* kmlOut;    // the KML file the command writes (its bytes are compared, not stdout)
};

QString DirOf(const char* which) {
    return QLatin1String(which) == QLatin1String("examples") ? QStringLiteral(KAV_EXAMPLES_DIR)
                                                              : kavtest::DataPath(QStringLiteral("io"));
}

}  // namespace

TEST(CliOutputs, SameBytesAsTheWholeDocumentWriters) {
    QTemporaryDir tmp;
    const QString kml = tmp.filePath(QStringLiteral("out.kml"));
    const QString demo = QStringLiteral("../../../examples/demo.txt");
    const Expected cases[] = {
        {{QStringLiteral("info"), QStringLiteral("outputs.txt")}, "io", "info_outputs.json", nullptr, nullptr},
        {{QStringLiteral("info"), QStringLiteral("outputs.txt"), QStringLiteral("--samples")}, "io", "info_samples_outputs.json", nullptr, nullptr},
        {{QStringLiteral("stats"), QStringLiteral("outputs.txt"), QStringLiteral("--all")}, "io", "stats_all_outputs.json", nullptr, nullptr},
        {{QStringLiteral("summary"), QStringLiteral("--json"), QStringLiteral("outputs.txt"), demo, QStringLiteral("bad_date.txt"),
          QStringLiteral("header_example.txt")}, "io", "summary.json", nullptr, nullptr},
        {{QStringLiteral("mp-info"), QStringLiteral("mixed.9PM")}, "examples", "mp_mixed9.json", nullptr, nullptr},
        {{QStringLiteral("mp-info"), QStringLiteral("demo.9PM")}, "examples", nullptr,
         "f10d8dddebf5a7dda2b8fd82cbb239ba70efd817879bb460eabc602ed011d1e3", nullptr},
        {{QStringLiteral("info"), QStringLiteral("demo.txt"), QStringLiteral("--samples")}, "examples", nullptr,
         "df89669d65a251f5df5c9365222a5d1a47f2acdadc076ff9f552a9ea3f254416", nullptr},
        {{QStringLiteral("stats"), QStringLiteral("demo.txt"), QStringLiteral("--all")}, "examples", nullptr,
         "fb5dffe60ec429795cd2ea355df254f5dd1c237ae4a8d6017287bf42010df4d4", nullptr},
        {{QStringLiteral("kml"), QStringLiteral("outputs.txt"), QStringLiteral("outputs.gpx"), kml}, "io", "outputs.kml", nullptr, "kml"},
        {{QStringLiteral("kml"), QStringLiteral("outputs.txt"), QStringLiteral("outputs.gpx"), kml, QStringLiteral("--value"),
          QStringLiteral("avg"), QStringLiteral("--step"), QStringLiteral("1"), QStringLiteral("--scaling"), QStringLiteral("10"),
          QStringLiteral("--channels"), QStringLiteral("shown"), QStringLiteral("--show"), QStringLiteral("1,2")},
         "io", "outputs_avg.kml", nullptr, "kml"},
        {{QStringLiteral("kml"), QStringLiteral("demo.txt"), QStringLiteral("demo.gpx"), kml}, "examples", nullptr,
         "b1dcaac41bfd7bfdf12ec2a7266eaafd3ce968eb65f5df2f435fcf2043685bcb", "kml"},
    };
    for (const Expected& c : cases) {
        const std::string what = c.args.join(u' ').toStdString();
        QFile::remove(kml);
        const Result r = Cli(c.args, DirOf(c.dir));
        // summary exits 1 for its unreadable file; everything else succeeds.
        EXPECT_EQ(r.code, c.args[0] == u"summary" ? 1 : 0) << what << "\n" << r.err.toStdString();
        const QByteArray got = c.kmlOut ? ReadAll(kml) : r.out;
        if (c.file) {
            const QByteArray expected = ReadAll(kavtest::DataPath(QStringLiteral("outputs/") + QLatin1String(c.file)));
            ASSERT_FALSE(expected.isEmpty()) << c.file;
            EXPECT_EQ(got, expected) << what;
        } else {
            EXPECT_EQ(QCryptographicHash::hash(got, QCryptographicHash::Sha256).toHex(), QByteArray(c.sha256))
                << what << " (" << got.size() << " bytes)";
        }
    }
}
