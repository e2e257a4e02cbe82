/*
 * Checks how presets travel between text lines, the shared preset list, the current settings and
 * the presets file. A preset becomes one line through PresetToLine and comes back through
 * PresetFromLine; InitPresets fills the list from a folder, SavePresets writes it back, and
 * ApplyPreset copies a preset into an array of settings. The list and the language are shared by
 * the whole process, so the fixture resets them around the tests. The file tests work in temporary
 * folders and compare the saved bytes, because a save must not lose lines that could not be read.
 */
#include "core/config/presets.h"
#include "tests/common/testutil.h"
#include "core/text/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace kav;

namespace {

using kavtest::ReadAll;

// Restores the language and empties the list after each test.
class PresetsTest : public ::testing::Test {
protected:
    // The factory preset's name follows the current language, so the literal English texts
    // expected below hold only once it is set.
    void SetUp() override { SetCurrentLanguage(LangEnglish); }
    void TearDown() override {
        SetCurrentLanguage(LangEnglish);
        Presets().clear();
    }
};

// The name holds a comma, a blank and quotes, so writing it has to quote the item and double the
// inner quotes. Settings 8 and 13 share one key in the text and get different values, 1 and 10, to
// show which of them is written.
TPreset ExpertPreset() {
    TPreset p;
    p.PageKind = kPageExpert;
    p.Name = "Night, \"long\"";
    p.ID1 = 17;
    p.ID2 = -3;
    p.SettingValues[8] = 1;
    p.SettingValues[13] = 10;
    p.SettingValues[3] = 64;
    p.SettingValues[20] = -1;
    p.SettingValues[23] = 1234;
    return p;
}

}  // namespace

TEST_F(PresetsTest, LineOfTheFactoryPreset) {
    // Seven items follow the identifiers, one for each setting of the device page, in the order of
    // the setting numbers.
    EXPECT_EQ(PresetToLine(FactoryPreset()),
              "\"NAME=Factory Setting\",PAGE=gereinst,ID1=0,ID2=0,eMesMagFlussd=nT,eErgLEDModus=aktive,"
              "eHochpass=mix,eAPO=6015,eHolster=mit,eErgLogwann=mit,eGefMesgAulz281=mittel");
}

TEST_F(PresetsTest, RoundTripsWithQuotingAndTheSharedKey) {
    TPreset mine = FactoryPreset();
    mine.Name = "My preset";
    mine.ID1 = 1804289383;
    mine.ID2 = 846930886;
    mine.SettingValues[1] = 1;
    const QString line = PresetToLine(mine);
    EXPECT_TRUE(line.startsWith("\"NAME=My preset\",PAGE=gereinst,")) << line.toStdString();
    const auto back = PresetFromLine(line);
    ASSERT_TRUE(back);
    EXPECT_TRUE(PresetsEqual(*back, mine));
    EXPECT_EQ(back->Name, "My preset");

    // The expert page writes "eLogMitMax" once, in setting 8's place with setting 13's value.
    const TPreset expert = ExpertPreset();
    // Expected here: setting 13's 10 becomes "1 s", quoted because of the blank, while setting 8's
    // 1 is not written anywhere.
    const QString eline = PresetToLine(expert);
    EXPECT_TRUE(eline.startsWith(
        "\"NAME=Night, \"\"long\"\"\",PAGE=intern,ID1=17,ID2=-3,eErgTausend=-,\"eLogMitMax=1 s\",eLog3d=mag,"))
        << eline.toStdString();
    EXPECT_EQ(eline.count("eLogMitMax"), 1);
    EXPECT_TRUE(eline.contains(",etemp275=-1,")) << eline.toStdString();
    const auto eback = PresetFromLine(eline);
    ASSERT_TRUE(eback);
    EXPECT_EQ(eback->Name, expert.Name);
    EXPECT_EQ(eback->SettingValues[13], 10);
    // The one shared item fills setting 13 only, so the 1 put into setting 8 reads back as 0. That
    // is why the fields are compared singly here and not with PresetsEqual.
    EXPECT_EQ(eback->SettingValues[8], 0);
    EXPECT_EQ(eback->SettingValues[3], 64);
    EXPECT_EQ(eback->SettingValues[20], -1);
    EXPECT_EQ(eback->SettingValues[23], 1234);
}

