// The viewer's navigation driven as a user would: actions and keys, wheel, scroll bar, and the
// mouse on the graph (drag, circles, "C", edge threshold, audio bars, read-out, right-click).
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/app/multiinputform.h"
#include "core/io/wavefile.h"
#include "core/view/comments.h"
#include "core/view/navigation.h"
#include "gui/viewer/neupaintbox.h"
#include "gui/viewer/playfile.h"
#include "gui/viewer/qumaform.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using kav::TQUMAForm;

namespace {

// A range of samples with both ends included: showing all of 10000 samples gives 0..9999. The
// comparison lets a test check both ends in one step.
struct View {
    int from, to;
    friend bool operator==(const View&, const View&) = default;
};
// Lets GoogleTest print a failed comparison as 1000..2000 instead of raw bytes. It has to be in
// the same namespace as View to be found.
std::ostream& operator<<(std::ostream& os, const View& v) { return os << v.from << ".." << v.to; }

// Takes a copy, so a range remembered before an action stays as it was when the viewer moves on.
View ViewOf(const TQUMAForm& v) { return {v.View().ViewFrom, v.View().ViewTo}; }

// A shown viewer with a recording of `samples` samples, looking at from..to.
void Prepare(TQUMAForm& v, int samples, View view, int channels = 2) {
    kavtest::FillRecording(v.Recording(), v.View(), channels, samples);
    v.RebuildChannelTree();
    v.View().ViewFrom = view.from;
    v.View().ViewTo = view.to;
    // Showing the window lays it out, so the graph box has its real size for the pixel arithmetic
    // in the tests.
    v.show();
    // The range was written straight into the view state, past the actions that would normally
    // update the scroll bar.
    v.UpdateScrollbar();
}

// Sends one wheel event straight to the widget and returns when it has been handled. Qt gives the
// angle in eighths of a degree, so 120 is one notch of a usual mouse; positive means away from the
// user.
void Wheel(QWidget* w, QPoint pos, int delta) {
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Drags the left button along `path` (press at the first point, release at the last).
void Drag(QWidget* w, const std::vector<QPoint>& path) {
    QTest::mousePress(w, Qt::LeftButton, {}, path.front());
    // Starts at the second point, because the press has already happened at the first. The path
    // must not be empty.
    for (std::size_t i = 1; i < path.size(); ++i) QTest::mouseMove(w, path[i]);
    QTest::mouseRelease(w, Qt::LeftButton, {}, path.back());
}

// Two turns around (cx, cy); clockwise on the screen when `clockwise`.
std::vector<QPoint> Circle(QPoint c, int r, bool clockwise) {
    std::vector<QPoint> path;
    // Steps of 10 degrees from 0 to 720 give 73 points, the last equal to the first. Since y grows
    // downwards on the screen, a growing angle runs clockwise: step 9 lies straight below the
    // centre.
    for (int step = 0; step <= 72; ++step) {
        const double a = (clockwise ? 1 : -1) * step * 10.0 * std::numbers::pi / 180.0;
        path.emplace_back(c.x() + int(std::lround(r * std::cos(a))), c.y() + int(std::lround(r * std::sin(a))));
    }
    return path;
}

}  // namespace

TEST(Navigation, ActionsAndCursorKeysMoveTheView) {
    TQUMAForm v;
    Prepare(v, 10000, {1000, 2000});
    struct Case {
        QAction* action;
        View expected;
    };
    // The start is 1000..2000. Zooming in takes 125 off each end, zooming out adds 250 at each
    // end, and the arrows move the range by 300, three tenths of the span. Show all ends at 9999,
    // the last index.
    const Case cases[] = {
        {kavtest::W(v).A_Zoom_p, {1125, 1875}}, {kavtest::W(v).A_Zoom_m, {750, 2250}}, {kavtest::W(v).A_Right, {1300, 2300}},
        {kavtest::W(v).A_Left, {700, 1700}},    {kavtest::W(v).A_Viewall, {0, 9999}},
    };
    for (const Case& c : cases) {
        // Every case starts from the same range; otherwise the expected numbers would depend on
        // the order of the table.
        v.View().ViewFrom = 1000;
        v.View().ViewTo = 2000;
        c.action->trigger();
        EXPECT_EQ(ViewOf(v), c.expected) << c.action->objectName().toStdString();
    }
    // "Show all" brings the scroll bar along at once.
    EXPECT_EQ(kavtest::W(v).GraphScrollbar->value(), 0);
    // The page is the distance between the two ends, 9999 - 0, and not the number of samples.
    EXPECT_EQ(kavtest::W(v).GraphScrollbar->pageStep(), 9999);
    EXPECT_TRUE(v.RepaintPending());

    // A key that the focused control ignores still moves the view exactly once.
    v.View().ViewFrom = 1000;
    v.View().ViewTo = 2000;
    QTest::keyClick(kavtest::W(v).GraphPaintbox, Qt::Key_Up);
    EXPECT_EQ(ViewOf(v), (View{1125, 1875}));
    QTest::keyClick(kavtest::W(v).GraphPaintbox, Qt::Key_Right);
    // Continues from the zoomed range: its span is 750, three tenths of that are 225, hence 1125 +
    // 225 and 1875 + 225. A key handled twice would give other numbers.
    EXPECT_EQ(ViewOf(v), (View{1350, 2100}));
}

TEST(Navigation, WheelZoomsAroundTheMouseOneNotchAtATime) {
    TQUMAForm v;
    Prepare(v, 10000, {1000, 2000});
    // A quarter of the way across, so that zooming around the mouse gives another result than
    // zooming around the middle.
    const QPoint at(kavtest::W(v).GraphPaintbox->width() / 4, 100);
    // Has to be worked out before the wheel turns, because the same pixel stands for another
    // sample afterwards.
    const int centre = kav::SampleAtX(v.View(), at.x(), kavtest::W(v).GraphPaintbox->width(), false);

    Wheel(kavtest::W(v).GraphPaintbox, at, 120);  // away from the user: zoom in around the mouse
    const View in = ViewOf(v);
    EXPECT_LT(in.to - in.from, 1000);
    EXPECT_LE(in.from, centre);
    EXPECT_GE(in.to, centre);
    // The sample under the mouse must divide the new range as it divided the old one, here about
    // 250 to 750. Whole sample numbers make the ratio slightly inexact, hence the tolerance.
    EXPECT_NEAR(double(centre - in.from) / (in.to - centre), double(centre - 1000) / (2000 - centre), 0.01);

    // Half notches (touch pads) add up to one.
    v.View().ViewFrom = 1000;
    v.View().ViewTo = 2000;
    Wheel(kavtest::W(v).GraphPaintbox, at, 60);
    // Half a notch is only remembered; the view must not move yet.
    EXPECT_EQ(ViewOf(v), (View{1000, 2000}));
    Wheel(kavtest::W(v).GraphPaintbox, at, 60);
    EXPECT_EQ(ViewOf(v), in);

    // Zooming out starts from the range already zoomed in, so after two notches the span has to
    // exceed the original 1000.
    Wheel(kavtest::W(v).GraphPaintbox, at, -120);
    Wheel(kavtest::W(v).GraphPaintbox, at, -120);
    EXPECT_GT(ViewOf(v).to - ViewOf(v).from, 1000);
}

TEST(Navigation, ScrollBarFollowsTheViewAndMovesIt) {
    TQUMAForm v;
    Prepare(v, 10000, {1000, 2000});
    QScrollBar* bar = kavtest::W(v).GraphScrollbar;
    EXPECT_EQ(bar->minimum(), 0);
    // The largest value is the last sample minus the span, so value plus page step never goes
    // beyond 9999.
    EXPECT_EQ(bar->maximum(), 9999 - 1000);
    EXPECT_EQ(bar->pageStep(), 1000);
    EXPECT_EQ(bar->value(), 1000);

    bar->setValue(3000);  // dragging the slider
    EXPECT_EQ(ViewOf(v), (View{3000, 4000}));
    // Qt would move by the full page step of 1000; the viewer makes it 500, so 3000 becomes 3500.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);  // a click beside it: half a page
    EXPECT_EQ(ViewOf(v), (View{3500, 4500}));
    bar->setValue(bar->maximum());
    EXPECT_EQ(ViewOf(v), (View{8999, 9999}));  // scrolling reaches the last sample
    v.RepaintGraph_();
    // The repaint sets the bar from the view again and must not push it away from its end
    // position.
    EXPECT_EQ(bar->value(), 8999);
}

TEST(GraphMouse, DraggingMovesTheViewWithTheHand) {
    TQUMAForm v;
    Prepare(v, 10000, {4000, 5000});
    QWidget* box = kavtest::W(v).GraphPaintbox;
    const int y = box->height() / 2;
    // Press, moves and release are sent one by one instead of with Drag(), because mode and cursor
    // are checked while the button is still down.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(600, y));
    for (int x = 590; x >= 400; x -= 10) QTest::mouseMove(box, QPoint(x, y));
    EXPECT_EQ(v.GraphMouse().MouseMode(), kav::mh_scroll);
    EXPECT_EQ(box->cursor().shape(), Qt::ClosedHandCursor);
    // Pixels moved, divided by the width and multiplied by the span of 1000. In a box 1000 pixels
    // wide, the 200 pixels to the left give -200, and the view becomes 4200..5200.
    const int shift = int(std::nearbyint(-200.0 / box->width() * 1000));
    EXPECT_EQ(ViewOf(v), (View{4000 - shift, 5000 - shift}));  // dragged left: later samples
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(400, y));
    EXPECT_EQ(v.GraphMouse().MouseMode(), kav::mh_none);
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(v.RepaintPending());
}

