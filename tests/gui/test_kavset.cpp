/*
 * Drives the TKAVSetF settings window through its own widgets and checks three results: what the
 * controls show, what the preset list holds and which bytes reach the disk. A test prepares files
 * and modes first, then builds the form, queues answers for the prompts it expects, clicks, and
 * finally reads the collected messages and the written files. Expert mode, language and the preset
 * list are global to the process, so they have to be set before a form is constructed. Closing the
 * window matters as well: that is when changed presets are written.
 */
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "core/config/configkav.h"
#include "core/config/expertmode.h"
#include "gui/config/kavsetform.h"
#include "core/config/presets.h"
#include "core/model/datetime.h"
#include "core/text/messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using kav::TKAVSetF;
using kav::TRadioGroup;

namespace {

using kavtest::ReadAll;

// English messages, the factory preset alone, expert mode off; restored afterwards.
class KAVsetTest : public ::testing::Test {
protected:
    // Runs before the test body, so a test that puts its own presets file into the directory has
    // to call InitPresets again before it builds the form.
    void SetUp() override {
        kav::SetCurrentLanguage(kav::LangEnglish);
        kav::SetExpertMode(false);
        kav::InitPresets(dir.path());
    }
    // Expert mode and the preset list outlive the fixture and would leak into the next test. The
    // language is not reset here, because the next SetUp sets it anyway.
    void TearDown() override {
        kav::SetExpertMode(false);
        kav::Presets().clear();
    }
    // Names the same directory that SetUp gave to InitPresets, so the form writes its presets
    // where the tests look for them.
    kav::TKAVSetOptions Options() const {
        kav::TKAVSetOptions o;
        o.presetsDir = dir.path();
        return o;
    }
    // A new directory for each test, deleted together with its contents, so no presets or saved
    // files carry over.
    QTemporaryDir dir;
    // Answers go into inputs and saveNames before the click that asks for them. What the user
    // would have been told gathers in messages, and the tests check its size to catch a message
    // too many.
    kavtest::ScriptedPrompts prompts;
};

// Gives null both for a setting without a control and for one whose control is not a radio group,
// so a non-null check covers the two cases at once.
TRadioGroup* Radio(const TKAVSetF& f, int setting) { return qobject_cast<TRadioGroup*>(f.SettingControl(setting)); }

}  // namespace

TEST_F(KAVsetTest, DevicePageIsBuiltFromTheTablesAndStartsWithTheFactoryPreset) {
    // Added before the form is built, so the selector count of 1 checked further down also proves
    // that this preset is not offered.
    kav::AddPresetIfNew(*kav::PresetFromLine("NAME=hidden,PAGE=NIX,ID1=1,ID2=2"));  // shown nowhere
    TKAVSetF f(Options());
    ASSERT_EQ(f.Notebook->count(), 2);
    EXPECT_EQ(f.Notebook->tabText(0), "Timer");
    EXPECT_EQ(f.Notebook->tabText(1), "Device settings");
    EXPECT_EQ(f.Notebook->currentIndex(), 1);
    EXPECT_EQ(f.PageKinds(), (QList<int>{0, 1}));

    // Groups and their settings, all radio groups; no expert settings.
    const QWidget* page = f.Notebook->widget(1);
    const std::pair<int, std::vector<int>> groups[] = {{1, {1}}, {2, {2, 4, 25}}, {3, {5, 6, 7}}};
    for (const auto& [g, settings] : groups) {
        // The group boxes are found by object name, "Group1" to "Group3", so renaming them in the
        // form breaks this lookup.
        const auto* box = page->findChild<QGroupBox*>(QStringLiteral("Group%1").arg(g));
        ASSERT_NE(box, nullptr) << g;
        EXPECT_EQ(box->title(), kav::GroupCaption(g));
        for (int s : settings) {
            ASSERT_NE(Radio(f, s), nullptr) << s;
            EXPECT_TRUE(box->isAncestorOf(Radio(f, s))) << s;
            EXPECT_EQ(Radio(f, s)->title(), kav::SettingCaption(s));
        }
    }
    for (int s : {3, 8, 13, 20, 27}) EXPECT_EQ(f.SettingControl(s), nullptr) << s;
    EXPECT_EQ(Radio(f, 4)->Count(), 4);
    EXPECT_EQ(Radio(f, 4)->Button(3)->text(), kav::Msg(258));
    EXPECT_EQ(Radio(f, 1)->Button(1)->text(), "mG");

    EXPECT_EQ(f.PresetCombo(1)->count(), 1);
    EXPECT_EQ(f.PresetCombo(1)->currentText(), "Factory Setting");
    // Indexed by setting number. Settings outside groups 1 to 3 read as -1, and the others hold
    // the factory choice: the 2 in the second row is entry 14 + 11 = 25, the last setting of group
    // 2.
    const int expected[kav::kSettingCount] = {-1, 0,  0,  -1, 3,  2,  1,  1,  -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2,  -1, -1};
    for (int s = 0; s < kav::kSettingCount; ++s) EXPECT_EQ(f.ReadSettingControl(s), expected[s]) << s;

    // The preset button is disabled on the Timer page only.
    EXPECT_TRUE(f.BitBtn3->isEnabled());
    f.Notebook->setCurrentIndex(0);
    EXPECT_FALSE(f.BitBtn3->isEnabled());
}

