/*
 * Checks the small numeric helpers against hand-worked values: conversion factors, NaN-aware
 * comparison, lists of allowed resolutions, signal helpers, pixel rounding, markers and a short
 * stored block. The tests are independent of each other. Those on stateful helpers depend on call
 * order: the phase accumulator and the extremes tracker are set up before samples go in, and their
 * results are read after the step that completes them.
 */
#include "core/base/numeric.h"

#include "core/base/clampround.h"
#include "core/base/markers.h"
#include "core/io/stream.h"
#include "model/param/ordersparam.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{

constexpr double kTwoPi = 6.283185307179586;

TEST(NumericShared, DetectionFactors)
{
    // The factors chain: 3 to 1 is the root of 2 and 1 to 2 is 2, so 3 to 2 gives 2.828. A type
    // outside 1 to 3, such as 4 or 0, gives 1 and leaves the value unchanged.
    EXPECT_DOUBLE_EQ(k7700::detect_type_factor(3, 2), 2.8284271247461903);
    EXPECT_DOUBLE_EQ(k7700::detect_type_factor(1, 3), 0.7071067811865475);
    EXPECT_DOUBLE_EQ(k7700::detect_type_factor(2, 1), 0.5);
    EXPECT_EQ(k7700::detect_type_factor(2, 2), 1.0);
    EXPECT_EQ(k7700::detect_type_factor(4, 1), 1.0);
    EXPECT_EQ(k7700::detect_type_factor(0, 3), 1.0);
    // Converting there and back gives 1 for every pair.
    for (int from = 1; from <= 3; ++from)
        for (int to = 1; to <= 3; ++to)
            EXPECT_NEAR(k7700::detect_type_factor(from, to) * k7700::detect_type_factor(to, from), 1.0,
                        1e-15);

    // The limits number the same types differently: 0, 6 and 7 here behave as 3, 1 and 2 above.
    EXPECT_DOUBLE_EQ(k7700::detect_type_factor_limits(0, 6), 1.4142135623730951);
    EXPECT_DOUBLE_EQ(k7700::detect_type_factor_limits(7, 6), 0.5);
    EXPECT_DOUBLE_EQ(k7700::detect_type_factor_limits(6, 7), 2.0);
    EXPECT_EQ(k7700::detect_type_factor_limits(1, 3), 1.0); // not the limits' numbering
}

TEST(NumericShared, Numbers)
{
    const double nan = std::nan("");
    EXPECT_FALSE(k7700::is_equal_or_nan(nan, 1.0));
    EXPECT_FALSE(k7700::is_equal_or_nan(1.0, nan));
    EXPECT_TRUE(k7700::is_equal_or_nan(nan, nan));
    EXPECT_TRUE(k7700::is_equal_or_nan(-0.0, 0.0));
    // 0 counts as a power of two, so a caller that needs a nonzero size must exclude it
    // separately.
    EXPECT_TRUE(k7700::is_power_of_two(0));
    EXPECT_TRUE(k7700::is_power_of_two(64));
    EXPECT_FALSE(k7700::is_power_of_two(96));
    EXPECT_TRUE(k7700::is_small_index(3));
    EXPECT_FALSE(k7700::is_small_index(0));
    EXPECT_FALSE(k7700::is_small_index(4));
    // -1 passes although 0 does not, so a true result does not make the number usable as an array
    // index.
    EXPECT_TRUE(k7700::is_small_index(-1));

    // Angles are in degrees: (1,0), (0,1) and (-1,0) add up to (0,1). The cosine of 90 degrees is
    // not exactly 0 in floating point, hence the tolerance.
    const auto sum = k7700::sum_unit_vectors({0.0, 90.0, 180.0});
    EXPECT_NEAR(sum.first, 0.0, 1e-15);
    EXPECT_NEAR(sum.second, 1.0, 1e-15);
    EXPECT_EQ(k7700::sum_unit_vectors({}), (std::pair<double, double>{0.0, 0.0}));

    k7700::ValueWithDefault band(25.0);
    band.Set(12.0);
    EXPECT_EQ(band.Get(), 12.0);
    // Setting 0 brings the default back; it is not stored as a value.
    band.Set(0.0);
    EXPECT_EQ(band.Get(), 25.0);
}

TEST(NumericShared, AllowedMultiples)
{
    // 3 is not a power of two, so it gets the factors 1, 2, 5 and 10, and 300 falls past 40. A
    // power of two such as 4 is doubled up to the maximum instead.
    EXPECT_EQ(k7700::allowed_multiples_of(3, 40), (std::vector<int>{3, 6, 15, 30}));
    EXPECT_EQ(k7700::allowed_multiples_of(4, 40), (std::vector<int>{4, 8, 16, 32}));
    EXPECT_EQ(k7700::allowed_multiples_of(12, 100000), (std::vector<int>{12, 24, 60, 120, 1200}));
    // Doubling 0 would never reach the maximum, so 0 has to give an empty list.
    EXPECT_TRUE(k7700::allowed_multiples_of(0, 40).empty());
    EXPECT_EQ(k7700::allowed_multiples(0.5f, 40), (std::vector<int>{8, 16, 32}));
}

