/*
 * Drives the microphone source with a synthetic audio input in place of a sound device. pattern()
 * defines each captured sample, CountingInput records how often the input is opened, reset and
 * closed, and MicRig connects both to a source, a module and a status listener. Since capturing
 * runs on its own thread after StartTransfer, a failed open or read shows up at GetBlock(), in the
 * log or in the status, and not as a failed start. The tests follow blocks from packing to the end
 * of a capture.
 */
#include "engine/sources/signalsourcemic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/source_blocks.h"

namespace
{

// The 24-bit count the null input gives channel c at frame f.
int32_t pattern(uint64_t f, uint32_t c)
{
    // Runs from -10000 to 9999, so after the factor 100 it stays between -1000000 and 999900 and
    // fits 24 bits. Frame 0 gives -1000000 on channel 0 and -900000 on channel 1, which tells the
    // channels apart.
    const int32_t v = static_cast<int32_t>((f * 7 + c * 1000) % 20000) - 10000;
    return v * 100;
}

// An input that counts its calls and fails where told to.
struct InputLog {
    int opens = 0, resets = 0, closes = 0;
    int32_t readError = 0;
};

class CountingInput : public NullAudioInput
{
  public:
    // The clock stays at 0 and the wait callback returns at once, so hundreds of blocks can be
    // captured without waiting in real time. The log is held by reference and must outlive the
    // input.
    explicit CountingInput(InputLog& log)
        : NullAudioInput(
              pattern, [this] { return now_; }, [](uint64_t) {}),
          log_(log)
    {
    }
    int32_t Open(int32_t device, uint32_t channels, uint32_t rate, uint32_t mask) override
    {
        ++log_.opens;
        return NullAudioInput::Open(device, channels, rate, mask);
    }
    int32_t Read(uint8_t* data, uint32_t bytes) override
    {
        // A nonzero result stands for a failed read; no data is written in that case.
        return log_.readError != 0 ? log_.readError : NullAudioInput::Read(data, bytes);
    }
    int32_t Reset() override
    {
        ++log_.resets;
        return NullAudioInput::Reset();
    }
    int32_t Close() override
    {
        ++log_.closes;
        return NullAudioInput::Close();
    }

  private:
    uint64_t now_ = 0; // an input that is never late
    InputLog& log_;
};

struct MicRig {
    MainLogCapture log;
    InputLog input;
    ModulSettings modul;
    InstrumentStatus status;
    // Declared last so that it is destroyed first: its input writes to the InputLog above, and it
    // has been given pointers to the module and the status.
    SignalSourceMic source{std::make_unique<CountingInput>(input)};

