/*
 * Checks how a configuration record becomes the bytes of a card file, made of 16-byte records with
 * a little-endian number at the start and the record type in byte 11. The table and clock tests
 * pin the setting numbers, option keys and second counts that the expected bytes rest on.
 * DefaultConfig then feeds FileBytes, which builds the new records, and WriteToFile, which puts
 * the 0xA0 records of the file already there in front of them. The remaining tests cover writes
 * that must leave the old file alone and the choice of the card's directory.
 */
#include "core/config/configkav.h"
#include "core/config/presets.h"
#include "core/model/datetime.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace kav;

namespace {

// Blanks only make the bytes readable. fromHex skips characters that are not hex digits without an
// error, so a typing slip shifts the digits after it.
QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

using kavtest::ReadAll;

// The record the window fills when saved untouched: the factory preset, clock 2024-05-17 12:34:56.
TConfigKAV DefaultConfig() {
    // The switch times keep their defaults, so FileBytes adds no timer records until a test sets
    // them.
    TConfigKAV c;
    c.SettingValues = FactoryPreset().SettingValues;
    c.ClockTime = EncodeDateTime({2024, 5, 17, 12, 34, 56, 0});
    return c;
}

// A record of another type, a kept 0xA0 record and another one, to be read from a card file.
const QByteArray kKeptA = Hex("aa bb cc dd 01 02 03 04 05 06 07 a0 11 22 33 44");
// Differs from kKeptA in its payload, so that a swapped order shows in the comparison.
const QByteArray kKeptB = Hex("01 00 00 00 00 00 00 00 00 00 00 a0 00 00 00 01");
const QByteArray kOther = Hex("01 01 01 00 01 00 01 00 00 00 00 40 ff ff ff ff");

}  // namespace

TEST(ConfigTables, SizesKeysAndSharedNumbers) {
    EXPECT_EQ(SettingTable().size(), 28u);
    EXPECT_EQ(OptionTable().size(), 59u);
    // Every choice setting has options, every number setting none; options name choice settings only.
    for (int s = 1; s < kSettingCount; ++s) {
        const TSettingDef& d = SettingTable()[std::size_t(s)];
        EXPECT_EQ(OptionRowsOf(s).empty(), d.Kind == kKindNumber) << s;
        EXPECT_TRUE(d.Editable);
        EXPECT_LE(OptionRowsOf(s).size(), 13u);
    }
    // Two settings may share one device number, so the number alone does not identify a setting.
    EXPECT_EQ(SettingTable()[8].DeviceNumber, SettingTable()[15].DeviceNumber);
    // Without the expert page only groups 1 to 3 are written.
    std::vector<int> devicePage;
    // Starts at 0, unlike the loop above, so it also proves that entry 0 is not on the device
    // page.
    for (int s = 0; s < kSettingCount; ++s)
        if (PageKindOfSetting(s) == kPageDevice) devicePage.push_back(s);
    EXPECT_EQ(devicePage, (std::vector<int>{1, 2, 4, 5, 6, 7, 25}));
}

TEST(ConfigTables, Lookups) {
    EXPECT_EQ(OptionKey(13, 10), "1 s");
    // A value without an option of its own is shown as its plain number.
    EXPECT_EQ(OptionKey(13, 7), "7");
    EXPECT_EQ(OptionKey(3, 64), "-");
    EXPECT_EQ(OptionValue(5, "6015"), 2);
    // Unknown or empty text gives 0 without an error, whereas the malformed number 12abc below
    // throws.
    EXPECT_EQ(OptionValue(5, "x"), 0);
    EXPECT_EQ(OptionValue(5, ""), 0);
    EXPECT_EQ(OptionValue(13, "1 s"), 10);
    EXPECT_EQ(OptionValue(3, "-"), 64);  // the option key wins over the number rule
    EXPECT_EQ(OptionValue(20, "-1"), -1);
    EXPECT_EQ(OptionValue(20, "1234"), 1234);
    EXPECT_EQ(OptionValue(1, "MG"), 0);  // keys are case-sensitive
    EXPECT_THROW(OptionValue(20, "12abc"), KavError);
    // 99999999999 is beyond the 2147483647 that a 32-bit int holds and must not wrap.
    EXPECT_THROW(OptionValue(20, "99999999999"), KavError);
    EXPECT_EQ(SettingIndex("eLogMitMax"), 13);
    EXPECT_EQ(SettingIndex("eAPO"), 5);
    // 0 means not found. Setting names are case-sensitive, too.
    EXPECT_EQ(SettingIndex("eapo"), 0);
    EXPECT_EQ(SettingIndex("NAME"), 0);
    EXPECT_EQ(PageKindIndex("ALL"), -1);
    EXPECT_EQ(PageKindIndex("NIX"), 0);
    EXPECT_EQ(PageKindIndex("gereinst"), 1);
    EXPECT_EQ(PageKindIndex("intern"), 2);
    // An unknown kind gives 0, the same as NIX, so callers cannot tell the two apart.
    EXPECT_EQ(PageKindIndex("Intern"), 0);
}

