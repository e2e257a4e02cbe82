#pragma once
// The launcher: a splash picture with two buttons (viewer, settings editor), the version label
// and a close button. Closing it ends the program.

#include "gui/app/startoptions.h"
#include "core/base/kavtypes.h"

#include <QImage>
#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

namespace kav {

class TQUMAForm;
class TKAVSetF;

// How startx routed a file (or why it opened nothing).
enum class StartRoute { Nothing, Viewer, MultiPoint, Editor };

// The splash picture stretched over the control.
class TSplashImage : public QWidget {
    Q_OBJECT
public:
    explicit TSplashImage(QWidget* parent = nullptr);
    QImage Picture;
    // Whether the control's pixel (x, y) lies in r, a rectangle of picture pixels (bounds
    // inclusive): the picture's coordinates px = width × x / control width, likewise py.
    bool InPicture(int x, int y, const TRect& r) const;

Q_SIGNALS:
    void MouseUp(Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// An area of the splash picture as a button: reached by Tab, pressed by Enter or Space, drawn
// only as a focus frame over the picture (the picture shows what it is).
class TSplashArea : public QAbstractButton {
    Q_OBJECT
public:
    TSplashArea(const TRect& area, const QString& name, TSplashImage* image);
    // Follows the picture's scaling.
    void Place();
    TRect Area;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A click counts inside the picture's rectangle only, not in the pixels the button's
    // geometry, rounded outward, adds around it.
    bool hitButton(const QPoint& pos) const override;
};

class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TKAVsoftF : public QWidget {
    Q_OBJECT
public:
    explicit TKAVsoftF(const StartOptions& options = {}, QWidget* parent = nullptr);
    ~TKAVsoftF() override;

    // The single way a working window opens: 1 = viewer (asks for a file), 0 = settings editor.
    StartRoute startx(int mode);
    // Opens a chosen file as startx(1) does after its dialog.
    StartRoute OpenChosenFile(const QString& name);
    // Opens each file as if chosen in startx's dialog (double-clicked files).
    void OpenFiles(const QStringList& files);

    // Whether a point of Image1 lies in r, given in picture pixels (edges included).
    bool inImageRect(int x, int y, const TRect& r) const;
    void Image1MouseUp(int x, int y);
    void VersionsLabelClick();
    void SprachComboChange();

    TQUMAForm* ViewerForm() const { return m_viewer.get(); }
    TKAVSetF* EditorForm() const { return m_editor.get(); }
    int StartMode() const { return m_startMode; }

    // Creates the viewer on first use; replaceable (tests give it a viewer without files).
    std::function<std::unique_ptr<TQUMAForm>()> ViewerFactory;

    TSplashImage* Image1 = nullptr;
    TSplashArea* ViewerArea = nullptr;
    TSplashArea* EditorArea = nullptr;
    QWidget* Panel1 = nullptr;
    TClickLabel* VersionsLabel = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QComboBox* SprachCombo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate(const StartOptions& options);
    void FormShow();
    TQUMAForm& Viewer();

    std::unique_ptr<TQUMAForm> m_viewer;
    std::unique_ptr<TKAVSetF> m_editor;
    StartOptions m_options;
    QStringList m_pendingViewerFiles;
    int m_startMode = 0;
};

}  // namespace kav
