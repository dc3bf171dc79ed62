/*
 * Fixes the tables and rounding rules that tie maximum frequencies to sampling rates, and line
 * counts to FFT sizes. Exact table rows are checked in both directions first, then values between
 * the rows and beyond both ends, where the functions differ in what they return. The remaining
 * tests cover the chains of decimation factors and the integer helpers. The tests share nothing
 * but a constant table, so they can run in any order.
 */
#include "core/base/freqtables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// The whole ladder: fs = 2.56 x fmax up to 25600 Hz, then 90000 Hz at
// 3 x 65536 S/s.
struct LadderRow {
    float fmax;
    int fs;
};
const LadderRow kLadder[] = {
    {12.5f, 32},  {25, 64},     {50, 128},     {100, 256},     {200, 512},     {400, 1024},     {800, 2048},
    {1600, 4096}, {3200, 8192}, {6400, 16384}, {12800, 32768}, {25600, 65536}, {90000, 196608},
};

TEST(FreqTables, LadderRowsInBothDirections)
{
    for (const LadderRow& row : kLadder) {
        EXPECT_EQ(k7700::fs_for_fmax(row.fmax), row.fs) << row.fmax;
        EXPECT_EQ(k7700::round_fmax(row.fmax), row.fmax);
        // The result is an int, so the first row gives 12 for 12.5.
        EXPECT_EQ(k7700::fmax_for_fs(row.fs), static_cast<int>(row.fmax)) << row.fs;
        EXPECT_TRUE(k7700::fs_matches_fmax(row.fmax, row.fs)) << row.fmax;
        float fmax = 0;
        int fs = 0;
        EXPECT_TRUE(k7700::normalize_fs(&row.fs, &fmax, &fs));
        EXPECT_EQ(fmax, row.fmax);
        EXPECT_EQ(fs, row.fs);
        // The top row does not follow the factor: 2.56 x 90000 would be 230400. For the others
        // both sides are scaled to whole numbers, as in 32 x 100 = 12.5 x 256.
        if (row.fs != 196608) {
            EXPECT_EQ(row.fs * 100, static_cast<int>(row.fmax * 256)) << "2.56 ladder";
        }
    }
}

struct FmaxCase {
    float fmax;
    int fs;
    float rounded;
};

TEST(FreqTables, FmaxRoundsUpOntoTheLadder)
{
    // Everything above 25600 lands on the top row, however large. Zero and NaN give 0 for both
    // results, while a negative value takes the first row.
    const FmaxCase cases[] = {
        {12.5f, 32, 12.5f},
        {12.6f, 64, 25},
        {25600, 65536, 25600},
        {25600.5f, 196608, 90000},
        {80000, 196608, 90000},
        {1e9f, 196608, 90000},
        {0, 0, 0},
        {-5, 32, 12.5f},
        {std::nanf(""), 0, 0},
    };
    for (const FmaxCase& c : cases) {
        EXPECT_EQ(k7700::fs_for_fmax(c.fmax), c.fs) << c.fmax;
        EXPECT_EQ(k7700::round_fmax(c.fmax), c.rounded) << c.fmax;
    }
}

