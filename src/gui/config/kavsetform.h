#pragma once
// The settings editor KAVset: the Timer page and the settings pages built from the tables, the
// preset selectors, and the save button that writes CONFIG.KAV for the analyser's card.

#include "gui/app/radiogroup.h"
#include "core/config/configkav.h"
#include "core/base/kavtypes.h"

#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <array>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace kav {

// How the editor was started: -s/--settime given, and its value (the target file).
struct TKAVSetOptions {
    bool settime = false;
    QString settimeTarget;
    QString exePath;     // command-line element 0, for the drive-letter rule
    QString presetsDir;  // where KAVsoft.ini is written; empty = where it was read at start
    // A configuration file the editor was opened with (kavsoft --set FILE): the save dialog
    // proposes it, since the settings are written, never read back from a file.
    QString proposedFile;
};

class TKAVSetF : public QWidget {
    Q_OBJECT
public:
    explicit TKAVSetF(const TKAVSetOptions& options = {}, QWidget* parent = nullptr);
    ~TKAVSetF() override;

    // The value shown by a setting's control; -1 when nothing is chosen or it has no control.
    int ReadSettingControl(int setting) const;
    void WriteSettingControl(int setting, int value);
    // Shows the preset at the selector's item index on its page.
    void ApplyPreset(QComboBox* selector);
    void DeletePreset(int pageKind);
    void SavePresetAs();
    void FillPresetCombo(QComboBox* selector);
    // Writes the record to the -s/--settime target, the card the program runs from, or a file the
    // user chooses; closes the window after writing. False when nothing was written.
    bool SaveConfiguration(TConfigKAV& config);
    // The save button: fills a record from the pages and saves it. Errors are shown; the window then stays.
    void BitBtn2Click();

    // Timer page.
    static TDateTime DateTimeFromControls(const QDateEdit* date, const QSpinBox* h, const QSpinBox* m, const QSpinBox* s);
    static void ShowDateTime(TDateTime t, QDateEdit* date, QSpinBox* h, QSpinBox* m, QSpinBox* s);
    void Timer2Timer();
    void Ausschalt_Change();

    QWidget* SettingControl(int setting) const { return SettingControls[std::size_t(setting)]; }
    QComboBox* PresetCombo(int pageKind) const { return PresetCombos[std::size_t(pageKind + 1)]; }
    QPushButton* DeleteButton(int pageKind) const { return m_deleteButtons[std::size_t(pageKind + 1)]; }
    const QList<int>& PageKinds() const { return m_pageKinds; }
    bool PresetsChanged() const { return m_presetsChanged; }

    QTabWidget* Notebook = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // cancel
    QPushButton* BitBtn2 = nullptr;  // save as CONFIG.KAV and close
    QPushButton* BitBtn3 = nullptr;  // store the page as a preset
    QTimer* Timer1 = nullptr;        // the automatic save with --settime
    QTimer* Timer2 = nullptr;        // the clock tick

    QWidget* Timerpage = nullptr;
    QGroupBox* ZeitBox = nullptr;
    QRadioButton* vomPCButton = nullptr;
    QRadioButton* manuellbutton = nullptr;
    QDateEdit* Zeit_Datum = nullptr;
    QSpinBox *Zeit_Std = nullptr, *Zeit_Min = nullptr, *Zeit_Sek = nullptr;
    QGroupBox* EinschaltBox = nullptr;
    QRadioButton* Einschalt_Schalter = nullptr;
    QRadioButton* Einschalt_Zeit = nullptr;
    QDateEdit* Einschalt_Datum = nullptr;
    QSpinBox *Einschalt_Std = nullptr, *Einschalt_Min = nullptr, *Einschalt_Sek = nullptr;
    QGroupBox* AusschaltBox = nullptr;
    QRadioButton* Ausschalt_Normal = nullptr;
    QRadioButton* Ausschalt_24h = nullptr;
    QRadioButton* Ausschalt_36h = nullptr;
    QRadioButton* Ausschalt_nh = nullptr;
    QSpinBox* Ausschalt_nh_edit = nullptr;
    QLabel* Ausschalt_nh_lb = nullptr;
    QRadioButton* Ausschalt_nd = nullptr;
    QSpinBox* Ausschalt_nd_edit = nullptr;
    QLabel* Ausschalt_nd_lb = nullptr;
    QRadioButton* Ausschalt_zeit = nullptr;
    QDateEdit* Ausschalt_Datum = nullptr;
    QSpinBox *Ausschalt_Std = nullptr, *Ausschalt_Min = nullptr, *Ausschalt_Sek = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildTimerPage();
    void SetTimerCaptions();
    void BuildSettingsPage(int pageKind);
    void BuildSettingRow(QWidget* groupPanel, int setting, int pageKind);
    void SettingControlChanged(int setting);
    void NotebookPageChanged(int index);
    void Timer1Timer();
    void manuellbuttonChange();
    void Einschalt_ZeitChange();
    void Ausschalt_zeitChange();
    // The clock the record gets: the PC's time or the one typed on the Timer page.
    TDateTime ClockFromPage() const;
    int CurrentPageKind() const;

    TKAVSetOptions m_options;
    std::array<QWidget*, kSettingCount> SettingControls{};
    std::array<QComboBox*, 4> PresetCombos{};
    std::array<QPushButton*, 4> m_deleteButtons{};
    QList<int> m_pageKinds;
    bool m_presetsChanged = false;
    bool m_hasExpertPage = false;
    bool m_applying = false;  // ApplyPreset is showing values: they are no user change
    bool m_placed = false;    // centred on the screen at the first showing
};

}  // namespace kav
