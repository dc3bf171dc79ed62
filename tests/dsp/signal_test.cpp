/*
 * Runs the Signal queries, the peak search and the noise level estimate on small arrays whose
 * results can be worked out by hand. A Signal is a view of three things the test owns: a value
 * array, an AbscissaRecord with the valid index range and spacing, and a divisor for energies.
 * Because it refers to the record, tests change the record after building the Signal and see the
 * effect in the next query. The peak tests pair a PeakFinder, which knows the frequency axis, with
 * PeakCandidate windows on the same array.
 */
#include "core/base/markers.h"
#include "dsp/peakfinder.h"
#include "dsp/procnoiselevel.h"
#include "dsp/signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace SignalAnalysis;

// Values 0 … 10 at abscissas 0 … 10 (dx 1), all valid, divisor 2.
struct Ramp {
    // Each value equals its index, so an expected sum or maximum can be read straight from the
    // range asked for. The members must stay in this order: signal takes the addresses of the two
    // above it, which have to be constructed first.
    std::vector<double> values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    AbscissaRecord abscissa{11, 0, 10, 1.0, 0.0};
    Signal signal{values.data(), &abscissa, 2.0};
};

// Returns the message of a range error so that a test can compare it as text. Only
// std::out_of_range is caught; another exception type escapes and fails the test.
std::string error_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "no error";
}

// ---------------------------------------------------------------- ranges

TEST(SignalRanges, OverlappingRangesAreCutAndOutsideRangesThrow)
{
    Ramp r;
    // The range is cut to 0 … 3, and the sum of squares 14 is divided by the divisor 2, giving 7.
    EXPECT_DOUBLE_EQ(r.signal.Energy(-5, 3), (0 + 1 + 4 + 9) / 2.0);
    EXPECT_EQ(error_of([&] { r.signal.Energy(12, 20); }), "Signal: index is greater than max");
    EXPECT_EQ(error_of([&] { r.signal.Energy(-9, -1); }), "Signal: index is less than min");
    EXPECT_EQ(error_of([&] { r.signal.Energy(5, 4); }), "Signal: lower index is greater than upper");
    EXPECT_EQ(error_of([&] { r.signal.ValueAtIndex(11); }), "Signal: index is greater than max");

    // No values, and a last index below the first: reading a single value throws, while the totals
    // over the whole signal give 0.
    AbscissaRecord empty{0, 0, -1, 1.0, 0.0};
    const Signal none(r.values.data(), &empty, 1.0);
    EXPECT_EQ(error_of([&] { none.ValueAtIndex(0); }), "Signal: zero length");
    EXPECT_EQ(none.TotalEnergy(), 0.0);
    EXPECT_EQ(none.Max(), 0.0);
}

TEST(SignalRanges, ValidPartNarrowerThanTheArray)
{
    Ramp r;
    r.abscissa.minIndex = 2;
    r.abscissa.maxIndex = 4;
    EXPECT_DOUBLE_EQ(r.signal.TotalEnergy(), (4 + 9 + 16) / 2.0);
    EXPECT_EQ(r.signal.Max(), 10.0); // the whole array, not only the valid part
    EXPECT_DOUBLE_EQ(r.signal.EnergyBetweenClamped(-100, 100), (4 + 9 + 16) / 2.0);
    // A record claiming more valid values than it has is read only up to its count.
    r.abscissa.maxIndex = 50;
    // The request 3 … 60 is cut to the 11 values present, not to the claimed index 50, so the
    // maximum is the one at index 10.
    EXPECT_DOUBLE_EQ(r.signal.Max(3, 60), 10.0);
}

TEST(SignalRanges, IndexOfRoundsHalvesAwayFromZero)
{
    Ramp r;
    r.abscissa.dx = 0.5;
    EXPECT_EQ(r.signal.IndexOf(1.25), 3); // 2.5 → 3, the upper bin
    EXPECT_EQ(r.signal.IndexOf(-1.25), -3);
    EXPECT_EQ(r.signal.ValueAt(1.25), 3.0);
    EXPECT_DOUBLE_EQ(r.signal.AbscissaAt(4), 2.0);
    EXPECT_LT(r.signal.IndexOf(std::nan("")), 0); // far outside, not undefined
}

