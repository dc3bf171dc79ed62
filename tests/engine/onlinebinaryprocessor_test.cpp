#include "engine/onlinebinaryprocessor.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/base/recordstatus.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "tests/support/mainlog_capture.h"

using namespace k7700;

namespace
{

constexpr uint64_t kStart = 133000000000000000ull;
constexpr uint64_t kSecond = 10000000ull;

std::unique_ptr<DataBuffer> binary_buffer(int32_t id, uint8_t input)
{
    MeasItem item;
    item.id = id;
    item.name = L"door";
    item.typeParam.SetType(DT_BINARY_INPUT, 0, true);
    item.typeParam.SetChannel(&input);
    return std::unique_ptr<DataBuffer>(DataBuffer::Create(&item, nullptr));
}

uint8_t state_of(DataBuffer& buffer)
{
    return dynamic_cast<DataBufferBinary&>(buffer).state;
}

// A processor on input 2 of a buffer, logging into the main log, with a
// clock the test moves.
struct BinaryFixture {
    BinaryFixture()
    {
        EXPECT_EQ(processor.Init(buffer.get()), OnlineBinaryDataProcessor::kInitOk);
        processor.SetLog(&MainLog);
    }
    // One sample at second `s` of the test's clock.
    void Sample(uint32_t inputs, uint64_t s)
    {
        now = kStart + s * kSecond;
        processor.Process(inputs, sys::u64_to_filetime(now), -60);
    }
    uint32_t Status() { return buffer->header.status; }

    MainLogCapture log;
    uint64_t now = kStart;
    std::unique_ptr<DataBuffer> buffer = binary_buffer(7, 2);
    OnlineBinaryDataProcessor processor{[this] { return now; }};
};

} // namespace

TEST(OnlineBinaryDataProcessor, OnlyBinaryInputsOfTheBoardsAreBound)
{
    struct Case {
        const char* name;
        std::unique_ptr<DataBuffer> buffer;
        int32_t code;
    };
    MeasItem overall;
    overall.id = 3;
    overall.typeParam.SetType(DT_WIDEBAND, 0, true);
    Case cases[] = {
        {"input 0", binary_buffer(1, 0), OnlineBinaryDataProcessor::kInitOk},
        {"input 7", binary_buffer(1, 7), OnlineBinaryDataProcessor::kInitOk},
        {"input 8", binary_buffer(1, 8), OnlineBinaryDataProcessor::kInitMeasSettings},
        {"an overall value", std::unique_ptr<DataBuffer>(DataBuffer::Create(&overall, nullptr)),
         OnlineBinaryDataProcessor::kInitMeasSettings},
        {"no buffer", nullptr, OnlineBinaryDataProcessor::kInitMeasSettings},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineBinaryDataProcessor processor;
        EXPECT_EQ(processor.Init(c.buffer.get()), c.code);
        EXPECT_EQ(processor.Buffer(), c.code == 0 ? c.buffer.get() : nullptr);
    }
}

// Each sample is a one-value reading of the input's bit, stamped with the
// sample's time and bias; the first reading after the start (which counts
// as held back) is marked in byte 81.
TEST(OnlineBinaryDataProcessor, EachSampleIsAReadingOfItsInputBit)
{
    BinaryFixture f;
    struct Step {
        uint32_t inputs;
        uint8_t state;
        uint8_t firstAfterHold;
    };
    const Step steps[] = {{0x4, 1, 1}, {0x3, 0, 0}, {0xFFFF4, 1, 0}, {0x0, 0, 0}};
    uint64_t second = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.inputs);
        f.Sample(step.inputs, ++second);
        EXPECT_EQ(state_of(*f.buffer), step.state);
        const DataRecordHeader h = f.buffer->header;
        EXPECT_EQ(uint32_t{h.cellId}, 7u);
        EXPECT_EQ(sys::filetime_to_u64(h.time), f.now);
        EXPECT_EQ(sys::filetime_to_u64(h.firstTime), f.now);
        EXPECT_EQ(static_cast<int32_t>(h.proc95), -60);
        EXPECT_EQ(uint32_t{h.valueCount}, 1u);
        EXPECT_EQ(uint32_t{h.payloadSize}, 1u);
        EXPECT_EQ(uint32_t{h.speedSource}, 13u);
        EXPECT_EQ(uint32_t{h.status}, 0u);
        EXPECT_EQ(h.proc81, step.firstAfterHold);
    }
    EXPECT_EQ(f.buffer->commitCount, 4u);
    // Without a control button every sample is logged as started.
    EXPECT_EQ(f.log.Count("; started"), 4);
    // Without a cell no online state is kept.
    EXPECT_EQ(f.processor.LastState(), 2);
}

