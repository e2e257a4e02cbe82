#include "render/report.h"

#include "render/exports.h"
#include "core/gps/posdaten.h"
#include "core/base/atomicfile.h"
#include "core/model/datetime.h"
#include "core/model/units.h"
#include "core/view/viewstats.h"
#include "render/mpchart.h"
#include "render/odtpatch.h"
#include "core/ops/summary.h"
#include "render/paintutil.h"
#include "render/rendercolor.h"
#include "core/text/messages.h"
#include "core/text/numtext.h"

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
#include <QPicture>
#include <QRegularExpression>
#include <QTextObjectInterface>
#include <QPen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace kav {
namespace {

using namespace paint;

// A4 at 96 units per inch, the unit of the document and of the painters' pictures.
constexpr int kDpi = 96;
constexpr int kPageWidth = 794;
constexpr int kPageHeight = 1123;
constexpr int kMarginX = 56;
constexpr int kContentTop = 76;     // the header lies above
constexpr int kContentBottom = 1123 - 64;  // the footer lies below
constexpr int kContentWidth = kPageWidth - 2 * kMarginX;
constexpr int kContentHeight = kContentBottom - kContentTop;
// Pictures are drawn this many times finer than their size on the page (288 dots per inch).
constexpr int kPictureScale = 3;
constexpr int kGraphHeight = 640;
constexpr int kSectionGraphHeight = 280;
static_assert(kReportGraphWidth <= kContentWidth);

const char* const kFontFamily = "DejaVu Sans";

// A failure while drawing: the report is then not written.
struct ReportError {
    QString message;
};

QString TimeOf(TDateTime t) { return LongTimeText(t); }
QString DateOf(TDateTime t) { return QLocale().toString(ToQDateTime(t).date(), QLocale::ShortFormat); }
QString SpanText(TDateTime a, TDateTime b) { return DefaultDateTimeText(a) + QStringLiteral(" \u2013 ") + DefaultDateTimeText(b); }
QString ValueText(double v) { return FormatTableValue(v, DecimalSeparator().isEmpty() ? u'.' : DecimalSeparator()[0]); }
// A level as written on the legend: its own digits (0.3, 20, 1000), the locale's decimal separator.
QString LimitText(double v) { return QString::number(v, 'g', 6).replace(u'.', DecimalSeparator()); }

QString KindName(TValueKind kind) {
    switch (kind) {
    case TValueKind::Current: return QStringLiteral("value");
    case TValueKind::Maximum: return QStringLiteral("maximum");
    case TValueKind::Average: return QStringLiteral("mean");
    case TValueKind::Minimum: return QStringLiteral("minimum");
    }
    return {};
}

QString SecondsText(double s) { return FormatFixed(s, 1) + QStringLiteral(" s"); }

// A drawing recorded once and replayed: as vectors onto the PDF's pages, as a bitmap for ODT.
using Picture = std::shared_ptr<QPicture>;

Picture NewPicture() { return std::make_shared<QPicture>(); }

// The picture at kPictureScale times its size on the page, on white.
QImage PictureImage(const QPicture& picture, int w, int h) {
    QImage image(w * kPictureScale, h * kPictureScale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(kPictureScale, kPictureScale);
    p.drawPicture(0, 0, picture);
    return image;
}

// The graph of from..to, w x h page units, with the statistics of that range for its width and
// the print form's light grid; a failure of the statistics or the drawing fails the report.
Picture GraphPicture(const TRecording& rec, const TViewState& view, int from, int to, int w, int h,
                     const GraphOptions& options) {
    GraphOptions opt = options;
    opt.onScreen = false;
    opt.lightGrid = true;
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
    QFont f(QString::fromLatin1(kFontFamily));
    f.setPixelSize(12);
    p.setFont(f);
    DrawStatsBox(p, TRect{0, 0, w, h}, k, stats, true);
    return image;
}

// The multi-point charts as Copy all draws them, fitted to w page units.
Picture MultiPointPicture(const TReportMultiPoint& mp, int maxWidth, int maxHeight, int& w, int& h) {
    const QSize size = MPCopyAllSize(int(mp.DataSets->size()));
    if (size.isEmpty()) throw ReportError{QStringLiteral("%1: no charts to draw").arg(mp.FileName)};
    const double scale = std::min({1.0, double(maxWidth) / size.width(), double(maxHeight) / size.height()});
    w = int(std::ceil(size.width() * scale));
    h = int(std::ceil(size.height() * scale));
    Picture image = NewPicture();
    QPainter p(image.get());
    p.scale(scale, scale);
    std::vector<TMPDataSet*> pointers = MPDataSetPointers(*mp.DataSets);
    PaintMPCopyAll(p, pointers);
    return image;
}

// A scale bar length of 1, 2 or 5 times a power of ten metres, near a fifth of `metres`.
double RoundScale(double metres) {
    const double target = std::max(metres / 5, 1.0);
    const double step = std::pow(10.0, std::floor(std::log10(target)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * step <= target) return m * step;
    return step;
}

QString MetresText(double m) {
    return m >= 1000 ? QStringLiteral("%1 km").arg(m / 1000) : QStringLiteral("%1 m").arg(m);
}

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
    QFont f(QString::fromLatin1(kFontFamily));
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

constexpr int kPictureObject = QTextFormat::UserObject + 1;
constexpr int kPictureIndex = QTextFormat::UserProperty + 1;
constexpr int kPictureSize = QTextFormat::UserProperty + 2;

}  // namespace

// Draws the recorded pictures where the document holds their objects: vectors in the PDF.
class ReportPictures : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    std::vector<Picture> pictures;

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& f) override { return f.property(kPictureSize).toSizeF(); }
    void drawObject(QPainter* p, const QRectF& rect, QTextDocument*, int, const QTextFormat& f) override {
        const int i = f.intProperty(kPictureIndex);
        if (i < 0 || i >= int(pictures.size())) return;
        p->save();
        p->translate(rect.topLeft());
        p->setClipRect(QRectF(QPointF(0, 0), rect.size()), Qt::IntersectClip);
        p->drawPicture(0, 0, *pictures[std::size_t(i)]);
        p->restore();
    }
};

