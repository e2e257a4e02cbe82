#include "report.h"

#include "exports.h"
#include "gps/kmlexport.h"
#include "gps/posdaten.h"
#include "io/atomicfile.h"
#include "model/datetime.h"
#include "model/units.h"
#include "model/viewstats.h"
#include "mpchart.h"
#include "multipoint/mpfile.h"
#include "ops/summary.h"
#include "ops/valuetable.h"
#include "paintutil.h"
#include "rendercolor.h"
#include "text/messages.h"
#include "text/numtext.h"
#include "trackpreview.h"

#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>

namespace kav {
namespace {

using namespace paint;

// A4 at 96 pixels per inch: the painters draw in the same pixels as on the screen.
constexpr int kDpi = 96;
constexpr int kPageWidth = 794;
constexpr int kPageHeight = 1123;
constexpr int kMargin = 56;
constexpr int kContentWidth = kPageWidth - 2 * kMargin;
constexpr int kContentBottom = kPageHeight - 72;  // the footer lies below
constexpr int kFooterY = kPageHeight - 48;
constexpr int kTextPixels = 12;
constexpr int kLine = 17;
constexpr int kHeadingHeight = 30;
static_assert(kReportGraphWidth <= kContentWidth);

// A failure while painting: the report is then not written.
struct ReportError {
    QString message;
};

QFont BaseFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(kTextPixels);
    return f;
}

QFont HeadingFont(int pixels) {
    QFont f = BaseFont();
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

// One piece of a page: its height, whether it starts a page, and how it paints itself with its
// top-left corner at (0, 0) and kContentWidth wide.
struct Block {
    int height = 0;
    bool newPage = false;
    std::function<void(QPainter&)> paint;
};

// Keeps the view of the recording and puts it back on leaving.
class ViewGuard {
public:
    explicit ViewGuard(TRecording& rec) : m_rec(rec), m_from(rec.ViewFrom), m_to(rec.ViewTo), m_top(rec.YTop), m_bottom(rec.YBottom) {}
    ~ViewGuard() {
        m_rec.ViewFrom = m_from;
        m_rec.ViewTo = m_to;
        m_rec.YTop = m_top;
        m_rec.YBottom = m_bottom;
    }
    ViewGuard(const ViewGuard&) = delete;
    ViewGuard& operator=(const ViewGuard&) = delete;

private:
    TRecording& m_rec;
    int m_from, m_to;
    double m_top, m_bottom;
};

std::vector<int> ShownChannels(const TRecording& rec) {
    std::vector<int> shown;
    for (int c = 0; c < rec.ChannelCount() && c < kMaxChannels; ++c)
        if (rec.ChannelShown[std::size_t(c)]) shown.push_back(c);
    return shown;
}

QString TimeText(const TRecording& rec, int sample) {
    if (sample < 0 || sample > rec.LastIndex()) return {};
    return DefaultDateTimeText(rec.TimeAxis[std::size_t(sample)]);
}

QString SpanText(const TRecording& rec, int from, int to) {
    return TimeText(rec, from) + QStringLiteral(" \u2013 ") + TimeText(rec, to);
}

// A comment's text without its kind letter, one entry per line.
QStringList CommentLines(const QString& text) {
    QString body = text.mid(1);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\r', u'\n');
    return body.split(u'\n');
}

void Heading(QPainter& p, int y, const QString& text, int pixels = 18) {
    p.save();
    p.setFont(HeadingFont(pixels));
    p.setPen(Qt::black);
    TextOut(p, 0, y, text);
    p.restore();
}

// A label in the left column and its value right of it.
void LabelRow(QPainter& p, int y, const QString& label, const QString& value) {
    p.setPen(Qt::black);
    TextOut(p, 0, y, label);
    TextOut(p, 170, y, value);
}

void Chip(QPainter& p, int x, int y, const QColor& c) {
    p.fillRect(QRect(x, y + 2, 12, 12), c);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x, y + 2, 11, 11));
}

// The graph of from..to into a w x h field at (0, y); a failure of the statistics or the
// drawing fails the report.
void GraphAt(QPainter& p, int y, int w, int h, TRecording& rec, int from, int to, const GraphOptions& opt) {
    ViewGuard guard(rec);
    rec.ViewFrom = from;
    rec.ViewTo = to;
    p.save();
    p.translate(0, y);
    p.setClipRect(QRect(0, 0, w, h), Qt::IntersectClip);
    const QString error = PaintGraphView(p, w, h, rec, opt);
    p.restore();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, y, w - 1, h - 1));
    if (!error.isEmpty()) throw ReportError{error};
}