TEST_F(PresetsTest, ReadingAcceptsBlanksCaseAndUnnamedSettings) {
    // Unquoted items split at blanks; NAME/PAGE/ID keys in any case; settings not named are 0.
    const auto p = PresetFromLine("  name=Flat page=intern , id1=5 Id2=6 eAPO=3005 eLaden=80  ");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Name, "Flat");
    EXPECT_EQ(p->PageKind, kPageExpert);
    EXPECT_EQ(p->ID1, 5);
    EXPECT_EQ(p->ID2, 6);
    // The text names a choice and the array holds its code: eAPO=3005 is stored as 3, and
    // eLaden=80 below as 205.
    EXPECT_EQ(p->SettingValues[5], 3);
    EXPECT_EQ(p->SettingValues[14], 205);
    EXPECT_EQ(p->SettingValues[1], 0);
    // Another page text gives a deleted preset; a missing PAGE too.
    EXPECT_EQ(PresetFromLine("NAME=x,PAGE=NIX,ID1=1,ID2=2")->PageKind, kPageNone);
    EXPECT_EQ(PresetFromLine("NAME=x,PAGE=other,ID1=1,ID2=2")->PageKind, kPageNone);
    EXPECT_EQ(PresetFromLine("NAME=x,PAGE=ALL,ID1=1,ID2=2")->PageKind, kPageAll);
    // A name that begins with a digit is a name, not a number.
    EXPECT_EQ(PresetFromLine("\"NAME=2nd flat\",PAGE=gereinst,ID1=1,ID2=2")->Name, "2nd flat");
}

TEST_F(PresetsTest, MalformedLinesAreRefused) {
    // Each line breaks one rule, and a single bad part refuses the whole line instead of giving a
    // half-filled preset.
    const char* bad[] = {
        "",                                                   // no identifiers
        "NAME=x,PAGE=gereinst,ID1=1",                         // ID2 missing
        "NAME=x,PAGE=gereinst,ID1=one,ID2=2",                 // not a number
        "NAME=x,PAGE=gereinst,ID1=1,ID2=2,eAPO=12x",          // bad value
        "NAME=x,PAGE=gereinst,ID1=1,ID2=2,eAPO=99999999999",  // too big for an integer
        "\"NAME=x,PAGE=gereinst,ID1=1,ID2=2",                 // unbalanced quote
    };
    for (const char* line : bad) {
        QString why;
        EXPECT_FALSE(PresetFromLine(QString::fromUtf8(line), &why)) << line;
        // The reason matters as much as the refusal: the caller needs a text to show.
        EXPECT_FALSE(why.isEmpty()) << line;
    }
    // The zero character is added as a QChar because a C string literal would end there. The part
    // before it has a name, a page and both identifiers, so the refusal is due to what follows.
    EXPECT_FALSE(PresetFromLine(QString("NAME=x,PAGE=gereinst,ID1=1,ID2=2") + QChar(0) + "z"));
}

TEST_F(PresetsTest, ItemsNamingNoSettingAreIgnoredAndWrittenBack) {
    const auto p = PresetFromLine(
        "NAME=Other,PAGE=gereinst,ID1=21,ID2=22,eMesMagFlussd=mG,eAPO=3005,eExtra284=1,justtext,eNix=5,\"odd item\"");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Name, "Other");
    EXPECT_EQ(p->PageKind, kPageDevice);
    EXPECT_EQ(p->SettingValues[1], 1);
    EXPECT_EQ(p->SettingValues[5], 3);
    EXPECT_EQ(p->SettingValues[0], 0);
    // Extra items are kept without their quotes and in the order read. They are kept as text, so
    // that saving does not drop them.
    EXPECT_EQ(p->ExtraItems, (QStringList{"eExtra284=1", "justtext", "odd item"}));  // eNix is the unused setting 0
    const QString line = PresetToLine(*p);
    // Extras go behind the page's settings, and "odd item" gets its quotes again because of the
    // blank. The line read did not name eGefMesgAulz281, so it is 0, which is written as
    // "kuerzer".
    EXPECT_TRUE(line.endsWith(",eGefMesgAulz281=kuerzer,eExtra284=1,justtext,\"odd item\"")) << line.toStdString();
    const auto back = PresetFromLine(line);
    ASSERT_TRUE(back);
    EXPECT_TRUE(PresetsEqual(*back, *p));
    EXPECT_EQ(back->ExtraItems, p->ExtraItems);
}

