/*
 * Drives the signal hub by hand with one small module block and checks what it hands to its users:
 * connections, steppers, filter banks, speed checks and the recorder's marks. The fixture owns the
 * arrays and the block points into them, so new data is written in place. A test calls Init first,
 * then connects what it needs, and for each block writes the samples, calls BeginBlock and walks
 * the steps with NextStep until that returns false. Init also begins a new pass, after which
 * connections have to be requested again.
 */
#include "engine/sigflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/coeffiles.h"
#include "tests/dsp/chains.h"

namespace
{

constexpr int32_t kRate = 9216; // 9 × 1024
constexpr int32_t kSteps = 96;  // not a multiple of 9: decimation phases move from block to block

// A module block whose channel c carries 1000·c + the running sample number.
class SigFlowTest : public ::testing::Test
{
  protected:
    // The block keeps raw pointers to these vectors, so they get their full size before the
    // pointers are taken. Later code may overwrite them or assign the same length, but must not
    // let them grow.
    void SetUp() override
    {
        SetCoefDirectory(dsptest::shipped_coef_dir());
        for (auto& s : samples_)
            s.assign(kSteps, 0.0);
        flags_.assign(kSteps, 0);
        marks_.assign(kSteps, 0);
        for (size_t c = 0; c < samples_.size(); ++c)
            block_.samples[c] = samples_[c].data();
        block_.steps = kSteps;
        block_.sampleRate = kRate;
        block_.triggerFlags = flags_.data();
        block_.marks = marks_.data();
    }
    void TearDown() override { SetCoefDirectory(L""); }

    // The numbering runs on from block to block: the second block of channel 1 starts at 1000 +
    // 96. Call it before BeginBlock, so that the hub sees the new samples.
    void NextBlock()
    {
        for (size_t c = 0; c < samples_.size(); ++c)
            for (int32_t i = 0; i < kSteps; ++i)
                samples_[c][size_t(i)] = 1000.0 * double(c) + double(counter_ + i);
        counter_ += kSteps;
    }

    // Fields not set here keep their defaults, so two calls with the same arguments give equal
    // requests, which the sharing tests rely on.
    static SigInputRequest request(uint8_t channel, int32_t fs = kRate)
    {
        SigInputRequest r;
        r.filter.channel = channel;
        r.filter.fs = fs;
        return r;
    }