// The distinct unit codes of the channels that have evaluation levels, in list order.
std::vector<char> CodesWithLevels(const TRecording& rec) {
    std::vector<char> codes;
    for (const auto& ch : rec.Channels)
        if (EvaluationLimit(ch->UnitCode, 0) > 0 && std::find(codes.begin(), codes.end(), ch->UnitCode) == codes.end())
            codes.push_back(ch->UnitCode);
    return codes;
}

// A level as written on the legend: its own digits (0.3, 20, 1000), the locale's decimal separator.
QString LimitText(double v) { return QString::number(v, 'g', 6).replace(u'.', DecimalSeparator()); }

// ---- the sections ----

void AddTitlePage(std::vector<Block>& blocks, const TRecording& rec) {
    const std::vector<char> codes = CodesWithLevels(rec);
    const int channelRows = rec.ChannelCount();
    const int height = 60 + 6 * kLine + kHeadingHeight + (channelRows + 1) * kLine + 16 + kHeadingHeight +
                       int(codes.size()) * 2 * kLine + 20;
    // A recording with very many channels runs over: the channel list then takes its own block.
    blocks.push_back({std::min(height, kContentBottom - kMargin), true, [&rec, codes](QPainter& p) {
        Heading(p, 0, QStringLiteral("Survey report"), 14);
        const QString title = rec.Title.isEmpty() ? QFileInfo(rec.DocumentFileName).fileName() : rec.Title;
        Heading(p, 22, title, 24);
        int y = 60;
        LabelRow(p, y, Msg(0), QFileInfo(rec.DocumentFileName).fileName());
        y += kLine;
        if (rec.SampleCount() > 0) {
            LabelRow(p, y, QStringLiteral("Recording"), SpanText(rec, 0, rec.LastIndex()));
            y += kLine;
            LabelRow(p, y, QStringLiteral("View"), SpanText(rec, rec.ViewFrom, rec.ViewTo));
            y += kLine;
            const double span = rec.TimeAxis.back() - rec.TimeAxis.front();
            LabelRow(p, y, QStringLiteral("Duration"), DurationText(span));
            y += kLine;
            const double interval = rec.SampleCount() > 1 ? span / (rec.SampleCount() - 1) * 86400.0 : 0;
            LabelRow(p, y, QStringLiteral("Sample interval"), FormatFixed(interval, 3) + QStringLiteral(" s"));
            y += kLine;
        }
        LabelRow(p, y, QStringLiteral("Samples"), QString::number(rec.SampleCount()));
        y = 60 + 6 * kLine;

        Heading(p, y + 6, Msg(48), 15);
        y += kHeadingHeight;
        p.setPen(Qt::black);
        TextOut(p, 20, y, QStringLiteral("Name"));
        TextOut(p, 260, y, Msg(61));
        TextOut(p, 360, y, QStringLiteral("Shown"));
        y += kLine;
        for (int c = 0; c < rec.ChannelCount(); ++c) {
            // Very many channels: the page keeps room for the levels and names how many are left.
            if (y > kContentBottom - kMargin - (2 * kLine + 16 + kHeadingHeight + int(codes.size()) * 2 * kLine)) {
                p.setPen(Qt::black);
                TextOut(p, 20, y, QStringLiteral("\u2026 %1 more").arg(rec.ChannelCount() - c));
                y += kLine;
                break;
            }
            const TKanal& k = *rec.Channel(c);
            Chip(p, 0, y, ToQColor(k.Color));
            p.setPen(Qt::black);
            TextOut(p, 20, y, k.DisplayName());
            TextOut(p, 260, y, k.UnitText);
            if (c < kMaxChannels && rec.ChannelShown[std::size_t(c)]) TextOut(p, 360, y, QStringLiteral("\u2713"));
            y += kLine;
        }
        y += 16;

        Heading(p, y + 6, QStringLiteral("Evaluation levels"), 15);
        y += kHeadingHeight;
        for (char code : codes) {
            const QString unit = UnitTextOf(code);
            p.setPen(Qt::black);
            TextOut(p, 0, y, unit);
            const double l0 = EvaluationLimit(code, 0), l1 = EvaluationLimit(code, 1), l2 = EvaluationLimit(code, 2);
            const QString ranges[4] = {
                QStringLiteral("< %1 %2").arg(LimitText(l0), unit),
                QStringLiteral("%1 \u2013 %2 %3").arg(LimitText(l0), LimitText(l1), unit),
                QStringLiteral("%1 \u2013 %2 %3").arg(LimitText(l1), LimitText(l2), unit),
                QStringLiteral("\u2265 %1 %2").arg(LimitText(l2), unit)};
            const int cell = (kContentWidth - 90) / 4;
            for (int level = 0; level < 4; ++level) {
                const QRect r(90 + level * cell, y - 1, cell - 4, kLine + 2);
                p.fillRect(r, EvaluationBandColor(level));
                p.setPen(QPen(QColor(128, 128, 128), 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.setPen(Qt::black);
                TextOut(p, r.left() + 6, y, ranges[level]);
            }
            y += 2 * kLine;
        }
        if (codes.empty()) {
            p.setPen(Qt::black);
            TextOut(p, 0, y, QStringLiteral("No channel has evaluation levels."));
        }
    }});
}

void AddGraphSection(std::vector<Block>& blocks, TRecording& rec, const GraphOptions& opt) {
    const int from = rec.ViewFrom, to = rec.ViewTo;
    const int graphHeight = 520;
    blocks.push_back({kHeadingHeight + kLine + 8 + graphHeight, true, [&rec, opt, from, to](QPainter& p) {
        Heading(p, 0, QStringLiteral("Graph"));
        p.setPen(Qt::black);
        TextOut(p, 0, kHeadingHeight, SpanText(rec, from, to));
        GraphAt(p, kHeadingHeight + kLine + 8, kReportGraphWidth, graphHeight, rec, from, to, opt);
    }});
}

void AddCommentSections(std::vector<Block>& blocks, TRecording& rec, const TReportOptions& o) {
    const std::vector<TReportCommentWindow> windows = ReportCommentWindows(rec, o.Delay, o.Duration);
    const std::vector<int> shown = ShownChannels(rec);
    bool first = true;
    int number = 0;
    for (const TReportCommentWindow& w : windows) {
        ++number;
        const TDispKommentar& c = rec.Comments[std::size_t(w.CommentIndex)];
        const QStringList lines = CommentLines(c.Text);
        const int textLines = std::min<int>(int(lines.size()), 6);
        const int valueRows = (int(shown.size()) + 2) / 3;
        const int graphHeight = 260;
        const int graphTop = kHeadingHeight + textLines * kLine + kLine + 6;
        const int valuesTop = graphTop + graphHeight + 8;
        const int height = std::min(valuesTop + kLine + valueRows * (kLine + 3) + 24, kContentBottom - kMargin);
        blocks.push_back({height, first, [&rec, &o, w, number, lines, textLines, shown, graphTop, valuesTop, graphHeight](QPainter& p) {
            const TDispKommentar& c = rec.Comments[std::size_t(w.CommentIndex)];
            Heading(p, 0, QStringLiteral("%1 %2 \u2013 %3").arg(Msg(31)).arg(number).arg(TimeText(rec, c.SampleIndex)), 15);
            p.setPen(Qt::black);
            for (int i = 0; i < textLines; ++i) TextOut(p, 0, kHeadingHeight - 6 + i * kLine, lines[i]);
            const int windowLine = kHeadingHeight - 6 + textLines * kLine;
            p.setPen(QColor(80, 80, 80));
            TextOut(p, 0, windowLine,
                    QStringLiteral("%1 %2 s, %3 %4 s: %5")
                        .arg(Msg(283), FormatFixed(o.Delay, 1), Msg(307), FormatFixed(o.Duration, 1),
                             SpanText(rec, w.FirstSample, w.LastSample)));
            // A window of one sample still needs two for a graph.
            int from = w.FirstSample, to = w.LastSample;
            if (to <= from) {
                if (to < rec.LastIndex()) ++to;
                else if (from > 0) --from;
            }
            GraphAt(p, graphTop, kReportGraphWidth, graphHeight, rec, from, to, o.Graph);

            p.setPen(Qt::black);
            TextOut(p, 0, valuesTop, Msg(162) + QStringLiteral(" (") + Msg(4) + u')');
            const int column = kContentWidth / 3;
            for (std::size_t k = 0; k < shown.size(); ++k) {
                const TKanal& ch = *rec.Channel(shown[k]);
                const double v = EvaluateInterval(ch, w.FirstSample, w.LastSample, TValueKind::Maximum);
                const int x = int(k % 3) * column;
                const int y = valuesTop + kLine + 2 + int(k / 3) * (kLine + 3);
                if (y + kLine > kContentBottom - kMargin) break;
                Chip(p, x, y, ToQColor(ch.Color));
                const int band = EvaluationBand(ch.UnitCode, v);
                const QString value = FormatValue(v) + u' ' + ch.UnitText;
                const QRect cell(x + column - 8 - TextWidth(p, value) - 8, y - 1, TextWidth(p, value) + 8, kLine + 2);
                if (band >= 0) p.fillRect(cell, EvaluationBandColor(band));
                p.setPen(Qt::black);
                TextOut(p, x + 18, y, ch.DisplayName());
                TextOut(p, cell.left() + 4, y, value);
            }
        }});
        first = false;
    }
}

void AddStatisticsSection(std::vector<Block>& blocks, TRecording& rec) {
    const std::vector<int> shown = ShownChannels(rec);
    if (shown.empty()) return;
    const int boxHeight = 240;
    const int boxWidth = (kContentWidth - 20) / 2;
    const int from = rec.ViewFrom, to = rec.ViewTo;
    blocks.push_back({kHeadingHeight + kLine + 8, true, [&rec, from, to](QPainter& p) {
        Heading(p, 0, QStringLiteral("Statistics"));
        p.setPen(Qt::black);
        TextOut(p, 0, kHeadingHeight, SpanText(rec, from, to));
    }});
    for (std::size_t i = 0; i < shown.size(); i += 2) {
        std::vector<int> pair{shown[i]};
        if (i + 1 < shown.size()) pair.push_back(shown[i + 1]);
        blocks.push_back({kLine + boxHeight + 16, false, [&rec, pair, from, to, boxWidth](QPainter& p) {
            // The statistics of the view, whatever the comment graphs left behind.
            ViewGuard guard(rec);
            rec.ViewFrom = from;
            rec.ViewTo = to;
            try {
                makestats(rec, false, kReportGraphWidth);
            } catch (const KavError& e) {
                throw ReportError{e.message()};
            }
            for (std::size_t j = 0; j < pair.size(); ++j) {
                const int x = int(j) * (boxWidth + 20);
                p.save();
                p.translate(x, 0);
                p.setFont(HeadingFont(kTextPixels));
                p.setPen(Qt::black);
                TextOut(p, 0, 0, rec.Channel(pair[j])->DisplayName());
                p.setFont(BaseFont());
                const TRect box{0, kLine, boxWidth, kLine + boxHeight};
                p.setClipRect(QRect(box.Left, box.Top, box.Width(), box.Height()), Qt::IntersectClip);
                DrawStatsBox(p, box, rec, pair[j]);
                p.restore();
            }
        }});
    }
}

void AddMultiPointSections(std::vector<Block>& blocks, const QStringList& files) {
    for (const QString& file : files) {
        MPReadResult read = ReadMPFile(file);
        if (!read.handled) throw ReportError{QStringLiteral("%1: not a multi-point file (.4PM, .6PM, .9PM ...)").arg(file)};
        // The reader's words, with the file they are about: the report may name several.
        if (!read.error.isEmpty()) throw ReportError{QFileInfo(file).fileName() + QStringLiteral(": ") + read.error};
        auto sets = std::make_shared<TMPDataSetList>(std::move(read.dataSets));
        const QSize size = MPCopyAllSize(int(sets->size()));
        if (size.isEmpty()) throw ReportError{QStringLiteral("%1: no charts to draw").arg(file)};
        const double scale = std::min({1.0, double(kContentWidth) / size.width(),
                                       double(kContentBottom - kMargin - kHeadingHeight - kLine - 8) / size.height()});
        const int height = kHeadingHeight + kLine + 8 + int(std::ceil(size.height() * scale));
        const QString name = QFileInfo(file).fileName();
        const QString caption = read.caption;
        blocks.push_back({height, true, [sets, scale, name, caption](QPainter& p) {
            Heading(p, 0, Msg(308) + QStringLiteral(": ") + name);
            p.setPen(Qt::black);
            TextOut(p, 0, kHeadingHeight, caption);
            p.save();
            p.translate(0, kHeadingHeight + kLine + 8);
            p.scale(scale, scale);
            std::vector<TMPDataSet*> pointers = MPDataSetPointers(*sets);
            PaintMPCopyAll(p, pointers);
            p.restore();
        }});
    }
}

void AddTrackSection(std::vector<Block>& blocks, const TRecording& rec, const QString& gpxFile) {
    auto track = std::make_shared<TPosDaten>(QFileInfo(rec.DocumentFileName).fileName());
    try {
        track->LoadGPX(gpxFile);
    } catch (const KavError& e) {
        throw ReportError{e.message()};
    }
    if (track->TrackPoints.size() < 2) throw ReportError{QStringLiteral("%1: the track has fewer than two points").arg(gpxFile)};
    const TDateTime start = rec.SampleCount() > 0 ? rec.TimeAxis.front() : 0;
    const TDateTime end = rec.SampleCount() > 0 ? rec.TimeAxis.back() : 0;
    // The time difference the KML export suggests, rounded as its dialog shows it.
    const double shift = std::round(SuggestTimeDifference(*track, start, AudioStartTimes(rec)) * 10) / 10 / 86400.0;
    const int side = kContentWidth;
    std::vector<int> pins;  // comments in the view, numbered as their sections
    for (const TReportCommentWindow& w : ReportCommentWindows(rec, 0, 0)) pins.push_back(w.CommentIndex);
    const int height = kHeadingHeight + kLine + 8 + side + 12 + int(pins.size()) * kLine;
    const QString name = QFileInfo(gpxFile).fileName();
    blocks.push_back({std::min(height, kContentBottom - kMargin), true, [&rec, track, start, end, shift, side, pins, name](QPainter& p) {
        Heading(p, 0, QStringLiteral("Track: ") + name);
        p.setPen(Qt::black);
        TextOut(p, 0, kHeadingHeight, QStringLiteral("%1 s").arg(FormatFixed(shift * 86400.0, 1)) +
                                          QStringLiteral(" (") + Msg(213) + u')');
        const int top = kHeadingHeight + kLine + 8;
        p.save();
        p.translate(0, top);
        p.setClipRect(QRect(0, 0, side, side), Qt::IntersectClip);
        p.fillRect(QRect(0, 0, side, side), Qt::white);
        PaintTrackPreview(p, side, side, *track, start, end, shift, Msg(298), Msg(299));
        p.setRenderHint(QPainter::Antialiasing, true);
        for (std::size_t i = 0; i < pins.size(); ++i) {
            const TDispKommentar& c = rec.Comments[std::size_t(pins[i])];
            double lat = 0, lon = 0;
            if (!track->PositionAtTime(rec.TimeAxis[std::size_t(c.SampleIndex)] - shift, lat, lon)) continue;
            const QPoint at = TrackPreviewPoint(*track, lat, lon, side, side);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(QColor(0, 90, 255));
            p.drawEllipse(at, 5, 5);
            p.setPen(Qt::black);
            TextOut(p, at.x() + 8, at.y() - 8, QString::number(i + 1));
        }
        p.restore();
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, top, side - 1, side - 1));
        int y = top + side + 12;
        for (std::size_t i = 0; i < pins.size() && y + kLine <= kContentBottom - kMargin; ++i, y += kLine) {
            const TDispKommentar& c = rec.Comments[std::size_t(pins[i])];
            TextOut(p, 0, y, QStringLiteral("%1  %2  %3").arg(i + 1).arg(TimeText(rec, c.SampleIndex), CommentLines(c.Text).join(u' ')));
        }
    }});
}

