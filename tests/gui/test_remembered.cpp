/*
 * Checks what the GUI keeps from one session to the next: the recent files, the folders its
 * dialogs start in, and the viewer's size and splitter. The first test works on the list class
 * alone. The other two drive whole forms and play a restart by destroying one form and building
 * another in the same process, so only stored settings can carry over. A fake loader records the
 * names it is asked to load, and scripted prompts stand in for the dialogs. Their answers must be
 * queued before the call that opens the dialog, and an empty queue counts as a cancel.
 */
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/app/launcher.h"
#include "gui/app/remembered.h"
#include "gui/viewer/qumaform.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using kav::TQUMAForm;
using kav::TRecentFiles;

namespace {

// Both ends are included: 3 to 5 gives f3, f4 and f5. Only paths are built here; no file is
// created.
QStringList Names(int from, int to, const QString& dir) {
    QStringList names;
    for (int i = from; i <= to; ++i) names << QDir(dir).filePath(QStringLiteral("f%1.txt").arg(i));
    return names;
}

// Reads the path in each action's data rather than its label, so the tests do not depend on how
// the menu words an entry.
QStringList RecentMenuEntries(const TQUMAForm& v) {
    QStringList entries;
    for (const QAction* a : kavtest::W(v).M_Recent->actions()) entries << a->data().toString();
    return entries;
}

// ADD_FAILURE records the failure but does not leave the function, hence the explicit return after
// it.
QAction* RecentMenuAction(const TQUMAForm& v, const QString& name) {
    for (QAction* a : kavtest::W(v).M_Recent->actions())
        if (a->data().toString() == name) return a;
    ADD_FAILURE() << "no recent-files entry for " << qPrintable(name);
    return nullptr;
}

std::unique_ptr<TQUMAForm> MakeViewer(kavtest::FakeLoader& loader) {
    auto v = std::make_unique<TQUMAForm>();
    // The loader is held by reference, so the test sees the names recorded through the viewer. It
    // must therefore outlive the viewer.
    v->Loader = std::ref(loader);
    // A save that writes the file, so that it can be reopened.
    v->Saver = [](kav::TRecording& rec, const kav::SaveProgress&) {
        QFile f(rec.DocumentFileName);
        // EXPECT, not ASSERT: the lambda returns a value, and ASSERT can only be used where the
        // return type is void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return kav::SaveOutcome::Saved;
    };
    return v;
}

}  // namespace

TEST(RecentFiles, MostRecentFirstOncePerFileAtMostEight) {
    QTemporaryDir dir;
    const QString d = QFileInfo(dir.path()).canonicalFilePath();  // /tmp may itself be a link
    for (const QString& n : Names(1, 10, d)) kavtest::WriteFile(dir, QFileInfo(n).fileName(), "x");
    ASSERT_TRUE(QFile::link(QDir(d).filePath("f1.txt"), QDir(d).filePath("link.txt")));

    TRecentFiles list;
    for (const QString& n : Names(1, 10, d)) list.Push(n);
    QStringList expected = Names(3, 10, d);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(list.Entries(), expected);  // f10 ... f3: the two oldest went

    // The same file under another spelling or through a link moves up instead of doubling.
    list.Push(d + QStringLiteral("/./f5.txt"));
    // The link leads to f1, which had already fallen off the list. It comes in under its real name
    // on top of f5, and f3, now the oldest, drops out to keep the size at eight.
    list.Push(QDir(d).filePath("link.txt"));
    EXPECT_EQ(list.Entries().size(), TRecentFiles::kMax);
    EXPECT_EQ(list.Entries().mid(0, 3),
              QStringList({QDir(d).filePath("f1.txt"), QDir(d).filePath("f5.txt"), QDir(d).filePath("f10.txt")}));
    // Pushing the entry that is already on top must change nothing.
    list.Push(QDir(d).filePath("f1.txt"));
    EXPECT_EQ(list.Entries().count(QDir(d).filePath("f1.txt")), 1);

    // Only a file that is gone is dropped.
    EXPECT_FALSE(list.DropIfMissing(QDir(d).filePath("f5.txt")));
    ASSERT_TRUE(QFile::remove(QDir(d).filePath("f5.txt")));
    EXPECT_TRUE(list.DropIfMissing(QDir(d).filePath("f5.txt")));
    EXPECT_FALSE(list.Entries().contains(QDir(d).filePath("f5.txt")));
    EXPECT_EQ(list.Entries().size(), TRecentFiles::kMax - 1);

    // A stored list is taken as it is, cleaned of doubles and cut to eight.
    const TRecentFiles stored(Names(1, 4, d) + Names(1, 10, d));
    // Fourteen names go in; the second f1 to f4 are doubles, and the cut after eight leaves f1 to
    // f8 in their given order. f5 was deleted above and still stays, so a stored list is not
    // checked against the disk.
    EXPECT_EQ(stored.Entries(), Names(1, 4, d) + Names(5, 8, d));
}