TEST(NumericShared, ResolutionChoicesOverTheInstrumentsRange)
{
    // A choice is kept if factor times choice is a whole number that fits. With 0.3 the range 4 to
    // 5 gives 1.2 and 1.5, so nothing remains.
    const struct {
        double factor;
        unsigned first, last;
        std::vector<int> choices;
    } cases[] = {
        {1.0, 4, 100000, {4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}},
        {1.0, 1, 40, {4, 8, 16, 32}},   // nothing below 4
        {1.0, 6, 100, {6, 12, 30, 60}}, // not a power of two: 2n, 5n, 10n, 100n
        {0.5, 4, 64, {8, 16, 32, 64}},  // 8 halves are the first whole 4
        {1.0, 50, 40, {}},              // an empty range
        {0.3, 4, 5, {}},                // no n of the range fits
    };
    for (const auto& c : cases)
        EXPECT_EQ(k7700::resolution_choices(c.factor, c.first, c.last), c.choices)
            << c.factor << " " << c.first << " " << c.last;
}

TEST(NumericSignal, DotProductAndMaxima)
{
    const double a[] = {1, 2, 3}, b[] = {4, -5, 6};
    EXPECT_EQ(k7700::DotProduct(a, b, 3), 12.0);
    EXPECT_EQ(k7700::DotProduct(a, b, 0), 0.0);
    const double v[] = {2, 5, 5};
    EXPECT_EQ(k7700::MaxValue(v, 3), 5.0);
    EXPECT_EQ(k7700::MaxValueIndex(v, 3), (std::pair<double, size_t>{5.0, 1}));
    // Even with a count of 0 the first element is returned, so the array must hold at least one.
    EXPECT_EQ(k7700::MaxValueIndex(v, 0), (std::pair<double, size_t>{2.0, 0}));
}

TEST(NumericSignal, PhaseAccumulatorWrapsOnce)
{
    k7700::PhaseAccumulator acc;
    // 6 + 1 = 7 passes a full turn of 6.283, so Step reports a wrap and leaves about 0.717. The
    // next step reaches 1.717 and does not wrap.
    acc.set_phase(6.0);
    acc.SetFrequency(1.0, 1.0 / kTwoPi); // increment 1 rad
    EXPECT_DOUBLE_EQ(acc.increment(), 1.0);
    EXPECT_TRUE(acc.Step());
    EXPECT_DOUBLE_EQ(acc.phase(), 7.0 - kTwoPi);
    EXPECT_FALSE(acc.Step());

    acc.Reset();
    // 2.5 turns are about 15.71 rad. Taking one turn off leaves at least 9.42, so the phase is not
    // sure to stay below a full turn at such increments.
    acc.SetFrequency(1.0, 2.5); // more than a turn per sample
    EXPECT_TRUE(acc.Step());
    EXPECT_GE(acc.phase(), kTwoPi); // only one turn is taken off
}

TEST(NumericSignal, BlockExtremesInOrderOfOccurrence)
{
    struct Case {
        unsigned a;
        std::vector<double> samples;
        double first;
        double second;
    };
    // Init(1) completes a group after two samples, Init(2) after four. The results come in order
    // of time, not of size: in 5, -1, -1, 7 the minimum occurs before the maximum, so -1 is first.
    const Case cases[] = {
        {1, {3, 1}, 3, 1},          {1, {1, 3}, 1, 3},
        {2, {4, 4, 4, 4}, 4, 4},   // all equal: the maximum first
        {2, {0, 9, -2, 9}, 9, -2}, // the first 9 counts
        {2, {5, -1, -1, 7}, -1, 7},
    };
    for (const Case& c : cases) {
        k7700::BlockExtremes tracker;
        tracker.Init(c.a);
        // Only the last sample of a group makes Add return true; the extremes are read then, and
        // the count is back at 0.
        for (size_t i = 0; i + 1 < c.samples.size(); ++i)
            EXPECT_FALSE(tracker.Add(c.samples[i]));
        EXPECT_TRUE(tracker.Add(c.samples.back()));
        EXPECT_EQ(tracker.first(), c.first);
        EXPECT_EQ(tracker.second(), c.second);
        EXPECT_EQ(tracker.count(), 0u);
    }
    // Groups follow each other without carrying extremes over.
    k7700::ExtremesTracker tracker;
    // 100 and -100 complete a first group. If they were carried over, the second would report them
    // instead of 2 and 1.
    tracker.Init(1);
    tracker.Add(100);
    tracker.Add(-100);
    tracker.Add(2);
    EXPECT_TRUE(tracker.Add(1));
    EXPECT_EQ(tracker.first(), 2);
    EXPECT_EQ(tracker.second(), 1);
}

