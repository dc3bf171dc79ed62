/*
 * Drives the filter bank from request to output samples: a request is connected, the returned
 * node's links and the bank's stage counts show what was built or reused, and ProcessAll then
 * turns the input block into node data. The bank reads its input through the pointer handed to
 * Reset, so tests refill that block in place between calls. Connecting can read coefficient files
 * from one folder set by a free function, which therefore has to be set first. Envelope, min/max
 * reduction and zoom stages are checked both inside a bank and as separate objects, and several
 * banks processed together are compared with the same banks processed singly.
 */
#include "dsp/filterbank.h"

#include "dsp/coeffiles.h"
#include "platform/sys/codepage.h"
#include "tests/dsp/chains.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// Fixture with one bank for channel 1 at 65536 Hz over a block of 4096 samples. bank_ is declared
// last, so it is destroyed before the block whose samples it points to.
class Bank : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetCoefDirectory(dsptest::shipped_coef_dir());
        block_.assign(4096, 0.0);
        // The block must have its final size here, because the bank gets the raw pointer. Tests
        // may write into block_ but a resize could leave the bank with a dangling pointer.
        bank_.Reset(&scale_, 65536, 1, block_.data(), int(block_.size()));
    }
    // The folder is not a member of the fixture, so it would otherwise carry over into the next
    // test of the process.
    void TearDown() override { SetCoefDirectory(L""); }

    // Channel 1 matches the bank set up by the fixture. The zero defaults ask for no high-pass, no
    // integration and no band limit; fields not set here keep the defaults of FilterRequest.
    static FilterRequest request(int fs, float f1 = 0.0f, int integration = 0, float f2 = 0.0f)
    {
        FilterRequest r;
        r.channel = 1;
        r.fs = fs;
        r.f1 = f1;
        r.integration = integration;
        r.f2 = f2;
        return r;
    }

    // Connect also returns true for a rate it cannot reach and leaves the node as it was, so this
    // can return null although the expectation passes.
    const FilterNode* connect(const FilterRequest& r)
    {
        const FilterNode* node = nullptr;
        EXPECT_TRUE(bank_.Connect(r, node));
        return node;
    }

    IntegrationScale scale_;
    std::vector<double> block_;
    ChannelFilterBank bank_;
};

