/*
 * Turns the settings in the window's fields into figures for the viewer's shown channels and
 * displays a table and a chart for each. A chosen preset, an edited field after a pause, or a
 * changed signature found by Follow leads to Compute, which reads the fields through Options,
 * keeps the result in m_figures and lets Show rebuild the tabs. The figures name channels by
 * index, so showing or copying them needs the same recording still in the viewer. Messages and
 * notes share one label that Show overwrites, so Compute sets its message after calling Show.
 */
#include "gui/viewer/longtermform.h"

#include "core/ops/longtermtable.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "gui/app/dialogbuttons.h"
#include "gui/app/progressform.h"
#include "gui/app/screenfit.h"
#include "gui/viewer/qumaform.h"
#include "render/longtermchart.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kav {
namespace {

// The bar chart of one channel's nights, drawn at the widget's size.
class TShareChart : public QWidget {
public:
    // Keeps the channel's name and unit only: the chart outlives a change of the recording
    // until the window follows it.
    TShareChart(const ChannelWindowFigures& f, const TKanal& ch, QWidget* parent)
        : QWidget(parent), m_f(f), m_ch(ch.Name, ch.UnitCode) {
        // The constructor above takes only the name and the unit code, so the unit's text is
        // carried over separately.
        m_ch.UnitText = ch.UnitText;
        setMinimumHeight(140);
    }
    // Draws with the same function as the screen, one image pixel per logical pixel of the widget.
    // A painter on an image does not take the widget's font, so it is set here. New image memory
    // is undefined, so the result relies on PaintShareChart covering the whole rectangle.
    QImage Picture() const {
        QImage img(size(), QImage::Format_RGB32);
        QPainter p(&img);
        p.setFont(font());
        PaintShareChart(p, rect(), m_f, m_ch);
        return img;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PaintShareChart(p, rect(), m_f, m_ch);
    }

private:
    ChannelWindowFigures m_f;
    TKanal m_ch;
};

// Times are minutes after midnight; an end below the start, such as 1320 to 360, runs over
// midnight.
struct Preset {
    TextId text;
    int from, to;
};
// The position here is also the index in PresetBox. The entry for own times is added after these,
// so its index equals the array's size, 3.
const Preset kPresets[] = {{TextId::LongTermPresetNight, 22 * 60, 6 * 60},
                           {TextId::LongTermPresetDay, 8 * 60, 18 * 60},
                           {TextId::LongTermPresetWholeDay, 0, 24 * 60}};

// QTime has no 24:00, so the hour wraps: minute 1440 gives 00:00, and the whole-day preset shows
// 00:00 in both fields.
QTime TimeOfMinute(int m) { return QTime((m / 60) % 24, m % 60); }

// Below this many samples in the window the figures come without a progress window.
constexpr qint64 kQuietSamples = 2'000'000;

}  // namespace

