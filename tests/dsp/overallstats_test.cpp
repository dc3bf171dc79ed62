/*
 * Checks the statistics and tone helpers against values worked out by hand, from small array
 * functions through spectral band energies to running statistics and cosine generators. The band
 * tests fill a spectrum with known lines and compare sums of squares over inclusive line ranges.
 * The running statistics are fed by sample, by block and several at a time, and the results have
 * to agree. DBL_MAX marks a figure that could not be computed, so it must be told apart from a
 * real result before use.
 */
#include "dsp/bands.h"
#include "dsp/overallstats.h"
#include "dsp/tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <vector>

namespace
{

using namespace SignalAnalysis;

// ------------------------------------------------------- array statistics

TEST(ArrayStatistics, ClampedEnergyWritesTheRangeBack)
{
    std::vector<double> p(10, 1.0);
    p[9] = 3;
    int lo = -3, hi = 20;
    // The range -3 … 20 is cut to 0 … 9 and holds nine ones and a 3, hence 9 + 9. The bounds are
    // passed by reference, so the caller sees the cut range.
    EXPECT_EQ(clamped_energy(p.data(), 10, lo, hi), 9 + 9.0);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 9);
    lo = 7;
    hi = 5;
    EXPECT_EQ(clamped_energy(p.data(), 10, lo, hi), 1.0);
    EXPECT_EQ(hi, 7);
    EXPECT_EQ(clamped_energy(p.data(), 0, lo, hi), 0.0);
}

TEST(ArrayStatistics, SmallFunctionsTable)
{
    const double v[] = {4, 1, 3, 2};
    // An even count averages the two middle values, (2 + 3) / 2, while the first three values 4,
    // 1, 3 have the middle value 3. The input is const, so its order survives for the calls that
    // follow.
    EXPECT_EQ(median(v, 4), 2.5);
    EXPECT_EQ(median(v, 3), 3.0);
    EXPECT_EQ(median(v, 0), 0.0);
    EXPECT_EQ(kth_smallest(v, 4, 0), 1.0);
    EXPECT_EQ(kth_smallest(v, 4, 3), 4.0);
    EXPECT_EQ(kth_smallest(std::vector<double>{5, 9, 7}, 1), 7.0);
    EXPECT_EQ(energy(v, 4), 30.0);
    EXPECT_EQ(norm(v, 4), std::sqrt(30.0));
    EXPECT_EQ(rms(v, 4), std::sqrt(7.5));
    EXPECT_EQ(sqrt_mean(18.0, 2), 3.0);
    // Halves round away from zero on both sides, 2.5 to 3 and -2.5 to -3. The arguments are value,
    // start and step, so 7.0 gives (7 - 1) / 2 = 3.
    EXPECT_EQ(index_of(2.5, 0.0, 1.0), 3);
    EXPECT_EQ(index_of(-2.5, 0.0, 1.0), -3);
    EXPECT_EQ(index_of(7.0, 1.0, 2.0), 3);
    // With a count as fourth argument the index is held within 0 … count - 1, whereas the limit
    // given to clamp_index below is itself a permitted result.
    EXPECT_EQ(index_of(50.0, 0.0, 1.0, 10), 9);
    EXPECT_EQ(index_of(-5.0, 0.0, 1.0, 10), 0);
    EXPECT_EQ(clamp_index(12, 10), 10);
    EXPECT_EQ(clamp_index(-1, 10), 0);
    int a = 8, b = 3;
    // The first index is cut from 8 to the limit 5, and the second is then raised from 3 to 5 so
    // that the pair does not end up reversed.
    clamp_index(a, b, 5);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(lines_for(0.5, 10, 2.0), 10);
    EXPECT_EQ(lines_for(0.5, 2, 2.0), 5);
}

// ------------------------------------------------------------ band energies

// Line i holds i + 1 (so every line is told apart by its energy).
std::vector<double> numbered(int n)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = i + 1;
    return v;
}