TEST_F(PresetsTest, ApplyPutsThePageValuesAndRefusesValuesOutOfRange) {
    std::array<int, kSettingCount> values;
    // The 7 marks places that ApplyPreset leaves alone.
    values.fill(7);
    TPreset wild = FactoryPreset();
    wild.SettingValues[5] = 200;     // eAPO: -1..3
    wild.SettingValues[1] = 65535;   // eMesMagFlussd: -1..1
    wild.SettingValues[20] = 70000;  // another page: not applied, not refused
    const QStringList refused = ApplyPreset(wild, values);
    // The refusals come in the order of the settings, 1 before 5. A refused value does not stop
    // the others from being applied.
    EXPECT_EQ(refused, (QStringList{"eMesMagFlussd=65535: the value must lie between -1 and 1",
                                    "eAPO=200: the value must lie between -1 and 3"}));
    // Settings 2, 4, 6, 7 and 25 receive the factory values 0, 3, 1, 1 and 2. Settings 1 and 5
    // keep their 7 because their values were refused, the rest because they are not on this page.
    const std::array<int, kSettingCount> expected = {7, 7, 0, 7, 3, 7, 1, 1, 7, 7, 7, 7, 7, 7,
                                                     7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 2, 7, 7};
    EXPECT_EQ(values, expected);

    TPreset expert;
    expert.PageKind = kPageExpert;
    expert.SettingValues[20] = 70000;
    // Settings 21 and 23 take the two ends of the range, -1 and 65535, which are both still
    // allowed; the 70000 above lies outside.
    expert.SettingValues[21] = -1;
    expert.SettingValues[23] = 65535;
    expert.SettingValues[3] = 64;
    values.fill(7);
    EXPECT_EQ(ApplyPreset(expert, values), QStringList{"etemp275=70000: the value must lie between -1 and 65535"});
    EXPECT_EQ(values[20], 7);
    EXPECT_EQ(values[21], -1);
    EXPECT_EQ(values[23], 65535);
    EXPECT_EQ(values[3], 64);
    EXPECT_EQ(values[5], 7);

    // Every page's values for a preset of all pages.
    TPreset all = expert;
    all.PageKind = kPageAll;
    all.SettingValues[20] = 1;
    values.fill(7);
    EXPECT_TRUE(ApplyPreset(all, values).isEmpty());
    // Setting 5 was never set in this preset, so its 0 replaces the 7. Setting 0 is unused and
    // stays 7 even for a preset of all pages.
    EXPECT_EQ(values[5], 0);
    EXPECT_EQ(values[20], 1);
    EXPECT_EQ(values[0], 7);
}