TEST(GraphMouse, CirclesZoomClockwiseInAndAnticlockwiseOut) {
    for (const bool clockwise : {true, false}) {
        // Each direction gets a fresh viewer, so no range or mouse mode carries over from the
        // other.
        TQUMAForm v;
        Prepare(v, 10000, {4000, 5000});
        QWidget* box = kavtest::W(v).GraphPaintbox;
        const std::vector<QPoint> path = Circle(QPoint(box->width() / 2, box->height() / 2), 100, clockwise);
        QTest::mousePress(box, Qt::LeftButton, {}, path.front());
        for (std::size_t i = 1; i < path.size(); ++i) QTest::mouseMove(box, path[i]);
        EXPECT_EQ(v.GraphMouse().MouseMode(), kav::mh_zoom) << clockwise;
        EXPECT_EQ(box->cursor().shape(), Qt::SizeAllCursor);
        const View after = ViewOf(v);
        // Only the direction is checked. The exact span depends on how many of the moves are spent
        // before the circle is recognised.
        if (clockwise) EXPECT_LT(after.to - after.from, 1000);
        else EXPECT_GT(after.to - after.from, 1000);
        QTest::mouseRelease(box, Qt::LeftButton, {}, path.back());
    }
}

TEST(GraphMouse, CGestureAndCommentClickOpenTheCommentDialog) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Prepare(v, 10000, {4000, 5000});
    QWidget* box = kavtest::W(v).GraphPaintbox;

    // Left, curving down and round to the right, released where the last move ended.
    std::vector<QPoint> path{{500, 100}};
    // The steps add up to (-10, 60), so the path ends at (490, 160). They use five directions in
    // turn: left, down left, down, down right and right.
    const QPoint steps[] = {{-10, 0}, {-10, 0}, {-10, 10}, {-10, 10}, {0, 10}, {0, 10}, {10, 10}, {10, 10}, {10, 0}};
    for (const QPoint& d : steps) path.push_back(path.back() + d);
    QString title;
    // Registered before the drag, because the dialog opens while the drag is still being
    // processed.
    kavtest::AnswerNextModal([&title](QWidget* w) {
        auto* f = qobject_cast<kav::TMultiinputForm*>(w);
        ASSERT_NE(f, nullptr);
        title = f->windowTitle();
        EXPECT_EQ(f->Memo->toPlainText(), QString());
        QTest::keyClicks(f->Memo, QStringLiteral("Trafo"));
        f->BitBtn2->click();
    });
    Drag(box, path);
    // The gesture dragged the view a little; the comment belongs where the mouse was let go.
    const int sample = kav::SampleAtX(v.View(), path.back().x(), box->width(), true);
    // One letter per direction with repeats merged: the nine steps leave five letters, from E for
    // left to A for right.
    EXPECT_EQ(v.GraphMouse().Gesture(), QStringLiteral("EFGHA"));
    EXPECT_EQ(title, QStringLiteral("Please enter your comment for this position."));
    ASSERT_EQ(v.Recording().Comments.size(), 2);
    // The stored text has a C in front that the dialog doesn't show: the user types Trafo, and
    // CTrafo is kept.
    EXPECT_EQ(v.Recording().Comments[1].Text(), QStringLiteral("CTrafo"));
    EXPECT_EQ(v.Recording().Comments[1].SampleIndex, sample);
    EXPECT_TRUE(v.Recording().Modified);

    // A click on the comment's box edits that same entry, whatever sample lies under the mouse.
    v.GraphPaint().CommentBoxes = {kav::TRect::None(), kav::TRect{100, 10, 200, 40}};
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* f = qobject_cast<kav::TMultiinputForm*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Memo->toPlainText(), QStringLiteral("Trafo"));
        f->Memo->setPlainText(QStringLiteral("Trafo\nStation"));
        f->BitBtn2->click();
    });
    // The boxes were set by hand above and follow the order of the comments. Entry 0 has no box,
    // and (150, 20) lies in the one of entry 1, so the click must not create a third comment.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(150, 20));
    ASSERT_EQ(v.Recording().Comments.size(), 2);
    EXPECT_EQ(v.Recording().Comments[1].Text(), QStringLiteral("CTrafo\nStation"));
    // The cursor goes to the comment's own sample, not to the one at x = 150.
    EXPECT_EQ(v.View().CursorSample, sample);

    // Cancel changes nothing.
    v.Recording().Modified = false;
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* f = qobject_cast<kav::TMultiinputForm*>(w);
        ASSERT_NE(f, nullptr);
        f->Memo->setPlainText(QStringLiteral("weg"));
        f->BitBtn1->click();
    });
    // The cursor still stands on the comment's sample, so the action opens this comment without a
    // click on the graph.
    kavtest::W(v).A_Comment->trigger();
    EXPECT_EQ(v.Recording().Comments[1].Text(), QStringLiteral("CTrafo\nStation"));
    EXPECT_FALSE(v.Recording().Modified);
    EXPECT_TRUE(v.RepaintPending());
}