// Both ends are included and a reversed range gives 0. Nothing is clamped here, so callers must
// pass indices that exist in v.
double sum_sq(const std::vector<double>& v, int lo, int hi)
{
    double s = 0;
    for (int i = lo; i <= hi; ++i)
        s += v[size_t(i)] * v[size_t(i)];
    return s;
}

TEST(SpectrumBandsTest, HarmonicsStopAtTheFirstLineBeyondTheSpectrum)
{
    const std::vector<double> v = numbered(35);
    const SpectrumBands bands(v.data(), 35, 2.0, 0.0, 1.0);
    const double want = (sum_sq(v, 9, 11) + sum_sq(v, 19, 21) + sum_sq(v, 29, 31)) / 2.0;
    EXPECT_DOUBLE_EQ(bands.HarmonicsEnergy(10.0, 1), want);
    EXPECT_EQ(bands.HarmonicsEnergy(-1.0, 1), 0.0);
    EXPECT_EQ(bands.HarmonicsEnergy(10.0, -1), 0.0);
    // A start above the first harmonic begins at trunc(x0 / f).
    const SpectrumBands shifted(v.data(), 35, 1.0, 20.0, 1.0);
    EXPECT_DOUBLE_EQ(shifted.HarmonicsEnergy(10.0, 0),
                     v[0] * v[0] + v[10] * v[10] + v[20] * v[20] + v[30] * v[30]);
}

TEST(SpectrumBandsTest, BandsAroundFrequencies)
{
    const std::vector<double> v = numbered(50);
    const SpectrumBands bands(v.data(), 50, 1.0, 0.0, 0.5);
    EXPECT_DOUBLE_EQ(bands.EnergyAround(5.0, 2), sum_sq(v, 8, 12));
    EXPECT_EQ(bands.EnergyAround(0.0, 2), 0.0);
    EXPECT_DOUBLE_EQ(bands.EnergyBetween(1.0, 2.0), sum_sq(v, 2, 4));
    EXPECT_DOUBLE_EQ(bands.TotalEnergy(), sum_sq(v, 0, 49));
    EXPECT_DOUBLE_EQ(bands.HarmonicRatio(5.0, 3),
                     std::sqrt(sum_sq(v, 19, 21) + sum_sq(v, 29, 31)) / std::sqrt(sum_sq(v, 9, 11)));
    double total, e1, e2, e3to7;
    bands.HarmonicBreakdown(4.0, total, e1, e2, e3to7);
    EXPECT_DOUBLE_EQ(total, sum_sq(v, 0, 49));
    EXPECT_DOUBLE_EQ(e1, sum_sq(v, 6, 10));
    EXPECT_DOUBLE_EQ(e2, sum_sq(v, 14, 18));
    // 3f … 7f: lines 24, 32, 40 and 48 ± 2 (56 lies beyond and clamps to 49).
    EXPECT_DOUBLE_EQ(e3to7, sum_sq(v, 22, 26) + sum_sq(v, 30, 34) + sum_sq(v, 38, 42) + sum_sq(v, 46, 49) +
                                sum_sq(v, 49, 49));
}

TEST(SyncBreakdownTest, UnresolvableSpeedGivesNoValues)
{
    const std::vector<double> v = numbered(100);
    SyncBreakdown s;
    // The frequencies lie only 3 lines from the start with a half-width of 2. The flag valid is
    // still true although the figures are DBL_MAX, so a caller has to check the figures
    // themselves.
    s.Compute(v.data(), 100, 10.0, 0.0, 1.0, 3.0, 3.0, 1.0, 2);
    EXPECT_TRUE(s.valid);
    for (double x :
         {s.sub, s.subPercent, s.sync, s.syncPercent, s.rest, s.restPercent, s.second, s.secondPercent})
        EXPECT_EQ(x, DBL_MAX);
}

