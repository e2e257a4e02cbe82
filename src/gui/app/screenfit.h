#pragma once
// Keeps top-level windows inside the screen they open on, whatever its size and scale factor.

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QScrollArea;
class QWidget;

namespace kav {

// The geometry (without the frame) a window gets on a screen whose free area is `available`:
// never larger than the area less the frame, never smaller than `minimum` unless the area is,
// moved inside when `placed` (a remembered or chosen position), else left where it is.
QRect FittedGeometry(const QRect& geometry, const QMargins& frame, const QRect& available, const QSize& minimum, bool placed);

// Fits `window` now (see FittedGeometry), on the screen under its centre or else its own.
void FitToScreen(QWidget* window);

// Fits `window` each time it is about to be shown (before it appears on the screen).
void FitToScreenOnShow(QWidget* window);

// The screen a window opens on: where it was put (a remembered or chosen position), else its
// owner's, else its own; the primary screen as the last resort.
QScreen* ScreenOf(const QWidget* window);
// Moves `window` so that its frame is centred on ScreenOf(window)'s free area.
void CenterOnItsScreen(QWidget* window);

// The body of a dialog (everything but its buttons) in a scroll area that is as large as the body
// wherever the screen has room and scrolls where it has not; the dialog is then fitted to its
// screen whenever it is shown, so its buttons stay on the screen.
QScrollArea* ScrollingBody(QWidget* dialog, QWidget* body);

}  // namespace kav