TEST(GraphMouse, DraggingInTheEdgeStripSetsTheSelectedChannelsThreshold) {
    TQUMAForm v;
    Prepare(v, 10000, {4000, 5000}, 2);
    kavtest::W(v).A_Edge->trigger();
    // The scale is set by hand to 0..100, so the expected threshold needs no knowledge of the
    // recorded values.
    v.GraphPaint().YTop = 100;
    v.GraphPaint().YBottom = 0;
    QWidget* box = kavtest::W(v).GraphPaintbox;
    // The value scale begins 14 pixels below the top of the box, and the press at y = 5 lies above
    // it, in the strip.
    const int top = 7 * 2;
    const int h = box->height() - top;
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(300, 5));
    QTest::mouseMove(box, QPoint(300, 100));
    EXPECT_EQ(v.GraphMouse().MouseMode(), kav::mh_threshold);
    const kav::TEdgeCriterion& p = v.Recording().Channel(0)->Criterion;
    EXPECT_EQ(p.Kind, kav::fs_schwelle);
    // Linear from the bottom of the box, value 0, up to y = 14, value 100. In a box 514 pixels
    // high, h is 500 and y = 100 is 86 pixels below the top of the scale, so the threshold is 414
    // / 500 * 100 = 82.8.
    EXPECT_DOUBLE_EQ(p.Threshold, double(h - (100 - top)) / h * 100);
    EXPECT_EQ(kavtest::W(v).GraphPaintbox->ThresholdLine(), 100);
    EXPECT_EQ(box->cursor().shape(), Qt::SplitVCursor);
    EXPECT_TRUE(v.Recording().Modified);
    EXPECT_EQ(ViewOf(v), (View{4000, 5000}));  // no scrolling meanwhile
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(300, 100));
    // The line is a help during the drag and goes away on release.
    EXPECT_FALSE(kavtest::W(v).GraphPaintbox->ThresholdLine().has_value());
}