// Builds the widgets with their starting values first and connects them last, so nothing computes
// during construction. The first figures come when the window is shown.
TLongTermForm::TLongTermForm(TQUMAForm* viewer, QWidget* parent) : QWidget(parent, Qt::Window), Viewer(viewer) {
    setObjectName(QStringLiteral("LongTermForm"));
    setWindowTitle(Tr(TextId::LongTermWindowTitle));
    resize(960, 600);
    FitToScreenOnShow(this);
    auto* outer = new QVBoxLayout(this);

    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(Tr(TextId::LongTermDailyWindow) + u':', this));
    PresetBox = new QComboBox(this);
    PresetBox->setObjectName(QStringLiteral("PresetBox"));
    for (const Preset& p : kPresets) PresetBox->addItem(Tr(p.text));
    PresetBox->addItem(Tr(TextId::LongTermPresetOwn));
    settings->addWidget(PresetBox);
    settings->addWidget(new QLabel(Tr(TextId::LongTermFrom), this));
    FromEdit = new QTimeEdit(TimeOfMinute(22 * 60), this);
    FromEdit->setObjectName(QStringLiteral("FromEdit"));
    FromEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    settings->addWidget(FromEdit);
    settings->addWidget(new QLabel(Tr(TextId::LongTermTo), this));
    ToEdit = new QTimeEdit(TimeOfMinute(6 * 60), this);
    ToEdit->setObjectName(QStringLiteral("ToEdit"));
    ToEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    settings->addWidget(ToEdit);
    settings->addStretch(1);
    outer->addLayout(settings);
    // The levels in a row of their own: the window fits a small screen in every language.
    auto* levels = new QHBoxLayout;
    auto* levelsLabel = new QLabel(Tr(TextId::LongTermMoreLevels) + u':', this);
    levels->addWidget(levelsLabel);
    LevelsEdit = new QLineEdit(this);
    LevelsEdit->setObjectName(QStringLiteral("LevelsEdit"));
    LevelsEdit->setPlaceholderText(QStringLiteral("200; 300; 400"));
    LevelsEdit->setToolTip(Tr(TextId::LongTermMoreLevelsHint));
    levelsLabel->setToolTip(LevelsEdit->toolTip());
    LevelsEdit->setMinimumWidth(90);
    levels->addWidget(LevelsEdit, 1);
    outer->addLayout(levels);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    outer->addWidget(Tabs, 1);
    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setWordWrap(true);
    outer->addWidget(NoteLabel);

    CopyTableButton = NamedButton(Tr(TextId::CopyTable), QStringLiteral("CopyTableButton"), this);
    CopyChartButton = NamedButton(Tr(TextId::CopyChart), QStringLiteral("CopyChartButton"), this);
    CloseButton = AddCloseRow(this, outer, {CopyTableButton, CopyChartButton});

    // Typing in the fields computes once the typing pauses.
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(400);
    connect(m_delay, &QTimer::timeout, this, &TLongTermForm::Compute);
    // The activated signal comes only from the user's choice, so TimesEdited can set the index
    // without running PresetChosen.
    connect(PresetBox, &QComboBox::activated, this, &TLongTermForm::PresetChosen);
    connect(FromEdit, &QTimeEdit::timeChanged, this, &TLongTermForm::TimesEdited);
    connect(ToEdit, &QTimeEdit::timeChanged, this, &TLongTermForm::TimesEdited);
    connect(LevelsEdit, &QLineEdit::textEdited, m_delay, qOverload<>(&QTimer::start));
    connect(CopyTableButton, &QPushButton::clicked, this, &TLongTermForm::CopyTableClick);
    connect(CopyChartButton, &QPushButton::clicked, this, &TLongTermForm::CopyChartClick);
    // Closing by the button only hides the window; settings and figures stay, and the next showing
    // computes only if Follow finds a change.
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::hide);
}

// Spontaneous show events come from the window system, for example on restoring a minimised
// window, and do not trigger a check.
void TLongTermForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) Follow();
}

// The entry for own times has no row in kPresets and leaves the fields as they are. The flag mutes
// TimesEdited while both times change: going from night to day passes through 08:00 to 06:00,
// which would switch the box to own times in between.
void TLongTermForm::PresetChosen(int index) {
    if (index < 0 || index >= int(std::size(kPresets))) return;
    m_settingPreset = true;
    FromEdit->setTime(TimeOfMinute(kPresets[index].from));
    ToEdit->setTime(TimeOfMinute(kPresets[index].to));
    m_settingPreset = false;
    Compute();
}

// Selects the preset that matches the typed times, then computes after the pause. The modulo turns
// the whole-day end of 1440 into 0, which is what the field reports for it.
void TLongTermForm::TimesEdited() {
    if (m_settingPreset) return;
    const int from = FromEdit->time().hour() * 60 + FromEdit->time().minute();
    const int to = ToEdit->time().hour() * 60 + ToEdit->time().minute();
    // Starts at the index of the own-times entry, which stands unless a preset matches.
    int preset = int(std::size(kPresets));
    for (int i = 0; i < int(std::size(kPresets)); ++i)
        if (kPresets[i].from == from && kPresets[i].to % 1440 == to) preset = i;
    PresetBox->setCurrentIndex(preset);
    m_delay->start();
}

