/*
 * Checks how IIR filters pick coefficient blocks from text files, scale their gains and carry
 * state between calls, and how DC blockers choose their pole and remove a constant part. Generated
 * files use numbers that name their own block, so a wrong choice shows up directly in the taps or
 * the gain. The signal tests split one long input into blocks of uneven length, which gives the
 * right result only if the filter state survives from call to call.
 */
#include "dsp/iirfilter.h"

#include "tests/dsp/chains.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using SignalAnalysis::DcBlocker;
using SignalAnalysis::IirFilter;

class IirFilterFiles : public ::testing::Test
{
  protected:
    // The coefficient directory is set outside the filter objects and outlasts a test, so it is
    // changed back here before dir_ goes away.
    void TearDown() override { SetCoefDirectory(L""); }

    // Blocks 10, 20, 40: block k has k as its first b1 and 1000 + k as its
    // output gain. Lines starting with white space are skipped.
    std::wstring write_keys(const std::string& name, const std::string& noise = "")
    {
        std::string text;
        for (const int k : {10, 20, 40}) {
            text += std::to_string(k) + "\n" + noise;
            text += "1 " + std::to_string(k) + " 0 1 0 0\n";
            for (int s = 1; s < 5; ++s)
                text += "1 0 0 1 0 0\n";
            text += "0\n2\n" + noise + std::to_string(1000 + k) + "\n";
        }
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a caller loads it.
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).wstring();
    }

    kr7test::TempDir dir_;
};

TEST_F(IirFilterFiles, LoadSelectsTheNearestBlock)
{
    // The second file holds the same blocks with lines to skip in between, so both must give
    // identical results.
    for (const std::wstring& path : {write_keys("a.txt"), write_keys("b.txt", " 9 9 9\n\r\n\n")}) {
        struct Case {
            double key;
            bool allowLast;
            bool ok;
            double block;
        };
        // The nearest key wins and a tie goes to the higher block: 15 is as far from 10 as from 20
        // and takes 20. A key below the first block takes the first; one above the last, such as
        // 50, is accepted only with allowLast.
        const Case cases[] = {
            {14, false, true, 10}, {16, false, true, 20}, {15, false, true, 20},
            {50, true, true, 40},  {5, false, true, 10},  {50, false, false, 0},
        };
        for (const Case& c : cases) {
            IirFilter f;
            double found = 0;
            EXPECT_EQ(f.Load(path, c.key, found, c.allowLast), c.ok) << c.key;
            if (c.ok) {
                EXPECT_EQ(f.Taps()[1], c.block) << c.key;
                EXPECT_EQ(f.Gain1(), 2.0);
                EXPECT_EQ(f.Gain2(), 1000 + c.block);
            }
        }
        IirFilter f;
        EXPECT_FALSE(f.LoadFile(path, 50)) << "LoadFile takes no last block";
        EXPECT_FALSE(f.IsBuilt());
    }
    IirFilter f;
    double found = 0;
    EXPECT_FALSE(f.Load(L"/nonexistent/hp.txt", 10, found, true));
}

TEST_F(IirFilterFiles, InitHighPassScalesTheIntegratorsAndLowPassNeedsRoom)
{
    SetCoefDirectory(dir_.path().wstring());
    for (const char* name : {"hp.txt", "ihp.txt", "iihp.txt", "lp.txt"})
        write_keys(name);
    struct Case {
        int type;
        double gain2;
    };
    // fs 32768, fc 10: key 20, gain2 1020; 65536 / 32768 = 2 per integration.
    const Case cases[] = {{0, 1020}, {1, 1020 * 2 * 3.0}, {2, 1020 * 4 * 5.0}};
    // The files hold the same blocks, so the gains differ by type alone. Type 1 applies the first
    // multiplier and type 2 the second; 6 and 10 replace 3 and 5 rather than adding to them, which
    // doubles the gain. Type 0 ignores both.
    for (const Case& c : cases) {
        IirFilter f;
        ASSERT_TRUE(f.InitHighPass(false, 32768, 10, c.type, 3.0, 5.0));
        EXPECT_DOUBLE_EQ(f.Gain2(), c.gain2) << c.type;
        f.SetMultiplier(6.0, 10.0);
        EXPECT_DOUBLE_EQ(f.Gain2(), c.type == 0 ? c.gain2 : 2 * c.gain2) << c.type;
    }

    IirFilter lp;
    EXPECT_FALSE(lp.InitLowPass(false, 1000, 400)) << "1000 / 400 is not above 2.5";
    EXPECT_FALSE(lp.InitLowPass(false, 1000, 0));
    // 1000 / 399 is about 2.506, just above the limit.
    EXPECT_TRUE(lp.InitLowPass(false, 1000, 399));
    EXPECT_EQ(lp.Taps()[1], 40) << "key 65536 / 1000 x 399, above every block";
}

