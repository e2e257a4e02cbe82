// Edits of a recording taken back and made again without a window.
#include "core/view/recordingedit.h"

#include "core/ops/channelops.h"
#include "core/view/comments.h"
#include "core/view/statscache.h"
#include "core/view/viewstats.h"

#include <gtest/gtest.h>

using namespace kav;

namespace {

// Channels K0..K(n-1) of 10 samples, K i's samples all i + 1; K0 and K2 shown, K1 selected.
void Fill(TRecording& rec, TViewState& view, int n) {
    rec.TimeAxis.resize(10);
    for (int i = 0; i < 10; ++i) rec.TimeAxis[std::size_t(i)] = 45000 + i / 86400.0;
    for (int c = 0; c < n; ++c) {
        auto k = std::make_unique<TKanal>(QStringLiteral("K%1").arg(c), 'B');
        k->SetSampleCount(10);
        for (int i = 0; i < 10; ++i) k->SetValue(i, c + 1 + (i == 3 ? 5 : 0));
        k->Color = kFixedChannelColors[std::size_t(c)];
        k->Criterion = {10.0 * (c + 1), fs_absAnst};
        rec.Channels.push_back(std::move(k));
    }
    view.ChannelShown[0] = view.ChannelShown[2] = true;
    view.SelectedChannel = 1;
    view.ViewFrom = 0;
    view.ViewTo = 9;
}

std::vector<TKanal*> List(const TRecording& rec) {
    std::vector<TKanal*> out;
    for (const auto& k : rec.Channels) out.push_back(k.get());
    return out;
}

}  // namespace

// A deleted channel comes back as the same object in its place, with its flag and the selection;
// the channel that moved into its place goes back to the end. Made again, it goes again.
TEST(ChannelListEdit, DeleteComesBackAsTheSameChannel) {
    TRecording rec;
    TViewState view;
    Fill(rec, view, 4);
    const std::vector<TKanal*> before = List(rec);
    const TChannelListState state = TChannelListState::Of(rec, view);
    std::vector<std::unique_ptr<TKanal>> removed;
    removed.push_back(TakeChannel(rec, view, 1));
    TChannelListEdit edit(rec, view, state, std::move(removed), true);
    EXPECT_TRUE(edit.MarksModified());
    ASSERT_EQ(rec.ChannelCount(), 3);
    EXPECT_EQ(rec.Channel(1), before[3]);

    edit.Revert();
    EXPECT_EQ(List(rec), before);
    EXPECT_EQ(view.SelectedChannel, 1);
    EXPECT_TRUE(view.ChannelShown[0] && view.ChannelShown[2]);
    EXPECT_FALSE(view.ChannelShown[1] || view.ChannelShown[3]);

    edit.Apply();
    EXPECT_EQ(List(rec), (std::vector<TKanal*>{before[0], before[3], before[2]}));
    edit.Revert();
    EXPECT_EQ(List(rec), before);
}

// Criteria, names and colours go back; showing a channel after the edit is no part of it, and
// the selection stays while the list does.
TEST(ChannelListEdit, CriteriaNamesAndColoursGoBackShowingStays) {
    TRecording rec;
    TViewState view;
    Fill(rec, view, 3);
    const TChannelListState state = TChannelListState::Of(rec, view);
    TKanal& k = *rec.Channel(1);
    k.Criterion = {3.5, fs_schwelle};
    k.Name = QStringLiteral("renamed");
    k.Color = RGB(1, 2, 3);
    TChannelListEdit edit(rec, view, state, {}, true);
    EXPECT_FALSE(state.SameCriteria(TChannelListState::Of(rec, view)));

    view.ChannelShown[1] = true;
    view.SelectedChannel = 2;
    edit.Revert();
    EXPECT_EQ(k.Criterion, (TEdgeCriterion{20, fs_absAnst}));
    EXPECT_EQ(k.Name, QStringLiteral("K1"));
    EXPECT_EQ(k.Color, kFixedChannelColors[1]);
    EXPECT_TRUE(view.ChannelShown[1]) << "a channel in the list before and after keeps its flag";
    EXPECT_EQ(view.SelectedChannel, 2);
    EXPECT_TRUE(state.SameCriteria(TChannelListState::Of(rec, view)));
    edit.Apply();
    EXPECT_EQ(k.Criterion, (TEdgeCriterion{3.5, fs_schwelle}));
    EXPECT_EQ(k.Name, QStringLiteral("renamed"));
}