// The threshold measurement holds a reading back with its condition bits;
// one in error passes it with 0x400000.
TEST(OnlineBinaryDataProcessor, TheThresholdBufferBlocksWithItsConditionBits)
{
    struct Case {
        uint32_t thresholdStatus;
        uint32_t status;
        bool blocked;
    };
    const Case cases[] = {
        {0, 0, false},
        {kStatusNoTrigger, kStatusNoTrigger, true},
        {kStatusMachineNotRunning | kStatusIcpErrors, kStatusMachineNotRunning, true},
        {kStatusStreamError, kStatusControlCellError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thresholdStatus);
        BinaryFixture f;
        std::unique_ptr<DataBuffer> threshold = binary_buffer(8, 0);
        threshold->header.status = c.thresholdStatus;
        ASSERT_TRUE(f.buffer->SetStatusSource(threshold.get()));
        f.Sample(0x4, 1);
        EXPECT_EQ(f.Status(), c.status);
        EXPECT_EQ(state_of(*f.buffer), 1); // the state is kept all the same
        EXPECT_EQ(f.log.Count("blocked by treshold id"), c.blocked ? 1 : 0);
        f.buffer->SetStatusSource(nullptr);
    }
}

// With a control button a reading passes only on a one-reading button (for
// one sample) or while an all-readings button of its mask lasts.
TEST(OnlineBinaryDataProcessor, AControlButtonHoldsReadingsBackUntilPressed)
{
    BinaryFixture f;
    f.processor.SetControlButton(0x2);
    f.Sample(0x4, 1);
    EXPECT_EQ(f.Status(), kStatusBlockedByControl);
    EXPECT_EQ(f.log.Count("blocked by control button"), 1);

    f.processor.OnOneReadingButton();
    f.Sample(0x4, 2);
    EXPECT_EQ(f.Status(), 0u);
    f.Sample(0x4, 3);
    EXPECT_EQ(f.Status(), kStatusBlockedByControl);

    // A button of another mask does not count.
    f.processor.OnAllReadingsButton(0x1, kStart + 100 * kSecond);
    f.Sample(0x4, 4);
    EXPECT_EQ(f.Status(), kStatusBlockedByControl);

    f.processor.OnAllReadingsButton(0x3, kStart + 10 * kSecond);
    EXPECT_EQ(f.log.Count("all readings button 3 (until 20"), 1);
    for (uint64_t s : {5u, 10u}) {
        f.Sample(0x4, s);
        EXPECT_EQ(f.Status(), 0u) << s;
    }
    EXPECT_EQ(f.processor.OnAllReadingsButtonTimeout(), 0x3u);
    f.Sample(0x4, 11);
    EXPECT_EQ(f.Status(), kStatusBlockedByControl);
    EXPECT_EQ(f.log.Count("all readings button timeout"), 1);
    EXPECT_EQ(f.processor.OnAllReadingsButtonTimeout(), 0u);
    EXPECT_EQ(f.log.Count("; started"), 0);
}

TEST(OnlineBinaryDataProcessor, WithoutAControlButtonTheAllReadingsButtonIsIgnored)
{
    BinaryFixture f;
    f.processor.OnAllReadingsButton(0x1, kStart + 100 * kSecond);
    EXPECT_EQ(f.processor.OnAllReadingsButtonTimeout(), 0u);
    EXPECT_EQ(f.log.Count("all readings button"), 0);
}