TEST(IirFilter, ZeroSectionsPassTheSignal)
{
    // Five sections of six coefficients. The factors 2.0 and 0.5 cancel without rounding, so the
    // output can be compared for exact equality.
    double taps[30] = {};
    IirFilter f;
    ASSERT_TRUE(f.SetCoefficients(taps, 2.0, 0.5));
    ASSERT_TRUE(f.IsBuilt());
    const std::vector<double> x = dsptest::uniform(5, 64);
    std::vector<double> y(64);
    ASSERT_TRUE(f.Filter(x.data(), y.data(), 64));
    EXPECT_EQ(y, x);
}

TEST(IirFilter, ShippedFilesMatchSosfiltAcrossUnevenBlocks)
{
    SetCoefDirectory(dsptest::shipped_coef_dir());
    IirFilter f;
    ASSERT_TRUE(f.InitHighPass(false, 32768, 10, 1, 3.0, 1.0));
    std::vector<double> ref = dsptest::chain_reference("iir_ihp_32768_10.f64");
    ASSERT_EQ(ref.size(), 3000u);
    std::vector<double> x = dsptest::uniform(18, 3000);
    size_t at = 0;
    for (size_t b = 0; at < x.size(); ++b) {
        // The block lengths are used in rotation, and the last one is cut to the samples that
        // remain.
        const int n =
            int(std::min<size_t>(dsptest::kUnevenBlocks[b % dsptest::kUnevenBlocks.size()], x.size() - at));
        ASSERT_TRUE(f.FilterInPlace(x.data() + at, n));
        at += size_t(n);
    }
    // The reference does not include the multiplier 3.0 given to InitHighPass, so it is applied
    // here. The tolerance is relative to the largest reference value.
    for (double& v : ref)
        v *= 3.0;
    EXPECT_LT(dsptest::max_abs_diff(x.data(), ref.data(), ref.size()), 1e-9 * dsptest::max_abs(ref));
    SetCoefDirectory(L"");
}

TEST(DcBlocker, PoleByRateAndNoDcLeft)
{
    struct Case {
        double fs;
        double pole;
    };
    // The rates sit on both sides of each step: 32768 and 65536 still belong to the lower range,
    // and one more hertz moves to the next pole.
    const Case cases[] = {
        {32768, 0.9999808254239848},
        {32769, 0.9999904126660344},
        {65536, 0.9999904126660344},
        {65537, 0.9999968042117985},
    };
    for (const Case& c : cases) {
        DcBlocker d;
        ASSERT_TRUE(d.Init(c.fs));
        EXPECT_EQ(d.Pole(), c.pole) << c.fs;
    }
    // This Init binds the buffer, and Filter then works on it in place. A constant 5 gives 5
    // first, as nothing precedes it, then 5 - 5 + p x 5, the start of the decay towards zero.
    std::vector<double> x(4, 5.0);
    DcBlocker d;
    d.Init(x.data(), 4, 65536);
    ASSERT_TRUE(d.Filter());
    EXPECT_EQ(x[0], 5.0);
    EXPECT_NEAR(x[1], 5.0 * 0.9999904126660344, 1e-12) << "y[n] = x[n] − x[n−1] + p·y[n−1]";
}

// Blockers filtered side by side give each channel, block after block, the
// values it gets alone, to the bit: with one filter for all (the lanes) and
// with blockers of different rates (one after the other).
TEST(DcBlocker, TogetherEachChannelAsAlone)
{
    struct Case {
        std::vector<double> rates;
    };
    const Case cases[] = {{{65536, 65536, 65536, 65536}}, {{65536, 65536, 65536}}, {{65536, 32768, 65536}}};
    for (const Case& c : cases) {
        const size_t lanes = c.rates.size();
        std::vector<DcBlocker> alone(lanes), together(lanes);
        std::vector<std::vector<double>> expected(lanes), got(lanes);
        for (size_t l = 0; l < lanes; ++l) {
            ASSERT_TRUE(alone[l].Init(c.rates[l]));
            ASSERT_TRUE(together[l].Init(c.rates[l]));
            expected[l] = dsptest::uniform(40 + l, 3000);
            // Each lane gets its own offset and its own noise, so lanes mixed up with each other
            // would not match.
            for (double& v : expected[l])
                v += 1000.0 * double(l + 1); // a DC part to take away
            got[l] = expected[l];
        }
        std::vector<DcBlocker*> blockers;
        for (DcBlocker& d : together)
            blockers.push_back(&d);
        size_t at = 0;
        // The lengths add up to the 3000 samples of a lane; the single sample first makes the next
        // call depend on carried state at once.
        for (const int n : {1, 999, 2000}) {
            std::vector<double*> data;
            for (size_t l = 0; l < lanes; ++l) {
                ASSERT_TRUE(alone[l].FilterInPlace(expected[l].data() + at, n));
                data.push_back(got[l].data() + at);
            }
            ASSERT_TRUE(DcBlocker::FilterInPlaceTogether(blockers.data(), data.data(), int(lanes), n));
            at += size_t(n);
        }
        for (size_t l = 0; l < lanes; ++l)
            EXPECT_EQ(got[l], expected[l]) << "lane " << l << " of " << lanes;
    }
}

} // namespace
