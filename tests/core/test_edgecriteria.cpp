/*
 * Drives the edge-criterion dialog's logic through a session bound to a recording and checks what
 * ends up in the channels' Criterion. The session loads the selected channel into the dialog, and
 * after FormShow a change of kind or number goes through to the recording at once. Finish(true)
 * keeps what was previewed, while Finish(false), or destroying the session without an answer, puts
 * the old criteria back. The statistics passed in supply the numbers proposed when a kind has none
 * of its own yet.
 */
#include "core/view/edgecriteria.h"
#include "core/model/viewstate.h"

#include <gtest/gtest.h>

using namespace kav;

namespace {

// Three channels with their own criteria; channel 1 selected.
void Prepare(TRecording& rec, TViewState& view, char unitOfSelected = 'B') {
    // The unit code decides label and rounding: 'B' shows nT in whole numbers, 'E' shows V/m with
    // one decimal. Only the relative kind ignores it.
    const char codes[] = {'B', unitOfSelected, 'E'};
    const TFlankenSchwellenArt kinds[] = {fs_absAnst, fs_schwelle, fs_steigung};
    // Kind and number differ from channel to channel, so a write to the wrong channel or a
    // mixed-up restore shows in the tests.
    const double thresholds[] = {7, 80, 300};
    for (int i = 0; i < 3; ++i) {
        auto ch = std::make_unique<TKanal>(QStringLiteral("K%1").arg(i), codes[i]);
        ch->Criterion = {thresholds[i], kinds[i]};
        rec.Channels.push_back(std::move(ch));
    }
    view.SelectedChannel = 1;
}

// The selected channel's figures in the view, which the dialog's defaults come from.
TKanalstats Figures(double stdDev = 12.6) {
    TKanalstats s;
    // Mean and deviation add up to the proposal for fs_schwelle: 40 + 12.6 = 52.6, which a 'B'
    // channel shows as 53.
    s.Mean = 40;
    s.StdDev = stdDev;
    return s;
}

const TEdgeCriterion& Params(const TRecording& rec, int i) { return rec.Channels[std::size_t(i)]->Criterion; }

}  // namespace

TEST(EdgeCriteria, SwitchingKindsKeepsEachKindsNumber) {
    TRecording rec;
    TViewState view;
    Prepare(rec, view);
    TKanalstats figures = Figures();
    // Declared before the session so that it outlives it: the session clears the dialog's OnChange
    // when it ends.
    TFlKritLogic dlg;
    int repaints = 0;
    TFlankenkritSession session(rec, view.SelectedChannel, &figures, dlg, [&] { ++repaints; });
    ASSERT_TRUE(session.Active());
    EXPECT_EQ(dlg.Caption, QStringLiteral("K1"));
    dlg.FormShow();
    EXPECT_EQ(dlg.Kind(), fs_schwelle);
    EXPECT_EQ(dlg.Value(), 80);
    EXPECT_EQ(dlg.Decimals(), 0);
    EXPECT_EQ(dlg.LabelText(), QStringLiteral("nT"));
    EXPECT_FALSE(rec.Modified) << "showing an unchanged criterion is no edit";

    // The channel brings a number only for its own kind, 80 for fs_schwelle. A kind visited for
    // the first time starts from its proposal, here 2, and further down 5000 for the slope.
    dlg.SelectKind(fs_relAnst);
    EXPECT_EQ(dlg.Value(), 2.0);
    EXPECT_EQ(dlg.LabelText(), QString());
    EXPECT_EQ(dlg.Decimals(), 1);
    EXPECT_DOUBLE_EQ(dlg.Increment(), 0.1);
    EXPECT_EQ(Params(rec, 1).Kind, fs_relAnst) << "live preview";
    EXPECT_EQ(Params(rec, 1).Threshold, 2.0);
    EXPECT_TRUE(rec.Modified);
    EXPECT_GT(repaints, 0);

    dlg.SelectKind(fs_schwelle);
    // The proposal would be 53 here, so 80 can only come from the number remembered for this kind.
    EXPECT_EQ(dlg.Value(), 80) << "the kind's own number, not its default";
    EXPECT_EQ(dlg.Decimals(), 0);
    EXPECT_EQ(dlg.LabelText(), QStringLiteral("nT"));

    dlg.SelectKind(fs_steigung);
    EXPECT_EQ(dlg.Value(), 5000.0);
    EXPECT_EQ(dlg.LabelText(), QStringLiteral("nT/s"));

    dlg.EditValue(123);
    dlg.SelectKind(fs_relAnst);
    dlg.SelectKind(fs_steigung);
    EXPECT_EQ(dlg.Value(), 123) << "an edited number is kept for its kind";
    // KindValues is indexed by the kind's ordinal; the 123 typed for the slope must not spill into
    // the neighbouring entry.
    EXPECT_EQ(dlg.KindValues()[fs_relAnst], 2.0);

    session.Finish(true);
    EXPECT_EQ(Params(rec, 1).Kind, fs_steigung);
    EXPECT_EQ(Params(rec, 1).Threshold, 123);
    EXPECT_EQ(Params(rec, 0).Threshold, 7) << "other channels untouched";
}

