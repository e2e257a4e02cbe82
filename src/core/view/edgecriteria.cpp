#include "core/view/edgecriteria.h"

#include <algorithm>
#include <cmath>

namespace kav {
namespace {

// A kind's number counts as "not chosen yet" up to this.
constexpr double kUnsetLimit = 0.01;

// The number as the field shows it: rounded to its decimals, halves to the even multiple.
double SnapToDecimals(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double snapped = std::nearbyint(v * scale) / scale;
    return std::isfinite(snapped) ? snapped : v;
}

}  // namespace

TFlKritLogic::TFlKritLogic() = default;

void TFlKritLogic::SetWert(double v) {
    // The number field cannot hold anything outside its range (nor NaN).
    m_wert = std::isnan(v) ? WertMinimum : std::clamp(v, WertMinimum, WertMaximum);
}

void TFlKritLogic::SetUnitText(const QString& unitText) {
    m_unitText = unitText;
    KritClick();
}

void TFlKritLogic::SetValue(double v) {
    if (IsKind(m_kind)) m_kindValues[std::size_t(m_kind)] = v;
    SetWert(v);
}

void TFlKritLogic::SetKind(int kind) {
    if (IsKind(kind)) {
        m_kindValues[std::size_t(kind)] = m_wert;
        m_kind = kind;
    } else {
        m_kind = -1;  // an ordinal read from a file that names no kind
    }
}

void TFlKritLogic::SelectKind(int kind) {
    m_kind = IsKind(kind) ? kind : -1;
    KritClick();
}

void TFlKritLogic::EditValue(double v) {
    SetWert(v);
    WertChange();
}

QString TFlKritLogic::UnitLabel(TFlankenSchwellenArt kind, const QString& unitText) {
    switch (kind) {
    case fs_relAnst: return QString();
    case fs_steigung: return unitText + QStringLiteral("/s");
    default: return unitText;
    }
}

int TFlKritLogic::DecimalsFor(TFlankenSchwellenArt kind, const QString& unitText) {
    if (kind == fs_relAnst) return 1;
    return unitText == QStringLiteral("nT") ? 0 : 1;
}

double TFlKritLogic::DefaultValue(TFlankenSchwellenArt kind, double mean, double stdDev) {
    switch (kind) {
    case fs_absAnst: return stdDev;
    case fs_relAnst: return 2.0;
    case fs_steigung: return 5000.0;
    case fs_schwelle: return mean + stdDev;
    }
    return 0;
}

void TFlKritLogic::KritClick() {
    const int k = m_kind;
    if (IsKind(k)) {
        const auto kind = TFlankenSchwellenArt(k);
        m_label = UnitLabel(kind, m_unitText);
        m_decimals = DecimalsFor(kind, m_unitText);
        if (m_kindValues[std::size_t(k)] > kUnsetLimit) {
            SetWert(m_kindValues[std::size_t(k)]);
        } else {
            VorgabeClick();
            m_kindValues[std::size_t(k)] = m_wert;
        }
    }
    m_increment = std::pow(10.0, -m_decimals);
    SetWert(SnapToDecimals(m_wert, m_decimals));
    if (OnChange) OnChange();
}

void TFlKritLogic::VorgabeClick() {
    // The field holds only what it shows, so the channel gets the number the user sees.
    if (IsKind(m_kind)) SetWert(SnapToDecimals(DefaultValue(TFlankenSchwellenArt(m_kind), Mean, StdDev), m_decimals));
    WertChange();
}

void TFlKritLogic::WertChange() {
    if (OnChange) OnChange();
    if (IsKind(m_kind)) m_kindValues[std::size_t(m_kind)] = m_wert;
}

bool FlKritFormChange(TRecording& rec, const TFlKritLogic& dlg) {
    bool changed = false;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        if (i != dlg.ChannelIndex && !dlg.AllChannels()) continue;
        TEdgeCriterion& p = rec.Channel(i)->Criterion;
        const TEdgeCriterion before = p;
        p.Threshold = dlg.Value();
        if (dlg.Kind() >= 0) p.Kind = TFlankenSchwellenArt(dlg.Kind());
        changed = changed || !(p == before);
    }
    // Only a real change counts: opening the dialog and leaving it unchanged is no edit.
    if (changed) rec.Modified = true;
    return changed;
}

TFlankenkritSession::TFlankenkritSession(TRecording& rec, int selected, const TKanalstats* stats, TFlKritLogic& dlg,
                                         std::function<void()> repaint)
    : m_rec(rec), m_dlg(dlg), m_repaint(std::move(repaint)) {
    const TKanal* ch = rec.Channel(selected);
    if (!ch) return;
    m_active = true;
    m_saved.reserve(rec.Channels.size());
    for (const auto& c : rec.Channels) m_saved.push_back(c->Criterion);

    dlg.ChannelIndex = selected;
    dlg.Caption = ch->DisplayName();
    dlg.Mean = stats ? stats->Mean : 0.0;
    dlg.StdDev = stats ? stats->StdDev : 0.0;
    dlg.SetUnitText(ch->UnitText);
    dlg.SetKind(ch->Criterion.Kind);
    dlg.SetValue(ch->Criterion.Threshold);
    dlg.OnChange = [this] {
        FlKritFormChange(m_rec, m_dlg);
        if (m_repaint) m_repaint();
    };
}

TFlankenkritSession::~TFlankenkritSession() {
    // A session left without an answer (an exception while the dialog was open) counts as
    // cancelled, so the preview never stays in the channels by accident.
    if (m_active && !m_finished) Finish(false);
}

void TFlankenkritSession::Finish(bool ok) {
    if (!m_active || m_finished) return;
    m_finished = true;
    m_dlg.OnChange = nullptr;
    if (ok) {
        FlKritFormChange(m_rec, m_dlg);
    } else {
        // Channels are neither added nor removed while the modal dialog is open.
        const std::size_t n = std::min(m_saved.size(), m_rec.Channels.size());
        for (std::size_t i = 0; i < n; ++i) m_rec.Channels[i]->Criterion = m_saved[i];
    }
    if (m_repaint) m_repaint();
}

}  // namespace kav
