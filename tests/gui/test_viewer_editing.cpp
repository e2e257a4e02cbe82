// The viewer's editing dialogs driven through their widgets: edge criteria with live preview,
// the title, deleting comments, the time range, and the save prompts that must not lose data.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/app/multiinputform.h"
#include "core/view/comments.h"
#include "core/view/timerange.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/flkritform.h"
#include "gui/viewer/qumaform.h"
#include "gui/viewer/statusbox.h"
#include "gui/viewer/vonbisform.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

using kav::TQUMAForm;

namespace {

// FillRecording writes straight into the recording and the view, so the tree has to be rebuilt
// before a test asks for a channel's node. The window is shown because some tests click in it or
// check that it stays visible.
void Prepare(TQUMAForm& v, int channels, int samples) {
    kavtest::FillRecording(v.Recording(), v.View(), channels, samples);
    v.RebuildChannelTree();
    v.show();
}

// Returns the channel's live criterion, not a copy: tests set it up through this reference and
// read the dialog's preview through it while the dialog is still open.
kav::TEdgeCriterion& Params(TQUMAForm& v, int channel) { return v.Recording().Channel(channel)->Criterion; }

// Runs the edge dialog for the selected channel; `answer` drives it and closes it.
void RunEdgeDialog(TQUMAForm& v, std::function<void(kav::TFlKritForm*)> answer) {
    // The answer is queued before the action is triggered, because the modal dialog runs inside
    // the trigger and has to be closed from there. `answer` must therefore end with a click on OK
    // or Cancel.
    kavtest::AnswerNextModal([answer](QWidget* w) {
        auto* f = qobject_cast<kav::TFlKritForm*>(w);
        ASSERT_NE(f, nullptr);
        answer(f);
    });
    kavtest::W(v).A_Flankenkrit->trigger();
}

}  // namespace

// Works on a viewer without a recording: the edge display alone decides whether the criterion
// dialog is offered, and switching it off again withdraws the offer.
TEST(EdgeCriteria, EdgeDisplayEnablesTheDialogAction) {
    TQUMAForm v;
    EXPECT_FALSE(kavtest::W(v).A_Flankenkrit->isEnabled());
    kavtest::W(v).A_Edge->trigger();
    EXPECT_TRUE(kavtest::W(v).A_Edge->isChecked());
    EXPECT_TRUE(kavtest::W(v).A_Flankenkrit->isEnabled());
    EXPECT_TRUE(v.RepaintPending());
    kavtest::W(v).A_Edge->trigger();
    EXPECT_FALSE(kavtest::W(v).A_Flankenkrit->isEnabled());
}

TEST(EdgeCriteria, DialogPreviewsInTheChannelsAndCancelRestoresThem) {
    TQUMAForm v;
    Prepare(v, 3, 200);
    kavtest::W(v).A_Edge->trigger();
    // The three channels get different thresholds (80, 5 and 7), so a Cancel that restored one
    // channel's values into another would show.
    Params(v, 0) = {80, kav::fs_schwelle};
    Params(v, 1).Threshold = 5;
    Params(v, 2).Threshold = 7;
    // These are copies by value. References from Params would follow the preview, and the
    // comparison after Cancel would compare each channel with itself.
    const kav::TEdgeCriterion before[] = {Params(v, 0), Params(v, 1), Params(v, 2)};

    RunEdgeDialog(v, [&v](kav::TFlKritForm* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("K0"));
        EXPECT_EQ(f->Krit->title(), QStringLiteral("Edge criterion"));
        EXPECT_TRUE(f->KritItems[kav::fs_schwelle]->isChecked());
        EXPECT_EQ(f->Wert->value(), 80);
        EXPECT_EQ(f->Wert->decimals(), 0);
        EXPECT_EQ(f->ELabel->text(), QStringLiteral("nT"));

        // A change of kind swaps number, decimals and unit together: 80 nT without decimals
        // becomes 2.0 with one decimal and no unit.
        f->KritItems[kav::fs_relAnst]->click();
        EXPECT_EQ(f->Wert->value(), 2.0);
        EXPECT_EQ(f->Wert->decimals(), 1);
        EXPECT_EQ(f->ELabel->text(), QString());
        EXPECT_EQ(Params(v, 0).Kind, kav::fs_relAnst);  // the preview reaches the channel at once
        EXPECT_EQ(Params(v, 0).Threshold, 2.0);
        // and the graph repaints behind the open dialog
        EXPECT_TRUE(v.RepaintPending());
        // The repaint is carried out by the event loop, so the wait lets events run, for 10
        // seconds at the longest, until the request is no longer pending.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !v.RepaintPending(); }, 10000));

        f->KritItems[kav::fs_schwelle]->click();
        EXPECT_EQ(f->Wert->value(), 80);  // the kind's own number, not its default
        // Without the selection the digits would be added to the 80 in the field. The channel gets
        // 95 without Enter or a change of focus, and channel 1 keeps its 5 because the box for all
        // channels is not ticked yet.
        f->Wert->selectAll();
        QTest::keyClicks(f->Wert, QStringLiteral("95"));
        EXPECT_EQ(Params(v, 0).Threshold, 95);
        EXPECT_EQ(Params(v, 1).Threshold, 5);

        // From here a change goes to all three channels, so Cancel has to undo more than the
        // selected one.
        f->AlleBox->click();
        f->KritItems[kav::fs_steigung]->click();
        EXPECT_EQ(f->ELabel->text(), QStringLiteral("nT/s"));
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(Params(v, c).Kind, kav::fs_steigung) << c;
            EXPECT_EQ(Params(v, c).Threshold, 5000) << c;
        }
        f->CancelBtn->click();
    });
    // Kind and threshold are both back, also in channels 1 and 2, which the preview reached only
    // after the box was ticked.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Params(v, c), before[c]) << c;
    EXPECT_TRUE(v.Recording().Modified);  // the preview's mark stays
}

