/*
 * Checks the rate-changing chains and the IIR stages on hand-made FilterNode heads, from single
 * stages up to whole sets compared with stored reference signals. A stage or set is tied to its
 * input node first; the input data is supplied afterwards, block by block, and the output is read
 * from the last node. Ratios, delays, band limits and buffer lengths are carried from node to
 * node, so most tests check those fields before any samples. The IIR tests read coefficient files
 * from a directory that is global state: it must be set before a stage is initialised and is reset
 * afterwards.
 */
#include "dsp/firchains.h"

#include "dsp/coeffiles.h"
#include "tests/dsp/chains.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace
{

// Head of a chain without an owner behind it. Stages size their buffers from capacity when they
// are initialised, so it must cover the longest block fed later; data stays unset here, and a test
// that processes samples has to supply it. The ratio keeps its default, which acts as 1/1: eight
// times down from here is expected to give ratioNum 8.
FilterNode channel_root(int fs, int capacity)
{
    FilterNode root;
    root.fs = fs;
    root.f2 = float(fs);
    root.capacity = capacity;
    root.length = capacity;
    return root;
}

FilterRequest rate_request(int fs)
{
    FilterRequest r;
    r.fs = fs;
    return r;
}

// ------------------------------------------------------- anti-aliasing tables

TEST(DecimFirTaps, MeetTheirBandEdges)
{
    struct Case {
        const double* taps;
        int n;
        double pass, stop, ripple, attenuationDb;
    };
    // Frequencies are in cycles per input sample. After a step by 2 the new rate is 0.5, so its
    // band ends at 0.5 / 2.56 = 1 / 5.12 and its Nyquist frequency is 0.25; by 3 the same sums
    // give 1 / 7.68 and 1 / 6.
    const Case cases[] = {
        {DecimFirTaps2, kDecimFirTaps2, 1 / 5.12, 0.25, 0.0007, 98.0},
        {DecimFirTaps3, kDecimFirTaps3, 1 / 7.68, 1 / 6.0, 0.0007, 97.8},
    };
    for (const Case& c : cases) {
        // Mirror-image taps delay all frequencies by the same (n - 1) / 2 samples, which is what
        // allows a node to state its delay as one number.
        for (int i = 0; i < c.n; ++i)
            ASSERT_DOUBLE_EQ(c.taps[i], c.taps[c.n - 1 - i]) << "linear phase, tap " << i;
        double worstPass = 0, worstStop = 0;
        // The grid runs from 0 to 0.5 in steps of 0.00025 and hits 0.25 exactly at k = 1000, so
        // that stop-band edge is itself measured. Points between pass and stop belong to the
        // transition band and count for neither limit.
        for (int k = 0; k <= 2000; ++k) {
            const double f = 0.5 * k / 2000;
            std::complex<double> h = 0;
            for (int i = 0; i < c.n; ++i)
                h += c.taps[i] * std::polar(1.0, -2 * M_PI * f * i);
            if (f <= c.pass)
                worstPass = std::max(worstPass, std::fabs(std::abs(h) - 1));
            if (f >= c.stop)
                worstStop = std::max(worstStop, std::abs(h));
        }
        EXPECT_LE(worstPass, c.ripple) << c.n;
        // The stop band is judged by its single worst point: -98 dB allows a magnitude of about
        // 1.26e-5, which bounds what folds back into the band when samples are dropped.
        EXPECT_LE(20 * std::log10(worstStop), -c.attenuationDb) << c.n;
    }
}

// ---------------------------------------------------------- rate steps

TEST(SampleDownStage, RatesAndRatios)
{
    struct Case {
        int num, den, factor, wantNum, wantDen;
    };
    // One stage sample spans ratioNum / ratioDen channel samples.
    const Case cases[] = {
        {1, 1, 4, 4, 1},
        {4, 1, 2, 8, 1},
        {1, 2, 3, 3, 2},
        {1, 2, 2, 1, 1},
    };
    // The ratio is multiplied by the factor and then reduced: 1/2 by 2 gives 2/2, stored as 1/1,
    // while 1/2 by 3 stays 3/2.
    for (const Case& c : cases) {
        FilterNode in = channel_root(65536, 1024);
        in.ratioNum = c.num;
        in.ratioDen = c.den;
        SampleDownStage s;
        ASSERT_TRUE(s.Init(&in, c.factor));
        // Rate and length both round down where the factor does not divide them: by 3, 65536
        // becomes 21845 and 1024 becomes 341.
        EXPECT_EQ(s.node.fs, 65536 / c.factor);
        EXPECT_EQ(s.node.length, 1024 / c.factor);
        EXPECT_EQ(s.node.ratioNum, c.wantNum) << c.num << "/" << c.den << " by " << c.factor;
        EXPECT_EQ(s.node.ratioDen, c.wantDen);
        EXPECT_EQ(s.node.source, &in);
    }
}

TEST(SampleUpStage, RatiosAndZeroInsertionWithGain)
{
    FilterNode in = channel_root(8192, 2);
    in.ratioNum = 4;
    SampleUpStage by2, by3;
    by2.Init(&in, 2);
    by3.Init(&in, 3);
    // Going up divides the ratio: 4/1 by 2 reduces to 2/1, while 4/1 by 3 has no common factor and
    // stays 4/3.
    EXPECT_EQ(by2.node.ratioNum, 2);
    EXPECT_EQ(by2.node.ratioDen, 1);
    EXPECT_EQ(by3.node.ratioNum, 4);
    EXPECT_EQ(by3.node.ratioDen, 3);
    EXPECT_EQ(by3.node.fs, 3 * 8192);

    // The data pointer is set after Init, so the stage has to fetch it from its source node at
    // each Process. Inserting a zero after each sample halves the level in the original band; the
    // gain of 2 makes up for it, turning 1, 2 into 2, 0, 4, 0.
    double x[] = {1, 2};
    in.data = x;
    by2.Process();
    ASSERT_EQ(by2.node.length, 4);
    EXPECT_EQ(std::vector<double>(by2.node.data, by2.node.data + 4), (std::vector<double>{2, 0, 4, 0}));
}

TEST(SampleDownStage, ZoktRateAndUnevenBlocksStayInsideTheBuffer)
{
    FilterNode in = channel_root(65536, 5);
    in.zoktDomain = 1;
    in.zoktFs = 4096;
    SampleDownStage s;
    s.Init(&in, 2);
    EXPECT_EQ(s.node.zoktFs, 2048); // only the rate in use changes
    EXPECT_EQ(s.node.fs, 65536);
    // Init announces 5 / 2 = 2 samples, yet a block can yield 3, so the buffer needs room for the
    // rounded-up count and length has to be read again after each Process.
    EXPECT_EQ(s.node.length, 2);

    // Blocks of 5 by 2 give 3, 2, 3 … samples: the first and third
    // sample of a block alternate with the second and fourth.
    double x[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The position within the factor must carry over between blocks. The first block keeps 0, 2,
    // 4, so the next sample due is 6, the second one of the next block; starting afresh there
    // would give 5, 7, 9.
    std::vector<double> out;
    for (int b = 0; b < 2; ++b) {
        in.data = x + 5 * b;
        s.Process();
        out.insert(out.end(), s.node.data, s.node.data + s.node.length);
    }
    EXPECT_EQ(out, (std::vector<double>{0, 2, 4, 6, 8}));

    // A second Init replaces the first buffer.
    in.capacity = in.length = 9;
    s.Init(&in, 3);
    EXPECT_EQ(s.node.capacity, 3);
}

// -------------------------------------------------------------- the sets

TEST(DecimatorSet, SplitsReusesAndLimitsTheBand)
{
    FilterNode root = channel_root(65536, 4096);
    DecimatorSet set;
    set.Reset(&root);

    // Connect hands its result back through the second argument. For the owner's own rate that is
    // the owner's node itself, not a copy.
    const FilterNode* node = nullptr;
    set.Connect(rate_request(65536), node);
    EXPECT_EQ(node, &root) << "the owner's own rate builds nothing";
    EXPECT_EQ(set.Count(), 0u);

    // 65536 / 8192 = 8 is split into 2 x 2 x 2, hence three steps, and a block of 4096 shrinks to
    // 512.
    set.Connect(rate_request(8192), node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(set.Count(), 3u);
    EXPECT_EQ(node->fs, 8192);
    EXPECT_EQ(node->ratioNum, 8);
    EXPECT_EQ(node->length, 512);
    // 43 at the channel rate, 86 after the first and 172 after the second step.
    EXPECT_EQ(node->delay, 43 + 86 + 172);
    // The band limit follows the last step: 16384 / 5.12 = 8192 / 2.56 = 3200 Hz.
    EXPECT_FLOAT_EQ(node->f2, 8192.0f / 2.56f) << "the last FIR runs at 16384 Hz";

    // A repeated request must return the same node, and an intermediate rate must be served from
    // inside the existing chain. Otherwise the same filtering would run twice per block.
    const FilterNode* again = nullptr;
    set.Connect(rate_request(8192), again);
    EXPECT_EQ(again, node);
    const FilterNode* half = nullptr;
    set.Connect(rate_request(16384), half);
    EXPECT_EQ(set.Count(), 3u) << "16384 Hz is the second step of the same chain";
    EXPECT_EQ(half->fs, 16384);

    // The pointer starts at the root to show that a rate which cannot be reached leaves the
    // caller's node as it was. Rate 0 takes the same way out and must not end in a division.
    const FilterNode* kept = &root;
    set.Connect(rate_request(6000), kept);
    EXPECT_EQ(kept, &root) << "65536 is no multiple of 6000";
    set.Connect(rate_request(0), kept);
    EXPECT_EQ(kept, &root);
    EXPECT_EQ(set.Count(), 3u);
}

TEST(DecimatorSet, FirstStepLimitsTheBandOnlyDownwards)
{
    // A step by 2 from 65536 can pass up to 65536 / 5.12 = 12800 Hz. A wider f2 is cut to that,
    // while 5000 stays, since filtering cannot widen a band that is already narrower.
    for (const float f2 : {65536.0f, 5000.0f}) {
        FilterNode root = channel_root(65536, 64);
        root.f2 = f2;
        FilterDecimator d;
        d.Init(&root, 2);
        EXPECT_FLOAT_EQ(d.Output()->f2, std::min(f2, 12800.0f));
    }
    // The output rate here is 196608, where the usual rule would give 196608 / 2.56 = 76800 Hz;
    // this rate is an exception to it.
    FilterNode fast = channel_root(196608 * 2, 64);
    FilterDecimator d;
    d.Init(&fast, 2);
    EXPECT_FLOAT_EQ(d.Output()->f2, 90000.0f) << "the extended rate keeps its 90 kHz range";
}

TEST(DecimatorSet, FactorThreeFirstAndZoktOwners)
{
    FilterNode root = channel_root(49152, 3072);
    DecimatorSet set;
    set.Reset(&root);
    const FilterNode* node = nullptr;
    // 49152 / 16384 = 3 takes a single step, whose delay is counted in channel samples.
    set.Connect(rate_request(16384), node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(set.Count(), 1u);
    EXPECT_EQ(node->delay, 65);

    // An owner reduced by a Zokt factor starts from fs / factor.
    FilterNode reduced = channel_root(65536, 1024);
    // 65536 / 4 = 16384 is the rate to start from, so 8192 is one step by 2 away. Starting from fs
    // itself would build three steps.
    reduced.zoktFactor = 4;
    DecimatorSet zokt;
    zokt.Reset(&reduced);
    const FilterNode* end = nullptr;
    zokt.Connect(rate_request(8192), end);
    EXPECT_EQ(zokt.Count(), 1u);
}

TEST(DecimatorSet, ChainsMatchLfilterAcrossUnevenBlocks)
{
    struct Case {
        int from, to;
        uint64_t seed;
        int n;
        const char* reference;
    };
    // The factors are 8 = 2 x 2 x 2 and 6 = 3 x 2, so both filter tables are run and the step by 3
    // is followed by one by 2.
    const Case cases[] = {
        {65536, 8192, 11, 4000, "decim_2x3.f64"},
        {49152, 8192, 12, 3000, "decim_3_2.f64"},
    };
    for (const Case& c : cases) {
        const std::vector<double> ref = dsptest::chain_reference(c.reference);
        ASSERT_FALSE(ref.empty()) << c.reference;
        // Connect allocates for the capacity of the root, so the largest block of the uneven
        // pattern has to be known before the chain is built.
        FilterNode root = channel_root(c.from, dsptest::max_block(dsptest::kUnevenBlocks));
        DecimatorSet set;
        set.Reset(&root);
        const FilterNode* out = nullptr;
        set.Connect(rate_request(c.to), out);
        ASSERT_NE(out, nullptr);
        const std::vector<double> got = dsptest::run_blocks(
            root, dsptest::uniform(c.seed, c.n), dsptest::kUnevenBlocks, [&] { set.ProcessAll(); }, out);
        // The sizes must agree before the comparison below, which walks ref.size() samples through
        // both arrays.
        ASSERT_EQ(got.size(), ref.size()) << c.reference;
        EXPECT_LT(dsptest::max_abs_diff(got.data(), ref.data(), ref.size()), 1e-12) << c.reference;
    }
}

TEST(InterpolatorSet, TwoThenThreeMatchesReference)
{
    const std::vector<double> ref = dsptest::chain_reference("interp_2_3.f64");
    // 600 input samples at six times the rate give 3600.
    ASSERT_EQ(ref.size(), 3600u);
    FilterNode root = channel_root(2048, dsptest::max_block(dsptest::kUnevenBlocks));
    InterpolatorSet set;
    set.Reset(&root);
    const FilterNode* out = nullptr;
    set.Connect(rate_request(12288), out);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(set.Count(), 2u);
    EXPECT_EQ(out->fs, 12288);
    // Before a last step by 3 the rate is 12288 / 3 = 4096; with the steps the other way round it
    // would be 2048 x 3 = 6144.
    EXPECT_EQ(out->source->source->fs, 4096) << "by 2 first, then by 3";
    EXPECT_EQ(out->ratioNum, 1);
    EXPECT_EQ(out->ratioDen, 6);
    const std::vector<double> got = dsptest::run_blocks(
        root, dsptest::uniform(13, 600), dsptest::kUnevenBlocks, [&] { set.ProcessAll(); }, out);
    ASSERT_EQ(got.size(), ref.size());
    EXPECT_LT(dsptest::max_abs_diff(got.data(), ref.data(), ref.size()), 1e-12);

    // Five is not a product of twos and threes, so no chain is built and the pointer keeps its
    // value.
    const FilterNode* kept = &root;
    set.Connect(rate_request(2048 * 5), kept);
    EXPECT_EQ(kept, &root);
}

// ----------------------------------------------------------- IIR stages

class IirStageFiles : public ::testing::Test
{
  protected:
    void SetUp() override { SetCoefDirectory(sys_path(dir_.path())); }
    // The directory setting lives outside the fixture and would otherwise carry over into the next
    // test.
    void TearDown() override { SetCoefDirectory(L""); }

    static std::wstring sys_path(const std::filesystem::path& p) { return p.wstring(); }

    // A file with the blocks 10, 20, 40; block k has k in its first tap and
    // 1000 + k as its output gain.
    std::wstring write_keys(const std::string& name, const std::string& between = "")
    {
        std::string text;
        for (const int k : {10, 20, 40}) {
            text += std::to_string(k) + "\n";
            // The marker sits in the first tap and the fourth number, a0, stays 1, so a test can
            // tell from taps[0] which block was taken.
            text += std::to_string(k) + " 0 0 1 0 0\n";
            for (int s = 1; s < 5; ++s)
                text += "1 0 0 1 0 0\n";
            // After the five sections come a line whose content is not used, the input gain and
            // the output gain. The text in between lands just before the output gain, which is
            // where blank lines can be slipped in.
            text += "0\n1\n" + between + std::to_string(1000 + k) + "\n";
        }
        return write(name, text);
    }

    std::wstring write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before the path is returned. Writing to a name again replaces the old content.
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).wstring();
    }

    kr7test::TempDir dir_;
};

TEST_F(IirStageFiles, BlockSelection)
{
    const std::wstring path = write_keys("hp.txt");
    const std::wstring gapped = write_keys("lp.txt", "\n \n\t\n");
    struct Case {
        float key;
        bool useLast;
        bool ok;
        double block;
    };
    // The nearest block wins: 14 is 4 away from 10 and 6 from 20, so it takes 10. The tie at 15
    // goes to the higher block, and 5, below the table, takes the first. Past the end, 50 takes
    // the last block if useLast allows it and otherwise gives false.
    const Case cases[] = {
        {20, false, true, 20}, {14, false, true, 10}, {16, false, true, 20}, {15, false, true, 20},
        {5, false, true, 10},  {50, true, true, 40},  {50, false, false, 0},
    };
    // Both files must give the same answers, so lines that are empty or hold just blanks and tabs
    // may not be taken for a gain.
    for (const std::wstring& p : {path, gapped}) {
        for (const Case& c : cases) {
            IirStage s;
            EXPECT_EQ(s.ReadCoefFile(p, c.key, c.useLast), c.ok) << c.key;
            if (c.ok) {
                EXPECT_EQ(s.taps[0], c.block) << c.key;
                EXPECT_EQ(s.gainOut, 1000 + c.block) << c.key;
            }
        }
    }
}

TEST_F(IirStageFiles, NumbersAreReadAsNumbers)
{
    // Covers a missing leading zero, signs and both cases of the exponent. Text after the sixth
    // number is ignored, a gain may follow a label, and the line after the sections need not hold
    // a number at all.
    const std::wstring p = write("hp.txt", "1\n"
                                           ".5 -1e-3 +2.5E+1 1 0 0 ignored 7\n"
                                           "1 0 0 1 0 0\n1 0 0 1 0 0\n1 0 0 1 0 0\n1 0 0 1 0 0\n"
                                           "unused\n"
                                           "gain: 0.25\n"
                                           "4e2\n");
    IirStage s;
    ASSERT_TRUE(s.ReadCoefFile(p, 1.0f, true));
    EXPECT_EQ(std::vector<double>(s.taps, s.taps + 6), (std::vector<double>{0.5, -0.001, 25, 1, 0, 0}));
    EXPECT_EQ(s.gainIn, 0.25);
    EXPECT_EQ(s.gainOut, 400);
}

TEST_F(IirStageFiles, DamagedFilesThrow)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // A short section must not borrow its sixth number from the next line, or the rest of the
    // block would shift unnoticed. The fourth number of a section is a0, by which the others are
    // divided, so 0 cannot be accepted.
    const Case cases[] = {
        {"ends inside the block taken", "10\n1 0 0 1 0 0\n1 0 0 1 0 0\n"},
        {"a section of five numbers", "10\n1 0 0 1 0\n1 0 0 1 0 0\n1 0 0 1 0 0\n1 0 0 1 0 0\n"
                                      "1 0 0 1 0 0\n0\n1\n1\n"},
        {"an a0 of 0", "10\n1 0 0 0 0 0\n1 0 0 1 0 0\n1 0 0 1 0 0\n1 0 0 1 0 0\n1 0 0 1 0 0\n0\n1\n1\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        IirStage s;
        EXPECT_THROW(s.ReadCoefFile(write("bad.txt", c.text), 10.0f, true), std::runtime_error) << c.name;
    }
    IirStage s;
    // A file that cannot be opened throws as well; the return value false is kept for a key beyond
    // the table.
    EXPECT_THROW(s.ReadCoefFile(L"/nonexistent/hp.txt", 10.0f, true), std::runtime_error);
}

TEST_F(IirStageFiles, HighPassKindsAndGainScaling)
{
    for (const char* name : {"hp.txt", "ihp.txt", "iihp.txt", "ihpiso.txt"})
        write_keys(name);
    FilterNode root = channel_root(32768, 256);
    IirStage s;
    EXPECT_FALSE(s.InitHighPass(&root, false, 0.0f, 0, 1, 1)) << "no corner, no integration: no stage";
    EXPECT_FALSE(s.ready);
    // Two integrations are the most there is a design for; a third is an error, not a request
    // without a stage.
    EXPECT_THROW(s.InitHighPass(&root, false, 5.0f, 3, 1, 1), std::runtime_error);

    // Key 65536 / 32768 x 10 = 20: block 20, output gain 1020.
    struct Case {
        int integration;
        double want;
    };
    // The tables are designed for 65536 Hz. At 32768 Hz a sample lasts twice as long, so each
    // integration needs a further factor of 2: 2 for one and 4 for two. The unit scale comes on
    // top, 3 for single and 5 for double integration, and plain high-pass filtering takes neither.
    const Case cases[] = {{0, 1020}, {1, 1020 * 2 * 3.0}, {2, 1020 * 4 * 5.0}};
    for (const Case& c : cases) {
        IirStage st;
        ASSERT_TRUE(st.InitHighPass(&root, false, 10.0f, c.integration, 3.0, 5.0));
        EXPECT_DOUBLE_EQ(st.gainOut, c.want) << c.integration;
        EXPECT_EQ(st.node.f1, 10.0f);
        EXPECT_EQ(st.node.integration, c.integration);
        EXPECT_EQ(st.node.length, 256);
    }

    IirStage zokt;
    root.zoktDomain = 1;
    root.zoktFs = 65536;
    // With the node in the Zokt domain the corner is recorded in zoktF1, and f1 keeps its old
    // value of 0.
    ASSERT_TRUE(zokt.InitHighPass(&root, true, 20.0f, 1, 1.0, 1.0));
    EXPECT_EQ(zokt.node.zoktF1, 20.0f);
    EXPECT_EQ(zokt.node.f1, 0.0f);
    EXPECT_EQ(zokt.node.iso, 0) << "in the Zokt domain the iso flag stays as inherited";
}

TEST_F(IirStageFiles, LowPassOnlyBelowRateOverTwoAndAHalf)
{
    write_keys("lp.txt");
    FilterNode root = channel_root(8192, 64);
    IirStage s;
    EXPECT_FALSE(s.InitLowPass(&root, false, 0.0f));
    EXPECT_FALSE(s.InitLowPass(&root, false, 5000.0f));
    // 8192 / 2.5 = 3276.8 Hz lies between the two corners, so 5000 builds no stage and 1000 does.
    // The key for 1000 is 65536 / 8192 x 1000 = 8000, far beyond the highest block of 40, so the
    // last block is taken instead of failing.
    EXPECT_TRUE(s.InitLowPass(&root, false, 1000.0f));
    EXPECT_EQ(s.node.f2, 1000.0f);
}

// ------------------------------------------------- the shipped coefficient files

// H(e^{j 2π f / fs}) of five sections between the two gains.
std::complex<double> response(const IirStage& s, double f, double fs)
{
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / fs);
    // The two gains apply once to the whole cascade. Each section takes six numbers, b0 b1 b2 a0
    // a1 a2, and dividing by the full denominator keeps the result right for an a0 other than 1.
    std::complex<double> h = s.gainIn * s.gainOut;
    for (int k = 0; k < 5; ++k) {
        const double* t = s.taps + 6 * k;
        h *= (t[0] + t[1] * z1 + t[2] * z1 * z1) / (t[3] + t[4] * z1 + t[5] * z1 * z1);
    }
    return h;
}

// The reference rows name a file by its position in this list, so the order must not change
// without new reference data.
const char* const kShippedFiles[] = {"hp.txt",   "hpiso.txt", "ihp.txt",  "ihpiso.txt",
                                     "iihp.txt", "lp.txt",    "lpiso.txt"};

TEST(ShippedCoefficientFiles, ResponsesMatchSosfreqz)
{
    const std::wstring dir = dsptest::shipped_coef_dir();
    const std::vector<double> rows = dsptest::chain_reference("iir_response.f64");
    ASSERT_FALSE(rows.empty());
    // A row holds five numbers: file index, key, frequency, and the real and imaginary parts of
    // the expected response.
    for (size_t r = 0; r + 5 <= rows.size(); r += 5) {
        const char* file = kShippedFiles[int(rows[r])];
        const double key = rows[r + 1], f = rows[r + 2];
        const std::complex<double> want(rows[r + 3], rows[r + 4]);
        IirStage s;
        ASSERT_TRUE(
            s.ReadCoefFile(dir + L"/" + std::wstring(file, file + std::strlen(file)), float(key), true));
        const std::complex<double> got = response(s, f, 65536.0);
        // The limit is relative to the expected value, so that lines deep in a stop band are held
        // to the same accuracy as those in the pass band.
        EXPECT_LT(std::abs(got - want), 1e-6 * std::abs(want)) << file << " key " << key << " f " << f;
    }
}

TEST(ShippedCoefficientFiles, CornersSitAtMinusThreeDecibels)
{
    const std::wstring dir = dsptest::shipped_coef_dir();
    // Keys on the grid: 10 = 1.25 x 8, 112 = 1.75 x 64, 1024.
    for (const char* file : kShippedFiles) {
        // Each leading i in the file name stands for one integration: hp gives 0, ihp 1 and iihp
        // 2.
        const int integrations = file[0] == 'i' ? (file[1] == 'i' ? 2 : 1) : 0;
        for (const double key : {10.0, 112.0, 1024.0}) {
            IirStage s;
            ASSERT_TRUE(
                s.ReadCoefFile(dir + L"/" + std::wstring(file, file + std::strlen(file)), float(key), false));
            // The integrating designs integrate as 1 / (2π f) per integration
            // (their last section makes up what the bilinear integrator
            // lacks, to within 0.1 % this far below the rate).
            const double integrator = std::pow(2 * M_PI * key, -integrations);
            // Dividing by the ideal integrator leaves the bare filter, so one target fits all
            // files: the square root of 0.5, or -3.01 dB. For key 10 and one integration the
            // divisor is 1 / 62.8, about 0.0159.
            EXPECT_NEAR(std::abs(response(s, key, 65536.0)) / integrator, std::sqrt(0.5),
                        integrations > 0 ? 1e-3 : 1e-6)
                << file << " " << key;
        }
    }
}

TEST(ShippedCoefficientFiles, IntegratingStagesGiveOneOverOmegaUpToTheirBand)
{
    // A stage integrates as 1 / (2π f) per integration at whatever rate it
    // runs, up to the band of that rate (rate / 2.56): the ISO velocity at
    // 4096 Hz (10 Hz to 1000 Hz and its spectrum to 1600 Hz), velocity
    // and displacement spectra to 25600 Hz at 65536 Hz.
    SetCoefDirectory(dsptest::shipped_coef_dir());
    struct Case {
        int rate;
        float fc;
        int integration;
        bool iso;
    };
    const Case cases[] = {
        {4096, 10.0f, 1, true}, {4096, 10.0f, 1, false},  {65536, 10.0f, 1, false},
        {1024, 2.0f, 2, false}, {65536, 10.0f, 2, false},
    };
    for (const Case& c : cases) {
        FilterNode root = channel_root(c.rate, 64);
        IirStage s;
        ASSERT_TRUE(s.InitHighPass(&root, c.iso, c.fc, c.integration, 1.0, 1.0));
        // From well above the corner, where the high-pass passes all.
        for (double f = 8.0 * c.fc; f <= c.rate / 2.56; f *= 1.25) {
            const double ideal = std::pow(2 * M_PI * f, -c.integration);
            // This holds at lower rates just because Init scales the gain by 65536 / rate per
            // integration. At 4096 Hz that factor is 16, and without it the ratio would be 1/16.
            EXPECT_NEAR(std::abs(response(s, f, c.rate)) / ideal, 1.0, 0.01)
                << c.rate << " Hz, " << c.integration << " integration(s), iso " << c.iso << ", at " << f
                << " Hz";
        }
    }
    // A plain TEST has no TearDown, so the shared directory is reset by hand.
    SetCoefDirectory(L"");
}

TEST(ShippedCoefficientFiles, StagesMatchSosfiltAcrossUnevenBlocks)
{
    SetCoefDirectory(dsptest::shipped_coef_dir());
    struct Case {
        const char* reference;
        int fs;
        float fc;
        int integration; // -1: low-pass
        bool iso;
    };
    const Case cases[] = {
        {"iir_hp_65536_10.f64", 65536, 10.0f, 0, false},
        {"iir_ihp_32768_10.f64", 32768, 10.0f, 1, false},
        {"iir_iihp_16384_5.f64", 16384, 5.0f, 2, false},
        {"iir_lpiso_8192_1000.f64", 8192, 1000.0f, -1, true},
    };
    // Two different scales, so that applying the wrong one for an integration count shows up as an
    // error.
    const double kSingle = 3.0, kDouble = 7.0;
    for (const Case& c : cases) {
        std::vector<double> ref = dsptest::chain_reference(c.reference);
        ASSERT_EQ(ref.size(), 3000u) << c.reference;
        // The stored references carry no unit scale; it is multiplied in here to match what
        // InitHighPass puts into the output gain. High-pass without integration and low-pass stay
        // at 1.
        const double scale = c.integration == 1 ? kSingle : c.integration == 2 ? kDouble : 1.0;
        for (double& v : ref)
            v *= scale;
        FilterNode root = channel_root(c.fs, dsptest::max_block(dsptest::kUnevenBlocks));
        IirStage s;
        ASSERT_TRUE(c.integration < 0 ? s.InitLowPass(&root, c.iso, c.fc)
                                      : s.InitHighPass(&root, c.iso, c.fc, c.integration, kSingle, kDouble));
        const FilterNode* out = &s.node;
        const std::vector<double> got = dsptest::run_blocks(
            root, dsptest::uniform(18, 3000), dsptest::kUnevenBlocks, [&] { s.Process(); }, out);
        ASSERT_EQ(got.size(), ref.size());
        // The limit follows the peak of the reference, because integrated signals are far smaller
        // than their input and a fixed limit would hardly test them.
        EXPECT_LT(dsptest::max_abs_diff(got.data(), ref.data(), ref.size()), 1e-9 * dsptest::max_abs(ref))
            << c.reference;
    }
    SetCoefDirectory(L"");
}

} // namespace
