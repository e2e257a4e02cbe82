#include "core/gps/posdaten.h"

#include "core/base/atomicfile.h"
#include "core/base/filename.h"
#include "core/base/inputfile.h"
#include "core/model/datetime.h"

#include <QStringConverter>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kav {
namespace {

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

// Longitudes in -180 ... 180 after a step across the 180th meridian.
double NormalLongitude(double lon) {
    if (lon > 180) return lon - 360;
    if (lon < -180) return lon + 360;
    return lon;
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
        throw KavError(QStringLiteral("XMLDateToDateTime: ") + e.message() + QStringLiteral("\r\n") + original);
    }
}

QString KmlNumber(double v) {
    char buf[kKmlNumberMax];
    return QString::fromLatin1(buf, KmlNumberChars(v, buf) - buf);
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
    if (!p.HasTime) return;
    MinTime = std::min(MinTime, p.Time);
    MaxTime = std::max(MaxTime, p.Time);
}

void TPosDaten::AddTrackPoint(double lat, double lon, TDateTime time) {
    TrackPoints.push_back({lat, lon, time});
    Widen(TrackPoints.back());
}

void TPosDaten::AddWaypoint(double lat, double lon, TDateTime time) {
    Waypoints.push_back({lat, lon, time, true});
    Widen(Waypoints.back());
}

void TPosDaten::LoadGPX(const QString& fileName) {
    LoadGPX(ReadFileLimited(fileName, kMaxGpxBytes, QStringLiteral("GPX file")), fileName);
}