// Each case opens on a channel without a usable number, so FormShow has to propose one and round
// it to the decimals shown. The halves 12.5, 13.5 and 0.25 are exact in binary, so they are true
// ties and do test rounding to even: 12, 14 and 0.2.
TEST(EdgeCriteria, DefaultsAndSnapping) {
    struct Case {
        const char* name;
        char unit;
        TFlankenSchwellenArt kind;
        double stdDev;
        // Expected both in the field and in the channel, so the channel gets the rounded number
        // and not the raw one.
        double shown;
        int decimals;
        const char* label;
    };
    const Case cases[] = {
        {"absolute increment in nT: no decimals", 'B', fs_absAnst, 12.6, 13, 0, "nT"},
        {"absolute increment in V/m", 'E', fs_absAnst, 12.6, 12.6, 1, "V/m"},
        {"a half goes to the even number", 'B', fs_absAnst, 12.5, 12, 0, "nT"},
        {"and up from 13.5", 'B', fs_absAnst, 13.5, 14, 0, "nT"},
        {"one decimal, half to even", 'E', fs_absAnst, 0.25, 0.2, 1, "V/m"},
        {"threshold: mean + one deviation", 'E', fs_schwelle, 12.6, 52.6, 1, "V/m"},
        {"slope", 'E', fs_steigung, 12.6, 5000, 1, "V/m/s"},
        {"relative", 'B', fs_relAnst, 12.6, 2, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecording rec;
        TViewState view;
        Prepare(rec, view, c.unit);
        TKanalstats figures = Figures();
        figures.StdDev = c.stdDev;
        rec.Channels[1]->Criterion.Kind = c.kind;
        rec.Channels[1]->Criterion.Threshold = -1;  // none chosen yet
        TFlKritLogic dlg;
        TFlankenkritSession session(rec, view.SelectedChannel, &figures, dlg);
        dlg.FormShow();
        EXPECT_DOUBLE_EQ(dlg.Value(), c.shown);
        EXPECT_EQ(dlg.Decimals(), c.decimals);
        EXPECT_EQ(dlg.LabelText(), QString::fromLatin1(c.label));
        // the channel takes the proposal at once
        EXPECT_DOUBLE_EQ(Params(rec, 1).Threshold, c.shown);
        EXPECT_EQ(Params(rec, 1).Kind, c.kind);
        // Unlike opening on a valid number, taking over a proposal changes the channel and so
        // counts as an edit.
        EXPECT_TRUE(rec.Modified);
    }

    // a number of 0.01 or less counts as none; the default button replaces a number
    TRecording rec;
    TViewState view;
    Prepare(rec, view);
    TKanalstats figures = Figures();
    // Sits exactly on the limit, so a comparison that excluded 0.01 would fail here.
    rec.Channels[1]->Criterion.Threshold = 0.01;
    TFlKritLogic dlg;
    TFlankenkritSession session(rec, view.SelectedChannel, &figures, dlg);
    dlg.FormShow();
    EXPECT_EQ(dlg.Value(), 53) << "52.6 snapped to whole nT";
    dlg.EditValue(70);
    dlg.VorgabeClick();
    EXPECT_DOUBLE_EQ(dlg.Value(), 53) << "the button's proposal is what the field shows";
    EXPECT_DOUBLE_EQ(Params(rec, 1).Threshold, 53);
    dlg.EditValue(-5);
    EXPECT_EQ(dlg.Value(), 0) << "the field holds no negative numbers";
    dlg.EditValue(1e300);
    EXPECT_EQ(dlg.Value(), kFlKritMaxValue);
}

TEST(EdgeCriteria, AllChannelsAndCancel) {
    TRecording rec;
    TViewState view;
    Prepare(rec, view);
    TKanalstats figures = Figures();
    // Copied before the session opens, because the preview overwrites the criteria in place.
    std::vector<TEdgeCriterion> before;
    for (const auto& ch : rec.Channels) before.push_back(ch->Criterion);

    TFlKritLogic dlg;
    {
        TFlankenkritSession session(rec, view.SelectedChannel, &figures, dlg);
        dlg.FormShow();
        dlg.SetAllChannels(true);
        // With the box checked one edit writes both kind and number to all three channels, so
        // channels 0 and 2 lose their own kinds until the cancel.
        dlg.EditValue(95);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Params(rec, i).Kind, fs_schwelle) << i;
            EXPECT_EQ(Params(rec, i).Threshold, 95) << i;
        }
        session.Finish(false);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Params(rec, i), before[std::size_t(i)]) << "cancel restores channel " << i;
    EXPECT_TRUE(rec.Modified) << "the preview's change stays recorded";

    // OK with the box checked applies to all even without a change after checking it
    rec.Modified = false;
    TFlKritLogic ok;
    TFlankenkritSession session(rec, view.SelectedChannel, &figures, ok);
    ok.FormShow();
    ok.SetAllChannels(true);
    // No edit follows the check mark, so once this returns all channels must hold the selected
    // channel's fs_schwelle with 80.
    session.Finish(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Params(rec, i).Kind, fs_schwelle) << i;
        EXPECT_EQ(Params(rec, i).Threshold, 80) << i;
    }
    EXPECT_TRUE(rec.Modified);
}

