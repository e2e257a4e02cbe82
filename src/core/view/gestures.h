#pragma once
// The graph's mouse handling: what a press hits, dragging the view, setting an edge threshold in
// the edge strip, circle gestures for continuous zoom and the "C" gesture for a comment.
//
// The window feeds presses, moves and releases with the paint box's size and what its last paint
// of the graph returned (where the comments and audio bars are, the value range), and acts on the
// returned TMouseResult (repaint, cursor shape, comment dialog, playing a sound, the threshold
// line). All state lives here; nothing in this file draws.

#include "core/model/graphpaint.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"

#include <QPoint>
#include <QString>

#include <qnamespace.h>

#include <optional>
#include <vector>

namespace kav {

enum TMausHandler { mh_none, mh_scroll, mh_comment, mh_threshold, mh_zoom, mh_audio };

// Height of one channel's row in the edge strip above the plot.
constexpr int kEdgeStripRow = 7;
// Movements shorter than this (in pixels) are not tracked.
constexpr int kTrackStep = 4;

// The direction of a movement (dx, dy) in screen pixels, y growing downwards: 'A' right,
// 'B' up-right, 'C' up, 'D' up-left, 'E' left, 'F' down-left, 'G' down, 'H' down-right; '0' for
// no movement.
QChar DirectionLetter(int dx, int dy);
// Appends a direction to a gesture. The last character is tentative: a different letter
// replaces it, the same letter commits it (the string then ends in it twice) and further repeats
// change nothing.
QString AddDirection(const QString& gesture, QChar letter);
// The last eight committed letters (all but the last character) make a full circle.
bool IsCircleGesture(const QString& gesture);
// The whole gesture is a "C": left, curving down and round to the right.
bool IsCommentGesture(const QString& gesture);

enum class TGraphCursor { Default, Hand, HSplit, Size };

// What the window does after a mouse event.
struct TMouseResult {
    bool Repaint = false;                // the range or an edge criterion changed: RepaintGraph
    bool StartReadout = false;           // (re)start the cursor read-out timer
    std::optional<TGraphCursor> Cursor;  // new cursor shape, when it changes
    std::optional<int> ThresholdLineY;   // draw the threshold line across the graph at this y
    bool EditComment = false;            // open the comment dialog for CursorSample (after PlayFile)
    int CommentIndex = -1;               // the comment that was clicked, if any
    QString PlayFile;                    // play this audio comment's sound file and wait for the player
    int AudioIndex = -1;
};

class TGraphMouse {
public:
    // A press on the graph. Only the left button over a non-empty view starts a track; returns
    // whether it did. edgeDisplay: the edge strip is shown above the plot. painted: what the last
    // paint of the graph returned (here and below).
    bool MouseDown(TRecording& rec, TViewState& view, const GraphPaintResult& painted, Qt::MouseButton button, int x, int y,
                   bool edgeDisplay);
    // A move (button held or not); width and height are the paint box's.
    TMouseResult MouseMove(TRecording& rec, TViewState& view, const GraphPaintResult& painted, int x, int y, int width,
                           int height);
    // A release. Only the left button ends a track.
    TMouseResult MouseUp(TRecording& rec, TViewState& view, const GraphPaintResult& painted, Qt::MouseButton button, int x,
                         int y, int width, int height);

    TMausHandler MouseMode() const { return m_mode; }
    const QString& Gesture() const { return m_gesture; }
    const std::vector<QPoint>& MouseTrack() const { return m_track; }
    int PressCenter() const { return m_pressCenter; }

private:
    TMouseResult Move(TRecording& rec, TViewState& view, const GraphPaintResult& painted, int x, int y, int width,
                      int height, bool finalCall);
    void Track(int x, int y);

    TMausHandler m_mode = mh_none;
    std::vector<QPoint> m_track;
    long long m_trackSumX = 0;
    long long m_trackSumY = 0;
    int m_pressCenter = 0;
    QString m_gesture;
};

}  // namespace kav
