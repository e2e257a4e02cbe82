#include "gui/viewer/statusbox.h"

#include "render/graphpainter.h"
#include "core/model/recording.h"

#include <QMouseEvent>
#include <QPainter>

namespace kav {

TStatusBox::TStatusBox(TRecording& rec, QWidget* parent) : QWidget(parent), m_rec(rec) {
    setObjectName(QStringLiteral("StatusBox"));
    setFixedHeight(21);
}

void TStatusBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintStatusBox(p, TRect{0, 0, width(), height()}, m_rec, palette().color(QPalette::Button),
                   palette().color(QPalette::ButtonText));
}

void TStatusBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT Clicked();
}

}  // namespace kav
