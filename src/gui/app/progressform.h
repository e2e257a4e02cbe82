#pragma once
// The progress window of long file operations: time spent, time left, total, end time of day;
// and the plain one with Cancel of long computations.

#include "core/base/kavtypes.h"

#include <QDialog>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;
class QProgressDialog;

namespace kav {

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* owner);

    // The fraction done, 0..1. 0 starts the clock; later calls show the time texts and the bar.
    // Lets pending events through (not user input) so the window repaints during the caller's loop.
    void Update(double fraction);
    // The task text above the figures.
    void SetTask(const QString& text);

    // The clock; replaceable for tests.
    std::function<TDateTime()> Clock;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Cschon = nullptr;
    QLabel* Lschon = nullptr;
    QLabel* Cnoch = nullptr;
    QLabel* Lnoch = nullptr;
    QLabel* CGesamt = nullptr;
    QLabel* Lges = nullptr;
    QLabel* Cfertigum = nullptr;
    QLabel* Lfertig = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

private:
    void UpdateImpl(double fraction);
    TDateTime m_startTime = 0;
};

// A modal progress window with Cancel for a long computation, shown once it has taken a moment;
// modal so that nothing changes what it computes meanwhile.
std::unique_ptr<QProgressDialog> CancellableProgress(QWidget* owner, const QString& text);
// The progress callback of the core's computations through such a window, or through none
// (never cancels): shows the fraction done, false once Cancel was pressed.
std::function<bool(double)> ProgressCallback(QProgressDialog* dialog);

}  // namespace kav
