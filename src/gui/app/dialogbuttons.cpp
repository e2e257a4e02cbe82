/*
 * Builds the button rows shared by dialogs and tool windows, so that order, object names and
 * default button are the same everywhere. The buttons belong to the window passed in, and callers
 * get plain pointers they must not delete.
 */
#include "gui/app/dialogbuttons.h"

#include "core/text/texts.h"

#include <QHBoxLayout>

namespace kav {

OkCancelRow AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, const QString& okText, const QString& okName,
                           const QString& cancelText, const QString& cancelName) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(okText, dialog);
    ok->setObjectName(okName);
    ok->setDefault(true);
    auto* cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(cancelName);
    // Push buttons in a QDialog are auto-default, so Cancel would become the default on getting
    // the focus. With this off, Enter still means OK.
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

QPushButton* NamedButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The stretch keeps Close at the right edge even when left is empty.
QPushButton* AddCloseRow(QWidget* window, QBoxLayout* layout, std::initializer_list<QPushButton*> left) {
    auto* row = new QHBoxLayout;
    for (QPushButton* b : left) row->addWidget(b);
    row->addStretch(1);
    QPushButton* close = NamedButton(Tr(TextId::CloseButton), QStringLiteral("CloseButton"), window);
    row->addWidget(close);
    layout->addLayout(row);
    return close;
}

}  // namespace kav
