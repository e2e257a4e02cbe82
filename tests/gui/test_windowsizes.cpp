// Windows and dialogs stay on the screens users have: a laptop's 1366×768 and a netbook's 800×600.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "core/config/expertmode.h"
#include "core/config/presets.h"
#include "gui/app/aboutform.h"
#include "gui/app/inputform.h"
#include "gui/app/launcher.h"
#include "gui/app/multiinputform.h"
#include "gui/app/progressform.h"
#include "gui/app/safeform.h"
#include "gui/config/kavsetform.h"
#include "gui/multipoint/qumampform.h"
#include "gui/ops/einheitenform.h"
#include "gui/ops/hfeinheitform.h"
#include "gui/multipoint/mpcompareform.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/compareform.h"
#include "gui/viewer/exportvaluesform.h"
#include "gui/viewer/flkritform.h"
#include "gui/viewer/gpsexportform.h"
#include "gui/viewer/heatmapform.h"
#include "gui/viewer/longtermform.h"
#include "gui/viewer/qumaform.h"
#include "core/report/survey.h"
#include "gui/viewer/reportform.h"
#include "gui/viewer/vonbisform.h"
#include "gui/viewer/werttabform.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QDialog>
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

// Buttons in a scrolled part are reached by scrolling.
bool InScrollArea(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
    return false;
}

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
    v.LoadFile(kavtest::ExamplePath("demo.txt"));
    auto inside = [&](const char* when) {
        QApplication::processEvents();
        EXPECT_TRUE(available.contains(v.frameGeometry())) << when << ": " << v.frameGeometry().width() << " x "
                                                           << v.frameGeometry().height() << " at " << v.frameGeometry().x();
    };
    inside("loaded");
    // Y and Z shown by Space in the channel tree.
    kavtest::W(v).ChannelTree->setFocus();
    kavtest::W(v).ChannelTree->setCurrentItem(kavtest::W(v).ChannelTree->topLevelItem(0));
    for (int k = 0; k < 2; ++k) {
        QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Down);
        QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Space);
    }
    EXPECT_TRUE(v.View().ChannelShown[1] && v.View().ChannelShown[2]);
    inside("X, Y, Z");

    prompts.confirmAnswers = {false};  // "Open it now?"
    const QString out = dir.filePath(
        QStringLiteral("a report with a long name, as consultants give them, Familie Mustermann, Musterstraße 5.pdf"));
    kavtest::AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<kav::TReportForm*>(w);
        ASSERT_NE(form, nullptr);
        form->OutputEdit->setText(out);
        form->accept();
    });
    kavtest::W(v).A_Report->trigger();
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_TRUE(kavtest::W(v).StatusBar1->isVisible());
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return kavtest::W(v).M_Ansicht->isVisible(); }, 10000));
        ASSERT_EQ(kavtest::W(v).M_Ansicht->activeAction(), kavtest::W(v).A_Edge) << "the menu's first entry";
        QTest::keyClick(kavtest::W(v).M_Ansicht, Qt::Key_Return);
    };
    edgeFromTheViewMenu();
    EXPECT_TRUE(kavtest::W(v).A_Edge->isChecked());
    inside("edge display");
    edgeFromTheViewMenu();
    EXPECT_FALSE(kavtest::W(v).A_Edge->isChecked());
    inside("edge display off");
}

