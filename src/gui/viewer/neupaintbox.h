#pragma once
// The graph area: owns an off-screen bitmap and only copies it to the screen when asked to paint,
// so exposure and resizing cost a copy and the graph never flickers.

#include <QImage>
#include <QWidget>

#include <optional>

namespace kav {

class TNeuPaintbox : public QWidget {
    Q_OBJECT
public:
    explicit TNeuPaintbox(QWidget* parent = nullptr);

    // Resizes the bitmap to w x h logical pixels at the widget's device pixel ratio (sharp on
    // high-DPI screens). The content is undefined afterwards; the caller paints all of it.
    void SetBitmapSize(int w, int h);
    // Logical size of the bitmap.
    QSize BitmapSize() const;

    // The off-screen image; paint into it with logical coordinates.
    QImage Bitmap;

    // A horizontal line drawn over the image at y (the edge threshold being dragged); none
    // by default.
    void SetThresholdLine(std::optional<int> y);
    std::optional<int> ThresholdLine() const { return m_thresholdLine; }

Q_SIGNALS:
    void MouseMoved(QMouseEvent* event);
    void MousePressed(QMouseEvent* event);
    void MouseReleased(QMouseEvent* event);
    void WheelTurned(QWheelEvent* event);
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<int> m_thresholdLine;
};

}  // namespace kav