TEST_F(Bank, EqualRequestsShareTheirStages)
{
    EXPECT_EQ(connect(request(65536)), &bank_.Root()) << "the channel's own rate and no corners";

    const FilterNode* a = connect(request(8192, 10.0f, 1));
    const FilterNode* b = connect(request(8192, 10.0f, 1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->fs, 8192);
    EXPECT_EQ(a->f1, 10.0f);
    EXPECT_EQ(a->integration, 1);
    const FilterNode* c = connect(request(8192, 2.0f, 1));
    EXPECT_NE(c, a);
    EXPECT_EQ(c->source, a->source) << "the same decimated node";
    // 65536 / 8192 = 8 = 2 · 2 · 2, hence three halving stages, built once and used by all three
    // requests.
    EXPECT_EQ(bank_.DecimatorCount(), 3u);
    // One for 10 Hz and one for 2 Hz; the repeated 10 Hz request added none.
    EXPECT_EQ(bank_.HighPassCount(), 2u);
    // The lowest corner decides: 10 Hz alone would give 3 / 10 = 0.3 s.
    EXPECT_FLOAT_EQ(bank_.SettlingTime(), 1.5f) << "3 / 2 Hz";

    // A corner of 0 builds no high-pass, whatever the integration.
    EXPECT_EQ(connect(request(8192, 0.0f, 1)), a->source);
}

TEST_F(Bank, LowPassOnlyBelowRateOverTwoAndAHalf)
{
    // The threshold at this rate is 8192 / 2.5 = 3276.8 Hz. A limit of 5000 Hz lies above it and
    // yields the plain decimated node, while 1000 Hz lies below it and needs a filter.
    const FilterNode* wide = connect(request(8192, 0.0f, 0, 5000.0f));
    EXPECT_EQ(bank_.LowPassCount(), 0u);
    const FilterNode* narrow = connect(request(8192, 0.0f, 0, 1000.0f));
    EXPECT_EQ(bank_.LowPassCount(), 1u);
    // The low-pass is hung onto the node the first request got, so the decimation is not repeated.
    EXPECT_EQ(narrow->source, wide);
    EXPECT_EQ(narrow->f2, 1000.0f);
    EXPECT_EQ(connect(request(8192, 0.0f, 0, 1000.0f)), narrow);
}

TEST_F(Bank, OtherChannelsAndUnreachableRates)
{
    FilterRequest other = request(8192);
    other.channel = 2;
    const FilterNode* node = nullptr;
    // A bank serves a single channel; a request for another one is refused by the return value.
    EXPECT_FALSE(bank_.Connect(other, node));
    // 65536 / 6000 is not a whole number, so decimation cannot give this rate. The return value is
    // still true, since the channel is right; only the untouched node tells the caller.
    EXPECT_TRUE(bank_.Connect(request(6000), node));
    EXPECT_EQ(node, nullptr) << "the node stays as given";
    // An unreachable rate is noticed before a stage is added, so no partial chain stays in the
    // bank.
    EXPECT_EQ(bank_.DecimatorCount(), 0u);

    // 8192 Hz is reachable by plain decimation, as the tests above show, but with resample set the
    // route depends on the band limit, and 0 gives it nothing to choose by.
    FilterRequest resample = request(8192);
    resample.resample = 1;
    resample.f2 = 0.0f;
    EXPECT_TRUE(bank_.Connect(resample, node));
    EXPECT_EQ(node, nullptr) << "no band limit, no standard rate";
}

TEST_F(Bank, ResampleThroughTheStandardRate)
{
    // 65536 / 24576 is 2.67, so decimation alone cannot reach this rate, but 24576 = 3 · 8192. The
    // 3000 Hz band also fits below 8192 / 2.5 = 3276.8 Hz.
    FilterRequest r = request(24576, 0.0f, 0, 3000.0f);
    r.resample = 1;
    const FilterNode* node = connect(r);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->fs, 24576);
    // Two links back, because one more node lies between the result and the decimated one.
    EXPECT_EQ(node->source->source->fs, 8192) << "decimated to 8192 Hz, then interpolated by 3";
    EXPECT_EQ(bank_.DecimatorCount(), 3u);
    EXPECT_EQ(bank_.InterpolatorSetCount(), 1u);
    // 3000 Hz is below 24576 / 2.5 = 9830.4 Hz and would normally call for a low-pass; the
    // resampling has already limited the band.
    EXPECT_EQ(bank_.LowPassCount(), 0u);
    bank_.ProcessAll();
    EXPECT_EQ(node->length, 4096 / 8 * 3);
}

