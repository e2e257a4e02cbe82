#pragma once
// The OK / Cancel row at the bottom right of the small dialogs.

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QString>

namespace kav {

struct OkCancelRow {
    QPushButton* ok;
    QPushButton* cancel;
};

// Adds the row to layout: OK is the default button and accepts, Cancel rejects (Escape too).
// The object names are the ones the dialog's design gives its buttons.
OkCancelRow AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, const QString& okText, const QString& okName,
                           const QString& cancelText, const QString& cancelName);

}  // namespace kav
