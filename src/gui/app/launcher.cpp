/*
 * Runs the start window, from which the viewer, the multi-point windows and the settings editor
 * are opened. Clicks, keys and start options all lead to startx, which asks for a file or shows
 * the editor; dropped files skip the dialog and go straight to OpenChosenFile. The viewer and the
 * editor are created on first use and then kept, while multi-point files get windows of their own.
 * The splash areas are given in picture pixels, so drawing, button placement and hit tests must
 * all use the same stretch from picture to control.
 */
#include "gui/app/launcher.h"
#include "gui/app/screenfit.h"

#include "gui/app/prompts.h"
#include "gui/app/qttranslations.h"
#include "gui/app/remembered.h"
#include "gui/config/kavsetform.h"
#include "core/config/expertmode.h"
#include "core/io/logreader.h"
#include "gui/multipoint/qumampform.h"
#include "render/splash.h"
#include "core/base/languagefile.h"
#include "core/text/messages.h"
#include "gui/viewer/qumaform.h"
#include "core/text/texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kav {

// --- the splash picture ---

TSplashImage::TSplashImage(QWidget* parent) : QWidget(parent), Picture(DrawSplash()) {
    setObjectName(QStringLiteral("Image1"));
    setMinimumSize(1, 1);
}

// The picture fills the control without keeping its proportions, which is why Place and InPicture
// scale x and y separately.
void TSplashImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), Picture);
}

void TSplashImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    Q_EMIT MouseUp(event->button(), pos.x(), pos.y());
}

void TSplashImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (auto* area : findChildren<TSplashArea*>(Qt::FindDirectChildrenOnly)) area->Place();
}

// The parent must be the splash image, since Place and hitButton cast parentWidget() to it. The
// text is not painted, as paintEvent draws only a frame.
TSplashArea::TSplashArea(const TRect& area, const QString& name, TSplashImage* image) : QAbstractButton(image), Area(area) {
    setText(name);
    setAccessibleName(name);
    setToolTip(name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    Place();
}

// Area's bounds are inclusive, so the far edge is Right + 1. With a picture 600 wide shown at 300,
// an area from 101 to 200 spans 50.5 to 100.5 and is rounded outward to the pixels 50 to 100. The
// max keeps an empty picture from causing a division by zero.
void TSplashArea::Place() {
    const auto* image = static_cast<TSplashImage*>(parentWidget());
    const double sx = double(image->width()) / std::max(1, int(image->Picture.width()));
    const double sy = double(image->height()) / std::max(1, int(image->Picture.height()));
    setGeometry(QRectF(QPointF(Area.Left * sx, Area.Top * sy), QPointF((Area.Right + 1) * sx, (Area.Bottom + 1) * sy))
                    .toAlignedRect());
}

// In the example at Place, control pixel 50 maps back to picture pixel 100, just left of the area,
// so the button does not react there.
bool TSplashArea::hitButton(const QPoint& pos) const {
    const QPoint at = mapToParent(pos);
    return static_cast<const TSplashImage*>(parentWidget())->InPicture(at.x(), at.y(), Area);
}

void TSplashArea::paintEvent(QPaintEvent*) {
    if (!hasFocus() && !underMouse()) return;
    QPainter p(this);
    QPen pen(palette().color(QPalette::Highlight), hasFocus() ? 3 : 1);
    if (hasFocus()) pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    // drawRect paints one pixel beyond the rectangle's width and height, so right and bottom are
    // taken in by one more than left and top.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void TSplashArea::keyPressEvent(QKeyEvent* event) {
    // Enter as well as Space: the areas are the launcher's main choices.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Letting go outside the label cancels the click, as with a button.
void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) Q_EMIT Clicked();
    QLabel::mouseReleaseEvent(event);
}

// --- the launcher ---