// The files CoefFiles names for a request are those Connect reads: with
// only them in the coefficient folder the request connects, and without
// any one of them its connection fails naming that file.
TEST_F(Bank, CoefFilesAreTheFilesConnectReads)
{
    struct Case {
        const char* what;
        FilterRequest request;
        // Bare file names in the order CoefFiles must give them, high-pass before low-pass, as the
        // vectors are compared element by element.
        std::vector<std::wstring> files;
    };
    const auto make = [](int fs, float f1, int integration, float f2, uint8_t iso) {
        FilterRequest r = request(fs, f1, integration, f2);
        r.iso = iso;
        return r;
    };
    // The plain part asks for the channel's own rate without corners, so both expected files can
    // only come from the zokt fields.
    FilterRequest envelope = make(65536, 0.0f, 0, 0.0f, 0);
    envelope.zoktDomain = 1;
    envelope.zoktFs = 8192;
    envelope.zoktF1 = 2.0f;
    envelope.zoktF2 = 1000.0f;
    FilterRequest resample = make(24576, 5.0f, 0, 3000.0f, 0);
    resample.resample = 1;
    // The iso flag selects other files for plain high-pass and low-pass filters, but not for an
    // integrating one: the case integrated twice sets iso and still expects iihp.txt.
    const Case cases[] = {
        {"the channel as it is", make(65536, 0.0f, 0, 0.0f, 0), {}},
        {"a band above rate / 2.5", make(8192, 0.0f, 0, 5000.0f, 0), {}},
        {"a low-pass", make(8192, 0.0f, 0, 1000.0f, 0), {L"lp.txt"}},
        {"a high-pass and a low-pass, iso", make(8192, 10.0f, 0, 1000.0f, 1), {L"hpiso.txt", L"lpiso.txt"}},
        {"integrated once", make(8192, 10.0f, 1, 0.0f, 0), {L"ihp.txt"}},
        {"integrated twice", make(8192, 10.0f, 2, 0.0f, 1), {L"iihp.txt"}},
        {"the envelope's own high-pass and low-pass", envelope, {L"hp.txt", L"lp.txt"}},
        {"band-limited by resampling, then a high-pass", resample, {L"hp.txt"}},
    };
    const std::filesystem::path shipped(dsptest::shipped_coef_dir());
    std::vector<double> block(4096, 0.0);
    IntegrationScale scale;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new empty folder for each case, so that a file copied for an earlier case cannot
        // satisfy this one.
        kr7test::TempDir folder;
        SetCoefDirectory(folder.path().wstring());
        std::vector<std::wstring> files;
        // Called while the folder is still empty: naming the files does not need them to exist.
        ChannelFilterBank::CoefFiles(c.request, files);
        std::vector<std::wstring> names;
        for (const std::wstring& file : files)
            names.push_back(std::filesystem::path(file).filename().wstring());
        EXPECT_EQ(names, c.files);
        for (const std::wstring& name : c.files)
            std::filesystem::copy_file(shipped / name, folder.path() / name);
        // A fresh bank has no stages to share, so connecting has to build them and read the files.
        ChannelFilterBank whole;
        whole.Reset(&scale, 65536, 1, block.data(), int(block.size()));
        const FilterNode* node = nullptr;
        EXPECT_NO_THROW(whole.Connect(c.request, node));
        for (const std::wstring& name : c.files) {
            // Moves one file out of the way at a time and puts it back below, so each pass lacks
            // exactly one file and the error must name that one.
            std::filesystem::rename(folder.path() / name, folder.path() / "aside");
            ChannelFilterBank without;
            without.Reset(&scale, 65536, 1, block.data(), int(block.size()));
            try {
                without.Connect(c.request, node);
                // Reached only when Connect did not throw.
                ADD_FAILURE() << "connected without " << sys::wide_to_utf8(name);
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()),
                          "cannot read the filter coefficients " + (folder.path() / name).string());
            }
            std::filesystem::rename(folder.path() / "aside", folder.path() / name);
        }
    }
}

// With factor 2, every 4 input samples give 2 outputs, the smallest and the largest, in the order
// in which they occurred. In {1, 5, -3, 2} the 5 comes before the -3, so the output is {5, -3}; a
// constant group gives its value twice.
TEST(ZoktProcessor, EmitsMinimumAndMaximumInTimeOrder)
{
    struct Case {
        std::vector<double> in;
        std::vector<double> out;
    };
    const Case cases[] = {
        {{1, 5, -3, 2}, {5, -3}},
        {{0, -2, 7, 1}, {-2, 7}},
        {{4, 4, 4, 4}, {4, 4}},
    };
    for (const Case& c : cases) {
        FilterNode src;
        // FilterNode holds a pointer to mutable samples, while the case table is const.
        src.data = const_cast<double*>(c.in.data());
        src.length = src.capacity = int(c.in.size());
        ZoktProcessor z;
        z.Init(&src, 2);
        z.Process();
        EXPECT_EQ(std::vector<double>(z.node.data, z.node.data + z.node.length), c.out);
    }

    // A group spans two blocks of 3: samples 0 .. 3 and 4 .. 7.
    std::vector<double> x = {3, -1, 0, 9, 2, 2, -5, 1};
    FilterNode src;
    src.capacity = 3;
    ZoktProcessor z;
    z.Init(&src, 2);
    // At most 3 carried samples and 3 new ones make 6, which completes no more than one group of
    // 4, so room for two outputs is enough.
    EXPECT_EQ(z.node.capacity, 2);
    std::vector<double> out;
    // Blocks of 3, 3 and 2 samples. The first completes no group and yields nothing; the second
    // completes {3, -1, 0, 9}, giving -1, 9; the third completes {2, 2, -5, 1}, giving 2, -5.
    for (size_t at = 0; at < x.size(); at += 3) {
        src.data = x.data() + at;
        src.length = int(std::min<size_t>(3, x.size() - at));
        z.Process();
        // Copied after each call, since the node has room for one pair only and the next group
        // overwrites it.
        out.insert(out.end(), z.node.data, z.node.data + z.node.length);
    }
    EXPECT_EQ(out, (std::vector<double>{-1, 9, 2, -5}));
}

