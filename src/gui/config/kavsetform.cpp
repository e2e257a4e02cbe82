/*
 * Runs the settings window: a timer page, a device page and, in expert mode, an expert page, the
 * latter two generated from the group, setting and option tables. SettingControls holds the
 * control of each setting, and ReadSettingControl and WriteSettingControl translate between
 * control and device value, with -1 for no choice. ApplyPreset copies presets into the controls
 * and SavePresetAs collects them from there. BitBtn2Click gathers the configuration, which
 * SaveConfiguration writes before closing the window; changed presets are saved on closing.
 */
#include "gui/config/kavsetform.h"
#include "gui/app/screenfit.h"

#include "core/text/texts.h"
#include "gui/app/prompts.h"
#include "core/config/expertmode.h"
#include "core/config/presets.h"
#include "core/text/messages.h"
#include "gui/app/outputprompt.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QFileInfo>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <random>

namespace kav {

namespace {

const char* const kTag = "Tag";

// Preset identifiers: the same sequence in every run, as the stored files of earlier versions expect.
std::minstd_rand& PresetRandom() {
    // Default construction means a fixed seed. The one static generator moves on with each draw,
    // so further presets in a run get new identifiers.
    static std::minstd_rand gen;
    return gen;
}

int RandomBetween(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(PresetRandom()); }

}  // namespace

// --- the window ---

TKAVSetF::TKAVSetF(const TKAVSetOptions& options, QWidget* parent) : QWidget(parent), m_options(options) {
    setObjectName(QStringLiteral("KAVSetF"));
    setWindowTitle(QStringLiteral("KAVset"));
    setWindowFlag(Qt::Window);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Notebook = new QTabWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    layout->addWidget(Notebook, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addStretch(1);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                              QStringLiteral("direkt als config.kav speichern"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setDefault(true);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("abbrechen"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    layout->addWidget(Panel1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, &TKAVSetF::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TKAVSetF::Timer2Timer);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    // The cancel button answers Escape, as in a dialog.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    connect(BitBtn2, &QPushButton::clicked, this, &TKAVSetF::BitBtn2Click);

    BuildTimerPage();
    // This also creates BitBtn3, so it has to run before the buttons are put into the layout
    // below.
    FormCreate();
    // Buttons right-aligned in creation order, the last created leftmost.
    bottom->addWidget(BitBtn3);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn1);
    Timer2->start();
}

TKAVSetF::~TKAVSetF() = default;

void TKAVSetF::FormCreate() {
    // The window wants a height of 680 but leaves 50 of the screen's free height: with 600
    // available it asks for 550. It never asks for less than 300, so 320 available gives 300 and
    // not 270.
    int height = 680;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        if (screen->availableGeometry().height() - 50 < height) height = screen->availableGeometry().height() - 50;
    resize(800, std::max(height, 300));
    FitToScreenOnShow(this);

    m_presetsChanged = false;
    SettingControls.fill(nullptr);
    PresetCombos.fill(nullptr);
    // m_pageKinds maps a tab index to its page kind. The 0 in front belongs to the timer page, so
    // the settings pages have to follow it in the notebook.
    m_pageKinds = {0};

    for (int kind : {kPageDevice, kPageExpert}) {
        if (kind == kPageExpert && !ExpertMode()) continue;
        BuildSettingsPage(kind);
    }
    m_hasExpertPage = m_pageKinds.contains(kPageExpert);
    Notebook->setCurrentIndex(1);
    connect(Notebook, &QTabWidget::currentChanged, this, &TKAVSetF::NotebookPageChanged);

    SetTimerCaptions();
    BitBtn1->setText(Msg(MsgId::Cancel84));
    BitBtn2->setText(Msg(MsgId::SaveAsConfigKavAndClose));

    BitBtn3 = new QPushButton(Msg(MsgId::SaveAsDefaultForKAVsoft), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    connect(BitBtn3, &QPushButton::clicked, this, &TKAVSetF::SavePresetAs);
    // The switch to tab 1 happened before the signal was connected, so the button state for the
    // opening page is set here, once BitBtn3 exists.
    NotebookPageChanged(Notebook->currentIndex());
}

// Adds one tab for pageKind: a preset selector with a delete button on top, and below it a
// scrolling column of the groups whose PageKind matches, each with its setting rows. The rows have
// to exist before the closing ApplyPreset, which writes the first preset's values into them.
void TKAVSetF::BuildSettingsPage(int pageKind) {
    auto* page = new QWidget(Notebook);
    page->setObjectName(QStringLiteral("Page%1").arg(pageKind));
    const int index = Notebook->addTab(page, PageCaption(pageKind));
    while (m_pageKinds.size() <= index) m_pageKinds << 0;
    m_pageKinds[index] = pageKind;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QWidget(page);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(Msg(MsgId::SelectPresettings) + u':', top);
    label->setContentsMargins(4, 4, 4, 4);
    auto* combo = new QComboBox(top);
    combo->setObjectName(QStringLiteral("PresetCombo%1").arg(pageKind));
    combo->setProperty(kTag, pageKind);
    auto* del = new QPushButton(Msg(MsgId::DeleteSelection), top);
    del->setObjectName(QStringLiteral("DeleteButton%1").arg(pageKind));
    del->setProperty(kTag, pageKind);
    topLayout->addWidget(label);
    topLayout->addWidget(combo, 1);
    topLayout->addWidget(del);
    pageLayout->addWidget(top);
    m_deleteButtons[std::size_t(pageKind + 1)] = del;
    connect(del, &QPushButton::clicked, this, [this, pageKind] { DeletePreset(pageKind); });
    // activated fires for the user's choice only, so the setCurrentIndex calls in this class do
    // not apply a preset by themselves.
    connect(combo, &QComboBox::activated, this, [this, combo] { ApplyPreset(combo); });
    FillPresetCombo(combo);

    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(4, 0, 4, 4);
    for (int g = 0; g < kGroupCount; ++g) {
        if (GroupTable()[std::size_t(g)].PageKind != pageKind) continue;
        auto* panel = new QGroupBox(GroupCaption(g), content);
        panel->setObjectName(QStringLiteral("Group%1").arg(g));
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(4, 4, 4, 4);
        panelLayout->setSpacing(4);
        for (int s = 0; s < kSettingCount; ++s)
            if (SettingTable()[std::size_t(s)].Group == g) BuildSettingRow(panel, s, pageKind);
        contentLayout->addWidget(panel);
    }
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    pageLayout->addWidget(scroll, 1);

    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    ApplyPreset(combo);
}

// Chooses the control from the setting's kind and its number of options: a spin box for a number,
// a labelled combo box for more than 13 options, otherwise a radio group that carries the caption
// itself. So 13 options still give radio buttons and 14 a combo box.
void TKAVSetF::BuildSettingRow(QWidget* groupPanel, int setting, int pageKind) {
    const TSettingDef& def = SettingTable()[std::size_t(setting)];
    const std::vector<int> options = OptionRowsOf(setting);
    const bool expert = pageKind == kPageExpert;
    const QString number = QString::number(def.DeviceNumber);

    auto* row = new QWidget(groupPanel);
    row->setObjectName(QStringLiteral("Row%1").arg(setting));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(4, 4, 4, 4);
    groupPanel->layout()->addWidget(row);

    auto labelFor = [&](const QString& caption) {
        auto* label = new QLabel(caption, row);
        label->setMinimumWidth(std::max(150, groupPanel->width() / 3));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        rowLayout->addWidget(label);
        return label;
    };
    QStringList items;
    for (int o : options) items << OptionCaption(OptionTable()[std::size_t(o)]);
    const bool choosable = !items.isEmpty() && def.Editable;

    QWidget* control = nullptr;
    if (def.Kind == kKindNumber) {
        labelFor(expert ? SettingCaption(setting) + u' ' + number : SettingCaption(setting));
        auto* spin = new QSpinBox(row);
        // -1 is part of the range so that a spin box, too, can stand for no value; BitBtn2Click
        // skips it.
        spin->setRange(-1, def.Range);
        rowLayout->addWidget(spin, 1);
        // Unlike activated and Click, valueChanged also fires when the program sets the value;
        // m_applying screens that out in SettingControlChanged.
        connect(spin, &QSpinBox::valueChanged, this, [this, setting] { SettingControlChanged(setting); });
        control = spin;
    } else if (options.size() > 13) {
        QLabel* label = labelFor(expert ? QLatin1String(def.Key) + u' ' + number : SettingCaption(setting));
        auto* combo = new QComboBox(row);
        combo->addItems(items);
        // A combo box selects its first item when it is filled, which would read as a choice
        // nobody made.
        combo->setCurrentIndex(-1);
        rowLayout->addWidget(combo, 1);
        connect(combo, &QComboBox::activated, this, [this, setting] { SettingControlChanged(setting); });
        label->setEnabled(choosable);
        control = combo;
    } else {
        const QString caption = expert ? SettingCaption(setting) + QStringLiteral(" (") + number + u')'
                                       : SettingCaption(setting);
        auto* group = new TRadioGroup(caption, items, row);
        rowLayout->addWidget(group, 1);
        connect(group, &TRadioGroup::Click, this, [this, setting] { SettingControlChanged(setting); });
        control = group;
    }
    if (def.Kind != kKindNumber) control->setEnabled(choosable);
    control->setObjectName(QStringLiteral("Setting%1").arg(setting));
    control->setProperty(kTag, setting);
    SettingControls[std::size_t(setting)] = control;
}

// Returns the device value the control stands for. A spin box gives its number directly; a choice
// goes from item index through OptionRowsOf to the Value in OptionTable, so with option values 0,
// 5 and 10 the second item reads as 5. A setting out of range, one without a control and an empty
// choice give -1.
int TKAVSetF::ReadSettingControl(int setting) const {
    if (setting < 0 || setting >= kSettingCount) return -1;
    QWidget* c = SettingControls[std::size_t(setting)];
    if (!c) return -1;
    if (auto* spin = qobject_cast<QSpinBox*>(c)) return spin->value();
    int index = -1;
    if (auto* radio = qobject_cast<TRadioGroup*>(c)) index = radio->ItemIndex();
    if (auto* combo = qobject_cast<QComboBox*>(c)) index = combo->currentIndex();
    const std::vector<int> options = OptionRowsOf(setting);
    if (index < 0 || index >= int(options.size())) return -1;
    return OptionTable()[std::size_t(options[std::size_t(index)])].Value;
}

// The reverse of ReadSettingControl: finds the option with this Value and selects its position.
// Without a match the index stays -1, which clears the choice; if two options share a value, the
// later one is selected, since the loop runs to the end.
void TKAVSetF::WriteSettingControl(int setting, int value) {
    if (setting < 0 || setting >= kSettingCount) return;
    QWidget* c = SettingControls[std::size_t(setting)];
    if (!c) return;
    if (auto* spin = qobject_cast<QSpinBox*>(c)) {
        spin->setValue(value);
        return;
    }
    const std::vector<int> options = OptionRowsOf(setting);
    int index = -1;
    for (int i = 0; i < int(options.size()); ++i)
        if (OptionTable()[std::size_t(options[std::size_t(i)])].Value == value) index = i;
    if (auto* radio = qobject_cast<TRadioGroup*>(c)) {
        // Only the upper bound is tested: -1 must pass, because SetItemIndex takes it as no
        // choice.
        if (index < radio->Count()) radio->SetItemIndex(index);
    } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
        if (index < combo->count()) combo->setCurrentIndex(index);
    }
}

// After a change by the user the controls no longer match the named preset, so its selector goes
// blank. While ApplyPreset writes the controls, m_applying is set and the selector keeps its name.
void TKAVSetF::SettingControlChanged(int setting) {
    if (m_applying) return;
    if (QComboBox* selector = PresetCombo(PageKindOfSetting(setting))) selector->setCurrentIndex(-1);
}

// Items follow the order of PresetsOfKind, so an item's index is also the preset's index in that
// list. ApplyPreset and DeletePreset look presets up by it, which is why a change to the list
// needs a refill.
void TKAVSetF::FillPresetCombo(QComboBox* selector) {
    const int kind = selector->property(kTag).toInt();
    selector->clear();
    PresetCombos[std::size_t(kind + 1)] = selector;
    for (const TPreset* p : PresetsOfKind(kind)) selector->addItem(p->Name);
}

void TKAVSetF::ApplyPreset(QComboBox* selector) {
    const int kind = selector->property(kTag).toInt();
    const std::vector<TPreset*> presets = PresetsOfKind(kind);
    const int index = selector->currentIndex();
    if (index < 0 || index >= int(presets.size())) return;
    const TPreset preset = *presets[std::size_t(index)];
    // A value out of its setting's range is refused and its control left as it was, as the CLI
    // refuses it: a spin edit would clamp it, a choice would show none and save 0.
    std::array<int, kSettingCount> values{};
    for (int s = 0; s < kSettingCount; ++s) values[std::size_t(s)] = ReadSettingControl(s);
    const QStringList refused = kav::ApplyPreset(preset, values);
    m_applying = true;
    // Only settings of this page are written, unless the kind is kPageAll. Setting 0 is left out,
    // as it is in BitBtn2Click.
    for (int s = 1; s < kSettingCount; ++s)
        if (kind == kPageAll || PageKindOfSetting(s) == kind) WriteSettingControl(s, values[std::size_t(s)]);
    m_applying = false;
    if (!refused.isEmpty()) Prompts().ShowMessage(this, Tr(TextId::PresetNote).arg(preset.Name, refused.join(u'\n')));
}

void TKAVSetF::DeletePreset(int pageKind) {
    QComboBox* selector = PresetCombo(pageKind);
    if (!selector) return;
    const std::vector<TPreset*> presets = PresetsOfKind(pageKind);
    const int index = selector->currentIndex();
    if (index < 0 || index >= int(presets.size())) return;
    // Deleting only changes the preset's kind; the refill below then asks PresetsOfKind for the
    // page's list again, and closeEvent saves the change.
    presets[std::size_t(index)]->PageKind = kPageNone;
    m_presetsChanged = true;
    FillPresetCombo(selector);
    selector->setCurrentIndex(-1);
}

void TKAVSetF::SavePresetAs() {
    const int kind = CurrentPageKind();
    if (kind == 0) return;  // the Timer page has no presets (the button is disabled there)
    m_presetsChanged = true;
    QString name;
    if (!Prompts().InputText(QStringLiteral("Bezeichnung"),
                             QStringLiteral("Namen f\u00fcr aktuelle Voreinstellung eingeben"), name))
        return;
    TPreset p;
    p.PageKind = kind;
    // One preset is one line of the presets file: no line breaks in its name.
    for (QChar& c : name)
        if (c.unicode() < u' ') c = u' ';
    p.Name = name;
    // The order of the two draws counts: swapped, the same sequence would give other identifiers.
    // ID1 is at least 1, while ID2 may be 0.
    p.ID1 = RandomBetween(1, 2147483646);
    p.ID2 = RandomBetween(0, 2147483646);
    for (int s = 0; s < kSettingCount; ++s)
        if (PageKindOfSetting(s) == kind && SettingControls[std::size_t(s)])
            p.SettingValues[std::size_t(s)] = ReadSettingControl(s);
    AddPresetIfNew(p);
    QComboBox* selector = PresetCombo(kind);
    FillPresetCombo(selector);
    selector->setCurrentIndex(selector->count() - 1);
}

int TKAVSetF::CurrentPageKind() const {
    const int index = Notebook->currentIndex();
    return index >= 0 && index < m_pageKinds.size() ? m_pageKinds[index] : 0;
}

void TKAVSetF::NotebookPageChanged(int index) {
    if (BitBtn3) BitBtn3->setEnabled(index != 0);
}

void TKAVSetF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent runs on each showing. m_placed limits the centring to the first, so a window the
    // user has moved stays where it is.
    if (!m_placed) {
        m_placed = true;
        CenterOnItsScreen(this);
    }
    // With settime the save waits until the window is shown: Timer1 fires after one second and its
    // handler clicks the save button.
    if (m_options.settime) Timer1->start();
}

void TKAVSetF::Timer1Timer() {
    // Stopped first, so that the timer cannot fire again while the click is still waiting for an
    // answer in a dialog.
    Timer1->stop();
    BitBtn2->click();
}

void TKAVSetF::closeEvent(QCloseEvent* event) {
    if (m_presetsChanged) {
        try {
            SavePresets(m_options.presetsDir);
            m_presetsChanged = false;
        } catch (const KavError& e) {
            // The list stays in memory; the next close tries again.
            Prompts().ShowMessage(this, e.message());
        }
    }
    Timer1->stop();
    event->accept();
}

// Collects the configuration from the pages and hands it to SaveConfiguration. A KavError on the
// way ends in a message, and a failed write leaves the window open with its values, because close
// comes only after the write.
void TKAVSetF::BitBtn2Click() {
    try {
        TConfigKAV config;
        for (int s = 1; s < kSettingCount; ++s) {
            const int v = ReadSettingControl(s);
            // -1 means no choice: the value TConfigKAV was constructed with stays, and -1 does not
            // reach the configuration.
            if (v != -1) config.SettingValues[std::size_t(s)] = v;
        }
        // A switch-off time is taken only together with a switch-on time, and not when
        // Ausschalt_Normal is checked.
        if (Einschalt_Zeit->isChecked()) {
            config.SetSwitchOn(DateTimeFromControls(Einschalt_Datum, Einschalt_Std, Einschalt_Min, Einschalt_Sek));
            if (!Ausschalt_Normal->isChecked())
                config.SetSwitchOff(DateTimeFromControls(Ausschalt_Datum, Ausschalt_Std, Ausschalt_Min, Ausschalt_Sek));
        }
        config.ClockTime = ClockFromPage();
        SaveConfiguration(config);
    } catch (const KavError& e) {
        Prompts().ShowMessage(this, e.message());
    }
}

// Picks the target in this order: the file given with settime, the path from DriveConfigPath, and
// last a save dialog. The dialog proposes proposedFile when set, else CONFIG.KAV in the card's
// folder, else a bare CONFIG.KAV. Returns false when the user cancels or OutputAllowed refuses.
bool TKAVSetF::SaveConfiguration(TConfigKAV& config) {
    QString target;
    if (m_options.settime && !m_options.settimeTarget.isEmpty()) {
        target = m_options.settimeTarget;
    } else {
        target = DriveConfigPath(m_options.exePath);
        if (target.isEmpty()) {
            const QString card = CardDirectory(RemovableMountPoints());
            const QString proposed = !m_options.proposedFile.isEmpty() ? m_options.proposedFile
                                     : card.isEmpty()                  ? QStringLiteral("CONFIG.KAV")
                                                                       : QDir(card).filePath(QStringLiteral("CONFIG.KAV"));
            target = Prompts().SaveFileName(this, {QStringLiteral("KAV (*.KAV)")}, QString(), proposed);
            // Cancelled: nothing is written and the settings stay on screen.
            if (target.isEmpty()) return false;
            // The dialog may have stayed open for a while, so the clock time taken by BitBtn2Click
            // is replaced with a fresh reading.
            config.ClockTime = ClockFromPage();
        }
    }
    if (!OutputAllowed(this, target)) return false;
    // The pages in this window decide: an expert page switched on later was never shown.
    config.WriteToFile(target, m_hasExpertPage);
    // The user learns where the file went (a card, the program's drive) before the window goes;
    // a clock set from the command line runs unattended.
    if (!m_options.settime)
        Prompts().ShowMessage(
            this, Tr(TextId::SettingsWrittenTo).arg(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath())));
    // This goes through closeEvent, so changed presets are saved on this way out too.
    close();
    return true;
}

}  // namespace kav