TEST(ConfigDeviceSeconds, EpochRoundingAndRange) {
    const TDateTime epoch = EncodeDateTime({1980, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(DeviceSeconds(epoch), 0u);
    // Clocks before 1980 are clamped to 0 and do not wrap around as unsigned numbers.
    EXPECT_EQ(DeviceSeconds(epoch - 100), 0u);
    // TDateTime counts days, so a second is a fraction that a double holds only roughly. Cutting
    // off instead of rounding could turn this into 0.
    EXPECT_EQ(DeviceSeconds(epoch + 1.0 / 86400), 1u);
    EXPECT_EQ(DeviceSeconds(EncodeDateTime({1980, 1, 1, 0, 0, 1, 400})), 1u);
    EXPECT_EQ(DeviceSeconds(EncodeDateTime({1980, 1, 1, 0, 0, 1, 600})), 2u);
    EXPECT_EQ(DeviceSeconds(EncodeDateTime({2024, 5, 17, 12, 34, 56, 0})), 1400416496u);
    // The last second that fits in 32 bits, 2^32 - 1; one more throws.
    EXPECT_EQ(DeviceSeconds(EncodeDateTime({2116, 2, 7, 6, 28, 15, 0})), 4294967295u);
    EXPECT_THROW(DeviceSeconds(EncodeDateTime({2116, 2, 7, 6, 28, 16, 0})), KavError);
    EXPECT_THROW(DeviceSeconds(std::nan("")), KavError);
    try {
        DeviceSeconds(EncodeDateTime({2200, 1, 1, 0, 0, 0, 0}));
    } catch (const KavError& e) {
        EXPECT_TRUE(e.message().contains("2116-02-07 06:28:15")) << e.message().toStdString();
    }
}

TEST(ConfigFile, DefaultFileBytes) {
    // Settings 1, 2, 4, 5, 6, 7, 25 with the factory values, then the clock record last.
    const QByteArray expected = Hex(
        "01 01 00 00 01 00 01 00 00 00 00 40 ff ff ff ff"
        "06 01 00 00 01 00 01 00 00 00 00 40 ff ff ff ff"
        "00 01 03 00 ff 00 ff 00 00 00 00 40 ff ff ff ff"
        "18 01 02 00 03 00 03 00 00 00 00 40 ff ff ff ff"
        "02 01 01 00 01 00 01 00 00 00 00 40 ff ff ff ff"
        "04 01 01 00 ff 00 ff 00 00 00 00 40 ff ff ff ff"
        "19 01 02 00 03 00 03 00 00 00 00 40 ff ff ff ff"
        "f0 a8 78 53 00 00 00 00 00 00 00 90 fe ff ff ff");
    // Compared as spaced hex so that a failure shows the differing bytes.
    EXPECT_EQ(DefaultConfig().FileBytes({}, false).toHex(' '), expected.toHex(' '));

    QTemporaryDir dir;
    const QString path = dir.filePath("CONFIG.KAV");
    // No file exists yet, so there are no records to keep and the result is exactly FileBytes.
    DefaultConfig().WriteToFile(path, false);
    EXPECT_EQ(ReadAll(path), expected);
}

TEST(ConfigFile, ExpertPageValuesAndTimer) {
    TConfigKAV c = DefaultConfig();
    c.SettingValues[20] = -1;  // not set: no record
    c.SettingValues[21] = 0;   // 0 is written
    c.SettingValues[26] = 65535;
    const QByteArray expert = c.FileBytes({}, true);
    // 27 settings have a range word; one is -1.
    ASSERT_EQ(expert.size(), (26 + 1) * 16);
    auto deviceNumbers = [](const QByteArray& b) {
        std::vector<int> n;
        // Byte 11 of 0x40 marks a setting. The number is little-endian: 0e 01 gives 14 + 256 =
        // 270. Without the quint8 casts, bytes from 0x80 up could turn negative and spoil the
        // result.
        for (qsizetype at = 0; at + 16 <= b.size(); at += 16)
            if (quint8(b[at + 11]) == 0x40) n.push_back(quint8(b[at]) | quint8(b[at + 1]) << 8);
        return n;
    };
    const std::vector<int> numbers = deviceNumbers(expert);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 270), 2);  // settings 8 and 15
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 275), 0);
    // Settings 1 to 19 fill records 0 to 18 and setting 20 is left out, so setting 21 is record
    // 19, at byte 304.
    EXPECT_EQ(expert.mid(20 * 16 - 16, 16), Hex("14 01 00 00 0f 00 0f 00 00 00 00 40 ff ff ff ff"));  // setting 21
    // 65535 is the largest value that fits in the two value bytes.
    EXPECT_EQ(expert.mid(24 * 16, 4), Hex("1a 01 ff ff"));                                            // setting 26

    // A switch-off without a switch-on writes no timer record.
    c.SwitchOffTime = 1578020645;
    // Seven device page settings and the clock.
    EXPECT_EQ(c.FileBytes({}, false).size(), 8 * 16);
    c.SwitchOnTime = 1578020000;
    const QByteArray timer = c.FileBytes({}, false);
    // Stops here on a wrong size, because byte 187 is read directly below.
    ASSERT_EQ(timer.size(), 12 * 16);
    // The four timer records follow the seven settings. The first holds the switch-on time,
    // 1578020000 = 0x5e0eaca0, low byte first; the other three carry the switch-off time.
    EXPECT_EQ(timer.mid(7 * 16, 64).toHex(' '), Hex("00 00 00 00 00 00 00 00 00 00 00 10 a0 ac 0e 5e"
                                                    "00 00 00 00 00 00 00 00 00 00 00 20 25 af 0e 5e"
                                                    "13 00 00 00 00 00 02 00 00 00 00 40 25 af 0e 5e"
                                                    "16 00 00 00 00 00 01 00 00 00 00 40 25 af 0e 5e")
                                                    .toHex(' '));
    // The clock record stays last even when timer records are added.
    EXPECT_EQ(quint8(timer[11 * 16 + 11]), 0x90);

    // The clock at or before 1980 gives 0.
    c.ClockTime = EncodeDateTime({1979, 6, 1, 0, 0, 0, 0});
    EXPECT_EQ(c.FileBytes({}, false).right(16), Hex("00 00 00 00 00 00 00 00 00 00 00 90 fe ff ff ff"));
}