TEST_F(Bank, ZoktReductionAndEnvelope)
{
    // A factor of 1 reduces nothing, so the request gets the root node itself.
    FilterRequest one = request(65536);
    one.zoktFactor = 1;
    EXPECT_EQ(connect(one), &bank_.Root());
    EXPECT_EQ(bank_.ZoktCount(), 0u);

    FilterRequest four = request(65536);
    four.zoktFactor = 4;
    const FilterNode* reduced = connect(four);
    EXPECT_EQ(reduced->zoktFactor, 4);
    // Eight samples become one pair, which is a rate ratio of 4; the 4096 samples below therefore
    // give 1024.
    EXPECT_EQ(reduced->ratioNum, 4);

    FilterRequest env = request(65536);
    env.zoktDomain = 1;
    env.zoktFs = 65536;
    const FilterNode* envelope = connect(env);
    ASSERT_NE(envelope, nullptr);
    EXPECT_TRUE(envelope->zoktDomain);
    EXPECT_EQ(bank_.EnvelopeCount(), 1u);

    // One peak of 1, silence, then a signal from sample 1000 on.
    for (size_t i = 0; i < block_.size(); ++i)
        block_[i] = i < 1000 ? double(i == 0) : std::sin(0.3 * double(i)) * double(1 + i % 5);
    bank_.ProcessAll();
    ASSERT_EQ(reduced->length, 1024);
    // Pair p covers samples 8p to 8p + 7, and 8 · 125 = 1000 is the first group lying wholly in
    // the signal. The comparison ignores the order within a pair.
    for (int p = 125; p < 140; ++p) {
        const double* g = block_.data() + 8 * p;
        const double lo = *std::min_element(g, g + 8), hi = *std::max_element(g, g + 8);
        EXPECT_EQ(std::min(reduced->data[2 * p], reduced->data[2 * p + 1]), lo);
        EXPECT_EQ(std::max(reduced->data[2 * p], reduced->data[2 * p + 1]), hi);
    }
    // A single peak of 1 falls to 1/e in 4.7 ms: 308 samples at 65536 Hz.
    EXPECT_NEAR(envelope->data[0], 1.0, 0.0);
    // 212.766 is 1 / 0.0047 s, so one sample multiplies the envelope by about 0.99676; after 308
    // samples the exponent is close to -1.
    EXPECT_NEAR(envelope->data[1], std::exp(-212.7659574468085 / 65536), 1e-15);
    EXPECT_NEAR(envelope->data[308], 0.368, 0.001);
}

TEST_F(Bank, EnvelopeChainDecimatesAndFiltersInItsOwnDomain)
{
    // The plain rate stays at 65536 Hz, so decimation to 8192 Hz and both filters come after the
    // envelope is formed.
    FilterRequest env = request(65536);
    env.zoktDomain = 1;
    env.zoktFs = 8192;
    env.zoktF1 = 2.0f;
    env.zoktF2 = 1000.0f;
    const FilterNode* node = connect(env);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->zoktFs, 8192);
    EXPECT_EQ(node->zoktF2, 1000.0f);
    // The low-pass is the last stage and reads the high-pass node, which carries the 2 Hz corner.
    EXPECT_EQ(node->source->zoktF1, 2.0f);
    EXPECT_EQ(node->f1, 0.0f) << "the plain-domain corner stays";
    EXPECT_FLOAT_EQ(bank_.SettlingTime(), 1.5f);
    EXPECT_EQ(connect(env), node);
    bank_.ProcessAll();
    // 4096 · 8192 / 65536 = 512.
    EXPECT_EQ(node->length, 512);
}

