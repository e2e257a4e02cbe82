/*
 * Tests the multi-point windows from opening a file to the charts on the screen: loading and its
 * error messages, the tiling, scrolling, the pop-up menu, relative modes, copying and the
 * conversion of voltages. Windows are built from files, through the launcher or the viewer, or
 * from made-up data sets with known values. The chart under the mouse decides what the pop-up
 * commands apply to, so the tests move the mouse before they trigger one. Scrolling by drag is
 * gathered and applied later by a timer, which is why several checks wait for a state instead of
 * reading it at once.
 */
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/app/launcher.h"
#include "core/multipoint/mptiles.h"
#include "gui/multipoint/qumampform.h"
#include "render/mpchart.h"
#include "gui/ops/hfeinheitform.h"
#include "gui/viewer/qumaform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

using kav::TQumaMPForm;

namespace {

// The multi-point windows that are open now.
QList<TQumaMPForm*> MPWindows() {
    // Hidden windows are left out: a closed one may still be among the top-level widgets until its
    // deletion has been carried out.
    QList<TQumaMPForm*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TQumaMPForm*>(w); f && f->isVisible()) out << f;
    return out;
}

// n data sets of nine points, as the value table would hand them over.
std::unique_ptr<TQumaMPForm> WindowOf(int n, int paintWidth, int paintHeight = 500) {
    kav::TMPDataSetList sets;
    // The data sets differ in their last point alone, 9 + k: the maximum is 9 in the first and 10
    // in the second, so relative values tell which set was used.
    for (int k = 0; k < n; ++k)
        sets.push_back(kav::MakeMPDataSet(QStringLiteral("K%1 [nT]").arg(k), 'B', {1, 2, 3, 4, 5, 6, 7, 8, 9.0 + k}));
    auto f = std::make_unique<TQumaMPForm>(QStringLiteral("Wertetabelle"), std::move(sets));
    f->show();
    // The scroll bar and the menu take their share of the window, so both are added to leave the
    // paint box the size asked for. They are read after show(), when the layout has settled them.
    f->resize(paintWidth + f->ScrollBar->width(), paintHeight + f->menuBar()->height());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get(), 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->PaintBox->width() == paintWidth; }, 10000));
    return f;
}

}  // namespace

TEST(MPWindow, LauncherOpensAWindowPerFileAndCopiesACharts) {
    kavtest::ScriptedPrompts prompts;
    kav::TKAVsoftF launcher;
    EXPECT_EQ(launcher.OpenChosenFile(kavtest::ExamplePath("demo.9PM")), kav::StartRoute::MultiPoint);
    EXPECT_EQ(launcher.OpenChosenFile(kavtest::ExamplePath("demo.4PM")), kav::StartRoute::MultiPoint);
    const QList<TQumaMPForm*> windows = MPWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(launcher.ViewerForm(), nullptr);
    // Qt promises no order for its top-level windows, so the one wanted is found by its title.
    TQumaMPForm* f = windows.first()->windowTitle().endsWith(u"9PM") ? windows.first() : windows.last();
    EXPECT_EQ(f->windowTitle(), "KAVsee MPM: " + kavtest::ExamplePath("demo.9PM"));
    ASSERT_EQ(f->DataSets().size(), 6u);
    EXPECT_EQ(f->DataSets()[0]->PointCount, 9);
    // The copy menu is filled from the file, one entry per data set in the same order; entry 2
    // therefore copies chart 2.
    EXPECT_EQ(f->einzgrkopieren->actions().size(), 6);
    EXPECT_EQ(f->einzgrkopieren->actions()[2]->text(), f->DataSets()[2]->Name);

    // Emptied first, so that an image found afterwards can only come from this copy.
    QApplication::clipboard()->clear();
    f->einzgrkopieren->actions()[2]->trigger();
    const QImage img = QApplication::clipboard()->image();
    ASSERT_EQ(img.size(), QSize(500, 500));
    // The mask removes the alpha byte. The top right corner lies outside the drawing and shows the
    // background used for copies.
    EXPECT_EQ(img.pixel(499, 0) & 0xFFFFFF, kav::kMPCopyBackground);

    for (TQumaMPForm* w : windows) {
        // The pointer becomes null when the window is destroyed. Deletion follows close() only
        // once events are processed, hence the wait.
        QPointer<TQumaMPForm> guard(w);
        w->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 10000)) << "closing frees the window";
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST(MPWindow, FilesThatFailAreToldAndKeepWhatWasRead) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    kav::TKAVsoftF launcher;
    launcher.OpenChosenFile(dir.filePath("missing.4PM"));
    // The header lacks its closing semicolon, which makes it bad. The next file has one, but no
    // column after the first two and so no quantity to show.
    launcher.OpenChosenFile(kavtest::WriteFile(dir, "bad.9PM", "B;x\n1;2;3;\n"));
    launcher.OpenChosenFile(kavtest::WriteFile(dir, "none.9PM", "B;x;\n1;2;3;\n"));
    EXPECT_TRUE(MPWindows().isEmpty());  // nothing to show
    launcher.OpenChosenFile(kavtest::WriteFile(dir, "short.9PM", "BB;x;M;N;\nP1;t;5;6;\nP2;t;7\n"));
    // One message per file in the order of opening; the count is asserted because the lines below
    // index the list.
    ASSERT_EQ(prompts.messages.size(), 4);
    EXPECT_TRUE(prompts.messages[0].startsWith("Cannot open")) << prompts.messages[0].toStdString();
    EXPECT_EQ(prompts.messages[1], "Bad Header B;x");
    EXPECT_TRUE(prompts.messages[2].contains("no quantities")) << prompts.messages[2].toStdString();
    EXPECT_TRUE(prompts.messages[3].startsWith("Line 3 has 3 fields")) << prompts.messages[3].toStdString();
    const QList<TQumaMPForm*> windows = MPWindows();
    ASSERT_EQ(windows.size(), 1);  // the points read so far, charts with the legend only
    EXPECT_EQ(windows[0]->DataSets().size(), 2u);
    EXPECT_EQ(windows[0]->DataSets()[1]->Point(0), 6);
    windows[0]->close();
}

