#include "render/report.h"

#include "core/base/atomicfile.h"
#include "core/base/filename.h"
#include "core/base/inputfile.h"
#include "core/base/outsidetext.h"
#include "core/gps/posdaten.h"
#include "core/model/datetime.h"
#include "core/model/units.h"
#include "core/text/messages.h"
#include "core/text/numtext.h"
#include "core/text/texts.h"
#include "core/view/viewstats.h"
#include "render/exports.h"
#include "render/mpchart.h"
#include "render/odtwriter.h"
#include "render/paintutil.h"
#include "render/rendercolor.h"
#include "render/reportlongterm.h"
#include "render/reportphoto.h"
#include "render/reporttext.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPen>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include <zlib.h>

namespace kav {
namespace {

using namespace paint;

// A4 at 96 units per inch, the unit of the document and of the painters' pictures.
constexpr int kDpi = 96;
constexpr int kPageWidth = 794;
constexpr int kPageHeight = 1123;
constexpr int kMarginX = 56;
constexpr int kContentTop = 76;            // the header lies above
constexpr int kContentBottom = 1123 - 64;  // the footer lies below
constexpr int kContentWidth = kPageWidth - 2 * kMarginX;
constexpr int kContentHeight = kContentBottom - kContentTop;
// Bitmaps are made this many times finer than their size on the page (288 dots per inch).
constexpr int kPictureScale = 3;
constexpr int kGraphHeight = 640;
constexpr int kSectionGraphHeight = 280;
// A heading needs this much of what follows below it on its page, else it starts the next one.
constexpr int kKeepWithHeading = 90;
// Channels side by side in one table of statistics: more are spread over tables of equal width.
constexpr int kStatisticsColumns = 6;
// Graphs are drawn kContentWidth wide, so the width that report.h promises must fit in the 682
// units; a change of the margins that breaks this stops the build.
static_assert(kReportGraphWidth <= kContentWidth);

const QColor kNoteGrey(70, 70, 70);

// A failure while drawing: the report is then not written.
struct ReportError {
    // The text goes unchanged to the caller of LayOutReport through its error argument.
    QString message;
};

using Picture = TDocPicture;
Picture NewPicture() { return std::make_shared<QPicture>(); }

// A time of the recording: with its date when the recording runs over several days.
QString TimeOf(const TReportChapter& c, TDateTime t) {
    return c.MultiDay ? FullDateText(t) + u' ' + LongTimeText(t) : LongTimeText(t);
}
QString DateTimeOf(TDateTime t) { return FullDateText(t) + u' ' + LongTimeText(t); }
QString SpanText(TDateTime a, TDateTime b) { return DateTimeOf(a) + QStringLiteral(" \u2013 ") + DateTimeOf(b); }
QString ValueText(double v) { return FormatTableValue(v, DecimalSeparator().isEmpty() ? u'.' : DecimalSeparator()[0]); }
// A level as written on the legend: its own digits (0.3, 20, 1000), the locale's decimal separator.
QString LimitText(double v) { return QString::number(v, 'g', 6).replace(u'.', DecimalSeparator()); }
QString SecondsText(double s) { return FormatFixed(s, 1) + QStringLiteral(" s"); }
QString ChannelHead(const TReportChannel& ch) { return NameWithUnit(ch.Name, ch.UnitText); }

// A duration as a reader takes it in: "8.5 s", "2 min 8 s", "3 h 5 min", "6 d 3 h".
QString DurationOf(double days) {
    const double seconds = std::max(0.0, days * 86400.0);
    if (seconds < 59.95) {
        const double tenths = std::round(seconds * 10) / 10;
        return FormatFixed(tenths, tenths == std::floor(tenths) ? 0 : 1) + QStringLiteral(" s");
    }
    const long long s = std::llround(seconds);
    const auto pair = [](long long a, const QString& ua, long long b, const QString& ub) {
        return b == 0 ? QStringLiteral("%1 %2").arg(a).arg(ua) : QStringLiteral("%1 %2 %3 %4").arg(a).arg(ua).arg(b).arg(ub);
    };
    if (s < 3600) return pair(s / 60, QStringLiteral("min"), s % 60, QStringLiteral("s"));
    const long long minutes = (s + 30) / 60;
    if (minutes < 24 * 60) return pair(minutes / 60, QStringLiteral("h"), minutes % 60, QStringLiteral("min"));
    const long long hours = (minutes + 30) / 60;
    return pair(hours / 24, Tr(TextId::DaysSymbol), hours % 24, QStringLiteral("h"));
}

QString KindName(TValueKind kind) {
    switch (kind) {
    case TValueKind::Current: return Tr(TextId::ReportKindValue);
    case TValueKind::Maximum: return Tr(TextId::ReportKindMaximum);
    case TValueKind::Average: return Tr(TextId::ReportKindMean);
    case TValueKind::Minimum: return Tr(TextId::ReportKindMinimum);
    }
    return {};
}

// A share of a reference level as a percentage: "0.12 %", "< 0.01 %", "12.5 %".
QString ShareText(double share) {
    const double percent = share * 100;
    if (std::fabs(percent) < 0.005) return QStringLiteral("< ") + FormatFixed(0.01, 2) + QStringLiteral(" %");
    return FormatFixed(percent, std::fabs(percent) < 10 ? 2 : 1) + QStringLiteral(" %");
}

QColor ClassColour(int levelClass) { return levelClass >= 0 ? EvaluationBandColor(levelClass) : QColor(); }

// The graph of from..to, w x h page units, with the statistics of that range for its width and
// the print form's light grid; a failure of the statistics or the drawing fails the report.
Picture GraphPicture(const TRecording& rec, const TViewState& view, int from, int to, int w, int h,
                     const GraphOptions& options) {
    GraphOptions opt = options;
    opt.onScreen = false;
    opt.lightGrid = true;
    opt.legendUnits = true;
    TViewState range = view;
    range.ViewFrom = from;
    range.ViewTo = to;
    TViewStats stats;
    try {
        stats = RangeStatistics(rec, range, opt.showEdges, w);
    } catch (const KavError& e) {
        throw ReportError{e.message()};
    }
    Picture image = NewPicture();
    QPainter p(image.get());
    // The report's font, at the size the window's graph writes in.
    QFont font(QString::fromLatin1(kReportFontFamily));
    font.setPixelSize(12);
    p.setFont(font);
    p.fillRect(QRect(0, 0, w, h), Qt::white);
    QString error;
    try {
        PaintGraph(p, TRect{0, 0, w, h}, rec, range, stats, opt);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, w - 1, h - 1));
    p.end();
    if (!error.isEmpty()) throw ReportError{error};
    return image;
}

// The statistics box with its histogram as the channel tree shows it, for the view's statistics.
Picture StatsPicture(const TKanal& k, const TKanalstats& stats, int w, int h) {
    Picture image = NewPicture();
    QPainter p(image.get());
    QFont f(QString::fromLatin1(kReportFontFamily));
    f.setPixelSize(12);
    p.setFont(f);
    DrawStatsBox(p, TRect{0, 0, w, h}, k, stats, true);
    return image;
}

// The multi-point charts as Copy all draws them (the same grid, each chart square with its whole
// legend), scaled to the page without changing their aspect. Each chart is rendered with as many
// pixels as it takes on paper at print resolution, the names are text, and beside each point's
// value stands its number, as the summary's "Point" column counts.
Picture MultiPointPicture(const TReportMultiPoint& mp, int maxWidth, int maxHeight, int& w, int& h) {
    const int count = int(mp.DataSets->size());
    const QSize size = MPCopyAllSize(count);
    if (size.isEmpty()) throw ReportError{Tr(TextId::ReportNoChartsToDraw).arg(mp.FileName)};
    const double scale = std::min({1.0, double(maxWidth) / size.width(), double(maxHeight) / size.height()});
    w = int(std::ceil(size.width() * scale));
    h = int(std::ceil(size.height() * scale));
    const int columns = std::max(1, size.width() / kMPCopySize);
    const int rowHeight = size.height() / ((count + columns - 1) / columns);
    const int nameHeight = rowHeight - kMPCopySize;
    const int pixels = std::max(1, int(std::ceil(kPictureScale * scale)));
    QFont font(QString::fromLatin1(kReportFontFamily));
    font.setPixelSize(kMPCopyFontPixels);
    QFont numberFont(QString::fromLatin1(kReportFontFamily));
    numberFont.setPixelSize(9);
    numberFont.setBold(true);
    const double disc = QFontMetricsF(numberFont).height() + 2;

    Picture image = NewPicture();
    QPainter p(image.get());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRectF(0, 0, w, h), ToQColor(kMPCopyBackground));
    const QSize chart(kMPCopySize, kMPCopySize);
    // From the last chart to the first: a chart's legend at its right edge is drawn after the
    // white edge of its neighbour, which would otherwise cover its labels' last pixels.
    for (int k = count - 1; k >= 0; --k) {
        TMPDataSet& ds = *(*mp.DataSets)[std::size_t(k)];
        const QPointF at(kMPCopySize * (k % columns) * scale, rowHeight * (k / columns) * scale);
        const QPointF top = at + QPointF(0, nameHeight * scale);
        p.setFont(font);
        p.save();
        p.translate(at);
        p.scale(scale, scale);
        p.setPen(Qt::black);
        p.drawText(QRect(2, 0, kMPCopySize - 4, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, ds.Name);
        p.restore();
        QImage fine(chart * pixels, QImage::Format_RGB32);
        fine.setDevicePixelRatio(pixels);
        fine.fill(Qt::white);
        {
            QPainter cp(&fine);
            DrawChart(ds, cp, QRect(QPoint(0, 0), chart));
        }
        fine.setDevicePixelRatio(1);
        p.drawImage(QRectF(top, QSizeF(chart) * scale), fine);
        if (ds.PointCount != 4 && ds.PointCount != 6 && ds.PointCount != 9) continue;
        const std::vector<QRect> boxes = MPChartTextBoxes(ds, chart);
        p.setFont(numberFont);
        for (int i = 0; i < ds.PointCount && i < int(boxes.size()); ++i) {
            const QRect& b = boxes[std::size_t(i)];
            const QRectF mark(top.x() + b.left() * scale - disc - 1, top.y() + b.center().y() * scale - disc / 2, disc, disc);
            p.setPen(QPen(Qt::white, 0.8));
            p.setBrush(QColor(30, 30, 30));
            p.drawEllipse(mark);
            p.setPen(Qt::white);
            p.drawText(mark, Qt::AlignCenter, QString::number(i + 1));
        }
        p.setBrush(Qt::NoBrush);
    }
    return image;
}

// A scale bar length of 1, 2 or 5 times a power of ten metres, near a fifth of `metres`.
double RoundScale(double metres) {
    // For 1200 m the target is 240, the step 100, and 2 * 100 is the largest candidate that fits,
    // giving 200 m. The lower bound of 1 keeps the logarithm at zero or above, so a bar is at
    // least one metre long.
    const double target = std::max(metres / 5, 1.0);
    const double step = std::pow(10.0, std::floor(std::log10(target)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * step <= target) return m * step;
    // Reached only when rounding in the logarithm puts the power of ten just above the target.
    return step;
}

QString MetresText(double m) { return m >= 1000 ? QStringLiteral("%1 km").arg(m / 1000) : QStringLiteral("%1 m").arg(m); }

// The walk fitted to the frame whatever its size, north up, green where the recording covers
// it and red elsewhere, the comments' numbered pins, a scale bar and a north arrow.
Picture TrackPicture(const TReportTrack& t, int w, int h) {
    const TPosDaten& pos = *t.Track;
    double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
    for (const TPosPoint& pt : pos.TrackPoints) {
        minLat = std::min(minLat, pt.Lat), maxLat = std::max(maxLat, pt.Lat);
        minLon = std::min(minLon, pt.Lon), maxLon = std::max(maxLon, pt.Lon);
    }
    constexpr double kMetresPerDegree = 111320.0;
    const double cosLat = std::cos((minLat + maxLat) / 2 * M_PI / 180);
    // Metres east and north of the south-west corner; a walk of a few metres still fills the frame.
    const double spanX = std::max((maxLon - minLon) * cosLat * kMetresPerDegree, 1.0);
    const double spanY = std::max((maxLat - minLat) * kMetresPerDegree, 1.0);
    const double margin = 40;
    const double scale = std::min((w - 2 * margin) / spanX, (h - 2 * margin) / spanY);
    const double offX = (w - spanX * scale) / 2, offY = (h - spanY * scale) / 2;
    const auto at = [&](double lat, double lon) {
        return QPointF(offX + (lon - minLon) * cosLat * kMetresPerDegree * scale,
                       h - offY - (lat - minLat) * kMetresPerDegree * scale);
    };

    Picture image = NewPicture();
    QPainter p(image.get());
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont f(QString::fromLatin1(kReportFontFamily));
    f.setPixelSize(11);
    p.setFont(f);
    for (std::size_t i = 1; i < pos.TrackPoints.size(); ++i) {
        const TPosPoint& a = pos.TrackPoints[i - 1];
        const TPosPoint& b = pos.TrackPoints[i];
        const bool covered = b.HasTime && b.Time >= t.Start - t.Shift && b.Time <= t.End - t.Shift;
        p.setPen(QPen(covered ? QColor(0, 160, 0) : QColor(220, 0, 0), 2));
        p.drawLine(at(a.Lat, a.Lon), at(b.Lat, b.Lon));
    }
    for (const TReportPin& pin : t.Pins) {
        const QPointF c = at(pin.Lat, pin.Lon);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0, 90, 255));
        p.drawEllipse(c, 8, 8);
        p.setPen(Qt::white);
        p.drawText(QRectF(c.x() - 8, c.y() - 8, 16, 16), Qt::AlignCenter, QString::number(pin.Number));
    }
    // Scale bar bottom left, north arrow top right.
    const double bar = RoundScale(std::min(spanX, spanY * w / h));
    const double barPixels = bar * scale;
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(12, h - 16), QPointF(12 + barPixels, h - 16));
    p.drawLine(QPointF(12, h - 21), QPointF(12, h - 11));
    p.drawLine(QPointF(12 + barPixels, h - 21), QPointF(12 + barPixels, h - 11));
    p.drawText(QPointF(16 + barPixels, h - 12), MetresText(bar));
    QPainterPath arrow;
    arrow.moveTo(w - 24, 12);
    arrow.lineTo(w - 32, 36);
    arrow.lineTo(w - 24, 30);
    arrow.lineTo(w - 16, 36);
    arrow.closeSubpath();
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawPath(arrow);
    p.setPen(Qt::black);
    p.drawText(QRectF(w - 34, 38, 20, 14), Qt::AlignCenter, QStringLiteral("N"));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0, 0, w - 1, h - 1));
    return image;
}