namespace {

// Appends headings, paragraphs, tables and pictures at the end of a document.
class Writer {
public:
    // With vectors, pictures go in as objects that replay them (PDF), else as bitmaps (ODT).
    Writer(QTextDocument& doc, ReportPictures* vectors) : m_doc(doc), m_cursor(&doc), m_vectors(vectors) {
        QFont f(QString::fromLatin1(kFontFamily));
        f.setPointSizeF(9.5);
        doc.setDefaultFont(f);
    }

    void Heading(const QString& text, int level, bool newPage = false) {
        QTextBlockFormat block;
        block.setHeadingLevel(level);
        block.setTopMargin(level == 1 ? 0 : 12);
        block.setBottomMargin(6);
        if (newPage) block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCharFormat chars;
        chars.setFontWeight(QFont::Bold);
        chars.setFontPointSize(level == 1 ? 17 : level == 2 ? 13.5 : 11);
        NewBlock(block, chars);
        m_cursor.insertText(text, chars);
    }

    void Paragraph(const QString& text, const QColor& color = Qt::black, bool italic = false) {
        QTextBlockFormat block;
        block.setBottomMargin(4);
        QTextCharFormat chars;
        chars.setForeground(color);
        chars.setFontItalic(italic);
        NewBlock(block, chars);
        m_cursor.insertText(text, chars);
    }

    // widths: per column in percent of the page's width; empty shares it alike.
    QTextTable* Table(int rows, int columns, int headerRows, bool borders = true, const std::vector<double>& widths = {}) {
        QTextTableFormat f;
        QList<QTextLength> lengths;
        for (double w : widths) lengths << QTextLength(QTextLength::PercentageLength, w);
        if (!lengths.isEmpty()) f.setColumnWidthConstraints(lengths);
        f.setBorderStyle(borders ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
        f.setBorder(borders ? 0.5 : 0);
        f.setBorderBrush(QColor(140, 140, 140));
        f.setCellSpacing(0);
        f.setCellPadding(3);
        f.setHeaderRowCount(headerRows);
        f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        f.setBottomMargin(8);
        if (!m_first) m_cursor.movePosition(QTextCursor::End);
        QTextTable* table = m_cursor.insertTable(rows, columns, f);
        m_first = false;
        return table;
    }

    static void Cell(QTextTable* t, int row, int column, const QString& text, bool bold = false,
                     const QColor& background = QColor(), Qt::Alignment align = Qt::AlignLeft) {
        QTextTableCell cell = t->cellAt(row, column);
        if (background.isValid()) {
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            f.setBackground(background);
            cell.setFormat(f);
        }
        QTextCursor c = cell.firstCursorPosition();
        QTextBlockFormat block = c.blockFormat();
        block.setAlignment(align);
        c.setBlockFormat(block);
        QTextCharFormat chars;
        if (bold) chars.setFontWeight(QFont::Bold);
        c.insertText(text, chars);
    }

    // A picture in a cell or, without one, in a paragraph of its own; w x h page units.
    void Picture(const kav::Picture& picture, int w, int h, QTextCursor* at = nullptr) {
        QTextCursor& cursor = at ? *at : m_cursor;
        if (!at) {
            QTextBlockFormat block;
            block.setBottomMargin(6);
            NewBlock(block, QTextCharFormat());
        }
        if (m_vectors) {
            QTextCharFormat f;
            f.setObjectType(kPictureObject);
            f.setProperty(kPictureIndex, int(m_vectors->pictures.size()));
            f.setProperty(kPictureSize, QSizeF(w, h));
            m_vectors->pictures.push_back(picture);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
            return;
        }
        const QString name = QStringLiteral("report-picture-%1.png").arg(++m_pictures);
        // Kept as PNG: a report of a hundred places would otherwise hold a gigabyte of bitmaps.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        PictureImage(*picture, w, h).save(&buffer, "PNG");
        m_doc.addResource(QTextDocument::ImageResource, QUrl(name), png);
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(w);
        f.setHeight(h);
        cursor.insertImage(f);
    }

    // A picture in a paragraph of its own with the given alignment.
    void AlignedPicture(const kav::Picture& picture, int w, int h, Qt::Alignment align) {
        QTextBlockFormat block;
        block.setAlignment(align);
        block.setBottomMargin(12);
        NewBlock(block, QTextCharFormat());
        Picture(picture, w, h, &m_cursor);
    }

private:
    void NewBlock(const QTextBlockFormat& block, const QTextCharFormat& chars) {
        m_cursor.movePosition(QTextCursor::End);
        if (m_first) {
            m_cursor.setBlockFormat(block);
            m_cursor.setCharFormat(chars);
            m_first = false;
        } else {
            m_cursor.insertBlock(block, chars);
        }
    }

    QTextDocument& m_doc;
    QTextCursor m_cursor;
    ReportPictures* m_vectors = nullptr;
    bool m_first = true;
    int m_pictures = 0;
};

QColor BandColor(int band) { return band >= 0 ? EvaluationBandColor(band) : QColor(); }

// The logo drawn at its size on the page (the bitmap is finer where the file allows).
Picture LogoPicture(const TReportLogo& logo) {
    Picture image = NewPicture();
    QPainter p(image.get());
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(logo.Size)), logo.Image);
    return image;
}