TEST(MPWindow, ViewerOpenShowsTheWindowModally) {
    kavtest::ScriptedPrompts prompts;
    kav::TQUMAForm viewer;
    // Stays -1 if no modal window ever came up, which tells that case from a window without data.
    int sets = -1;
    // Has to be arranged before LoadFile, which does not return until the modal window has been
    // closed. The handler closes it through its own menu action.
    kavtest::AnswerNextModal([&sets](QWidget* w) {
        auto* f = qobject_cast<TQumaMPForm*>(w);
        ASSERT_NE(f, nullptr);
        sets = int(f->DataSets().size());
        f->BeendenA->trigger();
    });
    viewer.LoadFile(kavtest::ExamplePath("demo.6PM"));
    EXPECT_EQ(sets, 6);
    EXPECT_TRUE(MPWindows().isEmpty());
    EXPECT_EQ(viewer.Recording().SampleCount(), 0);  // the viewer's recording is not touched
}

TEST(MPWindow, TilesScrollRangeAndHover) {
    auto f = WindowOf(7, 700);
    EXPECT_EQ(f->windowTitle(), "Wertetabelle");
    // A chart is 350 high here: seven of them, two per row, need four rows, 4 * 350 = 1400. The
    // scroll bar covers only what does not fit into the paint box.
    EXPECT_EQ(f->ScrollMax(), 1400);  // two per row, four rows
    EXPECT_EQ(f->ScrollBar->maximum(), 1400 - f->PaintBox->height());
    QTest::mouseMove(f->PaintBox, QPoint(400, 50));
    // At x = 400 the mouse is past the first 350 pixels and so in the right-hand column: row 0,
    // chart 1. At (100, 400) it is in row 1 on the left, chart 2 * 1 + 0 = 2.
    EXPECT_EQ(f->HoverIndex(), 1);
    QTest::mouseMove(f->PaintBox, QPoint(100, 400));
    EXPECT_EQ(f->HoverIndex(), 2);

    auto narrow = WindowOf(3, 300);
    // The charts do not shrink below 350 for a box of 300: three rows of 350 give 1050.
    EXPECT_EQ(narrow->ScrollMax(), 1050);  // one chart per row
}

