/*
 * Drives the viewer window through its actions, menus, key presses, mouse clicks and drops, and
 * checks what the recording, the view state and the channel tree then hold. Recordings get in by
 * two ways: filled directly by a helper that also rebuilds the tree, or through LoadFile with the
 * window's Loader replaced by a stub; saving likewise goes to a stubbed Saver. Questions and
 * messages go to a scripted prompt object, so answers have to be queued before the step that asks
 * for them. Several tests carry the window's state from one step to the next, so their blocks
 * cannot be reordered. Painting is deferred, which is why some tests run the event loop and others
 * look at the pending flag.
 */
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/app/mnemonics.h"
#include "gui/app/progressform.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/neupaintbox.h"
#include "gui/viewer/qumaform.h"
#include "gui/viewer/statusbox.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLayout>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using kav::TQUMAForm;

namespace {

// Finds an action by its object name. A missing one is recorded as a failure without ending the
// test and null is returned, so a caller must check the pointer before using it.
QAction* Action(TQUMAForm& v, const char* name) {
    auto* a = v.findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
}

// Fills the window's own recording and view in place, without LoadFile or the Loader. The tree is
// not told of that, so it has to be rebuilt here before ChannelNode can give a test the new
// channels' nodes.
void Load(TQUMAForm& v, int channels, int samples, const QString& codes = QStringLiteral("BEU")) {
    kavtest::FillRecording(v.Recording(), v.View(), channels, samples, codes);
    v.RebuildChannelTree();
}

}  // namespace

TEST(Viewer, ActionsStartWithTheirCaptionsKeysAndStates) {
    TQUMAForm v;
    struct Case {
        const char* name;
        const char* caption;
        bool visible, enabled, checked;
    };
    // The enabled column counts just for visible actions, as the check below combines it with
    // visible: A_Print has enabled true but visible false, so it is expected to be disabled.
    const Case cases[] = {
        {"A_Open", "Open...", true, true, false},
        {"A_Save", "Save", true, false, false},
        {"A_SaveAs", "Save as...", true, false, false},
        {"A_Print", "Drucken", false, true, false},
        {"A_Zoom_p", "Zoom +", true, true, false},
        {"A_SK_Auto", "Auto", true, true, true},
        {"A_SK_Manu", "Manual...", true, true, false},
        {"A_Edge", "Edge Display", true, true, false},
        {"A_Flankenkrit", "Set edge criteria...", true, false, false},
        {"A_Findoddities", "Mark oddities", false, true, false},
        {"A_FindEdges", "Flankenbetrachtungen...", false, true, false},
        {"A_KMLerzeugen", "(KML-Datei erzeugen)", false, true, false},
        {"A_GSMeinlesen", "A_GSMeinlesen", false, true, false},
        {"A_KEinheit", "Convert units...", false, true, false},
        {"A_HFumrechnen", "Select HF unit", false, true, false},
        {"A_TeslaGaus", "nT -> mG", true, true, false},
        {"A_Play", "Play", false, true, false},
        {"A_Quit", "Quit", true, true, false},
    };
    for (const Case& c : cases) {
        QAction* a = Action(v, c.name);
        // The fatal form leaves the test here on a null action; the lines below dereference it.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(kav::WithoutMnemonic(a->text()), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(a->isVisible(), c.visible) << c.name;
        EXPECT_EQ(a->isEnabled(), c.enabled && c.visible) << c.name;  // hidden actions are off
        EXPECT_EQ(a->isChecked(), c.checked) << c.name;
    }
    EXPECT_EQ(kavtest::W(v).A_Open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(kavtest::W(v).A_Save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(kavtest::W(v).A_Zoom_p->shortcuts().contains(QKeySequence(Qt::Key_PageUp)));
    EXPECT_TRUE(kavtest::W(v).A_Zoom_m->shortcuts().contains(QKeySequence(Qt::Key_PageDown)));
    EXPECT_EQ(kavtest::W(v).A_Viewall->shortcut(), QKeySequence(Qt::Key_A));
    EXPECT_EQ(kavtest::W(v).A_SK_Auto->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_A));
    EXPECT_EQ(kavtest::W(v).A_Comment->shortcut(), QKeySequence(Qt::Key_K));
    // Auto and Manual share one exclusive group, so checking one unchecks the other; the manual
    // scale test relies on this when it looks at one of the two.
    EXPECT_EQ(kavtest::W(v).A_SK_Auto->actionGroup(), kavtest::W(v).A_SK_Manu->actionGroup());
    EXPECT_TRUE(kavtest::W(v).A_SK_Auto->actionGroup()->isExclusive());
}

TEST(Viewer, StartsEmptyWithTheFixedPaletteAndOneEmptyComment) {
    TQUMAForm v;
    const kav::TRecording& r = v.Recording();
    const kav::TViewState& view = v.View();
    EXPECT_EQ(view.SelectedChannel, -1);
    // ViewTo is the last sample shown, inclusive, so 0 to -1 is the empty range; 500 samples shown
    // whole would be 0 to 499.
    EXPECT_EQ(view.ManualTop, -1);
    EXPECT_EQ(view.ViewFrom, 0);
    EXPECT_EQ(view.ViewTo, -1);
    ASSERT_EQ(r.Comments.size(), 1);
    EXPECT_TRUE(r.Comments[0].Text().isEmpty());
    EXPECT_EQ(view.ChannelPalette[3], kav::RGB(255, 128, 0));
    EXPECT_FALSE(r.Modified);
    EXPECT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 0);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("KAVsee[*]"));

    // The empty graph is a white field crossed by an X.
    v.resize(800, 500);
    v.show();
    // Draws at once instead of asking for a later repaint, so the bitmap can be read on the next
    // lines without running the event loop.
    v.RepaintGraph_();
    const QImage& img = kavtest::W(v).GraphPaintbox->Bitmap;
    const QSize s = kavtest::W(v).GraphPaintbox->BitmapSize();
    EXPECT_EQ(s, kavtest::W(v).GraphPaintbox->size());
    // The corner lies on a stroke of the X and is black. Half way along the top, two rows down,
    // both diagonals are far away, so the field's white shows.
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(img.width() / 2, 2)), QColor(Qt::white));
}