    MicRig() { status.Reset(false, 0, L"Test", L"TEST"); }
    bool Start(std::vector<bool> acOn)
    {
        k7700::SignalSourceSettings settings;
        settings.sampleRate = 65536;
        // Channels beyond the end of the list are off, so an empty list starts the source with
        // none.
        for (int c = 0; c < 4; ++c)
            settings.acOn[c] = c < static_cast<int>(acOn.size()) && acOn[static_cast<size_t>(c)];
        source.SetListener(&status);
        return source.SetModul(&modul) && source.Connect() && source.SetChannels(settings) &&
               source.ApplySettings() && source.StartTransfer(0);
    }
};

TEST(SignalSourceMic, RepacksCapturedFramesIntoBoardBlocks)
{
    MicRig rig;
    ASSERT_TRUE(rig.Start({true, false, true}));
    // Channels 0 and 2 map to bits 0 and 4 of the mask. The input itself sees just two channels,
    // so source channel 2 carries pattern channel 1 below.
    EXPECT_EQ(rig.source.ChannelMask(), 0x1u | 0x10u);
    const uint32_t group = 2 * 24 + 1;
    for (uint64_t b = 0; b < 2; ++b) {
        const std::vector<uint8_t> block = kr7test::take_block(rig.source);
        // The first two groups and the last show the step between groups and the block's end.
        // Frames count on over blocks: the last instant of block 1 is 8192 + 8184 + 7 = 16383.
        ASSERT_EQ(block.size(), 1024 * group + 16);
        // Groups of eight instants of both channels as captured, then a zero tacho byte.
        for (const uint32_t g : {0u, 1u, 1023u}) {
            const uint8_t* p = block.data() + g * group;
            for (uint32_t k = 0; k < 8; ++k) {
                const uint64_t frame = b * 8192 + g * 8 + k;
                ASSERT_EQ(kr7test::sample24(p + 6 * k), pattern(frame, 0)) << frame;
                ASSERT_EQ(kr7test::sample24(p + 6 * k + 3), pattern(frame, 1)) << frame;
            }
            EXPECT_EQ(p[48], 0);
        }
        // The header follows the groups: signature, block number, check byte.
        const uint8_t* head = block.data() + 1024 * group;
        EXPECT_EQ(std::string(head, head + 3), "KR7");
        EXPECT_EQ(head[3], b);
        uint8_t check = 0;
        for (int i = 0; i < 15; ++i)
            check ^= head[i];
        EXPECT_EQ(head[15], check);
    }
    rig.source.StopTransfer();
}

TEST(SignalSourceMic, BlockNumbersWrapAndStopResetsAndClosesOnce)
{
    MicRig rig;
    ASSERT_TRUE(rig.Start({true}));
    // One channel makes groups of 25 bytes, so the header starts at 1024 * 25 and its byte 3 is
    // the block number. Blocks 256 and 257 must show 0 and 1.
    for (int b = 0; b < 258; ++b)
        ASSERT_EQ(kr7test::take_block(rig.source)[1024 * 25 + 3], static_cast<uint8_t>(b)) << b;
    rig.source.StopTransfer();
    // A second stop must find nothing left to do, or the counts below would be 2.
    rig.source.StopReading();
    EXPECT_EQ(rig.input.opens, 1);
    EXPECT_EQ(rig.input.resets, 1);
    EXPECT_EQ(rig.input.closes, 1);
    EXPECT_EQ(rig.log.Count("stop transfer"), 1);
}

TEST(SignalSourceMic, WithoutChannelsTheOpenFailsAndNothingIsRead)
{
    MicRig rig;
    // The start still succeeds, because the open fails only once capturing begins. An input that
    // never opened must not be closed either.
    ASSERT_TRUE(rig.Start({}));
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(rig.source.GetBlock(block, length));
    EXPECT_EQ(rig.log.Count("Mic error: open (format not supported)"), 1);
    EXPECT_EQ(rig.input.closes, 0);
}

TEST(SignalSourceMic, AFailedCaptureReportsErrorFourteen)
{
    MicRig rig;
    // Set before the start, so that the first read already fails.
    rig.input.readError = 9;
    ASSERT_TRUE(rig.Start({true}));
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(rig.source.GetBlock(block, length));
    EXPECT_EQ(rig.status.GetErrorCode(), SignalSourceMic::kReadError);
    EXPECT_EQ(rig.log.Count("Mic error: reading data add buffer (error decode error (UNKNOWN))"), 1);
}

TEST(SignalSourceMic, AFullRingEndsCapturingInsteadOfWaiting)
{
    MicRig rig;
    ASSERT_TRUE(rig.Start({true}));
    // Nothing is taken while the input fills the ring (about 100 MB); then
    // the capture ends by itself, so the ring drains to its end instead of
    // being refilled as blocks are taken.
    const uint32_t blockLength = 1024 * 25 + 16;
    // 100000000 / 25616 gives 3903 whole blocks.
    const uint32_t ringBlocks = 100000000 / blockLength;
    // A waiting capture would stay alive until stopped; the bound only keeps
    // such a fault from hanging the run.
    for (int i = 0; i < 60000 && rig.source.IsThreadAlive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(rig.source.IsThreadAlive());
    EXPECT_EQ(rig.log.Count("input buffer full"), 1);
    uint32_t taken = 0;
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    // The bound of two ringfuls ends the loop if the capture were still refilling the ring.
    while (taken <= 2 * ringBlocks && rig.source.GetBlock(block, length)) {
        ASSERT_EQ(length, blockLength);
        ++taken;
    }
    // One ringful (its few spare slots included), never more.
    EXPECT_GE(taken, ringBlocks);
    EXPECT_LE(taken, ringBlocks + 3);
    // The capture has reset and closed its input by itself, with no StopTransfer in this test.
    EXPECT_EQ(rig.input.resets, 1);
    EXPECT_EQ(rig.input.closes, 1);
}

TEST(SignalSourceMic, DeliversRatesThatDivide65536ByTwosAndThrees)
{
    SignalSourceMic source;
    struct {
        int32_t rate;
        bool ok;
    } const cases[] = {{65536, true}, {32768, true},  {256, true},    {0, false},
                       {-2, false},   {65537, false}, {13107, false}, {131072, false}};
    for (const auto& c : cases)
        EXPECT_EQ(source.CanDeliverSampleRate(c.rate), c.ok) << c.rate;
    // Only 65536 counts as supported directly, while lower rates such as 32768 are merely
    // deliverable. The two queries must not be swapped.
    EXPECT_TRUE(source.IsSampleRateSupported(65536));
    EXPECT_FALSE(source.IsSampleRateSupported(32768));
    EXPECT_FALSE(source.IsUnpaced());
}

} // namespace
