/*
 * Checks the arithmetic behind zooming, scrolling and the cursor readout; no widget is created for
 * it. The tests fill a TRecording and a TViewState through Prepare, call the navigation functions
 * on them and compare the view bounds, value or text that results. Calls that move the view also
 * return whether it changed, and where the answer is false the tables expect ViewFrom and ViewTo
 * to be untouched. ViewFrom and ViewTo are sample indices, so a view of a whole recording of 10000
 * samples is 0..9999. Most expectations are table rows, and the row's name is what identifies a
 * failure.
 */
#include "core/model/datetime.h"
#include "core/view/navigation.h"
#include "core/text/messages.h"

#include <qnamespace.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace kav;

namespace {

// The time axis counts in days, so a second is 1/86400 of a unit.
constexpr double kSecond = 1.0 / 86400.0;

// A recording of n samples one second apart, no channels, viewing from..to.
void Prepare(TRecording& rec, TViewState& view, int n, int from, int to) {
    // The bounds are stored unchecked, so a case can set up an empty view such as 0..-1 or one
    // that runs past the last sample.
    rec.TimeAxis.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) rec.TimeAxis[std::size_t(i)] = 40973.5 + i * kSecond;
    view.ViewFrom = from;
    view.ViewTo = to;
}

// Common part of the zoom and command tables. The local Case structs derive from it and stay
// aggregates, which is why their rows have an inner pair of braces for these fields. changed is
// the expected return value of the call.
struct RangeCase {
    const char* name;
    int samples, from, to;
    int expFrom, expTo;
    bool changed;
};

}  // namespace