TKAVsoftF::TKAVsoftF(const StartOptions& options, QWidget* parent) : QWidget(parent), m_options(options) {
    setObjectName(QStringLiteral("KAVsoftF"));
    setWindowTitle(QStringLiteral("KAVsoft"));
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Image1 = new TSplashImage(this);
    layout->addWidget(Image1, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(32);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(4, 0, 4, 0);
    VersionsLabel = new TClickLabel(Panel1);
    VersionsLabel->setObjectName(QStringLiteral("VersionsLabel"));
    VersionsLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    VersionsLabel->setContentsMargins(4, 4, 4, 4);
    bottom->addWidget(VersionsLabel);
    bottom->addStretch(1);
    SprachCombo = new QComboBox(Panel1);
    SprachCombo->setObjectName(QStringLiteral("SprachCombo"));
    SprachCombo->addItems({QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("es")});
    // The combo is filled and set before its signal is connected; otherwise building the window
    // would already switch the language and rewrite the language file.
    SprachCombo->setCurrentIndex(0);
    SprachCombo->setFixedWidth(50);
    SprachCombo->setVisible(false);
    bottom->addWidget(SprachCombo);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Schlie\u00dfen"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bottom->addWidget(BitBtn1);
    layout->addWidget(Panel1);

    ViewerArea = new TSplashArea(kSplashViewerArea, QStringLiteral("KAVsee"), Image1);
    ViewerArea->setObjectName(QStringLiteral("ViewerArea"));
    EditorArea = new TSplashArea(kSplashEditorArea, QStringLiteral("KAVset"), Image1);
    EditorArea->setObjectName(QStringLiteral("EditorArea"));
    setTabOrder(ViewerArea, EditorArea);
    setTabOrder(EditorArea, BitBtn1);
    ViewerArea->setFocus();

    connect(Image1, &TSplashImage::MouseUp, this, [this](Qt::MouseButton, int x, int y) { Image1MouseUp(x, y); });
    connect(ViewerArea, &QAbstractButton::clicked, this, [this] { startx(1); });
    connect(EditorArea, &QAbstractButton::clicked, this, [this] { startx(0); });
    connect(VersionsLabel, &TClickLabel::Clicked, this, &TKAVsoftF::VersionsLabelClick);
    connect(SprachCombo, &QComboBox::currentIndexChanged, this, &TKAVsoftF::SprachComboChange);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);

    resize(549, 367);
    FitToScreenOnShow(this);
    // Comes last because a start option can open a file dialog or a window from here, which needs
    // the finished widgets.
    FormCreate(options);
}

// Defined here, where TQUMAForm and TKAVSetF are complete types; the header only declares them,
// and unique_ptr needs the full type to delete them.
TKAVsoftF::~TKAVsoftF() = default;

void TKAVsoftF::FormCreate(const StartOptions& options) {
    m_startMode = 0;
    VersionsLabel->setText(Tr(TextId::LauncherVersion).arg(KAV_VERSION_NUMBER));
    // With an option the user chose the window already; files named too wait for the viewer's
    // File/Open, except that a file named with --set alone is the editor's (CONFIG.KAV's menu entry).
    if (options.see || (options.set && options.files.isEmpty())) m_pendingViewerFiles = options.files;
    // The pending files must be set by now, as Viewer() hands them over only when it creates the
    // viewer. With both options both windows are started, and m_startMode ends as 2, so the editor
    // is the one brought to the front.
    if (options.see) {
        startx(1);
        setWindowState(windowState() | Qt::WindowMinimized);
        m_startMode = 1;
    }
    if (options.set) {
        startx(0);
        setWindowState(windowState() | Qt::WindowMinimized);
        m_startMode = 2;
    }
}

void TKAVsoftF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

// Brings the window started by an option back in front once the launcher itself is shown. m_viewer
// is still null if the user cancelled the dialog or chose a multi-point file.
void TKAVsoftF::FormShow() {
    if (m_startMode == 1 && m_viewer) {
        m_viewer->raise();
        m_viewer->activateWindow();
    }
    if (m_startMode == 2 && m_editor) {
        m_editor->raise();
        m_editor->activateWindow();
    }
}

TQUMAForm& TKAVsoftF::Viewer() {
    if (!m_viewer) {
        // The constructor may already come through here when a start option asks for the viewer,
        // so a ViewerFactory assigned afterwards has no effect on that viewer.
        m_viewer = ViewerFactory ? ViewerFactory() : std::make_unique<TQUMAForm>();
        m_viewer->SetCommandLineFiles(m_pendingViewerFiles);
    }
    return *m_viewer;
}

