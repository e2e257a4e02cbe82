#pragma once
// The status strip along the bottom of the viewer: the time under the mouse and the values there.

#include <QWidget>

namespace kav {

class TRecording;
struct TViewState;

class TStatusBox : public QWidget {
    Q_OBJECT
public:
    TStatusBox(const TRecording& rec, const TViewState& view, QWidget* parent = nullptr);

Q_SIGNALS:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const TRecording& m_rec;
    const TViewState& m_view;
};

}  // namespace kav
