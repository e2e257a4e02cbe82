/*
 * Checks how presses, moves and releases of the mouse on the graph become scrolling, zooming,
 * threshold setting, comment editing and sound playback. The string functions for directions and
 * gesture patterns are tested alone first; the other tests drive a TGraphMouse through MouseDown,
 * MouseMove and MouseUp in that order. The press fixes the mode from what the last paint left
 * under the mouse, the moves change the TViewState or the recording, and the TMouseResult tells
 * the caller what remains to be done.
 */
#include "core/view/gestures.h"

#include "core/io/wavefile.h"
#include "tests/common/testutil.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kav;

namespace {

// Equals the number of samples in the view 1000..2000 that several tests use, so there one pixel
// is one sample: x = 503 means sample 1503.
constexpr int kWidth = 1000;
// The strip covers the rows 0 to 13, so the plot starts at y = 14 and its middle is y = 14 + 300 =
// 314.
constexpr int kHeight = 614;  // with two channels the plot below the edge strip is 600 high

// A recording of n samples with two (empty) channels, viewing from..to.
void Prepare(TRecording& rec, TViewState& view, int n, int from, int to) {
    rec.TimeAxis.resize(std::size_t(n));
    // Times count in days, so dividing by 86400 puts the samples one second apart.
    for (int i = 0; i < n; ++i) rec.TimeAxis[std::size_t(i)] = 40000.0 + i / 86400.0;
    for (const char* name : {"X", "Y"}) {
        // The channels are appended, so rec must come in without any for the indexes 0 and 1 to
        // mean X and Y.
        rec.Channels.push_back(std::make_unique<TKanal>(QString::fromLatin1(name), 'B'));
    }
    view.ViewFrom = from;
    view.ViewTo = to;
}

// Screen y grows downwards, so a growing angle runs clockwise as seen on the screen: angle 0 lies
// right of c, and a quarter turn further lies below it.
QPoint OnCircle(QPoint c, double r, double angle) {
    return QPoint(int(std::lround(c.x() + r * std::cos(angle))), int(std::lround(c.y() + r * std::sin(angle))));
}

// An 8-bit mono sound file of a few samples.
QByteArray TinyWave() {
    // The sixteen zero bytes are filled field by field at fixed offsets, little-endian on every
    // host, as the WAVE format demands.
    QByteArray fmt(16, '\0');
    qToLittleEndian<quint16>(1, fmt.data());
    qToLittleEndian<quint16>(1, fmt.data() + 2);
    qToLittleEndian<quint32>(8000, fmt.data() + 4);
    qToLittleEndian<quint32>(8000, fmt.data() + 8);
    qToLittleEndian<quint16>(1, fmt.data() + 12);
    qToLittleEndian<quint16>(8, fmt.data() + 14);
    const QByteArray data("\x80\x90\x70\x80", 4);
    QByteArray size(4, '\0');
    // Arrays that contain zero bytes need their explicit length, because a plain C string would
    // end at the first zero. The two lengths written here, 16 and 4, must match fmt and data.
    QByteArray out = "WAVEfmt " + QByteArray("\x10\0\0\0", 4) + fmt + "data" + QByteArray("\x04\0\0\0", 4) + data;
    // The RIFF size counts what follows the size field, so it can be taken only once out is
    // complete: 8 + 4 + 16 + 4 + 4 + 4 = 40 bytes, in a file of 48.
    qToLittleEndian<quint32>(quint32(out.size()), size.data());
    return "RIFF" + size + out;
}

}  // namespace

