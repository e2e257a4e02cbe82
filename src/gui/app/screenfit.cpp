#include "gui/app/screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kav {
namespace {

// Before a window is mapped its frame is unknown: leave room for a usual title bar and border.
constexpr QMargins kAssumedFrame{4, 30, 4, 4};

class TFitOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) FitToScreen(static_cast<QWidget*>(watched));
        return false;
    }
};

}  // namespace

QRect FittedGeometry(const QRect& geometry, const QMargins& frame, const QRect& available, const QSize& minimum,
                     bool placed) {
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    QSize size = geometry.size().boundedTo(room);
    size = size.expandedTo(minimum.boundedTo(room));
    QRect r(geometry.topLeft(), size);
    if (!placed) return r;
    // The frame's top-left corner inside the area, and as much of the window as fits.
    const int left = available.left() + frame.left();
    const int top = available.top() + frame.top();
    const int right = available.right() - frame.right() - size.width() + 1;
    const int bottom = available.bottom() - frame.bottom() - size.height() + 1;
    r.moveLeft(std::clamp(r.left(), left, std::max(left, right)));
    r.moveTop(std::clamp(r.top(), top, std::max(top, bottom)));
    return r;
}

void FitToScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QMargins frame(window->geometry().left() - window->frameGeometry().left(),
                   window->geometry().top() - window->frameGeometry().top(),
                   window->frameGeometry().right() - window->geometry().right(),
                   window->frameGeometry().bottom() - window->geometry().bottom());
    if (frame.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint)) frame = kAssumedFrame;
    const bool placed = window->testAttribute(Qt::WA_Moved);
    const QRect fitted = FittedGeometry(window->geometry(), frame, screen->availableGeometry(),
                                        window->minimumSizeHint().expandedTo(window->minimumSize()), placed);
    if (fitted.size() != window->size()) window->resize(fitted.size());
    if (placed && fitted.topLeft() != window->geometry().topLeft()) window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

void FitToScreenOnShow(QWidget* window) {
    if (window) window->installEventFilter(new TFitOnShow(window));
}

}  // namespace kav
