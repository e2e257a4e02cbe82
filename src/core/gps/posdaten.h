#pragma once
// A GPS track read from a GPX file (gpxreader.cpp), the walker's position at any time
// (posdaten.cpp), and the KML document that places a recording's values along the track
// (kmlexport.cpp).
//
// Time zones: GPX times carry a zone ("Z", "+02:00") while the analyser's time stamps are local
// wall-clock times without one. Both are read as the wall-clock fields they spell (a GPX offset
// is dropped) and never pass through the machine's zone; the export's time difference, which the
// user sees and can change, is the one place where the two clocks are matched.

#include "core/gps/kmlwriter.h"
#include "core/model/kanal.h"
#include "core/base/kavtypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace kav {

struct TPosPoint {
    double Lat = 0;  // degrees
    double Lon = 0;  // degrees
    TDateTime Time = 0;
    // Waypoints may lack a time; they still mark the map but cannot match a spoken comment.
    // Track points always have one (points without are left out when reading).
    bool HasTime = true;
};

// GPX times: the first six digit groups as year, month, day, hour, minute, second; zone and
// fraction are dropped; white space around the text is ignored; an empty text gives 0. Throws KavError ("XMLDateToDateTime: " + reason +
// CR LF + text).
TDateTime XMLDateToDateTime(const QString& text);

// Limits of what LoadGPX accepts, so that a hostile file cannot take unbounded time or memory.
constexpr qint64 kMaxGpxBytes = 64LL * 1024 * 1024;
constexpr int kMaxGpxDepth = 64;
constexpr qsizetype kMaxGpxValueLength = 64 * 1024;  // one attribute value or text run
// No GPX element has more than a few attributes; the XML reader's duplicate check costs the square
// of their number, so crowded start tags are refused before it sees them.
constexpr int kMaxGpxAttributes = 64;
// Namespace declarations in scope at once; files use a handful.
constexpr int kMaxGpxNamespaces = 128;

class TPosDaten {
public:
    explicit TPosDaten(const QString& documentName);
    // The KML document's name (the recording's file), for a track read before it was known.
    void SetDocumentName(const QString& documentName) { m_documentName = documentName; }

    double MinLat = 1000, MaxLat = -1000;
    double MinLon = 1000, MaxLon = -1000;
    TDateTime MinTime = 0, MaxTime = 0;
    std::vector<TPosPoint> TrackPoints;
    std::vector<TPosPoint> Waypoints;
    // What the user should know about the files read, e.g. track points left out for want of a
    // time; one sentence each, naming the file.
    QStringList Notes;

    // Reads the waypoints and, of every track, the first segment that holds points; a file
    // without a timed track reads its first route instead. Track points without a time are left
    // out (see Notes); a track with fewer than two timed points besides such points is refused.
    // Waypoints are replaced, track points appended. Throws KavError naming the file and the place
    // of the fault; nothing changes then. Files with a document type declaration are refused.
    void LoadGPX(const QString& fileName);
    void LoadGPX(const QByteArray& bytes, const QString& nameForMessages);

    void AddTrackPoint(double lat, double lon, TDateTime time);
    void AddWaypoint(double lat, double lon, TDateTime time);

    // Binary search: the last index below high whose time is at most t (low when t lies before
    // every point).
    int FindTrackIndex(int low, int high, TDateTime t) const;

    // Where the walker was at time t. Inside the track: the blend of the three quadratics through
    // the five points around t, which passes through every point but the first and the last;
    // where those five are no regular stretch (a gap of more than four times their shortest
    // step, times out of order, a blend that leaves their box), the straight line between the
    // two points around t. Outside it: the straight line through the two outer points, at most
    // one track step beyond (the end point itself after a gap). Steps across the 180th meridian
    // go the short way. Fewer than five points are joined by straight lines. False without track
    // points.
    bool PositionAtTime(TDateTime t, double& lat, double& lon) const;

    // --- the KML document (kmlexport.cpp) ---
    // One line along the track per channel: its height is the channel's value times `scaling`
    // (metres), one point per `timeStep` (days) by `valueChoice` (0 minimum, 1 maximum, 2 average),
    // placed at the position of the value's time less `timeDifference` (days). Samples with an
    // event mark are left out. Split into placemarks of at most 31999 points.
    void AddChannel(const TKanal& ch, TColorRGB color, const DoubleVec& timeAxis, double timeDifference, double timeStep,
                    int valueChoice, double scaling);
    // A pin named `text` at the position of t less timeDifference.
    void AddPlacemark(const QString& text, TDateTime t, double timeDifference);
    // The same, handed to `out` as they are produced instead of kept here.
    // Where a channel's points fall (one pass over its samples); WriteChannel makes it when given
    // none. The plans of several channels may be made at once.
    struct KmlLinePlan;
    std::unique_ptr<KmlLinePlan> PlanChannel(const TKanal& ch, const DoubleVec& timeAxis, double timeStep) const;
    void WriteChannel(TKmlOutput& out, const TKanal& ch, TColorRGB color, const DoubleVec& timeAxis, double timeDifference,
                      double timeStep, int valueChoice, double scaling, const KmlLinePlan* plan = nullptr) const;
    void WritePlacemark(TKmlOutput& out, const QString& text, TDateTime t, double timeDifference) const;
    // An output that keeps what it is given here, as AddChannel and AddPlacemark do.
    std::unique_ptr<TKmlOutput> NodeOutput();
    // The document of what was added, as UTF-8 KML 2.2.
    QByteArray KmlDocument() const;
    // Writes the document of what was added atomically: an existing file is replaced only when all
    // was written. Throws KavError naming the file.
    void SaveKML(const QString& fileName) const;
    // Writes a document atomically while `fill` produces it (by WriteChannel and WritePlacemark on
    // the output it is given), never holding more than a buffer of it. Throws KavError naming the
    // file; the target then stays as it was.
    void SaveKML(const QString& fileName, const std::function<void(TKmlOutput&)>& fill) const;

    // What the document holds so far (for tests and the command line's summary).
    struct KmlNode {
        enum Kind { Style, Line, Pin } kind = Style;
        QString Id;               // style id ("Stil" + BBGGRR) or styleUrl of a line
        QString Name;             // placemark name
        QStringList Coordinates;  // "lon,lat,height" lines, or one "lon,lat" for a pin
    };
    const std::vector<KmlNode>& KmlNodes() const { return m_nodes; }

private:
    // Every point, track point or waypoint, widens the bounding box and the time span.
    void Widen(const TPosPoint& p);
    // The track step of the last position and what its five points make of it.
    struct TrackStep {
        int j = -1;                   // p[j] <= t < p[j + 1]; -1 before the first call
        double T[5], Lat[5], Lon[5];  // the five points around it, longitudes unwrapped
        bool Regular = false;         // no gap among them: the blend holds
        double Box[4];                // their lowest and highest latitude and longitude
    };
    // PositionAtTime; with a hint (only for a track in time order) the step of the last call
    // is tried first and kept in it with its five points, which the next calls on it reuse.
    bool PositionNear(TDateTime t, double& lat, double& lon, TrackStep* hint) const;
    // PositionAtTime before the first or after the last track point (or on a one-point track).
    bool PositionBeyondEnd(TDateTime t, double& lat, double& lon) const;
    // The nodes kept by AddChannel and AddPlacemark, in their order.
    void WriteNodes(TKmlWriter& w) const;
    void SaveWith(const QString& fileName, const std::function<void(TKmlWriter&)>& fill) const;

    QString m_documentName;
    std::vector<KmlNode> m_nodes;
};

}  // namespace kav
