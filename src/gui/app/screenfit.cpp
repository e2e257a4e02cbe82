#include "gui/app/screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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
        // The event is only observed; returning true would keep it from the window.
        return false;
    }
};

// A scroll area whose size hint is its content's, without QScrollArea's cap of a few dozen
// characters: the dialog is as large as it needs where the screen allows.
class TBodyScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        const int f = 2 * frameWidth();
        QSize s = widget()->sizeHint() + QSize(f, f);
        // Room for a scroll bar when the screen is lower than the body.
        if (const QScreen* screen = ScreenOf(window()); screen && s.height() > screen->availableGeometry().height() / 2)
            s.rwidth() += verticalScrollBar()->sizeHint().width();
        return s;
    }
    QSize minimumSizeHint() const override {
        const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
        return QSize(content.width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), 80);
    }
};

// A dialog with a scrolling body: on its first showing as large as its content where the screen
// has room (a window is otherwise held to two thirds of the screen) and centred on its screen,
// then fitted to the screen each time it shows.
class TBodyDialogFit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* dialog = static_cast<QWidget*>(watched);
        if (!m_shown) {
            m_shown = true;
            if (const QScreen* screen = ScreenOf(dialog)) {
                const QRect room = screen->availableGeometry().marginsRemoved(kAssumedFrame);
                const QSize want = dialog->sizeHint().boundedTo(room.size()).expandedTo(dialog->size().boundedTo(room.size()));
                if (want != dialog->size()) dialog->resize(want);
                if (!dialog->testAttribute(Qt::WA_Moved)) CenterOnItsScreen(dialog);
            }
        }
        FitToScreen(dialog);
        return false;
    }

private:
    bool m_shown = false;
};

}  // namespace

QRect FittedGeometry(const QRect& geometry, const QMargins& frame, const QRect& available, const QSize& minimum,
                     bool placed) {
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    // An area of 1000 by 700 with the frame 4, 30, 4, 4 leaves room for 992 by 666, so a window of
    // 1200 by 500 becomes 992 by 500.
    QSize size = geometry.size().boundedTo(room);
    // The minimum is itself cut to the room, so a large one cannot push the window out of the
    // area.
    size = size.expandedTo(minimum.boundedTo(room));
    QRect r(geometry.topLeft(), size);
    if (!placed) return r;
    // The frame's top-left corner inside the area, and as much of the window as fits.
    const int left = available.left() + frame.left();
    const int top = available.top() + frame.top();
    // QRect's right() is left + width - 1, hence the + 1. With a right edge of 999, a right frame
    // of 4 and a width of 500 the last fitting left edge is 496.
    const int right = available.right() - frame.right() - size.width() + 1;
    const int bottom = available.bottom() - frame.bottom() - size.height() + 1;
    // std::clamp needs its bounds in order, which would fail where the frame alone fills the area;
    // the left edge wins then.
    r.moveLeft(std::clamp(r.left(), left, std::max(left, right)));
    r.moveTop(std::clamp(r.top(), top, std::max(top, bottom)));
    return r;
}

QScreen* ScreenOf(const QWidget* window) {
    if (!window) return QGuiApplication::primaryScreen();
    window = window->window();
    QScreen* screen = nullptr;
    // A window not placed yet may still lie at (0, 0): its owner tells where it opens.
    if (window->testAttribute(Qt::WA_Moved)) screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen && window->parentWidget())
        screen = QGuiApplication::screenAt(window->parentWidget()->window()->geometry().center());
    if (!screen && window->isVisible()) screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen) screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

void CenterOnItsScreen(QWidget* window) {
    const QScreen* screen = ScreenOf(window);
    if (!window || !screen) return;
    QRect g = window->frameGeometry();
    g.moveCenter(screen->availableGeometry().center());
    window->move(g.topLeft());
}

QScrollArea* ScrollingBody(QWidget* dialog, QWidget* body) {
    auto* area = new TBodyScrollArea(dialog);
    area->setObjectName(QStringLiteral("BodyScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(body);
    if (dialog) dialog->installEventFilter(new TBodyDialogFit(dialog));
    return area;
}

void FitToScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    QScreen* screen = ScreenOf(window);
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
    if (placed && fitted.topLeft() != window->geometry().topLeft())
        window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

void FitToScreenOnShow(QWidget* window) {
    if (window) window->installEventFilter(new TFitOnShow(window));
}

}  // namespace kav
