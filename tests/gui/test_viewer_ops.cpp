// The Channel menu's operations and the clipboard copies, driven from the menus as a user would.
#include "tests/gui/guitest.h"
#include "gui/app/mnemonics.h"

#include "gui/app/aboutform.h"
#include "render/exports.h"
#include "gui/ops/einheitenform.h"
#include "gui/ops/hfeinheitform.h"
#include "core/view/viewstats.h"
#include "core/ops/histogramtext.h"
#include "core/text/messages.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/neupaintbox.h"
#include "gui/viewer/qumaform.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using kav::TQUMAForm;

namespace {

// Opens the menu as the user does (its visibility handler runs) and picks the action.
void RunFromMenu(QMenu* menu, QAction* action) {
    // The menu is never popped up, so its signal is sent by hand to bring visibility, enabled
    // state and captions up to date. The checks before the trigger are needed because triggering a
    // disabled action silently does nothing. A failed check leaves only this helper; the calling
    // test goes on.
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(menu->actions().contains(action)) << action->objectName().toStdString();
    ASSERT_TRUE(action->isVisible() && action->isEnabled()) << action->objectName().toStdString();
    action->trigger();
}

// Channels K0.. with constant values, the first `shown` of them shown, channel 0 selected.
void Load(TQUMAForm& v, const QString& codes, std::initializer_list<float> values, int samples, int shown = 1) {
    kav::TRecording& r = v.Recording();
    kav::TViewState& view = v.View();
    kavtest::FillRecording(r, view, int(values.size()), samples, codes);
    int c = 0;
    for (float x : values) {
        // The samples are overwritten in place, and ValuesChanged then tells the channel that its
        // contents are new.
        std::ranges::fill(r.Channel(c)->WriteSamples().Values(), x);
        r.Channel(c)->ValuesChanged();
        view.ChannelShown[std::size_t(c)] = c < shown;
        ++c;
    }
    // Comes after the shown flags are set, because the rebuilt tree opens the nodes of shown
    // channels.
    v.RebuildChannelTree();
}

// Collects the names in tree order. Channels listed beneath a sum are not top-level items and do
// not appear.
QStringList TopLevelTexts(const TQUMAForm& v) {
    QStringList t;
    for (int i = 0; i < kavtest::W(v).ChannelTree->topLevelItemCount(); ++i)
        t << kavtest::W(v).ChannelTree->topLevelItem(i)->text(0);
    return t;
}

// Only queues the answer and returns before the question exists. The pointers are copied into the
// callback and written later, so the strings behind them must live until the action has been
// triggered. The box must contain the given button.
void AnswerQuestion(QMessageBox::StandardButton button, QString* text = nullptr, QString* title = nullptr) {
    kavtest::AnswerNextModal([=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        if (text) *text = box->text();
        if (title) *title = box->windowTitle();
        box->button(button)->click();
    });
}

// The cast is unchecked: it relies on the installed prompts being scripted ones. The object is
// shared by the tests, so what one test leaves in it can reach the next.
kavtest::ScriptedPrompts& Scripted() { return static_cast<kavtest::ScriptedPrompts&>(kav::Prompts()); }

// A press on the hand-drawn expand mark of a channel node, as the user opens or closes it.
void ClickMark(TQUMAForm& v, QTreeWidgetItem* node) {
    // Scrolling comes first, so that the rectangle read below lies inside the viewport and the
    // click can hit it.
    kavtest::W(v).ChannelTree->scrollToItem(node);
    int level = 0;
    // Counts the ancestors: 0 for a top-level node, 1 for a component beneath a sum.
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++level;
    const QRect r = kavtest::W(v).ChannelTree->visualItemRect(node);
    const int h = r.height();
    // The mark sits half a row height further right on each level. With rows 20 pixels high the
    // click lands at x = 10 for a top-level node and at x = 20 for a component, in both cases
    // halfway down the row.
    QTest::mouseClick(kavtest::W(v).ChannelTree->viewport(), Qt::LeftButton, {},
                      QPoint((h / 2) * (level + 1), r.top() + h / 2));
}

// A click on a channel node's name: selects the channel.
void ClickName(TQUMAForm& v, QTreeWidgetItem* node) {
    kavtest::W(v).ChannelTree->scrollToItem(node);
    // The middle of the row is well away from the mark at its left end, so this selects without
    // opening or closing the node.
    QTest::mouseClick(kavtest::W(v).ChannelTree->viewport(), Qt::LeftButton, {},
                      kavtest::W(v).ChannelTree->visualItemRect(node).center());
}

// X, Y, Z in nT on one-second samples, nothing shown, X selected, the window on screen.
void LoadXYZ(TQUMAForm& v, int samples, std::initializer_list<float> values) {
    Load(v, QStringLiteral("B"), values, samples, 0);
    // There are exactly three names, so `values` must supply at least three channels.
    const char* names[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c) v.Recording().Channel(c)->SetName(QString::fromLatin1(names[c]));
    // Load built the tree with the names K0 to K2, so it is built again for the new ones.
    v.RebuildChannelTree();
    v.show();
    // Clicks and painting need a window that is really on screen; the wait gives up after 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v, 20000));
}

}  // namespace