TEST(MPWindow, DragAndWheelScroll) {
    auto f = WindowOf(9, 700, 400);
    QTest::mousePress(f->PaintBox, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseMove(f->PaintBox, QPoint(100, 200));
    QTest::mouseMove(f->PaintBox, QPoint(100, 100));
    // Two moves of 100 pixels upwards add up. The bar has not moved yet, so the sum can still be
    // read here.
    EXPECT_EQ(f->PendingScroll(), -200);  // gathered until the idle timer applies it
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->PendingScroll() == 0; }, 10000));
    EXPECT_EQ(f->ScrollBar->value(), 200);  // upwards drag: the charts follow the mouse up
    QTest::mouseRelease(f->PaintBox, Qt::LeftButton, {}, QPoint(100, 100));

    // One notch of the wheel is 120 units and scrolls by as many pixels: 200 - 120 = 80.
    QWheelEvent wheel(QPointF(100, 100), f->PaintBox->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(f->PaintBox, &wheel);
    EXPECT_EQ(f->ScrollBar->value(), 80);
    // Three more notches would lead to 80 - 360 = -280; the bar stops at its minimum.
    for (int k = 0; k < 3; ++k) QApplication::sendEvent(f->PaintBox, &wheel);
    EXPECT_EQ(f->ScrollBar->value(), 0);
}

// A right click opens the pop-up menu, which takes the button's release. Moving the mouse after
// the menu closed, with no button held, must not drag the charts, and the menu's choice applies to
// the chart that was clicked.
TEST(MPWindow, PopupMenuLeavesNoDragBehind) {
    auto f = WindowOf(9, 700, 400);
    // Through the window, as the system delivers them: only so does a right press open the menu
    // and its release reach the open menu.
    QWindow* window = f->windowHandle();
    auto at = [&](QPoint p) { return f->PaintBox->mapTo(f.get(), p); };
    auto rightClick = [&](QPoint p) {
        // The move comes first, so that the window knows which chart is under the mouse when the
        // menu opens.
        QTest::mouseMove(window, at(p));
        QTest::mousePress(window, Qt::RightButton, {}, at(p));
        EXPECT_TRUE(
            QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 10000));
        // Sent while the menu is open, so the menu gets it and the paint box never sees the button
        // go up. That is the situation in which a drag could be left behind.
        QTest::mouseRelease(window, Qt::RightButton, {}, at(p));
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    auto moveWithoutButton = [&] {
        // A drag left behind would gather 250 pixels over these moves, enough to show in the
        // pending scroll or, once the timer has run, in the bar.
        for (int y : {300, 200, 100, 50}) QTest::mouseMove(window, at(QPoint(400, y)));
        QTest::qWait(300);  // longer than the idle timer's longest interval
        EXPECT_EQ(f->PendingScroll(), 0);
        EXPECT_EQ(f->ScrollBar->value(), 0);
    };

    QMenu* menu = rightClick(QPoint(100, 300));
    ASSERT_EQ(menu, f->GraphPopup);
    // Closes the menu without a choice; the second round below closes it by choosing an entry, and
    // neither way may leave a drag.
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
    moveWithoutButton();

    menu = rightClick(QPoint(400, 300));  // chart 1
    ASSERT_EQ(menu, f->GraphPopup);
    // Clicked at the entry's place in the menu rather than triggered directly, so that the menu
    // handles the mouse and closes by itself.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(f->rel_maxA).center());
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
    moveWithoutButton();
    for (std::size_t k = 0; k < f->DataSets().size(); ++k)
        EXPECT_EQ(f->DataSets()[k]->GetRelativeMode(), k == 1 ? 2 : 0) << k;

    // The left button still drags.
    QTest::mousePress(window, Qt::LeftButton, {}, at(QPoint(100, 300)));
    QTest::mouseMove(window, at(QPoint(100, 200)));
    EXPECT_EQ(f->PendingScroll(), -100);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(QPoint(100, 200)));
}

