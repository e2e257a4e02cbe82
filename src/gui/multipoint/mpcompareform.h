#pragma once
// Before / after of two multi-point measurements of the same place: per quantity and point the
// value before and after, the reduction and the class before → after, copyable as text.

#include "core/ops/comparison.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kav {

class TQumaMPForm;

class TMPCompareForm : public QWidget {
    Q_OBJECT
public:
    // Compares the window's data sets with those of the file `otherFile` (already read).
    TMPCompareForm(TQumaMPForm* window, const QString& otherFile, TMPDataSetList other, QWidget* parent = nullptr);

    void Compute();
    const MultiPointComparison& Comparison() const { return m_comparison; }
    QString TableText() const;
    void CopyClick();

    QLabel* FileLabel = nullptr;
    QComboBox* RoleBox = nullptr;
    QTableWidget* Table = nullptr;
    QLabel* NoteLabel = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    TQumaMPForm* m_window;
    TMPDataSetList m_other;
    MultiPointComparison m_comparison;
};

}  // namespace kav
