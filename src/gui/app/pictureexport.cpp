/*
 * Leads one export from the file dialog to the written file and returns false at the first step
 * that is cancelled, refused or fails. The output check runs before the format is taken from the
 * path, and nothing is written until all questions are answered.
 */
#include "gui/app/pictureexport.h"

#include "core/text/texts.h"
#include "gui/app/prompts.h"
#include "gui/app/outputprompt.h"

#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

#include <exception>

namespace kav {

QStringList PictureFileFilters() {
    return {QStringLiteral("PNG (*.png)"), QStringLiteral("SVG (*.svg)"), QStringLiteral("PDF (*.pdf)")};
}

bool ExportPicture(QWidget* owner, QSize size, const PicturePainter& paint, QString* written) {
    const QString path = Prompts().SaveFileName(owner, PictureFileFilters());
    if (path.isEmpty() || !OutputAllowed(owner, path)) return false;
    const std::optional<PictureFormat> format = PictureFormatOf(path);
    if (!format) {
        Prompts().ShowMessage(owner, Tr(TextId::PicturesAreSavedAs).arg(path));
        return false;
    }
    // SVG and PDF skip the question and keep the factor 1.
    int scale = 1;
    if (*format == PictureFormat::Png) {
        // A bitmap for print wants more pixels than the screen: the picture's size times a factor.
        QString answer = QStringLiteral("1");
        const QString prompt = Tr(TextId::ResolutionTimesPixels).arg(kMaxPictureScale).arg(size.width()).arg(size.height());
        if (!Prompts().InputText(QStringLiteral("PNG"), prompt, answer)) return false;
        bool ok = false;
        scale = answer.trimmed().toInt(&ok);
        // The text is free input: " 2 " passes after trimming, while "2.5" or "abc" clears ok and
        // is refused with a message.
        if (!ok || scale < 1 || scale > kMaxPictureScale) {
            Prompts().ShowMessage(owner, Tr(TextId::NotAFactorFrom1To).arg(answer).arg(kMaxPictureScale));
            return false;
        }
    }
    QString error;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // An exception becomes an error text like any other, so that the wait cursor is taken back
    // before the message is shown. Override cursors stack, and each one set needs its restore.
    try {
        error = WritePicture(path, *format, size, paint, scale, QFileInfo(path).completeBaseName());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    QGuiApplication::restoreOverrideCursor();
    if (error.isEmpty()) {
        if (written) *written = path;
        return true;
    }
    Prompts().ShowMessage(owner, error);
    return false;
}

}  // namespace kav