// Goes through four closes of one window: cancelled, saved with an error, saved, and discarded.
// Each asks once, which gives the four questions counted at the end, and two of them reach the
// Saver.
TEST(Viewer, CloseWithUnsavedChangesFollowsTheAnswer) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Load(v, 2, 50);
    v.show();
    v.Recording().Modified = true;

    // The answer has to be in the queue before close(), which asks during the call.
    prompts.saveAnswers.push_back(kav::kAnswerCancel);
    EXPECT_FALSE(v.close());
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(v.Recording().ChannelCount(), 2);
    EXPECT_TRUE(v.Recording().Modified);

    // Save that fails keeps the window and the data.
    int saves = 0;
    // The return type is written out because the body only throws; without it the lambda would
    // return void and not fit the Saver.
    v.Saver = [&saves](kav::TRecording&, const kav::SaveProgress&) -> kav::SaveOutcome {
        ++saves;
        throw kav::KavError(QStringLiteral("disk full"));
    };
    prompts.saveAnswers.push_back(kav::kAnswerYes);
    EXPECT_FALSE(v.close());
    EXPECT_EQ(saves, 1);
    // value(0) gives an empty string if no message came, so the comparison fails cleanly where an
    // index into an empty list would not.
    EXPECT_EQ(prompts.messages.value(0), QStringLiteral("disk full"));
    EXPECT_TRUE(v.isVisible());

    v.Saver = [&saves](kav::TRecording& rec, const kav::SaveProgress&) {
        ++saves;
        // The stub clears the flag itself, as it stands in for the whole save. The flag is set
        // again below so that the last close has something to ask about.
        rec.Modified = false;
        return kav::SaveOutcome::Saved;
    };
    prompts.saveAnswers.push_back(kav::kAnswerYes);
    EXPECT_TRUE(v.close());
    EXPECT_EQ(saves, 2);

    // Closing has hidden the window but not destroyed it, so the same object is shown again for
    // the last answer.
    v.show();
    v.Recording().Modified = true;
    prompts.saveAnswers.push_back(kav::kAnswerNo);
    EXPECT_TRUE(v.close());
    EXPECT_EQ(prompts.saveQuestions, 4);
}