TEST_F(KAVsetTest, ExpertPageHoldsGroupFourWithNumberRows) {
    // Switched on before the constructor runs, as the page count is checked on the freshly built
    // form: three pages here against two without expert mode.
    kav::SetExpertMode(true);
    TKAVSetF f(Options());
    ASSERT_EQ(f.Notebook->count(), 3);
    EXPECT_EQ(f.PageKinds(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(f.Notebook->tabText(2), kav::Msg(kav::MsgId::To));
    // Counts the settings that pass the filter below, since a loop that matched none would
    // otherwise succeed without checking anything.
    int settings = 0;
    for (int s = 0; s < kav::kSettingCount; ++s) {
        if (kav::PageKindOfSetting(s) != kav::kPageExpert) continue;
        ++settings;
        ASSERT_NE(f.SettingControl(s), nullptr) << s;
        EXPECT_TRUE(f.Notebook->widget(2)->isAncestorOf(f.SettingControl(s)));
    }
    EXPECT_EQ(settings, 20);
    for (int s : {20, 21, 22, 23, 24, 26, 27}) {
        const auto* spin = qobject_cast<QSpinBox*>(f.SettingControl(s));
        ASSERT_NE(spin, nullptr) << s;
        // -1 lies below the real values and means that nothing is chosen, the same value an unset
        // radio group reads as.
        EXPECT_EQ(spin->minimum(), -1);
        EXPECT_EQ(spin->maximum(), kav::SettingTable()[std::size_t(s)].Range);
    }
    // The search covers everything below the parent of the spin box, so equality with a
    // one-element list also shows that the row shares its parent with no other label.
    const QStringList labels = [&] {
        QStringList l;
        for (const QLabel* label : f.SettingControl(20)->parentWidget()->findChildren<QLabel*>()) l << label->text();
        return l;
    }();
    EXPECT_EQ(labels, QStringList{"File 275"});
    EXPECT_EQ(Radio(f, 9)->title(), kav::Msg(138) + " (266)");
    // No expert preset yet: an empty selector and nothing chosen.
    EXPECT_EQ(f.PresetCombo(2)->count(), 0);
    EXPECT_EQ(f.ReadSettingControl(9), -1);
}

TEST_F(KAVsetTest, ChangingASettingClearsTheSelectorAndApplyingRestores) {
    TKAVSetF f(Options());
    f.show();
    // Moves setting 5 from its factory choice 2 to 0. The settings then no longer match the
    // selected preset, so the selector must drop to -1.
    Radio(f, 5)->Button(0)->click();
    EXPECT_EQ(f.ReadSettingControl(5), 0);
    EXPECT_EQ(f.PresetCombo(1)->currentIndex(), -1);
    // Setting the index from code does not emit QComboBox::activated, the signal for a user's
    // choice, so the preset is applied by an explicit call.
    f.PresetCombo(1)->setCurrentIndex(0);
    f.ApplyPreset(f.PresetCombo(1));
    EXPECT_EQ(f.ReadSettingControl(5), 2);
    EXPECT_EQ(f.PresetCombo(1)->currentIndex(), 0);
}

TEST_F(KAVsetTest, StoredAndDeletedPresetsAreWrittenWhenClosing) {
    TKAVSetF f(Options());
    f.show();
    Radio(f, 1)->SetItemIndex(1);  // mG
    // Must be queued before BitBtn3 is clicked, as the click asks for the name at once. The
    // function fills in the text, and returning true accepts it.
    prompts.inputs.push_back([](QString& t) {
        t = "My preset";
        return true;
    });
    f.BitBtn3->click();
    ASSERT_EQ(f.PresetCombo(1)->count(), 2);
    EXPECT_EQ(f.PresetCombo(1)->currentText(), "My preset");
    // Deleting the factory preset hides it.
    f.PresetCombo(1)->setCurrentIndex(0);
    // The argument is the page kind, not a position in the list; which preset goes is decided by
    // the selector index set just before.
    f.DeletePreset(1);
    EXPECT_EQ(f.PresetCombo(1)->count(), 1);
    EXPECT_EQ(f.PresetCombo(1)->currentIndex(), -1);
    EXPECT_TRUE(f.PresetsChanged());
    f.close();
    const QString text = QString::fromUtf8(ReadAll(dir.filePath(kav::kPresetsFileName)));
    // The name contains a space, so the whole item NAME=My preset is written inside quotation
    // marks.
    EXPECT_TRUE(text.startsWith("\"NAME=My preset\",PAGE=gereinst,ID1=")) << text.toStdString();
    EXPECT_TRUE(text.contains("eMesMagFlussd=mG"));
    // One line end means one stored preset: hiding the factory preset leaves no line of its own.
    EXPECT_EQ(text.count('\n'), 1);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(KAVsetTest, UnwritablePresetsFileIsToldAndTheListKept) {
    // A directory under the file's name makes the write fail even for a user whom file permissions
    // would not stop.
    ASSERT_TRUE(QDir(dir.path()).mkdir(kav::kPresetsFileName));
    TKAVSetF f(Options());
    f.show();
    prompts.inputs.push_back([](QString& t) {
        t = "Kept";
        return true;
    });
    f.BitBtn3->click();
    f.close();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(kav::kPresetsFileName)) << prompts.messages[0].toStdString();
    // The factory preset and "Kept": the failed write must not take the new preset out of the
    // list.
    EXPECT_EQ(kav::PresetsOfKind(1).size(), 2u);
    EXPECT_TRUE(f.PresetsChanged());  // tried again at the next close
}

TEST_F(KAVsetTest, SettimeWritesTheFileAboutOneSecondAfterShowingAndCloses) {
    kav::TKAVSetOptions o = Options();
    o.settime = true;
    // The target lies in a subdirectory that the test creates, apart from the presets directory
    // itself.
    o.settimeTarget = dir.filePath("card/CONFIG.KAV");
    ASSERT_TRUE(QDir(dir.path()).mkdir("card"));
    TKAVSetF f(o);
    // Taken before the window is shown, so it is a lower bound for the clock that is saved later.
    const kav::TDateTime before = kav::NowDateTime();
    f.show();
    EXPECT_FALSE(QFile::exists(o.settimeTarget));
    // The form closes itself after writing, so its disappearance signals that the file can be
    // read. The 20 seconds are only an upper limit for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, 20000));
    const QByteArray bytes = ReadAll(o.settimeTarget);
    ASSERT_EQ(bytes.size(), 8 * 16);  // the factory settings and the clock
    kav::TConfigKAV expected;
    expected.SettingValues = kav::FactoryPreset().SettingValues;
    // Compares the 7 settings records, 7 * 16 = 112 bytes, and leaves out the eighth, whose clock
    // depends on the moment of saving.
    EXPECT_EQ(bytes.left(7 * 16), expected.FileBytes({}, false).left(7 * 16));
    // The clock is the PC's, taken when saving; no timer records.
    const quint32 clock = quint32(quint8(bytes[7 * 16])) | quint32(quint8(bytes[7 * 16 + 1])) << 8 |
                          quint32(quint8(bytes[7 * 16 + 2])) << 16 | quint32(quint8(bytes[7 * 16 + 3])) << 24;
    EXPECT_GE(clock, kav::DeviceSeconds(before));
    EXPECT_LE(clock, kav::DeviceSeconds(kav::NowDateTime()) + 1);
    // Byte 11 of the 16-byte record marks it as the clock with 0x90; the record kept in the next
    // test carries 0xA0 at the same place.
    EXPECT_EQ(quint8(bytes[7 * 16 + 11]), 0x90);
    EXPECT_TRUE(prompts.messages.isEmpty()) << "the clock set from the command line runs unattended";
}

TEST_F(KAVsetTest, SaveDialogCancelWritesNothingAndAFailedWriteKeepsTheOldFileAndTheWindow) {
    TKAVSetF f(Options());
    f.show();
    // An empty name is what a cancelled save dialog returns.
    prompts.saveNames.push_back(QString());
    f.BitBtn2->click();
    // value(0) yields an empty string if no dialog was opened, so the check fails cleanly instead
    // of reading past the end of the list.
    EXPECT_EQ(prompts.saveProposals.value(0).section('/', -1), "CONFIG.KAV");
    EXPECT_TRUE(f.isVisible());

    // 16 bytes with 0xA0 at position 11 make one full record, followed by 4 bytes that do not fill
    // a second one.
    const QByteArray old = QByteArray::fromHex("0102030405060708090a0ba00c0d0e0f") + "tail";
    const QString path = kavtest::WriteFile(dir, "CONFIG.KAV", old);
    {
        // Writes are refused while this object lives, so the braces must end before the save that
        // is meant to succeed.
        const kavtest::RefusedWrites refused(dir.path());
        prompts.saveNames.push_back(path);
        f.BitBtn2->click();
    }
    EXPECT_EQ(ReadAll(path), old);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(path)) << prompts.messages[0].toStdString();
    EXPECT_TRUE(f.isVisible());

    // Saved for real: the 0xA0 record is kept, the user is told where the file went (in the
    // user's language) and the window closes.
    prompts.saveNames.push_back(path);
    f.BitBtn2->click();
    EXPECT_EQ(ReadAll(path).left(16), old.left(16));
    // The kept record, 7 settings records and the clock make 9. The incomplete "tail" is not
    // carried over.
    EXPECT_EQ(ReadAll(path).size(), 9 * 16);
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[1], QStringLiteral("The settings were written to \"%1\".").arg(path));
    EXPECT_FALSE(f.isVisible());

    // Set before the second form is built. A new form is needed because the first one closed after
    // its successful save.
    kav::SetCurrentLanguage(kav::LangGerman);
    TKAVSetF german(Options());
    german.show();
    const QString second = dir.filePath("second/CONFIG.KAV");
    ASSERT_TRUE(QDir(dir.path()).mkdir("second"));
    prompts.saveNames.push_back(second);
    german.BitBtn2->click();
    kav::SetCurrentLanguage(kav::LangEnglish);
    ASSERT_EQ(prompts.messages.size(), 3);
    EXPECT_EQ(prompts.messages[2], QStringLiteral("Die Einstellungen wurden nach „%1“ geschrieben.").arg(second));
}

