// Undo and redo in the viewer, driven by the keys and menus a user has: comments, channel
// operations, the save point, and the question before deleting the visible comments.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/app/mnemonics.h"
#include "gui/app/multiinputform.h"
#include "core/view/comments.h"
#include "core/view/viewstats.h"
#include "core/text/messages.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/neupaintbox.h"
#include "gui/viewer/qumaform.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <QUndoStack>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

using kav::TQUMAForm;

namespace {

// A closed dialog leaves no active window under offscreen; the user's window has the keys again.
void Activate(TQUMAForm& v) {
    QApplication::setActiveWindow(&v);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v, 20000));
}

// Channels K0.. in nT, each constant (values[c]), the first `shown` shown, on screen and active.
void Open(TQUMAForm& v, std::initializer_list<float> values, int samples, int shown) {
    kav::TRecording& r = v.Recording();
    kav::TViewState& view = v.View();
    kavtest::FillRecording(r, view, int(values.size()), samples, QStringLiteral("B"));
    int c = 0;
    for (float x : values) {
        std::ranges::fill(r.Channel(c)->WriteSamples().Values(), x);
        r.Channel(c)->WriteSamples().Values()[std::size_t(samples / 2)] = 2 * x;  // a spread for the statistics
        r.Channel(c)->ValuesChanged();
        view.ChannelShown[std::size_t(c)] = c < shown;
        ++c;
    }
    v.RebuildChannelTree();
    v.show();
    Activate(v);
    v.RepaintGraph_();  // the statistics of the shown channels, as on screen
}

// The keys as the user presses them: Ctrl+Z, and the platform's first redo key.
void PressUndo(TQUMAForm& v) {
    Activate(v);
    QTest::keyClick(v.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
}
void PressRedo(TQUMAForm& v) {
    Activate(v);
    const QKeySequence redo = QKeySequence::keyBindings(QKeySequence::Redo).value(0);
    ASSERT_FALSE(redo.isEmpty());
    const QKeyCombination key = redo[0];
    QTest::keyClick(v.windowHandle(), key.key(), key.keyboardModifiers());
}

void RunFromMenu(QMenu* menu, QAction* action) {
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(menu->actions().contains(action)) << action->objectName().toStdString();
    ASSERT_TRUE(action->isVisible() && action->isEnabled()) << action->objectName().toStdString();
    action->trigger();
}

void EditComment(TQUMAForm& v, int sample, const QString& text) {
    v.View().CursorSample = sample;
    kavtest::AnswerNextModal([text](QWidget* w) {
        auto* f = qobject_cast<kav::TMultiinputForm*>(w);
        ASSERT_NE(f, nullptr);
        f->Memo->setPlainText(text);
        f->BitBtn2->click();
    });
    kavtest::W(v).A_Comment->trigger();
}

QStringList CommentTexts(const TQUMAForm& v) {
    QStringList t;
    for (const kav::TCommentList::Item k : v.Recording().Comments)
        if (!k.IsEmpty()) t << k.Text();
    return t;
}

}  // namespace

TEST(Undo, CommentEditGoesBackAndComesAgainByKey) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Open(v, {5, 6}, 300, 1);
    EXPECT_TRUE(kavtest::W(v).M_Edit->actions().contains(kavtest::W(v).A_Undo));
    EXPECT_TRUE(kavtest::W(v).M_Edit->actions().contains(kavtest::W(v).A_Redo));
    EXPECT_FALSE(kavtest::W(v).A_Undo->isEnabled());
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()), QStringLiteral("Undo"));

    EditComment(v, 50, QStringLiteral("Trafo"));
    EditComment(v, 50, QStringLiteral("Trafo Keller"));
    EXPECT_EQ(CommentTexts(v), QStringList{QStringLiteral("CTrafo Keller")});
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()), QStringLiteral("Undo Edit comment"));
    EXPECT_TRUE(v.Recording().Modified);

    PressUndo(v);
    EXPECT_EQ(CommentTexts(v), QStringList{QStringLiteral("CTrafo")});
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()), QStringLiteral("Undo Add comment"));
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Redo->text()), QStringLiteral("Redo Edit comment"));
    EXPECT_TRUE(v.RepaintPending());
    PressUndo(v);
    EXPECT_TRUE(CommentTexts(v).isEmpty());
    EXPECT_FALSE(v.Recording().Modified);  // back where the recording was loaded
    EXPECT_FALSE(kavtest::W(v).A_Undo->isEnabled());

    PressRedo(v);
    PressRedo(v);
    EXPECT_EQ(CommentTexts(v), QStringList{QStringLiteral("CTrafo Keller")});
    EXPECT_TRUE(v.Recording().Modified);
    EXPECT_FALSE(kavtest::W(v).A_Redo->isEnabled());
}

