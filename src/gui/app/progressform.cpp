/*
 * Shows the progress of long work in two ways: a non-modal tool window that estimates times, and a
 * QProgressDialog fed through a callback. The tool window needs Update(0) first, because the later
 * figures are all computed from the start time stored there. Both are driven from the caller's own
 * loop and handle events during the calls.
 */
#include "gui/app/progressform.h"

#include "core/model/datetime.h"
#include "core/text/messages.h"
#include "core/text/numtext.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace kav {

namespace {
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}
}  // namespace

TProgressForm::TProgressForm(QWidget* owner) : QDialog(owner, Qt::Tool), Clock(NowDateTime) {
    setObjectName(QStringLiteral("ProgressForm"));
    setModal(false);
    auto* outer = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(GroupBox1);

    auto* box = new QVBoxLayout(GroupBox1);
    auto* grid = new QGridLayout;
    Cschon = MakeLabel(GroupBox1, QStringLiteral("Cschon"), Msg(MsgId::Already));
    // The label shows its own name until the first Update with a fraction other than 0 fills it;
    // so do Lnoch, Lges and Lfertig.
    Lschon = MakeLabel(GroupBox1, QStringLiteral("Lschon"), QStringLiteral("Lschon"));
    Cnoch = MakeLabel(GroupBox1, QStringLiteral("Cnoch"), Msg(MsgId::Still));
    Lnoch = MakeLabel(GroupBox1, QStringLiteral("Lnoch"), QStringLiteral("Lnoch"));
    CGesamt = MakeLabel(GroupBox1, QStringLiteral("CGesamt"), Msg(MsgId::Total));
    Lges = MakeLabel(GroupBox1, QStringLiteral("Lges"), QStringLiteral("Lges"));
    Cfertigum = MakeLabel(GroupBox1, QStringLiteral("Cfertigum"), Msg(MsgId::CompletedAt));
    Lfertig = MakeLabel(GroupBox1, QStringLiteral("Lfertig"), QStringLiteral("Lfertig"));
    grid->addWidget(Cschon, 0, 0);
    grid->addWidget(Lschon, 0, 1);
    grid->addWidget(Cnoch, 0, 2);
    grid->addWidget(Lnoch, 0, 3);
    grid->addWidget(CGesamt, 1, 0);
    grid->addWidget(Lges, 1, 1);
    grid->addWidget(Cfertigum, 1, 2);
    grid->addWidget(Lfertig, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    box->addLayout(grid);

    ProgressBar1 = new QProgressBar(GroupBox1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar counts in thousandths, so one step is 0.1 percent of the work.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    box->addWidget(ProgressBar1);

    resize(586, 79);
}

void TProgressForm::SetTask(const QString& text) { GroupBox1->setTitle(text); }

void TProgressForm::Update(double fraction) {
    // A progress display must never break the work it reports on.
    try {
        UpdateImpl(fraction);
    } catch (const std::exception& e) {
        setWindowTitle(QString::fromUtf8(e.what()));
    }
}

// Assumes that work goes on at the average speed so far. With 30 seconds elapsed at 0.25, the
// total is 120 seconds, 90 are left, and the end is the start time plus 120.
void TProgressForm::UpdateImpl(double fraction) {
    // Taking 0 apart also keeps it out of the division below.
    if (fraction == 0) {
        m_startTime = Clock();
    } else {
        const TDateTime elapsed = Clock() - m_startTime;
        const double total = elapsed / fraction;
        Lnoch->setText(DurationText((1 - fraction) * total));
        Lschon->setText(DurationText(elapsed));
        Lges->setText(DurationText(total));
        Lfertig->setText(LongTimeText(m_startTime + total));
    }
    ProgressBar1->setValue(int(std::nearbyint(1000 * fraction)));
    // Repaints and window-manager events only: a click into the viewer must not start another
    // operation on the recording while this one is still filling it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::unique_ptr<QProgressDialog> CancellableProgress(QWidget* owner, const QString& text) {
    auto d = std::make_unique<QProgressDialog>(text, QString(), 0, 1000, owner);
    d->setWindowModality(Qt::ApplicationModal);
    // Work expected to finish within 300 ms shows no window, which avoids a brief flash.
    d->setMinimumDuration(300);
    // With auto-reset, reaching 1000 would reset and hide the dialog even if the caller still had
    // work to do. It goes away when the returned pointer is released.
    d->setAutoReset(false);
    return d;
}

// The callback keeps only the bare pointer, so the dialog must outlive it.
std::function<bool(double)> ProgressCallback(QProgressDialog* dialog) {
    return [dialog](double fraction) {
        if (!dialog) return true;
        // On a modal dialog setValue also processes events, so a cancel made meanwhile is noticed
        // here; that is why wasCanceled is asked afterwards.
        dialog->setValue(int(fraction * 1000));
        return !dialog->wasCanceled();
    };
}

}  // namespace kav