TEST_F(KAVsetTest, ManualClockOutOfRangeIsAMessage) {
    TKAVSetF f(Options());
    f.show();
    f.manuellbutton->setChecked(true);
    // The latest time named in the message lies 4294967295 seconds after the start of 1980, the
    // furthest an unsigned 32-bit count from there can reach; the year 2200 is beyond it.
    f.Zeit_Datum->setDate(QDate(2200, 1, 1));
    // With a name ready, a save that went ahead would create the file, so its absence below shows
    // that the clock was refused.
    prompts.saveNames.push_back(dir.filePath("CONFIG.KAV"));
    f.BitBtn2->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains("2116-02-07 06:28:15")) << prompts.messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("CONFIG.KAV")));
    EXPECT_TRUE(f.isVisible());
}

TEST_F(KAVsetTest, TimerPageClockAndSwitchOffArithmetic) {
    TKAVSetF f(Options());
    f.show();
    EXPECT_EQ(f.Notebook->tabText(0), "Timer");
    EXPECT_EQ(f.ZeitBox->title(), kav::Msg(kav::MsgId::Date));
    // The PC's clock is shown and ticks; the controls are disabled until "manually" is chosen.
    EXPECT_FALSE(f.Zeit_Std->isEnabled());
    // Each check waits for the clock's own ticks, however late a loaded machine delivers them.
    QSignalSpy ticks(f.Timer2, &QTimer::timeout);
    // Picks a second that differs from the one shown, 30 or else 31, so the next tick has to
    // overwrite it with the PC's time.
    f.Zeit_Sek->setValue(f.Zeit_Sek->value() == 30 ? 31 : 30);
    const int shown = f.Zeit_Sek->value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Zeit_Sek->value() != shown; }, 20000));
    EXPECT_GE(f.Timer2->interval(), 900);
    EXPECT_LE(f.Timer2->interval(), 1100);
    f.manuellbutton->setChecked(true);
    EXPECT_TRUE(f.Zeit_Std->isEnabled());
    f.Zeit_Sek->setValue(f.Zeit_Sek->value() == 30 ? 31 : 30);
    const int typed = f.Zeit_Sek->value();
    const qsizetype tickedBefore = ticks.size();
    // Counting ticks rather than waiting a fixed time proves that the timer kept running while the
    // typed value stayed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= tickedBefore + 2; }, 20000));
    EXPECT_EQ(f.Zeit_Sek->value(), typed);

    // The timed switch-on stays unavailable, and with it the switch-off box.
    EXPECT_FALSE(f.Einschalt_Zeit->isEnabled());
    EXPECT_FALSE(f.AusschaltBox->isEnabled());

    TKAVSetF::ShowDateTime(kav::EncodeDateTime({2025, 3, 1, 20, 0, 0, 0}), f.Einschalt_Datum, f.Einschalt_Std,
                           f.Einschalt_Min, f.Einschalt_Sek);
    // 20:00 on 1 March plus 36 hours is hour 56, that is 2 days and 8 hours: 3 March, 08:00. With
    // the switch-on moved to 22:00 it becomes hour 58, so 10:00.
    f.Ausschalt_36h->setChecked(true);
    EXPECT_EQ(f.Ausschalt_Datum->date(), QDate(2025, 3, 3));
    EXPECT_EQ(f.Ausschalt_Std->value(), 8);
    f.Einschalt_Std->setValue(22);  // moving the switch-on moves the switch-off
    EXPECT_EQ(f.Ausschalt_Std->value(), 10);
    f.Ausschalt_nh->setChecked(true);  // n = 0 hours: the switch-off equals the switch-on
    EXPECT_EQ(f.Ausschalt_Datum->date(), QDate(2025, 3, 1));
    EXPECT_EQ(f.Ausschalt_Std->value(), 22);

    // A click on the label "Days" chooses the days row.
    f.AusschaltBox->setEnabled(true);
    QTest::mouseClick(f.Ausschalt_nd_lb, Qt::LeftButton);
    EXPECT_TRUE(f.Ausschalt_nd->isChecked());
    // Two days from 1 March give 3 March.
    f.Ausschalt_nd_edit->setValue(2);
    EXPECT_EQ(f.Ausschalt_Datum->date(), QDate(2025, 3, 3));
}

