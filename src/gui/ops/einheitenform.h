#pragma once
// The unit conversion dialog: the formula Display = a·x² + b·x + c + d·√|x|, three example pairs
// from which a, b and c are fitted while d is 0, and a preview of the curve.

#include "core/ops/unitformula.h"

#include <QDialog>
#include <QWidget>

#include <array>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;

namespace kav {

class TEinheitenform;

// The preview's paint box: paints through its form.
class TFormulaPreview : public QWidget {
    Q_OBJECT
public:
    TFormulaPreview(TEinheitenform* form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TEinheitenform* m_form;
};

class TEinheitenform : public QDialog {
    Q_OBJECT
public:
    explicit TEinheitenform(QWidget* owner = nullptr);

    // The coefficients in effect: the fitted values themselves, not their four-decimal display.
    TFormula Formula;
    QString TargetUnit;
    TExamples Examples{{{0, 0}, {5, 5}, {10, 10}}};

    // Handlers.
    void FormShow();
    // A formula field was edited: the four fields become the formula.
    void QuadratEditChange();
    // An example field was edited; tag 1x = input x, 2x = output x of example x.
    void Bspw0xChange(int tag, double value);
    void EinheitenComboChange(const QString& text);
    // Draws the preview into a w x h canvas.
    void PaintBox1Paint(QPainter& p, int w, int h) const;
    // Shown beside the examples when their inputs are too close for a fit.
    static QString NoFitMessage();

    QGroupBox* Beispielwerte = nullptr;
    QLabel* LEingang = nullptr;
    QLabel* LAusgang = nullptr;
    QLabel* LEinheit = nullptr;
    std::array<QDoubleSpinBox*, 3> ExampleIn{};   // Bspw0x, bspw1x, bspw2x (tags 10..12)
    std::array<QDoubleSpinBox*, 3> ExampleOut{};  // bspw0y, bspw1y, bspw2y (tags 20..22)
    QComboBox* EinheitenCombo = nullptr;
    QLabel* LHinweis = nullptr;  // why an edited example changed nothing; empty otherwise
    QGroupBox* Graph = nullptr;
    TFormulaPreview* PaintBox1 = nullptr;
    QGroupBox* FormelBox = nullptr;
    QLabel* LAnzeige = nullptr;
    QDoubleSpinBox* QuadratEdit = nullptr;
    QDoubleSpinBox* LinearEdit = nullptr;
    QDoubleSpinBox* OffsetEdit = nullptr;
    QDoubleSpinBox* sqrtEdit = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    // The formula changed: example outputs, their enabled state, the preview.
    void FormulaChanged();
    void WriteFormulaFields();
    void WriteExampleFields();

    bool m_writing = false;  // fields are being set from code: their change signals are not edits
};

}  // namespace kav