TEST_F(Bank, ZoomMixerMatchesReferenceAcrossUnevenBlocks)
{
    FilterRequest zoom = request(65536);
    zoom.centred = 1;
    zoom.fcentral = 6400.0;
    zoom.zoomFs = 16384;
    const int cap = dsptest::max_block(dsptest::kUnevenBlocks);
    // Replaces the fixture's block: the root starts without data and gets its samples block by
    // block below, with capacity for the largest block.
    bank_.Reset(&scale_, 65536, 1, nullptr, cap);
    const FilterNode *re = nullptr, *im = nullptr;
    ASSERT_TRUE(bank_.ConnectCentred(zoom, re, im));
    ASSERT_NE(re, nullptr);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(re->fs, 16384);
    EXPECT_TRUE(re->centred);
    EXPECT_EQ(re->zoomFs, 65536) << "the mixer's nodes carry their source's rate as zoomFs";
    // An equal request must come back with the mixer already built, not a second one.
    const FilterNode *re2 = nullptr, *im2 = nullptr;
    bank_.ConnectCentred(zoom, re2, im2);
    EXPECT_EQ(bank_.ZoomCount(), 1u);
    EXPECT_EQ(re2, re);

    std::vector<double> imag;
    const FilterNode* const& imRef = im;
    // run_blocks returns only the samples of the one node it is given, the real part, so the
    // callback collects the imaginary part after each ProcessAll.
    const std::vector<double> real = dsptest::run_blocks(
        bank_.Root(), dsptest::uniform(14, 4096), dsptest::kUnevenBlocks,
        [&] {
            bank_.ProcessAll();
            imag.insert(imag.end(), imRef->data, imRef->data + imRef->length);
        },
        re);
    const std::vector<double> ref = dsptest::chain_reference("zoom.f64");
    // The reference holds the real part followed by the imaginary part, 4096 · 16384 / 65536 =
    // 1024 samples each.
    ASSERT_EQ(ref.size(), 2048u);
    ASSERT_EQ(real.size(), 1024u);
    ASSERT_EQ(imag.size(), 1024u);
    EXPECT_LT(dsptest::max_abs_diff(real.data(), ref.data(), 1024), 1e-12);
    EXPECT_LT(dsptest::max_abs_diff(imag.data(), ref.data() + 1024, 1024), 1e-12);

    // Without centred set there is no real and imaginary pair to make, and ConnectCentred refuses.
    FilterRequest plain = request(65536);
    EXPECT_FALSE(bank_.ConnectCentred(plain, re, im));
}

// A cosine is two halves at +fc and -fc. Mixing moves one to 0 Hz, a constant of magnitude 3 / 2 =
// 1.5, and the other to -12800 Hz, outside the ±8192 Hz band of the 16384 Hz output.
TEST(ZoomMixerStage, SineAtTheCentreBecomesHalfItsAmplitude)
{
    const double fs = 65536, fc = 6400, amplitude = 3.0;
    std::vector<double> x(4096);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = amplitude * std::cos(2 * M_PI * fc / fs * double(n) + 0.4);
    FilterNode src;
    src.fs = int(fs);
    src.data = x.data();
    src.length = src.capacity = int(x.size());
    ZoomMixerStage mixer;
    mixer.Init(&src, fc);
    FilterRequest r;
    r.centred = 1;
    r.fcentral = fc;
    r.zoomFs = 16384;
    const FilterNode *re = nullptr, *im = nullptr;
    // The decimated pair runs at a quarter of the rate, 1024 samples. Its magnitude is checked
    // rather than its parts, so the phase of 0.4 in the input does not matter.
    mixer.Connect(r, re, im);
    mixer.Process();
    // The first sample is multiplied by −i.
    EXPECT_NEAR(mixer.RealNode().data[0], 0.0, 1e-15);
    EXPECT_NEAR(mixer.ImaginaryNode().data[0], -x[0], 1e-15);
    // After the decimators have settled the band holds the constant A/2.
    for (int i = 200; i < re->length; i += 97)
        EXPECT_NEAR(std::hypot(re->data[i], im->data[i]), amplitude / 2 * 0.99931, 2e-3) << i;
}