// The pages: a block goes on the current page when it fits, else on a new one.
std::vector<std::vector<std::pair<int, const Block*>>> Paginate(const std::vector<Block>& blocks) {
    std::vector<std::vector<std::pair<int, const Block*>>> pages;
    int y = kContentBottom;
    for (const Block& b : blocks) {
        if (pages.empty() || b.newPage || y + b.height > kContentBottom) {
            pages.emplace_back();
            y = kMargin;
        }
        pages.back().emplace_back(y, &b);
        y += b.height;
    }
    return pages;
}

void Footer(QPainter& p, int page, int pages, const QString& created) {
    p.save();
    QFont f = BaseFont();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.drawLine(kMargin, kFooterY - 6, kPageWidth - kMargin, kFooterY - 6);
    p.setPen(QColor(64, 64, 64));
    TextOut(p, kMargin, kFooterY, QStringLiteral("KAVsoft %1 \u00b7 %2").arg(KAV_VERSION_NUMBER).arg(created));
    const QString number = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
    TextOut(p, kPageWidth - kMargin - TextWidth(p, number), kFooterY, number);
    p.restore();
}

}  // namespace

std::vector<TReportCommentWindow> ReportCommentWindows(const TRecording& rec, double delay, double duration) {
    std::vector<TReportCommentWindow> windows;
    const int last = rec.LastIndex();
    for (std::size_t i = 0; i < rec.Comments.size(); ++i) {
        const TDispKommentar& c = rec.Comments[i];
        // Deleted entries keep their place with an empty text.
        if (c.Text.isEmpty() || c.SampleIndex < rec.ViewFrom || c.SampleIndex > rec.ViewTo || c.SampleIndex < 0 ||
            c.SampleIndex > last)
            continue;
        const TDateTime t = rec.TimeAxis[std::size_t(c.SampleIndex)] + delay / 86400.0;
        const int a = NearestSampleInView(rec, t);
        const int b = NearestSampleInView(rec, t + std::max(0.0, duration) / 86400.0);
        windows.push_back({int(i), std::clamp(a, 0, last), std::clamp(std::max(a, b), 0, last)});
    }
    return windows;
}

