/*
 * Feeds short series with known results through the averagers for single readings, spectra, time
 * signals, orders, phases and transfer functions. Many of them write the current average back over
 * the input, so the tests pass copies and check the result after each step, not just at the end.
 * Common themes are what happens when n values are reached, what a restart keeps, and how n = 1
 * behaves. Where averages are formed as vectors or powers, the expected values come from the sums,
 * not from averaging angles or roots.
 */
#include "dsp/averagers.h"
#include "dsp/avgspec.h"
#include "dsp/avgstat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace SignalAnalysis;

// ---------------------------------------------------- statistical averaging

struct StatCase {
    const char* name;
    uint32_t n;
    int averagingType;
    int detectType;
    bool moving;
    std::vector<double> readings;
    // The value AddReading leaves in its argument after each reading; the averager publishes a
    // partial average before n is reached.
    std::vector<double> results;
    std::vector<bool> complete; // after each reading
};

class StatAveraging : public ::testing::TestWithParam<StatCase>
{
};

TEST_P(StatAveraging, PublishesTheAverageAfterEachReading)
{
    const StatCase& c = GetParam();
    auto avg = CreateAvgStat(c.n, c.averagingType, c.detectType, c.moving);
    for (size_t i = 0; i < c.readings.size(); ++i) {
        // A copy, because AddReading overwrites its argument with the average.
        double x = c.readings[i];
        avg->AddReading(x);
        EXPECT_NEAR(x, c.results[i], 1e-12) << c.name << " reading " << i;
        EXPECT_EQ(avg->IsComplete(), c.complete[i]) << c.name << " reading " << i;
    }
}