TEST(SignalHarmonics, ValuesStopAtTheDataAndTheRestIsNeverNegative)
{
    std::vector<double> v(40, 0.0);
    v[10] = 3; // 1×
    v[20] = 2; // 2×
    v[30] = 1; // 3×; 4× (40) is beyond the last line
    v[5] = 1;  // not harmonic
    AbscissaRecord a{40, 0, 39, 1.0, 0.0};
    const Signal s(v.data(), &a, 1.0);
    double out[7];
    // The slots hold the root of the total energy (9 + 4 + 1 + 1 = 15), the values at 1×, 2× and
    // 3×, the root of all harmonics together (14), the root of those from 2× up (4 + 1 = 5), and
    // the root of what is left (15 − 14 = 1).
    s.HarmonicValues(10.0, out, 8);
    EXPECT_DOUBLE_EQ(out[0], std::sqrt(15.0));
    EXPECT_DOUBLE_EQ(out[1], 3.0);
    EXPECT_DOUBLE_EQ(out[2], 2.0);
    EXPECT_DOUBLE_EQ(out[3], 1.0);
    EXPECT_DOUBLE_EQ(out[4], std::sqrt(14.0));
    EXPECT_DOUBLE_EQ(out[5], std::sqrt(5.0));
    EXPECT_DOUBLE_EQ(out[6], 1.0);
    EXPECT_DOUBLE_EQ(s.HarmonicRatio(10.0, 8), std::sqrt(5.0) / 3.0);

    // Overlapping bands count lines twice; the rest is then 0, not negative.
    s.HarmonicValues(1.0, out, 40);
    EXPECT_EQ(out[6], 0.0);
}

TEST(SignalQueries, QuantileMaxAndDrop)
{
    Ramp r;
    EXPECT_EQ(r.signal.Quantile(3, 4, 0, 10), 8.0); // 11 values: k = 33/4 = 8
    // Floating-point limits select by abscissa, integer ones by index. Here the values are 2, 3,
    // 4, 5, and k = 3·4 / 4 = 3 picks the last of them.
    EXPECT_EQ(r.signal.Quantile(3, 4, 2.0, 5.0), 5.0);
    EXPECT_EQ(r.signal.Max(2, 6), 6.0);
    // 1.6 rounds to index 2 and 3.2 to index 3, so the larger value is 3.
    EXPECT_EQ(r.signal.Max(1.6, 3.2), 3.0);
    // Walking down from 10: 10 / 4 > 2 at index 4; upwards there is no drop.
    EXPECT_TRUE(r.signal.HasDrop(10, 2, 2.0));
    // Stopping at index 6 gives only 10 / 6 ≈ 1.67, which is not above 2.
    EXPECT_FALSE(r.signal.HasDrop(10, 6, 2.0));
    EXPECT_FALSE(r.signal.HasDrop(2, 10, 2.0));
    EXPECT_FALSE(r.signal.HasDrop(20, 30, 2.0)); // outside: false, no exception
}

TEST(SignalQueries, PeakFrequencyOrNotAPeak)
{
    std::vector<double> v = {0, 0, 0.5, 1, 0.8, 0, 0};
    AbscissaRecord a{7, 0, 6, 2.0, 100.0}; // x0 is not used by the peak search
    const Signal s(v.data(), &a, 1.0);
    // The line at 6.0 / 2.0 = 3 is the top. Its larger neighbour, 0.8 on the right, moves the
    // result by 0.8 / (1 + 0.8) of a line, to about 6.89.
    EXPECT_NEAR(s.PeakFrequency(6.0, 2.0, 3, 1), 2.0 * (3 + 0.8 / 1.8), 1e-12);

    Ramp r;
    try {
        // The ramp goes on rising through 5, so no line there is higher than both its neighbours.
        r.signal.PeakFrequency(5.0, 2.0, 3, 0);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not a peak");
    }
}

