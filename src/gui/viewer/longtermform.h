#pragma once
// The long-term evaluation window: the figures of the viewer's shown channels over a daily
// window (the sleep window by default), one table of nights by figures per channel, copyable as
// text, and a bar chart of each night's share of the time in the evaluation classes.

#include "core/view/dailywindow.h"

#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTimer;

namespace kav {

class TQUMAForm;

class TLongTermForm : public QWidget {
    Q_OBJECT
public:
    explicit TLongTermForm(TQUMAForm* viewer, QWidget* parent = nullptr);

    TQUMAForm* Viewer = nullptr;

    // Computes again when the recording or its shown channels changed since the last time.
    void Follow();
    // Computes now with the window's settings (a progress window with Cancel on long ones).
    void Compute();
    // The settings as the figures use them; nothing when they are not valid (the note says why).
    std::optional<DailyWindowOptions> Options(QString* why = nullptr) const;
    const std::optional<DailyWindowFigures>& Figures() const { return m_figures; }
    // Every channel's table as delimited text, each under a line with the channel's name.
    QString TablesText() const;

    void CopyTableClick();
    void CopyChartClick();

    QComboBox* PresetBox = nullptr;
    QTimeEdit* FromEdit = nullptr;
    QTimeEdit* ToEdit = nullptr;
    QLineEdit* LevelsEdit = nullptr;
    QTabWidget* Tabs = nullptr;
    QLabel* NoteLabel = nullptr;
    QPushButton* CopyTableButton = nullptr;
    QPushButton* CopyChartButton = nullptr;
    QPushButton* CloseButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PresetChosen(int index);
    void TimesEdited();
    void Show();
    // What the figures were computed from: the time axis and the shown channels' samples.
    std::vector<quint64> Signature() const;

    std::optional<DailyWindowFigures> m_figures;
    std::vector<quint64> m_signature;
    QTimer* m_delay = nullptr;
    bool m_settingPreset = false;
};

}  // namespace kav