void AddTitlePage(Writer& w, const TReportModel& m, const TReportLogo* logo) {
    // A letterhead's place: top right, above the title.
    if (logo) w.AlignedPicture(LogoPicture(*logo), logo->Size.width(), logo->Size.height(), Qt::AlignRight);
    w.Heading(QStringLiteral("Survey report: ") + m.Title, 1);
    struct Row {
        QString label, value;
    };
    std::vector<Row> rows;
    if (!m.Client.isEmpty()) rows.push_back({QStringLiteral("Client"), m.Client});
    if (!m.Address.isEmpty()) rows.push_back({QStringLiteral("Address"), m.Address});
    if (!m.Consultant.isEmpty()) rows.push_back({QStringLiteral("Consultant"), m.Consultant});
    rows.push_back({QStringLiteral("Survey date"), DateOf(m.SurveyDate)});
    rows.push_back({Msg(MsgId::File), m.FileName});
    rows.push_back({QStringLiteral("Recording"), SpanText(m.RecordingStart, m.RecordingEnd)});
    rows.push_back({QStringLiteral("View"), SpanText(m.ViewStart, m.ViewEnd)});
    rows.push_back({QStringLiteral("Duration"), DurationText(m.RecordingEnd - m.RecordingStart)});
    rows.push_back({QStringLiteral("Sample interval"), FormatFixed(m.SampleInterval, 3) + QStringLiteral(" s")});
    rows.push_back({QStringLiteral("Samples"), QString::number(m.SampleCount)});
    QTextTable* t = w.Table(int(rows.size()), 2, 0, false, {25, 75});
    for (int r = 0; r < int(rows.size()); ++r) {
        Writer::Cell(t, r, 0, rows[std::size_t(r)].label, true);
        Writer::Cell(t, r, 1, rows[std::size_t(r)].value);
    }
    if (!m.Remarks.isEmpty()) {
        w.Heading(QStringLiteral("Remarks"), 2);
        for (const QString& line : m.Remarks.split(u'\n')) w.Paragraph(line);
    }

    w.Heading(Msg(MsgId::Channels), 2);
    QTextTable* ch = w.Table(int(m.AllChannels.size()) + 1, 3, 1, true, {50, 30, 20});
    Writer::Cell(ch, 0, 0, QStringLiteral("Name"), true);
    Writer::Cell(ch, 0, 1, Msg(MsgId::Unit), true);
    Writer::Cell(ch, 0, 2, QStringLiteral("Shown"), true);
    for (std::size_t c = 0; c < m.AllChannels.size(); ++c) {
        const int r = int(c) + 1;
        Writer::Cell(ch, r, 0, QStringLiteral("\u25a0 ") + m.AllChannels[c].Name);
        // The colour square in the channel's colour, as the legend of the graph.
        QTextCursor cur = ch->cellAt(r, 0).firstCursorPosition();
        cur.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        QTextCharFormat colour;
        colour.setForeground(ToQColor(m.AllChannels[c].Color));
        cur.mergeCharFormat(colour);
        Writer::Cell(ch, r, 1, m.AllChannels[c].UnitText);
        Writer::Cell(ch, r, 2, m.Shown[c] ? QStringLiteral("\u2713") : QString());
    }

    w.Heading(QStringLiteral("Evaluation levels"), 2);
    if (m.LevelCodes.empty()) {
        w.Paragraph(QStringLiteral("No channel has evaluation levels."));
        return;
    }
    QTextTable* lv = w.Table(int(m.LevelCodes.size()) + 1, 5, 1, true, {12, 22, 22, 22, 22});
    Writer::Cell(lv, 0, 0, Msg(MsgId::Unit), true);
    for (int level = 0; level < 4; ++level) Writer::Cell(lv, 0, level + 1, ReportLevelName(level), true, EvaluationBandColor(level));
    for (std::size_t i = 0; i < m.LevelCodes.size(); ++i) {
        const char code = m.LevelCodes[i];
        const QString unit = UnitTextOf(code);
        const double l0 = EvaluationLimit(code, 0), l1 = EvaluationLimit(code, 1), l2 = EvaluationLimit(code, 2);
        const QString ranges[4] = {QStringLiteral("< %1 %2").arg(LimitText(l0), unit),
                                   QStringLiteral("%1 \u2013 %2 %3").arg(LimitText(l0), LimitText(l1), unit),
                                   QStringLiteral("%1 \u2013 %2 %3").arg(LimitText(l1), LimitText(l2), unit),
                                   QStringLiteral("> %1 %2").arg(LimitText(l2), unit)};
        Writer::Cell(lv, int(i) + 1, 0, unit);
        for (int level = 0; level < 4; ++level) Writer::Cell(lv, int(i) + 1, level + 1, ranges[level], false, EvaluationBandColor(level));
    }
}

