/*
 * Lets the user define a conversion formula of a quadratic, a linear, a constant and a square root
 * term, either by its coefficients or by three example pairs. Editing a coefficient recomputes the
 * example outputs; editing an example refits the coefficients, as long as there is no root term.
 * Formula and Examples hold the state, while the fields and the preview are written from them.
 * Since writing a field also fires its change signal, m_writing marks writes from code, so that
 * the two directions do not set each other off.
 */
#include "gui/ops/einheitenform.h"

#include "core/text/texts.h"
#include "gui/app/dialogbuttons.h"
#include "core/text/messages.h"
#include "core/text/numtext.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace kav {

namespace {

// The fields' range reaches 1e99; their size hint would be as wide as that number.
class TNumberBox : public QDoubleSpinBox {
public:
    // The width is fixed by the caller and replaces the hint Qt would derive from the longest
    // number in the range.
    TNumberBox(QWidget* parent, int decimals, double step, int width) : QDoubleSpinBox(parent), m_width(width) {
        setDecimals(decimals);
        setRange(-1e99, 1e99);
        setSingleStep(step);
    }
    QSize sizeHint() const override { return {m_width, QDoubleSpinBox::sizeHint().height()}; }
    // Also the minimum, or the layout would still reserve room for the widest number.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_width;
};

// An example value: kept to six decimals but shown without trailing zeros, so 0.004 reads 0.004
// and 38.8328 reads in full, while 5 stays 5.
class TExampleBox : public TNumberBox {
public:
    // Without the arrow buttons, six decimals fit the narrow column.
    TExampleBox(QWidget* parent, int width) : TNumberBox(parent, 6, 1, width) {
        setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    QString textFromValue(double value) const override {
        QString t = QDoubleSpinBox::textFromValue(value);
        const QString point = locale().decimalPoint();
        // Zeros are cut only behind a decimal point, as otherwise 10 would turn into 1. With six
        // decimals 0.004000 becomes 0.004, and 5.000000 first becomes "5." and then loses its
        // point. The point is the locale's, which may be a comma.
        if (t.contains(point)) {
            while (t.endsWith(u'0')) t.chop(1);
            if (t.endsWith(point)) t.chop(point.size());
        }
        return t;
    }
};

// Sets a field from code (the caller keeps its change signal from counting as an edit). A field
// that already holds the value is left alone, so text being typed into it is not reformatted.
void SetField(QDoubleSpinBox* box, double v) {
    // An infinite or undefined result is not written; the field then goes on showing its earlier
    // value.
    if (std::isfinite(v) && box->value() != v) box->setValue(v);
}

}  // namespace

TFormulaPreview::TFormulaPreview(TEinheitenform* form, QWidget* parent) : QWidget(parent), m_form(form) {
    setObjectName(QStringLiteral("PaintBox1"));
}

// The drawing is left to the dialog, which holds the formula and the examples.
void TFormulaPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_form->PaintBox1Paint(p, width(), height());
}

