#include "gui/app/dialogbuttons.h"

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
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

}  // namespace kav