TEST(SyncBreakdownTest, SharesOfTheTotalEnergy)
{
    std::vector<double> v(100, 0.0);
    v[5] = 1;  // sub-synchronous
    v[20] = 3; // 1×
    v[40] = 2; // 2×
    v[33] = 1; // non-synchronous
    v[30] = 2; // 1× of the second frequency
    SyncBreakdown s;
    // Compute takes the overall value as an amplitude, so the total energy is its square, here 19.
    const double overall = std::sqrt(1 + 9 + 4 + 1 + 4);
    s.Compute(v.data(), 100, overall, 0.0, 1.0, 20.0, 30.0, 1.0, 1);
    EXPECT_DOUBLE_EQ(s.sub, 1.0); // lines 0 … 20 − 1 − 1
    EXPECT_DOUBLE_EQ(s.sync, std::sqrt(13.0));
    EXPECT_DOUBLE_EQ(s.rest, std::sqrt(5.0));
    EXPECT_NEAR(s.subPercent + s.syncPercent + s.restPercent, 100.0, 1e-12);
    EXPECT_DOUBLE_EQ(s.second, 2.0); // 30, 60, 90 ± 1: only line 30 holds energy
    EXPECT_NEAR(s.secondPercent, 4.0 / 19.0 * 100.0, 1e-12);
}

TEST(SyncBreakdownTest, HarmonicsAboveTheTotalAreLimited)
{
    std::vector<double> v(100, 0.0);
    v[20] = 3;
    SyncBreakdown s;
    s.Compute(v.data(), 100, 2.0, 0.0, 1.0, 20.0, 0.0, 1.0, 1);
    EXPECT_DOUBLE_EQ(s.sync, 2.0); // limited to T = 4
    EXPECT_EQ(s.rest, 0.0);
    EXPECT_DOUBLE_EQ(s.syncPercent, 100.0);
    EXPECT_EQ(s.second, DBL_MAX);
}

TEST(SyncBreakdownTest, BandHalfWidthShrinksUntilTheBandsSeparate)
{
    std::vector<double> v(100, 0.0);
    v[6] = 1;  // the 1× line at 6 lines
    v[9] = 10; // inside 6 ± 3, but the half-width shrinks to 2 (bands 6 ± 2, 12 ± 2)
    SyncBreakdown s;
    s.Compute(v.data(), 100, std::sqrt(101.0), 0.0, 1.0, 6.0, 0.0, 1.0, 3);
    EXPECT_DOUBLE_EQ(s.sync, 1.0);
}

// ------------------------------------------------------- overall statistics

TEST(OverallStatsTest, SquareWave)
{
    OverallStats st;
    st.Init(1000, 10);
    for (double x : {1.0, -1.0, 1.0, -1.0})
        st.AddSample(x);
    EXPECT_EQ(st.Peak(), 1.0);
    EXPECT_EQ(st.PeakToPeak(), 2.0);
    EXPECT_EQ(st.Mean(), 0.0);
    EXPECT_EQ(st.MeanAbsolute(), 1.0);
    EXPECT_EQ(st.Rms(), 1.0);
    EXPECT_EQ(st.Crest(), 1.0);
    // Kurtosis is the fourth moment over the squared second without subtracting 3, so a square
    // wave gives 1 and the sine in the next test 1.5.
    EXPECT_EQ(st.Kurtosis(), 1.0);
}

