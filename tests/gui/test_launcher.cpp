/*
 * Checks the start window and the command line that feeds it: clicks on the picture, the choice of
 * window by file extension, start options, the language list and closing. Scripted prompts take
 * the place of the file dialogs and save questions, so each test queues its answers before the
 * step that asks and reads the counters afterwards. A fake loader stands in for the readers where
 * a viewer is opened, which lets the tests use files of one byte. Expert mode, language and
 * working directory belong to the whole process, so the tests that change them also put them back.
 */
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/app/launcher.h"
#include "gui/app/qttranslations.h"
#include "gui/app/startoptions.h"
#include "core/config/expertmode.h"
#include "gui/config/kavsetform.h"
#include "core/text/messages.h"
#include "render/splash.h"
#include "gui/viewer/qumaform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QProcess>
#include <QPushButton>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using kav::StartRoute;
using kav::TKAVsoftF;

namespace {

// The launcher with its picture control sized to w x h.
void SizeImage(TKAVsoftF& f, int w, int h) {
    // Shown before it is resized, so that the layout has given Panel1 its height when the next
    // line adds that height to h.
    f.show();
    f.resize(w, h + f.Panel1->height());
    // The window system may apply a new size later than resize() returns; a position tested before
    // that would be scaled with the old size.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Image1->size() == QSize(w, h); }, 10000)) << "waited in vain";
}

// A launcher whose viewer loads without files.
std::unique_ptr<TKAVsoftF> MakeLauncher(kavtest::FakeLoader& loader, const kav::StartOptions& opt = {}) {
    // The loader is held by reference in the factory and again in the viewer, so it must outlive
    // the launcher: callers declare it first. std::ref also keeps the names in the caller's
    // object, where a copied loader would collect them out of the test's sight.
    auto f = std::make_unique<TKAVsoftF>(opt);
    f->ViewerFactory = [&loader] {
        auto v = std::make_unique<kav::TQUMAForm>();
        v->Loader = std::ref(loader);
        return v;
    };
    return f;
}

}  // namespace

TEST(Launcher, ImageRectIsTestedInPicturePixelsWithInclusiveBounds) {
    TKAVsoftF f;
    struct Case {
        int w, x, y;
        bool hit;
    };
    // At picture size and stretched to twice the width: the area doubles horizontally.
    const Case cases[] = {{1208, 830, 110, true},   {1208, 1052, 330, true},  {1208, 829, 200, false},
                          {1208, 1053, 200, false}, {1208, 900, 331, false},  {2416, 1660, 110, true},
                          {2416, 2104, 330, true},  {2416, 1658, 200, false}, {2416, 2106, 200, false}};
    for (const Case& c : cases) {
        // One launcher is resized from case to case. The height stays that of the picture, so y
        // needs no scaling and only the horizontal bounds move.
        SizeImage(f, c.w, kav::kSplashHeight);
        EXPECT_EQ(f.inImageRect(c.x, c.y, kav::kSplashViewerArea), c.hit) << c.w << " " << c.x << "," << c.y;
    }
}

TEST(Launcher, ReleaseOnTheViewerAreaAsksForAFileAndElsewhereNothing) {
    kavtest::ScriptedPrompts prompts;
    TKAVsoftF f;
    // At the picture's own size a position in the control is also a picture pixel: 829 lies one
    // column left of the area, (1052, 330) is its last corner.
    SizeImage(f, kav::kSplashWidth, kav::kSplashHeight);
    QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, QPoint(829, 200));
    EXPECT_EQ(prompts.openDialogs, 0);
    QTest::mouseRelease(f.Image1, Qt::RightButton, {}, QPoint(1052, 330));  // any button
    // No file name was queued, so the dialog counts as opened but returns nothing, and no viewer
    // is made.
    EXPECT_EQ(prompts.openDialogs, 1);
    QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, QPoint(900, 500));  // the editor's area
    EXPECT_EQ(prompts.openDialogs, 1);
    EXPECT_EQ(f.ViewerForm(), nullptr);  // the dialog was cancelled
}