// Starts from channel 1 rather than the first one, which shows that the dialog takes its caption,
// unit and number from the selected channel.
TEST(EdgeCriteria, OkWithAllChannelsAppliesTheCriterionEverywhere) {
    TQUMAForm v;
    Prepare(v, 3, 200);
    kavtest::W(v).A_Edge->trigger();
    v.View().SelectedChannel = 1;
    Params(v, 1).Kind = kav::fs_absAnst;
    Params(v, 1).Threshold = 3;
    RunEdgeDialog(v, [](kav::TFlKritForm* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("K1"));
        EXPECT_EQ(f->ELabel->text(), QStringLiteral("V/m"));
        EXPECT_EQ(f->Wert->decimals(), 1);
        f->Wert->selectAll();
        QTest::keyClicks(f->Wert, QStringLiteral("12.5"));
        EXPECT_EQ(f->Wert->value(), 12.5);
        // The box is ticked after the number was typed, so OK has to carry over a value entered
        // earlier. The other channels also take the kind, not just the 12.5.
        f->AlleBox->click();
        f->OKBtn->click();
    });
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Params(v, c).Kind, kav::fs_absAnst) << c;
        EXPECT_EQ(Params(v, c).Threshold, 12.5) << c;
    }

    // Without a selected channel the dialog does not open.
    v.View().SelectedChannel = -1;
    kavtest::W(v).A_Flankenkrit->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(EdgeCriteria, ClickOnAStatisticsBoxOpensTheDialogForItsChannel) {
    TQUMAForm v;
    Prepare(v, 3, 20);
    // An item below a collapsed node has no visible rectangle, so the node is opened before its
    // child's centre is clicked.
    v.ChannelNode(1)->setExpanded(true);
    kavtest::W(v).A_Edge->trigger();
    QString caption;
    kavtest::AnswerNextModal([&caption](QWidget* w) {
        caption = w->windowTitle();
        qobject_cast<kav::TFlKritForm*>(w)->CancelBtn->click();
    });
    QTreeWidgetItem* stat = v.ChannelNode(1)->child(0);
    // Item views take mouse events on their viewport, and visualItemRect gives viewport
    // coordinates, so the click goes there and not to the tree widget itself.
    QTest::mouseClick(kavtest::W(v).ChannelTree->viewport(), Qt::LeftButton, {},
                      kavtest::W(v).ChannelTree->visualItemRect(stat).center());
    EXPECT_EQ(caption, QStringLiteral("K1"));
    // The test never selects channel 1 itself; the click on the box does it.
    EXPECT_EQ(v.View().SelectedChannel, 1);
}

TEST(Comments, TitleAndDeletingTheVisibleComments) {
    TQUMAForm v;
    Prepare(v, 2, 300);
    v.Recording().Title = QStringLiteral("alt");
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* f = qobject_cast<kav::TMultiinputForm*>(w);
        ASSERT_NE(f, nullptr);
        // The title is edited in the same input window as a comment, so the caption asks for a
        // comment here too.
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Please enter your comment for this position."));
        EXPECT_EQ(f->Memo->toPlainText(), QStringLiteral("alt"));
        f->Memo->setPlainText(QStringLiteral("Messung\nWohnzimmer"));
        f->BitBtn2->click();
    });
    kavtest::W(v).A_Ueberschrift->trigger();
    EXPECT_EQ(v.Recording().Title, QStringLiteral("Messung\nWohnzimmer"));
    EXPECT_TRUE(v.Recording().Modified);

    v.View().ViewFrom = 100;
    v.View().ViewTo = 200;
    // The samples lie on both sides of each view end. With a view from 100 to 200, both ends
    // included, 100 and 200 count as visible and 99 and 201 do not, hence the 2 in the question.
    for (const int s : {99, 100, 200, 201}) kav::AddComment(v.Recording(), QStringLiteral("Cx"), s);
    kavtest::ScriptedPrompts prompts;
    prompts.confirmAnswers.push_back(true);
    kavtest::W(v).A_DeleteVisibleComments->trigger();
    EXPECT_EQ(prompts.confirmTexts, QStringList{QStringLiteral("Delete 2 visible comments?")});
    // The four comments occupy entries 1 to 4. Deleting empties entries 2 and 3 in place and moves
    // nothing up, so the comment at sample 201 is still entry 4.
    const auto& c = v.Recording().Comments;
    EXPECT_EQ(c[1].Text(), QStringLiteral("Cx"));
    EXPECT_TRUE(c[2].IsEmpty());
    EXPECT_TRUE(c[3].IsEmpty());
    EXPECT_EQ(c[4].Text(), QStringLiteral("Cx"));
}

