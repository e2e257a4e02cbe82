#pragma once
// The multi-line text input (comments, the title).

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace kav {

class TMultiinputForm : public QDialog {
    Q_OBJECT
public:
    explicit TMultiinputForm(QWidget* owner = nullptr);

    void SetLines(const QStringList& lines);
    QStringList Lines() const;

    QPlainTextEdit* Memo = nullptr;
    QPushButton* BitBtn1 = nullptr;  // Cancel
    QPushButton* BitBtn2 = nullptr;  // OK
    QPushButton* BitBtn3 = nullptr;  // empty the memo

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BitBtn3Click();
};

}  // namespace kav