TEST(ChannelOps, DeleteAsksAndTheLastChannelMovesIn) {
    TQUMAForm v;
    Load(v, QStringLiteral("B"), {1, 2, 3, 4}, 20, 0);
    // Only the last channel is shown, so it can be seen whether its flag moves with it into the
    // freed place.
    v.View().ChannelShown[3] = true;
    v.View().SelectedChannel = 1;
    v.RebuildChannelTree();

    // With No, neither the channels nor the modified mark may change.
    AnswerQuestion(QMessageBox::No);
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KDelete);
    EXPECT_EQ(v.Recording().ChannelCount(), 4);
    EXPECT_FALSE(v.Recording().Modified);

    QString text, title;
    AnswerQuestion(QMessageBox::Yes, &text, &title);
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KDelete);
    EXPECT_EQ(title, QStringLiteral("Question"));
    EXPECT_EQ(text, QStringLiteral("Really delete channel K1?"));
    const kav::TRecording& r = v.Recording();
    const kav::TViewState& view = v.View();
    ASSERT_EQ(r.ChannelCount(), 3);
    // K3 fills the gap at index 1 and K2 stays at index 2, so the order becomes K0, K3, K2. Any
    // index kept from before the deletion may now mean another channel.
    EXPECT_EQ(r.Channel(1)->Name, QStringLiteral("K3"));
    EXPECT_TRUE(view.ChannelShown[1]);
    // The flag has to leave its old place, or a channel added later at index 3 would start out
    // shown.
    EXPECT_FALSE(view.ChannelShown[3]);
    EXPECT_TRUE(r.Modified);
    EXPECT_EQ(TopLevelTexts(v), (QStringList{QStringLiteral("K0"), QStringLiteral("K3"), QStringLiteral("K2")}));
    EXPECT_TRUE(v.ChannelNode(1)->isExpanded());

    // The last channel selected: the selection stays a valid index.
    v.View().SelectedChannel = 2;
    AnswerQuestion(QMessageBox::Yes);
    RunFromMenu(kavtest::W(v).PopupMenu2, kavtest::W(v).A_KDelete);
    EXPECT_EQ(r.ChannelCount(), 2);
    // Index 2 of three channels was deleted, which leaves 0 and 1, so the selection steps back to
    // 1.
    EXPECT_EQ(view.SelectedChannel, 1);
}

TEST(ChannelOps, DeletingTheOnlyChannelEmptiesTheTree) {
    TQUMAForm v;
    Load(v, QStringLiteral("B"), {1}, 20);
    AnswerQuestion(QMessageBox::Yes);
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KDelete);
    EXPECT_EQ(v.Recording().ChannelCount(), 0);
    EXPECT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 0);
    EXPECT_EQ(v.View().SelectedChannel, -1);
    kavtest::W(v).A_KDelete->trigger();  // nothing selected: no question
    kavtest::W(v).A_KRename->trigger();
    kavtest::W(v).A_TeslaGaus->trigger();
    // No sum appears here either, unlike the case where channels exist but none is shown, which
    // does make an empty one.
    kavtest::W(v).A_Kanaelesummieren->trigger();
    EXPECT_EQ(v.Recording().ChannelCount(), 0);
}

TEST(ChannelOps, RenameStoresTheShownNameEvenOnCancel) {
    // The language is global to the program, so it is remembered here and put back at the end for
    // the tests that follow.
    const int language = kav::CurrentLanguage();
    for (int lang : {kav::LangEnglish, kav::LangGerman}) {
        kav::SetCurrentLanguage(lang);
        // A new viewer for each language, built after the switch, so that its texts are in that
        // language.
        TQUMAForm v;
        Load(v, QStringLiteral("B"), {1, 2}, 20);
        v.Recording().Channel(0)->SetName(QStringLiteral("3D"));
        v.RebuildChannelTree();
        QString offered;
        // Returning false plays the Cancel button. The text arrives by reference, so the callback
        // can record what was offered.
        Scripted().inputs.push_back([&offered](QString& t) {
            offered = t;
            return false;
        });
        RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KRename);
        EXPECT_EQ(offered, kav::Msg(kav::MsgId::Total78));
        // The channel was stored as "3D" but is displayed under a translated word. Even a
        // cancelled rename writes that displayed word back and marks the recording as modified.
        EXPECT_EQ(v.Recording().Channel(0)->Name,
                  lang == kav::LangGerman ? QStringLiteral("Summe") : QStringLiteral("Total"));
        EXPECT_TRUE(v.Recording().Modified);

        Scripted().inputs.push_back([](QString& t) {
            t = QStringLiteral("Neu");
            return true;
        });
        RunFromMenu(kavtest::W(v).PopupMenu2, kavtest::W(v).A_KRename);
        EXPECT_EQ(v.Recording().Channel(0)->Name, QStringLiteral("Neu"));
        // The test does not rebuild the tree after this rename; the command itself has to update
        // the node.
        EXPECT_EQ(v.ChannelNode(0)->text(0), QStringLiteral("Neu"));
    }
    kav::SetCurrentLanguage(language);
}

