#pragma once
// A captioned set of radio buttons with an item index, -1 when none is chosen (the design's
// radio group), shared by the settings editor and the value table.

#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace kav {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    // Caption and item texts known at once.
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    // An object name and the number of items; texts follow with SetItems (compact spacing).
    TRadioGroup(const char* name, int items, QWidget* parent);

    int ItemIndex() const;
    // An index outside the items chooses none.
    void SetItemIndex(int index);
    void SetItems(const QString& caption, const QStringList& items);
    int Count() const { return int(m_buttons.size()); }
    QRadioButton* Button(int index) const { return m_buttons.value(index); }
    QRadioButton* Item(int index) const { return Button(index); }

Q_SIGNALS:
    void Click();  // the user chose an item

private:
    void AddItems(int count, bool compact);

    QButtonGroup* m_group;
    QList<QRadioButton*> m_buttons;
};

}  // namespace kav
