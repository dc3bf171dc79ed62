#include "engine/recordprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <time.h>
#include <vector>

#include "core/base/helpers.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/winerror.h"
#include "tests/engine/recordinput_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/save_faults.h"

using namespace k7700;
using kr7test::FakeRecordInput;

namespace
{

// A recorder folder with one open record the processor writes into.
struct RecordFixture {
    RecordFixture()
    {
        EXPECT_EQ(ProjectRecorder::CreateRecordDir(dir(), L"rec"), 0);
        EXPECT_EQ(recorder.Open(dir(), L"rec"), 0);
        source.acOn[0] = source.acOn[1] = true;
        source.sampleRate = 1024;
    }
    std::wstring dir() const { return tmp.path().wstring(); }
    std::string Data() const { return kr7test::read_bytes(tmp / "rec" / "data"); }
    std::vector<float> Preview() const
    {
        const std::string bytes = kr7test::read_bytes(tmp / "rec" / "preview");
        std::vector<float> values(bytes.size() / sizeof(float));
        if (!values.empty()) // an empty vector's data may be null
            std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
        return values;
    }
    bool Init()
    {
        writer.SetRecorder(&recorder);
        return writer.Init(&buffer, &input, source, settings);
    }
    // Runs blocks 0 … count-1 of the input through the writer.
    void Run(int count)
    {
        for (int i = 0; i < count; ++i) {
            input.SetBlock(input.block + 1);
            writer.ProcessBlock(input.GetBlockTime(), 60);
        }
    }
    // The block index that raw block `n` of "data" carries in its samples.
    int BlockInData(size_t n) const
    {
        const std::string data = Data();
        const size_t offset = n * writer.BlockSize();
        if (offset + 3 > data.size())
            return -1;
        return FakeRecordInput::Decode(reinterpret_cast<const uint8_t*>(data.data()) + offset);
    }

    kr7test::TempDir tmp;
    ProjectRecorder recorder;
    DataBufferRecord buffer;
    FakeRecordInput input;
    SignalSourceSettings source;
    RecordSettings settings;
    RecordProcessor writer;
};

} // namespace

TEST(RecordProcessor, FreeRunWritesEveryBlockInTheRawLayout)
{
    RecordFixture f;
    f.input.marks[9] = 1; // frame 1, instant 1
    ASSERT_TRUE(f.Init());
    f.Run(3);
    ASSERT_TRUE(f.writer.IsTriggered());

    // Two channels of 16 frames: 16 × (2 × 24 + 1) bytes and the block header.
    const uint32_t size = 16 * 49 + 16;
    ASSERT_EQ(f.writer.BlockSize(), size);
    const std::string data = f.Data();
    ASSERT_EQ(data.size(), 3 * size);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(f.BlockInData(size_t(n)), n + 1);
    const auto* block = reinterpret_cast<const uint8_t*>(data.data());
    // Channel 1 follows channel 0 at every instant.
    EXPECT_EQ(FakeRecordInput::Decode(block + 3), 1 + 1000);
    EXPECT_EQ(block[48], 0);      // status of frame 0
    EXPECT_EQ(block[49 + 48], 2); // frame 1: the mark of instant 1
    const uint8_t* header = block + 16 * 49;
    EXPECT_EQ(header[1], 0xA5); // the module's header bytes are kept
    EXPECT_EQ(header[3], 0);    // the record's own sequence number
    EXPECT_EQ(header[15], XorChecksum(header, 15));
    EXPECT_EQ(block[size + 16 * 49 + 3], 1);

    // The record starts with the first block; one preview point per block:
    // the minimum and maximum of each channel.
    ProjectRecorder back;
    ASSERT_EQ(back.Open(f.dir(), L"rec"), 0);
    EXPECT_EQ(sys::filetime_to_u64(back.GetStartTime()), FakeRecordInput::TimeOf(1));
    EXPECT_EQ(back.GetInfo().header.groups, 16u);
    EXPECT_EQ(back.GetBlockCount(), 3u);
    const std::vector<float> preview = f.Preview();
    ASSERT_EQ(preview.size(), 3u * 4u);
    EXPECT_EQ(preview[0], 1.0f);
    EXPECT_EQ(preview[1], 1.0f + 127 * 0.001f);
    EXPECT_FLOAT_EQ(preview[2], 1001.0f);

    std::lock_guard guard(f.buffer.GetLock());
    EXPECT_TRUE(f.buffer.live.hasData);
    EXPECT_FALSE(f.buffer.live.waitingForTrigger);
    EXPECT_EQ(f.buffer.live.recordedTime, 3 * 1'250'000);
    EXPECT_TRUE(f.buffer.live.finished); // no length limit: every block is a whole result
    EXPECT_EQ(f.buffer.live.ac[1].channel, 1);
    EXPECT_DOUBLE_EQ(f.buffer.live.ac[1].maximum, 3 + 1000 + 127 * 0.001);
}