// The letters run anticlockwise on the screen in steps of 45 degrees from A, to the right, over C,
// up, to E, left, and G, down; negative dy is up. Slanted moves snap to the nearest direction:
// (10, -3) rises by about 17 degrees, less than half a step, and stays A. No movement at all gives
// '0'.
TEST(Gestures, DirectionLetters) {
    struct Case {
        int dx, dy;
        char letter;
    };
    const Case cases[] = {
        {5, 0, 'A'}, {5, -5, 'B'}, {0, -5, 'C'},  {-5, -5, 'D'},  {-5, 0, 'E'},  {-5, 5, 'F'},  {0, 5, 'G'},
        {5, 5, 'H'}, {0, 0, '0'},  {10, -3, 'A'}, {-10, -1, 'E'}, {-10, 1, 'E'}, {-4, 10, 'G'}, {3, -10, 'C'},
    };
    for (const Case& c : cases) EXPECT_EQ(DirectionLetter(c.dx, c.dy), QChar(c.letter)) << c.dx << "," << c.dy;
}

// In a gesture string the last letter is tentative and those before it are committed. That lets a
// single shaky move drop out again: the next different letter overwrites it, while a direction
// seen twice in a row stays.
TEST(Gestures, AddDirectionAndPatterns) {
    struct Case {
        const char* before;
        char letter;
        const char* after;
    };
    const Case adds[] = {
        {"", 'A', "A"},       // first letter, tentative
        {"A", 'B', "B"},      // a different letter replaces the tentative one
        {"A", 'A', "AA"},     // a repeat commits it
        {"AA", 'A', "AA"},    // further repeats change nothing
        {"AA", 'B', "AB"},    // the committed A stays
        {"ABB", '0', "AB0"},  // no movement is a letter like any other
    };
    for (const Case& c : adds)
        EXPECT_EQ(AddDirection(QString::fromLatin1(c.before), QChar(c.letter)), QString::fromLatin1(c.after))
            << c.before << " + " << c.letter;

    // The two tests treat the tentative letter differently. A circle looks at the last eight
    // letters before it, so FDCBAHGFEF counts through DCBAHGFE, whatever came earlier. A comment
    // gesture is compared as a whole, tentative letter included, so EFGHA matches and EFGHAA does
    // not.
    struct Pattern {
        const char* gesture;
        bool circle, comment;
    };
    const Pattern patterns[] = {
        {"ABCDEFGHx", true, false},   {"ABCDEFGH", false, false},  // the last H is only tentative
        {"CCHGFEDCBAA", true, false}, {"EFGHABCDE", true, false}, {"FDCBAHGFEF", true, false}, {"ABCDEFGHAB", false, false},
        {"EFGHA", false, true},       {"EFGH", false, true},      {"DEFGH", false, true},      {"DEFGHA", false, true},
        {"FGH", false, true},         {"EFGHAA", false, false},   {"EFGHH", false, false},     {"EFG", false, false},
        {"", false, false},
    };
    for (const Pattern& p : patterns) {
        const QString g = QString::fromLatin1(p.gesture);
        EXPECT_EQ(IsCircleGesture(g), p.circle) << p.gesture;
        EXPECT_EQ(IsCommentGesture(g), p.comment) << p.gesture;
    }
}

