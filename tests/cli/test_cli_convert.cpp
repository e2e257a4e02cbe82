// kavsoft-cli convert: each channel operation, written with Save and read back.
#include "tests/cli/clirun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace clitest;

namespace {

// Two nT channels, one in mG, one in mV and one in V/m, three samples.
QString Fixture(const QTemporaryDir& dir) {
    // The letters before "Date" give the units in channel order: B for nT, b for mG, U for mV, E
    // for V/m. The channels have the numbers 0 to 4, so an added one becomes 5. Numbers carry a
    // decimal comma, as in 0,5.
    return kavtest::WriteFile(dir, S("in.txt"),
                              "BBbUE Date;X;Y;G;U;E;User\n"
                              "05.03.2012 14:22:51,0;250;3;1;1500;3;\n"
                              "05.03.2012 14:22:52,0;1;4;2;-200;4;\n"
                              "05.03.2012 14:22:53,0;100;0;3;0,5;5;\n");
}

// The channels of a written file as info reads them.
QJsonArray Channels(const QString& path) {
    // Without --samples the Values arrays that the tests compare would not be asked for.
    const Result r = Cli({S("info"), path, S("--samples")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.json()[S("Channels")].toArray();
}

QJsonArray Values(const QJsonValue& channel) { return channel.toObject()[S("Values")].toArray(); }

}  // namespace

// Without --channel the operation works on channel 0. The formula 2,0,1,0 turns 3 into 2 * 3^2 + 1
// = 19. HF drops the sign: -200 mV gives 2 with 1,0 and 400000 with 6,1. The sum is the root of
// the squares: X = 1 and Y = 4 give sqrt(17) = 4.1231. For kA/m the unit text stays empty, and the
// unit is seen in the name alone.
TEST(CliConvert, EachOperation) {
    QTemporaryDir dir;
    const QString in = Fixture(dir), out = dir.filePath(S("out.txt"));
    struct Case {
        QStringList args;
        int channel;  // the changed or added channel in OUT
        const char* name;
        const char* unit;
        QJsonArray values;
    } cases[] = {
        {{S("--nt-mg")}, 0, "X", "mG", {2.5, 0.01, 1}},
        {{S("--nt-mg"), S("--channel"), S("2")}, 2, "G", "nT", {100, 200, 300}},
        {{S("--formula"), S("2,0,1,0"), S("--unit"), S("V/m"), S("--channel"), S("4")}, 5, "E in V/m", "V/m", {19, 33, 51}},
        {{S("--formula"), S("0,1,0,0"), S("--unit"), S("kA/m")}, 5, "X in kA/m", "", {250, 1, 100}},
        {{S("--hf"), S("1,0"), S("--channel"), S("3")}, 5, "HF", "uW/m^2", {15, 2, 0.005}},
        {{S("--hf"), S("6,1"), S("--channel"), S("3")}, 5, "HF", "uW/m^2", {3000000, 400000, 1000}},
        {{S("--sum"), S("0,1")}, 5, "X Y", "nT", {250.01799, 4.1231055, 100}},
    };
    for (const Case& c : cases) {
        const std::string what = c.args.join(u' ').toStdString();
        // Without this, a run that exits 0 but writes nothing would be judged by the file of the
        // case before.
        QFile::remove(out);
        const Result r = Cli(QStringList{S("convert"), in, out} + c.args);
        ASSERT_EQ(r.code, 0) << what << "\n" << r.err.toStdString();
        const QJsonArray ch = Channels(out);
        ASSERT_GT(ch.size(), c.channel) << what;
        // Channel 5 stands for an added channel, which makes six; a lower number means that the
        // channel was changed in place and there are still five.
        EXPECT_EQ(ch.size(), c.channel == 5 ? 6 : 5) << what;
        const QJsonObject k = ch[c.channel].toObject();
        EXPECT_EQ(k[S("Name")].toString(), S(c.name)) << what;
        EXPECT_EQ(k[S("UnitText")].toString(), S(c.unit)) << what;
        const QJsonArray v = Values(k);
        ASSERT_EQ(v.size(), 3) << what;
        // The tolerance is a thousandth of the value plus 1e-6, as the values run from 0.005 to
        // 3000000: about 0.000006 at one end and 3000 at the other.
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(v[j].toDouble(), c.values[j].toDouble(), 1e-3 * std::abs(c.values[j].toDouble()) + 1e-6) << what;
    }
}

TEST(CliConvert, RefusedOperationsWriteNothing) {
    QTemporaryDir dir;
    const QString in = Fixture(dir), out = dir.filePath(S("out.txt"));
    // Cases without --channel meet channel 0, which is in nT: that is why --hf 0,0 is refused
    // there. Status 1 means that the log does not allow the operation, 2 that the arguments are
    // wrong whatever the log holds.
    ExpectRefused({
        {{S("convert"), in, out, S("--sum"), S("0,2")}, 1, "Only channels with the same unit can be added"},
        {{S("convert"), in, out, S("--sum"), S("0,2"), S("--lang"), S("de")},
         1,
         "Es können nur Kanäle mit gleichen Einheiten summiert werden."},
        {{S("convert"), in, out, S("--nt-mg"), S("--channel"), S("4")}, 1, "offers no nT/mG conversion"},
        {{S("convert"), in, out, S("--hf"), S("0,0")}, 1, "offers no HF conversion"},
        {{S("convert"), in, out, S("--formula"), S("1,0,0,0"), S("--unit"), S("V/m"), S("--channel"), S("3")},
         1,
         "offers no formula conversion"},
        {{S("convert"), in, out, S("--formula"), S("1e300,0,0,0"), S("--unit"), S("V/m")},
         1,
         "Invalid floating point operation"},
        {{S("convert"), in, out, S("--nt-mg"), S("--channel"), S("9")}, 1, "no channel 9"},
        {{S("convert"), in, out, S("--sum"), S("0,7")}, 1, "no channel 7"},
        {{S("convert"), in, out}, 2, "exactly one of"},
        {{S("convert"), in, out, S("--nt-mg"), S("--sum"), S("all")}, 2, "exactly one of"},
        {{S("convert"), in, out, S("--formula"), S("1,2,x,4"), S("--unit"), S("V/m")}, 2, "not four numbers"},
        {{S("convert"), in, out, S("--formula"), S("1,2,3"), S("--unit"), S("V/m")}, 2, "not four numbers"},
        {{S("convert"), in, out, S("--formula"), S("1,2,3,4")}, 2, "go together"},
        {{S("convert"), in, out, S("--hf"), S("7,0")}, 2, "RANGE 0..6"},
        {{S("convert"), in, out, S("--hf"), S("1,2")}, 2, "VOLTS 0..1"},
        {{S("convert"), in, out, S("--sum"), S("a,b")}, 2, "not a channel list"},
        {{S("convert"), in, S("--nt-mg")}, 2, "expected 2 argument(s)"},
    });
    // Checked before the next step creates the file; none of the cases above may have left one.
    EXPECT_FALSE(QFile::exists(out));

    // An existing OUT stays as it was when the operation is refused.
    kavtest::WriteFile(dir, S("out.txt"), "keep me");
    // "all" takes in nT, mG, mV and V/m together, so the sum fails on its units after IN has been
    // read.
    EXPECT_EQ(Cli({S("convert"), in, out, S("--sum"), S("all")}).code, 1);
    EXPECT_EQ(ReadAll(out), QByteArray("keep me"));
    // The two files are in.txt and out.txt.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left
}