// The calling thread's CPU time in 100-ns ticks.
int64_t RecordTestThreadCpu()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 10'000'000 + t.tv_nsec / 100;
}

TEST(RecordProcessor, LiveValuesCarryTheWritersOwnCpuTime)
{
    RecordFixture f;
    ASSERT_TRUE(f.Init());
    const int64_t before = RecordTestThreadCpu();
    f.Run(3);
    int64_t blocks = 0;
    {
        std::lock_guard guard(f.buffer.GetLock());
        blocks = f.buffer.live.writerCpuTime;
    }
    // Busy time of the same thread outside the writer is not its time.
    const int64_t busyEnd = RecordTestThreadCpu() + 200'000;
    volatile uint64_t spin = 0;
    while (RecordTestThreadCpu() < busyEnd)
        spin = spin + 1;
    f.writer.WriteTail();
    const int64_t spent = RecordTestThreadCpu() - before;
    std::lock_guard guard(f.buffer.GetLock());
    const int64_t total = f.buffer.live.writerCpuTime;
    EXPECT_GT(blocks, 0);
    EXPECT_GT(total, blocks); // the tail's own save counts too
    EXPECT_LE(total, spent - 200'000);
}

TEST(RecordProcessor, PretriggerKeepsTheBlocksBeforeTheTrigger)
{
    struct Case {
        float pretriggerSeconds; // 0.125 s per block
        int triggerBlock;
        std::vector<int> expected; // blocks in "data" after the trigger block
        int pretriggerBlocks;      // before the trigger block's time
    };
    const Case cases[] = {
        {0.25f, 5, {3, 4, 5, 6}, 2},
        {1.0f, 3, {1, 2, 3, 4}, 2}, // longer than the time before the trigger
        {0.1f, 2, {2, 3}, 0},       // shorter than a block: no pretrigger
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pretriggerSeconds);
        RecordFixture f;
        f.settings.startOfRecording = k7700::KR7_REC_TRIGGER_EXTERNAL;
        f.settings.pretrigger = c.pretriggerSeconds / 60.0f;
        f.settings.pretriggerTimeUnit = 1;
        f.input.inputMarkAtBlock = c.triggerBlock;
        ASSERT_TRUE(f.Init());
        f.Run(c.triggerBlock - 1);
        EXPECT_FALSE(f.writer.IsTriggered());
        {
            std::lock_guard guard(f.buffer.GetLock());
            EXPECT_TRUE(f.buffer.live.waitingForTrigger);
        }
        f.Run(2);
        std::vector<int> blocks;
        for (size_t n = 0; f.BlockInData(n) >= 0; ++n)
            blocks.push_back(f.BlockInData(n));
        EXPECT_EQ(blocks, c.expected);
        EXPECT_EQ(f.Preview().size(), c.expected.size() * 4);
        ProjectRecorder back;
        ASSERT_EQ(back.Open(f.dir(), L"rec"), 0);
        EXPECT_EQ(sys::filetime_to_u64(back.GetStartTime()),
                  FakeRecordInput::TimeOf(c.triggerBlock) - uint64_t(c.pretriggerBlocks) * 1'250'000);
    }
}

TEST(RecordProcessor, AmplitudeTriggerStartsAtTheBlockThatCrossesTheLevel)
{
    RecordFixture f;
    f.settings.startOfRecording = k7700::KR7_REC_TRIGGER_AMPLITUDE;
    f.settings.triggerChannel = 1;
    f.settings.triggerLevel = 1003.05f; // channel 1 reaches it inside block 3
    ASSERT_TRUE(f.Init());
    f.Run(4);
    EXPECT_EQ(f.BlockInData(0), 3);
    EXPECT_EQ(f.BlockInData(1), 4);
    EXPECT_EQ(f.BlockInData(2), -1);
}