// Fills and connects the widgets before FormCreate sets the starting state. The fields themselves
// get their values only when the dialog is shown.
TEinheitenform::TEinheitenform(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Einheitenform"));
    setWindowTitle(Msg(MsgId::ConvertUnits));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);

    Beispielwerte = new QGroupBox(this);
    Beispielwerte->setObjectName(QStringLiteral("Beispielwerte"));
    Beispielwerte->setFixedWidth(192);
    auto* grid = new QGridLayout(Beispielwerte);
    LEingang = new QLabel(Beispielwerte);
    LEingang->setObjectName(QStringLiteral("LEingang"));
    LAusgang = new QLabel(Beispielwerte);
    LAusgang->setObjectName(QStringLiteral("LAusgang"));
    grid->addWidget(LEingang, 0, 0);
    grid->addWidget(LAusgang, 0, 1);
    const char* inNames[3] = {"Bspw0x", "bspw1x", "bspw2x"};
    const char* outNames[3] = {"bspw0y", "bspw1y", "bspw2y"};
    for (int i = 0; i < 3; ++i) {
        ExampleIn[std::size_t(i)] = new TExampleBox(Beispielwerte, 80);
        ExampleIn[std::size_t(i)]->setObjectName(QString::fromLatin1(inNames[i]));
        // The tens digit tells inputs (1) from outputs (2), the units digit is the row.
        // Bspw0xChange takes the tag apart again.
        ExampleIn[std::size_t(i)]->setProperty("tag", 10 + i);
        ExampleOut[std::size_t(i)] = new TExampleBox(Beispielwerte, 80);
        ExampleOut[std::size_t(i)]->setObjectName(QString::fromLatin1(outNames[i]));
        ExampleOut[std::size_t(i)]->setProperty("tag", 20 + i);
        grid->addWidget(ExampleIn[std::size_t(i)], i + 1, 0);
        grid->addWidget(ExampleOut[std::size_t(i)], i + 1, 1);
    }
    LEinheit = new QLabel(Beispielwerte);
    LEinheit->setObjectName(QStringLiteral("LEinheit"));
    EinheitenCombo = new QComboBox(Beispielwerte);
    EinheitenCombo->setObjectName(QStringLiteral("EinheitenCombo"));
    EinheitenCombo->setEditable(true);
    // The user may type a unit that is not listed; it is used without being added to the list.
    EinheitenCombo->setInsertPolicy(QComboBox::NoInsert);
    EinheitenCombo->addItems(
        {QStringLiteral("V/m"), QStringLiteral("uW/m^2"), QStringLiteral("mW/m^2"), QStringLiteral("kA/m")});
    grid->addWidget(LEinheit, 4, 0);
    grid->addWidget(EinheitenCombo, 4, 1);
    LHinweis = new QLabel(Beispielwerte);
    LHinweis->setObjectName(QStringLiteral("LHinweis"));
    LHinweis->setWordWrap(true);
    grid->addWidget(LHinweis, 5, 0, 1, 2, Qt::AlignTop);
    grid->setRowStretch(5, 1);
    top->addWidget(Beispielwerte);

    Graph = new QGroupBox(QStringLiteral("Graph"), this);
    Graph->setObjectName(QStringLiteral("Graph"));
    auto* graphLayout = new QVBoxLayout(Graph);
    graphLayout->setContentsMargins(2, 2, 2, 2);
    PaintBox1 = new TFormulaPreview(this, Graph);
    graphLayout->addWidget(PaintBox1);
    top->addWidget(Graph, 1);

    FormelBox = new QGroupBox(this);
    FormelBox->setObjectName(QStringLiteral("FormelBox"));
    FormelBox->setFixedHeight(64);
    auto* row = new QHBoxLayout(FormelBox);
    LAnzeige = new QLabel(FormelBox);
    LAnzeige->setObjectName(QStringLiteral("LAnzeige"));
    row->addWidget(LAnzeige);
    const auto field = [&](const char* name, const char* after) {
        auto* box = new TNumberBox(FormelBox, 4, 0.0001, 90);
        box->setObjectName(QString::fromLatin1(name));
        row->addWidget(box);
        row->addWidget(new QLabel(QString::fromLatin1(after), FormelBox));
        return box;
    };
    QuadratEdit = field("QuadratEdit", "x^2 +");
    LinearEdit = field("LinearEdit", "x +");
    OffsetEdit = field("OffsetEdit", "+");
    sqrtEdit = field("sqrtEdit", "sqrt(x)");
    row->addStretch(1);
    outer->addWidget(FormelBox);

    const OkCancelRow buttons = AddOkCancelRow(this, outer, QStringLiteral("&Ok"), QStringLiteral("BitBtn1"),
                                               QStringLiteral("Abbrechen"), QStringLiteral("BitBtn2"));
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    for (QDoubleSpinBox* box : {QuadratEdit, LinearEdit, OffsetEdit, sqrtEdit})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
            // The signal comes while setValue is still running, so testing the flag here is enough
            // to tell writes from code from real edits.
            if (!m_writing) QuadratEditChange();
        });
    for (auto* box : ExampleIn)
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box](double v) {
            if (!m_writing) Bspw0xChange(box->property("tag").toInt(), v);
        });
    for (auto* box : ExampleOut)
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box](double v) {
            if (!m_writing) Bspw0xChange(box->property("tag").toInt(), v);
        });
    // Connected after the list was filled, because adding the first items selects one and would
    // overwrite TargetUnit.
    connect(EinheitenCombo, &QComboBox::currentTextChanged, this, &TEinheitenform::EinheitenComboChange);

    FormCreate();
    resize(530, 346);
}

void TEinheitenform::FormCreate() {
    // The order is quadratic, linear, offset, root, so this is y = x, and the three example pairs
    // lie on that line.
    Formula = TFormula{0, 1, 0, 0};
    Examples = {{{0, 0}, {5, 5}, {10, 10}}};
    Beispielwerte->setTitle(Msg(MsgId::ExampleValues));
    LEingang->setText(Msg(MsgId::Input));
    LAusgang->setText(Msg(MsgId::Output));
    LEinheit->setText(Msg(MsgId::Unit));
    FormelBox->setTitle(Msg(MsgId::Formula));
    LAnzeige->setText(Msg(MsgId::Display) + QStringLiteral("="));
}

void TEinheitenform::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and must not write the fields anew.
    if (!event->spontaneous()) FormShow();
}

// The caller sets Formula and TargetUnit before showing the dialog. Example outputs are recomputed
// from the formula here, so only the example inputs are worth setting beforehand.
void TEinheitenform::FormShow() {
    WriteFormulaFields();
    FormulaChanged();
    EinheitenCombo->setCurrentText(TargetUnit);
}

// Without the flag, writing the first field would call QuadratEditChange, which reads all four
// fields and would overwrite Formula with the old values of the other three.
void TEinheitenform::WriteFormulaFields() {
    m_writing = true;
    SetField(QuadratEdit, Formula.QuadCoeff);
    SetField(LinearEdit, Formula.LinCoeff);
    SetField(OffsetEdit, Formula.OffsetCoeff);
    SetField(sqrtEdit, Formula.SqrtCoeff);
    m_writing = false;
}

