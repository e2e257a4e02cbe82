/*
 * Shows an image that others paint and passes mouse, wheel and resize events on as signals,
 * leaving their meaning to the receivers.
 */
#include "gui/viewer/neupaintbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace kav {

TNeuPaintbox::TNeuPaintbox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GraphPaintbox"));
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    SetBitmapSize(1, 1);
    Bitmap.fill(Qt::white);
}

void TNeuPaintbox::SetBitmapSize(int w, int h) {
    const qreal dpr = devicePixelRatioF();
    // Rounds up so the image covers the full area: 801 logical pixels at ratio 1.25 become 1002.
    // At least one pixel is kept, since an empty QImage is null.
    const QSize physical(std::max(1, int(std::ceil(std::max(w, 1) * dpr))),
                         std::max(1, int(std::ceil(std::max(h, 1) * dpr))));
    if (Bitmap.size() != physical || Bitmap.devicePixelRatio() != dpr) {
        Bitmap = QImage(physical, QImage::Format_RGB32);
        Bitmap.setDevicePixelRatio(dpr);
        Bitmap.fill(Qt::white);
    }
}

QSize TNeuPaintbox::BitmapSize() const { return Bitmap.deviceIndependentSize().toSize(); }

void TNeuPaintbox::paintEvent(QPaintEvent*) {
    if (Bitmap.isNull()) return;
    QPainter p(this);
    p.drawImage(QPointF(0, 0), Bitmap);
    if (m_thresholdLine) {
        p.setPen(Qt::black);
        p.drawLine(0, *m_thresholdLine, width(), *m_thresholdLine);
    }
}

// Leaves Bitmap untouched, so moving the line costs only another copy.
void TNeuPaintbox::SetThresholdLine(std::optional<int> y) {
    if (y == m_thresholdLine) return;
    m_thresholdLine = y;
    update();
}

// The event is valid only during this call, so receivers must be connected directly, not queued.
void TNeuPaintbox::mouseMoveEvent(QMouseEvent* event) { Q_EMIT MouseMoved(event); }
void TNeuPaintbox::mousePressEvent(QMouseEvent* event) { Q_EMIT MousePressed(event); }
void TNeuPaintbox::mouseReleaseEvent(QMouseEvent* event) { Q_EMIT MouseReleased(event); }
void TNeuPaintbox::wheelEvent(QWheelEvent* event) { Q_EMIT WheelTurned(event); }
void TNeuPaintbox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Q_EMIT Resized();
}

}  // namespace kav