TEST(Undo, CaptionsFollowTheLanguage) {
    kavtest::ScriptedPrompts prompts;
    const int language = kav::CurrentLanguage();
    kav::SetCurrentLanguage(kav::LangGerman);
    {
        TQUMAForm v;
        Open(v, {5, 6}, 300, 1);
        EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()), QStringLiteral("R\u00fcckg\u00e4ngig"));
        EditComment(v, 50, QStringLiteral("Trafo"));
        EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()),
                  QStringLiteral("R\u00fcckg\u00e4ngig: Kommentar hinzuf\u00fcgen"));
        kavtest::W(v).A_Undo->trigger();
        EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Redo->text()),
                  QStringLiteral("Wiederherstellen: Kommentar hinzuf\u00fcgen"));
    }
    kav::SetCurrentLanguage(language);
}

// The deleted channel comes back in its place with its samples, statistics and tree node; the
// channel that moved into its place goes back to the end.
TEST(Undo, ChannelDeleteBringsTheSameChannelBack) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Open(v, {1, 2, 3, 4}, 200, 4);
    kav::TRecording& r = v.Recording();
    kav::TViewState& view = v.View();
    view.SelectedChannel = 1;
    v.RebuildChannelTree();
    kav::TKanal* k1 = r.Channel(1);
    kav::TKanal* k3 = r.Channel(3);
    const kav::TStatsCache::Result kept = kavtest::KeptStats(v, 1);
    ASSERT_TRUE(kept && kept->Valid);
    const double mean = kept->Stats.Mean, maximum = kept->Stats.Maximum;
    ASSERT_GT(maximum, mean);

    kavtest::AnswerNextModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KDelete);
    ASSERT_EQ(r.ChannelCount(), 3);
    EXPECT_EQ(r.Channel(1), k3);
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()), QStringLiteral("Undo Delete channel"));

    PressUndo(v);
    ASSERT_EQ(r.ChannelCount(), 4);
    EXPECT_EQ(r.Channel(1), k1);
    EXPECT_EQ(r.Channel(3), k3);
    EXPECT_EQ(view.SelectedChannel, 1);
    EXPECT_TRUE(view.ChannelShown[1]);
    EXPECT_TRUE(view.ChannelShown[3]);
    EXPECT_FLOAT_EQ(k1->Values()[100], 4.0f);
    v.RepaintGraph_();
    const kav::TStatsCache::Result back = kavtest::KeptStats(v, 1);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Valid);
    EXPECT_DOUBLE_EQ(back->Stats.Mean, mean);
    EXPECT_DOUBLE_EQ(back->Stats.Maximum, maximum);
    ASSERT_NE(v.ChannelNode(1), nullptr);
    EXPECT_EQ(v.ChannelNode(1)->text(0), QStringLiteral("K1"));
    EXPECT_TRUE(v.ChannelNode(1)->isExpanded());
    EXPECT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 4);
    EXPECT_FALSE(r.Modified);

    PressRedo(v);
    EXPECT_EQ(r.ChannelCount(), 3);
    EXPECT_EQ(r.Channel(1), k3);
    EXPECT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 3);
    EXPECT_TRUE(r.Modified);
}

// A sum goes and comes back with its components and the statistics of the view it is shown in
// then; a component deleted after it is frozen out of the sum and put back by undo.
TEST(Undo, SumAndTheComponentsItFroze) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Open(v, {3, 4, 100}, 1000, 2);
    kav::TRecording& r = v.Recording();
    kav::TViewState& view = v.View();
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_Kanaelesummieren);
    ASSERT_EQ(r.ChannelCount(), 4);
    kav::TKanal* sum = r.Channel(3);
    EXPECT_EQ(sum->Children.size(), 2u);
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()), QStringLiteral("Undo Sum channels"));
    EXPECT_FALSE(r.Modified);  // as without undo: a sum alone is not a change to save

    PressUndo(v);
    EXPECT_EQ(r.ChannelCount(), 3);
    EXPECT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 3);
    EXPECT_FALSE(r.Modified);

    // Redo in another view: the sum's statistics are those of the view now.
    view.ViewFrom = 100;
    view.ViewTo = 599;
    PressRedo(v);
    ASSERT_EQ(r.ChannelCount(), 4);
    EXPECT_EQ(r.Channel(3), sum);
    EXPECT_FALSE(r.Modified);  // the step between the saved state and now changes nothing to save
    const kav::TStatsCache::Result kept = kavtest::KeptStats(v, 3);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Stats.Params.FromIndex, 100);
    EXPECT_EQ(kept->Stats.Params.ToIndex, 599);
    EXPECT_TRUE(kept->Valid);
    QTreeWidgetItem* node = v.ChannelNode(3);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->childCount(), 3);  // statistics, K0, K1
    EXPECT_FALSE(view.ChannelShown[3]);

    // Deleting K1 freezes the sum; undo gives it its components again.
    view.SelectedChannel = 1;
    kavtest::AnswerNextModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KDelete);
    EXPECT_TRUE(sum->Children.empty());
    PressUndo(v);
    EXPECT_EQ(sum->Children, (std::vector<kav::TKanal*>{r.Channel(0), r.Channel(1)}));
    EXPECT_EQ(v.ChannelNode(3)->childCount(), 3);
}