// The mode depends on the point pressed and on the boxes of the last paint, so the boxes are set
// by hand here instead of painting. Each case uses a new TGraphMouse, so no mode carries over from
// the case before.
TEST(Gestures, PressChoosesTheMode) {
    QTemporaryDir dir;
    const QString wav = kavtest::WriteFile(dir, QStringLiteral("0001.WAV"), TinyWave());
    TRecording rec;
    TViewState view;
    GraphPaintResult painted;
    Prepare(rec, view, 10000, 1000, 2000);
    // The indexes of the comments and of painted.CommentBoxes run in step; the third comment has
    // no text and the box None, so no point may hit it.
    rec.Comments = {{QStringLiteral("Cfirst"), 1300}, {QStringLiteral("Csecond"), 1360}, {QString(), 1500}};
    rec.AudioComments.push_back(nullptr);  // the empty entry a fresh viewer holds
    // The sound gets index 1 behind the empty entry, which is why its bar must also be the second
    // one in AudioBars.
    rec.AudioComments.push_back(ReadWaveFile(wav, 40000.0));
    // Where the last paint put them.
    painted.CommentBoxes = {TRect{300, 100, 350, 130}, TRect{340, 120, 380, 150}, TRect::None()};
    painted.AudioBars = {TRect::None(), TRect{600, 50, 700, 70}};

    struct Case {
        const char* name;
        int x, y;
        bool edges;
        TMausHandler mode;
    };
    const Case cases[] = {
        {"inside a comment", 310, 110, false, mh_comment},
        {"a comment's corner counts", 300, 100, true, mh_comment},
        {"on an audio bar", 700, 70, true, mh_audio},
        {"edge strip", 500, 13, true, mh_threshold},
        {"just below the edge strip", 500, 14, true, mh_scroll},
        {"strip without the edge display", 500, 5, false, mh_scroll},
        {"empty graph", 500, 300, true, mh_scroll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGraphMouse m;
        // The press is accepted in every mode and becomes the first point of the track.
        // PressCenter is the middle of the view, (1000 + 2000) / 2 = 1500, wherever the mouse went
        // down.
        EXPECT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, c.x, c.y, c.edges));
        EXPECT_EQ(m.MouseMode(), c.mode);
        EXPECT_EQ(m.MouseTrack().size(), 1u);
        EXPECT_EQ(m.PressCenter(), 1500);
    }
    // The point (345, 125) lies in both boxes, as the first reaches to x = 350 and the second
    // starts at x = 340. The later index wins.
    EXPECT_EQ(painted.CommentAt(345, 125), 1) << "of overlapping boxes the last one";
    EXPECT_EQ(painted.CommentAt(345, 99), -1);

    TGraphMouse m;
    EXPECT_FALSE(m.MouseDown(rec, view, painted, Qt::RightButton, 500, 300, false));
    EXPECT_EQ(m.MouseMode(), mh_none);
    // An empty view has no samples to scroll or point at, so even the left button is refused.
    view.ViewTo = view.ViewFrom;
    EXPECT_FALSE(m.MouseDown(rec, view, painted, Qt::LeftButton, 500, 300, false));

    // releasing on the audio bar plays it; releasing on a comment edits that one
    view.ViewTo = 2000;
    ASSERT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, 650, 60, false));
    // The release lies one pixel from the press but still on the bar, which is enough to play the
    // sound.
    TMouseResult r = m.MouseUp(rec, view, painted, Qt::LeftButton, 651, 61, kWidth, kHeight);
    EXPECT_EQ(r.PlayFile, wav);
    EXPECT_EQ(r.AudioIndex, 1);
    EXPECT_FALSE(r.EditComment);
    EXPECT_EQ(m.MouseMode(), mh_none);

    // The value 42 lies outside the view, so a cursor sample set from the mouse position would
    // show at once.
    view.CursorSample = 42;
    ASSERT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, 345, 125, false));
    r = m.MouseMove(rec, view, painted, 360, 125, kWidth, kHeight);
    EXPECT_EQ(view.CursorSample, 42) << "moves on a comment leave the cursor sample";
    // At x = 360 only the second box is left, and the release puts the cursor on that comment's
    // own sample, 1360, which need not be the sample under the mouse.
    r = m.MouseUp(rec, view, painted, Qt::LeftButton, 360, 126, kWidth, kHeight);
    EXPECT_TRUE(r.EditComment);
    EXPECT_EQ(r.CommentIndex, 1);
    EXPECT_EQ(view.CursorSample, 1360);
    EXPECT_EQ(r.Cursor, TGraphCursor::Default);

    // pressed on a comment but released elsewhere: nothing to edit
    ASSERT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, 310, 110, false));
    r = m.MouseUp(rec, view, painted, Qt::LeftButton, 500, 400, kWidth, kHeight);
    EXPECT_FALSE(r.EditComment);
}