TEST(Remembered, RecentFilesFoldersAndLayoutSurviveARestartOfTheViewer) {
    QTemporaryDir dir;
    const QString d = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(d).mkpath(QStringLiteral("logs")) && QDir(d).mkpath(QStringLiteral("out")));
    const QString logs = QDir(d).filePath("logs"), out = QDir(d).filePath("out");
    const QString a = kavtest::WriteFile(dir, "logs/a.txt", "x"), b = kavtest::WriteFile(dir, "logs/b.txt", "x");
    const QString saved = QDir(out).filePath("c.txt");
    kavtest::FakeLoader loader;
    kavtest::ScriptedPrompts prompts;

    QRect geometry;
    QList<int> splitterSizes;
    {
        auto v = MakeViewer(loader);
        // This needs a store without recent files at the start of the test.
        EXPECT_TRUE(RecentMenuEntries(*v).isEmpty());
        EXPECT_FALSE(kavtest::W(*v).M_Recent->isEnabled());
        prompts.openNames = {a, b};
        v->File_OpenClick();
        v->File_OpenClick();
        prompts.saveNames.push_back(saved);
        v->A_SaveAsExecute();
        // Nothing was remembered yet: both dialogs started in the working directory.
        EXPECT_EQ(prompts.openDirs, QStringList({QString(), logs}));
        EXPECT_EQ(prompts.saveDirs, QStringList{QString()});
        // Saving under a new name puts that file in the list as well, above the two that were
        // opened.
        EXPECT_EQ(RecentMenuEntries(*v), QStringList({saved, b, a}));

        v->show();
        // Inside the offscreen screen (800×600): a remembered geometry is fitted to its screen.
        v->setGeometry(40, 50, 720, 520);
        kavtest::W(*v).Splitter1->setSizes({300, 420});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get(), 20000));
        // The sizes are read back once the window is exposed instead of being taken from the
        // values set above, since the layout may have adjusted them.
        geometry = v->geometry();
        splitterSizes = kavtest::W(*v).Splitter1->sizes();
        EXPECT_TRUE(v->close());
    }

    auto v = MakeViewer(loader);
    EXPECT_EQ(RecentMenuEntries(*v), QStringList({saved, b, a}));
    v->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get(), 20000));
    // Only the size is compared; the window's position is left unchecked.
    EXPECT_EQ(v->geometry().size(), geometry.size());
    EXPECT_EQ(kavtest::W(*v).Splitter1->sizes(), splitterSizes);
    // Cleared so that the checks below see just the folders offered to the second viewer.
    prompts.openDirs.clear();
    prompts.saveDirs.clear();
    v->File_OpenClick();  // cancelled
    prompts.saveNames.push_back(saved);
    v->A_SaveAsExecute();
    EXPECT_EQ(prompts.openDirs, QStringList{logs});
    // Opening and saving remember separate folders: the open dialog got logs, the save dialog gets
    // out.
    EXPECT_EQ(prompts.saveDirs, QStringList{out});

    // A file that has gone is dropped with a message naming it; nothing is loaded.
    ASSERT_TRUE(QFile::remove(b));
    // Emptied first, so that a name found afterwards could only come from the menu entry.
    loader.names.clear();
    RecentMenuAction(*v, b)->trigger();
    EXPECT_TRUE(loader.names.isEmpty());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().contains(b)) << qPrintable(prompts.messages.first());
    EXPECT_EQ(RecentMenuEntries(*v), QStringList({saved, a}));

    // An entry opens as File/Open does: the save prompt first, then the file moves to the top.
    v->Recording().Modified = true;
    prompts.saveAnswers.push_back(kav::kAnswerNo);
    RecentMenuAction(*v, a)->trigger();
    // The count covers the whole test, so none of the earlier opens, nor the close, asked about
    // saving.
    EXPECT_EQ(prompts.saveQuestions, 1);
    EXPECT_EQ(loader.names, QStringList{a});
    EXPECT_EQ(RecentMenuEntries(*v), QStringList({a, saved}));
    // Still the single message about the missing b; opening a added none.
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST(Remembered, TheLauncherDialogHasItsOwnFolder) {
    QTemporaryDir dir;
    const QString d = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(d).mkpath(QStringLiteral("card")));
    const QString log = kavtest::WriteFile(dir, "card/x.txt", "x");
    // Just the folder part counts, so the file need not exist. This gives the viewer's dialog a
    // folder that the launcher must neither use nor overwrite.
    kav::RememberDirectoryOf(kav::kDirViewerOpen, QDir(d).filePath("elsewhere.txt"));
    kavtest::FakeLoader loader;
    kavtest::ScriptedPrompts prompts;
    {
        kav::TKAVsoftF f;
        f.ViewerFactory = [&loader] { return MakeViewer(loader); };
        prompts.openNames.push_back(log);
        f.startx(1);
        f.ViewerForm()->hide();
    }
    kav::TKAVsoftF f;
    f.startx(1);  // cancelled
    // The first launcher dialog gets no folder although the viewer's is set; the second gets the
    // folder of the log opened through the first.
    EXPECT_EQ(prompts.openDirs, QStringList({QString(), QDir(d).filePath("card")}));
    EXPECT_EQ(kav::RememberedDirectory(kav::kDirViewerOpen), d);
    // A remembered folder that is gone is not offered.
    ASSERT_TRUE(QDir(QDir(d).filePath("card")).removeRecursively());
    EXPECT_EQ(kav::RememberedDirectory(kav::kDirLauncherOpen), QString());
}