TEST(ChannelOps, ColourChangesTheDrawingColourOnly) {
    TQUMAForm v;
    Load(v, QStringLiteral("B"), {1, 2}, 20);
    const kav::TColorRGB before = v.Recording().Channel(0)->Color;
    QColor offered;
    kavtest::AnswerNextModal([&offered](QWidget* w) {
        auto* d = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(d, nullptr);
        offered = d->currentColor();
        // A colour is chosen before rejecting, so the check afterwards proves that Cancel discards
        // a real choice.
        d->setCurrentColor(QColor(10, 20, 30));
        d->reject();
    });
    RunFromMenu(kavtest::W(v).PopupMenu2, kavtest::W(v).A_KFarbeaendern);
    EXPECT_EQ(offered, QColor(kav::RedOf(before), kav::GreenOf(before), kav::BlueOf(before)));
    EXPECT_EQ(v.Recording().Channel(0)->Color, before);

    kavtest::AnswerNextModal([](QWidget* w) {
        auto* d = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->setCurrentColor(QColor(10, 20, 30));
        d->accept();
    });
    RunFromMenu(kavtest::W(v).PopupMenu2, kavtest::W(v).A_KFarbeaendern);
    EXPECT_EQ(v.Recording().Channel(0)->Color, kav::RGB(10, 20, 30));
    // A new colour asks for a repaint but does not count as a change to the recording, so it leads
    // to no save prompt.
    EXPECT_FALSE(v.Recording().Modified);
    EXPECT_TRUE(v.RepaintPending());
}

TEST(ChannelOps, SumOfTheShownChannels) {
    TQUMAForm v;
    // The third channel is not shown, so its 100 must stay out: each sample of the sum is the root
    // of 3² + 4² = 25, which is 5.
    Load(v, QStringLiteral("B"), {3, 4, 100}, 1000, 2);
    kav::makestats(v.Recording(), v.View(), v.StatsCache(), false, 500);  // as the screen paint after loading leaves them
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_Kanaelesummieren);
    const kav::TRecording& r = v.Recording();
    const kav::TViewState& view = v.View();
    ASSERT_EQ(r.ChannelCount(), 4);
    const kav::TKanal& sum = *r.Channel(3);
    // The name is put together from the names of the summed channels, separated by a blank.
    EXPECT_EQ(sum.Name, QStringLiteral("K0 K1"));
    EXPECT_TRUE(std::all_of(sum.Values().begin(), sum.Values().end(), [](float x) { return x == 5.0f; }));
    // The edge criterion of the last shown channel, the range and slots of the graph's view.
    EXPECT_EQ(sum.Criterion.Threshold, r.Channel(1)->Criterion.Threshold);
    EXPECT_EQ(sum.Criterion.Kind, r.Channel(1)->Criterion.Kind);
    // The 1000 samples give the range 0 to 999. The number of slots is the width of the graph, at
    // least 1, and not the 500 used for the statistics above.
    EXPECT_EQ(kav::ViewStatParams(sum, view, std::max(1, kavtest::W(v).GraphPaintbox->width())),
              (kav::TKanalStatParams{0, 999, std::max(1, kavtest::W(v).GraphPaintbox->width()), sum.Criterion.Threshold,
                                     sum.Criterion.Kind}));
    EXPECT_TRUE(kavtest::KeptStats(v, 3)) << "computed for that request";
    EXPECT_FALSE(view.ChannelShown[3]);
    // Adding a sum leaves the recording unmarked, while a unit conversion marks it as modified.
    EXPECT_FALSE(r.Modified);
    // The tree lists the sum with its components beneath it.
    QTreeWidgetItem* node = v.ChannelNode(3);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent(), nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("K0 K1"));
    EXPECT_EQ(node->childCount(), 3);  // statistics, K0, K1
    EXPECT_FALSE(node->isExpanded());
}

