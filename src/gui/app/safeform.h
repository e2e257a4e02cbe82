#pragma once
// The unsaved-changes prompt: Save / Do NOT Save / Cancel.

#include <QDialog>

class QLabel;
class QPushButton;

namespace kav {

class Tsafeform : public QDialog {
    Q_OBJECT
public:
    explicit Tsafeform(QWidget* owner);
    // Shows the prompt modally: kAnswerYes, kAnswerNo, or kAnswerCancel (also when closed).
    int Ask();

    QLabel* MeldungL = nullptr;
    QPushButton* SpeichernB = nullptr;
    QPushButton* nichtspeichernB = nullptr;
    QPushButton* nichtB = nullptr;
};

}  // namespace kav