TEST(Navigation, RelZoomHere) {
    struct Case : RangeCase {
        int c;
        double f;
    };
    // Each side's distance from the centre is scaled on its own: 1000..2000 around 1500 with 0.75
    // gives 500 * 0.75 = 375 per side, hence 1125..1875. A side never shrinks below 10: around 198
    // with 0.1, the distances 98 and 2 become 9.8 and 0.2, both are raised to 10, and the view is
    // 188..208. The right bound stops at count - 2, so 2100 samples end at 2098. Results that
    // would leave nothing visible are refused.
    const Case cases[] = {
        {{"zoom in 1000..2000", 10000, 1000, 2000, 1125, 1875, true}, 1500, 0.75},
        {{"zoom out 1000..2000", 10000, 1000, 2000, 750, 2250, true}, 1500, 1.5},
        {{"zoom out limited at both ends", 2100, 1000, 2000, 750, 2098, true}, 1500, 1.5},
        {{"zoom out at the start", 10000, 0, 100, 0, 125, true}, 50, 1.5},
        {{"30 wide: first zoom in", 1000, 100, 130, 104, 126, true}, 115, 0.75},
        {{"22 wide: reaches the minimum", 1000, 104, 126, 105, 125, true}, 115, 0.75},
        {{"20 wide stays", 1000, 105, 125, 105, 125, false}, 115, 0.75},
        {{"off-centre: each side at least 10", 1000, 100, 200, 188, 208, true}, 198, 0.1},
        {{"whole recording zoomed out stops before the last", 1000, 0, 999, 0, 998, true}, 499, 1.5},
        {{"two samples: nothing would stay visible", 2, 0, 1, 0, 1, false}, 0, 1.5},
        {{"centre far right of the recording", 1000, 900, 990, 900, 990, false}, 5000, 0.5},
        {{"empty view", 1000, 5, 5, 5, 5, false}, 5, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecording rec;
        TViewState view;
        Prepare(rec, view, c.samples, c.from, c.to);
        EXPECT_EQ(RelZoomHere(rec, view, c.c, c.f), c.changed);
        EXPECT_EQ(view.ViewFrom, c.expFrom);
        EXPECT_EQ(view.ViewTo, c.expTo);
    }
}

TEST(Navigation, CommandsScrollAndViewAll) {
    struct Case : RangeCase {
        TNavCommand cmd;
    };
    // Scrolling moves by 30 % of the span, here 300 of 1000 samples. At an end the step is
    // shortened and the span kept: 8000..9998 moves by just 1 to 8001..9999. Unlike zooming out,
    // ViewAll does reach the last sample, count - 1.
    const Case cases[] = {
        {{"zoom in around the middle", 10000, 1000, 2000, 1125, 1875, true}, TNavCommand::ZoomIn},
        {{"zoom out around the middle", 10000, 1000, 2000, 750, 2250, true}, TNavCommand::ZoomOut},
        {{"right by 30 %", 10000, 1000, 2000, 1300, 2300, true}, TNavCommand::Right},
        {{"left by 30 %", 10000, 1000, 2000, 700, 1700, true}, TNavCommand::Left},
        {{"right at the end keeps the width", 10000, 8000, 9998, 8001, 9999, true}, TNavCommand::Right},
        {{"right when already at the end", 10000, 8001, 9999, 8001, 9999, false}, TNavCommand::Right},
        {{"left at the start", 10000, 0, 1000, 0, 1000, false}, TNavCommand::Left},
        {{"all reaches the last sample", 10000, 1000, 2000, 0, 9999, true}, TNavCommand::ViewAll},
        {{"scrolling an empty view", 10000, 0, -1, 0, -1, false}, TNavCommand::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecording rec;
        TViewState view;
        Prepare(rec, view, c.samples, c.from, c.to);
        EXPECT_EQ(ExecuteNav(rec, view, c.cmd), c.changed);
        EXPECT_EQ(view.ViewFrom, c.expFrom);
        EXPECT_EQ(view.ViewTo, c.expTo);
    }
}

TEST(Navigation, ScrollToPosKeepsSpanWithinRecording) {
    TRecording rec;
    TViewState view;
    Prepare(rec, view, 1000, 100, 300);
    // The target is not the new first sample: 50 lies closer to the start than half the span of
    // 200, so the view is pushed against 0 and keeps its width. A target beyond the end is limited
    // the same way, to 999 - 200 = 799.
    EXPECT_TRUE(ScrollToPos(rec, view, 50));
    EXPECT_EQ(view.ViewFrom, 0);
    EXPECT_EQ(view.ViewTo, 200);
    EXPECT_TRUE(ScrollToPos(rec, view, 5000));
    EXPECT_EQ(view.ViewFrom, 799);
    EXPECT_EQ(view.ViewTo, 999);
    // the scroll bar's position is the first visible sample
    EXPECT_TRUE(ScrollbarScroll(rec, view, 400));
    EXPECT_EQ(view.ViewFrom, 400);
    EXPECT_EQ(view.ViewTo, 600);
}

TEST(Navigation, ScrollbarState) {
    struct Case {
        const char* name;
        int samples, from, to;
        std::optional<TScrollbarState> exp;
    };
    // The expected values are minimum, maximum, page, position and large change. The page is the
    // plain span, even past the end. The large change is half of the page after cutting it at the
    // last sample and limiting it to 1000: 9900..10010 leaves 99 and gives 49. For a narrow page
    // it is nullopt, meaning the present large change stays.
    const Case cases[] = {
        {"middle", 10000, 1000, 2000, TScrollbarState{0, 9999, 1000, 1000, 500}},
        {"page limited to 1000", 10000, 0, 9999, TScrollbarState{0, 9999, 9999, 0, 500}},
        {"page past the end is cut", 10000, 9990, 10010, TScrollbarState{0, 9999, 20, 9990, std::nullopt}},
        {"page past the end, still wide", 10000, 9900, 10010, TScrollbarState{0, 9999, 110, 9900, 49}},
        {"narrow page keeps the large change", 10000, 100, 110, TScrollbarState{0, 9999, 10, 100, std::nullopt}},
        {"one sample only", 1, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecording rec;
        TViewState view;
        Prepare(rec, view, c.samples, c.from, c.to);
        EXPECT_EQ(ScrollbarState(rec, view), c.exp);
    }
}

TEST(Navigation, WheelFactor) {
    struct Case {
        const char* name;
        int from, to, delta;
        double factor;
    };
    // The factor is ln(span / 10) / 20 + 1, so it is 1 at a span of 10 and falls below 1 under
    // that, which turns zooming out into zooming in. For a span of 1000000 the formula would give
    // about 1.576, hence the limit of 1.5.
    const double f10000 = std::log(1000.0) / 20 + 1;  // about 1.345
    const double f100 = std::log(10.0) / 20 + 1;      // about 1.115
    const double f5 = std::log(0.5) / 20 + 1;         // below 1
    const Case cases[] = {
        {"10000 samples, towards the user: out", 0, 10000, -120, f10000},
        {"10000 samples, away: in", 0, 10000, 120, 1 / f10000},
        {"100 samples, towards the user", 1000, 1100, -120, f100},
        {"5 samples: directions swap", 1000, 1005, -120, f5},
        {"5 samples, away", 1000, 1005, 120, 1 / f5},
        {"huge view: at most 1.5", 0, 1000000, -120, 1.5},
    };
    EXPECT_NEAR(f10000, 1.345, 1e-3);
    EXPECT_NEAR(f100, 1.115, 1e-3);
    EXPECT_LT(f5, 1.0);
    TRecording wide;
    TViewState wideView;
    Prepare(wide, wideView, 1000001, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wideView.ViewFrom = c.from;
        wideView.ViewTo = c.to;
        const auto w = WheelZoom(wideView, 250, 1000, c.delta);
        // Must be an ASSERT, as w is dereferenced next.
        ASSERT_TRUE(w);
        EXPECT_DOUBLE_EQ(w->Factor, c.factor);
        // The mouse at 250 of 1000 pixels picks the sample a quarter into the view; for 1000..1005
        // that is 1001.25, rounded to 1001.
        EXPECT_EQ(w->Center, int(std::nearbyint(0.25 * (c.to - c.from) + c.from)));
    }
    TRecording rec;
    TViewState view;
    Prepare(rec, view, 20000, 1000, 11000);
    EXPECT_FALSE(WheelZoom(view, 10, 1000, 0)) << "a horizontal wheel turn is no zoom";
    EXPECT_FALSE(WheelZoom(view, 10, 0, 120));
    // one notch away from the user over a wide view zooms in around the mouse
    EXPECT_TRUE(MouseWheel(rec, view, 500, 1000, 120));
    // Pixel 500 of 1000 is sample 6000, with 5000 samples on either side. Divided by about 1.345
    // these become 3716, so the view is 2284..9716.
    EXPECT_EQ(view.ViewFrom, 6000 - int(std::nearbyint(5000 / f10000)));
    EXPECT_EQ(view.ViewTo, 6000 + int(std::nearbyint(5000 / f10000)));
}

TEST(Navigation, SampleAtXAndKeys) {
    TRecording rec;
    TViewState view;
    // 1024 samples over 2048 pixels make half a sample per pixel, so odd x values hit exact
    // rounding halves. The last argument of SampleAtX limits the result to the view: x = 2248 is
    // 1124 samples in, which gives 2024 with it and 2124 without.
    Prepare(rec, view, 10000, 1000, 2024);
    EXPECT_EQ(SampleAtX(view, 1024, 2048, true), 1512);
    EXPECT_EQ(SampleAtX(view, 1, 2048, true), 1000);  // 0.5 rounds to even
    EXPECT_EQ(SampleAtX(view, 3, 2048, true), 1002);  // 1.5 too
    EXPECT_EQ(SampleAtX(view, 2248, 2048, true), 2024);
    EXPECT_EQ(SampleAtX(view, 2248, 2048, false), 2124);
    EXPECT_EQ(SampleAtX(view, -200, 2048, false), 900);

    EXPECT_EQ(NavCommandForKey(Qt::Key_Up, false, false), TNavCommand::ZoomIn);
    EXPECT_EQ(NavCommandForKey(Qt::Key_PageDown, false, false), TNavCommand::ZoomOut);
    EXPECT_EQ(NavCommandForKey(Qt::Key_Plus, true, false), TNavCommand::ZoomIn);
    EXPECT_EQ(NavCommandForKey(Qt::Key_Minus, false, false), TNavCommand::ZoomOut);
    EXPECT_EQ(NavCommandForKey(Qt::Key_Left, false, true), TNavCommand::Left);
    EXPECT_EQ(NavCommandForKey(Qt::Key_A, false, false), TNavCommand::ViewAll);
    EXPECT_EQ(NavCommandForKey(Qt::Key_A, true, false), TNavCommand::None);  // automatic scale
    EXPECT_EQ(NavCommandForKey(Qt::Key_K, false, false), TNavCommand::None);
}

TEST(Navigation, CursorReadout) {
    TRecording rec;
    TViewState view;
    Prepare(rec, view, 3, 0, 2);
    DateTimeParts p{2012, 3, 5, 14, 22, 51, 0};
    const TDateTime base = EncodeDateTime(p);
    rec.TimeAxis[0] = base + 0.34 * kSecond;
    rec.TimeAxis[1] = base + 0.96 * kSecond;  // reads as the next second, not ":51,0"
    rec.TimeAxis[2] = std::floor(base);       // midnight: the date alone
    const QString t51 = DefaultDateTimeText(base);
    const QString t52 = DefaultDateTimeText(base + kSecond);
    // Guards the rounding check below: if both texts were equal, a missing carry into the next
    // second would go unnoticed.
    ASSERT_NE(t51, t52);

    view.CursorSample = 0;
    EXPECT_EQ(CursorTimeText(rec, view), t51 + QStringLiteral(",3"));
    view.CursorSample = 1;
    EXPECT_EQ(CursorTimeText(rec, view), t52 + QStringLiteral(",0"));
    view.CursorSample = 2;
    EXPECT_EQ(CursorTimeText(rec, view), DefaultDateTimeText(std::floor(base)) + QStringLiteral(",0"));

    for (const char* name : {"3D", "E", "Hidden"}) {
        auto ch = std::make_unique<TKanal>(QString::fromLatin1(name), name[0] == 'E' ? 'E' : 'B');
        ch->SetSampleCount(3);
        ch->SetValue(1, 1234.567);
        rec.Channels.push_back(std::move(ch));
    }
    // The third channel is not switched on, so its absence from the tooltip is part of the check.
    // The channel named 3D appears under the Total78 message instead of its name.
    view.ChannelShown[0] = view.ChannelShown[1] = true;
    view.CursorSample = 1;
    const QString tip = CursorToolTip(rec, view);
    EXPECT_EQ(tip, t52 + QStringLiteral(",0\r\n") + Msg(MsgId::Total78) + QStringLiteral("=1234.57 nT\r\n") +
                       QStringLiteral("E=1234.57 V/m\r\n") + Msg(MsgId::RightClickForComment));
    rec.Channels[0]->SetValue(1, 1.5);
    EXPECT_TRUE(CursorToolTip(rec, view).contains(QStringLiteral("= 1.50 nT\r\n"))) << "padded to width 5";
}