// Summing X, Y, Z, deleting or converting Z, then summing X with the first sum: the first sum
// keeps its values and statistics, and the second is built from them.
TEST(ChannelOps, AnEarlierSumKeepsItsValuesWhenAComponentGoes) {
    // Both ways of losing Z have to leave the sum alone: deleting also changes channel indexes,
    // converting changes the component's values and unit.
    for (const bool deleteZ : {true, false}) {
        SCOPED_TRACE(deleteZ ? "delete Z" : "convert Z");
        TQUMAForm v;
        LoadXYZ(v, 200, {3, 4, 12});
        kav::TRecording& r = v.Recording();
        kav::TViewState& view = v.View();
        r.Channel(0)->WriteSamples().Values()[100] = 9;  // a peak, so the statistics have a spread
        r.Channel(0)->ValuesChanged();
        // Opening the nodes of Y and Z shows them, so that the sum takes in all three channels.
        ClickMark(v, v.ChannelNode(1));
        ClickMark(v, v.ChannelNode(2));
        ClickName(v, v.ChannelNode(0));
        ASSERT_EQ(view.SelectedChannel, 0);
        RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_Kanaelesummieren);
        ASSERT_EQ(r.ChannelCount(), 4);
        // Held as a pointer because its index changes: when Z is deleted at index 2, the last
        // channel, this sum, moves from 3 to 2. IndexOf finds the current place later.
        kav::TKanal* xyz = r.Channel(3);
        // The root of 9 + 16 + 144 = 169 is 13.
        EXPECT_FLOAT_EQ(xyz->Values()[0], 13.0f);

        // Z sits beneath the sum: open the sum to reach it.
        ClickMark(v, v.ChannelNode(3));
        ClickName(v, v.ChannelNode(2));
        ASSERT_EQ(view.SelectedChannel, 2);
        if (deleteZ) {
            AnswerQuestion(QMessageBox::Yes);
            RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KDelete);
        } else {
            RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_TeslaGaus);
        }
        // Repaints between the two sums, so the graph has already been drawn once with Z gone or
        // converted.
        v.RepaintGraph_();
        const int xyzIndex = r.IndexOf(xyz);
        ASSERT_GE(xyzIndex, 0);
        // Show X and the sum only, select X, sum again.
        for (int c = 0; c < r.ChannelCount(); ++c)
            if (view.ChannelShown[std::size_t(c)] != (c == 0 || c == xyzIndex)) ClickMark(v, v.ChannelNode(c));
        ClickName(v, v.ChannelNode(0));
        RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_Kanaelesummieren);
        v.RepaintGraph_();

        // Still 13, although Z no longer exists or now holds other numbers: the sum has samples of
        // its own.
        EXPECT_FLOAT_EQ(xyz->Values()[0], 13.0f);
        // At the peak X is 9 instead of 3, so the value is the root of 81 + 16 + 144 = 241, about
        // 15.52. The kept maximum below has to match it.
        EXPECT_FLOAT_EQ(xyz->Values()[100], float(std::sqrt(81.0 + 16.0 + 144.0)));
        ASSERT_TRUE(kavtest::KeptStats(v, r.IndexOf(xyz)));
        EXPECT_DOUBLE_EQ(kavtest::KeptStats(v, r.IndexOf(xyz))->Stats.Maximum,
                         double(*std::max_element(xyz->Values().begin(), xyz->Values().end())));
        const kav::TKanal& again = *r.Channel(r.ChannelCount() - 1);
        // X contributes "X" and the first sum contributes its whole name, "X Y Z".
        EXPECT_EQ(again.Name, QStringLiteral("X X Y Z"));
        // Built from X = 3 and the first sum's 13: the root of 9 + 169 = 178, about 13.34.
        EXPECT_FLOAT_EQ(again.Values()[0], float(std::sqrt(9.0 + 169.0)));
    }
}

// With an absolute threshold on all channels, a new sum of X, Y, Z: its box has the edges per
// hour of the view at once, its node starts collapsed, and X, Y, Z stay on screen.
TEST(ChannelOps, NewSumHasTheStatisticsOfTheViewAndStartsCollapsed) {
    TQUMAForm v;
    LoadXYZ(v, 3600, {1, 1, 1});
    kav::TRecording& r = v.Recording();
    kav::TViewState& view = v.View();
    kav::TKanal& x = *r.Channel(0);
    for (int j = 0; j < 3600; ++j)
        x.WriteSamples().Values()[std::size_t(j)] = (j % 600) < 10 ? 1000.0f : 0.0f;  // a burst every 10 min
    x.ValuesChanged();
    for (int c = 0; c < 3; ++c) {
        // All three channels get the same criterion, so it does not matter which of them the sum
        // takes its own from. Inside a burst the sum is about 1000, outside it about 1.4, so the
        // threshold of 500 separates the two.
        r.Channel(c)->Criterion.Threshold = 500;
        r.Channel(c)->Criterion.Kind = kav::fs_schwelle;
    }
    ClickMark(v, v.ChannelNode(1));
    ClickMark(v, v.ChannelNode(2));
    ClickName(v, v.ChannelNode(0));
    v.RepaintGraph_();

    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_Kanaelesummieren);
    ASSERT_EQ(r.ChannelCount(), 4);
    const kav::TKanal& sum = *r.Channel(3);
    // Six bursts begin, at samples 0, 600 and so on up to 3000, but the first is already high at
    // the start and has no rise. The 3600 one-second samples span 3599 s, which gives about 5.0014
    // edges per hour.
    const double perHour = 5 * 3600.0 / 3599.0;  // five upward crossings in 3599 s
    ASSERT_TRUE(kavtest::KeptStats(v, 3));
    // Checked before any repaint, so the figures must come from the command itself and not from
    // the next drawing.
    EXPECT_NEAR(kavtest::KeptStats(v, 3)->Stats.EdgesPerHour, perHour, 1e-6);
    EXPECT_EQ(sum.Name, r.Channel(3)->Name);
    EXPECT_FALSE(v.ChannelNode(3)->isExpanded());
    EXPECT_FALSE(view.ChannelShown[3]);
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(view.ChannelShown[std::size_t(c)]) << c;
        EXPECT_TRUE(v.ChannelNode(c)->isExpanded()) << c;
    }
    // Making a sum does not move the selection to the new channel.
    EXPECT_EQ(view.SelectedChannel, 0);

    // Opening the node shows it; the screen's statistics run finds the figures current.
    ClickMark(v, v.ChannelNode(3));
    EXPECT_TRUE(view.ChannelShown[3]);
    // Kept from before the repaint, to be compared with what the cache holds afterwards.
    const kav::TStatsCache::Result before = kavtest::KeptStats(v, 3);
    v.RepaintGraph_();
    EXPECT_EQ(kavtest::KeptStats(v, 3), before) << "found current, not computed again";
    EXPECT_NEAR(kavtest::KeptStats(v, 3)->Stats.EdgesPerHour, perHour, 1e-6);
    // Expanded always means shown, for every channel node.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(v.ChannelNode(c)->isExpanded(), view.ChannelShown[std::size_t(c)]) << c;
}