TEST_F(KAVsetTest, PresetWithAnItemNamingNoSettingIsOfferedAndKeptWhenTheFileIsRewritten) {
    const QByteArray other = "NAME=Other,PAGE=gereinst,ID1=21,ID2=22,eMesMagFlussd=mG,eAPO=3005,eExtra284=1";
    // The value 12x cannot be read as a number, so this preset is not offered, yet its line must
    // survive the rewrite unchanged.
    const QByteArray unread = "NAME=y,PAGE=gereinst,ID1=1,ID2=2,eAPO=12x";
    kavtest::WriteFile(dir, kav::kLegacyPresetsFileName, other + "\n" + unread + "\n");
    // Loads the file just written; the call in SetUp ran before it existed.
    kav::InitPresets(dir.path());
    TKAVSetF f(Options());
    f.show();
    QComboBox* selector = f.PresetCombo(1);
    ASSERT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->itemText(1), "Other");
    // A key press counts as a user's choice, so the preset is applied without a call to
    // ApplyPreset. The item mG selects button 1 of setting 1.
    QTest::keyClick(selector, Qt::Key_Down);
    EXPECT_EQ(f.ReadSettingControl(1), 1);
    EXPECT_EQ(f.ReadSettingControl(5), 3);

    // Delete Selection on the factory preset, then Cancel: only the deleted preset is gone.
    QTest::keyClick(selector, Qt::Key_Up);
    ASSERT_EQ(selector->currentIndex(), 0);
    f.DeleteButton(1)->click();
    // Cancel discards the device settings, but a deleted preset stays deleted and the list is
    // still written.
    f.BitBtn1->click();
    const QByteArray text = ReadAll(dir.filePath(kav::kPresetsFileName));
    // With the factory preset gone, "Other" is first of its kind. The unreadable line follows it
    // byte for byte.
    EXPECT_EQ(text, kav::PresetToLine(*kav::PresetsOfKind(1).at(0)).toUtf8() + "\n" + unread + "\n");
    EXPECT_TRUE(text.startsWith("NAME=Other,") && text.contains(",eExtra284=1\n")) << text.toStdString();
    // The presets were read under the legacy name and written under the current one, after which
    // the old file is removed.
    EXPECT_FALSE(QFile::exists(dir.filePath(kav::kLegacyPresetsFileName)));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(KAVsetTest, PresetValuesOutOfRangeAreRefusedWithAMessageAndNotSaved) {
    kavtest::WriteFile(dir, kav::kPresetsFileName,
                       "NAME=Wild,PAGE=gereinst,ID1=1,ID2=2,eMesMagFlussd=65535,eAPO=200,eHochpass=16\n"
                       "NAME=Hot,PAGE=intern,ID1=3,ID2=4,etemp275=70000,eLautls276=7\n");
    kav::SetExpertMode(true);
    kav::InitPresets(dir.path());
    TKAVSetF f(Options());
    // The expert page starts with its first preset: 70000 is refused, not clamped to 65535.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains("etemp275=70000: the value must lie between -1 and 65535"))
        << prompts.messages[0].toStdString();
    // The refused value leaves setting 20 at 0, while the valid 7 of the same preset still reaches
    // setting 21: refusal works item by item.
    EXPECT_EQ(f.ReadSettingControl(20), 0);
    EXPECT_EQ(f.ReadSettingControl(21), 7);

    f.show();
    QTest::keyClick(f.PresetCombo(1), Qt::Key_Down);
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages[1].contains("eMesMagFlussd=65535: the value must lie between -1 and 1"));
    EXPECT_TRUE(prompts.messages[1].contains("eAPO=200: the value must lie between -1 and 3"));
    EXPECT_EQ(f.ReadSettingControl(1), 0);  // the refused ones keep the factory values
    EXPECT_EQ(f.ReadSettingControl(5), 2);
    EXPECT_EQ(f.ReadSettingControl(4), 1);  // the others are applied

    prompts.saveNames.push_back(dir.filePath("CONFIG.KAV"));
    f.BitBtn2->click();
    // Wild's values (settings it does not name are 0) but for the two refused; Hot's but etemp275.
    kav::TConfigKAV expected;
    // Starts from zeros instead of the factory values, then enters what differs: 1 from Wild, the
    // factory 2 kept for setting 5, and 7 from Hot. Setting 1 was refused too, but its factory
    // value is 0 already.
    expected.SettingValues = {};
    expected.SettingValues[4] = 1;
    expected.SettingValues[5] = 2;
    expected.SettingValues[21] = 7;
    const QByteArray bytes = ReadAll(dir.filePath("CONFIG.KAV"));
    // chopped(16) drops the last record, the clock, which differs between the two. Hex text makes
    // a mismatch readable.
    EXPECT_EQ(bytes.chopped(16).toHex(' ').toStdString(), expected.FileBytes({}, true).chopped(16).toHex(' ').toStdString());
}

TEST_F(KAVsetTest, PresetsFileThatCannotBeReadStillOpensTheWindowAndIsNotReplaced) {
    const QString ini = dir.filePath(kav::kPresetsFileName);
    // /dev/zero opens normally but never ends, so reading it to the end would hang; it has to be
    // recognised as no regular file first.
    ASSERT_TRUE(QFile::link("/dev/zero", ini));
    const QStringList notes = kav::InitPresets(dir.path());  // what the program does at start
    ASSERT_EQ(notes.size(), 1);
    TKAVSetF f(Options());
    f.show();
    EXPECT_EQ(f.PresetCombo(1)->count(), 1);
    prompts.inputs.push_back([](QString& t) {
        t = "Mine";
        return true;
    });
    // Adds a preset so that closing has something to write; without a change the refusal to
    // replace the file would not be exercised.
    f.BitBtn3->click();
    f.BitBtn1->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains("not a regular file")) << prompts.messages[0].toStdString();
    // The link itself is checked, because a save that swaps in a new file would have put a regular
    // file in its place.
    EXPECT_EQ(QFileInfo(ini).symLinkTarget(), "/dev/zero");
}