TEST(ConfigFile, KeepsWholeA0RecordsInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("CONFIG.KAV");
    // 33 bytes: two 0xA0 records and a trailing byte; other record types are dropped.
    kavtest::WriteFile(dir, "CONFIG.KAV", kOther + kKeptA + kOther + kKeptB.left(16) + QByteArray(1, char(0xa0)));
    DefaultConfig().WriteToFile(path, false);
    const QByteArray written = ReadAll(path);
    // The kept records come first, without gaps where the others were dropped.
    EXPECT_EQ(written.left(32), kKeptA + kKeptB);
    EXPECT_EQ(written.mid(32), DefaultConfig().FileBytes({}, false));
    // Writing again keeps them again.
    DefaultConfig().WriteToFile(path, false);
    // The setting and clock records of the first write are dropped and replaced, so the file does
    // not grow with each save.
    EXPECT_EQ(ReadAll(path), written);
}

TEST(ConfigFile, RefusedOrFailedWriteLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("CONFIG.KAV");
    // Holds a dropped record type and stray bytes, so even a rewrite that kept the 0xA0 records
    // would show.
    const QByteArray old = kKeptA + kOther + QByteArray(5, 'x');
    kavtest::WriteFile(dir, "CONFIG.KAV", old);

    // Values that do not fit in 16 bits and clocks out of range are refused before writing.
    TConfigKAV big = DefaultConfig();
    big.SettingValues[5] = 70000;
    EXPECT_THROW(big.WriteToFile(path, false), KavError);
    TConfigKAV late = DefaultConfig();
    late.ClockTime = EncodeDateTime({2117, 1, 1, 0, 0, 0, 0});
    EXPECT_THROW(late.WriteToFile(path, false), KavError);
    EXPECT_EQ(ReadAll(path), old);

    // A write that fails half-way: a read-only directory, or (root ignores that) a file-size limit.
    {
        // The block ends the refusal before the file is read again and the directory removed.
        const kavtest::RefusedWrites refused(dir.path());
        try {
            DefaultConfig().WriteToFile(path, false);
            ADD_FAILURE() << "the write did not fail";
        } catch (const KavError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"CONFIG.KAV"});  // no temporary left
}