// The logo drawn at its size on the page (the bitmap is finer where the file allows).
Picture LogoPicture(const TReportLogo& logo) {
    Picture image = NewPicture();
    QPainter p(image.get());
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(logo.Size)), logo.Image);
    return image;
}

// Label and value rows without borders, the labels bold.
void FieldTable(TDocBuilder& w, const std::vector<std::pair<QString, QString>>& rows) {
    if (rows.empty()) return;
    TDocTable& t = w.Table(int(rows.size()), {28, 72}, 0, false);
    for (int r = 0; r < int(rows.size()); ++r) {
        Cell(t, r, 0, rows[std::size_t(r)].first).Bold = true;
        Cell(t, r, 1, rows[std::size_t(r)].second);
    }
}

// The class bounds of a unit as the legend writes them: "< 20 nT", "20 … < 100 nT", …, "≥ 500 nT".
std::array<QString, 4> ClassBounds(char code) {
    const QString unit = UnitTextOf(code);
    const QString l0 = LimitText(EvaluationLimit(code, 0)), l1 = LimitText(EvaluationLimit(code, 1)),
                  l2 = LimitText(EvaluationLimit(code, 2));
    return {QStringLiteral("< %1 %2").arg(l0, unit), QStringLiteral("%1 \u2026 < %2 %3").arg(l0, l1, unit),
            QStringLiteral("%1 \u2026 < %2 %3").arg(l1, l2, unit), QStringLiteral("\u2265 %1 %2").arg(l2, unit)};
}