// Samples changed in place are exchanged with the copy kept of them; each exchange gives the
// channel a new version, so the statistics cache computes the figures of the samples it now has.
TEST(ChannelListEdit, ChangedSamplesAreExchangedAndTheStatisticsFollow) {
    TRecording rec;
    TViewState view;
    Fill(rec, view, 2);
    view.SelectedChannel = 0;
    const TStatsCache cache;
    TKanal& k = *rec.Channel(0);
    const TKanalStatParams params = ViewStatParams(k, view, 9);
    ASSERT_EQ(cache.Of(k, params, 1.0 / 86400)->Stats.Maximum, 6.0);
    const TChannelListState state = TChannelListState::Of(rec, view);
    auto contents = std::make_unique<TKanal>(k);
    ASSERT_EQ(ConvertTeslaGauss(rec, view), 'b');
    TChannelListEdit edit(rec, view, state, {}, true);
    edit.KeepContents(&k, std::move(contents));
    const std::uint64_t converted = k.ValuesVersion();

    edit.Revert();
    EXPECT_EQ(rec.Channel(0), &k) << "the same channel, its contents exchanged";
    EXPECT_EQ(k.UnitCode, 'B');
    EXPECT_FLOAT_EQ(k.Values()[3], 6.0f);
    EXPECT_NE(k.ValuesVersion(), converted);
    EXPECT_FALSE(cache.Cached(k, ViewStatParams(k, view, 9))) << "no figures of other samples";
    EXPECT_DOUBLE_EQ(cache.Of(k, ViewStatParams(k, view, 9), 1.0 / 86400)->Stats.Maximum, 6.0);

    edit.Apply();
    EXPECT_EQ(k.UnitCode, 'b');
    EXPECT_FLOAT_EQ(k.Values()[3], 0.06f);
    EXPECT_DOUBLE_EQ(cache.Of(k, ViewStatParams(k, view, 9), 1.0 / 86400)->Stats.Maximum, double(0.06f));
}

// An appended channel (a sum) leaves with Revert and comes back, the same object with its
// components, hidden as it was made; a sum only shown on screen is no change of the file.
TEST(ChannelListEdit, AnAppendedChannelLeavesAndComesBack) {
    TRecording rec;
    TViewState view;
    Fill(rec, view, 3);
    const TChannelListState state = TChannelListState::Of(rec, view);
    TKanal* sum = rec.Channel(SumChannels(rec, view));
    TChannelListEdit edit(rec, view, state, {}, false);
    EXPECT_FALSE(edit.MarksModified());
    ASSERT_EQ(sum->Children.size(), 2u);

    edit.Revert();
    EXPECT_EQ(rec.ChannelCount(), 3);
    EXPECT_EQ(rec.IndexOf(sum), -1);
    edit.Apply();
    ASSERT_EQ(rec.ChannelCount(), 4);
    EXPECT_EQ(rec.Channel(3), sum);
    EXPECT_EQ(sum->Children, (std::vector<TKanal*>{rec.Channel(0), rec.Channel(2)}));
    EXPECT_FALSE(view.ChannelShown[3]);
}

TEST(TextsEdit, CommentsAndTitleGoBackAndForth) {
    TRecording rec;
    TViewState view;
    Fill(rec, view, 1);
    rec.Comments = {{QString(), 0}, {QStringLiteral("Cfirst"), 2}};
    rec.Title = QStringLiteral("old");
    const TCommentList comments = rec.Comments;
    view.CursorSample = 2;
    ASSERT_TRUE(DeleteCommentsAt(rec, view, 2));
    AddComment(rec, QStringLiteral("Csecond"), 5);
    SetTitle(rec, QStringLiteral("new"));
    TTextsEdit edit(rec, comments, QStringLiteral("old"));
    EXPECT_TRUE(edit.MarksModified());

    edit.Revert();
    ASSERT_EQ(rec.Comments.size(), 2);
    EXPECT_EQ(rec.Comments[1].Text(), QStringLiteral("Cfirst"));
    EXPECT_EQ(rec.Title, QStringLiteral("old"));
    edit.Apply();
    ASSERT_EQ(rec.Comments.size(), 3);
    EXPECT_TRUE(rec.Comments[1].IsEmpty());
    EXPECT_EQ(rec.Comments[2].Text(), QStringLiteral("Csecond"));
    EXPECT_EQ(rec.Title, QStringLiteral("new"));
}
