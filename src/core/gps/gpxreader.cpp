#include "core/gps/posdaten.h"

#include "core/base/inputfile.h"
#include "core/model/datetime.h"
#include "core/text/texts.h"

#include <QStringConverter>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>

namespace kav {
namespace {

double ParseCoordinate(QStringView text, double limit, const char* what) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);  // C locale: "." is the decimal point
    if (!ok || !std::isfinite(v)) throw KavError(Tr(TextId::InvalidFloat).arg(text));
    if (std::fabs(v) > limit) throw KavError(Tr(TextId::GpxValueOutside).arg(QLatin1String(what), text).arg(limit));
    return v;
}

// Where the first start tag with more than `limit` attributes begins, -1 when there is none. One
// pass over the text; comments, CDATA sections and processing instructions are skipped, quoted
// values may hold '=' and '>'. Works on bytes of ASCII-based encodings and on UTF-16 units alike.
template <typename Ch>
qsizetype CrowdedStartTag(const Ch* s, qsizetype n, int limit) {
    const auto at = [&](qsizetype i, const char* text) {
        for (qsizetype k = 0; text[k]; ++k)
            if (i + k >= n || s[i + k] != Ch(uchar(text[k]))) return false;
        return true;
    };
    const auto skipPast = [&](qsizetype i, const char* end) {
        while (i < n && !at(i, end)) ++i;
        return i < n ? i + qsizetype(std::strlen(end)) : n;
    };
    qsizetype i = 0;
    while (i < n) {
        if (s[i] != Ch('<')) {
            ++i;
        } else if (at(i, "<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (at(i, "<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (at(i, "<?")) {
            i = skipPast(i + 2, "?>");
        } else if (at(i, "<!") || at(i, "</")) {
            i = skipPast(i + 2, ">");
        } else {
            const qsizetype start = i;
            int equals = 0;
            Ch quote = 0;
            for (++i; i < n; ++i) {
                const Ch c = s[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == Ch('"') || c == Ch('\'')) {
                    quote = c;
                } else if (c == Ch('=')) {
                    if (++equals > limit) return start;
                } else if (c == Ch('>')) {
                    break;
                }
            }
            ++i;
        }
    }
    return -1;
}

// The line (from 1) of the crowded start tag, or 0 when there is none.
int CrowdedStartTagLine(const QByteArray& bytes, int limit) {
    const auto encoding = QStringConverter::encodingForData(bytes, u'<');
    if (encoding && *encoding != QStringConverter::Utf8 && *encoding != QStringConverter::Latin1) {
        // UTF-16 or UTF-32: the markup characters are only found in the decoded text.
        QStringDecoder decode(*encoding);
        const QString text = decode(bytes);
        const qsizetype at = CrowdedStartTag(text.utf16(), text.size(), limit);
        return at < 0 ? 0 : int(QStringView(text).left(at).count(u'\n')) + 1;
    }
    const qsizetype at = CrowdedStartTag(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), limit);
    return at < 0 ? 0 : int(bytes.left(at).count('\n')) + 1;
}

// The common case without allocations: six groups of digits (more may follow), each within
// 0 ... 65535, a valid date and time. False sends the caller to the general path.
bool FastXmlDate(QStringView text, TDateTime& out) {
    int v[6] = {};
    int group = 0, digits = 0;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            if (++digits > 5) return false;
            v[group] = v[group] * 10 + (c.unicode() - u'0');
        } else {
            if (digits == 0 || v[group] > 65535) return false;
            digits = 0;
            if (++group == 6) break;
        }
    }
    if (group < 5 || (group == 5 && (digits == 0 || v[5] > 65535))) return false;
    DateTimeParts p;
    p.year = v[0], p.month = v[1], p.day = v[2], p.hour = v[3], p.minute = v[4], p.second = v[5];
    return TryEncodeDateTime(p, out);
}

// The points of one track segment or route while it is read.
struct PointRun {
    std::vector<TPosPoint> timed;
    int untimed = 0;
    bool Empty() const { return timed.empty() && untimed == 0; }
};

// One pass of the XML reader over a GPX file, with the limits that keep a hostile file from
// taking unbounded time or memory. What it found stays here until the file has been read whole.
class GpxScan {
public:
    GpxScan(const QByteArray& bytes, const QString& name) : m_reader(bytes), m_name(name) {}

    void Read();

    std::vector<TPosPoint> waypoints;
    PointRun track;  // the segments taken, one per track
    PointRun route;  // the first route with points

private:
    KavError Fail(const QString& what) const {
        return KavError(Tr(TextId::GpxErrorAt).arg(m_name).arg(m_reader.lineNumber()).arg(m_reader.columnNumber()).arg(what));
    }
    void StartElement();
    void EndElement();
    void StartPoint(bool isWaypoint, const QXmlStreamAttributes& a);
    void EndPoint();