TEST(GraphMouse, ClickOnAnAudioBarPlaysItsFile) {
    QTemporaryDir dir;
    // 8000 samples of 8-bit mono at 8000 Hz.
    QByteArray wav("RIFF\0\0\0\0WAVEfmt ", 16);
    const char fmt[] = {16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x40, 0x1f, 0, 0, 1, 0, 8, 0};
    // The length is passed explicitly because the array contains zero bytes, at which a plain C
    // string would end.
    wav.append(fmt, sizeof fmt);
    wav.append("data", 4);
    const char size[] = {0x40, 0x1f, 0, 0};
    wav.append(size, 4);
    wav.append(QByteArray(8000, char(128)));
    const QString sound = kavtest::WriteFile(dir, QStringLiteral("note.wav"), wav);
    // Stands in for the real player: it writes its first argument to played.txt in its own folder,
    // so the test can read which file it was asked to play.
    const QString player = kavtest::WriteFile(dir, QStringLiteral("player.sh"),
                                              "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/played.txt\"\n");
    // Without the execute right the script could not be started as a program.
    QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The player is a setting of the whole program, so the old one is kept and put back right
    // after the click, before any ASSERT can leave the test early.
    const QString before = kav::PlayerProgram();
    kav::SetPlayerProgram(player);

    TQUMAForm v;
    Prepare(v, 10000, {4000, 5000});
    auto wave = kav::ReadWaveFile(sound, v.Recording().TimeAxis[4500]);
    v.Recording().AudioComments.push_back(std::move(wave));
    // Every audio comment needs an entry, in the same order. Only the last gets a real bar, and
    // the click at (320, 60) falls inside it.
    v.GraphPaint().AudioBars.assign(v.Recording().AudioComments.size(), kav::TRect::None());
    v.GraphPaint().AudioBars.back() = kav::TRect{300, 50, 340, 70};
    QTest::mouseClick(kavtest::W(v).GraphPaintbox, Qt::LeftButton, {}, QPoint(320, 60));
    kav::SetPlayerProgram(before);

    QFile played(dir.filePath(QStringLiteral("played.txt")));
    // Read straight after the click, so this relies on the click returning only when the script
    // has finished.
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(played.readAll()), sound);
    EXPECT_EQ(ViewOf(v), (View{4000, 5000}));
}

