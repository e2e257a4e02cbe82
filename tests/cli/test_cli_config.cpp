/*
 * Runs the built program's config and presets commands in temporary folders and checks exit
 * status, messages, JSON and the bytes left on disk. A test lays out presets files and often an
 * existing CONFIG.KAV, calls the program, and compares the result with Expected(), which builds
 * the same settings through the core library. The clock is stored in the file, so runs compared
 * byte for byte pass kClock. Several tests reuse one output file from run to run, which makes the
 * order of their steps part of the test.
 */
#include "tests/cli/clirun.h"

#include "core/config/configkav.h"
#include "core/config/presets.h"
#include "core/model/datetime.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using clitest::Cli;
using clitest::ReadAll;

namespace {

// Has to name the same moment as the fields given to EncodeDateTime in Expected(); change both
// together, or the byte comparisons fail.
const char* const kClock = "2024-05-17 12:34:56";

// The bytes the window writes for these values and the clock above.
QByteArray Expected(const std::array<int, kav::kSettingCount>& values, bool expert, const QByteArray& existing = {}) {
    // The program's file and this one come from the same core code, so the comparison covers which
    // values, clock and kept records were chosen. The raw record bytes are looked at in
    // TimerRecordsNeedASwitchOn.
    kav::TConfigKAV c;
    c.SettingValues = values;
    c.ClockTime = kav::EncodeDateTime({2024, 5, 17, 12, 34, 56, 0});
    return c.FileBytes(existing, expert);
}

}  // namespace