// The samples follow the hand: dragging right by 100 pixels shows earlier samples, so the view
// goes from 1000..2000 to 900..1900 and keeps its span.
TEST(Gestures, DraggingScrollsWithTheHand) {
    TRecording rec;
    TViewState view;
    GraphPaintResult painted;
    Prepare(rec, view, 10000, 1000, 2000);
    TGraphMouse m;
    ASSERT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, 500, 300, false));

    // The point is about 3.2 pixels from the press. The cursor sample follows such a small move,
    // but neither the track nor the view does, which keeps jitter out of the gesture.
    TMouseResult r = m.MouseMove(rec, view, painted, 503, 301, kWidth, kHeight);
    EXPECT_FALSE(r.Repaint) << "less than 4 pixels is not tracked";
    EXPECT_EQ(view.CursorSample, 1503);
    EXPECT_EQ(m.MouseTrack().size(), 1u);

    r = m.MouseMove(rec, view, painted, 600, 300, kWidth, kHeight);
    EXPECT_TRUE(r.Repaint);
    EXPECT_TRUE(r.StartReadout);
    EXPECT_EQ(r.Cursor, TGraphCursor::Hand);
    EXPECT_EQ(view.ViewFrom, 900);
    EXPECT_EQ(view.ViewTo, 1900);
    EXPECT_EQ(m.Gesture(), QStringLiteral("A"));

    // From the press at 500 to 300 is -200, so the view starts at 1000 + 200 = 1200. Since the
    // last move went left from 600, the tentative A gives way to E.
    r = m.MouseMove(rec, view, painted, 300, 300, kWidth, kHeight);  // measured from the press, not the last point
    EXPECT_EQ(view.ViewFrom, 1200);
    EXPECT_EQ(m.Gesture(), QStringLiteral("E"));
    r = m.MouseUp(rec, view, painted, Qt::LeftButton, 300, 300, kWidth, kHeight);
    EXPECT_FALSE(r.EditComment);
    EXPECT_EQ(m.MouseMode(), mh_none);
    EXPECT_TRUE(m.MouseTrack().empty());

    // without a press a move only follows the cursor
    r = m.MouseMove(rec, view, painted, 0, 300, kWidth, kHeight);
    EXPECT_EQ(view.CursorSample, 1200);
    EXPECT_FALSE(r.Repaint);
    EXPECT_FALSE(r.Cursor);
}

// The strip works as a handle that pulls a threshold line down into the plot. The height in the
// plot is turned into a value between painted.YTop and painted.YBottom, here 100 and 0, and goes
// to the selected channel only.
TEST(Gestures, EdgeStripSetsThreshold) {
    TRecording rec;
    TViewState view;
    GraphPaintResult painted;
    Prepare(rec, view, 10000, 1000, 2000);
    painted.YTop = 100;
    painted.YBottom = 0;
    TGraphMouse m;

    // no selected channel: nothing changes
    ASSERT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, 500, 5, true));
    ASSERT_EQ(m.MouseMode(), mh_threshold);
    TMouseResult r = m.MouseMove(rec, view, painted, 500, 200, kWidth, kHeight);
    EXPECT_FALSE(r.ThresholdLineY);
    EXPECT_FALSE(rec.Modified);
    // The value -1 means that no threshold has been chosen, so the channel must still hold it.
    EXPECT_EQ(rec.Channels[0]->Criterion.Threshold, -1.0);
    m.MouseUp(rec, view, painted, Qt::LeftButton, 500, 200, kWidth, kHeight);

    view.SelectedChannel = 1;
    ASSERT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, 500, 5, true));
    r = m.MouseMove(rec, view, painted, 500, 314, kWidth, kHeight);  // halfway down the 600-pixel plot
    EXPECT_EQ(rec.Channels[1]->Criterion.Kind, fs_schwelle);
    EXPECT_DOUBLE_EQ(rec.Channels[1]->Criterion.Threshold, 50.0);
    EXPECT_EQ(rec.Channels[0]->Criterion.Threshold, -1.0);
    EXPECT_EQ(r.ThresholdLineY, 314);
    EXPECT_EQ(r.Cursor, TGraphCursor::HSplit);
    EXPECT_TRUE(r.Repaint);
    EXPECT_TRUE(rec.Modified);
    EXPECT_EQ(view.ViewFrom, 1000) << "the view does not move";
    // 464 - 14 = 450 of 600 pixels is three quarters of the way down, which leaves 25 of the range
    // 100 to 0.
    m.MouseMove(rec, view, painted, 500, 464, kWidth, kHeight);
    EXPECT_DOUBLE_EQ(rec.Channels[1]->Criterion.Threshold, 25.0);
    m.MouseMove(rec, view, painted, 500, 700, kWidth, kHeight);  // below the paint box
    EXPECT_EQ(rec.Channels[1]->Criterion.Threshold, 0.0) << "never negative (that would mean none chosen)";
}