void TPosDaten::LoadGPX(const QByteArray& bytes, const QString& name) {
    if (const int line = CrowdedStartTagLine(bytes, kMaxGpxAttributes))
        throw KavError(QStringLiteral("%1: line %2: an element with more than %3 attributes").arg(name).arg(line).arg(kMaxGpxAttributes));

    QXmlStreamReader r(bytes);
    const auto fail = [&](const QString& what) {
        return KavError(QStringLiteral("%1: line %2, column %3: %4")
                            .arg(name)
                            .arg(r.lineNumber())
                            .arg(r.columnNumber())
                            .arg(what));
    };

    // The points of one track segment or route while it is read.
    struct Run {
        std::vector<TPosPoint> timed;
        int untimed = 0;
        bool Empty() const { return timed.empty() && untimed == 0; }
    };
    std::vector<TPosPoint> waypoints;
    Run track;            // the segments taken, one per track
    Run route;            // the first route with points
    Run run;              // the segment or route being read
    enum class Container { None, Segment, Route } container = Container::None;
    bool segmentTaken = false;  // the current child of the root had its segment with points

    // The point being read: a waypoint (a child of the root), a track point (a child of a segment
    // being read) or a route point.
    struct Pending {
        bool active = false;
        bool isWaypoint = false;
        int depth = 0;
        bool hasTime = false;
        TPosPoint point;
    } pending;
    int depth = 0;
    // Namespace declarations in scope, per open element: the reader looks every name up among
    // them, so thousands in scope would slow each element down.
    std::vector<int> declarations;
    int declarationsInScope = 0;
    int timeDepth = 0;  // depth of the time element whose text is being collected, 0 outside
    QString timeText;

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
    const auto endPoint = [&] {
        pending.active = false;
        pending.point.HasTime = pending.hasTime;
        if (pending.isWaypoint) waypoints.push_back(pending.point);
        else if (pending.hasTime) run.timed.push_back(pending.point);
        else ++run.untimed;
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
            // A time holds text only; reading on would let elements nest without bound inside it.
            if (timeDepth) throw fail(QStringLiteral("unexpected element in time"));
            declarations.push_back(int(r.namespaceDeclarations().size()));
            declarationsInScope += declarations.back();
            if (declarationsInScope > kMaxGpxNamespaces) throw fail(QStringLiteral("too many namespace declarations"));
            const QXmlStreamAttributes attributes = r.attributes();
            for (const QXmlStreamAttribute& a : attributes)
                if (a.value().size() > kMaxGpxValueLength) throw fail(QStringLiteral("an attribute is too long"));
            const QStringView local = r.name();
            if (depth == 1) {
                if (local != u"gpx") throw fail(QStringLiteral("not a GPX file (the root element is \"%1\")").arg(local));
            } else if (depth == 2) {
                segmentTaken = false;
                if (local == u"wpt") startPoint(true, attributes);
                else if (local == u"rte" && route.Empty()) container = Container::Route;
            } else if (depth == 3 && local == u"trkseg" && !segmentTaken && container == Container::None) {
                container = Container::Segment;
            } else if (depth == 3 && local == u"rtept" && container == Container::Route && !pending.active) {
                startPoint(false, attributes);
            } else if (depth == 4 && local == u"trkpt" && container == Container::Segment && !pending.active) {
                startPoint(false, attributes);
            } else if (pending.active && depth == pending.depth + 1 && local == u"time" && !pending.hasTime) {
                timeDepth = depth;
                timeText.clear();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == timeDepth) {
                timeDepth = 0;
                // An empty time says no more than a missing one.
                if (!timeText.trimmed().isEmpty()) {
                    try {
                        pending.point.Time = XMLDateToDateTime(timeText);
                    } catch (const KavError& e) {
                        throw fail(e.message());
                    }
                    pending.hasTime = true;
                }
            } else if (pending.active && depth == pending.depth) {
                endPoint();
            } else if (depth == 3 && container == Container::Segment) {
                // The first segment with points stands for its track; empty ones are passed over.
                if (!run.Empty()) {
                    segmentTaken = true;
                    track.timed.insert(track.timed.end(), run.timed.begin(), run.timed.end());
                    track.untimed += run.untimed;
                }
                run = Run{};
                container = Container::None;
            } else if (depth == 2 && container == Container::Route) {
                route = std::move(run);
                run = Run{};
                container = Container::None;
            }
            if (!declarations.empty()) {
                declarationsInScope -= declarations.back();
                declarations.pop_back();
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (r.text().size() > kMaxGpxValueLength) throw fail(QStringLiteral("a text is too long"));
            if (timeDepth) {
                if (timeText.size() + r.text().size() > kMaxGpxValueLength) throw fail(QStringLiteral("a time text is too long"));
                timeText += r.text();
            }
            break;
        default: break;
        }
    }
    if (r.hasError()) throw fail(r.errorString());

    // Files that only plan a way (a route with times) are read like a track.
    QStringList notes;
    const bool byRoute = track.timed.empty() && (!route.timed.empty() || track.untimed == 0) && !route.Empty();
    const Run& chosen = byRoute ? route : track;
    const QString kind = byRoute ? QStringLiteral("route point") : QStringLiteral("track point");
    if (chosen.untimed > 0) {
        if (chosen.timed.size() < 2)
            throw KavError(QStringLiteral("%1: %2 of the %3 %4s have no time; at least two with a time are needed")
                               .arg(name)
                               .arg(chosen.untimed)
                               .arg(chosen.untimed + qsizetype(chosen.timed.size()))
                               .arg(kind));
        notes << (chosen.untimed == 1 ? QStringLiteral("%1: one %2 without a time was left out").arg(name, kind)
                                      : QStringLiteral("%1: %2 %3s without a time were left out").arg(name).arg(chosen.untimed).arg(kind));
    }
    if (byRoute) notes << QStringLiteral("%1: the file holds no track with times; its route was read instead").arg(name);

    Waypoints.clear();
    for (const TPosPoint& p : waypoints) {
        Waypoints.push_back(p);
        Widen(p);
    }
    for (const TPosPoint& p : chosen.timed) AddTrackPoint(p.Lat, p.Lon, p.Time);
    Notes << notes;
}

