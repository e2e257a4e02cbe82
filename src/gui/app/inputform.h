#pragma once
// The one-line text input.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kav {

class TInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TInputForm(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn2 = nullptr;  // OK
    QPushButton* BitBtn1 = nullptr;  // Cancel
};

// Asks for one line: caption and prompt as given, text proposed. Only OK changes text;
// returns whether it was confirmed.
bool InputText(const QString& caption, const QString& prompt, QString& text);

}  // namespace kav