TEST(NumericSignal, MedianFilterCentredWithEdgeSamplesRepeated)
{
    // The argument is the half width, so the mask is 2 * 1 + 1 = 3. At the left edge the window is
    // 1, 1, 9 with median 1; around the peak it is 3, 100, 4 with median 4.
    k7700::MedianFilter filter(1);
    EXPECT_EQ(filter.maskLength(), 3u);
    const std::vector<double> spectrum = {1, 9, 2, 3, 100, 4, 5};
    std::vector<double> out(spectrum.size());
    filter.Apply(spectrum.data(), out.data(), spectrum.size());
    EXPECT_EQ(out, (std::vector<double>{1, 2, 3, 3, 4, 5, 5}));

    std::vector<double> inPlace = spectrum;
    // Input and output are the same buffer, so the filter must not read samples it has already
    // replaced. For the third value the window 1, 9, 2, 3, 100 gives 3; with the second sample
    // already overwritten by 2 it would give 2.
    k7700::MedianFilter(2).Apply(inPlace.data(), inPlace.data(), inPlace.size());
    EXPECT_EQ(inPlace, (std::vector<double>{1, 2, 3, 4, 4, 5, 5}));

    std::vector<double> same = spectrum;
    k7700::MedianFilter(0).Apply(same.data(), same.data(), same.size());
    EXPECT_EQ(same, spectrum);
}

TEST(NumericClampRound, PixelCoordinates)
{
    struct Case {
        double x;
        int pixel;
    };
    // Halves round away from zero, and results are clamped to 10000 on either side, infinity
    // included. NaN gives INT_MIN, which lies outside the clamped range, so a caller can tell it
    // apart.
    const Case cases[] = {{2.5, 3},
                          {-2.5, -3},
                          {2.49, 2},
                          {-0.4, 0},
                          {9999.6, 10000},
                          {10000.4, 10000},
                          {1e300, 10000},
                          {-10000.6, -10000},
                          {-1e300, -10000},
                          {HUGE_VAL, 10000},
                          {std::nan(""), INT_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampRound(c.x), c.pixel) << c.x;
}

TEST(NumericMarkers, PairsAndLookup)
{
    k7700::MarkerList list;
    EXPECT_TRUE(list.shown);
    k7700::Marker low, high;
    low.kind = 3;
    low.position = 49.0;
    high.kind = 4;
    high.position = 51.0;
    list.AddPair(low, high);
    list.AddPair(high, low);
    ASSERT_EQ(list.Pairs().size(), 2u);
    // Pairs hold indexes into the marker list. The first pair took 0 and 1, so the second gets 2
    // and 3.
    EXPECT_EQ(list.Pairs()[1], (std::pair<int32_t, int32_t>{2, 3}));
    EXPECT_EQ(list.FindByKind(4).position, 51.0);
    try {
        list.FindByKind(9);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        // The message text is part of the expected behaviour, not just the exception type.
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    list.Clear();
    EXPECT_TRUE(list.markers.empty() && list.Pairs().empty());

    k7700::MarkerGroup group;
    EXPECT_TRUE(group.IsShown());
    EXPECT_TRUE(group.markers.empty());
    group.SetShown(false);
    EXPECT_FALSE(group.IsShown());
}

TEST(NumericOrdersParam, SixByteBlock)
{
    // The first four bytes are the block size, low byte first, and count themselves: 4 + 2 = 6.
    std::vector<uint8_t> bytes = {6, 0, 0, 0, 2, 4};
    k7700::StreamMem in;
    ASSERT_TRUE(in.Attach(bytes.data(), uint32_t(bytes.size())));
    k7700::OrdersParam orders;
    ASSERT_TRUE(orders.Read(in));
    EXPECT_EQ(orders.halfOrder, 1); // a flag above 1 reads as 1
    EXPECT_EQ(orders.count, 4);

    std::vector<uint8_t> shortBlock = {5, 0, 0, 0, 1};
    k7700::StreamMem in2;
    ASSERT_TRUE(in2.Attach(shortBlock.data(), uint32_t(shortBlock.size())));
    ASSERT_TRUE(orders.Read(in2));
    EXPECT_EQ(orders.halfOrder, 1);
    // The object still held 4 from the first block. A block that ends before the count resets it
    // to the default.
    EXPECT_EQ(orders.count, 10); // default

    std::vector<uint8_t> written;
    written.reserve(16);
    k7700::StreamMem out;
    ASSERT_TRUE(out.AttachVector(&written));
    orders.count = 7;
    ASSERT_TRUE(orders.Write(out));
    // The last block read was 5 bytes long, yet the full 6 are written, with the size word to
    // match.
    EXPECT_EQ(written, (std::vector<uint8_t>{6, 0, 0, 0, 1, 7}));

    k7700::OrdersParam other;
    other.size = 99;
    other.halfOrder = 1;
    other.count = 7;
    EXPECT_EQ(other, orders); // the size word is not compared
    other.count = 8;
    EXPECT_NE(other, orders);
}

} // namespace