QString WriteSurveyReport(TRecording& rec, const TReportOptions& o, const QString& path) {
    if (rec.SampleCount() < 2 || !(rec.ViewFrom >= 0 && rec.ViewFrom < rec.ViewTo && rec.ViewTo <= rec.LastIndex()))
        return QStringLiteral("the view holds fewer than two samples; there is nothing to report");
    ViewGuard guard(rec);
    std::vector<Block> blocks;
    try {
        AddTitlePage(blocks, rec);
        if (o.Sections.Graph) AddGraphSection(blocks, rec, o.Graph);
        if (o.Sections.Comments) AddCommentSections(blocks, rec, o);
        if (o.Sections.Statistics) AddStatisticsSection(blocks, rec);
        if (o.Sections.MultiPoint) AddMultiPointSections(blocks, o.MultiPointFiles);
        if (o.Sections.Track && !o.GpxFile.isEmpty()) AddTrackSection(blocks, rec, o.GpxFile);
    } catch (const ReportError& e) {
        return e.message;
    }
    const auto pages = Paginate(blocks);

    std::optional<TAtomicFile> file;
    try {
        file.emplace(path);
    } catch (const KavError& e) {
        return e.message();
    }
    const QString created = DefaultDateTimeText(o.CreationTime != 0 ? o.CreationTime : NowDateTime());
    QString error;
    {
        QPdfWriter pdf(&file->Device());
        pdf.setCreator(QStringLiteral("KAVsoft %1").arg(KAV_VERSION_NUMBER));
        pdf.setTitle(rec.Title.isEmpty() ? QFileInfo(rec.DocumentFileName).fileName() : rec.Title);
        pdf.setResolution(kDpi);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter p;
        if (!p.begin(&pdf)) {
            return QStringLiteral("%1: cannot write (the PDF could not be started)").arg(path);
        }
        for (std::size_t n = 0; n < pages.size() && error.isEmpty(); ++n) {
            if (n > 0 && !pdf.newPage()) {
                error = QStringLiteral("%1: cannot write (a new page could not be started)").arg(path);
                break;
            }
            for (const auto& [y, block] : pages[n]) {
                p.save();
                p.setFont(BaseFont());
                p.translate(kMargin, y);
                try {
                    block->paint(p);
                } catch (const ReportError& e) {
                    error = e.message;
                } catch (const std::exception& e) {
                    error = QString::fromUtf8(e.what());
                }
                p.restore();
                if (!error.isEmpty()) break;
            }
            Footer(p, int(n) + 1, int(pages.size()), created);
            if (error.isEmpty() && o.Progress && !o.Progress(int(n) + 1, int(pages.size())))
                error = QStringLiteral("cancelled");
        }
        p.end();
    }
    // Unless committed, the temporary file goes away and an older report stays as it was.
    if (!error.isEmpty()) return error;
    try {
        file->Commit();
    } catch (const KavError& e) {
        return e.message();
    }
    return {};
}

}  // namespace kav