    QXmlStreamReader m_reader;
    QString m_name;
    PointRun m_run;  // the segment or route being read
    enum class Container { None, Segment, Route } m_container = Container::None;
    bool m_segmentTaken = false;  // the current child of the root had its segment with points

    // The point being read: a waypoint (a child of the root), a track point (a child of a segment
    // being read) or a route point.
    struct Pending {
        bool active = false;
        bool isWaypoint = false;
        int depth = 0;
        bool hasTime = false;
        TPosPoint point;
    } m_pending;
    int m_depth = 0;
    // Namespace declarations in scope, per open element: the reader looks every name up among
    // them, so thousands in scope would slow each element down.
    std::vector<int> m_declarations;
    int m_declarationsInScope = 0;
    int m_timeDepth = 0;  // depth of the time element whose text is being collected, 0 outside
    QString m_timeText;
};

void GpxScan::Read() {
    while (!m_reader.atEnd()) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::DTD: throw Fail(Tr(TextId::GpxNoDocumentType));
        case QXmlStreamReader::EntityReference: throw Fail(Tr(TextId::GpxNoEntities));
        case QXmlStreamReader::StartElement: StartElement(); break;
        case QXmlStreamReader::EndElement: EndElement(); break;
        case QXmlStreamReader::Characters:
            if (m_reader.text().size() > kMaxGpxValueLength) throw Fail(Tr(TextId::GpxTextTooLong));
            if (m_timeDepth) {
                if (m_timeText.size() + m_reader.text().size() > kMaxGpxValueLength) throw Fail(Tr(TextId::GpxTimeTooLong));
                m_timeText += m_reader.text();
            }
            break;
        default: break;
        }
    }
    if (m_reader.hasError()) throw Fail(m_reader.errorString());
}

void GpxScan::StartElement() {
    if (++m_depth > kMaxGpxDepth) throw Fail(Tr(TextId::GpxNestedTooDeeply));
    // A time holds text only; reading on would let elements nest without bound inside it.
    if (m_timeDepth) throw Fail(Tr(TextId::GpxElementInTime));
    m_declarations.push_back(int(m_reader.namespaceDeclarations().size()));
    m_declarationsInScope += m_declarations.back();
    if (m_declarationsInScope > kMaxGpxNamespaces) throw Fail(Tr(TextId::GpxTooManyNamespaces));
    const QXmlStreamAttributes attributes = m_reader.attributes();
    for (const QXmlStreamAttribute& a : attributes)
        if (a.value().size() > kMaxGpxValueLength) throw Fail(Tr(TextId::GpxAttributeTooLong));
    const QStringView local = m_reader.name();
    if (m_depth == 1) {
        if (local != u"gpx") throw Fail(Tr(TextId::GpxNotGpx).arg(local));
    } else if (m_depth == 2) {
        m_segmentTaken = false;
        if (local == u"wpt") StartPoint(true, attributes);
        else if (local == u"rte" && route.Empty()) m_container = Container::Route;
    } else if (m_depth == 3 && local == u"trkseg" && !m_segmentTaken && m_container == Container::None) {
        m_container = Container::Segment;
    } else if (m_depth == 3 && local == u"rtept" && m_container == Container::Route && !m_pending.active) {
        StartPoint(false, attributes);
    } else if (m_depth == 4 && local == u"trkpt" && m_container == Container::Segment && !m_pending.active) {
        StartPoint(false, attributes);
    } else if (m_pending.active && m_depth == m_pending.depth + 1 && local == u"time" && !m_pending.hasTime) {
        m_timeDepth = m_depth;
        m_timeText.clear();
    }
}

void GpxScan::EndElement() {
    if (m_depth == m_timeDepth) {
        m_timeDepth = 0;
        // An empty time says no more than a missing one.
        if (!m_timeText.trimmed().isEmpty()) {
            try {
                m_pending.point.Time = XMLDateToDateTime(m_timeText);
            } catch (const KavError& e) {
                throw Fail(e.message());
            }
            m_pending.hasTime = true;
        }
    } else if (m_pending.active && m_depth == m_pending.depth) {
        EndPoint();
    } else if (m_depth == 3 && m_container == Container::Segment) {
        // The first segment with points stands for its track; empty ones are passed over.
        if (!m_run.Empty()) {
            m_segmentTaken = true;
            track.timed.insert(track.timed.end(), m_run.timed.begin(), m_run.timed.end());
            track.untimed += m_run.untimed;
        }
        m_run = PointRun{};
        m_container = Container::None;
    } else if (m_depth == 2 && m_container == Container::Route) {
        route = std::move(m_run);
        m_run = PointRun{};
        m_container = Container::None;
    }
    if (!m_declarations.empty()) {
        m_declarationsInScope -= m_declarations.back();
        m_declarations.pop_back();
    }
    --m_depth;
}