// Loads four times into one window with a different loader result each time: success, success with
// warnings, an invalid file, and an exception. The later checks depend on the two channels that
// the earlier loads left.
TEST(Viewer, LoadOutcomesReachTheWindow) {
    QTemporaryDir dir;
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    kavtest::FakeLoader loader;
    // Passed by reference so that the window calls this very object; a copy would keep its record
    // of calls to itself.
    v.Loader = std::ref(loader);
    const QString good = kavtest::WriteFile(dir, "good.txt", "x");

    v.LoadFile(good);
    EXPECT_TRUE(kavtest::W(v).A_Save->isEnabled());
    EXPECT_TRUE(kavtest::W(v).A_SaveAs->isEnabled());
    EXPECT_EQ(v.windowTitle(), QStringLiteral("KAV: ") + good + QStringLiteral("[*]"));
    EXPECT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 2);
    // No events have run since the load, so the repaint it asked for is still waiting.
    EXPECT_TRUE(v.RepaintPending());

    // What the load left out is shown after the recording is.
    v.Loader = [&loader](kav::TRecording& rec, const QString& name, const kav::LoadProgress& progress) {
        // Lets the fake loader fill the recording and then adds two warnings to its result. The
        // window joins them with a blank line into a single message.
        kav::LoadResult r = loader(rec, name, progress);
        r.warnings = QStringList{QStringLiteral("one"), QStringLiteral("two")};
        return r;
    };
    v.LoadFile(good);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("one\r\n\r\ntwo")});
    EXPECT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 2);
    // Emptied so that the next comparison with a whole list sees just the message of the next
    // load.
    prompts.messages.clear();

    // An invalid file leaves the previous recording.
    v.Loader = [](kav::TRecording&, const QString&, const kav::LoadProgress&) {
        // Reports the failure in its result and leaves the recording alone, so the two channels of
        // the load before must still be there and Save must stay enabled.
        return kav::LoadResult{kav::LoadOutcome::InvalidFile, QStringLiteral("Invalid file")};
    };
    v.LoadFile(good);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Invalid file")});
    EXPECT_EQ(v.Recording().ChannelCount(), 2);
    EXPECT_TRUE(kavtest::W(v).A_Save->isEnabled());

    // A read error empties the recording, and Save cannot write the empty one over the file.
    v.Loader = [](kav::TRecording& rec, const QString&, const kav::LoadProgress&) -> kav::LoadResult {
        // Empties the recording before it throws, like a reader that fails after it has begun. The
        // window then has to rebuild the tree to no nodes and switch both save actions off.
        rec.ClearChannels();
        rec.TimeAxis.clear();
        throw kav::KavError(QStringLiteral("bad date\r\n12\r\n05.13.2012"));
    };
    v.LoadFile(good);
    // The list still holds the message of the invalid file, so the newest entry is compared.
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("bad date\r\n12\r\n05.13.2012"));
    EXPECT_EQ(v.Recording().ChannelCount(), 0);
    EXPECT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 0);
    EXPECT_FALSE(kavtest::W(v).A_Save->isEnabled());
    EXPECT_FALSE(kavtest::W(v).A_SaveAs->isEnabled());
}