int TPosDaten::FindTrackIndex(int low, int high, TDateTime t) const {
    for (;;) {
        const int m = low + (high - low) / 2;
        if (low >= high || m == low || m == high) return low;
        if (TrackPoints[std::size_t(m)].Time > t) high = m;
        else low = m;
    }
}

bool TPosDaten::PositionAtTime(TDateTime t, double& lat, double& lon) const { return PositionNear(t, lat, lon, nullptr); }

bool TPosDaten::PositionNear(TDateTime t, double& lat, double& lon, int* hint) const {
    const int n = int(TrackPoints.size());
    if (n == 0) return false;
    const auto& p = TrackPoints;
    // Outside the track the walker is held at its ends: nothing is known beyond them, and going
    // on in the last step's direction put positions kilometres away after a long gap.
    if (n == 1 || t <= p.front().Time) {
        lat = p.front().Lat;
        lon = p.front().Lon;
        return true;
    }
    if (t >= p.back().Time) {
        lat = p.back().Lat;
        lon = p.back().Lon;
        return true;
    }
    // In a track in time order the step holding t is the one step with p[i] <= t < p[i + 1]:
    // the last one's or the next one's when the times come in order, else found by halving.
    const auto holds = [&](int i) { return i >= 0 && i < n - 1 && p[std::size_t(i)].Time <= t && t < p[std::size_t(i + 1)].Time; };
    int i = 0;
    if (hint && holds(*hint)) i = *hint;
    else if (hint && holds(*hint + 1)) i = *hint + 1;
    else i = FindTrackIndex(0, n - 1, t);
    if (hint) *hint = i;
    const TPosPoint& a = p[std::size_t(i)];
    const TPosPoint& b = p[std::size_t(i + 1)];
    // Clamped, so that a track out of time order still yields a place on one of its steps.
    const double f = b.Time > a.Time ? std::clamp((t - a.Time) / (b.Time - a.Time), 0.0, 1.0) : 0.0;
    lat = a.Lat + f * (b.Lat - a.Lat);
    double dLon = b.Lon - a.Lon;
    if (dLon > 180) dLon -= 360;
    else if (dLon < -180) dLon += 360;
    lon = NormalLongitude(a.Lon + f * dLon);
    return true;
}

namespace {

// Keeps what the export produces as nodes (for KmlNodes and KmlDocument).
class NodeCollector final : public TKmlOutput {
public:
    explicit NodeCollector(std::vector<TPosDaten::KmlNode>& nodes) : m_nodes(nodes) {}
    void Style(const QString& hex) override { m_nodes.push_back({TPosDaten::KmlNode::Style, QStringLiteral("Stil") + hex, {}, {}}); }
    void BeginLine(const QString& styleUrl, const QString& name) override {
        m_nodes.push_back({TPosDaten::KmlNode::Line, styleUrl, name, {}});
    }
    void Point(double lon, double lat, double height) override {
        m_nodes.back().Coordinates << KmlNumber(lon) + u',' + KmlNumber(lat) + u',' + KmlNumber(height);
    }
    void EndLine() override {}
    void Pin(const QString& name, double lon, double lat) override {
        m_nodes.push_back({TPosDaten::KmlNode::Pin, {}, name, {KmlNumber(lon) + u',' + KmlNumber(lat)}});
    }

private:
    std::vector<TPosDaten::KmlNode>& m_nodes;
};

}  // namespace

std::unique_ptr<TKmlOutput> TPosDaten::NodeOutput() { return std::make_unique<NodeCollector>(m_nodes); }

void TPosDaten::AddChannel(const TKanal& ch, TColorRGB color, const DoubleVec& T, double d, double s, int valueChoice,
                           double k) {
    NodeCollector out(m_nodes);
    WriteChannel(out, ch, color, T, d, s, valueChoice, k);
}

