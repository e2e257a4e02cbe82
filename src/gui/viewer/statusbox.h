#pragma once
// The status strip along the bottom of the viewer: the time under the mouse and the values there.

#include <QWidget>

namespace kav {

class TRecording;

class TStatusBox : public QWidget {
    Q_OBJECT
public:
    TStatusBox(TRecording& rec, QWidget* parent = nullptr);

Q_SIGNALS:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TRecording& m_rec;
};

}  // namespace kav
