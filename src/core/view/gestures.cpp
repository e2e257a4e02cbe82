/*
 * Turns left-button presses, moves and releases on the graph into scrolling, circular zooming,
 * threshold dragging and clicks on comments or audio bars. MouseDown picks the mode from what lies
 * under the press and starts the track. Move then does the work for both MouseMove and MouseUp,
 * adding a direction letter and a point for each tracked step; a scroll becomes a zoom once the
 * letters form a circle. MouseUp runs the last step, evaluates clicks and the comment gesture, and
 * returns to mh_none.
 */
#include "core/view/gestures.h"

#include "core/model/audiocomment.h"
#include "core/view/navigation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kav {
namespace {

constexpr double kPi = std::numbers::pi;

// Direction angle in (-pi/2, 3pi/2] so that the letter formula never wraps across -pi.
double DirectionAngle(int dx, int dy) {
    double a = std::atan2(double(dy), double(dx));
    if (a <= -kPi / 2) a += 2 * kPi;
    return a;
}

}  // namespace

QChar DirectionLetter(int dx, int dy) {
    if (dx == 0 && dy == 0) return u'0';
    const double a = DirectionAngle(dx, dy);
    // Each eighth of a turn is one letter, and the 10 keeps the number positive before the modulo.
    // Straight up: a = 3pi/2, 8 * (10 - 0.75) = 74, 74 % 8 = 2, so 'C'.
    const long long k = static_cast<long long>(std::nearbyint(8.0 * (10.0 - a / (2 * kPi))));
    return QChar(u'A' + char16_t(((k % 8) + 8) % 8));
}

QString AddDirection(const QString& gesture, QChar letter) {
    if (gesture.isEmpty()) return QString(letter);
    const qsizetype n = gesture.size();
    // A single stray direction vanishes this way: "A" then 'B' gives "B", another 'B' commits it
    // as "BB", and a following 'C' makes "BC".
    if (gesture.at(n - 1) != letter) {
        QString g = gesture;
        g[n - 1] = letter;
        return g;
    }
    if (n >= 2 && gesture.at(n - 2) == letter) return gesture;  // already committed
    return gesture + letter;
}

bool IsCircleGesture(const QString& gesture) {
    static const std::array<QString, 4> kCircles = {QStringLiteral("ABCDEFGH"), QStringLiteral("HGFEDCBA"),
                                                    QStringLiteral("EFGHABCD"), QStringLiteral("DCBAHGFE")};
    if (gesture.size() < 9) return false;
    // Leaves out the tentative letter, so "ABCDEFGHH" is tested as "ABCDEFGH". Letters before
    // these eight do not prevent a match.
    const QString last8 = gesture.mid(gesture.size() - 9, 8);
    for (const QString& c : kCircles)
        if (last8 == c) return true;
    return false;
}

bool IsCommentGesture(const QString& gesture) {
    static const std::array<QString, 5> kCGestures = {QStringLiteral("EFGHA"), QStringLiteral("EFGH"),
                                                      QStringLiteral("DEFGH"), QStringLiteral("DEFGHA"),
                                                      QStringLiteral("FGH")};
    // Unlike the circle test, this compares the tentative last letter too.
    for (const QString& c : kCGestures)
        if (gesture == c) return true;
    return false;
}

bool TGraphMouse::MouseDown(TRecording& rec, TViewState& view, const GraphPaintResult& painted, Qt::MouseButton button,
                            int x, int y, bool edgeDisplay) {
    if (button != Qt::LeftButton || view.ViewFrom == view.ViewTo) return false;
    // Scrolling measures from this centre, not from the last step, so rounding does not add up
    // during a drag. The sum is 64-bit because two large indices could overflow an int.
    m_pressCenter = int((std::int64_t(view.ViewFrom) + view.ViewTo) / 2);
    m_track.assign(1, QPoint(x, y));
    m_trackSumX = x;
    m_trackSumY = y;
    m_gesture.clear();
    // The order settles overlaps: a comment wins over an audio bar, and both win over the edge
    // strip, which for 3 channels covers y < 21.
    if (painted.CommentAt(x, y) >= 0) m_mode = mh_comment;
    else if (painted.AudioBarAt(x, y) >= 0) m_mode = mh_audio;
    else if (edgeDisplay && std::int64_t(y) < std::int64_t(kEdgeStripRow) * rec.ChannelCount()) m_mode = mh_threshold;
    else m_mode = mh_scroll;
    return true;
}

void TGraphMouse::Track(int x, int y) {
    m_track.emplace_back(x, y);
    m_trackSumX += x;
    m_trackSumY += y;
}

TMouseResult TGraphMouse::MouseMove(TRecording& rec, TViewState& view, const GraphPaintResult& painted, int x, int y,
                                    int width, int height) {
    return Move(rec, view, painted, x, y, width, height, false);
}