TEST(MPWindow, RelativeModesFollowTheHoveredChart) {
    auto f = WindowOf(3, 700);
    // With no chart under the mouse the command has no target and must leave all data sets
    // absolute.
    f->RelativeModeExecute(2);  // nothing under the mouse yet
    for (const auto& ds : f->DataSets()) EXPECT_EQ(ds->GetRelativeMode(), 0);

    QTest::mouseMove(f->PaintBox, QPoint(400, 50));
    f->rel_maxA->trigger();
    EXPECT_EQ(f->DataSets()[1]->GetRelativeMode(), 2);
    // Data set 1 holds 1 to 8 and then 10. Relative to that maximum the last point is 10 - 10 = 0
    // and the first 1 - 10 = -9.
    EXPECT_EQ(f->DataSets()[1]->RelativeValue(8), 0);
    EXPECT_EQ(f->DataSets()[1]->RelativeValue(0), -9);
    EXPECT_EQ(f->DataSets()[0]->GetRelativeMode(), 0);
    // Called by hand in place of opening the menu: it sets the check marks from the chart under
    // the mouse, so they change with the next move to chart 0.
    f->GraphPopupPopup();
    EXPECT_TRUE(f->rel_maxA->isChecked());
    EXPECT_FALSE(f->rel_absA->isChecked());

    QTest::mouseMove(f->PaintBox, QPoint(100, 50));
    f->GraphPopupPopup();
    EXPECT_TRUE(f->rel_absA->isChecked());
    EXPECT_FALSE(f->rel_maxA->isChecked());

    // The pop-up's copy takes the chart under the mouse.
    QApplication::clipboard()->clear();
    f->einzGrKopierenPU->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(500, 500));
}

TEST(MPWindow, CopyAllOfFiveChartsIsTwoColumnsByThree) {
    auto f = WindowOf(5, 700);
    QApplication::clipboard()->clear();
    f->GraphenKopierenA->trigger();
    QFont font;
    font.setPixelSize(kav::kMPCopyFontPixels);
    // Five charts in two columns need three rows, the last one half empty. Each row is a 500 pixel
    // chart with a line of text, whose height is taken from the same font as the copy uses.
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(1000, 3 * (QFontMetrics(font).height() + 500)));
}

TEST(MPWindow, HFConversionOfTheVoltageColumns) {
    kavtest::ScriptedPrompts prompts;
    auto f = std::make_unique<TQumaMPForm>();
    ASSERT_TRUE(f->LoadFromFile(kavtest::ExamplePath("mixed.9PM")));
    EXPECT_TRUE(f->BearbeitenM->actions().contains(f->AHFEinheit));
    EXPECT_TRUE(f->AHFEinheit->isVisible());
    // Looks for the first data set in volts by its unit code, as its position depends on the file.
    const auto hf = std::find_if(f->DataSets().begin(), f->DataSets().end(),
                                 [](const auto& d) { return d->UnitCode == 'U'; });
    ASSERT_NE(hf, f->DataSets().end());
    const double before = (*hf)->Point(0);

    kavtest::AnswerNextModal([](QWidget* w) { qobject_cast<kav::THFEinheitF*>(w)->BitBtn1->click(); });  // cancel
    // Cancelling must leave the unit alone; otherwise the conversion checked below would start
    // from values already changed.
    f->AHFEinheit->trigger();
    EXPECT_EQ((*hf)->UnitCode, 'U');

    kavtest::AnswerNextModal([](QWidget* w) { qobject_cast<kav::THFEinheitF*>(w)->BitBtn2->click(); });  // initial choice
    f->AHFEinheit->trigger();
    EXPECT_EQ((*hf)->UnitCode, 'P');
    EXPECT_EQ((*hf)->Name, "HF uW/m^2");
    // With the voltages in mV, 2 V are 2000 mV, so one mV stands for 20 / 2000 = 0.01 µW/m².
    EXPECT_DOUBLE_EQ((*hf)->Point(0), before * 0.01);  // 20 µW/m² range at 2 V
    EXPECT_EQ((*hf)->Limit(3), 1000);
    // The action is offered only while a voltage column is left, and the only one here has just
    // been converted.
    EXPECT_FALSE(f->AHFEinheit->isVisible());

    TQumaMPForm plain;
    ASSERT_TRUE(plain.LoadFromFile(kavtest::ExamplePath("demo.9PM")));
    EXPECT_TRUE(plain.AHFEinheit->isVisible());               // demo.9PM has the body voltage U in mV
    EXPECT_FALSE(WindowOf(2, 700)->AHFEinheit->isVisible());  // flux density only
}