TEST(FreqTables, SamplingFrequencyRoundsUpOntoTheLadder)
{
    struct Case {
        int fs;
        int fmax;
    };
    // The two ends differ: zero and negative rates take the first row, but a rate above the last
    // row gives 0 and is not held at the top.
    const Case cases[] = {{32, 12},       {33, 25},       {0, 12},         {-100, 12},
                          {65536, 25600}, {65537, 90000}, {196608, 90000}, {196609, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(k7700::fmax_for_fs(c.fs), c.fmax) << c.fs;

    float fmax = -1;
    int fs = -1;
    const int mid = 100000, high = 200000;
    EXPECT_TRUE(k7700::normalize_fs(&mid, &fmax, &fs));
    EXPECT_EQ(fmax, 90000.0f);
    EXPECT_EQ(fs, 196608);
    // Above the table the call fails and leaves its outputs alone, so fs still holds the value of
    // the call before.
    EXPECT_FALSE(k7700::normalize_fs(&high, &fmax, &fs));
    EXPECT_EQ(fs, 196608); // untouched
    EXPECT_FALSE(k7700::normalize_fs(nullptr, &fmax, &fs));
    // The outputs are optional, the input is not.
    EXPECT_TRUE(k7700::normalize_fs(&mid, nullptr, nullptr));
}

TEST(FreqTables, NormalizeFmax)
{
    struct Case {
        float in;
        bool ok;
        float fmax;
        int fs;
    };
    // NaN is refused here and leaves the outputs at -1, whereas round_fmax turns it into 0. Zero
    // is accepted and stays zero.
    const Case cases[] = {{0, true, 0, 0},
                          {30000, true, 90000, 196608},
                          {401, true, 800, 2048},
                          {std::nanf(""), false, -1, -1}};
    for (const Case& c : cases) {
        float fmax = -1;
        int fs = -1;
        EXPECT_EQ(k7700::normalize_fmax(&c.in, &fmax, &fs), c.ok) << c.in;
        EXPECT_EQ(fmax, c.fmax);
        EXPECT_EQ(fs, c.fs);
    }
    EXPECT_FALSE(k7700::normalize_fmax(nullptr, nullptr, nullptr));
}

TEST(FreqTables, MatchesOversamplingAndEffectiveRate)
{
    EXPECT_TRUE(k7700::fs_matches_fmax(400, 1024));
    EXPECT_FALSE(k7700::fs_matches_fmax(400, 2048));
    EXPECT_TRUE(k7700::fs_matches_fmax(90000, 196608));
    EXPECT_FALSE(k7700::fs_matches_fmax(90000, 230400)); // not 2.56 x 90000
    // The table rate for 800 is 2048, and 65536 / 2048 = 32. If either argument is 0 the factor is
    // 1, so nothing is divided by zero.
    EXPECT_EQ(k7700::oversampling_factor(65536, 800), 32);
    EXPECT_EQ(k7700::oversampling_factor(0, 800), 1);
    EXPECT_EQ(k7700::oversampling_factor(65536, 0), 1);
    EXPECT_EQ(k7700::oversampling_factor(196608, 90000), 1);
    // A rate of 0 is replaced by the table rate of the given fmax, 2048 for 800. A rate other than
    // 0 is used as it is, even if it does not belong to that fmax.
    EXPECT_EQ(k7700::effective_fs(0, 800), 2048.0f);
    EXPECT_EQ(k7700::effective_fs(0, 0), 0.0f);
    EXPECT_EQ(k7700::effective_fs(4096, 800), 4096.0f);
    // Only the resulting rates are compared: 2048 from the table equals the given 2048, although
    // the maximum frequencies differ.
    EXPECT_TRUE(k7700::same_effective_fs(0, 800, 2048, 25));
    EXPECT_FALSE(k7700::same_effective_fs(0, 800, 0, 1600));
    EXPECT_TRUE(k7700::is_fs_over_table(196608));
    EXPECT_FALSE(k7700::is_fs_over_table(65536));
}

TEST(FreqTables, DecimationStagesThreesFirst)
{
    std::vector<int> factors;
    EXPECT_TRUE(k7700::decimation_factors(196608, 32, factors));
    // 196608 / 32 = 6144 = 3 x 2^11, so one stage of three is followed by eleven stages of two.
    std::vector<int> expected = {3};
    expected.insert(expected.end(), 11, 2);
    EXPECT_EQ(factors, expected);

    factors.clear();
    EXPECT_TRUE(k7700::decimation_factors(96, 1, factors));
    EXPECT_EQ(factors, (std::vector<int>{3, 2, 2, 2, 2, 2}));
    factors.clear();
    EXPECT_TRUE(k7700::decimation_factors(64, 64, factors));
    // A ratio of 1 succeeds with an empty chain, so an empty list alone does not mean failure.
    EXPECT_TRUE(factors.empty());
    EXPECT_FALSE(k7700::decimation_factors(1000, 3, factors));
    EXPECT_FALSE(k7700::decimation_factors(70, 2, factors)); // 35 = 5 x 7
    EXPECT_FALSE(k7700::decimation_factors(64, 0, factors));
    EXPECT_FALSE(k7700::decimation_factors(0, 32, factors)); // a zero ratio is no chain
}

struct LinesCase {
    int lines;
    int up;
    int down;
    int size;
    bool inTable;
};

// lines = 25 x 2^k pair with FFT sizes 64 x 2^k, k = 0 .. 17.
TEST(FreqTables, LineLadder)
{
    // The last step, k = 17, gives 3276800 lines and size 8388608, the limits checked at the end
    // of this test.
    for (int k = 0; k < 18; ++k) {
        const int lines = 25 << k, size = 64 << k;
        int l = 0, s = 0;
        EXPECT_TRUE(k7700::round_lines(lines, &l, &s));
        EXPECT_EQ(l, lines);
        EXPECT_EQ(s, size);
        EXPECT_TRUE(k7700::lines_for_fft_size(size, &l, &s));
        EXPECT_EQ(l, lines);
        EXPECT_TRUE(k7700::size_matches_lines(lines, size));
        EXPECT_EQ(k7700::fft_size_for_lines(lines), size);
    }
    // 401 lines go up to 800, whose size is 2048, and down to 400. Below the first step rounding
    // down gives 0. Above the last step the results stay at the largest pair and the table lookup
    // reports false.
    const LinesCase cases[] = {
        {400, 400, 400, 1024, true},
        {401, 800, 400, 2048, true},
        {24, 25, 0, 64, true},
        {0, 25, 0, 64, true},
        {3300000, 3276800, 3276800, 8388608, false},
        {4000000, 3276800, 3276800, 8388608, false},
    };
    for (const LinesCase& c : cases) {
        EXPECT_EQ(k7700::round_lines_up(c.lines), c.up) << c.lines;
        EXPECT_EQ(k7700::round_lines_down(c.lines), c.down) << c.lines;
        EXPECT_EQ(k7700::fft_size_for_lines(c.lines), c.size) << c.lines;
        int l = 0, s = 0;
        EXPECT_EQ(k7700::round_lines(c.lines, &l, &s), c.inTable) << c.lines;
        EXPECT_EQ(l, c.up);
        EXPECT_EQ(s, c.size);
    }
    int l = 0;
    // One above the largest size: the call returns false but still writes the largest line count.
    // The size output may be null.
    EXPECT_FALSE(k7700::lines_for_fft_size(8388609, &l, nullptr));
    EXPECT_EQ(l, 3276800);
    EXPECT_EQ(k7700::max_lines(), 3276800);
    EXPECT_EQ(k7700::max_fft_size(), 8388608);
    EXPECT_FALSE(k7700::size_matches_lines(400, 1000));
}

TEST(FreqTables, RoundingAndIntegerHelpers)
{
    struct Case {
        double x;
        int rounded;
    };
    // Halves go away from zero, and a value too large for an int stops at the largest int.
    const Case cases[] = {{-2.5, -3}, {2.5, 3}, {2.49, 2}, {-0.4, 0}, {0.0, 0}, {1e12, 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(k7700::round_to_int(c.x), c.rounded) << c.x;
    EXPECT_EQ(k7700::round_mul(3, 0.5), 2);
    EXPECT_EQ(k7700::four_shl(0), 4);
    EXPECT_EQ(k7700::four_shl(10), 4096);
    EXPECT_EQ(k7700::four_shl(32), 4); // count modulo 32
    // The index is that of the largest step not above the value: 7 still belongs to 4, and 8
    // starts the next step.
    EXPECT_EQ(k7700::four_shl_index(7), 0);
    EXPECT_EQ(k7700::four_shl_index(8), 1);
    EXPECT_EQ(k7700::four_shl_index(16), 2);
    EXPECT_EQ(k7700::four_shl_index(4096), 10);
    // Stops at 28, since 4 shifted by 29 is 2^31, which no longer fits in an int.
    for (unsigned n = 1; n < 29; ++n)
        EXPECT_EQ(k7700::four_shl_index(static_cast<unsigned>(k7700::four_shl(n))), n);
    // The quotient is cut to a power of two, 100 to 64, but held between 4 and 4096: 3 gives 4,
    // and 100000 / 2 gives 4096.
    EXPECT_EQ(k7700::block_size_for_ratio(100, 1), 64);
    EXPECT_EQ(k7700::block_size_for_ratio(3, 1), 4);
    EXPECT_EQ(k7700::block_size_for_ratio(100000, 2), 4096);
    EXPECT_EQ(k7700::block_size_for_ratio(64, 4), 16);
}

TEST(FreqTables, IntegralMultipliers)
{
    // The product has to be a whole number of at least 4, so 0.5 needs 8 and a third needs 12. The
    // multiplier does not go below 4 either: for 2.5 the factor 2 would give 5, yet the result is
    // 4.
    EXPECT_EQ(k7700::find_integral_multiplier(1.0f), 4u);
    EXPECT_EQ(k7700::find_integral_multiplier(0.5f), 8u);
    EXPECT_EQ(k7700::find_integral_multiplier(1.0f / 3), 12u);
    EXPECT_EQ(k7700::find_integral_multiplier(2.5f), 4u);      // 10
    EXPECT_EQ(k7700::find_integral_multiplier(0.0f), 100000u); // none: the largest resolution
    EXPECT_TRUE(k7700::is_integral_multiplier(8, 0.5f));
    EXPECT_FALSE(k7700::is_integral_multiplier(6, 0.5f)); // 3 is below 4
    EXPECT_FALSE(k7700::is_integral_multiplier(9, 0.5f));
    EXPECT_EQ(k7700::first_integral_multiple(0.25f, 10), 4u);
    // The limit itself is excluded: 4 x 0.25 = 1 would fit, but 4 is not below 4, so the fallback
    // 1 is returned.
    EXPECT_EQ(k7700::first_integral_multiple(0.25f, 4), 1u); // none below 4
    EXPECT_EQ(k7700::first_integral_multiple(2.0f, 0), 1u);
}

} // namespace