TMouseResult TGraphMouse::Move(TRecording& rec, TViewState& view, const GraphPaintResult& painted, int x, int y, int width,
                               int height, bool finalCall) {
    TMouseResult r;
    if (view.ViewFrom >= view.ViewTo) return r;
    r.StartReadout = true;
    if (m_mode != mh_comment) view.CursorSample = SampleAtX(view, x, width, true);
    if (m_mode == mh_none || m_track.empty()) return r;

    const QPoint last = m_track.back();
    const int dx = x - last.x(), dy = y - last.y();
    const std::int64_t dist2 = std::int64_t(dx) * dx + std::int64_t(dy) * dy;
    // Skipped moves are not tracked, so slow movement adds up against the same last point until it
    // reaches 4 pixels: (3, 2) gives 13 and waits, (4, 0) gives 16 and counts.
    if (!finalCall && dist2 < std::int64_t(kTrackStep) * kTrackStep) return r;
    // A release exactly on the last tracked point adds no direction: a '0' would replace the
    // gesture's tentative letter and spoil a "C", and the zoom would step out for no movement.
    if (finalCall && dist2 == 0) return r;

    m_gesture = AddDirection(m_gesture, DirectionLetter(dx, dy));
    // Only dragging turns into zooming; a circle while setting a threshold or on a comment or
    // an audio bar keeps its meaning.
    if (m_mode == mh_scroll && IsCircleGesture(m_gesture)) m_mode = mh_zoom;

    switch (m_mode) {
    case mh_scroll: {
        if (width > 0) {
            // Dragging right shows earlier samples: 100 of 1000 pixels over a view of 5000 samples
            // lowers the centre by 500.
            const int shift = int(
                std::nearbyint(double(x - m_track.front().x()) / double(width) * double(view.ViewTo - view.ViewFrom)));
            r.Repaint = ScrollToPos(rec, view, m_pressCenter - shift);
        }
        r.Cursor = TGraphCursor::Hand;
        break;
    }
    case mh_threshold: {
        TKanal* ch = rec.Channel(view.SelectedChannel);
        const int top = kEdgeStripRow * rec.ChannelCount();
        const int h = height - top;
        if (ch && h > 0) {
            ch->Criterion.Kind = fs_schwelle;
            // Dragged below the plot the formula turns negative, and a negative threshold
            // would read as "none chosen" and be replaced by the default at the next paint.
            ch->Criterion.Threshold = std::max(0.0, double(h - (y - top)) / double(h) * (painted.YTop - painted.YBottom) +
                                                        painted.YBottom);
            r.ThresholdLineY = y;
            r.Cursor = TGraphCursor::HSplit;
            r.Repaint = true;
            rec.Modified = true;
        }
        break;
    }
    case mh_zoom: {
        const auto count = std::int64_t(m_track.size());
        // The mean of the points tracked so far is the pivot; the current point joins only after
        // the switch, so last is still the previous one.
        const int cx = int(m_trackSumX / count), cy = int(m_trackSumY / count);
        const int c = SampleAtX(view, cx, width, false);
        double d = std::atan2(double(y - cy), double(x - cx)) - std::atan2(double(last.y() - cy), double(last.x() - cx));
        while (d > kPi) d -= 2 * kPi;
        while (d < -kPi) d += 2 * kPi;
        // A turn of 0.25 rad gives n = 11 and the factor 1.01^12, about 1.13, or 0.89 when
        // clockwise. Even the smallest turn changes the range by 1.01^2.
        const double n = std::nearbyint(std::fabs(d) * 40.0 + 1.0);
        double f = std::pow(1.01, n + 1.0);
        if (d > 0) f = 1.0 / f;  // clockwise on screen zooms in
        r.Cursor = TGraphCursor::Size;
        r.Repaint = RelZoomHere(rec, view, c, f);
        break;
    }
    default: break;
    }
    Track(x, y);
    return r;
}

TMouseResult TGraphMouse::MouseUp(TRecording& rec, TViewState& view, const GraphPaintResult& painted, Qt::MouseButton button,
                                  int x, int y, int width, int height) {
    TMouseResult r;
    if (button != Qt::LeftButton) return r;
    // A release without a track (press refused) must not replay the last press's gesture.
    if (m_mode != mh_none && view.ViewFrom < view.ViewTo) {
        // The final call counts the remaining pixels even below kTrackStep.
        r = Move(rec, view, painted, x, y, width, height, true);
        if (m_mode == mh_comment) {
            // Hit-tested again at the release point, so a press dragged off the comments opens
            // nothing.
            const int i = painted.CommentAt(x, y);
            if (i >= 0) {
                view.CursorSample = rec.Comments.Sample(i);
                r.CommentIndex = i;
                r.EditComment = true;
            }
        } else if (m_mode == mh_audio) {
            const int i = painted.AudioBarAt(x, y);
            if (i >= 0) {
                r.AudioIndex = i;
                r.PlayFile = rec.AudioComments[std::size_t(i)]->FileName;
            }
        }
        if (IsCommentGesture(m_gesture)) r.EditComment = true;
    }
    m_track.clear();
    m_trackSumX = m_trackSumY = 0;
    // m_gesture stays readable after the release; the next accepted press clears it.
    m_mode = mh_none;
    r.Cursor = TGraphCursor::Default;
    return r;
}

}  // namespace kav
