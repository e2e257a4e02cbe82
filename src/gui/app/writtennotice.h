#pragma once
// "written: FILE" in a window's status bar after an export, with a button that opens the file's
// folder on the desktop. The bar shows only for the notice and hides again when the message goes
// (a menu's status tip replaces it, as any status message).

#include <QObject>
#include <QString>

class QStatusBar;
class QToolButton;

namespace kav {

class TWrittenNotice : public QObject {
public:
    // Hides bar until the first notice.
    explicit TWrittenNotice(QStatusBar* bar);

    // Names the written file; an empty path (nothing written) changes nothing.
    void Show(const QString& path);
    QToolButton* Button() const { return m_button; }
    // "written: %1" in the current language.
    static QString Text(const QString& path);

private:
    QStatusBar* m_bar;
    QToolButton* m_button;
    QString m_folder;
};

}  // namespace kav