// The checks run inside the loader, while the outer LoadFile is still on the stack; that is the
// moment when a close or a second load could disturb the recording being filled.
TEST(Viewer, WhileLoadingAProgressWindowShowsAndNothingElseStarts) {
    QTemporaryDir dir;
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    v.show();
    const QString name = kavtest::WriteFile(dir, "a.txt", "x");
    int calls = 0;
    v.Loader = [&](kav::TRecording& rec, const QString& n, const kav::LoadProgress& progress) {
        ++calls;
        progress.begin(QStringLiteral("Loading"), QStringLiteral("Loading ") + n);
        progress.update(0.5);
        auto* form = v.findChild<kav::TProgressForm*>();
        // Tests the pointer first, so a missing progress window is a failed check and not a crash
        // inside the loader.
        EXPECT_TRUE(form && form->isVisible());
        EXPECT_EQ(form ? form->windowTitle() : QString(), QStringLiteral("Loading"));
        EXPECT_FALSE(v.close());     // closing waits until the file is in
        // Must return without calling the loader. If it did call it, this lambda would enter
        // itself again, and the count of 1 checked after the load would not hold.
        v.LoadFile(n);               // and so does a second load
        kav::TViewState readerView;  // a reader holds no view
        kavtest::FillRecording(rec, readerView, 2, 5000);
        return kav::LoadResult{};
    };
    v.LoadFile(name);
    EXPECT_EQ(calls, 1);
    // What was read is prepared for this window: statistics of every channel for its graph.
    const kav::TKanal& k = *v.Recording().Channel(1);
    // The lookup uses parameters built from the current view and the graph's width, so it finds an
    // entry only if the load prepared the statistics for just these. The width is raised to at
    // least 1, here and in the check of MarkSlots.
    const auto kept = v.StatsCache().Cached(
        k, kav::ViewStatParams(k, v.View(), std::max(1, kavtest::W(v).GraphPaintbox->width())));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->Valid);
    EXPECT_EQ(kept->Stats.Params.MarkSlots, std::max(1, kavtest::W(v).GraphPaintbox->width()));
    // The progress window is gone as soon as LoadFile returns, not merely hidden, since the search
    // would find a hidden child too.
    EXPECT_EQ(v.findChild<kav::TProgressForm*>(), nullptr);
    EXPECT_TRUE(v.isVisible());
}

TEST(Viewer, DroppedFileOpensAsFileOpenWould) {
    QTemporaryDir dir;
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    kavtest::FakeLoader loader;
    v.Loader = std::ref(loader);
    v.show();
    // Unsaved changes make the drop go through the save question, as File/Open does; the answer No
    // lets the file replace the recording.
    v.Recording().Modified = true;
    prompts.saveAnswers.push_back(kav::kAnswerNo);
    const QString name = kavtest::WriteFile(dir, "dropped.txt", "x");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(name)});
    // Qt delivers a drop only to a window that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(600, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(600, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v, &drop);
    // The file need not be loaded when the drop event returns, so the event loop runs until the
    // loader has seen the name, for up to ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loader.names == QStringList{name}; }, 10000)) << "waited in vain";
    EXPECT_EQ(prompts.saveQuestions, 1);
}