// The window as it opens on a 1366×768 screen and made as large as the screen: every chart's
// values keep apart and its legend's labels on the band, for the demo files of every layout, and
// a chart switched to a relative mode by its pop-up menu says so in its title.
TEST(MPWindow, ChartsAtTheLaptopsSizesKeepTheirTextsApart) {
    kavtest::ScriptedPrompts prompts;
    QScreen* laptop = kavtest::ScreenOfSize(1366, 768);
    ASSERT_NE(laptop, nullptr);
    for (const char* file : {"demo.9PM", "demo.6PM", "demo.4PM", "mixed.9PM"}) {
        for (const bool large : {false, true}) {
            SCOPED_TRACE(testing::Message() << file << (large ? " at the screen's size" : " as it opens"));
            TQumaMPForm f;
            // Placed before it is shown, so that the window takes its opening size from the small
            // screen.
            kavtest::PutOnScreen(&f, laptop);
            ASSERT_TRUE(f.LoadFromFile(kavtest::ExamplePath(file)));
            f.show();
            // setGeometry leaves out the window frame; the margins keep room for it inside the
            // screen.
            if (large) f.setGeometry(laptop->availableGeometry().marginsRemoved(QMargins(4, 30, 4, 4)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, 20000));
            QApplication::processEvents();
            const QImage shot = f.PaintBox->grab().toImage();
            for (int k = 0; k < int(f.DataSets().size()); ++k) {
                const QRect chart = f.ChartRect(k);
                // A chart partly outside the grabbed picture has no pixels to test there and is
                // passed over.
                if (!QRect(QPoint(0, 0), shot.size()).contains(chart)) continue;  // scrolled out of sight
                const kav::TMPDataSet& ds = *f.DataSets()[std::size_t(k)];
                std::vector<QString> texts;
                // The boxes are relative to the chart's own corner, and texts runs parallel to
                // them for the messages.
                const std::vector<QRect> boxes = kav::MPChartTextBoxes(ds, chart.size(), &texts);
                // Each pair is compared once. Widening the first box by 2 pixels on both sides
                // asks for a small gap as well, so texts that merely touch count as a clash.
                for (std::size_t i = 0; i < boxes.size(); ++i)
                    for (std::size_t j = i + 1; j < boxes.size(); ++j)
                        EXPECT_FALSE(boxes[i].adjusted(-2, 0, 2, 0).intersects(boxes[j]))
                            << ds.Name.toStdString() << ": \"" << texts[i].toStdString() << "\" and \""
                            << texts[j].toStdString() << "\"";
                // The first PointCount boxes belong to the values, the rest to the legend. The
                // pixel just left of a legend label, at half its height, must be coloured: white
                // would mean that the label sticks out of the band.
                for (std::size_t i = std::size_t(ds.PointCount); i < boxes.size(); ++i) {
                    const QPoint left = chart.topLeft() + QPoint(boxes[i].left() - 1, boxes[i].center().y());
                    EXPECT_NE(shot.pixel(left) & 0xffffff, 0xffffffu)
                        << ds.Name.toStdString() << ": legend label " << texts[i].toStdString();
                }
            }
        }
    }

    TQumaMPForm f;
    kavtest::PutOnScreen(&f, laptop);
    ASSERT_TRUE(f.LoadFromFile(kavtest::ExamplePath("demo.9PM")));
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, 20000));
    QWindow* window = f.windowHandle();
    // The chart's centre is given in the paint box and turned into window coordinates, because the
    // mouse events go to the window.
    const QPoint atChart1 = f.PaintBox->mapTo(&f, f.ChartRect(1).center());
    QTest::mouseMove(window, atChart1);
    QTest::mousePress(window, Qt::RightButton, {}, atChart1);
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 10000));
    QTest::mouseRelease(window, Qt::RightButton, {}, atChart1);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, f.GraphPopup);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(f.rel_maxA).center());
    ASSERT_EQ(f.DataSets()[1]->GetRelativeMode(), 2);
    // Only the chart that was clicked names its mode in the title; the title of chart 0 must still
    // be the bare name.
    EXPECT_EQ(kav::MPChartTitle(*f.DataSets()[1]), f.DataSets()[1]->Name + QStringLiteral(", relative to the maximum"));
    EXPECT_EQ(kav::MPChartTitle(*f.DataSets()[0]), f.DataSets()[0]->Name);
}