TEST(TimeRange, DialogMovesTheViewOrReportsTheBadField) {
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Prepare(v, 2, 1000);
    v.View().ViewFrom = 10;
    v.View().ViewTo = 900;
    // A reference to the time axis lets the answers turn sample numbers into the text that the
    // fields expect, and the view is then checked by the same numbers.
    const auto& t = v.Recording().TimeAxis;

    kavtest::AnswerNextModal([&t](QWidget* w) {
        auto* f = qobject_cast<kav::TvonbisF*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Zeitraum"));
        EXPECT_EQ(f->vonGroup->title(), QStringLiteral("from"));
        EXPECT_EQ(f->bisGroup->title(), QStringLiteral("to"));
        EXPECT_EQ(f->FromText(), kav::FormatMaskDateTime(t[10]));
        EXPECT_EQ(f->ToText(), kav::FormatMaskDateTime(t[900]));
        // Typed in the wrong order: the range comes out the same.
        f->vonEdit->setText(kav::FormatMaskDateTime(t[700]));
        f->bisEdit->setText(kav::FormatMaskDateTime(t[300]));
        f->BitBtn2->click();
    });
    kavtest::W(v).A_vonbis->trigger();
    EXPECT_EQ(v.View().ViewFrom, 300);
    EXPECT_EQ(v.View().ViewTo, 700);
    EXPECT_TRUE(v.RepaintPending());

    // A blank digit in "to" (with a valid "from") moves nothing and names the field.
    kavtest::AnswerNextModal([&t](QWidget* w) {
        auto* f = qobject_cast<kav::TvonbisF*>(w);
        ASSERT_NE(f, nullptr);
        f->vonEdit->setText(kav::FormatMaskDateTime(t[100]));
        // Backspace at position 18 removes the character before the cursor. The input mask keeps
        // the place and shows it as an underscore, so the time is incomplete but the text keeps
        // its length.
        f->bisEdit->setCursorPosition(18);
        QTest::keyClick(f->bisEdit, Qt::Key_Backspace);
        EXPECT_TRUE(f->ToText().contains(u'_')) << f->ToText().toStdString();
        f->BitBtn2->click();
    });
    kavtest::W(v).A_vonbis->trigger();
    EXPECT_EQ(v.View().ViewFrom, 300);
    EXPECT_EQ(v.View().ViewTo, 700);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].endsWith(QStringLiteral("to"))) << prompts.messages[0].toStdString();

    // A click on the status strip opens the same dialog.
    bool opened = false;
    kavtest::AnswerNextModal([&opened](QWidget* w) {
        opened = qobject_cast<kav::TvonbisF*>(w) != nullptr;
        qobject_cast<QDialog*>(w)->reject();
    });
    QTest::mouseClick(kavtest::W(v).StatusBox, Qt::LeftButton);
    EXPECT_TRUE(opened);
}

// Answering Yes is not enough to discard the recording: as long as it is still marked modified
// after the save, closing and opening are both refused.
TEST(SavePrompt, ChangesThatWereNotWrittenKeepTheViewerOpen) {
    QTemporaryDir dir;
    kavtest::ScriptedPrompts prompts;
    TQUMAForm v;
    Prepare(v, 2, 50);
    v.Recording().DocumentFileName = dir.filePath(QStringLiteral("notes.KRD"));
    v.Recording().Modified = true;
    int saves = 0;
    // The writer of ".KRD" documents writes nothing.
    v.Saver = [&saves](kav::TRecording&, const kav::SaveProgress&) {
        // Reports a document without clearing Modified, which is how the viewer can tell that
        // nothing was written.
        ++saves;
        return kav::SaveOutcome::Document;
    };
    prompts.saveAnswers.push_back(kav::kAnswerYes);
    // close() returns false when the window refuses its close event.
    EXPECT_FALSE(v.close());
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(v.Recording().Modified);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("notes.KRD")));

    // Opening another file after the same answer keeps the recording too.
    kavtest::FakeLoader loader;
    // Passed by reference, so that a call would be recorded in this `loader` and not in a copy of
    // it.
    v.Loader = std::ref(loader);
    // The first answer was used up by close(), so the second prompt needs its own.
    prompts.saveAnswers.push_back(kav::kAnswerYes);
    // The file exists, so the refusal cannot come from a missing file. The empty name list shows
    // that loading was not even started.
    EXPECT_FALSE(v.OpenFile(kavtest::WriteFile(dir, QStringLiteral("other.txt"), "x")));
    EXPECT_TRUE(loader.names.isEmpty());
    EXPECT_EQ(v.Recording().ChannelCount(), 2);
    EXPECT_EQ(prompts.openDialogs, 0);
}