// nT -> mG changes the samples in place: undo gives back the very values (not values scaled
// twice) and the unit, and the caption offers the conversion again.
TEST(Undo, ConversionGivesBackTheExactSamples) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Open(v, {3.3f}, 100, 1);
    kav::TRecording& r = v.Recording();
    const kav::FloatVec before = r.Channel(0)->Values();
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_TeslaGaus);
    EXPECT_EQ(r.Channel(0)->UnitCode, 'b');
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()), QStringLiteral("Undo nT -> mG"));
    PressUndo(v);
    EXPECT_EQ(r.Channel(0)->UnitCode, 'B');
    EXPECT_EQ(r.Channel(0)->Values(), before);
    EXPECT_EQ(kavtest::W(v).A_TeslaGaus->text(), QStringLiteral("nT -> mG"));
    EXPECT_FALSE(r.Modified);
    PressRedo(v);
    EXPECT_EQ(r.Channel(0)->UnitCode, 'b');
    EXPECT_FLOAT_EQ(r.Channel(0)->Values()[0], 0.033f);
    EXPECT_EQ(kavtest::W(v).A_TeslaGaus->text(), QStringLiteral("mG -> nT"));
}

// Undo to the state last saved means nothing is unsaved; undo past it means there is again.
TEST(Undo, ModifiedFollowsTheSavePoint) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Open(v, {1, 2}, 100, 1);
    kav::TRecording& r = v.Recording();
    kav::TViewState& view = v.View();
    r.DocumentFileName = QStringLiteral("/nowhere/survey.txt");
    int saves = 0;
    v.Saver = [&saves](kav::TRecording& rec, const kav::SaveProgress&) {
        ++saves;
        rec.Modified = false;
        return kav::SaveOutcome::Saved;
    };

    prompts.inputs.push_back([](QString& t) {
        t = QStringLiteral("Nord");
        return true;
    });
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KRename);
    ASSERT_TRUE(r.Modified);
    ASSERT_TRUE(v.A_SaveExecute());  // Save is on only after a file was opened
    ASSERT_EQ(saves, 1);
    EXPECT_FALSE(r.Modified);

    kav::AddComment(r, QStringLiteral("Cx"), 10);
    view.CursorSample = 10;
    Q_EMIT kavtest::W(v).PopupMenuP->aboutToShow();
    kavtest::W(v).K_loesch->trigger();
    EXPECT_TRUE(r.Modified);
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()), QStringLiteral("Undo Delete comment"));
    PressUndo(v);
    EXPECT_FALSE(r.Modified);
    EXPECT_EQ(CommentTexts(v), QStringList{QStringLiteral("Cx")});
    PressUndo(v);
    EXPECT_TRUE(r.Modified);
    EXPECT_EQ(r.Channel(0)->Name, QStringLiteral("K0"));
    EXPECT_EQ(v.ChannelNode(0)->text(0), QStringLiteral("K0"));
    // Closing now asks; answered "do not save", the window goes.
    prompts.saveAnswers.push_back(kav::kAnswerNo);
    EXPECT_TRUE(v.close());
    EXPECT_EQ(prompts.saveQuestions, 1);
    kavtest::W(v).A_Redo->trigger();
    EXPECT_FALSE(r.Modified);
    EXPECT_EQ(r.Channel(0)->Name, QStringLiteral("Nord"));

    // A new file: nothing to undo.
    kavtest::FakeLoader loader;
    v.Loader = std::ref(loader);
    v.LoadFile(QStringLiteral("/nowhere/other.txt"));
    EXPECT_FALSE(kavtest::W(v).A_Undo->isEnabled());
    EXPECT_FALSE(kavtest::W(v).A_Redo->isEnabled());
    EXPECT_FALSE(r.Modified);
}

