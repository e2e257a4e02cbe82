#pragma once
// Moving the viewer's visible range: zoom, scroll, scroll bar, wheel and keys.
//
// Every function that changes ViewFrom/ViewTo returns whether the range actually changed; the
// window then asks for a repaint. While the view is empty (ViewFrom >= ViewTo) nothing moves.
// Rounding is to the nearest integer with halves to even; integer division truncates.

#include "core/model/recording.h"
#include "core/model/viewstate.h"

#include <optional>

namespace kav {

// Factors and steps of the zoom and scroll commands.
constexpr double kZoomInFactor = 0.75;
constexpr double kZoomOutFactor = 1.5;
constexpr double kScrollStep = 0.3;
// Zooming never makes a side narrower than this (so the span stays at least twice this).
constexpr int kMinZoomSide = 10;

// Zooms around sample c: each side of c is scaled by f (f < 1 zooms in). ViewFrom stays >= 0 and
// ViewTo stops one before the last sample. A result that would leave no visible range is refused.
bool RelZoomHere(const TRecording& rec, TViewState& view, int c, double f);
// Zooms around the middle of the view.
bool RelZoom(const TRecording& rec, TViewState& view, double f);
// Centres the view on sample c keeping its span; the end stops at the last sample.
bool ScrollToPos(const TRecording& rec, TViewState& view, int c);
// Moves the view by a fraction of its span (negative = to the left).
bool Scroll(const TRecording& rec, TViewState& view, double fraction);
// The whole recording: 0 .. last sample.
bool ViewAll(const TRecording& rec, TViewState& view);

// The sample under pixel column x of a graph `width` pixels wide, optionally limited to the
// view. ViewFrom when the width is not positive.
int SampleAtX(const TViewState& view, int x, int width, bool limitToView);

// The numbers the horizontal scroll bar shows for the view. Position runs 0..Maximum with the
// page covering ViewFrom..ViewTo (the convention of scroll bars whose maximum includes the
// page; a Qt scroll bar takes the range Minimum..Maximum - PageSize). LargeChange is set only
// for pages wider than 10 samples; otherwise the bar keeps its previous large change.
struct TScrollbarState {
    int Minimum = 0;
    int Maximum = 0;
    int PageSize = 0;
    int Position = 0;
    std::optional<int> LargeChange;
    friend bool operator==(const TScrollbarState&, const TScrollbarState&) = default;
};
// Nothing for a recording of fewer than two samples.
std::optional<TScrollbarState> ScrollbarState(const TRecording& rec, const TViewState& view);
// The user moved the scroll bar to `position` (the first visible sample).
bool ScrollbarScroll(const TRecording& rec, TViewState& view, int position);

// One wheel event: the sample under the mouse and the zoom factor. A positive delta (wheel
// turned away from the user) zooms in. Nothing for an empty view, a zero delta or no width.
struct TWheelZoom {
    int Center = 0;
    double Factor = 1;
};
std::optional<TWheelZoom> WheelZoom(const TViewState& view, int x, int width, int delta);
bool MouseWheel(const TRecording& rec, TViewState& view, int x, int width, int delta);

// The navigation commands behind the actions and keys.
enum class TNavCommand { None, ZoomIn, ZoomOut, Left, Right, ViewAll };
bool ExecuteNav(const TRecording& rec, TViewState& view, TNavCommand cmd);
// The command a key press (a Qt::Key with its modifiers) stands for: cursor keys, Page Up/Down,
// plus/minus and A. Shifted or controlled A is not "show all".
TNavCommand NavCommandForKey(int key, bool shift, bool control);

// Cursor read-out. The date-time text of the cursor sample with its tenth of a second
// ("<date> <time>,<tenth>"), the text for the status bar's first panel.
QString CursorTimeText(const TRecording& rec, const TViewState& view);
// The graph's tool tip: the time text, then one line per shown channel with its value at the
// cursor and its unit, and the hint to right-click for a comment. Lines end in CR LF.
QString CursorToolTip(const TRecording& rec, const TViewState& view);

}  // namespace kav