// A click through the window reaches an area only inside its rectangle of picture pixels: at
// the launcher's own 549 x 335, x = 377 is picture pixel 829.5, one short of the viewer area,
// although the area's button, rounded outward, covers it.
TEST(Launcher, AreasTakeClicksOnlyInsideTheirPictureRectangles) {
    kavtest::ScriptedPrompts prompts;
    TKAVsoftF f;
    SizeImage(f, 549, 335);
    // The clicks below go to the native window, which has to be on the screen before it can pass
    // them on to its child widgets.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, 20000));
    QWindow* window = f.windowHandle();
    // The expected counts run on from case to case. A miss repeats the number before it: (400, 49)
    // lies above the area and leaves 1, while (400, 50) one pixel lower raises it to 2.
    // Horizontally 378 is picture pixel 378 * 1208 / 549 = 831.7 and so inside, and 400 is about
    // 880.
    const struct {
        QPoint at;  // in the picture control
        Qt::MouseButton button;
        int dialogs;  // open dialogs afterwards
    } cases[] = {
        {{377, 100}, Qt::LeftButton, 0}, {{377, 100}, Qt::RightButton, 0}, {{378, 100}, Qt::LeftButton, 1},
        {{400, 49}, Qt::LeftButton, 1},  {{400, 50}, Qt::LeftButton, 2},
    };
    for (const auto& c : cases) {
        // The window expects its own coordinates. Going through it lets Qt find the widget under
        // the mouse, be it an area's button or the picture, as for a real click.
        const QPoint inWindow = f.Image1->mapTo(&f, c.at);
        QTest::mouseClick(window, c.button, {}, inWindow);
        EXPECT_EQ(prompts.openDialogs, c.dialogs) << c.at.x() << "," << c.at.y() << " button " << int(c.button);
    }
}

// startx(1) asks for a file and returns the route taken. Each file holds the same single byte, so
// the name alone can decide between the multi-point window and the viewer.
TEST(Launcher, StartxRoutesByExtension) {
    QTemporaryDir dir;
    kavtest::FakeLoader loader;
    kavtest::ScriptedPrompts prompts;
    auto f = MakeLauncher(loader);
    struct Case {
        const char* name;
        StartRoute route;
    };
    // The extension is compared without regard to case (4pm, 6PM), and PM with nothing before it
    // is no multi-point file but goes to the viewer.
    const Case cases[] = {{"x.4pm", StartRoute::MultiPoint}, {"x.6PM", StartRoute::MultiPoint},
                          {"x.QPM", StartRoute::MultiPoint}, {"x.PM", StartRoute::Viewer},
                          {"x.txt", StartRoute::Viewer},     {"x.krd", StartRoute::Viewer}};
    for (const Case& c : cases) {
        const QString path = kavtest::WriteFile(dir, QString::fromLatin1(c.name), "x");
        // One name is queued per call, because every startx(1) opens the dialog once.
        prompts.openNames.push_back(path);
        EXPECT_EQ(f->startx(1), c.route) << c.name;
    }
    // The viewer got exactly the non-multi-point names, the document among them.
    EXPECT_EQ(loader.names, QStringList({dir.filePath("x.PM"), dir.filePath("x.txt"), dir.filePath("x.krd")}));

    // This file was never written: a chosen name that does not exist starts nothing, just as a
    // mode without a meaning does in the call with 7.
    prompts.openNames.push_back(dir.filePath("missing.txt"));
    EXPECT_EQ(f->startx(1), StartRoute::Nothing);
    EXPECT_EQ(f->startx(7), StartRoute::Nothing);
    f->ViewerForm()->hide();
}

TEST(Launcher, TwoLogsReuseOneViewer) {
    QTemporaryDir dir;
    kavtest::FakeLoader loader;
    kavtest::ScriptedPrompts prompts;
    auto f = MakeLauncher(loader);
    f->OpenChosenFile(kavtest::WriteFile(dir, "a.txt", "x"));
    // Kept to compare with the viewer after the second file; an equal pointer shows that the form
    // was reused and not built anew.
    kav::TQUMAForm* first = f->ViewerForm();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    first->Recording().Modified = true;  // the second file must not silently replace edits
    // "No" drops the edits and lets the second file load. The name checked at the end proves that
    // it really took the place of a.txt.
    prompts.saveAnswers.push_back(kav::kAnswerNo);
    f->OpenChosenFile(kavtest::WriteFile(dir, "b.txt", "x"));
    EXPECT_EQ(f->ViewerForm(), first);
    EXPECT_EQ(prompts.saveQuestions, 1);
    EXPECT_EQ(first->Recording().DocumentFileName, dir.filePath("b.txt"));
    first->hide();
}