TEST(ConfigFile, ExistingFileThatIsNoCardFileIsRefusedUntouched) {
    QTemporaryDir dir;
    // The largest accepted file keeps all its records; one record more is refused.
    QByteArray full;
    for (qint64 i = 0; i < kMaxConfigFileBytes / 16; ++i) full += kKeptA;
    const QString path = kavtest::WriteFile(dir, "CONFIG.KAV", full);
    DefaultConfig().WriteToFile(path, false);
    // The size limit applies to the file found, not to the result, which is 128 bytes longer.
    EXPECT_EQ(ReadAll(path), full + DefaultConfig().FileBytes({}, false));

    const QByteArray over = full + kKeptB;
    kavtest::WriteFile(dir, "CONFIG.KAV", over);
    // Opening a FIFO for reading blocks until a writer comes, so the file type has to be checked
    // first or the test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fifo.KAV")).constData(), 0600), 0);
    // Reading /dev/zero never ends and its reported size is 0, so a size check alone would not
    // stop it.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.KAV")));
    const std::pair<QString, const char*> cases[] = {
        {path, "larger than 1 MB"},
        {dir.filePath("fifo.KAV"), "not a regular file"},
        {dir.filePath("zero.KAV"), "not a regular file"},
    };
    for (const auto& [file, reason] : cases) {
        try {
            DefaultConfig().WriteToFile(file, false);
            ADD_FAILURE() << file.toStdString();
        } catch (const KavError& e) {
            EXPECT_TRUE(e.message().contains(reason)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(ReadAll(path), over);
    // A replacement by renaming would have left a regular file in place of the link.
    EXPECT_TRUE(QFileInfo(dir.filePath("zero.KAV")).isSymLink());
}

TEST(ConfigSaveTarget, CardDirectoryNeedsExactlyOneMediumWithAConfig) {
    QTemporaryDir dir;
    for (const char* d : {"A", "B", "C"}) ASSERT_TRUE(QDir(dir.path()).mkdir(d));
    const QStringList mounts = {dir.filePath("A"), dir.filePath("B"), dir.filePath("C")};
    EXPECT_EQ(CardDirectory(mounts), QString());
    // The file name matches in any case, and an empty file is enough.
    kavtest::WriteFile(dir, "B/config.kav", "");
    EXPECT_EQ(CardDirectory(mounts), dir.filePath("B"));
    kavtest::WriteFile(dir, "C/CONFIG.KAV", "");
    // With two candidates the choice is ambiguous, so the result is empty, as with none.
    EXPECT_EQ(CardDirectory(mounts), QString());

    // The drive-letter rule never matches a path without one.
    EXPECT_EQ(DriveConfigPath("/usr/bin/kavsoft"), QString());
    // A drive letter with no path after it gives nothing either.
    EXPECT_EQ(DriveConfigPath("E:"), QString());
}