void AddLevelLegend(TDocBuilder& w, const TReportModel& m) {
    w.Heading(Tr(TextId::ReportEvaluationLevels), 2);
    std::vector<char> codes;
    for (const TReportChapter& c : m.Chapters)
        for (char code : c.LevelCodes)
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    if (codes.empty()) {
        w.Paragraph(Tr(TextId::ReportNoLevels));
        return;
    }
    w.Note(Tr(TextId::ReportLevelsSource));
    TDocTable& t = w.Table(int(codes.size()) + 1, {28, 18, 18, 18, 18});
    Cell(t, 0, 0, Tr(TextId::ReportQuantity));
    for (int c = 0; c < 4; ++c) Cell(t, 0, c + 1, ReportLevelName(c), EvaluationBandColor(c));
    bool own = false;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const char code = codes[i];
        const bool sbm = LevelsFromSbm2015(code);
        own = own || !sbm;
        QString quantity = ReportQuantityName(code);
        if (quantity.isEmpty()) quantity = UnitTextOf(code);
        Cell(t, int(i) + 1, 0, sbm ? quantity : quantity + QStringLiteral(" *"));
        const auto bounds = ClassBounds(code);
        for (int c = 0; c < 4; ++c) Cell(t, int(i) + 1, c + 1, bounds[std::size_t(c)], EvaluationBandColor(c));
    }
    if (own) w.Note(QStringLiteral("* ") + Tr(TextId::ReportLevelsOfTheAnalyser));
}

void AddTitlePage(TDocBuilder& w, const TReportModel& m, const TReportLogo* logo) {
    // A letterhead's place: top right, above the title, the company's lines below the logo.
    if (logo) w.Picture(LogoPicture(*logo), logo->Size.width(), logo->Size.height(), Qt::AlignRight, true);
    if (!m.Letterhead.isEmpty()) {
        TDocTable& t = w.Table(int(m.Letterhead.size()), {100}, 0, false);
        for (int r = 0; r < int(m.Letterhead.size()); ++r)
            Cell(t, r, 0, m.Letterhead[r], QColor(), Qt::AlignRight).Bold = r == 0;
    }
    w.Heading(Tr(TextId::ReportTitle).arg(m.Title), 1);
    std::vector<std::pair<QString, QString>> rows;
    if (!m.Client.isEmpty()) rows.emplace_back(Tr(TextId::Client), m.Client);
    if (!m.Address.isEmpty()) rows.emplace_back(Tr(TextId::Address), m.Address);
    if (!m.Consultant.isEmpty()) rows.emplace_back(Tr(TextId::Consultant), m.Consultant);
    rows.emplace_back(Tr(TextId::ReportSurveyDate), FullDateText(m.SurveyDate));
    for (const TReportChapter& c : m.Chapters) {
        if (m.Chapters.size() > 1 && c.Title != c.FileName) rows.emplace_back(Tr(TextId::ReportRecordingTitle), c.Title);
        rows.emplace_back(Msg(MsgId::File), c.FileName);
        rows.emplace_back(Tr(TextId::ReportRecording), SpanText(c.RecordingStart, c.RecordingEnd));
        rows.emplace_back(Tr(TextId::ReportView), SpanText(c.ViewStart, c.ViewEnd));
        rows.emplace_back(Tr(TextId::ReportDuration), DurationOf(c.RecordingEnd - c.RecordingStart));
        rows.emplace_back(Tr(TextId::ReportSampleInterval), FormatFixed(c.SampleInterval, 3) + QStringLiteral(" s"));
        rows.emplace_back(Tr(TextId::Samples), QString::number(c.SampleCount));
    }
    FieldTable(w, rows);
    for (const TReportChapter& c : m.Chapters)
        if (!c.CalibrationWarning.isEmpty()) w.Paragraph(c.CalibrationWarning, TDocStyle::Warning);

    const TReportInstrument& in = m.Instrument;
    if (!in.IsEmpty()) {
        w.Heading(Tr(TextId::ReportInstrument), 2);
        std::vector<std::pair<QString, QString>> fields;
        if (!in.Device.isEmpty()) fields.emplace_back(Tr(TextId::InstrumentDevice), in.Device);
        if (!in.Serial.isEmpty()) fields.emplace_back(Tr(TextId::InstrumentSerial), in.Serial);
        if (in.Calibrated.isValid()) fields.emplace_back(Tr(TextId::InstrumentCalibrated), FullDateText(in.Calibrated));
        if (in.CalibrationDue.isValid())
            fields.emplace_back(Tr(TextId::InstrumentCalibrationDue), FullDateText(in.CalibrationDue));
        if (!in.Uncertainty.isEmpty()) fields.emplace_back(Tr(TextId::InstrumentUncertainty), in.Uncertainty);
        FieldTable(w, fields);
    }

    if (!m.Remarks.isEmpty()) {
        w.Heading(Tr(TextId::Remarks), 2);
        for (const QString& line : m.Remarks.split(u'\n')) w.Paragraph(line);
    }

    for (const TReportChapter& c : m.Chapters) {
        w.Heading(Msg(MsgId::Channels), 2);
        TDocTable& t = w.Table(int(c.AllChannels.size()) + 1, {50, 30, 20});
        Cell(t, 0, 0, Tr(TextId::ReportName));
        Cell(t, 0, 1, Msg(MsgId::Unit));
        Cell(t, 0, 2, Tr(TextId::ReportShown));
        for (std::size_t k = 0; k < c.AllChannels.size(); ++k) {
            const int r = int(k) + 1;
            // The colour square in the channel's colour, as the legend of the graph.
            Cell(t, r, 0, c.AllChannels[k].Name).Mark = ToQColor(c.AllChannels[k].Color);
            Cell(t, r, 1, c.AllChannels[k].UnitText);
            Cell(t, r, 2, c.Shown[k] ? QStringLiteral("\u2713") : QString());
        }
    }
    AddLevelLegend(w, m);
}