TEST(ChannelOps, SumOfDifferentUnitsIsRefused) {
    TQUMAForm v;
    Load(v, QStringLiteral("Bb"), {3, 4}, 100, 2);
    // The prompts are shared between tests, so older messages are removed before the comparison,
    // and this test's own message is removed at its end.
    Scripted().messages.clear();
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_Kanaelesummieren);
    EXPECT_EQ(Scripted().messages, QStringList{QStringLiteral("Only channels with the same unit can be added")});
    EXPECT_EQ(v.Recording().ChannelCount(), 2);
    EXPECT_EQ(kavtest::W(v).ChannelTree->topLevelItemCount(), 2);
    Scripted().messages.clear();
}

TEST(ChannelOps, ChannelsWithoutSamplesAreDrawnWithoutHarm) {
    // A sum of nothing and the conversion of it: empty channels, shown, painted, copied.
    TQUMAForm v;
    Load(v, QStringLiteral("B"), {3, 4}, 100, 0);
    v.show();
    v.ChannelNode(0)->setExpanded(false);  // the selected channel's node opens with the tree
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_Kanaelesummieren);
    kav::TRecording& r = v.Recording();
    kav::TViewState& view = v.View();
    ASSERT_EQ(r.ChannelCount(), 3);
    // The channel is created although nothing was there to add up; it has a name and a place in
    // the list but no samples.
    EXPECT_EQ(r.Channel(2)->SampleCount(), 0);
    view.SelectedChannel = 2;
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* f = qobject_cast<kav::TEinheitenform*>(w);
        ASSERT_NE(f, nullptr);
        // Accepts the dialog with the formula as offered. In this dialog BitBtn1 confirms and
        // BitBtn2 cancels.
        f->BitBtn1->click();
    });
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KEinheit);
    ASSERT_EQ(r.ChannelCount(), 4);
    EXPECT_EQ(r.Channel(3)->SampleCount(), 0);
    v.ChannelNode(2)->setExpanded(true);
    // Sample 50 exists in the two loaded channels but lies beyond the end of the empty ones, so
    // drawing the cursor has to cope with both.
    view.CursorSample = 50;
    v.RepaintGraph_();
    kavtest::W(v).A_CopyAll->trigger();
    // The copy has its full fixed size even with an empty channel on display.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(1500, 1000));
}

TEST(ChannelOps, NanoteslaMilligaussFollowsTheUnit) {
    TQUMAForm v;
    Load(v, QStringLiteral("B"), {250, 1}, 10);
    kav::TKanal& k = *v.Recording().Channel(0);
    // Taken before the conversion, to prove that changing the values in place also gives them a
    // new version.
    const auto version = k.ValuesVersion();
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_TeslaGaus->text()), QStringLiteral("nT -> mG"));
    // The number stored with the action gives the direction: 1 from nT to mG, 2 for the way back.
    EXPECT_EQ(kavtest::W(v).A_TeslaGaus->data().toInt(), 1);
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_TeslaGaus);
    EXPECT_EQ(k.UnitText, QStringLiteral("mG"));
    // One mG is 100 nT, so 250 nT become 2.5 mG.
    EXPECT_EQ(k.Values()[0], 2.5f);
    EXPECT_NE(k.ValuesVersion(), version);
    EXPECT_TRUE(v.Recording().Modified);
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_TeslaGaus->text()), QStringLiteral("mG -> nT"));
    EXPECT_EQ(kavtest::W(v).A_TeslaGaus->data().toInt(), 2);

    // Another channel selected: the caption names its conversion.
    v.View().SelectedChannel = 1;
    // The caption is brought up to date when the menu opens, so after a direct change of the
    // selection the signal has to be sent first.
    Q_EMIT kavtest::W(v).M_Kanal->aboutToShow();
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_TeslaGaus->text()), QStringLiteral("nT -> mG"));
    v.View().SelectedChannel = 0;
    RunFromMenu(kavtest::W(v).PopupMenu2, kavtest::W(v).A_TeslaGaus);
    EXPECT_EQ(k.UnitText, QStringLiteral("nT"));
    // Compared with a float tolerance, as the value has been scaled down and up again.
    EXPECT_FLOAT_EQ(k.Values()[0], 250.0f);
    EXPECT_EQ(kav::WithoutMnemonic(kavtest::W(v).A_TeslaGaus->text()), QStringLiteral("nT -> mG"));
}

