#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/app/launcher.h"
#include "gui/app/screenfit.h"
#include "gui/multipoint/qumampform.h"
#include "gui/viewer/qumaform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

// Screens as users have them: a small laptop, a netbook, and a 1600×1000 screen at scale 2
// (Qt then lays out in 800×500 device-independent pixels).
TEST(ScreenFit, WindowsNeverGetLargerThanTheScreenOrLeaveIt) {
    const QMargins frame(4, 30, 4, 4);
    struct Case {
        const char* what;
        QRect geometry;
        bool placed;
        QRect available;
        QSize minimum;
        QRect expected;
    };
    const Case cases[] = {
        {"viewer on 1366x768 with a panel", {0, 0, 1432, 776}, false, {0, 0, 1366, 738}, {400, 300}, {0, 0, 1358, 704}},
        {"viewer at scale 2", {0, 0, 1432, 776}, false, {0, 0, 800, 500}, {400, 300}, {0, 0, 792, 466}},
        {"fits already", {100, 100, 600, 400}, true, {0, 0, 1366, 738}, {200, 100}, {100, 100, 600, 400}},
        {"remembered on a screen that is gone",
         {2500, 1400, 600, 400},
         true,
         {0, 0, 1366, 738},
         {200, 100},
         {1366 - 4 - 600, 738 - 4 - 400, 600, 400}},
        {"remembered above and left of the screen",
         {-300, -50, 600, 400},
         true,
         {0, 0, 1366, 738},
         {200, 100},
         {4, 30, 600, 400}},
        {"second screen to the right", {1800, 100, 600, 400}, true, {1366, 0, 1920, 1050}, {200, 100}, {1800, 100, 600, 400}},
        {"minimum larger than the screen", {0, 0, 1432, 776}, true, {0, 0, 1024, 600}, {1100, 700}, {4, 30, 1016, 566}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kav::FittedGeometry(c.geometry, frame, c.available, c.minimum, c.placed), c.expected) << c.what;
}

// The offscreen screen is small (800×600): every main window opens inside it, the viewer with its
// status strip and scroll bar on screen.
TEST(ScreenFit, MainWindowsOpenInsideASmallScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(available.width(), 1432);
    kav::TQUMAForm viewer;
    viewer.show();
    EXPECT_TRUE(available.contains(viewer.frameGeometry())) << viewer.frameGeometry().width();
    EXPECT_LE(viewer.width(), available.width());
    kav::TQumaMPForm mp;
    mp.show();
    EXPECT_TRUE(available.contains(mp.frameGeometry()));
    // A remembered position off the screen comes back onto it.
    viewer.hide();
    viewer.move(available.right() + 500, available.bottom() + 500);
    viewer.show();
    EXPECT_TRUE(available.contains(viewer.frameGeometry()));
}

}  // namespace
