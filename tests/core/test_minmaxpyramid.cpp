/*
 * Compares the pyramid's minimum and maximum over sample ranges with a plain scan, then checks the
 * cache that builds and keeps such pyramids. RandomChannel makes repeatable data from a seed, and
 * BruteForce gives the expected answer. In the cache tests the order of calls matters, since Of
 * builds and counts as a use, while Cached only shows what is there and still current.
 */
#include "core/model/minmaxpyramid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace kav;

namespace {

// Random walk with negative values, NaNs, spikes and event marks (single ones and a long run).
TKanal RandomChannel(int n, unsigned seed) {
    TKanal k(QStringLiteral("X"), 'B');
    k.SetSampleCount(n);
    std::mt19937 rng(seed);
    std::normal_distribution<float> step(0, 3);
    std::uniform_real_distribution<float> u(0, 1);
    float v = 0;
    for (int i = 0; i < n; ++i) {
        v += step(rng);
        float x = v;
        // NaNs and spikes go into x only, so the walk in v carries on undisturbed after them.
        if (u(rng) < 0.001f) x = std::numeric_limits<float>::quiet_NaN();
        if (u(rng) < 0.002f) x *= 50;
        k.WriteSamples().Values()[std::size_t(i)] = x;
        if (u(rng) < 0.003f) k.WriteSamples().EventMarks()[std::size_t(i)] = 1;
    }
    // With n = 70001 this marks samples 23333 to 28332. With n = 1 it marks the only sample, so
    // that channel tests ranges without any value.
    for (int i = n / 3; i < n / 3 + 5000 && i < n; ++i) k.WriteSamples().EventMarks()[std::size_t(i)] = 1;
    k.ValuesChanged();
    return k;
}

// Both ends belong to the range. Marked samples set the flag but add no value, so a range of
// marked samples alone keeps Min at +infinity and Max at -infinity. The running value must stay
// the first argument of std::min and std::max: they return it when the other one is a NaN.
TMinMaxPyramid::Extent BruteForce(const TKanal& k, qsizetype a, qsizetype b) {
    TMinMaxPyramid::Extent e{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), false};
    for (qsizetype i = a; i <= b; ++i) {
        if (k.EventMarks()[std::size_t(i)]) {
            e.Marked = true;
            continue;
        }
        e.Min = std::min(e.Min, PlotMagnitude(k.Values()[std::size_t(i)]));
        e.Max = std::max(e.Max, PlotMagnitude(k.Values()[std::size_t(i)]));
    }
    return e;
}

}  // namespace

TEST(MinMaxPyramid, QueriesMatchTheSamples) {
    for (int n : {1, 17, 4096, 70001}) {
        const TKanal k = RandomChannel(n, unsigned(n));
        const TMinMaxPyramid pyr(k);
        std::mt19937 rng(1);
        for (int t = 0; t < 2000; ++t) {
            qsizetype a = qsizetype(rng() % unsigned(n)), b = qsizetype(rng() % unsigned(n));
            if (t % 4 == 0) b = n - 1;  // ranges reaching the partial last blocks
            if (a > b) std::swap(a, b);
            const auto got = pyr.Query(k, a, b);
            const auto want = BruteForce(k, a, b);
            // Exact comparison is right for floats here, because a minimum or maximum is picked
            // from the samples and not calculated anew.
            ASSERT_EQ(got.Marked, want.Marked) << n << " " << a << ".." << b;
            ASSERT_EQ(got.Empty(), want.Empty()) << n << " " << a << ".." << b;
            if (!want.Empty()) {
                ASSERT_EQ(got.Min, want.Min) << n << " " << a << ".." << b;
                ASSERT_EQ(got.Max, want.Max) << n << " " << a << ".." << b;
            }
        }
    }
}

TEST(MinMaxPyramid, SmallMemoryAndRebuiltWhenValuesChange) {
    TMinMaxPyramidCache cache;
    TKanal k = RandomChannel(1 << 20, 3);
    EXPECT_FALSE(cache.Cached(k)) << "nothing is built before it is asked for";
    const auto first = cache.Of(k);
    EXPECT_EQ(cache.Of(k), first) << "unchanged values reuse the pyramid";
    EXPECT_EQ(cache.Cached(k), first);
    // The values take 4 MiB here, so the pyramid must stay below about 587 kB.
    const double extra = double(first->MemoryBytes()) / double(k.Values().size() * sizeof(float));
    EXPECT_LT(extra, 0.14);

    k.SetValue(5, 1e6);  // SetValue announces the change
    EXPECT_FALSE(cache.Cached(k)) << "a stale pyramid is never handed out";
    const auto second = cache.Of(k);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Query(k, 0, 100).Max, 1e6f);

    // The missing ones prepared on both cores, then found by the drawing.
    TKanal other = RandomChannel(5000, 4), third = RandomChannel(300, 8);
    // k already has a current pyramid, and the check of `second` below shows that Prepare leaves
    // it alone.
    cache.Prepare({&k, &other, &third});
    const auto prepared = cache.Cached(other);
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(cache.Cached(third));
    EXPECT_EQ(cache.Of(other), prepared);
    EXPECT_EQ(prepared->Query(other, 0, 4999).Max, BruteForce(other, 0, 4999).Max);
    EXPECT_EQ(cache.Of(k), second);

    // A reallocated array is noticed even without ValuesChanged().
    k.WriteSamples().Values().resize(k.Values().size() * 2, 7.0f);
    // The values have already doubled by now, so this size is the new one and both arrays end up
    // equally long.
    k.WriteSamples().EventMarks().resize(k.Values().size(), 0);
    EXPECT_EQ(cache.Of(k)->SampleCount(), qsizetype(k.Values().size()));

    // Each window's cache is its own; clearing gives the memory back.
    TMinMaxPyramidCache another;
    EXPECT_FALSE(another.Cached(k));
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_FALSE(cache.Cached(other));
}

// Beyond its budget the cache drops the least recently used pyramid, never the one just built.
TEST(MinMaxPyramid, CacheKeepsItsBudget) {
    TKanal a = RandomChannel(1 << 16, 5), b = RandomChannel(1 << 16, 6), c = RandomChannel(1 << 16, 7);
    const std::size_t one = TMinMaxPyramid(a).MemoryBytes();
    // Room for two and a half pyramids of this size: a and b fit together, and the third one
    // forces exactly one out.
    TMinMaxPyramidCache cache(2 * one + one / 2);
    cache.Of(a);
    cache.Of(b);
    cache.Of(a);  // b is now the least recently used
    cache.Of(c);
    EXPECT_TRUE(cache.Cached(a));
    EXPECT_FALSE(cache.Cached(b));
    EXPECT_TRUE(cache.Cached(c));
}