TEST(FormulaDialog, OpensWithTheRootFormulaAndFitsWhileDIsZero) {
    TQUMAForm v;
    Load(v, QStringLiteral("E"), {2}, 500);
    kav::TKanalstats figures;
    figures.Minimum = 0;
    figures.Mean = 4;
    figures.Maximum = 100;
    // The figures are planted so that the examples start from known inputs: minimum 0, mean 4 and
    // maximum 100. The root formula then gives 0, 19.4164 × 2 = 38.8328 and 19.4164 × 10 =
    // 194.164.
    kavtest::SetKeptStats(v, 0, figures);
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* f = qobject_cast<kav::TEinheitenform*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->sqrtEdit->value(), 19.4164);
        EXPECT_EQ(f->ExampleOut[0]->value(), 0);
        EXPECT_NEAR(f->ExampleOut[1]->value(), 38.8328, 1e-9);
        EXPECT_NEAR(f->ExampleOut[2]->value(), 194.164, 1e-9);
        // While the root term is in use, the outputs are results only and cannot be edited.
        EXPECT_FALSE(f->ExampleOut[0]->isEnabled());
        EXPECT_EQ(f->EinheitenCombo->currentText(), QStringLiteral("mV/m"));
        EXPECT_EQ(f->Beispielwerte->title(), QStringLiteral("Example values"));
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Convert units"));

        f->sqrtEdit->setValue(0);  // d = 0: the outputs follow a = b = c = 0 and can be edited
        EXPECT_TRUE(f->ExampleOut[2]->isEnabled());
        EXPECT_EQ(f->ExampleOut[2]->value(), 0);

        // The points (0, 1), (1, 3) and (2, 9) lie on 2x² + 1, so the fit has to find 2, 0 and 1
        // for the quadratic, linear and constant terms.
        const double xs[3] = {0, 1, 2}, ys[3] = {1, 3, 9};
        for (int i = 0; i < 3; ++i) {
            f->ExampleIn[std::size_t(i)]->setValue(xs[i]);
            f->ExampleOut[std::size_t(i)]->setValue(ys[i]);
        }
        EXPECT_NEAR(f->Formula.QuadCoeff, 2, 1e-12);
        EXPECT_NEAR(f->Formula.LinCoeff, 0, 1e-12);
        EXPECT_NEAR(f->Formula.OffsetCoeff, 1, 1e-12);
        EXPECT_EQ(f->QuadratEdit->value(), 2);
        EXPECT_EQ(f->OffsetEdit->value(), 1);

        // The inputs are now 0, 2 and 2. Two points at the same input do not determine a parabola,
        // so the last usable coefficients are kept.
        f->ExampleIn[1]->setValue(2);  // the same input twice: the coefficients stay
        EXPECT_NEAR(f->Formula.QuadCoeff, 2, 1e-12);

        f->EinheitenCombo->setCurrentText(QStringLiteral("mW/m^2"));
        f->BitBtn1->click();
    });
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KEinheit);
    const kav::TRecording& r = v.Recording();
    const kav::TViewState& view = v.View();
    ASSERT_EQ(r.ChannelCount(), 2);
    const kav::TKanal& k = *r.Channel(1);
    EXPECT_EQ(k.Name, QStringLiteral("K0 in mW/m^2"));
    // The chosen unit appears in the channel's name, while its unit text stays empty.
    EXPECT_TRUE(k.UnitText.isEmpty());
    EXPECT_EQ(k.SampleCount(), 500);
    EXPECT_FLOAT_EQ(k.Values()[0], 9.0f);  // 2·2² + 1
    EXPECT_TRUE(view.ChannelShown[1]);
    EXPECT_TRUE(v.ChannelNode(1)->isExpanded());
    EXPECT_TRUE(r.Modified);
    // The conversion adds a channel and leaves the source in place with all its samples.
    EXPECT_EQ(r.Channel(0)->SampleCount(), 500);
}

