// Windows and dialogs stay on the screens users have: a laptop's 1366×768 and a netbook's 800×600.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/viewer/channeltree.h"
#include "gui/viewer/qumaform.h"
#include "gui/viewer/reportform.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using kav::TQUMAForm;

namespace {

QString Example(const char* name) { return QStringLiteral(KAV_EXAMPLES_DIR "/") + QLatin1String(name); }

}  // namespace

// At 1366×768 with X, Y and Z shown, writing a report and turning the edge display on leave the
// viewer inside the screen: nothing in it asks for more width than the screen has.
TEST(WindowSizes, ViewerStaysOnTheLaptopScreenWhileWorking) {
    kavtest::ScriptedPrompts prompts;
    QScreen* laptop = kavtest::ScreenOfSize(1366, 768);
    ASSERT_NE(laptop, nullptr);
    const QRect available = laptop->availableGeometry();
    QTemporaryDir dir;
    TQUMAForm v;
    kavtest::PutOnScreen(&v, laptop);
    v.show();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v, 20000));
    v.LoadFile(Example("demo.txt"));
    auto inside = [&](const char* when) {
        QApplication::processEvents();
        EXPECT_TRUE(available.contains(v.frameGeometry())) << when << ": " << v.frameGeometry().width() << " x "
                                                           << v.frameGeometry().height() << " at " << v.frameGeometry().x();
    };
    inside("loaded");
    // Y and Z shown by Space in the channel tree.
    v.ChannelTree->setFocus();
    v.ChannelTree->setCurrentItem(v.ChannelTree->topLevelItem(0));
    for (int k = 0; k < 2; ++k) {
        QTest::keyClick(v.ChannelTree, Qt::Key_Down);
        QTest::keyClick(v.ChannelTree, Qt::Key_Space);
    }
    EXPECT_TRUE(v.View().ChannelShown[1] && v.View().ChannelShown[2]);
    inside("X, Y, Z");

    prompts.confirmAnswers = {false};  // "Open it now?"
    const QString out = dir.filePath(QStringLiteral("a report with a long name, as consultants give them, Familie Mustermann, Musterstraße 5.pdf"));
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<kav::TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        form->OutputEdit->setText(out);
        form->accept();
    });
    v.A_Report->trigger();
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_TRUE(v.StatusBar1->isVisible());
    inside("report written");
    // The offscreen platform gives the focus back to no window when a dialog closes.
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v, 20000));

    // Edge Display on and off again from the View menu, by the keyboard.
    auto edgeFromTheViewMenu = [&] {
        QWindow* window = v.windowHandle();
        QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(window, Qt::Key_Alt, Qt::AltModifier);
        ASSERT_TRUE(v.menuBar()->hasFocus());
        QTest::keyClick(window, Qt::Key_V);
        ASSERT_TRUE(QTest::qWaitFor([&] { return v.M_Ansicht->isVisible(); }, 10000));
        ASSERT_EQ(v.M_Ansicht->activeAction(), v.A_Edge) << "the menu's first entry";
        QTest::keyClick(v.M_Ansicht, Qt::Key_Return);
    };
    edgeFromTheViewMenu();
    EXPECT_TRUE(v.A_Edge->isChecked());
    inside("edge display");
    edgeFromTheViewMenu();
    EXPECT_FALSE(v.A_Edge->isChecked());
    inside("edge display off");
}