TEST_F(PresetsTest, StartUpLoadsTheFileAfterTheFactoryPresetAndSkipsBadLines) {
    QTemporaryDir dir;
    TPreset mine = FactoryPreset();
    mine.Name = "My preset";
    mine.ID1 = 7;
    mine.ID2 = 8;
    QByteArray text = PresetToLine(FactoryPreset()).toUtf8() + "\n";  // equal to the built-in one
    text += "NAME=x,PAGE=gereinst,ID1=1,ID2=2,eFoo=1\r\n";
    // 10 MB stays below the limit for the file, so only this line is refused and reading goes on
    // behind it.
    text += QByteArray(10 * 1024 * 1024, 'a') + "\n";
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    text += QByteArray("\x01\x02\xff\xfe garbage =\x00=\n", 17);
    text += "\n";
    text += PresetToLine(mine).toUtf8();  // last line without line end
    kavtest::WriteFile(dir, kPresetsFileName, text);
    // With the newer file present the legacy file is not read: its expert preset must not turn up
    // in the list.
    kavtest::WriteFile(dir, kLegacyPresetsFileName, PresetToLine(ExpertPreset()).toUtf8());

    const QStringList notes = InitPresets(dir.path());
    // The built-in preset, "x" and "My preset". The file's copy of the factory preset is dropped
    // without a note, and so is the empty fifth line.
    ASSERT_EQ(Presets().size(), 3u);
    EXPECT_EQ(Presets()[0].Name, "Factory Setting");
    EXPECT_EQ(Presets()[1].Name, "x");  // its unknown item is ignored
    EXPECT_EQ(Presets()[2].Name, "My preset");
    ASSERT_EQ(notes.size(), 3);
    // Notes give the line number counted from 1. An unknown item gets a note although its preset
    // is loaded.
    EXPECT_TRUE(notes[0].contains(":2:") && notes[0].contains("eFoo=1")) << notes[0].toStdString();
    EXPECT_TRUE(notes[1].contains(":3:") && notes[1].contains("too long")) << notes[1].toStdString();
    EXPECT_TRUE(notes[2].contains(":4:")) << notes[2].toStdString();

    // The factory line written in German is another preset in English.
    SetCurrentLanguage(LangGerman);
    const QString germanLine = PresetToLine(FactoryPreset());
    SetCurrentLanguage(LangEnglish);
    kavtest::WriteFile(dir, kPresetsFileName, germanLine.toUtf8() + "\n");
    InitPresets(dir.path());
    // InitPresets builds the list anew; the three presets of the first call are gone.
    ASSERT_EQ(Presets().size(), 2u);
    EXPECT_EQ(Presets()[1].Name, "Werkseinstellung");
}

TEST_F(PresetsTest, RewritingKeepsEveryPresetAndUnreadLinesAsTheyWere) {
    QTemporaryDir dir;
    const QByteArray other = "NAME=Other,PAGE=gereinst,ID1=21,ID2=22,eMesMagFlussd=mG,eAPO=3005,eExtra284=1";
    // These lines fail for different reasons: a bad value, missing identifiers, control bytes, an
    // open quote and sheer length. The last would otherwise be a preset with one extra item.
    const QByteArray unread[] = {"NAME=y,PAGE=gereinst,ID1=1,ID2=2,eAPO=12x", "NAME=no identifiers",
                                 QByteArray("\x01\xff\xfe garbage =\x00=", 15), "\"unbalanced,x=1",
                                 "NAME=z,PAGE=intern,ID1=3,ID2=4," + QByteArray(70 * 1024, 'a')};
    for (const QString& name : {kPresetsFileName, kLegacyPresetsFileName}) {
        SCOPED_TRACE(name.toStdString());
        // The file saved in the first round would win over the legacy file in the second.
        QFile::remove(dir.filePath(kPresetsFileName));
        QByteArray text = other + "\r\n";
        for (const QByteArray& line : unread) text += line + "\n";
        kavtest::WriteFile(dir, name, text);
        InitPresets(dir.path());
        ASSERT_EQ(Presets().size(), 2u);
        EXPECT_EQ(Presets()[1].SettingValues[1], 1);

        // The user deletes the factory preset; nothing else is lost.
        Presets()[0].PageKind = kPageNone;
        SavePresets(dir.path());
        // A loaded preset is written afresh, with the page's settings that its old line left out.
        // Unread lines follow the presets byte for byte.
        QByteArray expected = PresetToLine(Presets()[1]).toUtf8() + "\n";
        for (const QByteArray& line : unread) expected += line + "\n";
        EXPECT_EQ(ReadAll(dir.filePath(kPresetsFileName)), expected);
        // The expected text comes from PresetToLine itself, so this checks it against literals. It
        // also shows that the carriage return did not stick to the last item.
        EXPECT_TRUE(expected.startsWith("NAME=Other,") && expected.contains(",eExtra284=1\n"));
        EXPECT_FALSE(QFile::exists(dir.filePath(kLegacyPresetsFileName)));

        // Read again and written again: the same file.
        InitPresets(dir.path());
        SavePresets(dir.path());
        // The deletion of the factory preset is not stored, so the second start puts it first in
        // the list and the second save writes it.
        EXPECT_EQ(ReadAll(dir.filePath(kPresetsFileName)), PresetToLine(FactoryPreset()).toUtf8() + "\n" + expected);
    }
}