TEST(GraphMouse, MovingReadsOutAndRightClickOffersTheNearestComment) {
    TQUMAForm v;
    Prepare(v, 10000, {4000, 5000});
    // Sample 100 lies far outside the view, so the right-click below must find the nearest comment
    // in the whole recording and not just among the visible ones.
    kav::AddComment(v.Recording(), QStringLiteral("Ceins & zwei"), 100);
    QWidget* box = kavtest::W(v).GraphPaintbox;

    const QPoint at(box->width() / 2, 200);
    // Built by hand with no button pressed, so it counts as plain hovering and not as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(box->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    EXPECT_EQ(v.View().CursorSample, 4500);
    // The read-out appears only after a short timer, so the test waits until that has run, for at
    // most 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !kavtest::W(v).MouseMoveTimer.isActive(); }, 10000));
    EXPECT_TRUE(kavtest::W(v).StatusPanels[0]->text().endsWith(QStringLiteral(",0")))
        << kavtest::W(v).StatusPanels[0]->text().toStdString();
    const QStringList tip = box->toolTip().split(u'\n');
    ASSERT_EQ(tip.size(), 3);  // time, the shown channel, the hint
    EXPECT_EQ(tip[0], kavtest::W(v).StatusPanels[0]->text());
    // The value is padded to five characters, so 0.00 gets a blank in front.
    EXPECT_EQ(tip[1], QStringLiteral("K0=%1 nT").arg(QStringLiteral("0.00").rightJustified(5)));
    EXPECT_EQ(tip[2], QStringLiteral("Right-click for comment"));

    // A right-click without a move before it takes the sample under the mouse.
    const QPoint right(box->width() / 4, 200);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, right, box->mapToGlobal(right));
    QApplication::sendEvent(box, &menu);
    EXPECT_EQ(v.View().CursorSample, kav::SampleAtX(v.View(), right.x(), box->width(), true));
    EXPECT_TRUE(kavtest::W(v).PopupMenuP->isVisible());
    EXPECT_TRUE(kavtest::W(v).K_loesch->isVisible());
    // A single & in a menu text would underline the next letter, so it is doubled to show as one.
    // The leading C of the stored text is left out.
    EXPECT_EQ(kavtest::W(v).K_loesch->text(), QStringLiteral("eins && zwei Delete"));
    // The menu entry carries the comment's sample, which tells the handler which one to delete.
    EXPECT_EQ(kavtest::W(v).K_loesch->data().toInt(), 100);
    EXPECT_FALSE(kavtest::W(v).A_Play->isVisible());
    kavtest::W(v).K_loesch->trigger();
    // Triggering the entry from code doesn't close the popup as a real click would, so it is
    // hidden by hand.
    kavtest::W(v).PopupMenuP->hide();
    EXPECT_TRUE(v.Recording().Comments.back().Text().isEmpty());
    // Deleting moves the cursor to the place of the deleted comment, away from the sample under
    // the mouse.
    EXPECT_EQ(v.View().CursorSample, 100);
    EXPECT_TRUE(v.Recording().Modified);
}

TEST(GraphMouse, KeyLInTheOpenPopupDeletesTheOfferedComment) {
    TQUMAForm v;
    Prepare(v, 10000, {4000, 5000});
    kav::AddComment(v.Recording(), QStringLiteral("Cweg"), 100);
    QWidget* box = kavtest::W(v).GraphPaintbox;
    const QPoint right(box->width() / 4, 200);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, right, box->mapToGlobal(right));
    QApplication::sendEvent(box, &menu);
    ASSERT_TRUE(kavtest::W(v).PopupMenuP->isVisible());
    // The popup has to survive this key, because the next one is sent to the same open menu.
    QTest::keyClick(kavtest::W(v).PopupMenuP, Qt::Key_X);  // another key deletes nothing
    EXPECT_EQ(v.Recording().Comments.back().Text(), QStringLiteral("Cweg"));
    QTest::keyClick(kavtest::W(v).PopupMenuP, Qt::Key_L);
    // Here the key itself has to close the popup, so the test doesn't hide it.
    EXPECT_FALSE(kavtest::W(v).PopupMenuP->isVisible());
    EXPECT_TRUE(v.Recording().Comments.back().Text().isEmpty());
    EXPECT_TRUE(v.Recording().Modified);
}