TEST(Launcher, VersionLabelClickTurnsExpertModeOn) {
    // Expert mode is not a member of the launcher and outlasts it, so it is set to a known state
    // here and cleared again at the end for the tests that follow.
    kav::SetExpertMode(false);
    TKAVsoftF f;
    EXPECT_EQ(f.VersionsLabel->text(), QStringLiteral("Version: 153"));
    EXPECT_FALSE(kav::ExpertMode());
    QTest::mouseClick(f.VersionsLabel, Qt::LeftButton);
    EXPECT_TRUE(kav::ExpertMode());
    kav::SetExpertMode(false);
}

TEST(Launcher, SeeOptionWithCancelledDialogLeavesLauncherMinimisedWithoutViewer) {
    // Must exist before the launcher: the constructor itself carries out the start options, and
    // with "see" that opens a file dialog.
    kavtest::ScriptedPrompts prompts;
    kav::StartOptions opt;
    opt.see = true;
    TKAVsoftF f(opt);
    EXPECT_EQ(prompts.openDialogs, 1);
    EXPECT_EQ(f.StartMode(), 1);
    EXPECT_TRUE(f.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(f.ViewerForm(), nullptr);

    // "see" is still set from above, so the second launcher gets both options. Its dialog is the
    // second one counted by the same prompts.
    opt.set = true;  // both: the dialog first, then the editor, which wins the start mode
    TKAVsoftF both(opt);
    EXPECT_EQ(prompts.openDialogs, 2);
    EXPECT_EQ(both.StartMode(), 2);
    ASSERT_NE(both.EditorForm(), nullptr);
    EXPECT_TRUE(both.EditorForm()->isVisible());
    kav::TKAVSetF* editor = both.EditorForm();
    // Mode 0 is the way to the editor; with one already open it has to come back as the same
    // object.
    EXPECT_EQ(both.startx(0), StartRoute::Editor);
    EXPECT_EQ(both.EditorForm(), editor);  // reused
}

TEST(Launcher, AFileNamedWithSetIsWhatTheEditorsSaveDialogProposes) {
    // The menu entry of the configuration file type runs "kavsoft --set %f".
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString config = kavtest::WriteFile(dir, "config.kav", QByteArray(16, '\0'));
    // The parser keeps the file name with the option, and the constructor hands it on to the
    // editor it opens, so the form is there without any call to startx.
    kav::StartOptions opt = kav::ParseStartOptions({"--set", config});
    TKAVsoftF f(opt);
    ASSERT_NE(f.EditorForm(), nullptr);
    prompts.saveNames.push_back(QString());  // cancelled: nothing written
    f.EditorForm()->BitBtn2->click();
    // The path given on the command line arrives unchanged as the proposal. No open dialog may
    // have appeared on the way, since --set alone asks for no file.
    EXPECT_EQ(prompts.saveProposals, QStringList{config});
    EXPECT_EQ(prompts.openDialogs, 0);
}

TEST(Launcher, ClosingIsRefusedWhileTheViewerKeepsUnsavedChanges) {
    QTemporaryDir dir;
    kavtest::FakeLoader loader;
    kavtest::ScriptedPrompts prompts;
    auto f = MakeLauncher(loader);
    f->show();
    f->OpenChosenFile(kavtest::WriteFile(dir, "a.txt", "x"));
    f->ViewerForm()->Recording().Modified = true;
    prompts.saveAnswers.push_back(kav::kAnswerCancel);
    // The launcher asks the viewer before it closes. "Cancel" there stops the launcher too and
    // leaves the edits marked, so the next close() asks again and needs an answer of its own.
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(f->ViewerForm()->isVisible());
    prompts.saveAnswers.push_back(kav::kAnswerNo);
    EXPECT_TRUE(f->close());
    EXPECT_FALSE(f->ViewerForm()->isVisible());
}

TEST(StartOptions, LanguageChoiceFilesAndOptions) {
    QTemporaryDir dir;
    // A real file, because the parser drops names that do not exist: the last case passes
    // missing.txt as well and gets only this one back.
    const QString log = kavtest::WriteFile(dir, "a.txt", "x");
    struct Case {
        QStringList args;
        bool see, set;
        QStringList files;
    };
    // "SL" takes the word after it as the language, so neither of the two may turn up among the
    // files or the unknown options. -e and -t are the short forms of --see and --set.
    const Case cases[] = {
        {{"SL", "fr"}, false, false, {}},
        {{"SL", "fr", "-e"}, true, false, {}},
        {{"--set", log}, false, true, {log}},
        {{"-e", "-t"}, true, true, {}},
        {{log, dir.filePath("missing.txt"), "--see"}, true, false, {log}},
    };
    for (const Case& c : cases) {
        const kav::StartOptions o = kav::ParseStartOptions(c.args);
        EXPECT_EQ(o.see, c.see) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.set, c.set) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.files, c.files) << c.args.join(' ').toStdString();
        EXPECT_TRUE(o.unknown.isEmpty());
    }
    // Unknown options are collected without their dashes and do not stop the parsing.
    EXPECT_EQ(kav::ParseStartOptions({"--bogus"}).unknown, QStringList{"bogus"});
    // -s/--settime with a file, with "=", or alone (the save dialog then asks).
    const std::pair<QStringList, QString> settime[] = {{{"-t", "-s", "/m/CONFIG.KAV"}, "/m/CONFIG.KAV"},
                                                       {{"--settime=/m/C.KAV", "-t"}, "/m/C.KAV"},
                                                       {{"-t", "--settime"}, ""},
                                                       {{"-s", "-t"}, ""}};
    // A target is taken only from a word that is not itself an option: in "-s -t" the -t still
    // counts as --set and the target stays empty.
    for (const auto& [args, target] : settime) {
        const kav::StartOptions o = kav::ParseStartOptions(args);
        EXPECT_TRUE(o.settime && o.set) << args.join(' ').toStdString();
        EXPECT_EQ(o.settimeTarget, target) << args.join(' ').toStdString();
        EXPECT_TRUE(o.unknown.isEmpty());
    }
}

