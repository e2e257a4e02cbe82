/*
 * Builds a column of radio buttons in a group box and addresses them by position. Both
 * constructors go through AddItems, which gives each button its position as its id in the
 * QButtonGroup, so the checked id is also the index into m_buttons.
 */
#include "gui/app/radiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kav {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)) {
    AddItems(int(items.size()), false);
    for (int i = 0; i < items.size(); ++i) m_buttons[i]->setText(items[i]);
}

TRadioGroup::TRadioGroup(const char* name, int items, QWidget* parent) : QGroupBox(parent), m_group(new QButtonGroup(this)) {
    setObjectName(QString::fromLatin1(name));
    AddItems(items, true);
}

void TRadioGroup::AddItems(int count, bool compact) {
    auto* layout = new QVBoxLayout(this);
    if (compact) {
        layout->setContentsMargins(6, 2, 6, 2);
        layout->setSpacing(0);
    } else {
        layout->setContentsMargins(8, 4, 8, 4);
        layout->setSpacing(2);
    }
    for (int i = 0; i < count; ++i) {
        auto* b = new QRadioButton(this);
        m_group->addButton(b, i);
        layout->addWidget(b);
        m_buttons << b;
    }
    // idClicked comes from clicks and not from setChecked, so SetItemIndex changes the choice
    // without emitting Click.
    connect(m_group, &QButtonGroup::idClicked, this, [this] { Q_EMIT Click(); });
}

// checkedId gives -1 when no button is checked, which is the index for no choice.
int TRadioGroup::ItemIndex() const { return m_group->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
    if (index >= 0 && index < Count()) {
        m_buttons[index]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; clearing needs it briefly non-exclusive.
    m_group->setExclusive(false);
    for (QRadioButton* b : m_buttons) b->setChecked(false);
    m_group->setExclusive(true);
}

void TRadioGroup::SetItems(const QString& caption, const QStringList& items) {
    setTitle(caption);
    // The number of buttons stays fixed: surplus texts are ignored, and with too few the remaining
    // buttons keep their old text.
    for (int k = 0; k < items.size() && k < Count(); ++k) m_buttons[k]->setText(items[k]);
}

}  // namespace kav