TEST(Viewer, FileOpenAsksBeforeReplacingAndTakesCommandLineFilesOnce) {
    QTemporaryDir dir;
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    kavtest::FakeLoader loader;
    v.Loader = std::ref(loader);
    const QString a = kavtest::WriteFile(dir, "a.txt", "x");
    const QString b = kavtest::WriteFile(dir, "b.txt", "x");
    // Two names are given, and the first click takes the last one, b. The other is not kept for
    // later: the third click shows the dialog, and a is loaded only because the dialog's scripted
    // answer names it.
    v.SetCommandLineFiles({a, b});

    v.File_OpenClick();  // the last command-line file, no dialog
    EXPECT_EQ(loader.names, QStringList{b});
    EXPECT_EQ(prompts.openDialogs, 0);

    v.Recording().Modified = true;
    prompts.saveAnswers.push_back(kav::kAnswerCancel);
    v.File_OpenClick();  // cancelled at the prompt: nothing asked, nothing loaded
    EXPECT_EQ(prompts.openDialogs, 0);
    EXPECT_EQ(loader.names.size(), 1);

    prompts.saveAnswers.push_back(kav::kAnswerNo);
    prompts.openNames.push_back(a);
    v.File_OpenClick();
    EXPECT_EQ(prompts.openTitles, QStringList{QStringLiteral("Open existing file")});
    EXPECT_EQ(loader.names, QStringList({b, a}));

    prompts.openNames.push_back(dir.filePath("gone.txt"));  // a missing file does nothing
    v.File_OpenClick();
    EXPECT_EQ(loader.names.size(), 2);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// The stub reads the name from the recording, so the check holds only if the window stores the
// chosen name there before it calls the Saver. The stub itself writes nothing.
TEST(Viewer, SaveAsTakesTheNameAndSaves) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Load(v, 2, 50);
    QString savedAs;
    v.Saver = [&savedAs](kav::TRecording& rec, const kav::SaveProgress&) {
        savedAs = rec.DocumentFileName;
        return kav::SaveOutcome::Saved;
    };
    prompts.saveNames.push_back(QStringLiteral("/tmp/neu.txt"));
    v.A_SaveAsExecute();
    EXPECT_EQ(savedAs, QStringLiteral("/tmp/neu.txt"));
    EXPECT_EQ(v.windowTitle(), QStringLiteral("KAV: /tmp/neu.txt[*]"));
}

// The graph's cursor keys act wherever the keyboard is but in the channel tree, whose cursor keys
// move between and show channels.
TEST(Viewer, CursorKeysMoveTheGraphExceptInTheChannelTree) {
    TQUMAForm v;
    Load(v, 3, 50);
    v.show();
    // The spies count triggers of the actions, not changes of the view, so a key counts even where
    // the graph can move no further.
    QSignalSpy left(kavtest::W(v).A_Left, &QAction::triggered), right(kavtest::W(v).A_Right, &QAction::triggered),
        in(kavtest::W(v).A_Zoom_p, &QAction::triggered), out(kavtest::W(v).A_Zoom_m, &QAction::triggered);
    // Each of the two widgets gets one Left, one Right, one Up and two Downs, which makes 2, 2, 2
    // and 4. The uneven count for Down would show zoom in and zoom out being swapped.
    for (QWidget* w : {static_cast<QWidget*>(kavtest::W(v).GraphPaintbox), static_cast<QWidget*>(kavtest::W(v).StatusBox)}) {
        QTest::keyClick(w, Qt::Key_Left);
        QTest::keyClick(w, Qt::Key_Right);
        QTest::keyClick(w, Qt::Key_Up);
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Down);
    }
    EXPECT_EQ(left.count(), 2);
    EXPECT_EQ(right.count(), 2);
    EXPECT_EQ(in.count(), 2);
    EXPECT_EQ(out.count(), 4);

    kavtest::W(v).ChannelTree->setFocus();
    kavtest::W(v).ChannelTree->setCurrentItem(v.ChannelNode(0));
    // Down and Up lead back to the first node, Left collapses it and Right expands it again, so
    // the node ends as it began. The four counters must still add up to 2 + 2 + 2 + 4 = 10.
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Down);
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Up);
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Left);
    QTest::keyClick(kavtest::W(v).ChannelTree, Qt::Key_Right);
    EXPECT_EQ(left.count() + right.count() + in.count() + out.count(), 10);
    EXPECT_EQ(kavtest::W(v).ChannelTree->currentItem(), v.ChannelNode(0));
    EXPECT_TRUE(v.ChannelNode(0)->isExpanded());
}