TEST(RecordProcessor, LengthLimitCountsThePretriggerAndEndsTheRecord)
{
    RecordFixture f;
    f.settings.length = 1.0f; // one minute: 480 blocks of 0.125 s
    f.settings.startOfRecording = k7700::KR7_REC_TRIGGER_EXTERNAL;
    f.settings.pretrigger = 0.25f / 60.0f; // a quarter of a second
    f.settings.pretriggerTimeUnit = 1;
    f.input.inputMarkAtBlock = 4;
    ASSERT_TRUE(f.Init());
    f.Run(3);
    {
        std::lock_guard guard(f.buffer.GetLock());
        EXPECT_FALSE(f.buffer.live.finished); // a set length: finished only at its end
    }
    f.Run(600);
    EXPECT_TRUE(f.writer.IsFinished());
    EXPECT_EQ(f.Data().size(), size_t(480) * f.writer.BlockSize());
    EXPECT_EQ(f.BlockInData(0), 2);
    EXPECT_EQ(f.BlockInData(479), 481);
    std::lock_guard guard(f.buffer.GetLock());
    EXPECT_TRUE(f.buffer.live.finished);
    EXPECT_EQ(f.buffer.live.recordedTime, 600'000'000);
}

TEST(RecordProcessor, AFailedWriteEndsTheRecording)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no full device";
    RecordFixture f;
    f.settings.length = 1.0f;
    // A full disc: "data" is the device that takes nothing.
    std::filesystem::create_symlink("/dev/full", f.tmp / "rec" / "data");
    ASSERT_TRUE(f.Init());
    sys::SetLastError(sys::ERROR_FILE_NOT_FOUND); // what a look for a missing file leaves
    f.Run(3);
    EXPECT_TRUE(f.writer.HasWriteError());
    EXPECT_TRUE(f.writer.IsFinished());
    EXPECT_TRUE(f.Preview().empty()); // nothing written after the failed block
    std::lock_guard guard(f.buffer.GetLock());
    EXPECT_TRUE(f.buffer.live.finished);
    EXPECT_TRUE(f.buffer.live.writeError);                          // the page says why the recording ended
    EXPECT_EQ(f.buffer.live.writeErrorCause, sys::ERROR_DISK_FULL); // and what the write met
    EXPECT_EQ(f.buffer.live.recordedTime, 1'250'000);               // no block after the failing one
}

TEST(RecordProcessor, ATailThatCannotBeWrittenIsAWriteError)
{
    RecordFixture f;
    ASSERT_TRUE(f.Init());
    f.Run(2);
    ASSERT_FALSE(f.writer.HasWriteError());
    {
        kr7test::FullDisc full(0);
        sys::SetLastError(sys::ERROR_SUCCESS);
        f.writer.WriteTail();
    }
    EXPECT_TRUE(f.writer.HasWriteError());
    std::lock_guard guard(f.buffer.GetLock());
    EXPECT_TRUE(f.buffer.live.writeError);
    EXPECT_EQ(f.buffer.live.writeErrorCause, sys::ERROR_DISK_FULL);
}

TEST(RecordProcessor, ASecondPreparationMarksItsFirstBlockInvalid)
{
    RecordFixture f;
    ASSERT_TRUE(f.Init());
    f.Run(2);
    ASSERT_TRUE(f.Init());
    f.Run(2);
    const std::string data = f.Data();
    ASSERT_EQ(data.size(), 4 * f.writer.BlockSize());
    auto header = [&](int n) {
        return reinterpret_cast<const uint8_t*>(data.data()) + (n + 1) * f.writer.BlockSize() - 16;
    };
    EXPECT_EQ(header(1)[3], 1);
    EXPECT_EQ(header(1)[0], 0x11);
    EXPECT_EQ(header(2)[0], 0);    // invalid
    EXPECT_EQ(header(2)[3], 0);    // the sequence starts again
    EXPECT_EQ(header(3)[0], 0x11); // valid again
    EXPECT_EQ(header(3)[3], 0);
}

