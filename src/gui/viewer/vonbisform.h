#pragma once
// The time-range dialog: start and end of the visible range typed as date and time.

#include "core/base/kavtypes.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kav {

class TvonbisF : public QDialog {
    Q_OBJECT
public:
    explicit TvonbisF(QWidget* owner = nullptr);

    // The fields as date-times ("YYYY-MM-DD hh:mm:ss"); setting writes the text form.
    void SetFrom(TDateTime t);
    void SetTo(TDateTime t);
    // The fields' texts as shown, blanks included, so that a missing digit keeps its place.
    QString FromText() const;
    QString ToText() const;

    QGroupBox* vonGroup = nullptr;
    QLineEdit* vonEdit = nullptr;
    QGroupBox* bisGroup = nullptr;
    QLineEdit* bisEdit = nullptr;
    QPushButton* BitBtn2 = nullptr;  // OK
    QPushButton* BitBtn1 = nullptr;  // Cancel

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace kav