// Alt gives the keys to the menu bar: cursor down then opens the File menu and leaves the view.
TEST(Viewer, KeysForTheMenuBarDoNotMoveTheGraph) {
    TQUMAForm v;
    Load(v, 3, 500);
    v.show();
    QApplication::setActiveWindow(&v);
    // Focus and the menu bar's handling of Alt need an active window, so the test stops here if it
    // does not become one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v, 20000));
    kavtest::W(v).GraphPaintbox->setFocus();
    // Keys are sent to the window and not to a widget, so that Qt itself decides whether the
    // graph, the menu bar or an open menu receives them.
    QWindow* window = v.windowHandle();
    QTest::keyClick(window, Qt::Key_Up);  // zoomed in, so that zooming out would show
    const int from = v.View().ViewFrom, to = v.View().ViewTo;
    // All 500 samples span 0 to 499, a difference of 499. Anything smaller proves that the zoom
    // took effect, without which an unwanted zoom out below could not be seen.
    ASSERT_LT(to - from, 499);

    // Alt pressed and released with no other key between is what moves the focus to the menu bar.
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(window, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(v.menuBar()->hasFocus()) << "Alt did not activate the menu bar";
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_TRUE(kavtest::W(v).M_Datei->isVisible());
    QTest::keyClick(window, Qt::Key_Down);  // within the open menu
    EXPECT_EQ(v.View().ViewFrom, from);
    EXPECT_EQ(v.View().ViewTo, to);
    // One Escape closes the open menu and the next leaves the menu bar. The menu is then closed
    // explicitly as well, so that it cannot take the key meant for the graph.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Escape);
    kavtest::W(v).M_Datei->close();

    // Back on the graph, the same key zooms out.
    kavtest::W(v).GraphPaintbox->setFocus();
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_GT(v.View().ViewTo - v.View().ViewFrom, to - from);
}

TEST(Viewer, ManualScaleTakesAnIntegerAndKeepsTheScaleOtherwise) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Load(v, 2, 50);
    // With automatic scaling the dialog proposes the graph's current top, so this value is
    // expected back as the text "20".
    v.GraphPaint().YTop = 20;

    QString proposed;
    // The handler plays the input dialog: it receives the proposed text, may overwrite it, and
    // returns true for OK or false for Cancel.
    prompts.inputs.push_back([&proposed](QString& t) {
        proposed = t;
        t = QStringLiteral("abc");
        return true;
    });
    kavtest::W(v).A_SK_Manu->trigger();
    EXPECT_EQ(proposed, QStringLiteral("20"));
    EXPECT_EQ(v.View().ManualTop, -1);
    // Triggering Manual would leave it checked in the exclusive group, so after unusable text the
    // check mark has to be back on Auto, in step with ManualTop still at -1.
    EXPECT_TRUE(kavtest::W(v).A_SK_Auto->isChecked());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("abc")));

    prompts.inputs.push_back([](QString& t) {
        // The blanks around the number are accepted and ignored.
        t = QStringLiteral(" 300 ");
        return true;
    });
    kavtest::W(v).A_SK_Manu->trigger();
    EXPECT_EQ(v.View().ManualTop, 300);
    EXPECT_TRUE(kavtest::W(v).A_SK_Manu->isChecked());

    // A manual top is now set, so the proposal is 300 and no longer the graph's 20.
    prompts.inputs.push_back([&proposed](QString& t) {  // cancelled: the proposal is taken
        proposed = t;
        return false;
    });
    kavtest::W(v).A_SK_Manu->trigger();
    EXPECT_EQ(proposed, QStringLiteral("300"));
    EXPECT_EQ(v.View().ManualTop, 300);

    kavtest::W(v).A_SK_Auto->trigger();
    EXPECT_EQ(v.View().ManualTop, -1);
    EXPECT_TRUE(kavtest::W(v).A_SK_Auto->isChecked());
}