TEST(OverallStatsTest, SineOverWholePeriodsSampleBySampleAndAsABlock)
{
    const double amplitude = 3.0;
    const int n = 64 * 10; // ten periods of 64 samples
    std::vector<double> block(static_cast<size_t>(n));
    OverallStats bySample;
    bySample.Init(6400, 100, 10);
    EXPECT_EQ(bySample.Length(), n);
    for (int i = 0; i < n; ++i) {
        block[size_t(i)] = amplitude * std::sin(2 * std::numbers::pi * i / 64.0 + 0.3);
        bySample.AddSample(block[size_t(i)]);
    }
    // The value is saved first because SetFromBlock uses the caller's array as working space and
    // overwrites it.
    const double x7 = block[7];
    OverallStats byBlock;
    byBlock.SetFromBlock(block.data(), n);
    // Over whole periods the mean cancels and the mean square is exactly half the squared
    // amplitude, which allows 1e-12. Crest and mean absolute value depend on where the samples
    // fall on the curve, so their tolerances are wider.
    for (const OverallStats* st : {&bySample, &byBlock}) {
        EXPECT_EQ(st->Count(), n);
        EXPECT_NEAR(st->Rms(), amplitude / std::sqrt(2.0), 1e-12);
        EXPECT_NEAR(st->Crest(), std::sqrt(2.0), 1e-3); // the sampled peak is within 0.1 % of the amplitude
        EXPECT_NEAR(st->Kurtosis(), 1.5, 1e-12);
        EXPECT_NEAR(st->Mean(), 0.0, 1e-12);
        EXPECT_NEAR(st->MeanAbsolute(), 2 * amplitude / std::numbers::pi, 2e-3); // 64 samples a period
    }
    EXPECT_DOUBLE_EQ(block[7], std::pow(x7, 4)); // the block holds x⁴ afterwards
}

TEST(OverallStatsTest, LengthFromRateAndPeriodsAndEmptyResults)
{
    OverallStats st;
    st.Init(65536, 100, 10);
    // 65536 / 100 = 655.36 is cut to 655 before it is multiplied by the 10 periods, giving 6550
    // rather than 6553.
    EXPECT_EQ(st.SamplesPerPeriod(), 655u);
    EXPECT_EQ(st.Length(), 6550);
    st.Init(65536, 100);
    EXPECT_EQ(st.Length(), 4096);
    EXPECT_EQ(st.Rms(), DBL_MAX);
    EXPECT_EQ(st.Kurtosis(), DBL_MAX);
    st.AddSample(2);
    // Reset drops the samples but keeps the length set by Init.
    st.Reset();
    EXPECT_EQ(st.Count(), 0);
    EXPECT_EQ(st.Length(), 4096);
}