TEST(SignalQueries, MirrorPairMovesTheMarkerOnTheWeakerValue)
{
    Ramp r;
    k7700::MarkerList set;
    k7700::Marker lower, upper;
    lower.position = 3;
    lower.position2 = 4; // nominal positions 4 and 8, middle 6
    upper.position = 10;
    upper.position2 = 8;
    set.AddPair(lower, upper);
    set.pairs.emplace_back(0, 7); // an index outside the list: skipped
    r.signal.MirrorPairs(set);
    EXPECT_EQ(set.markers[0].position, 2.0); // value 10 > 3: the lower one moves to 2·6 − 10
    EXPECT_EQ(set.markers[1].position, 10.0);

    k7700::Marker a, b;
    a.position = 10;
    a.position2 = 8;
    b.position = 1;
    b.position2 = 4; // ordered by nominal position: b is the lower one
    // The arguments come in the opposite order to the nominal positions 8 and 4, whose middle is
    // again 6. The value 1 at b loses to 10, so b moves to 2·6 − 10 = 2.
    r.signal.MirrorPair(a, b);
    EXPECT_EQ(b.position, 2.0); // the value at 10 is greater: b mirrors a

    k7700::Marker far = b;
    far.position = 40;
    r.signal.MirrorPair(far, a); // a value cannot be read: nothing changes
    EXPECT_EQ(far.position, 40.0);
}

// ------------------------------------------------------------ peak search

TEST(PeakCandidateTest, PeakShape)
{
    // Two equal values at the top still make a peak, with energy 1 + 4 + 9 + 9 + 1 = 24. A dip
    // between two tops does not, and its energy is then reported as 0.
    const double peak[] = {1, 2, 3, 3, 1}, notPeak[] = {1, 3, 2, 3, 1};
    EXPECT_TRUE(PeakCandidate(peak, 0, 5, 0, 0).IsPeak());
    EXPECT_DOUBLE_EQ(PeakCandidate(peak, 0, 5, 0, 0).Energy(), 24.0);
    EXPECT_FALSE(PeakCandidate(notPeak, 0, 5, 0, 0).IsPeak());
    EXPECT_EQ(PeakCandidate(notPeak, 0, 5, 0, 0).Energy(), 0.0);
    EXPECT_FALSE(PeakCandidate().IsPeak());
}

TEST(PeakCandidateTest, InterpolatedFrequencyByWindowMode)
{
    struct Row {
        double l, c, r;
        unsigned mode;
        double frequency;
    };
    const Row rows[] = {
        {0.5, 1, 0.8, 0, 11.333333333333334},
        {0.5, 1, 0.8, 1, 11.444444444444445},
        {0.5, 1, 0.8, 2, 11.214285714285714},
        {0.8, 1, 0.5, 0, 10.666666666666666},
        {0.8, 1, 0.5, 1, 10.555555555555555},
        {0.8, 1, 0.5, 2, 10.785714285714286},
        {0.2, 1, 1, 0, 11.5},
        {0.2, 1, 1, 1, 11.5},
        {0.7, 1, 0.7, 2, 11.0},
    };
    auto abscissa = std::make_shared<AbscissaForPeakByParams>(0.0, 1.0);
    for (const Row& r : rows) {
        std::vector<double> v(20, 0.0);
        v[10] = r.l;
        v[11] = r.c;
        v[12] = r.r;
        const PeakFinder finder(v.data(), 20, abscissa, r.mode);
        const PeakCandidate c(v.data() + 10, 10, 3, 0, 0);
        // Must come before CachedFrequency: the candidate knows no frequency axis, so its stored
        // value comes from this call.
        EXPECT_NEAR(finder.Frequency(c), r.frequency, 1e-12) << r.l << " " << r.r << " mode " << r.mode;
        EXPECT_NEAR(c.CachedFrequency(), r.frequency, 1e-12);
        EXPECT_NEAR(interpolate_peak(v.data(), 20, 11, r.mode), r.frequency, 1e-12);
    }
}

