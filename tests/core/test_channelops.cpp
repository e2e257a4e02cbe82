#include "ops/channelops.h"

#include <gtest/gtest.h>

using namespace kav;

namespace {

void Fill(TRecording& rec, int n) {
    for (int i = 0; i < n; ++i) rec.Channels.push_back(std::make_unique<TKanal>(QStringLiteral("K%1").arg(i), 'B'));
}

}  // namespace

TEST(DeleteChannel, LastChannelTakesTheFreedPlace) {
    TRecording rec;
    Fill(rec, 4);
    rec.ChannelShown[1] = false;
    rec.ChannelShown[3] = true;
    rec.SelectedChannel = 3;
    DeleteChannel(rec, 1);
    ASSERT_EQ(rec.ChannelCount(), 3);
    EXPECT_EQ(rec.Channels[1]->Name, QStringLiteral("K3"));
    EXPECT_TRUE(rec.ChannelShown[1]);
    EXPECT_FALSE(rec.ChannelShown[3]);
    EXPECT_TRUE(rec.Modified);
    EXPECT_EQ(rec.SelectedChannel, 2);  // past the end before: now a valid index

    TRecording one;
    Fill(one, 1);
    one.ChannelShown[0] = true;
    one.SelectedChannel = 0;
    DeleteChannel(one, 0);
    EXPECT_EQ(one.ChannelCount(), 0);
    EXPECT_FALSE(one.ChannelShown[0]);
    EXPECT_EQ(one.SelectedChannel, -1);

    DeleteChannel(rec, 7);  // no such channel
    EXPECT_EQ(rec.ChannelCount(), 3);
}

TEST(DeleteChannel, CombinedChannelForgetsADeletedChild) {
    TRecording rec;
    Fill(rec, 3);
    TKanal* sum = rec.Channels[2].get();
    sum->AddChild(rec.Channels[0].get());
    sum->AddChild(rec.Channels[1].get());
    TKanal* kept = rec.Channels[1].get();
    DeleteChannel(rec, 0);
    ASSERT_EQ(sum->Children.size(), 1u);
    EXPECT_EQ(sum->Children[0], kept);
}