TEST(Viewer, ChannelMenuOffersTheConversionsOfTheSelectedUnit) {
    TQUMAForm v;
    Load(v, 3, 20, QStringLiteral("bUE"));
    struct Case {
        int channel;
        bool tesla, hf, units;
    };
    // The codes "bUE" give one channel for each case: channel 0 offers the tesla and the unit
    // conversion, channel 1 just the HF one, and channel 2 just the unit one.
    const Case cases[] = {{0, true, false, true}, {1, false, true, false}, {2, false, false, true}};
    for (const Case& c : cases) {
        v.View().SelectedChannel = c.channel;
        // Visibility is worked out when the menu is about to show. Emitting the signal runs that
        // code without opening a menu that would grab the mouse and keyboard.
        Q_EMIT kavtest::W(v).M_Kanal->aboutToShow();
        EXPECT_EQ(kavtest::W(v).A_TeslaGaus->isVisible(), c.tesla) << c.channel;
        EXPECT_EQ(kavtest::W(v).A_HFumrechnen->isVisible(), c.hf) << c.channel;
        EXPECT_EQ(kavtest::W(v).A_KEinheit->isVisible(), c.units) << c.channel;
    }
    // The last case left channel 2 selected with the unit conversion visible, so that is the state
    // that must survive.
    v.View().SelectedChannel = -1;  // nothing selected: visibility stays
    Q_EMIT kavtest::W(v).PopupMenu2->aboutToShow();
    EXPECT_TRUE(kavtest::W(v).A_KEinheit->isVisible());
}

// The first panel is 200 wide, the other two share the rest equally; the bar never asks for more
// than its first panel and its spacing, however wide it was before.
TEST(Viewer, StatusBarPanelsShareTheWidthBeyondTheFirst) {
    TQUMAForm v;
    EXPECT_FALSE(kavtest::W(v).StatusBar1->isVisible());
    v.show();
    kavtest::W(v).StatusBar1->show();
    // Going from 1400 down to 500 shows whether the bar can shrink again after it has been wide.
    for (int width : {600, 1400, 500}) {
        kavtest::W(v).StatusBar1->resize(width, 21);
        // Applies the new width to the panels now; otherwise the layout would wait for a later
        // event and the old widths would be measured.
        kavtest::W(v).StatusBar1->layout()->activate();
        EXPECT_EQ(kavtest::W(v).StatusPanels[0]->width(), 200) << width;
        EXPECT_LE(std::abs(kavtest::W(v).StatusPanels[1]->width() - kavtest::W(v).StatusPanels[2]->width()), 1) << width;
        // At 600 the panels are expected near (600 - 200) / 2 = 200, at 1400 near 600 and at 500
        // near 150; the 8 pixels leave room for spacing and margins.
        EXPECT_NEAR(kavtest::W(v).StatusPanels[1]->width(), (width - 200) / 2, 8) << width;
        EXPECT_LT(kavtest::W(v).StatusBar1->minimumSizeHint().width(), 220) << width;
    }
}

TEST(Viewer, RepaintRequestsAreCoalesced) {
    TQUMAForm v;
    Load(v, 2, 50);
    v.show();
    QTest::qWait(1);
    v.RepaintGraph();
    v.RepaintGraph();
    // Checked before any event can run, so the request is still open. The wait below then runs the
    // event loop until the repaint has been done.
    EXPECT_TRUE(v.RepaintPending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !v.RepaintPending(); }, 10000));
    EXPECT_GE(v.RepaintInterval(), 10);
    EXPECT_LE(v.RepaintInterval(), 1000);
}