// An edit the fit cannot follow says why nothing changed, and small values read in full.
TEST(FormulaDialog, RefusedFitSaysWhyAndSmallValuesReadInFull) {
    TQUMAForm v;
    Load(v, QStringLiteral("E"), {2}, 50);
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* f = qobject_cast<kav::TEinheitenform*>(w);
        ASSERT_NE(f, nullptr);
        f->sqrtEdit->setValue(0);
        // Types into the line edit inside the spin box, key by key as a user would, so the dialog
        // can also see the values in between, such as 0 on the way to 0.01.
        const auto type = [f](int i, const char* text) {
            QLineEdit* edit = f->ExampleIn[std::size_t(i)]->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        };
        // Moves the other two inputs out of the way first. While 0.01 and 0.02 are being typed,
        // the three inputs then stay different from each other at each key.
        f->ExampleIn[1]->setValue(5);
        f->ExampleIn[2]->setValue(10);
        type(0, "0.01");
        type(1, "0.02");
        EXPECT_TRUE(f->LHinweis->text().isEmpty());
        const kav::TFormula before = f->Formula;
        type(2, "0.03");
        // The typed 0.03 stays in the field although the formula does not follow it; the note is
        // what tells the user so.
        EXPECT_DOUBLE_EQ(f->ExampleIn[2]->value(), 0.03);
        EXPECT_EQ(f->Formula, before);
        EXPECT_TRUE(f->LHinweis->isVisible());
        EXPECT_EQ(f->LHinweis->text(), kav::TEinheitenform::NoFitMessage());

        // A new formula: the note goes, and outputs far below one hundredth read as they are.
        f->QuadratEdit->setValue(0);
        f->OffsetEdit->setValue(0);
        f->LinearEdit->setValue(0.5);
        EXPECT_TRUE(f->LHinweis->text().isEmpty());
        // The inputs are still 0.01 and 0.03, so the factor 0.5 gives 0.005 and 0.015. Rounded to
        // two decimals these would no longer be readable.
        EXPECT_EQ(f->ExampleOut[0]->text(), QStringLiteral("0.005"));
        EXPECT_EQ(f->ExampleOut[2]->text(), QStringLiteral("0.015"));
        f->BitBtn2->click();
    });
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_KEinheit);
}

TEST(FormulaDialog, CancelMakesNothingAndVoltsGetTheHFConversion) {
    TQUMAForm v;
    Load(v, QStringLiteral("EU"), {2, 3}, 50);
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* f = qobject_cast<kav::TEinheitenform*>(w);
        ASSERT_NE(f, nullptr);
        // Changes the unit before cancelling, so that there is something to discard.
        f->EinheitenCombo->setCurrentText(QStringLiteral("V/m"));
        f->BitBtn2->click();
    });
    RunFromMenu(kavtest::W(v).PopupMenu2, kavtest::W(v).A_KEinheit);
    EXPECT_EQ(v.Recording().ChannelCount(), 2);
    EXPECT_FALSE(v.Recording().Modified);

    v.View().SelectedChannel = 1;
    // The selection was changed directly, so the menu signal is needed to update the actions. For
    // the voltage channel the general unit conversion is hidden.
    Q_EMIT kavtest::W(v).M_Kanal->aboutToShow();
    EXPECT_FALSE(kavtest::W(v).A_KEinheit->isVisible());
}

TEST(HFDialog, ConvertsTheSelectedVoltageChannel) {
    TQUMAForm v;
    // The negative sample shows that the conversion takes the magnitude: the result below is
    // +1000.
    Load(v, QStringLiteral("EU"), {2, -0.5f}, 30);
    v.View().SelectedChannel = 1;
    kavtest::AnswerNextModal([](QWidget* w) {
        auto* f = qobject_cast<kav::THFEinheitF*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->HFCombo->currentIndex(), 1);
        EXPECT_EQ(f->ASCombo->currentIndex(), 0);
        f->HFCombo->setCurrentIndex(6);
        f->ASCombo->setCurrentIndex(1);
        f->BitBtn2->click();
    });
    RunFromMenu(kavtest::W(v).M_Kanal, kavtest::W(v).A_HFumrechnen);
    const kav::TRecording& r = v.Recording();
    const kav::TViewState& view = v.View();
    ASSERT_EQ(r.ChannelCount(), 3);
    const kav::TKanal& hf = *r.Channel(2);
    EXPECT_EQ(hf.Name, QStringLiteral("HF"));
    EXPECT_EQ(hf.UnitCode, 'P');
    EXPECT_EQ(hf.UnitText, QStringLiteral("uW/m^2"));
    EXPECT_EQ(hf.Values()[0], 1000.0f);  // |2000 × -0.5 mV|
    // A new channel takes its colour from the palette entry with its own index.
    EXPECT_EQ(hf.Color, view.ChannelPalette[2]);
    EXPECT_TRUE(view.ChannelShown[2]);
    EXPECT_TRUE(v.ChannelNode(2)->isExpanded());
    EXPECT_TRUE(r.Modified);

    // A rejected dialog adds nothing, so the count stays at three.
    kavtest::AnswerNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    RunFromMenu(kavtest::W(v).PopupMenu2, kavtest::W(v).A_HFumrechnen);
    EXPECT_EQ(r.ChannelCount(), 3);
}

