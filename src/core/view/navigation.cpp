/*
 * Turns zoom, scroll, wheel, scroll bar and key input into new sample limits of the view, and
 * builds the cursor's read-out. Zooming ends in RelZoomHere and scrolling in ScrollToPos; these
 * two and ViewAll write the range through SetRange, whose result tells the caller whether anything
 * moved. Pixel positions become samples in SampleAtX. Sums of sample indexes are made in 64 bits
 * or in double and limited before they return to int, so extreme input cannot overflow.
 */
#include "core/view/navigation.h"

#include "core/model/datetime.h"
#include "core/text/messages.h"
#include "core/text/numtext.h"

#include <qnamespace.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kav {
namespace {

// Nearest integer, halves to even, clamped into the int range so that absurd factors or
// positions cannot overflow the index arithmetic.
int RoundInt(double x) {
    const double r = std::nearbyint(x);
    // The negated comparisons also catch NaN, for which every comparison is false: it gives the
    // smallest int instead of an undefined conversion.
    if (!(r > double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    if (!(r < double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    return int(r);
}

bool ViewIsEmpty(const TViewState& view) { return view.ViewFrom >= view.ViewTo; }

// Sets the range and reports whether it differs from before.
bool SetRange(TViewState& view, int from, int to) {
    const bool changed = from != view.ViewFrom || to != view.ViewTo;
    view.ViewFrom = from;
    view.ViewTo = to;
    return changed;
}

// Truncates, as span / 2 in ScrollToPos does, so centring on the middle gives the same range back:
// for 100..201 the middle is 150, the half span 50 and the start 100 again.
int Middle(const TViewState& view) { return int((std::int64_t(view.ViewFrom) + view.ViewTo) / 2); }

}  // namespace

// Example: view 100..200, c = 150, f = 0.75. Each side is 50 * 0.75 = 37.5, rounded to 38, so the
// view becomes 112..188.
bool RelZoomHere(const TRecording& rec, TViewState& view, int c, double f) {
    if (ViewIsEmpty(view)) return false;
    const int last = rec.LastIndex();
    // The lower limit also covers a c outside the view, where one of the distances is negative:
    // that side then gets kMinZoomSide.
    const int left = std::max(RoundInt((double(c) - view.ViewFrom) * f), kMinZoomSide);
    const int right = std::max(RoundInt((double(view.ViewTo) - c) * f), kMinZoomSide);
    std::int64_t from = std::int64_t(c) - left;
    std::int64_t to = std::int64_t(c) + right;
    if (from < 0) from = 0;
    if (to >= last) to = std::int64_t(last) - 1;
    // A centre far outside the view (a circle gesture off the graph) or a tiny recording could
    // leave nothing visible, and every mouse handler would then stop working.
    if (from >= to) return false;
    return SetRange(view, int(from), int(to));
}

bool RelZoom(const TRecording& rec, TViewState& view, double f) { return RelZoomHere(rec, view, Middle(view), f); }

// Example: span 100, last sample 1000, c = 980. The first try is 930..1030; the end is then set to
// 1000 and the start to 900, so the span survives at the edge.
bool ScrollToPos(const TRecording& rec, TViewState& view, int c) {
    if (ViewIsEmpty(view)) return false;
    const int last = rec.LastIndex();
    const int span = view.ViewTo - view.ViewFrom;
    std::int64_t from = std::max<std::int64_t>(std::int64_t(c) - span / 2, 0);
    std::int64_t to = from + span;
    if (to > last) {
        to = last;
        from = std::max<std::int64_t>(std::int64_t(last) - span, 0);
    }
    return SetRange(view, int(from), int(to));
}

// Example: view 100..200 and fraction 0.3 give a shift of 30, so the middle goes from 150 to 180
// and the view to 130..230.
bool Scroll(const TRecording& rec, TViewState& view, double fraction) {
    if (ViewIsEmpty(view)) return false;
    const double shift = std::nearbyint(double(view.ViewTo - view.ViewFrom) * fraction);
    return ScrollToPos(rec, view, RoundInt(double(Middle(view)) + shift));
}

// Has no check for an empty view, unlike zooming and scrolling, so it can give such a view a range
// again.
bool ViewAll(const TRecording& rec, TViewState& view) { return SetRange(view, 0, rec.LastIndex()); }

int SampleAtX(const TViewState& view, int x, int width, bool limitToView) {
    if (width <= 0) return view.ViewFrom;
    // Example: x = 250 of width 1000 in the view 100..500 is 0.25 * 400 + 100 = sample 200. An x
    // outside the graph gives a sample outside the view.
    const int s = RoundInt(double(x) / double(width) * double(view.ViewTo - view.ViewFrom) + view.ViewFrom);
    if (!limitToView) return s;
    // std::clamp needs its lower bound not above its upper one, and ViewFrom may lie above ViewTo,
    // hence the min and max.
    return std::clamp(s, std::min(view.ViewFrom, view.ViewTo), std::max(view.ViewFrom, view.ViewTo));
}

std::optional<TScrollbarState> ScrollbarState(const TRecording& rec, const TViewState& view) {
    const int last = rec.LastIndex();
    if (last < 1) return std::nullopt;
    TScrollbarState s;
    s.Minimum = 0;
    s.Maximum = last;
    s.PageSize = view.ViewTo - view.ViewFrom;
    s.Position = view.ViewFrom;
    int p = s.PageSize;
    // Only the part of the page inside the recording counts for the large change. With the cap of
    // 1000 below, a page of 4000 samples steps by 500.
    if (std::int64_t(s.Position) + s.PageSize > s.Maximum) p = s.Maximum - s.Position;
    p = std::min(p, 1000);
    if (p > 10) s.LargeChange = p / 2;
    return s;
}

bool ScrollbarScroll(const TRecording& rec, TViewState& view, int position) {
    const int page = view.ViewTo - view.ViewFrom;
    // ScrollToPos expects a centre and takes half the span off again, so half the page is added
    // here to make `position` the first visible sample.
    return ScrollToPos(rec, view,
                       int(std::clamp<std::int64_t>(std::int64_t(position) + page / 2, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max())));
}

std::optional<TWheelZoom> WheelZoom(const TViewState& view, int x, int width, int delta) {
    if (ViewIsEmpty(view) || width <= 0 || delta == 0) return std::nullopt;
    const double span = double(view.ViewTo - view.ViewFrom);
    TWheelZoom w;
    w.Center = SampleAtX(view, x, width, false);
    // The step grows with the logarithm of the span: 1000 samples give ln(100) / 20 + 1, about
    // 1.23, and the cap of 1.5 is reached at roughly 220000. Zooming in uses the reciprocal, and
    // only the sign of delta matters.
    const double f = std::min(std::log(span / 10.0) / 20.0 + 1.0, 1.5);
    w.Factor = delta > 0 ? 1.0 / f : f;
    return w;
}

bool MouseWheel(const TRecording& rec, TViewState& view, int x, int width, int delta) {
    const auto w = WheelZoom(view, x, width, delta);
    return w && RelZoomHere(rec, view, w->Center, w->Factor);
}

bool ExecuteNav(const TRecording& rec, TViewState& view, TNavCommand cmd) {
    switch (cmd) {
    case TNavCommand::ZoomIn: return RelZoom(rec, view, kZoomInFactor);
    case TNavCommand::ZoomOut: return RelZoom(rec, view, kZoomOutFactor);
    case TNavCommand::Left: return Scroll(rec, view, -kScrollStep);
    case TNavCommand::Right: return Scroll(rec, view, kScrollStep);
    case TNavCommand::ViewAll: return ViewAll(rec, view);
    case TNavCommand::None: break;
    }
    return false;
}

TNavCommand NavCommandForKey(int key, bool shift, bool control) {
    // The cursor keys are decided first and so work with any modifier. Control blocks the
    // remaining keys, while Shift matters for A alone, since plus needs Shift on many layouts.
    switch (key) {
    case Qt::Key_Left: return TNavCommand::Left;
    case Qt::Key_Right: return TNavCommand::Right;
    case Qt::Key_Up: return TNavCommand::ZoomIn;
    case Qt::Key_Down: return TNavCommand::ZoomOut;
    default: break;
    }
    if (control) return TNavCommand::None;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // the unshifted plus key of many layouts
        return TNavCommand::ZoomIn;
    case Qt::Key_PageDown:
    case Qt::Key_Minus: return TNavCommand::ZoomOut;
    case Qt::Key_A: return shift ? TNavCommand::None : TNavCommand::ViewAll;
    default: return TNavCommand::None;
    }
}

QString CursorTimeText(const TRecording& rec, const TViewState& view) {
    if (view.CursorSample < 0 || view.CursorSample >= rec.SampleCount()) return QString();
    const double t = rec.TimeAxis[std::size_t(view.CursorSample)];
    // Round to tenths first and show that instant, so that 59.96 s reads ":00,0" of the next
    // second rather than ":59,0".
    const double tenths = std::nearbyint(t * 24.0 * 36000.0);
    // The remainder keeps the sign of the dividend, so times before day 0 need the extra + 10: -3
    // becomes 7.
    const long long digit = (static_cast<long long>(tenths) % 10 + 10) % 10;
    return DefaultDateTimeText(tenths / (24.0 * 36000.0)) + u',' + QString::number(digit);
}

QString CursorToolTip(const TRecording& rec, const TViewState& view) {
    const QString crlf = QStringLiteral("\r\n");
    QString s = CursorTimeText(rec, view) + crlf;
    // The limit keeps the index into ChannelShown below kMaxChannels when the recording has more
    // channels.
    const int n = std::min(rec.ChannelCount(), kMaxChannels);
    for (int i = 0; i < n; ++i) {
        if (!view.ChannelShown[std::size_t(i)]) continue;
        const TKanal* ch = rec.Channel(i);
        QString value;
        // The cursor is checked against the channel's own sample count; without a sample there the
        // line keeps its name and unit but has no value.
        if (view.CursorSample >= 0 && view.CursorSample < ch->SampleCount())
            value = FormatFixed(ch->GetValue(view.CursorSample), 5, 2);
        s += ch->DisplayName() + u'=' + value + u' ' + ch->UnitText + crlf;
    }
    return s + Msg(MsgId::RightClickForComment);
}

}  // namespace kav