namespace {

// Presses on the circle's first point and moves round it; returns the view's span when the
// drag turned into zooming and fills the gesture seen at that moment.
int DrawCircle(TRecording& rec, TViewState& view, TGraphMouse& m, bool clockwise, QString& gestureAtSwitch) {
    const QPoint centre(500, 300);
    constexpr int kSteps = 32;
    // The sign of the step sets the sense of rotation, as a positive angle runs clockwise on the
    // screen.
    const double step = (clockwise ? 1 : -1) * 2 * std::numbers::pi / kSteps;
    const QPoint p0 = OnCircle(centre, 100, 0);
    const GraphPaintResult painted;  // nothing drawn where the circle goes
    EXPECT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, p0.x(), p0.y(), false));
    int spanAtSwitch = -1;
    // Three full turns leave room both for the recognition and for the zooming after it.
    // Neighbouring points are about 20 pixels apart, well above the 4 pixels a move needs to be
    // tracked, and each of the eight directions lasts about four moves, enough to be committed.
    for (int i = 1; i <= 3 * kSteps; ++i) {
        const QPoint p = OnCircle(centre, 100, i * step);
        m.MouseMove(rec, view, painted, p.x(), p.y(), kWidth, kHeight);
        if (spanAtSwitch < 0 && m.MouseMode() == mh_zoom) {
            spanAtSwitch = view.ViewTo - view.ViewFrom;
            gestureAtSwitch = m.Gesture();
        }
    }
    return spanAtSwitch;
}

}  // namespace

// Clockwise the pen starts downwards and passes G, F, E, D, C, B, A, H, G, F, E, until the last
// eight committed letters are DCBAHGFE. Anticlockwise it starts upwards with C and ends with
// EFGHABCD.
TEST(Gestures, CirclesZoomContinuously) {
    struct Case {
        const char* name;
        bool clockwise;
        const char* committedTail;
        bool narrower;
    };
    const Case cases[] = {
        {"clockwise on screen zooms in", true, "DCBAHGFE", true},
        {"anticlockwise zooms out", false, "EFGHABCD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecording rec;
        TViewState view;
        GraphPaintResult painted;
        // The view covers only a fifth of the recording, so it has room to become more than twice
        // as wide.
        Prepare(rec, view, 1000000, 400000, 600000);
        TGraphMouse m;
        QString gesture;
        const int span = DrawCircle(rec, view, m, c.clockwise, gesture);
        ASSERT_GT(span, 0) << "the circle was not recognised; gesture " << m.Gesture().toStdString();
        // chopped(1) drops the tentative letter, so only committed ones are compared.
        EXPECT_EQ(gesture.chopped(1).right(8), QString::fromLatin1(c.committedTail));
        const int after = view.ViewTo - view.ViewFrom;
        if (c.narrower) EXPECT_LT(after, span / 2);
        else EXPECT_GT(after, span * 2);
        const TMouseResult r = m.MouseUp(rec, view, painted, Qt::LeftButton, 600, 300, kWidth, kHeight);
        EXPECT_FALSE(r.EditComment);
        EXPECT_EQ(m.MouseMode(), mh_none);
    }
}

TEST(Gestures, CircleOnlyFromDragging) {
    TRecording rec;
    TViewState view;
    GraphPaintResult painted;
    Prepare(rec, view, 1000000, 400000, 600000);
    // A channel is selected so that the moves really set a threshold and are not merely ignored.
    view.SelectedChannel = 0;
    painted.YTop = 100;
    TGraphMouse m;
    // a circle that starts in the edge strip keeps setting the threshold
    ASSERT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, 600, 10, true));
    for (int i = 1; i <= 96; ++i) {
        // The same radius, centre and step size as in DrawCircle, so the path alone would be
        // recognised; the mode chosen at the press is what prevents the zoom.
        const QPoint p = OnCircle(QPoint(500, 300), 100, i * 2 * std::numbers::pi / 32);
        m.MouseMove(rec, view, painted, p.x(), p.y(), kWidth, kHeight);
    }
    EXPECT_EQ(m.MouseMode(), mh_threshold);
    EXPECT_EQ(view.ViewFrom, 400000);
}