void TPosDaten::AddPlacemark(const QString& text, TDateTime t, double d) {
    NodeCollector out(m_nodes);
    WritePlacemark(out, text, t, d);
}

void TPosDaten::WriteChannel(TKmlOutput& out, const TKanal& ch, TColorRGB color, const DoubleVec& T, double d,
                             double s, int valueChoice, double k) const {
    const QString hex = KmlColorHex(color);
    const QString styleUrl = QStringLiteral("#Stil") + hex;
    const QString name = XmlSafe(ch.DisplayName());
    out.Style(hex);
    out.BeginLine(styleUrl, name);
    const int n = std::min(ch.SampleCount(), int(T.size()));
    if (n == 0) return out.EndLine();
    double next = T[0];
    double maximum = 0, minimum = 2147483647.0, sum = 0;
    TDateTime maxTime = T[0], minTime = T[0];
    int count = 0;
    int points = 0;  // in the current placemark
    // Positions are looked up near the last one when the track's times are in order.
    const bool ordered = std::is_sorted(TrackPoints.begin(), TrackPoints.end(),
                                        [](const TPosPoint& a, const TPosPoint& b) { return a.Time < b.Time; });
    int near = 0;
    for (int i = 0; i < n; ++i) {
        if (std::size_t(i) < ch.EventMarks().size() && ch.EventMarks()[std::size_t(i)]) continue;
        const double v = ch.Values()[std::size_t(i)];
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
        PositionNear(at - d, lat, lon, ordered ? &near : nullptr);
        out.Point(lon, lat, k * value);
        next += s;
        maximum = 0;
        minimum = 2147483647.0;
        sum = 0;
        count = 0;
        if (++points == kLinesPerPlacemark) {
            // A full placemark is followed by a new one even when no point is left for it.
            out.EndLine();
            out.BeginLine(styleUrl, name);
            points = 0;
        }
    }
    out.EndLine();
}

void TPosDaten::WritePlacemark(TKmlOutput& out, const QString& text, TDateTime t, double d) const {
    double lat = 0, lon = 0;
    PositionAtTime(t - d, lat, lon);
    out.Pin(XmlSafe(text), lon, lat);
}

void TPosDaten::WriteNodes(TKmlWriter& w) const {
    for (const KmlNode& node : m_nodes) {
        switch (node.kind) {
        case KmlNode::Style: w.Style(node.Id.mid(4)); break;
        case KmlNode::Line:
            w.BeginLine(node.Id, node.Name);
            for (const QString& line : node.Coordinates) w.PointText(line);
            w.EndLine();
            break;
        case KmlNode::Pin: w.PinText(node.Name, node.Coordinates.value(0)); break;
        }
    }
}

QByteArray TPosDaten::KmlDocument() const {
    QByteArray doc;
    TKmlWriter w([&doc](const char* data, qint64 size) { doc.append(data, qsizetype(size)); }, XmlSafe(DisplayFileName(m_documentName)));
    WriteNodes(w);
    w.Finish();
    return doc;
}

void TPosDaten::SaveKML(const QString& fileName) const {
    SaveWith(fileName, [this](TKmlWriter& w) { WriteNodes(w); });
}

void TPosDaten::SaveKML(const QString& fileName, const std::function<void(TKmlOutput&)>& fill) const {
    SaveWith(fileName, [&fill](TKmlWriter& w) { fill(w); });
}

void TPosDaten::SaveWith(const QString& fileName, const std::function<void(TKmlWriter&)>& fill) const {
    TAtomicFile file(fileName);
    // The document is named after the recording's file, its stray bytes shown as \xNN.
    TKmlWriter w([&file](const char* data, qint64 size) { file.Write(data, size); }, XmlSafe(DisplayFileName(m_documentName)));
    try {
        fill(w);
        w.Finish();
    } catch (const KavError& e) {
        if (!w.Failed()) throw;
        throw KavError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, e.message()));
    }
    file.Commit();
}

}  // namespace kav