void AddSummary(Writer& w, const TReportModel& m) {
    w.Heading(QStringLiteral("Summary"), 2, true);
    if (m.Summary.empty()) {
        w.Paragraph(QStringLiteral("There are no comments in the view."));
    } else {
        w.Paragraph(QStringLiteral("The %1 of each shown channel in the window %2 \u2026 %3 around each comment, coloured by its evaluation level.")
                        .arg(KindName(m.Kind), SecondsText(m.Delay), SecondsText(m.Delay + m.Duration)),
                    QColor(70, 70, 70), true);
        const int columns = 4 + int(m.Channels.size());
        // Number, time and level narrow, a tenth per value, the rest for the comment's text.
        const int n = int(m.Channels.size());
        const double comment = std::max(20.0, 100.0 - 31 - 10.0 * n);
        std::vector<double> widths{6, 13, comment};
        for (int k = 0; k < n; ++k) widths.push_back((100 - 31 - comment) / n);
        widths.push_back(12);
        QTextTable* t = w.Table(int(m.Summary.size()) + 1, columns, 1, true, widths);
        Writer::Cell(t, 0, 0, QStringLiteral("No."), true);
        Writer::Cell(t, 0, 1, QStringLiteral("Time"), true);
        Writer::Cell(t, 0, 2, Msg(MsgId::Comment), true);
        for (std::size_t k = 0; k < m.Channels.size(); ++k)
            Writer::Cell(t, 0, 3 + int(k), m.Channels[k].Name + QStringLiteral(" [") + m.Channels[k].UnitText + u']', true,
                         QColor(), Qt::AlignRight);
        Writer::Cell(t, 0, columns - 1, QStringLiteral("Level"), true);
        for (std::size_t j = 0; j < m.Summary.size(); ++j) {
            const TReportSummaryRow& row = m.Summary[j];
            const int r = int(j) + 1;
            Writer::Cell(t, r, 0, QString::number(row.Number));
            Writer::Cell(t, r, 1, TimeOf(row.Time));
            Writer::Cell(t, r, 2, row.Text);
            for (std::size_t k = 0; k < row.Values.size(); ++k)
                Writer::Cell(t, r, 3 + int(k), ValueText(row.Values[k]), false, BandColor(row.Bands[k]), Qt::AlignRight);
            Writer::Cell(t, r, columns - 1, ReportLevelName(row.Band), false, BandColor(row.Band));
        }
    }
    if (m.MultiPoints.empty()) return;
    w.Heading(QStringLiteral("Multi-point measurements"), 3);
    int rows = 1;
    for (const TReportMultiPoint& mp : m.MultiPoints) rows += int(mp.Maxima.size());
    QTextTable* t = w.Table(rows, 5, 1, true, {22, 22, 22, 12, 22});
    const char* const head[] = {"File", "Quantity", "Maximum", "Point", "Level"};
    for (int c = 0; c < 5; ++c) Writer::Cell(t, 0, c, QLatin1String(head[c]), true);
    int r = 1;
    for (const TReportMultiPoint& mp : m.MultiPoints)
        for (const TReportMultiPointMaximum& max : mp.Maxima) {
            Writer::Cell(t, r, 0, mp.FileName);
            Writer::Cell(t, r, 1, max.Quantity);
            Writer::Cell(t, r, 2, FormatPointValue(max.Value) + u' ' + max.UnitText, false, BandColor(max.Band), Qt::AlignRight);
            Writer::Cell(t, r, 3, QString::number(max.Point), false, QColor(), Qt::AlignRight);
            Writer::Cell(t, r, 4, ReportLevelName(max.Band), false, BandColor(max.Band));
            ++r;
        }
}