// The summary's values of the channels the reference covers, as shares of its level.
void AddReferenceShares(TDocBuilder& w, const TReportModel& m, const TReportChapter& c) {
    std::vector<std::size_t> covered;
    for (std::size_t k = 0; k < c.Channels.size(); ++k)
        if (!std::isnan(ReferenceShare(m.Reference, c.Channels[k].UnitCode, 1))) covered.push_back(k);
    w.Heading(Tr(TextId::ReportReferenceShares), 3);
    w.Note(Tr(TextId::ReportReferenceNote).arg(ReferenceName(m.Reference)));
    if (covered.empty()) {
        w.Paragraph(Tr(TextId::ReportReferenceCoversNone));
        return;
    }
    const double each = std::min(20.0, 70.0 / double(covered.size()));
    std::vector<double> widths{8, 100 - 8 - each * double(covered.size())};
    for (std::size_t i = 0; i < covered.size(); ++i) widths.push_back(each);
    TDocTable& t = w.Table(int(c.Summary.size()) + 1, widths);
    Cell(t, 0, 0, Tr(TextId::ReportNumber));
    Cell(t, 0, 1, Msg(MsgId::Comment));
    for (std::size_t i = 0; i < covered.size(); ++i)
        Cell(t, 0, 2 + int(i), ChannelHead(c.Channels[covered[i]]), QColor(), Qt::AlignRight);
    for (std::size_t j = 0; j < c.Summary.size(); ++j) {
        const TReportSummaryRow& row = c.Summary[j];
        Cell(t, int(j) + 1, 0, QString::number(row.Number));
        Cell(t, int(j) + 1, 1, row.Text);
        for (std::size_t i = 0; i < covered.size(); ++i) {
            const std::size_t k = covered[i];
            Cell(t, int(j) + 1, 2 + int(i), ShareText(ReferenceShare(m.Reference, c.Channels[k].UnitCode, row.Values[k])),
                 QColor(), Qt::AlignRight);
        }
    }
}

void AddMultiPointMaxima(TDocBuilder& w, const TReportModel& m);

void AddSummary(TDocBuilder& w, const TReportModel& m) {
    w.Heading(Tr(TextId::ReportSummary), 2, true);
    for (const TReportChapter& c : m.Chapters) {
        if (m.Chapters.size() > 1) w.Heading(c.Title, 3);
        if (c.Summary.empty()) {
            w.Paragraph(Tr(TextId::ReportNoComments));
            continue;
        }
        w.Note(Tr(TextId::ReportSummaryNote).arg(KindName(m.Kind), SecondsText(m.Delay), SecondsText(m.Delay + m.Duration)));
        const int n = int(c.Channels.size());
        // Number, time and class narrow, a tenth per value, the rest for the comment's text.
        const double time = c.MultiDay ? 19 : 12;
        const double comment = std::max(18.0, 100.0 - 6 - time - 14 - 10.0 * n);
        std::vector<double> widths{6, time, comment};
        for (int k = 0; k < n; ++k) widths.push_back((100 - 6 - time - 14 - comment) / std::max(1, n));
        widths.push_back(14);
        const int columns = int(widths.size());
        TDocTable& t = w.Table(int(c.Summary.size()) + 1, widths);
        Cell(t, 0, 0, Tr(TextId::ReportNumber));
        Cell(t, 0, 1, Tr(TextId::ReportTime));
        Cell(t, 0, 2, Msg(MsgId::Comment));
        for (int k = 0; k < n; ++k) Cell(t, 0, 3 + k, ChannelHead(c.Channels[std::size_t(k)]), QColor(), Qt::AlignRight);
        Cell(t, 0, columns - 1, Tr(TextId::ReportClass));
        for (std::size_t j = 0; j < c.Summary.size(); ++j) {
            const TReportSummaryRow& row = c.Summary[j];
            const int r = int(j) + 1;
            Cell(t, r, 0, QString::number(row.Number));
            Cell(t, r, 1, TimeOf(c, row.Time));
            Cell(t, r, 2, row.Text);
            for (std::size_t k = 0; k < row.Values.size(); ++k)
                Cell(t, r, 3 + int(k), ValueText(row.Values[k]), ClassColour(row.Classes[k]), Qt::AlignRight);
            Cell(t, r, columns - 1, ReportLevelName(row.Class), ClassColour(row.Class));
        }
        if (m.Reference != TReportReference::None) AddReferenceShares(w, m, c);
    }
    AddMultiPointMaxima(w, m);
    if (!m.PlaceSummaries.isEmpty()) {
        w.Heading(Tr(TextId::ReportResultsByPlace), 3);
        for (const QString& line : m.PlaceSummaries) w.Paragraph(line);
    }
    // The consultant's own words, a paragraph per line: the ODT keeps them as paragraphs to edit.
    const std::pair<TextId, const QString*> texts[] = {{TextId::ReportConclusion, &m.SummaryText},
                                                       {TextId::ReportRecommendations, &m.Recommendations}};
    for (const auto& [heading, text] : texts) {
        if (text->isEmpty()) continue;
        w.Heading(Tr(heading), 3);
        for (const QString& line : text->split(u'\n')) w.Paragraph(line);
    }
}

void AddMultiPointMaxima(TDocBuilder& w, const TReportModel& m) {
    if (m.MultiPoints.empty()) return;
    w.Heading(Tr(TextId::ReportMultiPointMeasurements), 3);
    int rows = 1;
    for (const TReportMultiPoint& mp : m.MultiPoints) rows += int(mp.Maxima.size());
    TDocTable& t = w.Table(rows, {22, 22, 20, 10, 26});
    const QString head[] = {Msg(MsgId::File), Tr(TextId::ReportQuantity), Msg(MsgId::Maximum), Tr(TextId::ReportPoint),
                            Tr(TextId::ReportClass)};
    for (int c = 0; c < 5; ++c) Cell(t, 0, c, head[c], QColor(), c == 2 || c == 3 ? Qt::AlignRight : Qt::AlignLeft);
    int r = 1;
    for (const TReportMultiPoint& mp : m.MultiPoints)
        for (const TReportMultiPointMaximum& max : mp.Maxima) {
            Cell(t, r, 0, mp.FileName);
            Cell(t, r, 1, max.Quantity);
            Cell(t, r, 2, FormatPointValue(max.Value) + u' ' + max.UnitText, ClassColour(max.Class), Qt::AlignRight);
            Cell(t, r, 3, QString::number(max.Point), QColor(), Qt::AlignRight);
            Cell(t, r, 4, ReportLevelName(max.Class), ClassColour(max.Class));
            ++r;
        }
}