TEST(RecordProcessor, TailCarriesEveryStickyFlagOfTheRecordedChannels)
{
    RecordFixture f;
    f.source.dcOn[2] = true;
    f.source.tachoOn = true;
    f.input.header.sensorTypes[2].sensitivity = 10.0f;
    ASSERT_TRUE(f.Init());
    f.input.overload[1] = true;
    f.input.icpError[0] = true;
    f.input.dcOverload[2] = true;
    f.input.overload[3] = true; // not recorded
    f.Run(1);
    f.input.overload[1] = f.input.icpError[0] = f.input.dcOverload[2] = false;
    f.Run(1);
    {
        std::lock_guard guard(f.buffer.GetLock());
        EXPECT_FALSE(f.buffer.live.ac[1].overload);
        EXPECT_TRUE(f.buffer.live.ac[1].overloadSticky);
        EXPECT_EQ(f.buffer.live.dc[2].span, 10.0);
        EXPECT_EQ(f.buffer.live.speed, 25.0);
    }
    // Preview: speed, the DC value, then each channel's minimum and maximum.
    const std::vector<float> preview = f.Preview();
    ASSERT_EQ(preview.size(), 2u * 6u);
    EXPECT_EQ(preview[0], 25.0f);
    EXPECT_EQ(preview[1], 2.5f);
    f.writer.WriteTail();
    const RecordTail tail = RecordTail::ReadFile((f.tmp / "rec" / "tail").wstring());
    RecordTail expected = RecordTail::Default();
    expected.flags[3][0] = true;
    expected.flags[4][1] = true;
    expected.flags[5][2] = true;
    EXPECT_EQ(tail, expected);
}

// A channel wired from another instrument's channel is written into the
// record with the values derived from that channel (as the record's readers
// take it, without the source's own sensitivity, ICP or paired DC sensor);
// a sensor of the channel's own stays as it is.
TEST(RecordProcessor, TheHeaderCarriesTheDerivedValuesOfAWiredChannel)
{
    RecordFixture f;
    Sensor& wired = f.input.header.sensors[1];
    wired.sourceType = kSourceTypeDevice;
    wired.sourceChannel = 3; // a pressure channel: Pa, sensitivity 1
    wired.icp = true;
    wired.sensitivity = 50.0f;
    wired.option = 1;
    f.input.header.sensors[0].icp = true;
    f.input.header.sensors[0].sensitivity = 10.0f;
    ASSERT_TRUE(f.Init());
    f.Run(1);
    ProjectRecorder back;
    ASSERT_EQ(back.Open(f.dir(), L"rec"), 0);
    const Sensor& stored = back.GetInfo().header.sensors[1];
    EXPECT_FALSE(stored.icp);
    EXPECT_EQ(stored.option, 255);
    EXPECT_EQ(stored.sensitivity, 1.0f);
    EXPECT_TRUE(stored.unit == units::Pa);
    const Sensor& own = back.GetInfo().header.sensors[0];
    EXPECT_TRUE(own.icp);
    EXPECT_EQ(own.sensitivity, 10.0f);
}