TEST(OverallStatsTest, StatisticsSideBySideGetTheSumsAndExtremesOfEachAlone)
{
    // Lanes of noise of both signs, of one sign only, or of the other. Each
    // takes a run of zeros of both signs, which in a lane of one sign are
    // its minimum or its maximum (the first of equals is kept); the lanes
    // of both signs take one of the other special values too: an infinity,
    // a NaN (which min and max pass over), subnormals. Counts of 1 to 9
    // make full groups of four and partial ones.
    const int n = 300;
    const double zeros[][4] = {{-0.0, 0.0, -0.0, 0.0}, {0.0, -0.0, 0.0, -0.0}};
    const double specials[][4] = {
        {1.0, INFINITY, -1.0, 2.0}, {0.5, NAN, -0.5, 0.25}, {4e-320, -4e-320, 0.0, 1e-310}};
    uint64_t state = 11;
    std::vector<std::vector<double>> lanes(9, std::vector<double>(size_t(n)));
    for (size_t l = 0; l < lanes.size(); ++l) {
        for (double& v : lanes[l]) {
            // The unsigned product wraps modulo 2^64, which keeps the sequence repeatable. The
            // upper 53 bits fill a double's mantissa, and the scaled value lies in -0.5 … 0.5
            // before its sign is chosen by lane.
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            v = double(state >> 11) * 0x1p-53 - 0.5;
            v = l % 3 == 0 ? v : l % 3 == 1 ? std::fabs(v) : -std::fabs(v);
        }
        std::copy(zeros[l % 2], zeros[l % 2] + 4, lanes[l].begin() + 100);
        if (l % 3 == 0)
            std::copy(specials[l / 3], specials[l / 3] + 4, lanes[l].begin() + 200);
    }
    // Values in the same bits (a NaN equals a NaN).
    const auto same = [](double a, double b) {
        // Comparing bits also tells -0.0 from 0.0, which == would not. Since rounding depends on
        // the order of additions, a lane passes only if its samples are summed as they would be
        // alone.
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    };
    for (int count = 1; count <= 9; ++count) {
        SCOPED_TRACE(count);
        std::vector<OverallStats> alone(static_cast<size_t>(count)), together(static_cast<size_t>(count));
        std::vector<OverallStats*> stats;
        std::vector<const double*> x;
        for (int l = 0; l < count; ++l) {
            // Sums already under way, of a different count in each lane.
            alone[size_t(l)].AddSamples(lanes[size_t(l)].data(), l + 1);
            together[size_t(l)].AddSamples(lanes[size_t(l)].data(), l + 1);
            alone[size_t(l)].AddSamples(lanes[size_t(l)].data() + l + 1, n - l - 1);
            stats.push_back(&together[size_t(l)]);
            x.push_back(lanes[size_t(l)].data() + l + 1);
        }
        // In two parts, the first of one sample.
        OverallStats::AddSamplesTogether(stats.data(), x.data(), count, 1);
        for (const double*& p : x)
            ++p;
        OverallStats::AddSamplesTogether(stats.data(), x.data(), count, n - count - 1);
        for (int l = 0; l < count; ++l) {
            // The lanes that started later take the samples they lack alone.
            OverallStats& t = together[size_t(l)];
            // Lane l has l + 1 + n - count samples by now. For count 9 and l = 2 that is 294, and
            // the 6 missing ones start at index 294.
            t.AddSamples(lanes[size_t(l)].data() + n - count + l + 1, count - l - 1);
            const OverallStats& a = alone[size_t(l)];
            SCOPED_TRACE(l);
            EXPECT_EQ(t.Count(), n);
            EXPECT_TRUE(same(t.Min(), a.Min())) << t.Min() << " " << a.Min();
            EXPECT_TRUE(same(t.Max(), a.Max())) << t.Max() << " " << a.Max();
            EXPECT_TRUE(same(t.Rms(), a.Rms())) << t.Rms() << " " << a.Rms();
            EXPECT_TRUE(same(t.Kurtosis(), a.Kurtosis())) << t.Kurtosis() << " " << a.Kurtosis();
            EXPECT_TRUE(same(t.MeanAbsolute(), a.MeanAbsolute()))
                << t.MeanAbsolute() << " " << a.MeanAbsolute();
            EXPECT_TRUE(same(t.Mean(), a.Mean())) << t.Mean() << " " << a.Mean();
        }
    }
}