TEST(Launcher, LanguageListSetsTheLanguageAndWritesTheLanguageFile) {
    QTemporaryDir dir;
    // The folder is made beforehand, since the language file is to be written into it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Resources")));
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());  // the file lies beside the program, here the working directory
    TKAVsoftF f;
    EXPECT_FALSE(f.SprachCombo->isVisible());
    f.SprachCombo->setCurrentIndex(2);
    // Put back before the checks, so that a failing one cannot leave later tests in a folder that
    // is about to be deleted.
    QDir::setCurrent(before);
    EXPECT_EQ(kav::CurrentLanguage(), kav::LangFrench);
    // Qt's own texts change with it when its translations are installed.
    if (QFile::exists(kav::QtTranslationsFolder() + QStringLiteral("/qtbase_fr.qm"))) {
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Oui"));
    }
    // The language and Qt's translation are two separate settings of the process; both go back to
    // English for the tests that follow.
    kav::SetCurrentLanguage(kav::LangEnglish);
    kav::InstallQtTranslations(kav::LangEnglish);
    QFile file(dir.filePath(QStringLiteral("Resources/sprache.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("fr\n"));
}

#ifdef KAV_GUI_PATH
// --help and --version answer on the terminal with no display at all (no X, no offscreen platform).
TEST(StartOptions, HelpAndVersionNeedNoDisplay) {
    // A changed copy for the child process alone; the test program keeps its own display settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    const std::pair<QStringList, const char*> cases[] = {{{"--help"}, "Usage: kavsoft"},
                                                         {{"-h"}, "--settime"},
                                                         {{"SL", "de", "--version"}, "kavsoft 153"},
                                                         {{"-v"}, "kavsoft "}};
    for (const auto& [args, expected] : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KAV_GUI_PATH), args);
        ASSERT_TRUE(p.waitForFinished(30000)) << args.join(' ').toStdString();
        // A Qt program that starts its GUI without a display aborts, which would show here as a
        // crash and not as an exit code.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().contains(expected)) << args.join(' ').toStdString();
    }
}
#endif