// The figures of the shown channels over a comment's window.
void AddFigures(Writer& w, const TReportModel& m, const TReportSection& s) {
    if (m.Channels.empty()) return;
    QTextTable* t = w.Table(int(m.Channels.size()) + 1, 5, 1, true, {24, 19, 19, 19, 19});
    const QString head[] = {QStringLiteral("Channel"), Msg(MsgId::Minimum), Msg(MsgId::Maximum), Msg(MsgId::Average), Msg(MsgId::N95thPercentile)};
    for (int c = 0; c < 5; ++c) Writer::Cell(t, 0, c, head[c], true, QColor(), c == 0 ? Qt::AlignLeft : Qt::AlignRight);
    for (std::size_t k = 0; k < m.Channels.size(); ++k) {
        const TReportChannel& ch = m.Channels[k];
        const TReportFigures& f = s.Figures[k];
        const int r = int(k) + 1;
        Writer::Cell(t, r, 0, ch.Name);
        const double values[] = {f.Minimum, f.Maximum, f.Mean, f.Percentile95};
        for (int c = 0; c < 4; ++c)
            Writer::Cell(t, r, c + 1, ValueText(values[c]) + u' ' + ch.UnitText, false, BandColor(EvaluationBand(ch.UnitCode, values[c])),
                         Qt::AlignRight);
    }
}

// Roughly the height of a comment's section on the page: two go on a page when they fit.
int SectionHeight(const TReportModel& m, const TReportSection& s) {
    return 40 + 18 * int(s.TextLines.size()) + 24 + kSectionGraphHeight + 12 + 22 * (int(m.Channels.size()) + 1) + 16;
}

void AddCommentSections(Writer& w, const TRecording& rec, const TViewState& view, const TReportModel& m, const TReportOptions& o, const std::function<void()>& step) {
    int used = kContentHeight;  // of the current page
    for (const TReportSection& s : m.CommentSections) {
        // A section starts a page unless it fits below the one before, so that a graph and its
        // figures stay together.
        const int height = SectionHeight(m, s);
        const bool newPage = used + height > kContentHeight;
        used = newPage ? height : used + height;
        w.Heading(QStringLiteral("%1 %2 \u2013 %3").arg(Msg(MsgId::Comment)).arg(s.Number).arg(TimeOf(s.Time)), 2, newPage);
        for (const QString& line : s.TextLines) w.Paragraph(line);
        const TDateTime a = rec.TimeAxis[std::size_t(s.FirstSample)], b = rec.TimeAxis[std::size_t(s.LastSample)];
        const QString span = TimeOf(a) + QStringLiteral(" \u2013 ") + TimeOf(b) + QStringLiteral(" (") + DurationText(b - a) + u')';
        w.Paragraph(m.FixedWindow ? QStringLiteral("%1, the window %2 \u2026 %3 around the comment")
                                        .arg(span, SecondsText(m.Delay), SecondsText(m.Delay + m.Duration))
                                  : QStringLiteral("%1, up to the next comment").arg(span),
                    QColor(70, 70, 70), true);
        // A window of one sample still needs two for a graph.
        int from = s.FirstSample, to = s.LastSample;
        if (to <= from) {
            if (to < rec.LastIndex()) ++to;
            else if (from > 0) --from;
        }
        w.Picture(GraphPicture(rec, view, from, to, kContentWidth, kSectionGraphHeight, o.Graph), kContentWidth, kSectionGraphHeight);
        AddFigures(w, m, s);
        step();
    }
}

