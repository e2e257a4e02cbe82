#pragma once
// The about window: version line and version history.

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace kav {

// "Version: 153 2012/10/17 11:40:14".
QString AboutVersionLine();
// The version history, newest first.
QStringList AboutHistory();

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner = nullptr);

    QLabel* Panel3 = nullptr;  // the title "KAVsoft"
    QLabel* L_Version = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Panel3Click();
};

}  // namespace kav