// The banks of a module's channels processed together give every node
// exactly what each bank gives processed alone, block after block: equal
// high-passes (at the channel's rate and after decimation, with
// integration) and low-passes run side by side, a channel with another
// corner alone; two channels (a part of a group of four), three (a part and
// one alone), four alike (a module's channels: each high-pass and the
// low-pass reading it run as one chain) and five (a full group of four and
// one alone). Equal to the bit, the sign of a zero included.
TEST(ChannelBanks, ProcessedTogetherEachNodeIsWhatItsBankGivesAlone)
{
    SetCoefDirectory(dsptest::shipped_coef_dir());
    for (const int channels : {2, 3, 4, 5}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        constexpr int kLength = 2048;
        IntegrationScale scale;
        // One complete set of inputs, banks and connected nodes; the two sides differ only in how
        // they are processed.
        struct Side {
            std::vector<std::vector<double>> blocks;
            std::vector<ChannelFilterBank> banks;
            std::vector<std::vector<const FilterNode*>> nodes;
        };
        Side together, alone;
        for (Side* side : {&together, &alone}) {
            side->blocks.assign(channels, std::vector<double>(kLength));
            // Built at its final size, because nodes keeps pointers obtained from these banks and
            // the banks must not move once connected.
            side->banks = std::vector<ChannelFilterBank>(channels);
            side->nodes.resize(channels);
            for (int c = 0; c < channels; ++c) {
                side->banks[size_t(c)].Reset(&scale, 65536, uint8_t(c), side->blocks[size_t(c)].data(),
                                             kLength);
                // With 3 or 5 channels, channel 2 gets its own corner and cannot join the others;
                // with 5, channels 0, 1, 3 and 4 still make a full group. With 4, all are alike.
                const float corner = c == 2 && channels != 4 ? 5.0f : 10.0f;
                for (const auto& [fs, f1, integration, f2] :
                     {std::tuple{65536, corner, 0, 0.0f}, std::tuple{8192, corner, 1, 0.0f},
                      std::tuple{8192, corner, 0, 1000.0f}}) {
                    FilterRequest r;
                    r.channel = uint8_t(c);
                    r.fs = fs;
                    r.f1 = f1;
                    r.integration = integration;
                    r.f2 = f2;
                    const FilterNode* node = nullptr;
                    ASSERT_TRUE(side->banks[size_t(c)].Connect(r, node));
                    ASSERT_NE(node, nullptr);
                    side->nodes[size_t(c)].push_back(node);
                }
            }
        }
        std::vector<ChannelFilterBank*> banks;
        for (ChannelFilterBank& bank : together.banks)
            banks.push_back(&bank);
        for (int block = 0; block < 6; ++block) {
            for (int c = 0; c < channels; ++c) {
                // Each block and channel has its own seed, so samples swapped between channels
                // would show.
                const std::vector<double> x = dsptest::uniform(uint64_t(100 * block + c), kLength);
                // Same length as the block, so the samples are refilled in the storage the banks
                // point to.
                together.blocks[size_t(c)] = x;
                alone.blocks[size_t(c)] = x;
            }
            ChannelFilterBank::ProcessAll(banks.data(), banks.size());
            for (ChannelFilterBank& bank : alone.banks)
                bank.ProcessAll();
            for (int c = 0; c < channels; ++c)
                for (size_t n = 0; n < together.nodes[size_t(c)].size(); ++n) {
                    const FilterNode* t = together.nodes[size_t(c)][n];
                    const FilterNode* a = alone.nodes[size_t(c)][n];
                    ASSERT_EQ(t->length, a->length);
                    // An empty node would pass the sample loop without comparing anything.
                    ASSERT_GT(t->length, 0);
                    for (int i = 0; i < t->length; ++i)
                        ASSERT_EQ(std::bit_cast<uint64_t>(t->data[i]), std::bit_cast<uint64_t>(a->data[i]))
                            << "block " << block << " channel " << c << " node " << n << " sample " << i;
                }
        }
    }
    SetCoefDirectory(L"");
}

} // namespace