    std::array<std::vector<double>, 4> samples_;
    std::vector<uint8_t> flags_;
    std::vector<uint8_t> marks_;
    SigBlock block_;
    SigFlow flow_;
    // Number of the next block's first sample; the speed test also takes its sine phase from it.
    int32_t counter_ = 0;
};

TEST_F(SigFlowTest, EqualRequestsShareOneConnectionAndOneStepperPerRate)
{
    flow_.Init(&block_, nullptr, 0, 0);
    SigConnection* a = flow_.ConnectInput(request(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(flow_.ConnectInput(request(1)), a);
    // At the module's own rate and without a filter no copy is made: the connection reads the
    // fixture's array directly.
    EXPECT_EQ(a->first->data, samples_[1].data()) << "the channel's own node";
    SigConnection* other = flow_.ConnectInput(request(2));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, a);
    EXPECT_EQ(other->stepper, a->stepper) << "same rate, same stepper";

    SigConnection* low = flow_.ConnectInput(request(1, kRate / 2));
    ASSERT_NE(low, nullptr);
    EXPECT_NE(low, a);
    EXPECT_NE(low->stepper, a->stepper);
    EXPECT_EQ(flow_.ConnectInput(request(2, kRate / 2))->stepper, low->stepper);
    // Channels 1 and 2 at two rates each make four connections, while the repeated request adds
    // none. The steppers depend on the rate alone, so there are two.
    EXPECT_EQ(flow_.ConnectionCount(), 4u);
    EXPECT_EQ(flow_.StepperCount(), 2u);

    // Init starts again from nothing.
    flow_.Init(&block_, nullptr, 0, 0);
    EXPECT_EQ(flow_.ConnectionCount(), 0u);
    EXPECT_EQ(flow_.StepperCount(), 0u);
}

TEST_F(SigFlowTest, RequestsTheHubCannotServeCreateNothing)
{
    struct Case {
        const char* name;
        SigInputRequest first;
        bool paired;
        SigInputRequest second;
    };
    // In the paired rows the first request could be served by itself. It must still leave no
    // connection behind when the second one fails.
    const Case cases[] = {
        {"channel 4", request(4), false, {}},
        {"a rate no chain of 2s and 3s reaches", request(0, 5000), false, {}},
        {"second channel missing", request(0), true, request(5)},
        {"second channel at another rate", request(0), true, request(1, kRate / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from nothing in each row makes the zero counts below belong to that row alone.
        flow_.Init(&block_, nullptr, 0, 0);
        EXPECT_EQ(flow_.ConnectInput(c.first, c.paired ? &c.second : nullptr), nullptr);
        EXPECT_EQ(flow_.ConnectionCount(), 0u);
        EXPECT_EQ(flow_.StepperCount(), 0u);
    }
    // Without a block nothing connects.
    SigFlow empty;
    EXPECT_EQ(empty.ConnectInput(request(0)), nullptr);
}

TEST_F(SigFlowTest, FilterFrequenciesAreLimitedByTheirKind)
{
    struct Case {
        float f1;
        int32_t kind;
        float corner; // of the high-pass stage the input passes; 0: none
    };
    // Kinds 1 and 2 raise a corner of 0.01 to their own minimum, while kind 7 keeps it. The 2.0
    // row lies above the minimum of kind 1 and stays unchanged.
    const Case cases[] = {
        {0.01f, 1, SigFlow::kHighPassMin},
        {0.01f, 2, SigFlow::kBandLimitMin},
        {0.01f, 7, 0.01f}, // other kinds are taken as they are
        {2.0f, 1, 2.0f},
        {0.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        flow_.Init(&block_, nullptr, 0, 0);
        SigInputRequest r = request(0);
        r.filter.f1 = c.f1;
        r.f1Kind = c.kind;
        SigConnection* input = flow_.ConnectInput(r);
        ASSERT_NE(input, nullptr);
        // The settling time checked next follows from this corner: 0.01 gives 300 s, 2.0 gives 1.5
        // s, and without a high-pass the floor of 1 s applies.
        EXPECT_FLOAT_EQ(input->first->f1, c.corner);
        // 3 / the corner, at least 1 s.
        EXPECT_FLOAT_EQ(flow_.GetSettleSeconds(), c.corner > 0.0f ? std::max(1.0f, 3.0f / c.corner) : 1.0f);
    }
}

TEST_F(SigFlowTest, TriggerTypeDecidesWhichBlocksCountAndWhichMarksConnectionsStartFrom)
{
    struct Case {
        int32_t type;
        int32_t slope;
        bool markInBlock;
        bool triggered;
        bool levelTrigger;
        int32_t slopeKept;
    };
    // Type 0 drops the slope it is given: 1 goes in and 0 is kept. The other types count a block
    // just when it holds a trigger mark, and types 3 and 4 are also level triggers.
    const Case cases[] = {
        {0, 1, false, true, false, 0}, // free run: every block
        {1, 1, false, false, false, 1}, {1, 1, true, true, false, 1},
        {3, 0, true, true, true, 0},    {4, 1, false, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::fill(flags_.begin(), flags_.end(), 0);
        if (c.markInBlock)
            flags_[17] = 1;
        marks_.assign(kSteps, 0);
        // The second marks sit at sample 5 and the trigger marks at 17, so the position shows
        // which of the two arrays a connection starts from.
        marks_[5] = 1;
        flow_.Init(&block_, nullptr, c.type, c.slope);
        SigConnection* input = flow_.ConnectInput(request(0));
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(flow_.IsLevelTrigger(), c.levelTrigger);
        EXPECT_EQ(flow_.TriggerSlope(), c.slopeKept);
        // The pointer is fetched before the block has its value and must show 4.5 after
        // BeginBlock. That holds for a block that does not count too; there just the update flag
        // stays 0.
        const double* dc = flow_.GetDcValues(2);
        ASSERT_NE(dc, nullptr);
        block_.dcValues[2] = 4.5;
        block_.speed = 12.5;
        flow_.BeginBlock();
        EXPECT_EQ(flow_.IsTriggered(), c.triggered);
        EXPECT_EQ(flow_.DcValues()->triggered, c.triggered);
        EXPECT_EQ(*flow_.GetDcFresh(), c.triggered ? 1 : 0) << "the processors' update flag";
        EXPECT_EQ(*dc, 4.5);
        EXPECT_EQ(flow_.BlockSpeed(), 12.5);
        const uint8_t* start = input->StartMarks();
        if (c.type == 0)
            EXPECT_EQ(start[5], 1) << "free run starts from the second marks";
        else
            EXPECT_EQ(start[17], c.markInBlock ? 1 : 0) << "the trigger marks";
    }
    // Channels are counted from 0, so 4 lies one past the last and gives null instead of a
    // pointer.
    EXPECT_EQ(flow_.GetDcValues(4), nullptr);
}

TEST_F(SigFlowTest, StepsDeliverEveryNodeSampleOnceInOrder)
{
    flow_.Init(&block_, nullptr, 0, 0);
    SigConnection* full = flow_.ConnectInput(request(3));
    SigConnection* third = flow_.ConnectInput(request(3, kRate / 9)); // 3 × 3: phases move
    ASSERT_NE(full, nullptr);
    ASSERT_NE(third, nullptr);
    int32_t fullTaken = 0;
    int32_t thirdTaken = 0;
    for (int block = 0; block < 7; ++block) {
        NextBlock();
        flow_.BeginBlock();
        int32_t steps = 0;
        int32_t thirdInBlock = 0;
        // BeginBlock already stands on the first step, so the body runs before NextStep is asked;
        // 96 steps mean 96 passes and 95 successful moves.
        do {
            ++steps;
            // To needs to know about the last step, because the span of that step has to reach the
            // end of the node's data.
            const bool last = flow_.IsLastStep();
            ASSERT_EQ(full->To(last) - full->From(), 1);
            EXPECT_EQ(full->first->data[full->From()], 3000.0 + double(fullTaken));
            ++fullTaken;
            // Each span begins where the one before ended, and at 0 in a new block, so no sample
            // is skipped or read twice.
            EXPECT_EQ(third->From(), thirdInBlock);
            thirdInBlock = third->To(last);
        } while (flow_.NextStep());
        EXPECT_EQ(steps, kSteps);
        // 96 samples thinned by 9 give 10 or 11 per block depending on the phase, so the length
        // has to be read anew after each BeginBlock.
        EXPECT_EQ(thirdInBlock, third->first->length) << "block " << block;
        thirdTaken += thirdInBlock;
    }
    // A node sample every ninth channel sample over the 7 blocks.
    EXPECT_NEAR(thirdTaken, 7 * kSteps / 9, 1);
}

// The steps of a block as (from, to) of the connection.
std::vector<std::pair<int32_t, int32_t>> stepSpans(SigFlow& flow, const SigConnection& in)
{
    // Walks the current block to its end, so it can be used once after each BeginBlock. The span
    // is taken before NextStep moves the position on.
    std::vector<std::pair<int32_t, int32_t>> spans;
    do {
        spans.emplace_back(in.From(), in.To(flow.IsLastStep()));
    } while (flow.NextStep());
    return spans;
}

TEST_F(SigFlowTest, SkippedStepsLeaveLaterBlocksSteppedAsIfEveryStepHadRun)
{
    // Beside a hub stepped through every block, one that skips the steps of
    // some blocks (from their start or part-way) must step the following
    // blocks alike; a block's steps together give its whole node.
    for (const int32_t divisor : {1, 2, 9, 16}) {
        // Divisors 1, 2 and 16 divide the 96 steps evenly, giving 96, 48 and 6 samples a block.
        // With 9 the count changes from block to block, so a skip that lost the phase would show
        // there.
        SCOPED_TRACE(divisor);
        SigFlow stepped;
        SigFlow skipping;
        stepped.Init(&block_, nullptr, 0, 0);
        skipping.Init(&block_, nullptr, 0, 0);
        const SigConnection* a = stepped.ConnectInput(request(2, kRate / divisor));
        const SigConnection* b = skipping.ConnectInput(request(2, kRate / divisor));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        for (int block = 0; block < 9; ++block) {
            NextBlock();
            stepped.BeginBlock();
            skipping.BeginBlock();
            const auto expected = stepSpans(stepped, *a);
            ASSERT_EQ(expected.front().first, 0);
            EXPECT_EQ(expected.back().second, a->Length()) << "block " << block;
            // Of three blocks the first is skipped from its start, the second after 7 steps, and
            // the third is stepped in full and compared, so each comparison follows two skipped
            // blocks.
            if (block % 3 == 2) {
                EXPECT_EQ(stepSpans(skipping, *b), expected) << "block " << block;
                continue;
            }
            for (int step = 0; step < block % 3 * 7; ++step)
                skipping.NextStep();
            // Skipping must leave the step count where the full walk leaves it, not at the number
            // of steps really taken.
            skipping.SkipSteps();
            EXPECT_EQ(skipping.StepCount(), stepped.StepCount());
        }
    }
}

TEST_F(SigFlowTest, OctaveBanksAreSharedPerInputAndSettingsAndRunOncePerBlock)
{
    using SignalAnalysis::OctaveBankSettings;
    using SignalAnalysis::OctaveFilterBank;
    flow_.Init(&block_, nullptr, 0, 0);
    // The second number is the bands per octave, 3 here and 1 for the octave bank below; the third
    // is the rate of the node the bank reads.
    const OctaveBankSettings thirds{2, 3, kRate};
    const OctaveFilterBank* bank = flow_.GetOctaveBank(1, thirds);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(flow_.GetOctaveBank(1, thirds), bank);
    const OctaveFilterBank* other = flow_.GetOctaveBank(2, thirds);
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, bank);
    const OctaveFilterBank* octaves = flow_.GetOctaveBank(1, OctaveBankSettings{2, 1, kRate});
    EXPECT_NE(octaves, nullptr);
    EXPECT_NE(octaves, bank);
    const OctaveFilterBank* half = flow_.GetOctaveBank(1, OctaveBankSettings{2, 3, kRate / 2});
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->BufferLength(), kSteps / 2) << "over the decimated node";
    // Four distinct banks: thirds on channels 1 and 2, octaves on channel 1, and thirds on channel
    // 1 at half the rate. The repeated request added none.
    EXPECT_EQ(flow_.BankCount(), 4u);
    struct Refused {
        const char* name;
        int channel;
        OctaveBankSettings settings;
    };
    // In the last row 96 / 9 is no whole number, so a buffer of fixed length cannot match the
    // node's blocks.
    const Refused refused[] = {
        {"missing channel", 4, thirds},
        {"five bands per octave", 1, {2, 5, kRate}},
        {"a node that gives no whole count of samples per block", 1, {2, 3, kRate / 9}},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(flow_.GetOctaveBank(r.channel, r.settings), nullptr);
    }
    EXPECT_EQ(flow_.BankCount(), 4u) << "a bank that cannot be made is not kept";

    // The hub's bank follows a bank fed the channel's blocks directly.
    std::vector<double> copy(kSteps, 0.0);
    OctaveFilterBank direct;
    // The bank keeps reading from the array given here, so each block is copied into it in place
    // before Process.
    ASSERT_TRUE(direct.Init(copy.data(), kSteps, thirds));
    std::vector<double> expected(size_t(direct.BandCount()));
    std::vector<double> levels(expected.size());
    int updates = 0;
    for (int b = 0; b < 5; ++b) {
        NextBlock();
        std::copy(samples_[1].begin(), samples_[1].end(), copy.begin());
        flow_.BeginBlock();
        // Nothing reads the steps; they are walked so that the block is complete before the two
        // banks are compared.
        while (flow_.NextStep()) {
        }
        direct.Process();
        ASSERT_EQ(bank->Ready(), direct.Ready());
        if (!direct.Ready())
            continue;
        ++updates;
        direct.GetLevels(expected.data(), int(expected.size()));
        bank->GetLevels(levels.data(), int(levels.size()));
        EXPECT_EQ(levels, expected);
    }
    EXPECT_EQ(updates, 5) << "one buffer per block";
    EXPECT_GE(flow_.GetSettleSeconds(), bank->GetSettleSeconds());
    // The bank pointers fetched above must not be used after this, as the hub no longer holds
    // those banks.
    flow_.Reset();
    EXPECT_EQ(flow_.BankCount(), 0u);
}

TEST_F(SigFlowTest, ABlockWithoutStepsEndsAtTheFirstNextStep)
{
    // The step position must not run past an empty block: it counts as being on its last step at
    // once, so a do-while loop over the steps still runs its body once.
    block_.steps = 0;
    flow_.Init(&block_, nullptr, 0, 0);
    flow_.BeginBlock();
    EXPECT_TRUE(flow_.IsLastStep());
    EXPECT_FALSE(flow_.NextStep());
}

} // namespace

TEST_F(SigFlowTest, SpeedChecksOfProcessorsAreSharedPerSettingsAndFollowTheirChannel)
{
    // The module's local channel 0 is the instrument's channel 4.
    flow_.SetFirstChannel(4);
    flow_.Init(&block_, nullptr, 0, 0);
    // Tolerance and resolution are fixed, so two checks are equal, and therefore shared, when
    // channel and expected speed agree.
    auto check = [](bool use, uint8_t channel, double expected) {
        SpeedCheckSettings s;
        s.use = use;
        s.channel = channel;
        s.expected = expected;
        s.tolerance = 20;
        s.resolution = 4.0;
        return s;
    };
    struct Case {
        const char* what;
        SpeedCheckSettings settings;
    } refused[] = {
        {"switched off", check(false, 5, 30.0)},
        {"a channel of the module before", check(true, 3, 30.0)},
        {"a channel of the module after", check(true, 8, 30.0)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(flow_.GetValueSource(c.settings), nullptr);
    }
    EXPECT_EQ(flow_.FrontEndCount(), 0u);

    // Channel 5 (local 1) carries 30 Hz, channel 7 (local 3) 100 Hz.
    const double* first = flow_.GetValueSource(check(true, 5, 30.0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(flow_.GetValueSource(check(true, 5, 30.0)), first);
    const double* other = flow_.GetValueSource(check(true, 7, 100.0));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(flow_.FrontEndCount(), 2u);
    // The first reading waits for a whole frame: 4 Hz resolution at 9216 Hz
    // takes 4096 samples.
    EXPECT_EQ(flow_.GetWarmUpSamples(), 4096);
    // Zero stands for no reading yet, so the pointer can be read before the first frame is
    // complete.
    EXPECT_EQ(*first, 0.0);
    // 4 Hz resolution: 4096 samples, a few dozen blocks.
    for (int32_t n = 0; n < 4096 / kSteps + 1; ++n) {
        // The loop makes 4096 / 96 + 1 = 43 blocks, which is 4128 samples: one whole frame and 32
        // samples of the next.
        for (int32_t i = 0; i < kSteps; ++i) {
            // Time comes from the running sample number, so the sines continue without a jump
            // across block borders.
            const double t = double(counter_ + i) / kRate;
            samples_[1][size_t(i)] = std::sin(2.0 * M_PI * 30.0 * t);
            samples_[3][size_t(i)] = std::sin(2.0 * M_PI * 100.0 * t);
        }
        counter_ += kSteps;
        flow_.BeginBlock();
    }
    // The tolerance of 0.5 Hz is much finer than the 4 Hz resolution, so a reading that merely
    // names the nearest step of 4 Hz could fail.
    EXPECT_NEAR(*first, 30.0, 0.5);
    EXPECT_NEAR(*other, 100.0, 0.5);
    // A new pass keeps them but starts their frames anew: no value until a
    // whole frame of the new pass is in.
    flow_.Init(&block_, nullptr, 0, 0);
    // The pointers stay good across this Init, unlike connections, which a new pass has to request
    // again.
    EXPECT_EQ(flow_.FrontEndCount(), 2u);
    EXPECT_EQ(flow_.GetValueSource(check(true, 5, 30.0)), first);
    EXPECT_EQ(*first, 0.0);
    EXPECT_EQ(*other, 0.0);
    // A pass at another rate cannot use them.
    block_.sampleRate = kRate / 2;
    // The two value pointers must not be read after this Init, since the front ends behind them
    // are gone.
    flow_.Init(&block_, nullptr, 0, 0);
    EXPECT_EQ(flow_.FrontEndCount(), 0u);
}

TEST_F(SigFlowTest, TheRecordAlignerLinesTheRecordersMarksUpWithTheRateItRecordsAt)
{
    // Kept apart from the fixture's own two mark arrays, so the test can tell which marks the
    // aligner takes.
    std::vector<uint8_t> recordMarks(kSteps, 0);
    block_.recordMarks = recordMarks.data();
    block_.recordMarkCount = kSteps;
    flow_.Init(&block_, nullptr, 0, 0);
    EXPECT_EQ(flow_.ConnectRecordAligner(request(4)), nullptr);
    EXPECT_EQ(flow_.RateRatio(request(4), kSteps), 0);
    EXPECT_EQ(flow_.GetWarmUpSamples(), 0);
    struct Case {
        int32_t rate;
        int32_t samples; // of a block
    } rates[] = {{kRate, kSteps}, {kRate / 2, kSteps / 2}, {kRate / 3, kSteps / 3}};
    // Despite its name the call gives samples per block: 96, 48 and 32 for the three rates. A
    // channel the module lacks gave 0 above.
    for (const Case& c : rates) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(flow_.RateRatio(request(0, c.rate), kSteps), c.samples);
    }

    // At the module's rate the recorder writes the block's own marks.
    const TriggerConnector1* own = flow_.ConnectRecordAligner(request(0));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->marks, recordMarks.data());
    EXPECT_EQ(own->count, kSteps);
    EXPECT_EQ(own->decimator, nullptr);
    EXPECT_EQ(flow_.ConnectRecordAligner(request(1)), own) << "one timing for every channel";

    // At half the rate they lag and thin out as a processor's marks do,
    // and the first reading waits for their delay line.
    const TriggerConnector1* half = flow_.ConnectRecordAligner(request(0, kRate / 2));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->count, kSteps / 2);
    EXPECT_NE(half->decimator, nullptr);
    // Read before the processor connects, so the value comes from the aligner alone.
    const int32_t warmUp = flow_.GetWarmUpSamples();
    SigConnection* processor = flow_.ConnectInput(request(0, kRate / 2));
    ASSERT_NE(processor, nullptr);
    ASSERT_GT(processor->first->delay, 0);
    // The wait is counted in samples at the module's rate and is four times the delay of the
    // half-rate node.
    EXPECT_EQ(warmUp, 4 * processor->first->delay);
    int32_t seen = 0;
    // The mark moves through samples 7, 20, 33, 46, 59 and 72, odd and even in turn, so both
    // phases of the thinning by two are met.
    for (int32_t block = 0; block < 6; ++block) {
        SCOPED_TRACE(block);
        std::fill(recordMarks.begin(), recordMarks.end(), uint8_t(0));
        std::fill(flags_.begin(), flags_.end(), uint8_t(0));
        // The recorder's marks are the module's trigger marks here.
        recordMarks[size_t(7 + 13 * block)] = flags_[size_t(7 + 13 * block)] = 1;
        flow_.BeginBlock();
        const uint8_t* expected = processor->marks->marksA;
        EXPECT_TRUE(std::equal(half->marks, half->marks + half->count, expected));
        seen += int32_t(std::count(half->marks, half->marks + half->count, uint8_t(1)));
    }
    // Two arrays of zeros would also compare equal, so at least one mark has to have come through.
    EXPECT_GT(seen, 0);

    // The next pass reads its own block's marks.
    std::vector<uint8_t> next(kSteps, 0);
    // The new array is put into the block before Init; the connector asked for afterwards must
    // point at it and not at the one from the last pass.
    block_.recordMarks = next.data();
    flow_.Init(&block_, nullptr, 0, 0);
    const TriggerConnector1* again = flow_.ConnectRecordAligner(request(0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->marks, next.data());
}