void AddStatistics(Writer& w, const TRecording& rec, const TReportModel& m) {
    if (m.Channels.empty()) return;
    w.Heading(QStringLiteral("Statistics"), 2, true);
    w.Paragraph(SpanText(m.ViewStart, m.ViewEnd), QColor(70, 70, 70), true);
    // The figures as text, a column per channel, then the boxes with their histograms two to a row.
    std::vector<std::vector<std::pair<QString, QString>>> rows;
    std::size_t count = 0;
    for (std::size_t k = 0; k < m.Channels.size(); ++k) {
        const TKanalstats& s = m.Statistics[k];
        rows.push_back(StatsBoxRows(*rec.Channel(m.Channels[k].Index), s, s.Params.Criterion()));
        count = std::max(count, rows.back().size());
    }
    for (std::size_t first = 0; first < m.Channels.size(); first += 3) {
        const std::size_t n = std::min<std::size_t>(3, m.Channels.size() - first);
        std::vector<double> widths{28};
        for (std::size_t k = 0; k < n; ++k) widths.push_back(72.0 / double(n));
        QTextTable* t = w.Table(int(count) + 1, int(n) + 1, 1, true, widths);
        for (std::size_t k = 0; k < n; ++k)
            Writer::Cell(t, 0, int(k) + 1, m.Channels[first + k].Name + QStringLiteral(" [") + m.Channels[first + k].UnitText + u']', true,
                         QColor(), Qt::AlignRight);
        for (std::size_t r = 0; r < count; ++r) {
            // The label of the first channel that has this row (the criterion's differs by kind).
            for (std::size_t k = 0; k < n; ++k)
                if (r < rows[first + k].size() && !rows[first + k][r].first.isEmpty()) {
                    Writer::Cell(t, int(r) + 1, 0, rows[first + k][r].first);
                    break;
                }
            for (std::size_t k = 0; k < n; ++k)
                if (r < rows[first + k].size())
                    Writer::Cell(t, int(r) + 1, int(k) + 1, rows[first + k][r].second, false, QColor(), Qt::AlignRight);
        }
    }
    constexpr int boxWidth = (kContentWidth - 24) / 2;
    constexpr int boxHeight = 250;
    QTextTable* t = w.Table(int(m.Channels.size() + 1) / 2, 2, 0, false, {50, 50});
    for (std::size_t k = 0; k < m.Channels.size(); ++k) {
        QTextCursor c = t->cellAt(int(k / 2), int(k % 2)).firstCursorPosition();
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // One paragraph per cell: the ODT writer would turn a second one into a cell of its own.
        c.insertText(m.Channels[k].Name + QChar(QChar::LineSeparator), bold);
        w.Picture(StatsPicture(*rec.Channel(m.Channels[k].Index), m.Statistics[k], boxWidth, boxHeight), boxWidth, boxHeight,
                  &c);
    }
}

void AddMultiPoint(Writer& w, const TReportModel& m) {
    bool first = true;
    for (const TReportMultiPoint& mp : m.MultiPoints) {
        // The file's name only: its folder on the consultant's disk means nothing to the client.
        w.Heading(QStringLiteral("Multi-point measurement: ") + mp.FileName, 2, first);
        first = false;
        int pw = 0, ph = 0;
        const Picture image = MultiPointPicture(mp, kContentWidth, kContentHeight - 60, pw, ph);
        w.Picture(image, pw, ph);
    }
}

void AddTrack(Writer& w, const TReportModel& m) {
    const TReportTrack& t = m.Track;
    w.Heading(QStringLiteral("Track: ") + t.FileName, 2, true);
    w.Paragraph(QStringLiteral("%1 s (%2). Green: the recording covers the track there; the numbers are those of the comments.")
                    .arg(FormatFixed(t.Shift * 86400.0, 1), Msg(MsgId::TimeDifference)),
                QColor(70, 70, 70), true);
    const int side = kContentWidth;
    const int height = std::min(side, kContentHeight - 260);
    w.Picture(TrackPicture(t, side, height), side, height);
    if (m.Summary.empty()) return;
    QTextTable* table = w.Table(int(m.Summary.size()) + 1, 3, 1, true, {8, 15, 77});
    Writer::Cell(table, 0, 0, QStringLiteral("No."), true);
    Writer::Cell(table, 0, 1, QStringLiteral("Time"), true);
    Writer::Cell(table, 0, 2, Msg(MsgId::Comment), true);
    for (std::size_t j = 0; j < m.Summary.size(); ++j) {
        Writer::Cell(table, int(j) + 1, 0, QString::number(m.Summary[j].Number));
        Writer::Cell(table, int(j) + 1, 1, TimeOf(m.Summary[j].Time));
        Writer::Cell(table, int(j) + 1, 2, m.Summary[j].Text);
    }
}