std::optional<DailyWindowOptions> TLongTermForm::Options(QString* why) const {
    DailyWindowOptions opt;
    opt.Window.FromMinute = FromEdit->time().hour() * 60 + FromEdit->time().minute();
    opt.Window.ToMinute = ToEdit->time().hour() * 60 + ToEdit->time().minute();
    // The same time twice is a whole day from it: 00:00 to 24:00, or noon to noon.
    if (opt.Window.FromMinute == 0 && opt.Window.ToMinute == 0) opt.Window.ToMinute = 24 * 60;
    // Items are split at semicolons, so a comma stays free as a decimal mark. The language's
    // number format is tried first; what it rejects gets a second try with commas turned into
    // dots.
    const QLocale loc = LanguageLocale(CurrentLanguage());
    for (QString item : LevelsEdit->text().split(u';', Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.isEmpty()) continue;
        bool ok = false;
        double v = loc.toDouble(item, &ok);
        if (!ok) v = QString(item).replace(u',', u'.').toDouble(&ok);
        // The conversion also accepts words such as "inf" and "nan", hence the test for a finite
        // value. The first bad item ends the reading and is named in the message.
        if (!ok || !std::isfinite(v)) {
            if (why) *why = Tr(TextId::LongTermBadLevel).arg(item);
            return std::nullopt;
        }
        opt.Levels.push_back(v);
    }
    return opt;
}

// Identifies the data cheaply, without comparing samples: address and length of the time axis,
// then index and values version of each shown channel. With channels 0 and 2 shown this makes six
// numbers. The window's own settings are left out because editing them leads to Compute anyway.
std::vector<quint64> TLongTermForm::Signature() const {
    std::vector<quint64> s;
    if (!Viewer) return s;
    const TRecording& rec = Viewer->Recording();
    const TViewState& view = Viewer->View();
    s.push_back(quint64(reinterpret_cast<quintptr>(rec.TimeAxis.data())));
    s.push_back(quint64(rec.TimeAxis.size()));
    for (int i = 0; i < rec.ChannelCount(); ++i)
        if (view.ChannelShown[std::size_t(i)]) {
            s.push_back(quint64(i));
            s.push_back(rec.Channel(i)->ValuesVersion());
        }
    return s;
}

// m_signature starts empty while a viewer gives at least two numbers, so the first call with a
// viewer computes.
void TLongTermForm::Follow() {
    if (Signature() != m_signature) Compute();
}

void TLongTermForm::Compute() {
    // A pending pause would otherwise run the same computation again.
    m_delay->stop();
    if (!Viewer) return;
    const TRecording& rec = Viewer->Recording();
    const TViewState& view = Viewer->View();
    // Stored before anything can fail, so a run that ends without figures is not repeated by
    // Follow until the data change.
    m_signature = Signature();
    QString why;
    const std::optional<DailyWindowOptions> opt = Options(&why);
    const std::vector<int> channels = view.ShownChannels(rec.ChannelCount());
    // A bad setting keeps its own message; the missing channel is reported only when the settings
    // are valid.
    if (opt && channels.empty()) why = Tr(TextId::LongTermNoChannel);
    if (!opt || channels.empty()) {
        // Old figures are dropped, so no table from earlier settings stays beside the message.
        m_figures.reset();
        Show();
        NoteLabel->setText(why);
        return;
    }
    // A week at 0.1 s takes a moment.
    std::unique_ptr<QProgressDialog> progress;
    // Widened to 64 bits before multiplying, so the product cannot overflow an int. A week at 0.1
    // s is 6,048,000 samples per channel and gets the progress window; a day, 864,000, passes the
    // limit only from three channels on.
    if (qint64(rec.SampleCount()) * qint64(channels.size()) > kQuietSamples)
        progress = CancellableProgress(this, Tr(TextId::LongTermComputing));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<DailyWindowFigures> r;
    try {
        r = ComputeDailyWindowFigures(rec, channels, *opt, ProgressCallback(progress.get()));
    } catch (const KavError& e) {
        // r stays empty here, so Show removes the tables and the error text goes to the note
        // below.
        why = e.message();
    }
    // Override cursors are stacked, so the one set above needs exactly this one restore.
    QGuiApplication::restoreOverrideCursor();
    progress.reset();
    m_figures = std::move(r);
    Show();
    if (!why.isEmpty()) NoteLabel->setText(why);
}