TEST(ChannelTree, ExpandShowsCollapseHidesSelectSelects) {
    TQUMAForm v;
    Load(v, 3, 20);
    v.show();
    ASSERT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 3);
    QTreeWidgetItem* n0 = v.ChannelNode(0);
    QTreeWidgetItem* n2 = v.ChannelNode(2);
    EXPECT_TRUE(n0->isExpanded());  // shown channel
    EXPECT_FALSE(n2->isExpanded());
    EXPECT_EQ(n2->child(0)->text(0), QStringLiteral("STAT2"));
    // The statistics node is one tall row, ten times the height of a channel's row, with the
    // statistics inside it.
    EXPECT_EQ(n2->child(0)->sizeHint(0).height(), 10 * n2->sizeHint(0).height());

    n2->setExpanded(true);
    EXPECT_TRUE(v.View().ChannelShown[2]);
    EXPECT_EQ(v.View().SelectedChannel, 2);
    // Collapsing is what hides a channel, so the tree's expanded state and ChannelShown have to
    // change together.
    n0->setExpanded(false);
    EXPECT_FALSE(v.View().ChannelShown[0]);
    // A press on the hand-drawn mark toggles the node like the toolkit's own mark.
    QTreeWidgetItem* n1 = v.ChannelNode(1);
    const int h = n1->sizeHint(0).height();
    // The mark lies in the square at the left end of the row, so half the row's height in from the
    // left and down from the top hits its middle.
    QTest::mouseClick(kavtest::W(v).ChannelTree->viewport(), Qt::LeftButton, {},
                      QPoint(h / 2, kavtest::W(v).ChannelTree->visualItemRect(n1).top() + h / 2));
    EXPECT_TRUE(n1->isExpanded());
    EXPECT_TRUE(v.View().ChannelShown[1]);
    kavtest::W(v).ChannelTree->setCurrentItem(n0->child(0));  // the statistics node selects its channel
    EXPECT_EQ(v.View().SelectedChannel, 0);
    EXPECT_TRUE(v.RepaintPending());
}

TEST(ChannelTree, SumChannelListsItsComponentsBeneathIt) {
    TQUMAForm v;
    kav::TRecording& r = v.Recording();
    kav::TViewState& view = v.View();
    kavtest::FillRecording(r, view, 2, 20);
    auto sum = std::make_unique<kav::TKanal>(QStringLiteral("3D"), 'B');
    sum->AddChild(r.Channel(0));
    sum->AddChild(r.Channel(1));
    // The sum goes in as the third channel beside its two components, which stay in the list. The
    // tree nevertheless shows one top node, because channels that belong to a sum are listed
    // beneath it.
    r.Channels.push_back(std::move(sum));
    v.RebuildChannelTree();

    ASSERT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 1);
    QTreeWidgetItem* top = kavtest::W(v).ChannelTree->topLevelItem(0);
    // The node shows "Total" although the channel was created as "3D". Its first child is STAT2
    // after the sum's index 2, followed by the two components.
    EXPECT_EQ(top->text(0), QStringLiteral("Total"));
    ASSERT_EQ(top->childCount(), 3);
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("STAT2"));
    EXPECT_EQ(top->child(1)->text(0), QStringLiteral("K0"));
    EXPECT_EQ(top->child(2)->text(0), QStringLiteral("K1"));
}

TEST(ChannelTree, ClickOnStatisticsWithEdgeDisplaySelectsTheChannelNode) {
    TQUMAForm v;
    Load(v, 3, 20);
    v.show();
    // The statistics node has a place on screen to click only while its channel is expanded.
    v.ChannelNode(1)->setExpanded(true);
    kavtest::W(v).A_Edge->setChecked(true);
    QSignalSpy criteria(kavtest::W(v).A_Flankenkrit, &QAction::triggered);
    // Has to be arranged before the click: the click triggers the edge criteria, whose modal
    // dialog would otherwise hold the test until someone closed it.
    kavtest::AnswerNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QTreeWidgetItem* stat = v.ChannelNode(1)->child(0);
    const QRect r = kavtest::W(v).ChannelTree->visualItemRect(stat);
    QTest::mouseClick(kavtest::W(v).ChannelTree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(criteria.count(), 1);
    EXPECT_EQ(v.View().SelectedChannel, 1);
    // The click landed on the statistics node, but the selection has to end on the channel's node
    // above it.
    EXPECT_TRUE(v.ChannelNode(1)->isSelected());
    EXPECT_FALSE(stat->isSelected());
}
