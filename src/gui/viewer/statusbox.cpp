/*
 * Draws the strip from the recording and the view it holds by reference, so both must outlive the
 * widget. It stores no values of its own: each repaint hands the current state to PaintStatusBox.
 */
#include "gui/viewer/statusbox.h"

#include "render/graphpainter.h"
#include "core/model/recording.h"

#include <QMouseEvent>
#include <QPainter>

namespace kav {

TStatusBox::TStatusBox(const TRecording& rec, const TViewState& view, QWidget* parent)
    : QWidget(parent), m_rec(rec), m_view(view) {
    setObjectName(QStringLiteral("StatusBox"));
    setFixedHeight(21);
}

void TStatusBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintStatusBox(p, TRect{0, 0, width(), height()}, m_rec, m_view, palette().color(QPalette::Button),
                   palette().color(QPalette::ButtonText));
}

void TStatusBox::mouseReleaseEvent(QMouseEvent* event) {
    // The release must still lie inside the strip, so dragging off it before letting go emits
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT Clicked();
}

}  // namespace kav