// Every dialog and window of the program opens inside a 1366×768 and an 800×600 screen with all
// of its buttons on it (OK and Cancel above all). A dialog that another part of the program adds
// or enlarges gets a row here.
TEST(WindowSizes, EveryDialogFitsTheSmallAndTheLaptopScreen) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    kav::SetExpertMode(true);  // the settings editor's largest form
    kav::InitPresets(dir.path());
    using Make = std::function<std::unique_ptr<QWidget>(TQUMAForm & viewer)>;
    kav::TQumaMPForm mpWindow;  // the multi-point comparison's own window
    const std::pair<const char*, Make> rows[] = {
        {"Create report",
         [](TQUMAForm& v) {
             return std::make_unique<kav::TReportForm>(&v, v.Recording(), v.View(), kav::TSurvey{}, QString());
         }},
        // The demo survey: two recordings, eight places, photos, the consultant's texts.
        {"Create report (survey)",
         [](TQUMAForm& v) {
             const QString file = kavtest::ExamplePath("demo.kavsurvey");
             return std::make_unique<kav::TReportForm>(&v, v.Recording(), v.View(), kav::ReadSurveyFile(file), file);
         }},
        {"KML export", [](TQUMAForm& v) { return std::make_unique<kav::TGPS_ExportF>(&v); }},
        {"Export values", [](TQUMAForm& v) { return std::make_unique<kav::TExportValuesForm>(&v); }},
        {"Edge criteria", [](TQUMAForm& v) { return std::make_unique<kav::TFlKritForm>(&v); }},
        {"Time span", [](TQUMAForm& v) { return std::make_unique<kav::TvonbisF>(&v); }},
        {"Unit formula", [](TQUMAForm& v) { return std::make_unique<kav::TEinheitenform>(&v); }},
        {"HF units", [](TQUMAForm& v) { return std::make_unique<kav::THFEinheitF>(&v); }},
        {"One-line input", [](TQUMAForm& v) { return std::make_unique<kav::TInputForm>(&v); }},
        {"Comment and title", [](TQUMAForm& v) { return std::make_unique<kav::TMultiinputForm>(&v); }},
        {"Save changes?", [](TQUMAForm& v) { return std::make_unique<kav::Tsafeform>(&v); }},
        {"Progress", [](TQUMAForm& v) { return std::make_unique<kav::TProgressForm>(&v); }},
        {"About", [](TQUMAForm& v) { return std::make_unique<kav::TAboutForm>(&v); }},
        {"Value table", [](TQUMAForm& v) { return std::make_unique<kav::TWerttabF>(&v); }},
        {"Long-term", [](TQUMAForm& v) { return std::make_unique<kav::TLongTermForm>(&v); }},
        {"Heat map", [](TQUMAForm& v) { return std::make_unique<kav::THeatMapForm>(&v); }},
        {"Before / after", [](TQUMAForm& v) { return std::make_unique<kav::TCompareForm>(&v); }},
        {"Multi-point before / after",
         [&mpWindow](TQUMAForm&) {
             return std::make_unique<kav::TMPCompareForm>(&mpWindow, QStringLiteral("/a/folder/before.9PM"),
                                                          kav::TMPDataSetList{});
         }},
        {"Settings editor (expert)", [](TQUMAForm&) { return std::make_unique<kav::TKAVSetF>(); }},
        {"Multi-point window", [](TQUMAForm&) { return std::make_unique<kav::TQumaMPForm>(); }},
        {"Launcher", [](TQUMAForm&) { return std::make_unique<kav::TKAVsoftF>(); }},
    };
    for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
        QScreen* screen = kavtest::ScreenOfSize(size.width(), size.height());
        ASSERT_NE(screen, nullptr);
        const QRect available = screen->availableGeometry();
        TQUMAForm viewer;
        kavtest::PutOnScreen(&viewer, screen);
        viewer.show();
        viewer.LoadFile(kavtest::ExamplePath("demo.txt"));
        for (const auto& [name, make] : rows) {
            SCOPED_TRACE(testing::Message() << name << " on " << size.width() << "x" << size.height());
            std::unique_ptr<QWidget> w = make(viewer);
            // Top-level windows open where the user puts them; dialogs over their owner.
            if (!qobject_cast<QDialog*>(w.get())) kavtest::PutOnScreen(w.get(), screen);
            w->show();
            QApplication::processEvents();
            EXPECT_TRUE(available.contains(w->frameGeometry()))
                << w->frameGeometry().width() << " x " << w->frameGeometry().height() << " at " << w->frameGeometry().x()
                << "," << w->frameGeometry().y();
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                if (!b->isVisibleTo(w.get()) || b->text().isEmpty() || InScrollArea(b)) continue;
                const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
                EXPECT_TRUE(available.contains(onScreen)) << "button " << b->text().toStdString();
            }
            w->close();
        }
    }
    kav::SetExpertMode(false);
    kav::Presets().clear();
}