// The figures of the shown channels over a comment's window.
void AddFigures(TDocBuilder& w, const TReportChapter& c, const TReportSection& s) {
    if (c.Channels.empty()) return;
    TDocTable& t = w.Table(int(c.Channels.size()) + 1, {24, 19, 19, 19, 19});
    const QString head[] = {Tr(TextId::ReportChannel), Msg(MsgId::Minimum), Msg(MsgId::Maximum), Msg(MsgId::Average),
                            Msg(MsgId::N95thPercentile)};
    for (int col = 0; col < 5; ++col) Cell(t, 0, col, head[col], QColor(), col == 0 ? Qt::AlignLeft : Qt::AlignRight);
    for (std::size_t k = 0; k < c.Channels.size(); ++k) {
        const TReportChannel& ch = c.Channels[k];
        const TReportFigures& f = s.Figures[k];
        const int r = int(k) + 1;
        Cell(t, r, 0, ChannelHead(ch));
        const double values[] = {f.Minimum, f.Maximum, f.Mean, f.Percentile95};
        for (int col = 0; col < 4; ++col)
            Cell(t, r, col + 1, ValueText(values[col]) + u' ' + ch.UnitText,
                 ClassColour(ReportLevelClass(ch.UnitCode, values[col])), Qt::AlignRight);
    }
}

// The photos of a place two to a row, each with its file's name; a photo that cannot be read
// fails the report (the consultant would not send it with a gap).
void AddPhotos(TDocBuilder& w, const TReportSection& s) {
    if (s.Photos.isEmpty()) return;
    TDocTable& t = w.Table(int(s.Photos.size() + 1) / 2, {50, 50}, 0, false);
    for (qsizetype k = 0; k < s.Photos.size(); ++k) {
        TReportPhoto photo;
        if (const QString failure = ReadReportPhoto(s.Photos[k], photo); !failure.isEmpty()) throw ReportError{failure};
        Picture image = NewPicture();
        {
            QPainter p(image.get());
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(photo.Size)), photo.Image);
        }
        TDocCell& cell = Cell(t, int(k / 2), int(k % 2), DisplayFileName(QFileInfo(s.Photos[k]).fileName()));
        cell.Image = std::make_shared<TDocImage>(TDocImage{image, photo.Size, true, photo.Jpeg});
    }
}

// Roughly the height of a comment's section on the page: two go on a page when they fit.
int SectionHeight(const TReportChapter& c, const TReportSection& s) {
    const int photoRows = int(s.Photos.size() + 1) / 2;
    return 40 + 18 * int(s.TextLines.size() + (s.Description.isEmpty() ? 0 : 1)) + 24 + kSectionGraphHeight + 12 +
           22 * (int(c.Channels.size()) + 1) + 16 + photoRows * (kReportPhotoBox.height() + 30);
}

void AddCommentSections(TDocBuilder& w, const TRecording& rec, const TViewState& view, const TReportModel& m,
                        const TReportChapter& c, const TReportOptions& o, int level, const std::function<void()>& step) {
    int used = kContentHeight;  // of the current page
    for (const TReportSection& s : c.CommentSections) {
        // A section starts a page unless it fits below the one before, so that a graph and its
        // figures stay together.
        const int height = SectionHeight(c, s);
        const bool newPage = used + height > kContentHeight;
        used = newPage ? height : used + height;
        w.Heading(Msg(MsgId::Comment) + u' ' + QString::number(s.Number) + QStringLiteral(" \u2013 ") + TimeOf(c, s.Time),
                  level, newPage);
        if (!s.Description.isEmpty()) w.Paragraph(Tr(TextId::ReportMeasuringPlace).arg(s.Description));
        for (const QString& line : s.TextLines) w.Paragraph(line);
        const TDateTime a = rec.TimeAxis[std::size_t(s.FirstSample)], b = rec.TimeAxis[std::size_t(s.LastSample)];
        const QString span = TimeOf(c, a) + QStringLiteral(" \u2013 ") + TimeOf(c, b) + QStringLiteral(" (") +
                             DurationOf(b - a) + u')';
        if (m.FixedWindow)
            w.Note(Tr(TextId::ReportWindowAroundComment).arg(span, SecondsText(m.Delay), SecondsText(m.Delay + m.Duration)));
        else w.Note((s.LastPlace ? Tr(TextId::ReportWindowToViewEnd) : Tr(TextId::ReportWindowToNextComment)).arg(span));
        // A window of one sample still needs two for a graph.
        int from = s.FirstSample, to = s.LastSample;
        if (to <= from) {
            if (to < rec.LastIndex()) ++to;
            else if (from > 0) --from;
        }
        w.Picture(GraphPicture(rec, view, from, to, kContentWidth, kSectionGraphHeight, o.Graph), kContentWidth,
                  kSectionGraphHeight);
        AddFigures(w, c, s);
        AddPhotos(w, s);
        step();
    }
}

void AddStatistics(TDocBuilder& w, const TRecording& rec, const TReportChapter& c, int level) {
    if (c.Channels.empty()) return;
    w.Heading(Tr(TextId::ReportStatistics), level, true);
    w.Note(SpanText(c.ViewStart, c.ViewEnd));
    // The figures as text, a column per channel, then the boxes with their histograms two to a row.
    std::vector<std::vector<std::pair<QString, QString>>> rows;
    std::size_t count = 0;
    for (std::size_t k = 0; k < c.Channels.size(); ++k) {
        const TKanalstats& s = c.Statistics[k];
        rows.push_back(StatsBoxRows(*rec.Channel(c.Channels[k].Index), s, s.Params.Criterion()));
        count = std::max(count, rows.back().size());
    }
    // Tables of equal width: six channels side by side, seven as four and three.
    const std::size_t tables = (c.Channels.size() + kStatisticsColumns - 1) / kStatisticsColumns;
    const std::size_t per = (c.Channels.size() + tables - 1) / tables;
    for (std::size_t first = 0; first < c.Channels.size(); first += per) {
        const std::size_t n = std::min(per, c.Channels.size() - first);
        std::vector<double> widths{25};
        for (std::size_t k = 0; k < n; ++k) widths.push_back(75.0 / double(n));
        TDocTable& t = w.Table(int(count) + 1, widths);
        for (std::size_t k = 0; k < n; ++k)
            Cell(t, 0, int(k) + 1, ChannelHead(c.Channels[first + k]), QColor(), Qt::AlignRight);
        for (std::size_t r = 0; r < count; ++r) {
            // The label of the first channel that has this row (the criterion's differs by kind).
            for (std::size_t k = 0; k < n; ++k)
                if (r < rows[first + k].size() && !rows[first + k][r].first.isEmpty()) {
                    Cell(t, int(r) + 1, 0, rows[first + k][r].first);
                    break;
                }
            for (std::size_t k = 0; k < n; ++k)
                if (r < rows[first + k].size())
                    Cell(t, int(r) + 1, int(k) + 1, rows[first + k][r].second, QColor(), Qt::AlignRight);
        }
    }
    constexpr int boxWidth = (kContentWidth - 24) / 2;
    constexpr int boxHeight = 250;
    TDocTable& t = w.Table(int(c.Channels.size() + 1) / 2, {50, 50}, 0, false);
    for (std::size_t k = 0; k < c.Channels.size(); ++k) {
        TDocCell& cell = Cell(t, int(k / 2), int(k % 2), ChannelHead(c.Channels[k]));
        cell.Bold = true;
        cell.Image = std::make_shared<TDocImage>(
            TDocImage{StatsPicture(*rec.Channel(c.Channels[k].Index), c.Statistics[k], boxWidth, boxHeight),
                      QSize(boxWidth, boxHeight)});
    }
}

void AddMultiPoint(TDocBuilder& w, const TReportModel& m) {
    bool first = true;
    for (const TReportMultiPoint& mp : m.MultiPoints) {
        // The file's name only: its folder on the consultant's disk means nothing to the client.
        w.Heading(Tr(TextId::ReportMultiPointHeading).arg(mp.FileName), 2, first);
        first = false;
        int pw = 0, ph = 0;
        const Picture image = MultiPointPicture(mp, kContentWidth, kContentHeight - 60, pw, ph);
        w.Picture(image, pw, ph);
    }
}