StartRoute TKAVsoftF::startx(int mode) {
    if (mode == 1) {
        const QString name = Prompts().OpenFileName(
            this, Msg(MsgId::OpenExistingFile),
            {QStringLiteral("Logdateien (*.txt *.TXT *.*PM *.*pm)"), QStringLiteral("KRD-Dateien (*.krd *.KRD)")},
            RememberedDirectory(kDirLauncherOpen));
        if (name.isEmpty()) return StartRoute::Nothing;
        // The folder is remembered before the file is checked, so the next dialog opens there even
        // if the name typed does not exist.
        RememberDirectoryOf(kDirLauncherOpen, name);
        if (!QFileInfo::exists(name)) return StartRoute::Nothing;
        return OpenChosenFile(name);
    }
    if (mode == 0) {
        // The start options reach the editor only at its creation; later calls just show the same
        // window again.
        if (!m_editor) {
            TKAVSetOptions o;
            o.settime = m_options.settime;
            o.settimeTarget = m_options.settimeTarget;
            // With several files the last one is proposed. When the viewer was asked for as well,
            // the files are left to it.
            if (m_options.set && !m_options.see && !m_options.files.isEmpty()) o.proposedFile = m_options.files.last();
            o.exePath = QCoreApplication::arguments().value(0);
            m_editor = std::make_unique<TKAVSetF>(o);
        }
        m_editor->show();
        m_editor->raise();
        m_editor->activateWindow();
        return StartRoute::Editor;
    }
    return StartRoute::Nothing;
}

StartRoute TKAVsoftF::OpenChosenFile(const QString& name) {
    if (IsMultiPointName(name)) {
        // A new window per file, freed when closed.
        if (TQumaMPForm::OpenFileWindow(name)) AddRecentFile(name);
        return StartRoute::MultiPoint;
    }
    TQUMAForm& viewer = Viewer();
    // Shown first so the graph has its size when the file arrives; the viewer asks before
    // replacing unsaved changes.
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
    viewer.OpenFile(name);
    return StartRoute::Viewer;
}

void TKAVsoftF::OpenFiles(const QStringList& files) {
    for (const QString& f : files) OpenChosenFile(f);
}

// The inverse of the scaling in Place, compared without rounding: with a picture 300 wide shown at
// 600, control pixel 401 maps to 200.5 and is outside an area ending at 200.
bool TSplashImage::InPicture(int x, int y, const TRect& r) const {
    const double px = double(Picture.width()) * x / std::max(1, width());
    const double py = double(Picture.height()) * y / std::max(1, height());
    return r.Left <= px && px <= r.Right && r.Top <= py && py <= r.Bottom;
}

bool TKAVsoftF::inImageRect(int x, int y, const TRect& r) const { return Image1->InPicture(x, y, r); }

void TKAVsoftF::Image1MouseUp(int x, int y) {
    if (inImageRect(x, y, kSplashViewerArea)) startx(1);
    if (inImageRect(x, y, kSplashEditorArea)) startx(0);
}

void TKAVsoftF::VersionsLabelClick() { SetExpertMode(true); }

void TKAVsoftF::SprachComboChange() {
    const int index = SprachCombo->currentIndex();
    QString code;
    // The combo's entries must keep the order of the language indexes 0 to 3, because the position
    // is passed on as the index. Without a selection the position is -1 and the current language
    // stays.
    if (index >= 0 && index <= 3) {
        SetCurrentLanguage(index);
        InstallQtTranslations(index);
        code = LanguageCode(index);
    }
    try {
        WriteLanguageFile(LanguageFilePath(QCoreApplication::applicationFilePath()), code);
    } catch (const std::exception& e) {
        // If the file cannot be written, the new language still holds for this run.
        Prompts().ShowMessage(this, QString::fromUtf8(e.what()));
    }
}

void TKAVsoftF::closeEvent(QCloseEvent* event) {
    // Closing the launcher ends the program: the viewer first gets its chance to keep
    // unsaved changes, and if it stays open, so does the launcher.
    if (m_viewer && m_viewer->isVisible() && !m_viewer->close()) {
        event->ignore();
        return;
    }
    // topLevelWidgets returns a list of its own, so closing windows does not disturb the loop. The
    // launcher skips itself, as it is already being closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isWindow() && w->isVisible() && !qobject_cast<QDialog*>(w)) w->close();
    event->accept();
}

void TKAVsoftF::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TKAVsoftF::dropEvent(QDropEvent* event) {
    QStringList files;
    // Folders and addresses that are not local files are dropped silently; the rest of the
    // selection still opens.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files << url.toLocalFile();
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // Opening can show dialogs, so it waits until the drop has been handled and the source program
    // is released. The list is captured by value because the local one is gone by then, and with
    // this as context the call lapses if the launcher is destroyed first.
    QTimer::singleShot(0, this, [this, files] { OpenFiles(files); });
}

}  // namespace kav
