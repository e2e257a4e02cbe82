/*
 * Shows one channel of the viewer's recording as a picture of days by hours. Compute() builds the
 * grid and notes a signature of the data it came from; Follow() compares that signature with the
 * present one and computes again only when they differ. Choosing another channel computes at once,
 * while switching between maximum and mean just repaints, since the cells hold both. The window
 * and the copied picture are painted from the same grid.
 */
#include "gui/viewer/heatmapform.h"

#include "core/ops/longtermtable.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "gui/app/dialogbuttons.h"
#include "gui/app/progressform.h"
#include "gui/app/screenfit.h"
#include "gui/viewer/qumaform.h"
#include "render/heatmap.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QToolTip>
#include <QVBoxLayout>

namespace kav {
namespace {

// The picture at the widget's size; a cell's figures as its tool tip.
class TPictureBox : public QWidget {
public:
    explicit TPictureBox(THeatMapForm* form) : QWidget(form), m_form(form) {
        setMinimumSize(400, 200);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // The channel is looked up at each paint instead of being kept, so no pointer to it has to
        // survive a change of recording. Without a viewer, channel or grid the area stays white.
        const TKanal* ch = m_form->Viewer ? m_form->Viewer->Recording().Channel(m_form->Channel()) : nullptr;
        if (m_form->Grid() && ch) PaintHeatMap(p, rect(), *m_form->Grid(), *ch, m_form->Value());
    }
    // QWidget has no separate handler for tool tips, so they are caught here; returning true keeps
    // the base class from handling the event too.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip && m_form->Grid()) {
            const auto* help = static_cast<QHelpEvent*>(e);
            const HeatMapGrid& g = *m_form->Grid();
            // Built from the same rectangle, grid and font as the painting, so that the mouse
            // position leads to the cell drawn there.
            const HeatMapLayout layout(rect(), g, QFontMetrics(font()));
            const auto [row, hour] = layout.CellAt(help->pos());
            // A negative row means that no cell was hit. The hour is used as an index unchecked,
            // so CellAt() has to supply a valid one with every valid row. Cells without samples
            // get no tip.
            if (row >= 0 && row < int(g.Rows.size()) && g.Rows[std::size_t(row)][std::size_t(hour)].Count > 0) {
                const HeatMapCell& c = g.Rows[std::size_t(row)][std::size_t(hour)];
                const QLocale loc = LanguageLocale(CurrentLanguage());
                // Pads to two digits: hour 7 is shown as "07" to "08", and hour 23 ends at "24".
                const auto two = [](int h) { return QStringLiteral("%1").arg(h, 2, 10, QChar(u'0')); };
                QToolTip::showText(help->globalPos(),
                                   Tr(TextId::HeatMapCellTip)
                                       .arg(NightDateText(g.Days[std::size_t(row)], loc), two(hour), two(hour + 1),
                                            LongTermValueText(c.Maximum, loc),
                                            LongTermValueText(c.Value(HeatMapValue::Mean), loc))
                                       .arg(c.Count),
                                   this);
            } else {
                // Takes away the tip of the cell the mouse was over before.
                QToolTip::hideText();
            }
            return true;
        }
        return QWidget::event(e);
    }

private:
    THeatMapForm* m_form;
};

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent.
THeatMapForm::THeatMapForm(TQUMAForm* viewer, QWidget* parent) : QWidget(parent, Qt::Window), Viewer(viewer) {
    setObjectName(QStringLiteral("HeatMapForm"));
    setWindowTitle(Tr(TextId::HeatMapWindowTitle));
    resize(1000, 420);
    FitToScreenOnShow(this);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Msg(MsgId::Channel) + u':', this));
    ChannelBox = new QComboBox(this);
    ChannelBox->setObjectName(QStringLiteral("ChannelBox"));
    top->addWidget(ChannelBox);
    ValueBox = new QComboBox(this);
    ValueBox->setObjectName(QStringLiteral("ValueBox"));
    ValueBox->addItems({Tr(TextId::HeatMapHourMaximum), Tr(TextId::HeatMapHourMean)});
    top->addWidget(ValueBox);
    top->addStretch(1);
    outer->addLayout(top);
    PictureBox = new TPictureBox(this);
    PictureBox->setObjectName(QStringLiteral("PictureBox"));
    outer->addWidget(PictureBox, 1);
    CopyButton = NamedButton(Tr(TextId::CopyAsPicture), QStringLiteral("CopyButton"), this);
    CloseButton = AddCloseRow(this, outer, {CopyButton});
    // activated comes only from the user's choice. Compute() calls FillChannels(), which may
    // refill this box, and a signal for programmatic changes would start Compute() again from
    // within.
    connect(ChannelBox, &QComboBox::activated, this, &THeatMapForm::Compute);
    connect(ValueBox, &QComboBox::activated, PictureBox, qOverload<>(&QWidget::update));
    connect(CopyButton, &QPushButton::clicked, this, &THeatMapForm::CopyClick);
    // Closing only hides the window, so the grid and the choices are still there when it is shown
    // again.
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::hide);
}

void THeatMapForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Skips show events from the window system, such as restoring a minimized window.
    if (!event->spontaneous()) Follow();
}

// -1 while the list is empty; the users of this index look up the channel and test it for null.
int THeatMapForm::Channel() const { return ChannelBox->currentIndex(); }

HeatMapValue THeatMapForm::Value() const {
    return ValueBox->currentIndex() == 1 ? HeatMapValue::Mean : HeatMapValue::Maximum;
}

void THeatMapForm::FillChannels() {
    if (!Viewer) return;
    const TRecording& rec = Viewer->Recording();
    const TViewState& view = Viewer->View();
    QStringList names;
    for (int i = 0; i < rec.ChannelCount(); ++i) names << rec.Channel(i)->DisplayName();
    QStringList now;
    for (int i = 0; i < ChannelBox->count(); ++i) now << ChannelBox->itemText(i);
    // With the same names the box is left alone, which keeps the user's choice each time Follow()
    // or Compute() passes through here.
    if (names == now) return;
    // A new recording: its selected (or first shown) channel.
    ChannelBox->clear();
    ChannelBox->addItems(names);
    int pick = view.SelectedChannel;
    // Runs only while pick is no valid channel. With SelectedChannel at -1 and channels 2 and 3
    // shown, it passes 0 and 1, sets pick to 2 and stops. If none is shown, pick stays invalid and
    // channel 0 is taken below.
    for (int i = 0; i < rec.ChannelCount() && !(pick >= 0 && pick < rec.ChannelCount()); ++i)
        if (view.ChannelShown[std::size_t(i)]) pick = i;
    ChannelBox->setCurrentIndex(pick >= 0 && pick < rec.ChannelCount() ? pick : 0);
}

// Stands for the data without comparing samples: address and length of the time axis, number of
// channels and the version of the chosen channel's values. Without a viewer it is empty, like
// m_signature at the start.
std::vector<quint64> THeatMapForm::Signature() const {
    std::vector<quint64> s;
    if (!Viewer) return s;
    const TRecording& rec = Viewer->Recording();
    s.push_back(quint64(reinterpret_cast<quintptr>(rec.TimeAxis.data())));
    s.push_back(quint64(rec.TimeAxis.size()));
    s.push_back(quint64(rec.ChannelCount()));
    if (const TKanal* ch = rec.Channel(Channel())) s.push_back(ch->ValuesVersion());
    return s;
}

void THeatMapForm::Follow() {
    // The list comes first, because the signature depends on the channel chosen in it.
    FillChannels();
    if (Signature() != m_signature) Compute();
}

void THeatMapForm::Compute() {
    if (!Viewer) return;
    FillChannels();
    // Noted before the computation, so a run that yields no grid counts as done too and Follow()
    // does not start it again until the data or the channel changes.
    m_signature = Signature();
    // Dropped first, so that a repaint during the computation does not draw the former grid under
    // the new channel.
    m_grid.reset();
    const TRecording& rec = Viewer->Recording();
    if (rec.Channel(Channel())) {
        std::unique_ptr<QProgressDialog> progress;
        // Only recordings of more than 4,000,000 samples get a progress dialog; for the others the
        // callback is made from a null pointer and the wait cursor has to do.
        if (rec.SampleCount() > 4'000'000) progress = CancellableProgress(this, Tr(TextId::HeatMapWindowTitle));
        // Override cursors are stacked, so each one set needs its restore, here right after the
        // computation.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_grid = ComputeHeatMap(rec, Channel(), ProgressCallback(progress.get()));
        QGuiApplication::restoreOverrideCursor();
    }
    CopyButton->setEnabled(m_grid.has_value());
    PictureBox->update();
}

QImage THeatMapForm::Picture() const {
    QImage img(PictureBox->size(), QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is filled first; without a grid the result is a
    // plain white picture.
    img.fill(Qt::white);
    const TKanal* ch = Viewer ? Viewer->Recording().Channel(Channel()) : nullptr;
    if (m_grid && ch) {
        QPainter p(&img);
        // A painter on an image does not take over the widget's font; with another one the text
        // would differ from the window's.
        p.setFont(PictureBox->font());
        PaintHeatMap(p, img.rect(), *m_grid, *ch, Value());
    }
    return img;
}

void THeatMapForm::CopyClick() { QApplication::clipboard()->setImage(Picture()); }

}  // namespace kav