// The question names how many comments can be seen (deleted entries do not count); No keeps them.
TEST(Undo, DeleteVisibleCommentsAsksWithTheCount) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Open(v, {1, 2}, 300, 1);
    kav::TRecording& r = v.Recording();
    kav::TViewState& view = v.View();
    view.ViewFrom = 100;
    view.ViewTo = 200;
    for (const int s : {99, 100, 150, 150, 200, 201}) kav::AddComment(r, QStringLiteral("Cx%1").arg(s), s);
    kav::AddComment(r, QString(), 120);  // emptied before: not counted
    const QStringList all = CommentTexts(v);

    prompts.confirmAnswers = {false, true};
    kavtest::W(v).A_DeleteVisibleComments->trigger();
    EXPECT_EQ(CommentTexts(v), all);
    EXPECT_FALSE(r.Modified);
    kavtest::W(v).A_DeleteVisibleComments->trigger();
    EXPECT_EQ(prompts.confirmTexts, QStringList(2, QStringLiteral("Delete 4 visible comments?")));
    EXPECT_EQ(CommentTexts(v), (QStringList{QStringLiteral("Cx99"), QStringLiteral("Cx201")}));
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()), QStringLiteral("Undo Delete visible comments"));

    PressUndo(v);
    EXPECT_EQ(CommentTexts(v), all);
    EXPECT_FALSE(r.Modified);

    // One visible comment is asked about in the singular; none visible asks nothing.
    view.ViewFrom = 0;
    view.ViewTo = 99;
    prompts.confirmAnswers = {false};
    kavtest::W(v).A_DeleteVisibleComments->trigger();
    EXPECT_EQ(prompts.confirmTexts.last(), QStringLiteral("Delete 1 visible comment?"));
    view.ViewFrom = 250;
    view.ViewTo = 299;
    kavtest::W(v).A_DeleteVisibleComments->trigger();
    EXPECT_EQ(prompts.confirmTexts.size(), 3);
}

// Title and edge criterion (the dialog and the threshold line) are undone like the rest.
TEST(Undo, TitleAndThresholdLine) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Open(v, {1, 2}, 300, 1);
    kav::TRecording& r = v.Recording();
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* f = qobject_cast<kav::TMultiinputForm*>(w);
        ASSERT_NE(f, nullptr);
        f->Memo->setPlainText(QStringLiteral("Messung"));
        f->BitBtn2->click();
    });
    kavtest::W(v).A_Ueberschrift->trigger();
    EXPECT_EQ(r.Title, QStringLiteral("Messung"));

    // The threshold line: with edges shown, a drag from the edge strip at the top of the graph.
    kavtest::W(v).A_Edge->trigger();
    r.Channel(0)->Criterion.Kind = kav::fs_relAnst;
    const kav::TEdgeCriterion before = r.Channel(0)->Criterion;
    QWidget* g = kavtest::W(v).GraphPaintbox;
    QTest::mousePress(g, Qt::LeftButton, {}, QPoint(300, 5));
    QTest::mouseMove(g, QPoint(300, 100));
    QTest::mouseRelease(g, Qt::LeftButton, {}, QPoint(300, 100));
    ASSERT_EQ(r.Channel(0)->Criterion.Kind, kav::fs_schwelle);
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_Undo->text()), QStringLiteral("Undo Edge threshold"));
    PressUndo(v);
    EXPECT_EQ(r.Channel(0)->Criterion.Threshold, before.Threshold);
    EXPECT_EQ(r.Channel(0)->Criterion.Kind, before.Kind);
    PressUndo(v);
    EXPECT_TRUE(r.Title.isEmpty());
    EXPECT_FALSE(r.Modified);
}

// The title bar marks unsaved changes the desktop's way ("[*]" and windowModified): an edit
// sets the mark, undoing back to the saved state clears it, and so does Ctrl+S.
TEST(Undo, TitleBarMarksUnsavedChanges) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("walk.txt"));
    ASSERT_TRUE(QFile::copy(kavtest::ExamplePath("demo.txt"), log));
    ASSERT_TRUE(QFile::copy(kavtest::ExamplePath("0001.WAV"), dir.filePath(QStringLiteral("0001.WAV"))));
    TQUMAForm v;
    v.show();
    v.LoadFile(log);
    Activate(v);
    const QString clean = QStringLiteral("KAV: ") + log;
    EXPECT_EQ(v.windowHandle()->title(), clean);
    EXPECT_FALSE(v.isWindowModified());

    EditComment(v, 50, QStringLiteral("Trafo"));
    EXPECT_TRUE(v.isWindowModified());
    EXPECT_EQ(v.windowHandle()->title(), clean + u'*');
    PressUndo(v);
    EXPECT_FALSE(v.isWindowModified());
    EXPECT_EQ(v.windowHandle()->title(), clean);
    PressRedo(v);
    EXPECT_TRUE(v.isWindowModified());

    Activate(v);
    QTest::keyClick(v.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(v.Recording().Modified);
    EXPECT_FALSE(v.isWindowModified());
    EXPECT_EQ(v.windowHandle()->title(), clean);
}