void AddTrack(TDocBuilder& w, const TReportChapter& c) {
    const TReportTrack& t = c.Track;
    w.Heading(Tr(TextId::ReportTrackHeading).arg(t.FileName), 2, true);
    w.Note(Tr(TextId::ReportTrackNote).arg(FormatFixed(t.Shift * 86400.0, 1), Msg(MsgId::TimeDifference)));
    const int side = kContentWidth;
    const int height = std::min(side, kContentHeight - 260);
    w.Picture(TrackPicture(t, side, height), side, height);
    if (c.Summary.empty()) return;
    TDocTable& table = w.Table(int(c.Summary.size()) + 1, {8, c.MultiDay ? 22.0 : 15.0, c.MultiDay ? 70.0 : 77.0});
    Cell(table, 0, 0, Tr(TextId::ReportNumber));
    Cell(table, 0, 1, Tr(TextId::ReportTime));
    Cell(table, 0, 2, Msg(MsgId::Comment));
    for (std::size_t j = 0; j < c.Summary.size(); ++j) {
        Cell(table, int(j) + 1, 0, QString::number(c.Summary[j].Number));
        Cell(table, int(j) + 1, 1, TimeOf(c, c.Summary[j].CommentTime));
        Cell(table, int(j) + 1, 2, c.Summary[j].Text);
    }
}