TEST(Clipboard, EachCopyReachesTheClipboard) {
    TQUMAForm v;
    Load(v, QStringLiteral("BE"), {3, 4}, 200, 2);
    // Gives both channels a sawtooth, 0 to 19 in the first and 0 to 38 in the second, so that
    // there is a curve to draw and not a flat line.
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 200; ++j)
            v.Recording().Channel(c)->WriteSamples().Values()[std::size_t(j)] = float((c + 1) * (j % 20));
    v.show();
    // Lets the event loop run once, so that the window has handled its show events before the
    // graph is drawn.
    QTest::qWait(1);
    v.RepaintGraph_();
    QClipboard* clip = QGuiApplication::clipboard();

    RunFromMenu(kavtest::W(v).M_Edit, kavtest::W(v).A_CopyImage);
    QImage img = clip->image();
    const QImage& screen = kavtest::W(v).GraphPaintbox->Bitmap;
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), screen.size());
    // Compares two opposite corners and the middle with the bitmap on screen.
    for (QPoint p :
         {QPoint(0, 0), QPoint(screen.width() / 2, screen.height() / 2), QPoint(screen.width() - 1, screen.height() - 1)})
        EXPECT_EQ(img.pixel(p), screen.pixel(p));

    // Empties the clipboard, so the picture from the previous copy cannot satisfy the next check.
    clip->clear();
    RunFromMenu(kavtest::W(v).M_Edit, kavtest::W(v).A_CopyAll);
    img = clip->image();
    ASSERT_EQ(img.size(), QSize(1500, 1000));
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(Qt::white));
    // Both pictures are brought to the same format first, because images of different formats do
    // not compare equal.
    EXPECT_EQ(img.convertToFormat(QImage::Format_RGB32),
              kav::RenderCopyAll(v.Recording(), v.View(), v.ScreenStats(), kav::GraphOptions{})
                  .convertToFormat(QImage::Format_RGB32));

    RunFromMenu(kavtest::W(v).PopupMenu2, kavtest::W(v).A_CopyHisto);
    img = clip->image();
    EXPECT_EQ(img.size(), QSize(256, 384));
    EXPECT_EQ(QColor(img.pixel(255, 0)), QColor(Qt::white));

    // The histogram data of the statistics as they are.
    kav::TKanal& x = *v.Recording().Channel(0);
    x.SetName(QStringLiteral("X"));
    kav::TKanalstats figures;
    // Ten classes from 0 to 20 are 2 wide each. The last two columns are the count and the running
    // total: 5 and 5, then 3 and 8, and finally 2 and 10 in the class from 18 to 20.
    figures.Minimum = 0;
    figures.Maximum = 20;
    figures.Histogram = {5, 3, 0, 0, 0, 0, 0, 0, 0, 2};
    kavtest::SetKeptStats(v, 0, figures);
    // Hides the second channel, so that the text holds the block of X alone.
    v.View().ChannelShown[1] = false;
    RunFromMenu(kavtest::W(v).PopupMenu2, kavtest::W(v).A_CopyHistoDate);
    const QStringList lines = clip->text().split(u'\n');
    // One line for the name, ten for the classes, and an empty piece after the final line end.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], QStringLiteral("X"));
    EXPECT_EQ(lines[1], QStringLiteral("      0.00       2.00          5          5"));
    EXPECT_EQ(lines[2], QStringLiteral("      2.00       4.00          3          8"));
    EXPECT_EQ(lines[10], QStringLiteral("     18.00      20.00          2         10"));
    EXPECT_TRUE(lines[11].isEmpty());

    // Nothing shown: Copy all and Copy histograms leave the clipboard, the data becomes empty.
    v.View().ChannelShown.fill(false);
    // A known text makes it visible whether a copy command touched the clipboard at all.
    clip->setText(QStringLiteral("kept"));
    kavtest::W(v).A_CopyAll->trigger();
    kavtest::W(v).A_CopyHisto->trigger();
    EXPECT_EQ(clip->text(), QStringLiteral("kept"));
    kavtest::W(v).A_CopyHistoDate->trigger();
    EXPECT_TRUE(clip->text().isEmpty());
}

TEST(Viewer, AboutFromTheHelpMenu) {
    TQUMAForm v;
    bool seen = false;
    // The flag records that the right dialog came up, and accept() closes it so that the trigger
    // can return.
    kavtest::AnswerNextModal([&seen](QWidget* w) {
        seen = qobject_cast<kav::TAboutForm*>(w) != nullptr;
        static_cast<QDialog*>(w)->accept();
    });
    RunFromMenu(kavtest::W(v).M_Hilfe, kavtest::W(v).A_About);
    EXPECT_TRUE(seen);
}