// The raw layout byte by byte: per instant each channel's count in three
// bytes, least significant first, per eight instants the status byte of
// their marks. Every channel count and frame count, marks that end inside
// a frame or are missing, and a buffer that ends right behind the frames
// (nothing past them may be touched then).
TEST(RecordFrames, PackedFramesAreTheRawLayoutForEveryChannelCount)
{
    const int32_t extremes[] = {8388607, -8388607, -1, 0, 1, 0x123456, -0x654321, 0x7F0080};
    const struct Case {
        int32_t channels;
        uint32_t frames;
        int32_t markCount; // -1: no marks
        size_t slack;      // bytes behind the frames
    } cases[] = {{4, 16, 128, 16}, {4, 16, 128, 0}, {4, 1, 8, 0},  {4, 3, 13, 2},  {4, 5, 0, 3},
                 {3, 16, 128, 16}, {2, 9, 50, 0},   {1, 7, -1, 0}, {0, 4, 32, 16}, {4, 2, -1, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.frames << " frames, marks "
                                        << c.markCount << ", slack " << c.slack);
        const uint32_t instants = c.frames * 8;
        std::vector<std::vector<int32_t>> values(size_t(c.channels), std::vector<int32_t>(instants));
        std::vector<const int32_t*> counts;
        for (int32_t k = 0; k < c.channels; ++k) {
            for (uint32_t i = 0; i < instants; ++i)
                values[size_t(k)][i] = i < 8 ? extremes[(i + uint32_t(k)) % 8]
                                             : int32_t(i * 2654435761u >> 9) - 4194304 + 1000 * k;
            counts.push_back(values[size_t(k)].data());
        }
        std::vector<uint8_t> marks(instants + 8, 0);
        for (uint32_t i = 0; i < marks.size(); ++i)
            marks[i] = (i * 7 + 3) % 5 == 0 ? uint8_t(i % 3 == 0 ? 1 : i % 3 == 1 ? 0x80 : 0xFF) : uint8_t(0);
        marks[instants] = marks[instants - 1] = 1; // at and before the count's end

        const size_t frameBytes = 24 * size_t(c.channels) + 1;
        std::vector<uint8_t> expected(c.frames * frameBytes + c.slack, 0xEE);
        uint8_t* e = expected.data();
        for (uint32_t f = 0; f < c.frames; ++f) {
            uint8_t status = 0;
            for (uint32_t i = f * 8; i < f * 8 + 8; ++i) {
                for (int32_t k = 0; k < c.channels; ++k) {
                    const auto u = static_cast<uint32_t>(values[size_t(k)][i]);
                    *e++ = uint8_t(u);
                    *e++ = uint8_t(u >> 8);
                    *e++ = uint8_t(u >> 16);
                }
                if (c.markCount >= 0 && int32_t(i) < c.markCount && marks[i] != 0)
                    status |= uint8_t(1u << (i % 8));
            }
            *e++ = status;
        }
        std::vector<uint8_t> block(expected.size(), 0xEE);
        pack_record_frames(counts.data(), c.channels, c.frames, c.markCount >= 0 ? marks.data() : nullptr,
                           std::max(c.markCount, 0), block.data(), c.frames * frameBytes + c.slack);
        const size_t frames = c.frames * frameBytes;
        EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + long(frames)),
                  std::vector<uint8_t>(expected.begin(), expected.begin() + long(frames)));
        // Within three bytes behind the frames anything; beyond them nothing.
        for (size_t i = frames + 3; i < block.size(); ++i)
            EXPECT_EQ(block[i], 0xEE) << i;
        if (c.slack == 0) {
            EXPECT_EQ(block.size(), frames);
        }
    }
}

// The live display's lowest and highest of a block, as std::minmax_element
// gives them to the bit: the first lowest and the last highest, so a zero
// of either sign and NaNs come out as it finds them, in the vector part and
// in the values after it.
TEST(RecordFrames, CopyMinMaxGivesWhatMinmaxElementGives)
{
    const double nan = std::nan("");
    std::vector<double> ramp(37);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = std::sin(double(i) * 0.7) * 3.0 + 0.25;
    std::vector<double> tailLow = ramp;
    tailLow.back() = -100.0; // the lowest after the last whole four
    std::vector<double> tailHigh(ramp.begin(), ramp.begin() + 34);
    tailHigh[33] = 100.0;
    const std::vector<std::vector<double>> cases = {
        {1.5},
        {2.0, -3.0, 4.0},
        {3.0, 1.0, 2.0, 5.0},
        ramp,
        tailLow,
        tailHigh,
        // The lowest zero is the first one, the highest zero the last one,
        // wherever the four lanes met them.
        {0.0, -0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0},
        {5.0, -0.0, 6.0, 7.0, 0.0, 8.0, 9.0, 10.0},
        {0.0, -0.0, -1.0, -2.0, -3.0, -4.0, -5.0, -6.0},
        {-5.0, -4.0, -3.0, -2.0, -1.0, -0.0, 0.0, -0.0},
        {-5.0, -4.0, -3.0, -2.0, 0.0, -1.0, -0.0, -2.0, 0.0},
        {1.0, 2.0, nan, 3.0, -1.0, 4.0, 0.5, 2.0},
        {nan, 2.0, 1.0, 3.0, 4.0, 5.0, 6.0, 7.0},
        {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, nan},
        {7.0, 7.0, 7.0, 7.0, 7.0, 7.0, 7.0, 7.0},
    };
    const auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        const std::vector<double>& values = cases[n];
        std::vector<double> copy(values.size(), 42.0);
        double lowest = 0.5;
        double highest = 0.5;
        copy_min_max(values.data(), values.size(), copy.data(), lowest, highest);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        EXPECT_EQ(bits(lowest), bits(*low));
        EXPECT_EQ(bits(highest), bits(*high));
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(bits(copy[i]), bits(values[i])) << i;
    }
}