void HeaderAndFooter(QPainter& p, const QString& title, int page, int pages, const QString& created) {
    p.save();
    QFont f(QString::fromLatin1(kFontFamily));
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(QColor(64, 64, 64));
    const QFontMetrics fm(f);
    p.drawText(QRect(kMarginX, 30, kContentWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(title, Qt::ElideRight, kContentWidth));
    p.setPen(QPen(QColor(160, 160, 160), 0.5));
    p.drawLine(QPointF(kMarginX, 30 + fm.height() + 4), QPointF(kPageWidth - kMarginX, 30 + fm.height() + 4));
    const int footerY = kPageHeight - 44;
    p.drawLine(QPointF(kMarginX, footerY - 6), QPointF(kPageWidth - kMarginX, footerY - 6));
    p.setPen(QColor(64, 64, 64));
    p.drawText(QRect(kMarginX, footerY, kContentWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("KAVsoft %1 \u00b7 %2").arg(KAV_VERSION_NUMBER).arg(created));
    p.drawText(QRect(kMarginX, footerY, kContentWidth, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    p.restore();
}

}  // namespace

QString ReadReportLogo(const QString& file, TReportLogo& logo) {
    const auto refuse = [&file](const QString& why) { return QStringLiteral("%1: the logo cannot be read (%2)").arg(file, why); };
    QImageReader reader(file);
    reader.setAutoTransform(true);  // a photographed logo stands as the camera held it
    if (!reader.canRead()) return refuse(reader.errorString());
    const QByteArray format = reader.format();
    QImage image;
    QSize size;
    if (format == "svg" || format == "svgz") {
        // A drawing: as large as the box allows, rendered at print resolution.
        const QSize natural = reader.size();
        if (natural.isEmpty()) return refuse(QStringLiteral("the drawing has no size"));
        size = natural.scaled(kReportLogoBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        reader.setScaledSize(size * kPictureScale);
        image = reader.read();
    } else {
        image = reader.read();
        size = image.size();
        if (size.width() > kReportLogoBox.width() || size.height() > kReportLogoBox.height())
            size = size.scaled(kReportLogoBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        // Pixels beyond print resolution only make the file larger.
        if (!image.isNull() && image.width() > size.width() * kPictureScale)
            image = image.scaled(size * kPictureScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull()) return refuse(reader.errorString());
    logo.Image = std::move(image);
    logo.Size = size;
    return {};
}

TReportFormat ReportFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf")) return TReportFormat::Pdf;
    if (suffix == QLatin1String("odt")) return TReportFormat::Odt;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) return TReportFormat::Html;
    return TReportFormat::Unknown;
}

std::unique_ptr<QTextDocument> LayOutReport(const TRecording& rec, const TViewState& view, const TReportModel& m, const TReportOptions& o,
                                            bool vectors, QString* error) {
    auto doc = std::make_unique<QTextDocument>();
    // The layout comes into being only once the text is complete: while it exists, every cell
    // written into a table lays out the whole table again (a summary of a hundred comments
    // would take half a minute).
    ReportPictures* pictures = vectors ? new ReportPictures(doc.get()) : nullptr;
    doc->setDocumentMargin(0);
    doc->setMetaInformation(QTextDocument::DocumentTitle, m.Title);
    Writer w(*doc, pictures);
    const int steps = 2 + int(m.CommentSections.size());
    int done = 0;
    bool cancelled = false;
    const auto step = [&] {
        ++done;
        if (o.Progress && !cancelled && !o.Progress(done, steps + 1)) cancelled = true;
        if (cancelled) throw ReportError{QStringLiteral("cancelled")};
    };
    try {
        std::optional<TReportLogo> logo;
        if (!m.LogoFile.isEmpty()) {
            logo.emplace();
            if (QString failure = ReadReportLogo(m.LogoFile, *logo); !failure.isEmpty()) throw ReportError{failure};
        }
        AddTitlePage(w, m, logo ? &*logo : nullptr);
        if (m.Sections.Summary) AddSummary(w, m);
        if (m.Sections.Graph) {
            w.Heading(QStringLiteral("Graph"), 2, true);
            w.Paragraph(SpanText(m.ViewStart, m.ViewEnd), QColor(70, 70, 70), true);
            // The comments as numbered markers, the numbers of the summary's rows.
            GraphOptions numbered = o.Graph;
            numbered.commentNumbers.assign(rec.Comments.size(), 0);
            for (const TReportSummaryRow& row : m.Summary)
                if (row.CommentIndex >= 0 && row.CommentIndex < int(rec.Comments.size()))
                    numbered.commentNumbers[std::size_t(row.CommentIndex)] = row.Number;
            w.Picture(GraphPicture(rec, view, m.ViewFrom, m.ViewTo, kContentWidth, kGraphHeight, numbered), kContentWidth,
                      kGraphHeight);
        }
        step();
        if (m.Sections.Comments) AddCommentSections(w, rec, view, m, o, step);
        if (m.Sections.Statistics) AddStatistics(w, rec, m);
        if (m.Sections.MultiPoint) AddMultiPoint(w, m);
        if (m.Sections.Track && m.HasTrack) AddTrack(w, m);
        if (pictures) doc->documentLayout()->registerHandler(kPictureObject, pictures);
        doc->setPageSize(QSizeF(kContentWidth, kContentHeight));
        step();
    } catch (const ReportError& e) {
        if (error) *error = e.message;
        return nullptr;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return nullptr;
    }
    return doc;
}

namespace {

// The pages of the document on A4 with the header and footer; false when the writer failed.
QString PrintPdf(QTextDocument& doc, const TReportModel& m, const TReportOptions& o, QIODevice& device) {
    QPdfWriter pdf(&device);
    pdf.setCreator(QStringLiteral("KAVsoft %1").arg(KAV_VERSION_NUMBER));
    pdf.setTitle(m.Title);
    pdf.setResolution(kDpi);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    doc.documentLayout()->setPaintDevice(&pdf);
    doc.setPageSize(QSizeF(kContentWidth, kContentHeight));
    const int pages = doc.pageCount();
    const QString created = DefaultDateTimeText(o.CreationTime != 0 ? o.CreationTime : NowDateTime());
    QPainter p;
    if (!p.begin(&pdf)) return QStringLiteral("the PDF could not be started");
    for (int n = 0; n < pages; ++n) {
        if (n > 0 && !pdf.newPage()) return QStringLiteral("a new page could not be started");
        HeaderAndFooter(p, m.Title, n + 1, pages, created);
        p.save();
        p.translate(kMarginX, kContentTop - n * kContentHeight);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, n * kContentHeight, kContentWidth, kContentHeight);
        ctx.palette.setColor(QPalette::Text, Qt::black);
        p.setClipRect(ctx.clip);
        doc.documentLayout()->draw(&p, ctx);
        p.restore();
    }
    p.end();
    return {};
}

}  // namespace

QString WriteSurveyReport(const TRecording& rec, const TViewState& view, const TReportOptions& o, const QString& path) {
    const TReportFormat format = ReportFormatOf(path);
    if (format == TReportFormat::Unknown) return QStringLiteral("%1: the report is written as *.pdf, *.odt or *.html").arg(path);
    TReportModel model;
    if (QString error = BuildReportModel(rec, view, o, model); !error.isEmpty()) return error;
    QString error;
    std::unique_ptr<QTextDocument> doc = LayOutReport(rec, view, model, o, format == TReportFormat::Pdf, &error);
    if (!doc) return error;

    std::optional<TAtomicFile> file;
    try {
        file.emplace(path);
    } catch (const KavError& e) {
        return e.message();
    }
    if (format == TReportFormat::Pdf) {
        if (QString failure = PrintPdf(*doc, model, o, file->Device()); !failure.isEmpty())
            return QStringLiteral("%1: cannot write (%2)").arg(path, failure);
    } else if (format == TReportFormat::Html) {
        // One file to mail or open in a browser: the pictures go in as data URLs.
        QString html = doc->toHtml();
        static const QRegularExpression picture(QStringLiteral("src=\"(report-picture-\\d+\\.png)\""));
        QString out;
        qsizetype last = 0;
        for (auto it = picture.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(html).mid(last, m.capturedStart() - last);
            const QByteArray png = doc->resource(QTextDocument::ImageResource, QUrl(m.captured(1))).toByteArray();
            out += QStringLiteral("src=\"data:image/png;base64,") + QString::fromLatin1(png.toBase64()) + u'"';
            last = m.capturedEnd();
        }
        out += QStringView(html).mid(last);
        try {
            file->Write(out.toUtf8());
        } catch (const KavError& e) {
            return e.message();
        }
    } else {
        // The zip container is written with seeks, which the atomic file's device does not offer.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QTextDocumentWriter writer(&buffer, "odf");
        if (!writer.write(doc.get())) return QStringLiteral("%1: cannot write the OpenDocument text").arg(path);
        QString failure;
        TOdtFixes fixes = OdtFixesOf(*doc);
        fixes.Header = model.Title;
        fixes.Footer = QStringLiteral("KAVsoft %1 \u00b7 %2")
                           .arg(KAV_VERSION_NUMBER)
                           .arg(DefaultDateTimeText(o.CreationTime != 0 ? o.CreationTime : NowDateTime()));
        const QByteArray package = PatchOdt(buffer.data(), fixes, &failure);
        if (package.isEmpty()) return QStringLiteral("%1: cannot write (%2)").arg(path, failure);
        try {
            file->Write(package);
        } catch (const KavError& e) {
            return e.message();
        }
    }
    if (o.Progress && !o.Progress(1, 1)) return QStringLiteral("cancelled");
    // Unless committed, the temporary file goes away and an older report stays as it was.
    try {
        file->Commit();
    } catch (const KavError& e) {
        return e.message();
    }
    return {};
}

}  // namespace kav

#include "report.moc"