void GpxScan::StartPoint(bool isWaypoint, const QXmlStreamAttributes& a) {
    m_pending = Pending{};
    m_pending.active = true;
    m_pending.isWaypoint = isWaypoint;
    m_pending.depth = m_depth;
    try {
        m_pending.point.Lat = ParseCoordinate(a.value(QLatin1String("lat")), 90, "latitude");
        m_pending.point.Lon = ParseCoordinate(a.value(QLatin1String("lon")), 180, "longitude");
    } catch (const KavError& e) {
        throw Fail(e.message());
    }
}

void GpxScan::EndPoint() {
    m_pending.active = false;
    m_pending.point.HasTime = m_pending.hasTime;
    if (m_pending.isWaypoint) waypoints.push_back(m_pending.point);
    else if (m_pending.hasTime) m_run.timed.push_back(m_pending.point);
    else ++m_run.untimed;
}

}  // namespace

TDateTime XMLDateToDateTime(const QString& original) {
    // Pretty-printed files put the time on a line of its own.
    const QString text = original.trimmed();
    if (text.isEmpty()) return 0;
    TDateTime fast = 0;
    if (FastXmlDate(text, fast)) return fast;
    QString s = text;
    for (QChar& c : s)
        if (c < u'0' || c > u'9') c = u',';
    const QStringList items = s.split(u',');
    try {
        int v[6] = {};
        for (int k = 0; k < 6; ++k) {
            if (k >= items.size()) throw KavError(Tr(TextId::ListIndexOutOfBounds).arg(k));
            bool ok = false;
            const uint n = items[k].toUInt(&ok);
            if (!ok || n > 65535) throw KavError(Tr(TextId::InvalidInteger).arg(items[k]));
            v[k] = int(n);
        }
        DateTimeParts p;
        p.year = v[0];
        p.month = v[1];
        p.day = v[2];
        p.hour = v[3];
        p.minute = v[4];
        p.second = v[5];
        return EncodeDateTime(p);  // calendar arithmetic only: no zone, no daylight saving
    } catch (const KavError& e) {
        throw KavError(QStringLiteral("XMLDateToDateTime: ") + e.message() + QStringLiteral("\r\n") + original);
    }
}

void TPosDaten::LoadGPX(const QString& fileName) {
    LoadGPX(ReadFileLimited(fileName, kMaxGpxBytes, Tr(TextId::WhatGpxFile)), fileName);
}

void TPosDaten::LoadGPX(const QByteArray& bytes, const QString& name) {
    if (const int line = CrowdedStartTagLine(bytes, kMaxGpxAttributes))
        throw KavError(Tr(TextId::GpxTooManyAttributes).arg(name).arg(line).arg(kMaxGpxAttributes));
    GpxScan scan(bytes, name);
    scan.Read();

    // Files that only plan a way (a route with times) are read like a track.
    QStringList notes;
    const bool byRoute = scan.track.timed.empty() && (!scan.route.timed.empty() || scan.track.untimed == 0) &&
                         !scan.route.Empty();
    const PointRun& chosen = byRoute ? scan.route : scan.track;
    const QString kind = byRoute ? Tr(TextId::GpxRoutePoint) : Tr(TextId::GpxTrackPoint);
    const QString kinds = byRoute ? Tr(TextId::GpxRoutePoints) : Tr(TextId::GpxTrackPoints);
    if (chosen.untimed > 0) {
        if (chosen.timed.size() < 2)
            throw KavError(Tr(TextId::GpxTooFewTimed)
                               .arg(name)
                               .arg(chosen.untimed)
                               .arg(chosen.untimed + qsizetype(chosen.timed.size()))
                               .arg(kinds));
        notes << (chosen.untimed == 1 ? Tr(TextId::GpxOneUntimedLeftOut).arg(name, kind)
                                      : Tr(TextId::GpxUntimedLeftOut).arg(name).arg(chosen.untimed).arg(kinds));
    }
    if (byRoute) notes << Tr(TextId::GpxRouteReadInstead).arg(name);

    Waypoints.clear();
    for (const TPosPoint& p : scan.waypoints) {
        Waypoints.push_back(p);
        Widen(p);
    }
    for (const TPosPoint& p : chosen.timed) AddTrackPoint(p.Lat, p.Lon, p.Time);
    Notes << notes;
}

}  // namespace kav