// The path gives the directions E, E, F, F, G, G, H, H, A. Each pair commits its letter and the
// final A stays tentative, which makes EFGHA.
TEST(Gestures, DrawingACOpensTheCommentDialog) {
    TRecording rec;
    TViewState view;
    GraphPaintResult painted;
    Prepare(rec, view, 10000, 1000, 2000);
    TGraphMouse m;
    // left, curving down and round to the right; a direction counts once it is seen twice
    const QPoint path[] = {{194, 100}, {188, 100}, {183, 104}, {179, 108}, {179, 114},
                           {179, 120}, {183, 124}, {187, 128}, {193, 130}};
    ASSERT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, 200, 100, false));
    for (const QPoint& p : path) m.MouseMove(rec, view, painted, p.x(), p.y(), kWidth, kHeight);
    EXPECT_EQ(m.Gesture(), QStringLiteral("EFGHA"));

    // a right-button release in between changes nothing
    TMouseResult r = m.MouseUp(rec, view, painted, Qt::RightButton, 193, 130, kWidth, kHeight);
    EXPECT_FALSE(r.EditComment);
    EXPECT_EQ(m.MouseMode(), mh_scroll);

    // releasing where the last move was keeps the gesture
    r = m.MouseUp(rec, view, painted, Qt::LeftButton, 193, 130, kWidth, kHeight);
    EXPECT_TRUE(r.EditComment);
    EXPECT_EQ(r.CommentIndex, -1);
    // The drag from 200 to 193 has scrolled the view by 7 samples to 1007, so the cursor lands on
    // 1007 + 193 = 1200, the sample that was under the press. The index -1 stands for a new
    // comment.
    EXPECT_EQ(view.CursorSample, view.ViewFrom + 193);

    // the same C finished with a further stroke to the right is no longer a C
    ASSERT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, 200, 100, false));
    for (const QPoint& p : path) m.MouseMove(rec, view, painted, p.x(), p.y(), kWidth, kHeight);
    // From (193, 130) to (199, 131) is another move to the right and long enough to be tracked, so
    // the release itself commits the A.
    r = m.MouseUp(rec, view, painted, Qt::LeftButton, 199, 131, kWidth, kHeight);
    EXPECT_EQ(m.Gesture(), QStringLiteral("EFGHAA"));
    EXPECT_FALSE(r.EditComment);

    // a release without a press of its own does not replay the old gesture
    ASSERT_TRUE(m.MouseDown(rec, view, painted, Qt::LeftButton, 200, 100, false));
    for (const QPoint& p : path) m.MouseMove(rec, view, painted, p.x(), p.y(), kWidth, kHeight);
    ASSERT_TRUE(m.MouseUp(rec, view, painted, Qt::LeftButton, 193, 130, kWidth, kHeight).EditComment);
    // The refused press with the right button must not make the next release of the left one
    // valid.
    EXPECT_FALSE(m.MouseDown(rec, view, painted, Qt::RightButton, 193, 130, false));
    EXPECT_FALSE(m.MouseUp(rec, view, painted, Qt::LeftButton, 193, 130, kWidth, kHeight).EditComment);
}