TEST(PeakFinderTest, StrongestPeakPrefersTheLowerOfEqualOnes)
{
    const std::vector<double> v = {0, 1, 3, 1, 0, 0, 1, 3, 1, 0};
    const PeakFinder finder(v.data(), 10, std::make_shared<AbscissaForPeakByParams>(0.0, 0.5), 2);
    const PeakCandidate best = finder.StrongestPeak(3, 0.0, 0.0, 4.5);
    ASSERT_TRUE(best.IsPeak());
    EXPECT_EQ(best.Start(), 1);
    EXPECT_DOUBLE_EQ(finder.Frequency(best), 1.0);
    EXPECT_EQ(finder.StrongestPeakAround(3, 0.0, 3.5, 0.3).Start(), 6);
    EXPECT_FALSE(finder.StrongestPeak(3, 100.0, 0.0, 4.5).IsPeak()); // below the threshold
    EXPECT_EQ(finder.FindPeaks(3, 0.0, 0, 9).size(), 2u);
    EXPECT_DOUBLE_EQ(finder.PeakInBand(2.5, 4.5, 0.0), 3.5);
    EXPECT_EQ(finder.PeakInBand(-1.0, 0.4, 0.0), 0.0); // the maximum sits on the first line
}

TEST(PeakFinderTest, CandidateRangeCoversTheMiddles)
{
    int first, last;
    // The limits apply to the middle of a 5-line window, the results to its start, two lines
    // lower: 10 … 20 becomes 8 … 18. The start is also held between 0 and 100 − 5 = 95, so that
    // the window stays inside the data.
    PeakFinder::CandidateRange(5, 100, 10, 20, first, last);
    EXPECT_EQ(first, 8);
    EXPECT_EQ(last, 18);
    PeakFinder::CandidateRange(5, 100, 0, -1, first, last); // to beyond: the last index
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 95);
}

TEST(PeakListTest, OnlyPeaksAboveFivePercentStrongestFirst)
{
    std::vector<double> v(100, 0.0);
    v[20] = 2; // 4 of 4 + 16 + 80 = 100: exactly 4 %
    v[50] = 4;
    v[80] = std::sqrt(80.0);
    std::vector<double> out;
    PeakList(v.data(), 100, 0.5, 3, 2).Frequencies(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out[0], 40.0);
    EXPECT_DOUBLE_EQ(out[1], 25.0);
}

TEST(PeakDescriptions, Texts)
{
    const double v[] = {0.5, 1, 0.8};
    const PeakFinder finder(v, 3, std::make_shared<AbscissaForPeakByParams>(0.0, 1.0), 1);
    const PeakCandidate peak(v, 0, 3, 1.0, 2.0);
    // Called for its effect on the candidate: Describe prints the frequency stored here, 1 + 0.8 /
    // 1.8 = 1.444, beside the energy 0.25 + 1 + 0.64 = 1.89.
    finder.Frequency(peak);
    EXPECT_EQ(peak.Describe(), L"f1:      1, f2:      2, f:  1.444, E:   1.89");
    const double flat[] = {1, 0.5, 1};
    EXPECT_EQ(describe_peaks({PeakCandidate(flat, 0, 3, 1.0, 2.0)}),
              L"1. f1:      1, f2:      2, f: -, E: - ");
}

// ------------------------------------------------------------- noise level

TEST(NoiseLevel, QuartileAgainstTheLargestLine)
{
    std::vector<double> v(100, 0.01);
    v[50] = 1.0;
    for (int i = 0; i < 20; ++i)
        v[size_t(i)] = 0.001;
    AbscissaRecord a{100, 0, 99, 1.0, 0.0};
    const Signal s(v.data(), &a, 1.0);
    std::vector<NoiseLine> lines = {{9, 9}};
    // The band 0 … 39 holds twenty lines of 0.001 and twenty of 0.01, so the upper quartile is
    // 0.01. The largest line, 1.0, lies outside the band at 50 and is still the reference:
    // 20·log10(0.01 / 1) = −40 dB. The other two noise lines lie 15 and 30 dB above that, and the
    // entry already in the list is replaced.
    ProcNoiseLevel proc(s, &lines, 15, 30, 0.0, 39.0);
    proc.Run();
    EXPECT_DOUBLE_EQ(proc.Level(), 0.01);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0].level, -40.0, 1e-12);
    EXPECT_NEAR(lines[1].level, -25.0, 1e-12);
    EXPECT_NEAR(lines[2].level, -10.0, 1e-12);
    EXPECT_EQ(lines[2].kind, 2);

    // A band beyond the data gives level 0 and also clears the lines left by the run before.
    ProcNoiseLevel outside(s, &lines, 15, 30, 500.0, 600.0);
    outside.Run();
    EXPECT_EQ(outside.Level(), 0.0);
    EXPECT_TRUE(lines.empty());
}

} // namespace