void TLongTermForm::Show() {
    const int current = Tabs->currentIndex();
    while (Tabs->count() > 0) {
        // removeTab only takes the page out and does not delete it. Deleting the splitter takes
        // its table and chart with it.
        QWidget* w = Tabs->widget(0);
        Tabs->removeTab(0);
        delete w;
    }
    CopyTableButton->setEnabled(m_figures.has_value());
    CopyChartButton->setEnabled(m_figures.has_value());
    if (!m_figures || !Viewer) {
        // Only clears the note; Compute writes the reason after this returns.
        NoteLabel->clear();
        return;
    }
    const TRecording& rec = Viewer->Recording();
    const QLocale loc = LanguageLocale(CurrentLanguage());
    for (const ChannelWindowFigures& c : m_figures->Channels) {
        // The index is dereferenced unchecked, so the figures must come from the recording now in
        // the viewer.
        const TKanal& ch = *rec.Channel(c.Channel);
        const LongTermTable t = BuildLongTermTable(c, ch, m_figures->Window, loc);
        auto* split = new QSplitter(Qt::Vertical);
        auto* table = new QTableWidget(int(t.Rows.size()), int(t.Header.size()), split);
        table->setObjectName(QStringLiteral("Table"));
        table->setHorizontalHeaderLabels(t.Header);
        table->verticalHeader()->setVisible(false);
        table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);  // a week's nights in view
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (int r = 0; r < int(t.Rows.size()); ++r)
            for (int col = 0; col < int(t.Header.size()); ++col) {
                auto* item = new QTableWidgetItem(t.Rows[std::size_t(r)][col]);
                if (col > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (r + 1 == int(t.Rows.size())) {
                    QFont f = item->font();
                    f.setBold(true);
                    item->setFont(f);
                }
                table->setItem(r, col, item);
            }
        // Runs after the cells are filled, since the widths come from their contents.
        table->resizeColumnsToContents();
        auto* chart = new TShareChart(c, ch, split);
        // CopyChartClick finds the chart by this name.
        chart->setObjectName(QStringLiteral("Chart"));
        // Both are already children of the splitter; adding them in turn fixes the table at index
        // 0 and the chart at 1, which the stretch factors of 3 to 2 rely on.
        split->addWidget(table);
        split->addWidget(chart);
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        Tabs->addTab(split, ch.DisplayName());
    }
    // The tab is kept by position, not by channel. When fewer tabs are left than that, the first
    // one stays current.
    if (current >= 0 && current < Tabs->count()) Tabs->setCurrentIndex(current);
    // One night with a clock change is enough for the note to mention it.
    const bool clockChange = std::any_of(m_figures->Nights.begin(), m_figures->Nights.end(),
                                         [](const SampleSet& s) { return s.ClockChange; });
    NoteLabel->setText(LongTermNotesText(m_figures->MedianIntervalMs, clockChange, loc));
}

// Builds the tables again from m_figures instead of reading the widgets, in the current language,
// with tabs between columns. Without figures the text is empty.
QString TLongTermForm::TablesText() const {
    if (!m_figures || !Viewer) return {};
    const TRecording& rec = Viewer->Recording();
    QString out;
    for (const ChannelWindowFigures& c : m_figures->Channels) {
        const TKanal& ch = *rec.Channel(c.Channel);
        if (!out.isEmpty()) out += QStringLiteral("\r\n");
        out += ch.DisplayName() + u'\t' + DailyWindowText(m_figures->Window) + QStringLiteral("\r\n");
        out += BuildLongTermTable(c, ch, m_figures->Window, LanguageLocale(CurrentLanguage())).Text(u'\t');
    }
    return out;
}

void TLongTermForm::CopyTableClick() { QApplication::clipboard()->setText(TablesText()); }

void TLongTermForm::CopyChartClick() {
    auto* split = Tabs->currentWidget();
    if (!split) return;
    // The cast holds because Show gives this name only to a TShareChart. That class has no
    // Q_OBJECT, so it is looked up as a plain QWidget.
    if (auto* chart = static_cast<TShareChart*>(split->findChild<QWidget*>(QStringLiteral("Chart"))))
        QApplication::clipboard()->setImage(chart->Picture());
}

}  // namespace kav
