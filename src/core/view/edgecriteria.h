#pragma once
// The edge-criteria dialog without its widgets, and the viewer's side of it.
//
// TFlKritLogic holds everything the dialog shows (selected kind, number, decimals, increment,
// unit label, "all channels") and runs the dialog's reactions; the Qt dialog mirrors this state
// into its widgets (with their signals blocked) and forwards the user's clicks and edits.
// TFlankenkritSession is the viewer's run of the dialog: it keeps every channel's parameters,
// applies each change at once (live preview) and restores them all on cancel.

#include "core/model/kanal.h"
#include "core/model/recording.h"

#include <QString>

#include <array>
#include <functional>

namespace kav {

constexpr double kFlKritMaxValue = 1e99;

class TFlKritLogic {
public:
    TFlKritLogic();  // FormCreate

    // The number field's range.
    static constexpr double WertMinimum = 0;
    static constexpr double WertMaximum = kFlKritMaxValue;

    // Called whenever the criterion or the number changes.
    std::function<void()> OnChange;
    int ChannelIndex = -1;
    double Mean = 0;
    double StdDev = 0;
    QString Caption;  // the channel's display name

    // Setting the unit text runs KritClick.
    void SetUnitText(const QString& unitText);
    const QString& UnitText() const { return m_unitText; }

    // Value: the number field. Setting it also stores it as the selected kind's number.
    double Value() const { return m_wert; }
    void SetValue(double v);
    // Kind: the selected radio item, -1 for none. Setting it stores the current number as that
    // kind's number and selects it (without running KritClick; showing the dialog does that).
    int Kind() const { return m_kind; }
    void SetKind(int kind);
    bool AllChannels() const { return m_alle; }
    void SetAllChannels(bool on) { m_alle = on; }

    // What the widgets show.
    int Decimals() const { return m_decimals; }
    double Increment() const { return m_increment; }
    const QString& LabelText() const { return m_label; }
    const std::array<double, 4>& KindValues() const { return m_kindValues; }

    // The dialog is shown.
    void FormShow() { KritClick(); }
    // The user picked a kind (radio item).
    void SelectKind(int kind);
    // The user edited the number.
    void EditValue(double v);

    // A kind was picked, the unit changed or the dialog is shown: unit label and decimals, the
    // kind's own number or its default, snapping to the shown precision, OnChange.
    void KritClick();
    // The "Default value" button: the selected kind's default number, then WertChange.
    void VorgabeClick();
    // The number was edited or set: OnChange, then the selected kind keeps the number.
    void WertChange();

    // The default number of a kind for the given statistics.
    static double DefaultValue(TFlankenSchwellenArt kind, double mean, double stdDev);
    // Unit label and decimals of the number for a kind and unit.
    static QString UnitLabel(TFlankenSchwellenArt kind, const QString& unitText);
    static int DecimalsFor(TFlankenSchwellenArt kind, const QString& unitText);

private:
    static bool IsKind(int k) { return k >= fs_absAnst && k <= fs_schwelle; }
    void SetWert(double v);

    QString m_unitText;
    double m_wert = 0;
    int m_decimals = 2;
    double m_increment = 1;
    QString m_label;
    int m_kind = -1;
    bool m_alle = false;
    std::array<double, 4> m_kindValues{};
};

// The dialog's criterion reaches the channels: the edited one, or every channel when "all
// channels" is checked. A dialog without a selected kind leaves the kinds alone and sets only
// the numbers. Returns whether any channel's criterion changed; only then the recording is
// marked modified.
bool FlKritFormChange(TRecording& rec, const TFlKritLogic& dlg);

class TFlankenkritSession {
public:
    // Keeps every channel's criterion and fills the dialog for channel `selected`, whose figures
    // in the view are `stats` (their mean and deviation give the defaults; none: 0); wires the
    // dialog's OnChange to FlKritFormChange followed by `repaint`. Inactive (and the dialog
    // untouched) when no channel is selected.
    TFlankenkritSession(TRecording& rec, int selected, const TKanalstats* stats, TFlKritLogic& dlg,
                        std::function<void()> repaint = {});
    ~TFlankenkritSession();
    TFlankenkritSession(const TFlankenkritSession&) = delete;
    TFlankenkritSession& operator=(const TFlankenkritSession&) = delete;

    bool Active() const { return m_active; }
    // The dialog closed: OK applies its criterion once more, anything else gives every channel
    // its kept criterion back. Modified stays as the preview left it.
    void Finish(bool ok);

private:
    TRecording& m_rec;
    TFlKritLogic& m_dlg;
    std::function<void()> m_repaint;
    std::vector<TEdgeCriterion> m_saved;
    bool m_active = false;
    bool m_finished = false;
};

}  // namespace kav
