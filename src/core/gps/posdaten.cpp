#include "gps/posdaten.h"

#include "io/atomicfile.h"
#include "model/datetime.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kav {
namespace {

const QString kKmlNamespace = QStringLiteral("http://www.opengis.net/kml/2.2");
constexpr int kLinesPerPlacemark = 31999;

// XML 1.0 has no place for most control characters; they are dropped from names and texts.
QString XmlSafe(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') continue;
        if (u == 0xFFFE || u == 0xFFFF) continue;
        out += c;
    }
    return out;
}

double ParseCoordinate(QStringView text, double limit, const char* what) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);  // C locale: "." is the decimal point
    if (!ok || !std::isfinite(v)) throw KavError(QStringLiteral("\"%1\" is an invalid float").arg(text));
    if (std::fabs(v) > limit)
        throw KavError(QStringLiteral("%1 %2 lies outside -%3 ... %3").arg(QLatin1String(what), text).arg(limit));
    return v;
}

// The quadratic through a, b, c evaluated at t, with b as origin.
double Quadratic(double ta, double va, double tb, double vb, double tc, double vc, double t) {
    const double x1 = ta - tb, y1 = va - vb;
    const double x2 = tc - tb, y2 = vc - vb;
    const double x = t - tb;
    if (std::fabs(x1 * x2 * (x2 - x1)) < 1e-40) return vb + (y1 + y2) / 2;
    return vb + y1 * x * (x - x2) / (x1 * (x1 - x2)) + y2 * x * (x - x1) / (x2 * (x2 - x1));
}

// The straight line through (ta, va) and (tb, vb) at t.
double Line(double ta, double va, double tb, double vb, double t) {
    if (tb == ta) return va;
    return va + (vb - va) * (t - ta) / (tb - ta);
}

// One coordinate (latitude or longitude) at t.
template <typename Get>
double Interpolate(const std::vector<TPosPoint>& p, int i, TDateTime t, Get get) {
    const TPosPoint* w = &p[std::size_t(i - 2)];
    const double T0 = w[0].Time, T1 = w[1].Time, T2 = w[2].Time, T3 = w[3].Time, T4 = w[4].Time;
    if (t >= T0 && t <= T4) {
        const double A = Quadratic(T0, get(w[0]), T1, get(w[1]), T2, get(w[2]), t);
        const double B = Quadratic(T1, get(w[1]), T2, get(w[2]), T3, get(w[3]), t);
        const double C = Quadratic(T2, get(w[2]), T3, get(w[3]), T4, get(w[4]), t);
        return Quadratic(T1, A, T2, B, T3, C, t);
    }
    // Beyond the track: the straight line through the two outermost points at that end (the
    // quadratic through the time origin would lose its precision on date-times near 40000).
    if (t < T0) return Line(T0, get(w[0]), T1, get(w[1]), t);
    return Line(T3, get(w[3]), T4, get(w[4]), t);
}

}  // namespace

namespace {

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

}  // namespace

TDateTime XMLDateToDateTime(const QString& text) {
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
            if (k >= items.size()) throw KavError(QStringLiteral("List index (%1) out of bounds").arg(k));
            bool ok = false;
            const uint n = items[k].toUInt(&ok);
            if (!ok || n > 65535) throw KavError(QStringLiteral("\"%1\" is an invalid integer").arg(items[k]));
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
        throw KavError(QStringLiteral("XMLDateToDateTime: ") + e.message() + QStringLiteral("\r\n") + text);
    }
}

