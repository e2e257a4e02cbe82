#pragma once
// The rows of buttons at the foot of the small dialogs (OK / Cancel) and of the tool windows
// (their commands, then Close).

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QString>

#include <initializer_list>

namespace kav {

struct OkCancelRow {
    QPushButton* ok;
    QPushButton* cancel;
};

// Adds the row to layout: OK is the default button and accepts, Cancel rejects (Escape too).
// The object names are the ones the dialog's design gives its buttons.
OkCancelRow AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, const QString& okText, const QString& okName,
                           const QString& cancelText, const QString& cancelName);

// A push button of `parent` with the object name the window's code and tests find it by.
QPushButton* NamedButton(const QString& text, const QString& name, QWidget* parent);

// Adds the row to layout: `left` at the left, a Close button ("CloseButton") at the right, which
// is returned for the window to connect.
QPushButton* AddCloseRow(QWidget* window, QBoxLayout* layout, std::initializer_list<QPushButton*> left);

}  // namespace kav