TEST_F(PresetsTest, PresetsFileThatCannotBeReadIsToldAndNeverReplaced) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(kPresetsFileName);
    const QString legacy = dir.filePath(kLegacyPresetsFileName);
    // The same reason must appear in the note from InitPresets and in the error from SavePresets.
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    // Opening a fifo for reading can wait forever for a writer, and /dev/zero never ends, so the
    // kind of file has to be checked before its contents are read.
    const Case cases[] = {
        {"fifo", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(ini).constData(), 0600), 0); }, "not a regular file"},
        {"link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", ini)); }, "not a regular file"},
        {"too large",
         [&] {
             QFile f(ini);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // One byte over the limit, reached by resizing without writing any data.
             ASSERT_TRUE(f.resize(kMaxPresetsFileBytes + 1));
         },
         "larger than 16 MB"},
        {"legacy fifo", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(legacy).constData(), 0600), 0); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the link case this removes the link, not its target.
        QFile::remove(ini);
        QFile::remove(legacy);
        c.make();
        const QStringList notes = InitPresets(dir.path());
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes[0].contains(c.reason)) << notes[0].toStdString();
        ASSERT_EQ(Presets().size(), 1u);
        // Gives the save something new to write, so refusing it is a real choice: the unread file
        // matters more.
        AddPreset(kPageDevice, "new", 1, 2);
        try {
            SavePresets(dir.path());
            ADD_FAILURE() << "saved";
        } catch (const KavError& e) {
            EXPECT_TRUE(e.message().contains(c.reason)) << e.message().toStdString();
        }
    }
    // The last case: the legacy file stays, no new file hides it.
    EXPECT_TRUE(QFileInfo(legacy).exists());
    EXPECT_FALSE(QFileInfo::exists(ini));
}

TEST_F(PresetsTest, LegacyFileIsReadOnlyWithoutTheIniAndDeletedAfterSaving) {
    QTemporaryDir dir;
    kavtest::WriteFile(dir, kLegacyPresetsFileName, PresetToLine(ExpertPreset()).toUtf8() + "\n");
    InitPresets(dir.path());
    ASSERT_EQ(Presets().size(), 2u);
    EXPECT_EQ(Presets()[1].PageKind, kPageExpert);

    // Deleted presets and lines equal but for letter case are not written.
    Presets()[0].PageKind = kPageNone;
    TPreset upper = Presets()[1];
    upper.Name = upper.Name.toUpper();
    Presets().push_back(upper);
    SavePresets(dir.path());
    EXPECT_FALSE(QFile::exists(dir.filePath(kLegacyPresetsFileName)));
    // One line is left of three presets: the factory preset is deleted, and the upper-case copy
    // counts as a repeat of the expert one.
    EXPECT_EQ(ReadAll(dir.filePath(kPresetsFileName)), PresetToLine(ExpertPreset()).toUtf8() + "\n");

    // The factory preset is built in: it is back at the next start.
    InitPresets(dir.path());
    ASSERT_EQ(Presets().size(), 2u);
    EXPECT_EQ(Presets()[0].Name, "Factory Setting");
}

TEST_F(PresetsTest, UnwritablePresetsFileIsReportedAndTheListKept) {
    QTemporaryDir dir;
    kavtest::WriteFile(dir, kLegacyPresetsFileName, PresetToLine(ExpertPreset()).toUtf8());
    // The legacy file is read before the directory is made, so the obstacle meets only the save.
    InitPresets(dir.path());
    // A directory where the file should be: no user, root included, can write it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(kPresetsFileName));
    try {
        SavePresets(dir.path());
        ADD_FAILURE() << "no error";
    } catch (const KavError& e) {
        EXPECT_TRUE(e.message().contains(QDir(dir.path()).absoluteFilePath(kPresetsFileName))) << e.message().toStdString();
    }
    EXPECT_EQ(Presets().size(), 2u);
    EXPECT_TRUE(QFile::exists(dir.filePath(kLegacyPresetsFileName)));  // kept until a write succeeds
}