QString KmlNumber(double v) {
    if (!std::isfinite(v) || v == 0) return QStringLiteral("0");
    // 15 significant digits in scientific form, then the decimal point moved by hand.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const std::string sci(buf, r.ptr);
    const bool negative = sci[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t k = start; k < ePos; ++k)
        if (sci[k] != '.') digits += sci[k];
    const int exponent = std::stoi(sci.substr(ePos + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (exponent >= 0) {
        const std::size_t intLen = std::size_t(exponent) + 1;
        if (digits.size() <= intLen) {
            out = digits + std::string(intLen - digits.size(), '0');
        } else {
            out = digits.substr(0, intLen) + '.' + digits.substr(intLen);
        }
    } else {
        out = "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    }
    if (negative) out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

QString KmlColorHex(TColorRGB color) {
    const unsigned bgr = (unsigned(BlueOf(color)) << 16) | (unsigned(GreenOf(color)) << 8) | unsigned(RedOf(color));
    return QStringLiteral("%1").arg(bgr, 6, 16, QLatin1Char('0')).toUpper();
}

TPosDaten::TPosDaten(const QString& documentName) : m_documentName(documentName) {
    MinTime = NowDateTime() + 1000;
    MaxTime = 0;
}

void TPosDaten::Widen(const TPosPoint& p) {
    MinLat = std::min(MinLat, p.Lat);
    MaxLat = std::max(MaxLat, p.Lat);
    MinLon = std::min(MinLon, p.Lon);
    MaxLon = std::max(MaxLon, p.Lon);
    MinTime = std::min(MinTime, p.Time);
    MaxTime = std::max(MaxTime, p.Time);
}

void TPosDaten::AddTrackPoint(double lat, double lon, TDateTime time) {
    TrackPoints.push_back({lat, lon, time});
    Widen(TrackPoints.back());
}

void TPosDaten::AddWaypoint(double lat, double lon, TDateTime time) {
    Waypoints.push_back({lat, lon, time});
    Widen(Waypoints.back());
}

void TPosDaten::LoadGPX(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw KavError(QStringLiteral("%1: %2").arg(fileName, f.errorString()));
    // Read one byte more than allowed to tell a file at the limit from a larger one (also for
    // devices without a size).
    const QByteArray bytes = f.read(kMaxGpxBytes + 1);
    if (bytes.size() > kMaxGpxBytes)
        throw KavError(QStringLiteral("%1: the GPX file is larger than %2 MB").arg(fileName).arg(kMaxGpxBytes >> 20));
    LoadGPX(bytes, fileName);
}

void TPosDaten::LoadGPX(const QByteArray& bytes, const QString& name) {
    QXmlStreamReader r(bytes);
    std::vector<TPosPoint> waypoints, track;

    // The point being read: a waypoint (a child of the root) or a track point (a child of the
    // first segment of a child of the root).
    struct Pending {
        bool active = false;
        bool isWaypoint = false;
        int depth = 0;
        bool hasTime = false;
        TPosPoint point;
    } pending;
    int depth = 0;
    int segmentDepth = 0;        // depth of the segment being read, 0 outside
    bool segmentSeen = false;    // the current child of the root had its first segment
    const auto fail = [&](const QString& what) {
        return KavError(QStringLiteral("%1: line %2, column %3: %4")
                            .arg(name)
                            .arg(r.lineNumber())
                            .arg(r.columnNumber())
                            .arg(what));
    };
    const auto startPoint = [&](bool isWaypoint, const QXmlStreamAttributes& a) {
        pending = Pending{};
        pending.active = true;
        pending.isWaypoint = isWaypoint;
        pending.depth = depth;
        try {
            pending.point.Lat = ParseCoordinate(a.value(QLatin1String("lat")), 90, "latitude");
            pending.point.Lon = ParseCoordinate(a.value(QLatin1String("lon")), 180, "longitude");
        } catch (const KavError& e) {
            throw fail(e.message());
        }
    };

    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            throw fail(QStringLiteral("a GPX file with a document type declaration is not accepted"));
        case QXmlStreamReader::EntityReference:
            throw fail(QStringLiteral("entity references are not accepted"));
        case QXmlStreamReader::StartElement: {
            if (++depth > kMaxGpxDepth) throw fail(QStringLiteral("elements nested too deeply"));
            const QXmlStreamAttributes attributes = r.attributes();
            for (const QXmlStreamAttribute& a : attributes)
                if (a.value().size() > kMaxGpxValueLength) throw fail(QStringLiteral("an attribute is too long"));
            const QStringView local = r.name();
            if (depth == 1) {
                if (local != u"gpx") throw fail(QStringLiteral("not a GPX file (the root element is \"%1\")").arg(local));
            } else if (depth == 2) {
                segmentSeen = false;
                if (local == u"wpt") startPoint(true, attributes);
            } else if (depth == 3 && local == u"trkseg" && !segmentSeen) {
                segmentSeen = true;
                segmentDepth = depth;
            } else if (depth == 4 && segmentDepth == 3 && local == u"trkpt") {
                startPoint(false, attributes);
            }
            if (pending.active && depth == pending.depth + 1 && local == u"time" && !pending.hasTime) {
                const QString text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                if (r.hasError()) break;
                --depth;  // the end element was consumed
                if (text.size() > kMaxGpxValueLength) throw fail(QStringLiteral("a time text is too long"));
                try {
                    pending.point.Time = XMLDateToDateTime(text);
                } catch (const KavError& e) {
                    throw fail(e.message());
                }
                pending.hasTime = true;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (pending.active && depth == pending.depth) {
                if (!pending.hasTime)
                    throw fail(pending.isWaypoint ? QStringLiteral("a waypoint without a \"time\" element")
                                                  : QStringLiteral("a track point without a \"time\" element"));
                (pending.isWaypoint ? waypoints : track).push_back(pending.point);
                pending.active = false;
            }
            if (depth == segmentDepth) segmentDepth = 0;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (r.text().size() > kMaxGpxValueLength) throw fail(QStringLiteral("a text is too long"));
            break;
        default: break;
        }
    }
    if (r.hasError()) throw fail(r.errorString());

    Waypoints.clear();
    for (const TPosPoint& p : waypoints) AddWaypoint(p.Lat, p.Lon, p.Time);
    for (const TPosPoint& p : track) AddTrackPoint(p.Lat, p.Lon, p.Time);
}

int TPosDaten::FindTrackIndex(int low, int high, TDateTime t) const {
    for (;;) {
        const int m = low + (high - low) / 2;
        if (low >= high || m == low || m == high) return low;
        if (TrackPoints[std::size_t(m)].Time > t) high = m;
        else low = m;
    }
}

bool TPosDaten::PositionAtTime(TDateTime t, double& lat, double& lon) const {
    const int n = int(TrackPoints.size());
    if (n == 0) return false;
    const auto& p = TrackPoints;
    if (n < 5) {
        // Too few points for the quadratics: straight lines between neighbours, the ends held.
        if (t <= p.front().Time) {
            lat = p.front().Lat;
            lon = p.front().Lon;
        } else if (t >= p.back().Time) {
            lat = p.back().Lat;
            lon = p.back().Lon;
        } else {
            const int i = FindTrackIndex(0, n - 1, t);
            const TPosPoint& a = p[std::size_t(i)];
            const TPosPoint& b = p[std::size_t(i + 1)];
            lat = Line(a.Time, a.Lat, b.Time, b.Lat, t);
            lon = Line(a.Time, a.Lon, b.Time, b.Lon, t);
        }
        return true;
    }
    const int last = n - 1;
    int i = FindTrackIndex(0, last, t);
    if (i < 3) i = 2;
    if (last <= i + 2) i = last - 2;
    const TPosPoint* w = &p[std::size_t(i - 2)];
    // At most one track step beyond the outer points.
    t = std::clamp(t, 2 * w[0].Time - w[1].Time, std::max(2 * w[0].Time - w[1].Time, 2 * w[4].Time - w[3].Time));
    lat = Interpolate(p, i, t, [](const TPosPoint& q) { return q.Lat; });
    lon = Interpolate(p, i, t, [](const TPosPoint& q) { return q.Lon; });
    return true;
}

void TPosDaten::AddChannel(const TKanal& ch, TColorRGB color, const DoubleVec& T, double d, double s,
                           int valueChoice, double k) {
    const QString hex = KmlColorHex(color);
    m_nodes.push_back({KmlNode::Style, QStringLiteral("Stil") + hex, {}, {}});
    const auto newLine = [&] {
        m_nodes.push_back({KmlNode::Line, QStringLiteral("#Stil") + hex, XmlSafe(ch.DisplayName()), {}});
    };
    newLine();
    const int n = std::min(ch.SampleCount(), int(T.size()));
    if (n == 0) return;
    double next = T[0];
    double maximum = 0, minimum = 2147483647.0, sum = 0;
    TDateTime maxTime = T[0], minTime = T[0];
    int count = 0;
    QStringList held;
    for (int i = 0; i < n; ++i) {
        if (std::size_t(i) < ch.EventMarks.size() && ch.EventMarks[std::size_t(i)]) continue;
        const double v = ch.Values[std::size_t(i)];
        const TDateTime ti = T[std::size_t(i)];
        if (v > maximum) {
            maximum = v;
            maxTime = ti;
        }
        if (v < minimum) {
            minimum = v;
            minTime = ti;
        }
        sum += v;
        ++count;
        if (ti < next) continue;
        double value = 0;
        TDateTime at = 0;
        switch (valueChoice) {
        case 0: value = minimum, at = minTime; break;
        case 2: value = sum / count, at = ti - s / 2; break;
        default: value = maximum, at = maxTime; break;
        }
        double lat = 0, lon = 0;
        PositionAtTime(at - d, lat, lon);
        held << KmlNumber(lon) + u',' + KmlNumber(lat) + u',' + KmlNumber(k * value);
        next += s;
        maximum = 0;
        minimum = 2147483647.0;
        sum = 0;
        count = 0;
        if (held.size() == kLinesPerPlacemark) {
            m_nodes.back().Coordinates = std::move(held);
            held = QStringList();
            newLine();
        }
    }
    m_nodes.back().Coordinates = std::move(held);
}

void TPosDaten::AddPlacemark(const QString& text, TDateTime t, double d) {
    double lat = 0, lon = 0;
    PositionAtTime(t - d, lat, lon);
    m_nodes.push_back({KmlNode::Pin, {}, XmlSafe(text), {KmlNumber(lon) + u',' + KmlNumber(lat)}});
}

QByteArray TPosDaten::KmlDocument() const {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("kml"));
    w.writeDefaultNamespace(kKmlNamespace);
    w.writeStartElement(QStringLiteral("Document"));
    w.writeTextElement(QStringLiteral("name"), XmlSafe(m_documentName));
    for (const KmlNode& node : m_nodes) {
        switch (node.kind) {
        case KmlNode::Style: {
            const QString hex = node.Id.mid(4);
            w.writeStartElement(QStringLiteral("Style"));
            w.writeAttribute(QStringLiteral("id"), node.Id);
            w.writeStartElement(QStringLiteral("LineStyle"));
            w.writeTextElement(QStringLiteral("color"), QStringLiteral("FF") + hex);
            w.writeTextElement(QStringLiteral("width"), QStringLiteral("1"));
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("PolyStyle"));
            w.writeTextElement(QStringLiteral("color"), QStringLiteral("80") + hex);
            w.writeEndElement();
            w.writeEndElement();
            break;
        }
        case KmlNode::Line: {
            w.writeStartElement(QStringLiteral("Placemark"));
            w.writeTextElement(QStringLiteral("styleUrl"), node.Id);
            w.writeTextElement(QStringLiteral("name"), node.Name);
            w.writeStartElement(QStringLiteral("LineString"));
            w.writeTextElement(QStringLiteral("extrude"), QStringLiteral("1"));
            w.writeTextElement(QStringLiteral("tessellate"), QStringLiteral("1"));
            w.writeTextElement(QStringLiteral("altitudeMode"), QStringLiteral("relativeToGround"));
            QString coords;
            for (const QString& line : node.Coordinates) coords += line + u'\n';
            w.writeTextElement(QStringLiteral("coordinates"), coords);
            w.writeEndElement();
            w.writeEndElement();
            break;
        }
        case KmlNode::Pin:
            w.writeStartElement(QStringLiteral("Placemark"));
            w.writeTextElement(QStringLiteral("name"), node.Name);
            w.writeStartElement(QStringLiteral("Point"));
            w.writeTextElement(QStringLiteral("coordinates"), node.Coordinates.value(0));
            w.writeEndElement();
            w.writeEndElement();
            break;
        }
    }
    w.writeEndDocument();
    return out;
}

void TPosDaten::SaveKML(const QString& fileName) const { WriteFileAtomically(fileName, KmlDocument()); }

}  // namespace kav