TEST(RangeFunctions, PeakAndRmsAroundAnOffset)
{
    const double p[] = {-3, 2, 0, 1};
    // The offset is added before the absolute value is taken: |-3 + 1| = 2 and |2 + 1| = 3.
    // Subtracting it would give 4.
    EXPECT_EQ(peak_with_offset(p, 0, 1, 4, 1.0), 3.0);
    EXPECT_EQ(peak_with_offset(p, -5, 99, 4, 0.0), 3.0);
    // For a reversed range the peak falls back to the element at lo, p[3] = 1, whereas
    // rms_with_offset returns 0 below.
    EXPECT_EQ(peak_with_offset(p, 3, 2, 4, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(rms_with_offset(p, 1, 99, 4, 1.0), std::sqrt((9 + 1 + 4) / 3.0));
    EXPECT_EQ(rms_with_offset(p, 3, 1, 4, 0.0), 0.0);
    double out[2];
    split_rms(out, p, 4, 1.0);
    // Negative and positive values are summed apart, 9 and 4 + 1, but both are divided by the full
    // count of 4 rather than by the number of values on their own side.
    EXPECT_DOUBLE_EQ(out[0], std::sqrt(9.0 / 4));
    EXPECT_DOUBLE_EQ(out[1], std::sqrt(5.0 / 4));
    EXPECT_EQ(mean(p, 4), 0.0);
}

// -------------------------------------------------------------------- tones

TEST(SineGeneratorTest, QuarterRate)
{
    SineGenerator g(1, 0, 1000, 4000);
    // 1000 at a rate of 4000 advances a quarter turn per sample. The sine starts at its initial
    // phase, so the first Next returns 0.
    const double want[] = {0, 1, 0, -1, 0};
    for (double w : want)
        EXPECT_NEAR(g.Next(), w, 1e-15);
}

TEST(ToneTest, QuarterRateToneAndItsPhase)
{
    Tone t;
    t.Init(0.25, 2, 0);
    double out[4];
    ASSERT_TRUE(t.Generate(out, 4));
    // A Tone is a cosine, unlike SineGenerator, and its frequency is a fraction of the sampling
    // rate.
    const double want[] = {2, 0, -2, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], want[i], 1e-15);
    EXPECT_EQ(t.phase, 0.0);
    t.Init(0.1, 1, -std::numbers::pi / 2);
    // A negative start phase is stored one turn higher: -π/2 becomes 1.5 π.
    EXPECT_DOUBLE_EQ(t.phase, 1.5 * std::numbers::pi);
}

TEST(ToneTest, RefusedAtHalfTheRate)
{
    Tone t;
    t.Init(0.5, 1, 0);
    double out[2] = {7, 7};
    // A frequency of half the rate is already refused, and the output is left as it was.
    EXPECT_FALSE(t.Generate(out, 2));
    EXPECT_EQ(out[0], 7.0);
}

TEST(ToneSetTest, BlocksJoinAndRegenerateRepeats)
{
    const double f[] = {0.01, 0.123, 0.6}, a[] = {1, 0.5, 9}, ph[] = {0.2, 4.0, 0};
    ToneSet once, twice;
    once.Init(f, a, ph, 3);
    twice.Init(f, a, ph, 3);
    std::vector<double> whole(300), first(100), second(200);
    once.Generate(whole.data(), 300);
    twice.Generate(first.data(), 100);
    twice.Generate(second.data(), 200);
    // One call for 300 samples and two for 100 and 200 must give the same signal, so the phase has
    // to carry over between calls.
    for (int i = 0; i < 300; ++i) {
        const double v = i < 100 ? first[size_t(i)] : second[size_t(i - 100)];
        ASSERT_NEAR(v, whole[size_t(i)], 1e-9) << i;
    }
    // The 0.6 tone is refused and adds nothing.
    EXPECT_NEAR(whole[0], std::cos(0.2) + 0.5 * std::cos(4.0), 1e-15);

    std::vector<double> again(200);
    // Regenerate repeats the block generated last, samples 100 … 299, instead of moving on.
    // PreviousSum then matches the final sample of that block.
    twice.Regenerate(again.data(), 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_NEAR(again[size_t(i)], second[size_t(i)], 1e-12) << i;
    EXPECT_NEAR(twice.PreviousSum(), second[199], 1e-12);
}

TEST(ToneSetTest, HarmonicsStartWithAConstant)
{
    const double a[] = {2, 1}, ph[] = {std::numbers::pi / 3, 0};
    ToneSet set;
    // Entry k runs at k times the base frequency, so entry 0 has frequency 0 and contributes the
    // constant 2 cos(π/3) = 1.
    set.InitHarmonics(0.25, a, ph, 2);
    EXPECT_EQ(set.At(1).rFreq, 0.25);
    std::vector<double> out(4);
    set.Generate(out.data(), 4);
    const double want[] = {2, 1, 0, 1}; // 1 + cos(π n / 2)
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[size_t(i)], want[i], 1e-12);
}

} // namespace