// A block starts afresh after n readings, a moving window drops its oldest: block_mean gives 3 for
// 1, 2, 6 and then 10 alone, while moving_max over 3 gives 9 for 9, 1, 2 and then 3 for 1, 2, 3.
// Quadratic kinds average squares: 3 and 4 give √12.5. The first reading sets the minimum however
// large it is, and a NaN leaves the maximum alone but still counts towards n.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, StatAveraging,
    ::testing::Values(
        StatCase{"n1_published_unchanged", 1, 3, 0, false, {7, -2}, {7, -2}, {true, true}},
        StatCase{"block_mean", 3, 0, 1, false, {1, 2, 6, 10}, {1, 1.5, 3, 10}, {false, false, true, false}},
        StatCase{"block_quadratic", 2, 0, 0, false, {3, 4}, {3, std::sqrt(12.5)}, {false, true}},
        StatCase{"block_median", 4, 3, 0, false, {5, 1, 3, 2}, {5, 3, 3, 2.5}, {false, false, false, true}},
        StatCase{"block_min_takes_first", 2, 2, 1, false, {1e300, 5}, {1e300, 5}, {false, true}},
        StatCase{"block_max_ignores_nan",
                 3,
                 1,
                 1,
                 false,
                 {2, std::numeric_limits<double>::quiet_NaN(), 1},
                 {2, 2, 2},
                 {false, false, true}},
        StatCase{
            "moving_max", 3, 1, 1, true, {4, 9, 1, 2, 3}, {4, 9, 9, 9, 3}, {false, false, true, true, true}},
        StatCase{"moving_mean", 2, 0, 5, true, {2, 4, 6}, {2, 3, 5}, {false, true, true}},
        StatCase{"moving_rms",
                 2,
                 0,
                 7,
                 true,
                 {3, 4, 0},
                 {3, std::sqrt(12.5), std::sqrt(8.0)},
                 {false, true, true}},
        StatCase{"moving_min", 2, 2, 1, true, {3, 1, 2}, {3, 1, 1}, {false, true, true}},
        StatCase{"moving_median_even_equal",
                 4,
                 3,
                 1,
                 true,
                 {6, 6, 6, 6},
                 {6, 6, 6, 6},
                 {false, false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatAveragingFactory, ChoosesTheKindFromAveragingAndDetection)
{
    struct Row {
        int averagingType, detectType;
        bool sqr, lin, med, max, min;
    };
    // Averaging types 1, 2 and 3 decide the kind alone: maximum, minimum, median. For type 0 the
    // detection decides, with 0, 6 and 7 quadratic and 1, 3 and 5 linear. The unknown type 9 is
    // treated like 0.
    const Row rows[] = {
        {0, 0, true, false, false, false, false}, {0, 6, true, false, false, false, false},
        {0, 7, true, false, false, false, false}, {0, 1, false, true, false, false, false},
        {0, 3, false, true, false, false, false}, {0, 5, false, true, false, false, false},
        {9, 0, true, false, false, false, false}, {3, 6, false, false, true, false, false},
        {1, 0, false, false, false, true, false}, {2, 7, false, false, false, false, true},
    };
    for (const Row& r : rows) {
        auto block = CreateAvgStat(4, r.averagingType, r.detectType, false);
        // The casts that must give null matter too: they would catch a kind derived from another
        // one.
        EXPECT_EQ(dynamic_cast<AvgStatSqr<double>*>(block.get()) != nullptr, r.sqr)
            << r.averagingType << r.detectType;
        EXPECT_EQ(dynamic_cast<AvgStatLin<double>*>(block.get()) != nullptr, r.lin);
        EXPECT_EQ(dynamic_cast<AvgStatMed<double>*>(block.get()) != nullptr, r.med);
        EXPECT_EQ(dynamic_cast<AvgStatMax<double>*>(block.get()) != nullptr, r.max);
        EXPECT_EQ(dynamic_cast<AvgStatMin<double>*>(block.get()) != nullptr, r.min);
        auto moving = CreateAvgStat(4, r.averagingType, r.detectType, true);
        EXPECT_EQ(dynamic_cast<AvgStatFloatSqr<double>*>(moving.get()) != nullptr, r.sqr);
        EXPECT_EQ(dynamic_cast<AvgStatFloatMed<double>*>(moving.get()) != nullptr, r.med);
        EXPECT_EQ(block->count, 0u); // n > 1: a fresh average
    }
    // Absent values: n 1, linear, detection 1 (the arithmetic mean).
    auto dflt = CreateAvgStat(nullptr, nullptr, nullptr, false);
    EXPECT_NE(dynamic_cast<AvgStatLin<double>*>(dflt.get()), nullptr);
    EXPECT_EQ(dflt->n, 1u);
    EXPECT_EQ(dflt->count, 1u); // n ≤ 1: count keeps n, complete at once
}

TEST(StatAveraging, MovingRestartKeepsTheWindow)
{
    auto avg = CreateAvgStat(2, 0, 1, true);
    double x = 2;
    avg->AddReading(x);
    x = 4;
    avg->AddReading(x);
    // A moving average keeps its last two readings over a restart, so the next result is (4 + 6) /
    // 2 = 5 and it is complete at once. A cleared window would give 6.
    avg->Restart();
    EXPECT_EQ(avg->count, 2u);
    x = 6;
    avg->AddReading(x);
    EXPECT_DOUBLE_EQ(x, 5.0);
    EXPECT_TRUE(avg->IsComplete());
}

TEST(StatAveraging, BlockRestartStartsAFreshBlock)
{
    auto avg = CreateAvgStat(3, 0, 1, false);
    double x = 10;
    avg->AddReading(x);
    // Unlike the moving kind, the unfinished block is thrown away: the next result is 4, not the
    // mean 7 of 10 and 4.
    avg->Restart();
    x = 4;
    avg->AddReading(x);
    EXPECT_DOUBLE_EQ(x, 4.0);
    EXPECT_EQ(avg->count, 1u);
}

TEST(VectorMedian, EmptyOddAndEven)
{
    // No values give 0 rather than an error. The input need not be sorted, and an even count takes
    // the mean of the two middle values.
    EXPECT_EQ(vector_median(std::vector<double>{}), 0.0);
    EXPECT_EQ(vector_median(std::vector<double>{3, 1, 2}), 2.0);
    EXPECT_EQ(vector_median(std::vector<double>{4, 1, 3, 2}), 2.5);
}

// --------------------------------------------------------- spectrum averaging

std::vector<std::vector<double>> add_all(AvgSpec& avg, std::vector<std::vector<double>> spectra)
{
    // Add replaces each spectrum by the average so far. The spectra came in by value, so the
    // returned copy holds the result after each step while the caller's data stays.
    for (auto& s : spectra)
        avg.Add(s.data(), int(s.size()));
    return spectra;
}

TEST(SpectrumAveraging, SingleSpectrumIsItsOwnResult)
{
    auto avg = CreateAvgSpec(0);
    avg->Init(1, 2);
    const auto out = add_all(*avg, {{2, 4}, {6, 8}, {1, 1}});
    EXPECT_EQ(out[1], (std::vector<double>{6, 8}));
    // With n 1 each spectrum is a complete average of its own, so the count stays at 1 after three
    // of them.
    EXPECT_EQ(avg->Count(), 1);
}

TEST(SpectrumAveraging, LinearAveragesBinByBin)
{
    auto avg = CreateAvgSpec(0);
    avg->Init(2, 2);
    const auto out = add_all(*avg, {{2, 4}, {4, 8}});
    EXPECT_EQ(out[0], (std::vector<double>{2, 4}));
    EXPECT_EQ(out[1], (std::vector<double>{3, 6}));
    EXPECT_EQ(avg->Count(), 2);
    // The linear kind keeps no envelope, which shows as an empty vector, not as zeros.
    EXPECT_TRUE(avg->Minimum().empty());
}

TEST(SpectrumAveraging, LinearSumGivesTheMeanOnRead)
{
    // The kept sum divided by the count equals the mean Add publishes; the
    // other kinds and a single spectrum keep no sum.
    auto summed = CreateAvgSpec(0), averaged = CreateAvgSpec(0);
    summed->Init(3, 2);
    averaged->Init(3, 2);
    for (std::vector<double> s : {std::vector<double>{2, 4}, {4, 9}, {9, 5}}) {
        // Must come before Add, which overwrites s with the mean. After the third spectrum the
        // sums are 15 and 18, and the means 5 and 6.
        ASSERT_TRUE(summed->AddToSum(s.data(), 2));
        averaged->Add(s.data(), 2);
        for (int k = 0; k < 2; ++k)
            EXPECT_DOUBLE_EQ(summed->Accumulator()[size_t(k)] / summed->Count(), s[size_t(k)]);
    }
    EXPECT_EQ(summed->Count(), 3);
    const double one[] = {1.0};
    auto single = CreateAvgSpec(0);
    single->Init(1, 1);
    EXPECT_FALSE(single->AddToSum(one, 1));
    auto peak = CreateAvgSpec(1);
    peak->Init(3, 1);
    EXPECT_FALSE(peak->AddToSum(one, 1));
}

TEST(SpectrumAveraging, PowersToSumGiveTheRootsOfTheMeanPower)
{
    // Three transforms of two bins (re, im pairs): the roots are
    // √(mean of (re² + im²) × 0.5) × 3 after each, and the sum is kept.
    AvgSpecLinear avg;
    avg.Init(3, 2);
    const std::vector<std::vector<double>> transforms = {{1, 2, 3, 0}, {0, 4, 1, 1}, {2, 2, 0, 5}};
    std::vector<double> powerSum(2, 0.0);
    double roots[2];
    for (size_t f = 0; f < transforms.size(); ++f) {
        const auto& t = transforms[f];
        ASSERT_TRUE(avg.AddPowersToSum(t.data(), 2, 0.5, roots, 3.0));
        for (int k = 0; k < 2; ++k) {
            // The expected sum is built up the same way: bin 0 gets (1 + 4) × 0.5 = 2.5, then (0 +
            // 16) × 0.5 = 8, so the second root is √(10.5 / 2) × 3. The scale 0.5 goes into the
            // kept sum, the factor 3 just into the root.
            powerSum[size_t(k)] +=
                (t[2 * size_t(k)] * t[2 * size_t(k)] + t[2 * size_t(k) + 1] * t[2 * size_t(k) + 1]) * 0.5;
            EXPECT_NEAR(roots[k], std::sqrt(powerSum[size_t(k)] / double(f + 1)) * 3.0, 1e-14)
                << f << " " << k;
            EXPECT_DOUBLE_EQ(avg.Accumulator()[size_t(k)], powerSum[size_t(k)]);
        }
    }
    EXPECT_EQ(avg.Count(), 3);
    // A single spectrum keeps no sum.
    AvgSpecLinear single;
    single.Init(1, 2);
    EXPECT_FALSE(single.AddPowersToSum(transforms[0].data(), 2, 1.0, roots, 1.0));
}

TEST(SpectrumAveraging, SumsKeptByTheCallerGiveTheRootsOfTheAccumulatorBitForBit)
{
    // The same transforms of 37 bins (a vector run and a tail) through the
    // accumulator with its roots, and through sums the caller keeps in two
    // arrays by turns with the roots formed afterwards: every root the same
    // bits, line 0 with its own factor. The array the sums come from stays
    // as it is, and after a reset the sums start from the powers alone
    // whatever that array holds.
    constexpr int kBins = 37;
    AvgSpecLinear accumulated, kept;
    accumulated.Init(4, kBins);
    kept.Init(4, kBins);
    std::vector<double> sums[2] = {std::vector<double>(kBins, 0.0), std::vector<double>(kBins, 0.0)};
    std::vector<double> roots(kBins), formed(kBins);
    uint64_t state = 7;
    for (int frame = 0; frame < 7; ++frame) {
        SCOPED_TRACE(frame);
        // Frame 4 reads the array that frame 3 wrote, which still holds the old sums, so this
        // reset shows that they are ignored.
        if (frame == 4) {
            accumulated.Reset();
            kept.Reset();
        }
        std::vector<double> t(2 * kBins);
        for (double& v : t) {
            // A fixed recurrence gives the same numbers in each run. The shift leaves 53 bits,
            // which a double holds exactly, so the values lie from -0.5 up to but not including
            // 0.5.
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            v = double(state >> 11) * 0x1p-53 - 0.5;
        }
        ASSERT_TRUE(accumulated.AddPowersToSum(t.data(), kBins, 0.25, roots.data(), 1.5));
        const std::vector<double>& from = sums[size_t(1 - frame % 2)];
        // Kept to show that the source array is read and not written.
        const std::vector<double> before = from;
        std::vector<double>& into = sums[size_t(frame % 2)];
        ASSERT_TRUE(kept.AddPowersToSums(t.data(), kBins, 0.25, from.data(), into.data()));
        EXPECT_EQ(from, before);
        EXPECT_EQ(kept.Count(), accumulated.Count());
        // RootScale holds the division by the count, so it has to be asked after this frame was
        // added; the root is then √sum times one number.
        roots_of_sums(into.data(), kBins, kept.RootScale(0.75), kept.RootScale(1.5), formed.data());
        EXPECT_EQ(formed[0], std::sqrt(accumulated.Accumulator()[0]) * accumulated.RootScale(0.75));
        for (int k = 1; k < kBins; ++k)
            ASSERT_EQ(formed[size_t(k)], roots[size_t(k)]) << "bin " << k;
        for (int k = 0; k < kBins; ++k)
            ASSERT_EQ(into[size_t(k)], accumulated.Accumulator()[size_t(k)]) << "bin " << k;
    }
    // A single spectrum keeps no sum.
    AvgSpecLinear single;
    single.Init(1, kBins);
    EXPECT_FALSE(single.AddPowersToSums(roots.data(), 1, 1.0, sums[0].data(), sums[1].data()));
}

TEST(SpectrumAveraging, ExponentialEqualsLinearUpToN)
{
    auto avg = CreateAvgSpec(2);
    ASSERT_NE(dynamic_cast<AvgSpecExponential*>(avg.get()), nullptr);
    avg->Init(3, 1);
    const auto out = add_all(*avg, {{2}, {4}, {6}});
    // Up to n the results are plain means: 2, then (2 + 4) / 2 = 3, then (2 + 4 + 6) / 3 = 4.
    EXPECT_EQ(out[0][0], 2.0);
    EXPECT_EQ(out[1][0], 3.0);
    EXPECT_EQ(out[2][0], 4.0);
}

TEST(SpectrumAveraging, ExponentialPastNStaysAnAverage)
{
    auto avg = CreateAvgSpec(2);
    avg->Init(3, 1);
    // A constant input must come back unchanged long after the third spectrum; if the weights of
    // old and new did not add up to 1, the result would drift away from 5.
    std::vector<std::vector<double>> spectra(20, std::vector<double>{5.0});
    const auto out = add_all(*avg, spectra);
    for (const auto& s : out)
        EXPECT_NEAR(s[0], 5.0, 1e-12);
}

TEST(SpectrumAveraging, PeakHoldKeepsMaximumAndMinimumEnvelope)
{
    auto avg = CreateAvgSpec(1);
    avg->Init(3, 2);
    // The result is the maximum of each bin: the second spectrum raises bin 0 to 3 while bin 1
    // holds its 5. The minimum is kept beside it and read separately.
    const auto out = add_all(*avg, {{1, 5}, {3, 2}, {2, 2}});
    EXPECT_EQ(out[0], (std::vector<double>{1, 5}));
    EXPECT_EQ(out[1], (std::vector<double>{3, 5}));
    EXPECT_EQ(out[2], (std::vector<double>{3, 5}));
    EXPECT_EQ(avg->Minimum(), (std::vector<double>{1, 2}));
}

TEST(SpectrumAveraging, MinMaxAvgOverATimeSpan)
{
    AvgSpecMinMaxAvg avg;
    // Lets the average grow although n is 1: the second spectrum gives (1 + 3) / 2 = 2 instead of
    // standing alone.
    avg.SetAlways(true);
    avg.Init(1, 1);
    const auto out = add_all(avg, {{1}, {3}});
    EXPECT_EQ(out[0][0], 1.0);
    EXPECT_EQ(out[1][0], 2.0);
    EXPECT_EQ(avg.Minimum(), (std::vector<double>{1}));
    EXPECT_EQ(avg.Maximum(), (std::vector<double>{3}));

    avg.Reset();
    EXPECT_TRUE(avg.Minimum().empty());
    EXPECT_TRUE(avg.Maximum().empty());
    auto again = add_all(avg, {{8}});
    EXPECT_EQ(again[0][0], 8.0);
    // One spectrum after a reset gives no envelope yet; minimum and maximum appear with the
    // second, here 4 and 8.
    EXPECT_TRUE(avg.Minimum().empty());
    add_all(avg, {{4}});
    EXPECT_EQ(avg.Minimum(), (std::vector<double>{4}));
    EXPECT_EQ(avg.Maximum(), (std::vector<double>{8}));
}

TEST(SpectrumAveraging, ShorterSpectrumAveragesOnlyItsBins)
{
    auto avg = CreateAvgSpec(1);
    avg->Init(3, 3);
    add_all(*avg, {{1, 1, 1}, {2, 2, 2}});
    std::vector<double> shorter = {3, 3, 9};
    // Two of three bins are given, so the 9 is neither averaged nor overwritten, and the minimum
    // of the bin left out reads 0 afterwards.
    avg->Add(shorter.data(), 2);
    EXPECT_EQ(shorter, (std::vector<double>{3, 3, 9}));
    EXPECT_EQ(avg->Minimum(), (std::vector<double>{1, 1, 0}));
    // Longer than the accumulator: only the accumulator's length.
    std::vector<double> longer = {1, 1, 1, 50};
    avg->Add(longer.data(), 4);
    EXPECT_EQ(longer[3], 50.0);
}

// ------------------------------------------------------------ time averager

TEST(TimeAveragerTest, LinearBlocksOfN)
{
    TimeAverager avg;
    avg.Init(1, 3u, TimeAverager::Linear, false);
    // The third value completes the block with (3 + 6 + 9) / 3 = 6; the fourth starts a new one
    // and clears the complete mark.
    const double in[] = {3, 6, 9, 4}, want[] = {3, 4.5, 6, 4};
    const bool complete[] = {false, false, true, false};
    for (int i = 0; i < 4; ++i) {
        double v = in[i];
        avg.AddLinear(&v);
        EXPECT_DOUBLE_EQ(v, want[i]) << i;
        EXPECT_EQ(avg.IsComplete(), complete[i]) << i;
    }
}

TEST(TimeAveragerTest, EnergyAndExponentialEnergy)
{
    TimeAverager block;
    block.Init(1, 2u, TimeAverager::Linear, false);
    double v = 3;
    block.AddEnergy(&v);
    EXPECT_DOUBLE_EQ(v, 3.0);
    v = 4;
    block.AddEnergy(&v);
    // Energy averaging takes the mean of the squares: √((9 + 16) / 2).
    EXPECT_NEAR(v, 3.5355339059327378, 1e-15);

    TimeAverager expo;
    expo.Init(1, 2u, TimeAverager::Exponential, true);
    // The first two values average as usual, 9 and then (9 + 16) / 2 = 12.5; after that each new
    // square moves the mean by 1/n of the difference: 12.5 + (16 - 12.5) / 2 = 14.25. This kind
    // has no end, so it is never complete here.
    const double in[] = {3, 4, 4}, meanSquare[] = {9, 12.5, 14.25};
    for (int i = 0; i < 3; ++i) {
        v = in[i];
        expo.AddEnergy(&v);
        EXPECT_NEAR(v * v, meanSquare[i], 1e-12) << i;
        EXPECT_FALSE(expo.IsComplete());
    }
    // Not allowed: the exponential kind becomes linear.
    TimeAverager notAllowed;
    notAllowed.Init(1, 2u, TimeAverager::Exponential, false);
    EXPECT_EQ(notAllowed.Kind(), TimeAverager::Linear);
}

TEST(TimeAveragerTest, PeakHoldAndNoAveraging)
{
    TimeAverager peak;
    peak.Init(2, 3u, TimeAverager::PeakHold, false);
    double a[] = {1, 5}, b[] = {3, 2};
    peak.AddLinear(a);
    // Each of the two channels holds its own peak: 3 is new in the first, 5 is kept in the second.
    peak.AddLinear(b);
    EXPECT_EQ(b[0], 3.0);
    EXPECT_EQ(b[1], 5.0);

    TimeAverager none;
    const uint32_t zero = 0;
    // An n of 0 is raised to 1 and the missing kind is accepted, so values pass through unchanged
    // and are complete at once.
    EXPECT_TRUE(none.Init(1, &zero, nullptr, false));
    EXPECT_EQ(none.N(), 1u);
    double v = 7;
    none.AddEnergy(&v);
    EXPECT_EQ(v, 7.0);
    EXPECT_TRUE(none.IsComplete());
}

// ----------------------------------------------------------- order averager

TEST(OrderAveragerTest, OpposingLinesHaveNoStablePhase)
{
    OrderAverager avg;
    avg.Init(1, 2, 0.5, nullptr, false);
    double amp, phase;
    avg.Add(0, 1, 0, amp, phase);
    EXPECT_DOUBLE_EQ(amp, 1.0);
    EXPECT_DOUBLE_EQ(phase, 0.0);
    avg.Next();
    // The amplitude comes from the mean power and stays 1, while the vectors 1 and -1 add up to 0.
    // No direction is left, which DBL_MAX marks in the phase.
    avg.Add(0, -1, 0, amp, phase);
    EXPECT_DOUBLE_EQ(amp, 1.0);
    EXPECT_EQ(phase, DBL_MAX);
}

TEST(OrderAveragerTest, AbsentLineKeepsTheEntryAbsentUntilTheAverageRestarts)
{
    OrderAverager avg;
    avg.Init(1, 3, 0.1, nullptr, true);
    double amp, phase;
    // The line is given as real and imaginary part: √(9 + 16) = 5.
    avg.Add(0, 3, 4, amp, phase);
    EXPECT_DOUBLE_EQ(amp, 5.0);
    EXPECT_EQ(avg.MinimumAmplitudes()[0], 5.0);
    EXPECT_EQ(avg.MaximumAmplitudes()[0], 5.0);
    avg.Next();
    // DBL_MAX marks a line that is absent in this round. It blocks the entry for the rest of the
    // average, envelopes included, so the valid line in the next round still gives DBL_MAX.
    avg.Add(0, DBL_MAX, 0, amp, phase);
    EXPECT_EQ(amp, DBL_MAX);
    EXPECT_EQ(phase, DBL_MAX);
    avg.Next();
    avg.Add(0, 3, 4, amp, phase);
    EXPECT_EQ(amp, DBL_MAX);
    EXPECT_EQ(avg.MinimumAmplitudes()[0], DBL_MAX);
    avg.Next(); // past n: count back to 1
    EXPECT_EQ(avg.Count(), 1u);
    avg.Add(0, 0, 2, amp, phase);
    EXPECT_DOUBLE_EQ(amp, 2.0);
    EXPECT_DOUBLE_EQ(phase, 90.0);
}

TEST(OrderAveragerTest, PowerAverageAndPeakHoldWithEnvelopes)
{
    for (int kind : {0, 1}) {
        OrderAverager avg;
        avg.Init(2, 2, 0.0, &kind, true);
        double amp, phase;
        avg.Add(1, 3, 0, amp, phase);
        avg.Next();
        avg.Add(1, 4, 0, amp, phase);
        // Kind 1 holds the peak; kind 0 averages the power, √((9 + 16) / 2).
        EXPECT_DOUBLE_EQ(amp, kind == 1 ? 4.0 : std::sqrt(12.5)) << kind;
        EXPECT_DOUBLE_EQ(phase, 0.0);
        // The envelopes are kept for both kinds, because Init was asked for them with its last
        // argument.
        EXPECT_EQ(avg.MinimumAmplitudes()[1], 3.0);
        EXPECT_EQ(avg.MaximumAmplitudes()[1], 4.0);
        avg.Add(2, 1, 1, amp, phase); // beyond the entries: nothing
    }
}

TEST(OrderAveragerTest, DefaultPhaseMapsMinus180To180)
{
    EXPECT_EQ(OrderAverager::DefaultPhase(-1, 0), 180.0);
    // atan2 gives -180 for a negative real part with a -0 imaginary part; it is mapped to 180, so
    // one direction has one value.
    EXPECT_EQ(OrderAverager::DefaultPhase(-1, -0.0), 180.0);
    EXPECT_DOUBLE_EQ(OrderAverager::DefaultPhase(0, -1), -90.0);
    // Whole turns are taken off or added: 540 - 360 = 180 and -190 + 360 = 170. A NaN passes
    // through.
    EXPECT_DOUBLE_EQ(wrap_degrees(540.0), 180.0);
    EXPECT_DOUBLE_EQ(wrap_degrees(-190.0), 170.0);
    EXPECT_TRUE(std::isnan(wrap_degrees(std::nan(""))));
}

TEST(OrderAveragerTest, OwnPhaseFunction)
{
    OrderAverager avg;
    avg.Init(1, 1, 0.0, nullptr, false);
    // The default phase of (1, 1) would be 45, so 42 can come only from this function.
    avg.SetPhaseFunction([](double, double) { return 42.0; });
    double amp, phase;
    avg.Add(0, 1, 1, amp, phase);
    EXPECT_EQ(phase, 42.0);
}

// ----------------------------------------------------------- phase averager

TEST(PhaseAveragerTest, AveragesThroughTheVectorSums)
{
    PhaseAverager avg;
    avg.Init(2, 2);
    const double re1[] = {1, 1}, im1[] = {0, 1}, re2[] = {0, -1}, im2[] = {1, -0.0};
    double out[2];
    avg.Add(re1, im1, out, 2);
    EXPECT_DOUBLE_EQ(out[0], 0.0);
    EXPECT_DOUBLE_EQ(out[1], 45.0);
    avg.Add(re2, im2, out, 2);
    EXPECT_DOUBLE_EQ(out[0], 45.0); // (1, 1)
    EXPECT_DOUBLE_EQ(out[1], 90.0); // (0, 1)
    avg.Add(re2, im2, out, 2);      // complete: a new average starts
    EXPECT_DOUBLE_EQ(out[0], 90.0);
    // The new average holds (-1, -0) alone, whose angle is given as 180 and not as -180.
    EXPECT_DOUBLE_EQ(out[1], 180.0);
}

TEST(PhaseAveragerTest, WithoutAveragingWritesOnlyTheGivenLength)
{
    PhaseAverager avg;
    avg.Init(1, 3);
    const std::complex<double> values[] = {{0, 2}, {-3, -0.0}};
    double out[3] = {0, 0, 77};
    // Two values go into an averager set up for three; the given length limits what is written.
    avg.AddComplex(values, out, 2);
    EXPECT_DOUBLE_EQ(out[0], 90.0);
    EXPECT_DOUBLE_EQ(out[1], 180.0); // atan2 gives −180 for a −0 imaginary part
    EXPECT_EQ(out[2], 77.0);         // untouched, not rescaled
}

TEST(PhaseAveragerTest, TwoSidedHalvesAroundTheCentre)
{
    PhaseAverager avg;
    // With n 1 the phases are still formed from the sums, so the centre, which neither half
    // reaches, has an empty sum to show.
    avg.SetAlways(true);
    avg.Init(1, 5);
    const double re1[] = {0, -1}, im1[] = {1, 0}; // → indexes 3, 4
    const double re2[] = {1, 0}, im2[] = {0, -1}; // → indexes 0, 1
    double out[5];
    // The first pair of arrays fills the upper half and the second pair the lower half, around
    // index 2.
    avg.AddTwoSided(re1, im1, re2, im2, out, 2, 2);
    EXPECT_DOUBLE_EQ(out[0], 0.0);
    EXPECT_DOUBLE_EQ(out[1], -90.0);
    EXPECT_DOUBLE_EQ(out[2], 0.0); // centre: empty sums
    EXPECT_DOUBLE_EQ(out[3], 90.0);
    EXPECT_DOUBLE_EQ(out[4], 180.0);
}

// -------------------------------------------------------- transfer averager

TEST(TransferAveragerTest, SinglePairIsItsOwnRatio)
{
    TransferAverager avg;
    avg.Init(1);
    double g, p, c;
    // The arguments are amplitude and phase of the reference, then of the response: the gain is 1
    // / 2 and the phase 40 - 10 = 30. A single pair always agrees with itself, so the coherence is
    // 1.
    avg.Add(2, 10, 1, 40, g, p, c);
    EXPECT_DOUBLE_EQ(g, 0.5);
    EXPECT_DOUBLE_EQ(p, 30.0);
    EXPECT_DOUBLE_EQ(c, 1.0);
    // A reference amplitude of 0 allows no ratio; DBL_MAX marks that instead of a division by
    // zero.
    avg.Add(0, 0, 1, 0, g, p, c);
    EXPECT_EQ(g, DBL_MAX);
}

TEST(TransferAveragerTest, AveragesPairsAndRestartsAfterN)
{
    TransferAverager avg;
    avg.Init(2);
    double g, p, c;
    avg.Add(1, 0, 1, 90, g, p, c);
    avg.Add(1, 0, 1, 90, g, p, c);
    EXPECT_NEAR(g, 1.0, 1e-15);
    EXPECT_NEAR(p, 90.0, 1e-12);
    EXPECT_NEAR(c, 1.0, 1e-15);
    EXPECT_EQ(avg.Count(), 2u);
    // The average was full with two pairs, so this one starts again and the gain is its own 1 / 2,
    // without the earlier pairs.
    avg.Add(2, 0, 1, 0, g, p, c); // a new average
    EXPECT_EQ(avg.Count(), 1u);
    EXPECT_DOUBLE_EQ(g, 0.5);
    // Opposite phases cancel: the cross sum is 0, nothing can be given.
    avg.Reset();
    avg.Add(1, 0, 1, 0, g, p, c);
    avg.Add(1, 0, 1, 180, g, p, c);
    // Compared with a bound and not with 0, since the sine of 180 degrees is not exactly 0 in
    // floating point and leaves a tiny rest in the cross sum.
    EXPECT_LT(c, 1e-15);
}

} // namespace