TEST(EdgeCriteria, SessionEdges) {
    TRecording rec;
    TViewState view;
    Prepare(rec, view);
    TKanalstats figures = Figures();
    // With no channel selected the session stays inactive and leaves the dialog unconnected, with
    // index -1 and no OnChange.
    view.SelectedChannel = -1;
    TFlKritLogic dlg;
    {
        TFlankenkritSession none(rec, view.SelectedChannel, &figures, dlg);
        EXPECT_FALSE(none.Active());
        EXPECT_EQ(dlg.ChannelIndex, -1);
        EXPECT_FALSE(dlg.OnChange);
    }

    // a dialog abandoned without an answer counts as cancelled
    view.SelectedChannel = 0;
    {
        // The same dialog object serves a second session. Leaving the block without Finish runs
        // the destructor, which must restore fs_absAnst with 7.
        TFlankenkritSession session(rec, view.SelectedChannel, &figures, dlg);
        dlg.FormShow();
        dlg.SelectKind(fs_relAnst);
        EXPECT_EQ(Params(rec, 0).Kind, fs_relAnst);
    }
    EXPECT_EQ(Params(rec, 0).Kind, fs_absAnst);
    EXPECT_EQ(Params(rec, 0).Threshold, 7);
    EXPECT_FALSE(dlg.OnChange) << "the finished session no longer reaches the channels";

    // a kind ordinal from a file that names no kind: the number applies, the kind stays
    rec.Channels[2]->Criterion.Kind = TFlankenSchwellenArt(7);
    view.SelectedChannel = 2;
    TFlKritLogic odd;
    TFlankenkritSession session(rec, view.SelectedChannel, &figures, odd);
    odd.FormShow();
    // An unknown ordinal shows as -1, meaning no kind is selected. That -1 must not be written
    // back: the channel keeps its 7 while the number changes from 300 to 42.
    EXPECT_EQ(odd.Kind(), -1);
    odd.EditValue(42);
    session.Finish(true);
    EXPECT_EQ(Params(rec, 2).Kind, TFlankenSchwellenArt(7));
    EXPECT_EQ(Params(rec, 2).Threshold, 42);
}