void HeaderAndFooter(QPainter& p, const TReportDocument& doc, int page, int pages) {
    p.save();
    QFont f(QString::fromLatin1(kReportFontFamily));
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(QColor(64, 64, 64));
    const QFontMetrics fm(f);
    p.drawText(QRect(kMarginX, 30, kContentWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(doc.Header, Qt::ElideRight, kContentWidth));
    p.setPen(QPen(QColor(160, 160, 160), 0.5));
    p.drawLine(QPointF(kMarginX, 30 + fm.height() + 4), QPointF(kPageWidth - kMarginX, 30 + fm.height() + 4));
    const int footerY = kPageHeight - 44;
    p.drawLine(QPointF(kMarginX, footerY - 6), QPointF(kPageWidth - kMarginX, footerY - 6));
    p.setPen(QColor(64, 64, 64));
    p.drawText(QRect(kMarginX, footerY, kContentWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, doc.Footer);
    p.drawText(QRect(kMarginX, footerY, kContentWidth, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               doc.PageOf.arg(page).arg(pages));
    p.restore();
}

}  // namespace

namespace {

// A gzip stream (an .svgz drawing) inflated to at most maxBytes; false when it is not one or
// would be larger (a small file can hold gigabytes of nothing).
bool InflateBounded(const QByteArray& in, qint64 maxBytes, QByteArray& out, bool& tooLarge) {
    tooLarge = false;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    out.clear();
    char chunk[1 << 16];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const qint64 got = qint64(sizeof chunk - z.avail_out);
        if (out.size() + got > maxBytes) {
            tooLarge = true;
            break;
        }
        out.append(chunk, got);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END && !tooLarge;
}

bool IsGzip(const QByteArray& bytes) { return bytes.startsWith("\x1f\x8b"); }

bool IsDrawing(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return IsGzip(bytes) || QImageReader(&buffer).format().startsWith("svg");
}

// Why a drawing would make the renderer read a file of its own (a picture it names, a style
// sheet), empty when it reads none: those could be FIFOs, devices or anybody's files. Pictures
// inside the drawing are fine, unless they are drawings themselves.
QString OutsideReference(const QByteArray& svg) {
    // Read as the renderer reads it: names with their prefixes, whatever they are bound to.
    QXmlStreamReader r(svg);
    r.setNamespaceProcessing(false);
    const auto named = [](QStringView name, QLatin1String local) {
        return name == local || (name.endsWith(local) && name.at(name.size() - local.size() - 1) == u':');
    };
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::ProcessingInstruction && r.processingInstructionTarget() == u"xml-stylesheet")
            return Tr(TextId::ReportLogoStyleSheet);
        if (token != QXmlStreamReader::StartElement || !named(r.qualifiedName(), QLatin1String("image"))) continue;
        for (const QXmlStreamAttribute& a : r.attributes()) {
            if (!named(a.qualifiedName(), QLatin1String("href"))) continue;
            const QString target = a.value().trimmed().toString();
            if (target.startsWith(u'#')) continue;
            if (!target.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                return Tr(TextId::ReportLogoOutsideFile).arg(DisplayFileName(target.left(200)));
            // The renderer decodes what follows the last "base64,"; what follows the first comma
            // is looked at too.
            const qsizetype base64 = target.lastIndexOf(QLatin1String("base64,"));
            const QByteArray afterBase64 = base64 >= 0 ? target.mid(base64 + 7).toLatin1() : QByteArray();
            const QByteArray afterComma = target.mid(target.indexOf(u',') + 1).toLatin1();
            if (IsDrawing(QByteArray::fromBase64(afterBase64)) || IsDrawing(QByteArray::fromBase64(afterComma)) ||
                IsDrawing(QByteArray::fromPercentEncoding(afterComma)))
                return Tr(TextId::ReportLogoNestedDrawing);
        }
    }
    return {};
}

}  // namespace

QString ReadReportLogo(const QString& file, TReportLogo& logo) {
    const auto refuse = [&file](const QString& why) { return Tr(TextId::ReportLogoUnreadable).arg(file, why); };
    // The file's bytes, bounded, from a regular file only: a FIFO named as the logo would block.
    QByteArray bytes;
    try {
        bytes = ReadFileLimited(file, kReportLogoMaxBytes, Tr(TextId::WhatLogo));
    } catch (const KavError& e) {
        return refuse(e.message());
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);  // a photographed logo stands as the camera held it
    QImage image;
    QSize size;
    if (IsGzip(bytes) || reader.format().startsWith("svg")) {
        // A drawing, drawn here rather than by the image plugin, which would inflate an .svgz
        // without bound and read the files the drawing names.
        QByteArray svg = bytes;
        if (IsGzip(bytes)) {
            bool tooLarge = false;
            if (!InflateBounded(bytes, kReportLogoMaxSvgBytes, svg, tooLarge))
                return refuse(tooLarge ? Tr(TextId::ReportLogoUnpacksTooLarge).arg(kReportLogoMaxSvgBytes >> 20)
                                       : Tr(TextId::ReportLogoDamaged));
        }
        if (svg.size() > kReportLogoMaxSvgBytes)
            return refuse(Tr(TextId::ReportLogoUnpacksTooLarge).arg(kReportLogoMaxSvgBytes >> 20));
        if (const QString outside = OutsideReference(svg); !outside.isEmpty()) return refuse(outside);
        QSvgRenderer renderer(svg);
        if (!renderer.isValid()) return refuse(Tr(TextId::ReportLogoDamaged));
        // As large as the box allows, rendered at print resolution.
        const QSize natural = renderer.defaultSize();
        if (natural.isEmpty()) return refuse(Tr(TextId::ReportLogoHasNoSize));
        size = natural.scaled(kReportLogoBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        image = QImage(size * kPictureScale, QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull()) {
            image.fill(Qt::transparent);
            QPainter p(&image);
            renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
        }
    } else {
        image = reader.read();
        if (image.isNull()) return refuse(reader.errorString());
        size = image.size();
        if (size.width() > kReportLogoBox.width() || size.height() > kReportLogoBox.height())
            size = size.scaled(kReportLogoBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        // Pixels beyond print resolution only make the file larger.
        if (image.width() > size.width() * kPictureScale)
            image = image.scaled(size * kPictureScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull()) return refuse(reader.errorString());
    logo.Image = std::move(image);
    logo.Size = size;
    return {};
}

// Goes by the extension alone, in any case. An unknown one makes WriteSurveyReport refuse before
// any work is done.
TReportFormat ReportFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf")) return TReportFormat::Pdf;
    if (suffix == QLatin1String("odt")) return TReportFormat::Odt;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) return TReportFormat::Html;
    return TReportFormat::Unknown;
}


bool LayOutReport(const TRecording& rec, const TViewState& view, const TReportModel& m, const TReportOptions& o,
                  TReportDocument& doc, QString* error) {
    TReportRecordingInput one;
    one.Recording = &rec;
    one.View = &view;
    return LayOutReport(std::vector<TReportRecordingInput>{one}, m, o, doc, error);
}

bool LayOutReport(const std::vector<TReportRecordingInput>& recordings, const TReportModel& m, const TReportOptions& o,
                  TReportDocument& doc, QString* error) {
    if (recordings.size() != m.Chapters.size()) {
        if (error) *error = Tr(TextId::ReportViewTooShort);
        return false;
    }
    const TLanguageLocaleScope locale(CurrentLanguage());
    doc = TReportDocument{};
    doc.Title = Tr(TextId::ReportTitle).arg(m.Title);
    doc.Subject = m.Client.isEmpty() ? Tr(TextId::ReportSubject) : Tr(TextId::ReportSubjectFor).arg(m.Client);
    doc.Author = m.Consultant;
    doc.Language = LanguageLocale(CurrentLanguage()).bcp47Name();
    if (!doc.Language.contains(u'-'))
        doc.Language = QLocale(LanguageLocale(CurrentLanguage()).language(), LanguageLocale(CurrentLanguage()).territory())
                           .name()
                           .replace(u'_', u'-');
    const TDateTime created = o.CreationTime != 0 ? o.CreationTime : NowDateTime();
    doc.Created = ToQDateTime(created);
    doc.Created.setTimeSpec(Qt::LocalTime);
    // The company's name beside the title on every page, when a letterhead is given.
    doc.Header = m.Letterhead.isEmpty() ? m.Title : m.Title + QStringLiteral(" \u2014 ") + m.Letterhead.front();
    doc.Footer = QStringLiteral("KAVsoft %1 \u00b7 %2").arg(KAV_VERSION_NUMBER).arg(DateTimeOf(created));
    doc.PageOf = Tr(TextId::ReportPageOf);
    TDocBuilder w(doc);
    int steps = 2;
    for (const TReportChapter& c : m.Chapters) steps += int(c.CommentSections.size());
    int done = 0;
    bool cancelled = false;
    const auto step = [&] {
        ++done;
        if (o.Progress && !cancelled && !o.Progress(done, steps + 1)) cancelled = true;
        if (cancelled) throw ReportError{Tr(TextId::ReportCancelled)};
    };
    try {
        std::optional<TReportLogo> logo;
        if (!m.LogoFile.isEmpty()) {
            logo.emplace();
            if (QString failure = ReadReportLogo(m.LogoFile, *logo); !failure.isEmpty()) throw ReportError{failure};
        }
        AddTitlePage(w, m, logo ? &*logo : nullptr);
        if (m.Sections.Summary) AddSummary(w, m);
        // Several recordings: a chapter each (a room, a night), its parts one level down.
        const bool chapters = m.Chapters.size() > 1;
        const int level = chapters ? 3 : 2;
        for (std::size_t i = 0; i < m.Chapters.size(); ++i) {
            const TReportChapter& c = m.Chapters[i];
            const TRecording& rec = *recordings[i].Recording;
            const TViewState& view = *recordings[i].View;
            const bool hasParts = m.Sections.Graph || m.Sections.Comments || m.Sections.Statistics || m.Sections.LongTerm ||
                                  m.Sections.HeatMap || (i == 0 && o.CompareRecording);
            if (chapters && hasParts) w.Heading(Tr(TextId::ReportChapterHeading).arg(int(i) + 1).arg(c.Title), 2, true);
            if (m.Sections.Graph) {
                w.Heading(Tr(TextId::ReportGraph), level, !chapters);
                w.Note(SpanText(c.ViewStart, c.ViewEnd));
                // The comments as numbered markers, the numbers of the summary's rows.
                GraphOptions numbered = o.Graph;
                numbered.commentNumbers.assign(rec.Comments.size(), 0);
                for (const TReportSummaryRow& row : c.Summary)
                    if (row.CommentIndex >= 0 && row.CommentIndex < int(rec.Comments.size()))
                        numbered.commentNumbers[std::size_t(row.CommentIndex)] = row.Number;
                w.Picture(GraphPicture(rec, view, c.ViewFrom, c.ViewTo, kContentWidth, kGraphHeight, numbered),
                          kContentWidth, kGraphHeight);
            }
            if (i == 0) step();
            if (m.Sections.Comments) AddCommentSections(w, rec, view, m, c, o, level, step);
            if (m.Sections.Statistics) AddStatistics(w, rec, c, level);
            AddLongTermBlocks(w, rec, view, i == 0 ? o.CompareRecording : nullptr, c, o.Graph);
        }
        if (m.Sections.MultiPoint) AddMultiPoint(w, m);
        AddMultiPointComparisonBlocks(w, m);
        for (const TReportChapter& c : m.Chapters)
            if (m.Sections.Track && c.HasTrack) AddTrack(w, c);
        step();
    } catch (const ReportError& e) {
        if (error) *error = e.message;
        return false;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

namespace {

// The PDF's metadata beyond its title: author, subject, language and date, as XMP.
QByteArray XmpOf(const TReportDocument& doc) {
    const auto x = [](const QString& s) { return XmlText(s).toUtf8(); };
    QByteArray xmp =
        "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
        " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">";
    xmp += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + x(doc.Title) + "</rdf:li></rdf:Alt></dc:title>";
    xmp += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + x(doc.Subject) +
           "</rdf:li></rdf:Alt></dc:description>";
    if (!doc.Author.isEmpty()) xmp += "<dc:creator><rdf:Seq><rdf:li>" + x(doc.Author) + "</rdf:li></rdf:Seq></dc:creator>";
    xmp += "<dc:language><rdf:Bag><rdf:li>" + x(doc.Language) + "</rdf:li></rdf:Bag></dc:language>";
    xmp += "<xmp:CreateDate>" + doc.Created.toString(Qt::ISODate).toUtf8() + "</xmp:CreateDate>";
    xmp += "<xmp:CreatorTool>KAVsoft " + QByteArray::number(KAV_VERSION_NUMBER) + "</xmp:CreatorTool>";
    xmp += "<pdf:Producer>KAVsoft " + QByteArray::number(KAV_VERSION_NUMBER) + "</pdf:Producer>";
    xmp += "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return xmp;
}

// At most limit characters (never half a surrogate pair) and an ellipsis; true when cut.
bool Shorten(QString& text, qsizetype limit) {
    if (text.size() <= limit) return false;
    if (limit > 0 && text.at(limit - 1).isHighSurrogate()) --limit;
    text.truncate(limit);
    text += u'\u2026';
    return true;
}

}  // namespace

namespace {

// Why a text of the document cannot be written, empty when all can.
QString UndecodedTextIn(const TReportDocument& doc) {
    const auto bad = [](const QString& text) {
        const qsizetype at = FirstUndecodedCharacter(text);
        return at < 0 ? QString()
                      : Tr(TextId::ReportNotText)
                            .arg(QStringLiteral("%1").arg(text.at(at).unicode(), 4, 16, QChar(u'0')).toUpper());
    };
    for (const QString* s : {&doc.Title, &doc.Subject, &doc.Author, &doc.Header, &doc.Footer})
        if (QString why = bad(*s); !why.isEmpty()) return why;
    for (const TDocBlock& b : doc.Blocks) {
        if (QString why = bad(b.Text); !why.isEmpty()) return why;
        for (const auto& row : b.Table.Rows)
            for (const TDocCell& cell : row)
                if (QString why = bad(cell.Text); !why.isEmpty()) return why;
    }
    return {};
}

}  // namespace

TReportDocument ShortenedForPages(TReportDocument doc) {
    Shorten(doc.Title, kReportPdfCellChars);
    Shorten(doc.Header, kReportPdfCellChars);
    for (TDocBlock& b : doc.Blocks) {
        const qsizetype total = b.Text.size();
        if (Shorten(b.Text, b.Type == TDocBlock::Kind::Heading ? kReportPdfCellChars : kReportPdfTextChars) &&
            b.Type == TDocBlock::Kind::Paragraph)
            b.Text += u' ' + Tr(TextId::ReportTextShortened).arg(kReportPdfTextChars).arg(total);
        for (auto& row : b.Table.Rows)
            for (TDocCell& cell : row) Shorten(cell.Text, kReportPdfCellChars);
    }
    return doc;
}

namespace {

// The pages of the document on A4 with the header and footer; empty, or why the writer failed.
QString PrintPdf(const TReportDocument& full, QIODevice& device) {
    // Pages are laid out in time that grows faster than a long unbroken text: they get it shortened.
    const TReportDocument doc = ShortenedForPages(full);
    std::unique_ptr<QTextDocument> text = ToTextDocument(doc, TTextPictures::Vectors);
    QPdfWriter pdf(&device);
    pdf.setCreator(QStringLiteral("KAVsoft %1").arg(KAV_VERSION_NUMBER));
    pdf.setTitle(doc.Title);
    pdf.setDocumentXmpMetadata(XmpOf(doc));
    pdf.setResolution(kDpi);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    text->documentLayout()->setPaintDevice(&pdf);
    PaginateReport(*text, QSizeF(kContentWidth, kContentHeight), kKeepWithHeading);
    const int pages = text->pageCount();
    QPainter p;
    if (!p.begin(&pdf)) return Tr(TextId::ReportPdfNotStarted);
    for (int n = 0; n < pages; ++n) {
        if (n > 0 && !pdf.newPage()) return Tr(TextId::ReportPdfNoNewPage);
        HeaderAndFooter(p, doc, n + 1, pages);
        p.save();
        p.translate(kMarginX, kContentTop - n * kContentHeight);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, n * kContentHeight, kContentWidth, kContentHeight);
        ctx.palette.setColor(QPalette::Text, Qt::black);
        p.setClipRect(ctx.clip);
        text->documentLayout()->draw(&p, ctx);
        p.restore();
    }
    p.end();
    return {};
}

// One file to mail or open in a browser: the drawings go in as SVG, bitmaps as PNG, as data URLs.
QByteArray HtmlOf(const TReportDocument& doc) {
    std::unique_ptr<QTextDocument> text = ToTextDocument(doc, TTextPictures::Named);
    const std::vector<const TDocImage*> images = DocumentImages(doc);
    QString html = text->toHtml();
    static const QRegularExpression picture(QStringLiteral("src=\"report-picture-(\\d+)\""));
    QString out;
    qsizetype last = 0;
    for (auto it = picture.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(html).mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        const qsizetype i = match.captured(1).toLongLong() - 1;
        if (i < 0 || i >= qsizetype(images.size())) continue;
        const TDocImage& image = *images[std::size_t(i)];
        if (!image.Jpeg.isEmpty()) {
            out += QStringLiteral("src=\"data:image/jpeg;base64,") + QString::fromLatin1(image.Jpeg.toBase64()) + u'"';
            continue;
        }
        out += image.Bitmap ? QStringLiteral("src=\"data:image/png;base64,") +
                                  QString::fromLatin1(PicturePng(image, 3).toBase64()) + u'"'
                            : QStringLiteral("src=\"data:image/svg+xml;base64,") +
                                  QString::fromLatin1(PictureSvg(image).toBase64()) + u'"';
    }
    out += QStringView(html).mid(last);
    if (!doc.Language.isEmpty())
        out.replace(QStringLiteral("<html>"), QStringLiteral("<html lang=\"%1\">").arg(doc.Language));
    // The report's texts come without control characters; a browser would show one that slipped through.
    return DocumentText(out).toUtf8();
}

}  // namespace

QString WriteSurveyReport(const TRecording& rec, const TViewState& view, const TReportOptions& o, const QString& path) {
    TReportRecordingInput one;
    one.Recording = &rec;
    one.View = &view;
    one.GpxFile = o.GpxFile;
    return WriteSurveyReport(std::vector<TReportRecordingInput>{one}, o, path);
}

QString WriteSurveyReport(const std::vector<TReportRecordingInput>& recordings, const TReportOptions& o,
                          const QString& path) {
    const TReportFormat format = ReportFormatOf(path);
    if (format == TReportFormat::Unknown) return Tr(TextId::ReportFormatByExtension).arg(path);
    // Every date and number of the document in the report's language, pictures included.
    const TLanguageLocaleScope locale(CurrentLanguage());
    TReportModel model;
    if (QString error = BuildReportModel(recordings, o, model); !error.isEmpty()) return error;
    TReportDocument doc;
    QString error;
    if (!LayOutReport(recordings, model, o, doc, &error)) return error;
    // Text nobody decoded (a stray byte kept as a lone surrogate) would come out as "?" or as
    // broken XML: the report is refused instead, the old file kept.
    if (const QString bad = UndecodedTextIn(doc); !bad.isEmpty()) return Tr(TextId::ReportCannotWrite).arg(path, bad);

    std::optional<TAtomicFile> file;
    try {
        file.emplace(path);
    } catch (const KavError& e) {
        return e.message();
    }
    try {
        if (format == TReportFormat::Pdf) {
            if (QString failure = PrintPdf(doc, file->Device()); !failure.isEmpty())
                return Tr(TextId::ReportCannotWrite).arg(path, failure);
        } else if (format == TReportFormat::Html) {
            file->Write(HtmlOf(doc));
        } else {
            // The zip container is made in memory: the atomic file's device offers no seeks.
            file->Write(WriteOdtPackage(doc));
        }
    } catch (const KavError& e) {
        return e.message();
    }
    if (o.Progress && !o.Progress(1, 1)) return Tr(TextId::ReportCancelled);
    // Unless committed, the temporary file goes away and an older report stays as it was.
    try {
        file->Commit();
    } catch (const KavError& e) {
        return e.message();
    }
    return {};
}

}  // namespace kav