void TEinheitenform::WriteExampleFields() {
    // An unguarded write would pass through Bspw0xChange and refit the formula from examples that
    // are only partly shown.
    m_writing = true;
    for (std::size_t i = 0; i < 3; ++i) {
        SetField(ExampleIn[i], Examples[i].x);
        SetField(ExampleOut[i], Examples[i].y);
    }
    m_writing = false;
}

void TEinheitenform::QuadratEditChange() {
    // Takes all four fields, not just the edited one, so afterwards each coefficient has the four
    // decimals its field shows.
    Formula = TFormula{QuadratEdit->value(), LinearEdit->value(), OffsetEdit->value(), sqrtEdit->value()};
    FormulaChanged();
}

// The inputs stay and the outputs follow: with 2x + 1, the input 5 gives 11. A message left from a
// failed fit no longer applies and is cleared.
void TEinheitenform::FormulaChanged() {
    LHinweis->clear();
    for (TExample& e : Examples) e.y = Formula(e.x);
    WriteExampleFields();
    // Three pairs determine a quadratic with its three coefficients, but not a root term as well.
    // With a root the outputs are therefore results only and cannot be edited.
    const bool fit = Formula.SqrtCoeff == 0;
    for (auto* box : ExampleOut) box->setEnabled(fit);
    PaintBox1->update();
}

void TEinheitenform::Bspw0xChange(int tag, double value) {
    // Tag 12 gives kind 1 and row 2, the third input; tag 21 gives kind 2 and row 1, the second
    // output.
    const int kind = tag / 10, i = tag % 10;
    if (i < 0 || i > 2 || (kind != 1 && kind != 2)) return;
    if (kind == 1) Examples[std::size_t(i)].x = value;
    // With a root term nothing is fitted: the new input just gets its output from the formula.
    if (Formula.SqrtCoeff != 0) {
        FormulaChanged();
        return;
    }
    if (kind == 2) Examples[std::size_t(i)].y = value;
    // Inputs that (nearly) coincide keep the coefficients as they are; the user learns why the
    // formula did not follow the edit.
    if (!FitQuadratic(Examples, Formula)) {
        LHinweis->setText(NoFitMessage());
        PaintBox1->update();
        return;
    }
    LHinweis->clear();
    WriteFormulaFields();
    PaintBox1->update();
}

void TEinheitenform::EinheitenComboChange(const QString& text) { TargetUnit = text; }

void TEinheitenform::PaintBox1Paint(QPainter& p, int w, int h) const {
    // All positions come from ComputePreview for the current size, so nothing is kept between
    // paintings and a resize needs no extra work.
    const TPreview v = ComputePreview(Formula, Examples, w, h);
    p.setPen(QPen(Qt::black));
    p.setBrush(Qt::white);
    p.drawRect(QRect(QPoint(v.Left, v.Top), QPoint(v.Right, v.Bottom)));
    if (!v.Curve.empty()) {
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        QPoint last(v.Left, v.Bottom);  // the curve starts from the lower left corner
        for (const TPreviewPoint& pt : v.Curve) {
            const QPoint next(pt.x, pt.y);
            p.drawLine(last, next);
            last = next;
        }
    }
    const QFontMetrics fm(p.font());
    // Entries 0 to 2 are the labels of the inputs, 3 to 5 those of the outputs; PlaceExampleLabels
    // returns its places in the same order.
    std::array<QString, 6> texts;
    std::array<QSize, 6> sizes;
    for (std::size_t i = 0; i < 3; ++i) {
        texts[i] = FormatFixed(Examples[i].x, 1);
        texts[i + 3] = FormatFixed(Examples[i].y, 1);
    }
    // Measured with the painter's own font, so that the places fit the text as it is drawn below.
    for (std::size_t k = 0; k < 6; ++k) sizes[k] = QSize(fm.horizontalAdvance(texts[k]), fm.height());
    const std::array<QRect, 6> labels = PlaceExampleLabels(v, sizes);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& e = v.Examples[i];
        p.setPen(QPen(QColor(136, 136, 136), 1, Qt::DotLine));
        const QPoint at(e.Point.x, e.Point.y);
        // Dotted lines lead from each example point to its places on the two axes.
        p.drawLine(at, QPoint(e.OnXAxis.x, e.OnXAxis.y));
        p.drawLine(at, QPoint(e.OnYAxis.x, e.OnYAxis.y));
    }
    // The labels sit outside the white field, on the window's own background.
    p.setPen(PaintBox1->palette().color(QPalette::WindowText));
    // drawText takes the baseline, not the top edge, hence the added ascent.
    for (std::size_t k = 0; k < 6; ++k) p.drawText(labels[k].left(), labels[k].top() + fm.ascent(), texts[k]);
}

QString TEinheitenform::NoFitMessage() { return Tr(TextId::ExamplesTooCloseForFormula); }

}  // namespace kav