TEST(CliConfig, WritesTheFactorySettingsPresetsAndChanges) {
    QTemporaryDir dir;
    const QString out = dir.filePath("CONFIG.KAV");
    const auto factory = kav::FactoryPreset().SettingValues;

    // The folder holds no KAVsoft.ini yet and the configuration folder is an empty one, so this
    // run has nothing but the factory setting to start from.
    clitest::Result r = Cli({"config", out, "--clock", kClock}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(out), Expected(factory, false));

    // A stored preset by name, then --set on top (a later one wins); the 0xA0 records stay.
    kav::TPreset mine = kav::FactoryPreset();
    mine.Name = "My preset";
    mine.ID1 = 5;
    mine.ID2 = 6;
    mine.SettingValues[5] = 0;
    kavtest::WriteFile(dir, "KAVsoft.ini", kav::PresetToLine(mine).toUtf8() + "\n");
    // One 16-byte record whose byte 11 is 0xa0, the mark of a record to keep. The "xyz" appended
    // below is a tail shorter than a record; Expected() is given the record without it, so the
    // tail must be gone afterwards.
    const QByteArray kept = QByteArray::fromHex("0102030405060708090a0ba00c0d0e0f");
    kavtest::WriteFile(dir, "CONFIG.KAV", kept + "xyz");
    r = Cli({"config", out, "--preset", "My preset", "--set", "eMesMagFlussd=mG", "--set", "eHochpass=16", "--set",
             "eHochpass=5", "--clock", kClock},
            dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Texts are stored as numbers of their own: mG becomes 1 in setting 1, and the later
    // eHochpass=5 becomes 0 in setting 4. Setting 5 keeps the preset's 0.
    auto values = mine.SettingValues;
    values[1] = 1;
    values[4] = 0;
    EXPECT_EQ(ReadAll(out), Expected(values, false, kept));

    // The expert page: without a preset of its own its settings are 0; numbers by value.
    r = Cli({"config", out, "--expert", "--set", "etemp275=300", "--set", "13=1 s", "--clock", kClock, "--presets",
             dir.filePath("KAVsoft.ini")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Back to the factory values: KAVsoft.ini still holds "My preset", but it was not named this
    // time. 300 is stored as it is, while "1 s" is stored as 10. The kept record has now survived
    // two runs.
    values = factory;
    values[20] = 300;
    values[13] = 10;
    EXPECT_EQ(ReadAll(out), Expected(values, true, kept));
}

TEST(CliConfig, SetNamesASettingByKeyNumberOrDeviceNumber) {
    QTemporaryDir dir;
    const QString out = dir.filePath("CONFIG.KAV");
    // This run gets no working folder, so an empty presets file is named to keep any default
    // presets file from changing the start values.
    const QString presets = kavtest::WriteFile(dir, "p.ini", "");
    // Settings 8 and 13 share their key, 8 and 15 their device number.
    const clitest::Result r = Cli({"config", out, "--expert", "--set", "8=maximum", "--set", "264=10", "--set",
                                   "eXYZsbew=peak", "--set", "280=off", "--clock", kClock, "--presets", presets});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Each setting is named in a way that is unique to it: 8 shares both its key and its device
    // number, so its setting number is left; 13 is reached by device number 264, 15 by its key
    // eXYZsbew, and 5 by device number 280.
    auto values = kav::FactoryPreset().SettingValues;
    values[8] = 1;
    values[13] = 10;
    values[15] = 1;
    values[5] = 0;
    EXPECT_EQ(ReadAll(out), Expected(values, true));

    // A shared name is refused rather than applied to one of its settings, and the message offers
    // the same value under a setting number (--set 8=1). 263 lies between 256 and 283 and is
    // refused all the same, so the device numbers have gaps.
    clitest::ExpectRefused({
        {{"config", out, "--expert", "--set", "eLogMitMax=maximum"}, 2, "settings 8 (eLogMitMax, device number 270) and 13"},
        {{"config", out, "--expert", "--set", "eLogMitMax=1"}, 2, "--set 8=1"},
        {{"config", out, "--expert", "--set", "270=1"}, 2, "settings 8 (eLogMitMax, device number 270) and 15"},
        {{"config", out, "--expert", "--set", "0=1"}, 2, "a setting number (1 to 27)"},
        {{"config", out, "--expert", "--set", "263=1"}, 2, "a device number (256 to 283)"},
        {{"config", out, "--set", "8=maximum"}, 2, "--expert"},
    });
}

TEST(CliConfig, PresetValuesOutOfRangeAreRefusedAsSetValuesAre) {
    QTemporaryDir dir;
    const QByteArray old = "old content";
    const QString out = kavtest::WriteFile(dir, "CONFIG.KAV", old);
    // The "apo" and "unit" presets count when --preset names them; the last run of this test exits
    // 0 although both stand in the file. The "temp" preset belongs to the expert page and is taken
    // there without being named.
    const QString presets = kavtest::WriteFile(dir, "p.ini",
                                               "NAME=apo,PAGE=gereinst,ID1=1,ID2=2,eAPO=200\n"
                                               "NAME=unit,PAGE=gereinst,ID1=1,ID2=2,eMesMagFlussd=65535\n"
                                               "NAME=temp,PAGE=intern,ID1=1,ID2=2,etemp275=70000\n");
    clitest::ExpectRefused({
        {{"config", out, "--preset", "apo", "--presets", presets}, 1, "eAPO=200: the value must lie between -1 and 3"},
        {{"config", out, "--preset", "unit", "--presets", presets},
         1,
         "eMesMagFlussd=65535: the value must lie between -1 and 1"},
        // The expert page starts with its first preset.
        {{"config", out, "--expert", "--presets", presets}, 1, "etemp275=70000: the value must lie between -1 and 65535"},
        {{"config", out, "--expert", "--set", "20=70000", "--presets", kavtest::WriteFile(dir, "empty.ini", "")},
         1,
         "etemp275=70000: the value must lie between -1 and 65535"},
    });
    // Has to come before the next run, which succeeds and replaces the old content.
    EXPECT_EQ(ReadAll(out), old);
    // Without --expert that page is not written, so its presets do not matter.
    EXPECT_EQ(Cli({"config", out, "--presets", presets}).code, 0);
}

TEST(CliConfig, InputsThatAreNoRegularFilesAreRefusedWithoutHanging) {
    QTemporaryDir dir;
    // Nothing ever opens the other end, so a plain open for reading would block until the time
    // limit in Cli() ends the run as a failure.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    // Reading /dev/zero never reaches an end. Going through a link shows that the target's kind
    // counts, not the name in the folder.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.KAV")));
    QByteArray big;
    // 65537 records of 16 bytes are 1048592 bytes, one record more than 1 MiB. The records are of
    // the kind that is kept, so the size is what gets the file refused.
    for (int i = 0; i < (1 << 20) / 16 + 1; ++i) big += QByteArray::fromHex("0102030405060708090a0ba00c0d0e0f");
    const QString bigFile = kavtest::WriteFile(dir, "BIG.KAV", big);
    clitest::ExpectRefused({
        {{"config", dir.filePath("zero.KAV"), "--presets", dir.filePath("fifo")}, 1, "is not a regular file"},
        {{"config", dir.filePath("zero.KAV")}, 1, "zero.KAV\" is not a regular file"},
        {{"config", dir.filePath("fifo")}, 1, "fifo\" is not a regular file"},
        {{"config", bigFile}, 1, "larger than 1 MB"},
        {{"presets", "--presets", dir.filePath("zero.KAV")}, 1, "is not a regular file"},
    });
    EXPECT_EQ(ReadAll(bigFile), big);

    // A default presets file that is none is told; the factory setting is used.
    ASSERT_TRUE(QFile::rename(dir.filePath("fifo"), dir.filePath("KAVsoft.ini")));
    // The same FIFO that was refused with status 1 when named by --presets is now found as the
    // default file: the run goes on with status 0, and the message becomes a warning.
    clitest::Result r = Cli({"presets"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.json().value("Presets").toArray().size(), 1);
    EXPECT_TRUE(r.err.contains("KAVsoft.ini\" is not a regular file")) << r.err.toStdString();
    r = Cli({"config", "OUT.KAV", "--clock", kClock}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(dir.filePath("OUT.KAV")), Expected(kav::FactoryPreset().SettingValues, false));
}

TEST(CliConfig, TimerRecordsNeedASwitchOn) {
    QTemporaryDir dir;
    const QString out = dir.filePath("CONFIG.KAV");
    // A switch-off time alone is accepted but adds no record: the file has the 8 records of a run
    // without a timer.
    clitest::Result r = Cli({"config", out, "--clock", kClock, "--switch-off", "2030-01-02 03:04:05", "--presets",
                             kavtest::WriteFile(dir, "p.ini", "")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(out).size(), 8 * 16);
    r = Cli({"config", out, "--clock", kClock, "--switch-on", "2030-01-02 02:53:20", "--switch-off", "2030-01-02 03:04:05",
             "--presets", dir.filePath("p.ini")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QByteArray b = ReadAll(out);
    ASSERT_EQ(b.size(), 12 * 16);
    // Record n starts at n * 16, with its mark in byte 11. The last four bytes are the switch-on
    // time, low byte first: 0x5e0eaca0 = 1578020000 seconds from 1980-01-01 00:00:00 to 2030-01-02
    // 02:53:20.
    EXPECT_EQ(b.mid(7 * 16, 16).toHex(' '), QByteArray::fromHex("0000000000000000000000 10 a0ac0e5e").toHex(' '));
    EXPECT_EQ(quint8(b[8 * 16 + 11]), 0x20);
}

TEST(CliConfig, RefusedInputLeavesTheFileAlone) {
    QTemporaryDir dir;
    const QByteArray old = "old content";
    const QString out = kavtest::WriteFile(dir, "CONFIG.KAV", old);
    const QString presets = kavtest::WriteFile(dir, "p.ini", "");
    // 2116-02-07 06:28:15 is 1980-01-01 plus 2^32 - 1 seconds, the last time that fits the four
    // bytes. Status 1 stands for a readable value or file that is refused, 2 for a command line
    // that cannot be understood, such as month 13 or an unknown key.
    clitest::ExpectRefused({
        {{"config", out, "--clock", "2117-01-01 00:00:00", "--presets", presets}, 1, "2116-02-07 06:28:15"},
        {{"config", out, "--switch-on", "2200-01-01 00:00:00", "--presets", presets}, 1, "2116-02-07 06:28:15"},
        {{"config", out, "--expert", "--set", "etemp275=70000", "--presets", presets}, 1, "between -1 and 65535"},
        {{"config", out, "--set", "eAPO=4", "--presets", presets}, 1, "between -1 and 3"},
        {{"config", out, "--preset", "nobody", "--presets", presets}, 1, "no preset named"},
        {{"config", out, "--presets", dir.filePath("missing.ini")}, 1, "no such presets file"},
        {{"config", out, "--clock", "2024-13-01 00:00:00"}, 2, "--clock"},
        {{"config", out, "--set", "eFoo=1"}, 2, "eFoo=1"},
        {{"config", out, "--set", "eAPO=often"}, 2, "6015"},
        {{"config", out, "--set", "eLog3d=mag"}, 2, "--expert"},
        {{"config"}, 2, "expected 1 argument"},
    });
    // One check after the whole list is enough, as the cases share this file and a write by any of
    // them would show.
    EXPECT_EQ(ReadAll(out), old);
}

TEST(CliPresets, ListsTheFactoryPresetFirstAndSkipsBadLines) {
    QTemporaryDir dir;
    kav::TPreset mine = kav::FactoryPreset();
    mine.Name = "Flat, \"upstairs\"";
    mine.ID1 = 1;
    mine.ID2 = 2;
    const QByteArray text = kav::PresetToLine(mine).toUtf8() +
                            "\nNAME=x,PAGE=NIX,ID1=3,ID2=4\nbroken \"line\n"
                            "NAME=Other,PAGE=gereinst,ID1=21,ID2=22,eMesMagFlussd=mG,eAPO=3005,eExtra284=1\n";
    kavtest::WriteFile(dir, "KAVsoft.ini", text);
    const clitest::Result r = Cli({"presets"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray list = r.json().value("Presets").toArray();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].toObject().value("Name").toString(), "Factory Setting");
    // Settings are numbered from 1 to 27, and the array is indexed by that number, which makes 28
    // entries with index 0.
    EXPECT_EQ(list[0].toObject().value("SettingValues").toArray().size(), 28);
    EXPECT_EQ(list[0].toObject().value("SettingValues").toArray()[4].toInt(), 3);
    EXPECT_EQ(list[1].toObject().value("Name").toString(), mine.Name);
    EXPECT_EQ(list[1].toObject().value("ID2").toInt(), 2);
    EXPECT_EQ(list[2].toObject().value("PageKind").toInt(), 0);  // deleted presets are listed
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(":3:")) << r.err.toStdString();
    // A preset with an item that names no setting is listed; the item is told.
    EXPECT_EQ(list[3].toObject().value("Name").toString(), "Other");
    EXPECT_EQ(list[3].toObject().value("SettingValues").toArray()[5].toInt(), 3);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(":4: item \"eExtra284=1\"")) << r.err.toStdString();

    // The older file is read when KAVsoft.ini is missing.
    QTemporaryDir other;
    kavtest::WriteFile(other, "KAVset.set", kav::PresetToLine(mine).toUtf8());
    EXPECT_EQ(Cli({"presets"}, other.path()).json().value("Presets").toArray().size(), 2);
    EXPECT_EQ(
        Cli({"presets", "--lang", "de"}, other.path()).json().value("Presets").toArray()[0].toObject().value("Name").toString(),
        "Werkseinstellung");

    // Without a file in the working folder, the one in the user's configuration folder is read.
    QTemporaryDir empty, config;
    ASSERT_TRUE(QDir(config.path()).mkpath("KAVsoft"));
    kavtest::WriteFile(config, "KAVsoft/KAVsoft.ini", kav::PresetToLine(mine).toUtf8());
    // Cli() applies extra items after its own defaults, so this folder replaces the empty
    // configuration folder.
    const clitest::Result fromUser = Cli({"presets"}, empty.path(), {"XDG_CONFIG_HOME=" + config.path()});
    ASSERT_EQ(fromUser.json().value("Presets").toArray().size(), 2) << fromUser.err.toStdString();
    EXPECT_EQ(fromUser.json().value("Presets").toArray()[1].toObject().value("Name").toString(), mine.Name);
}
