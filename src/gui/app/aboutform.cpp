/*
 * Builds the modal about window, with a large title, the version line, the history list and an Ok
 * button. The constructor only lays out the widgets; the texts are filled in whenever the window
 * is shown. The title doubles as a hidden control: the form filters the label's events and turns a
 * mouse release on it into a call of Panel3Click, which shows a path and rewrites the language
 * file.
 */
#include "gui/app/aboutform.h"
#include "gui/app/screenfit.h"

#include "gui/app/prompts.h"
#include "core/base/languagefile.h"
#include "core/text/messages.h"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kav {

// Only the number follows KAV_VERSION_NUMBER; the date and time are fixed text and have to be
// edited by hand.
QString AboutVersionLine() { return QStringLiteral("Version: %1 2012/10/17 11:40:14").arg(KAV_VERSION_NUMBER); }

// Each string becomes one row of the list, in this order, so a new version goes at the top. The
// texts are fixed German and do not follow the chosen language.
QStringList AboutHistory() {
    return {
        QStringLiteral(
            "153 Probleme mit grossen Dateien und kurzen Zeilen behoben, bessere Schaetzung der Anzahl der Datensaetze"),
        QStringLiteral("152 Farben nochmals geaendert"),
        QStringLiteral("151 Farben bei Mehrpunktmessung geaendert"),
        QStringLiteral(
            "150 Ergonomieaenderung Cursorposition fuer Kommentar jetzt letzte Position vor Erzeugen des Kommentarfensters"),
        QStringLiteral("149 Out of Memory Problem behoben"),
        QStringLiteral("148 Einheitenverwechslungsproblem"),
        QStringLiteral("147 Neue Farben in 9 Punkt Messung"),
        QStringLiteral("145 Fehlerbehebung der Einstellungsspeicherung des Titels; Option Einheiten Umrechnen bei mV "
                       "ausgeblendet146 Fehler 210 in KAVset behoben"),
        QStringLiteral("144 Eingabefeld f\u00fcr Datum und Zeit umgestellt"),
        QStringLiteral("143 Dezimaltrenner in Wertetabelle"),
    };
}

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("KAVsee"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    Panel3 = new QLabel(QStringLiteral("KAVsoft"), this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setAlignment(Qt::AlignCenter);
    Panel3->setFixedHeight(134);
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(59);
    Panel3->setFont(f);
    // A QLabel has no clicked signal, so the form watches the label's events itself; without this
    // line eventFilter would never see them.
    Panel3->installEventFilter(this);
    layout->addWidget(Panel3);

    auto* raised = new QFrame(this);
    raised->setFrameShape(QFrame::Panel);
    raised->setFrameShadow(QFrame::Raised);
    auto* inner = new QVBoxLayout(raised);
    L_Version = new QLabel(raised);
    L_Version->setObjectName(QStringLiteral("L_Version"));
    L_Version->setAlignment(Qt::AlignCenter);
    ListBox1 = new QListWidget(raised);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    inner->addWidget(L_Version);
    inner->addWidget(ListBox1, 1);
    // The stretch gives the framed list all spare height, while the title stays at its fixed 134
    // pixels.
    layout->addWidget(raised, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(BitBtn1);
    bottom->addStretch(1);
    layout->addLayout(bottom);

    resize(384, 333);
}

// Qt also sends a show event when a minimized window is restored, so the list is cleared first;
// otherwise the history would appear twice.
void TAboutForm::showEvent(QShowEvent* event) {
    L_Version->setText(AboutVersionLine());
    ListBox1->clear();
    ListBox1->addItems(AboutHistory());
    CenterOnItsScreen(this);
    QDialog::showEvent(event);
}

// Returning true ends the handling of the release here. All other events go to the base class and
// reach the label as usual.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel3 && event->type() == QEvent::MouseButtonRelease) {
        Panel3Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Shows where the program looks for its resources and resets the saved language to German.
void TAboutForm::Panel3Click() {
    const QString exe = QCoreApplication::applicationFilePath();
    // For /Applications/KAVsoft.app/Contents/MacOS/KAVsoft the message shows
    // /Applications/KAVsoft.app/Contents/. Where the path lacks this part, indexOf gives -1 and
    // the message is empty.
    const qsizetype at = exe.indexOf(QStringLiteral("MacOS/KAVsoft"));
    Prompts().ShowMessage(this, at >= 0 ? exe.left(at) : QString());
    try {
        // Only the file is written; the language of the running program is not switched here. A
        // failure is reported and leaves the window open.
        WriteLanguageFile(LanguageFilePath(exe), QStringLiteral("de"));
    } catch (const std::exception& e) {
        Prompts().ShowMessage(this, QString::fromUtf8(e.what()));
    }
}

}  // namespace kav