TEST_F(PresetsTest, AddIfNewComparesNameKindIdentifiersAndPageValues) {
    Presets().clear();
    TPreset a = FactoryPreset();
    EXPECT_TRUE(AddPresetIfNew(a));
    EXPECT_FALSE(AddPresetIfNew(a));
    TPreset b = a;
    b.SettingValues[9] = 1;  // a setting of another page does not count
    EXPECT_FALSE(AddPresetIfNew(b));
    // Setting 5 is on the device page, so this change makes the preset new where setting 9 did
    // not.
    b.SettingValues[5] = 0;
    EXPECT_TRUE(AddPresetIfNew(b));
    TPreset c = a;
    c.ID1 = 5;
    EXPECT_TRUE(AddPresetIfNew(c));
    EXPECT_EQ(AddPreset(kPageExpert, "e", 1, 2).SettingValues, (std::array<int, kSettingCount>{}));
    // The factory preset, the one with setting 5 changed and the one with ID1=5; the two refused
    // calls added nothing.
    EXPECT_EQ(PresetsOfKind(kPageDevice).size(), 3u);
    EXPECT_EQ(PresetsOfKind(kPageExpert).size(), 1u);
}

// Without a folder named, the working folder's file wins, then the user's configuration folder, then
// the working folder's older file; a save goes back where the presets came from.
TEST_F(PresetsTest, DefaultFolderIsTheWorkingFolderWithAFileElseTheUsersConfiguration) {
    struct Case {
        const char* what;
        // The first three say which files exist before the start, savedHere whether the save goes
        // to the working folder or to the user's folder.
        bool iniHere, iniUser, legacyHere;
        bool savedHere;
    };
    const Case cases[] = {
        {"nothing anywhere", false, false, false, false},
        {"file in the working folder", true, true, false, true},
        {"file in the user's folder only", false, true, true, false},
        {"only the older file here", false, false, true, true},
    };
    // The working folder and the environment belong to the whole process, so both are put back
    // after the loop.
    const QString oldCwd = QDir::currentPath();
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir here, config;
        const QString user = config.filePath("KAVsoft");
        ASSERT_TRUE(QDir::setCurrent(here.path()));
        // Points the user's configuration at a temporary folder, so the real one is neither read
        // nor written.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        TPreset mine = FactoryPreset();
        mine.Name = "Mine";
        mine.ID1 = 7;
        if (c.iniHere) kavtest::WriteFile(here, kPresetsFileName, PresetToLine(mine).toUtf8() + "\n");
        if (c.iniUser) {
            // The folder is made only for these cases. With nothing anywhere, SavePresets has to
            // create it itself.
            ASSERT_TRUE(QDir().mkpath(user));
            QFile f(user + "/" + kPresetsFileName);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(PresetToLine(mine).toUtf8() + "\n");
        }
        if (c.legacyHere) kavtest::WriteFile(here, kLegacyPresetsFileName, PresetToLine(mine).toUtf8() + "\n");

        InitPresets();
        // Two are the factory preset and "Mine". Where both folders have a file the contents are
        // equal, so only the place of the save below tells which one was used.
        EXPECT_EQ(Presets().size(), c.iniHere || c.iniUser || c.legacyHere ? 2u : 1u);
        AddPreset(kPageExpert, "new", 1, 2);
        SavePresets();
        const QString savedIn = c.savedHere ? here.path() : user;
        const QString other = c.savedHere ? user : here.path();
        EXPECT_TRUE(ReadAll(savedIn + "/" + kPresetsFileName).contains("NAME=new")) << savedIn.toStdString();
        EXPECT_FALSE(ReadAll(other + "/" + kPresetsFileName).contains("NAME=new")) << other.toStdString();
    }
    QDir::setCurrent(oldCwd);
    // A null array means the variable was not set; putting back an empty value instead would leave
    // it set.
    if (oldXdg.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldXdg);
}
