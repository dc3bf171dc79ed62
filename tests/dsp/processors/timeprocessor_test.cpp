#include "dsp/processors/timeprocessor.h"

#include "arrayinputs.h"
#include "blockfeeding.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace SignalAnalysis;

namespace
{

CellSettings time_cell(int length, int averages = 1)
{
    CellSettings cell;
    cell.dataType = 2;
    cell.sampleRate = 100.0;
    cell.valueCount = length;
    cell.averages = averages;
    cell.scale = 2.0;
    cell.triggerType = 2; // tacho: averaged records need a trigger
    return cell;
}

// 3000 samples of a sawtooth with a mark now and then.
void sawtooth_with_marks(std::vector<double>& x, std::vector<uint8_t>& marks)
{
    x.resize(3000);
    marks.assign(x.size(), 0);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = double(i % 97) - 40.0;
        marks[i] = i % 151 == 3;
    }
}

// A module hub with the module's speed.
struct SpeedHub : ArrayInputs {
    const double* GetModulSpeed() override { return &speed; }
    double speed = 0.0;
};

} // namespace

TEST(TimeProcessor, StoresScaledSamplesWithTheirMarks)
{
    RecordingOutput out;
    DataProcessorTime p(time_cell(4));
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    const double x[] = {1, -2, 3, 4, 99};
    const uint8_t marks[] = {0, 1, 0, 0, 0};
    p.ProcessBlock(x, marks, 5);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(out.readings[0].record, (std::vector<double>{2, -4, 6, 8}));
    EXPECT_EQ(out.readings[0].marks, (std::vector<uint8_t>{0, 1, 0, 0}));
    EXPECT_TRUE(out.readings[0].complete);
    EXPECT_DOUBLE_EQ(p.Rms(), std::sqrt((4 + 16 + 36 + 64) / 4.0));
}

TEST(TimeProcessor, AveragedRecordsStartOnMarksAndCompleteAtTheCount)
{
    // Four averages, free running: each record waits for a trigger mark;
    // the fourth completes the mean; the next reading starts a new one.
    RecordingOutput out;
    CellSettings cell = time_cell(2, 4);
    cell.readings = 2;
    DataProcessorTime p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    for (double v : {1.0, 2.0, 3.0, 6.0, 100.0}) {
        const double x[] = {-7.0, v, v};
        const uint8_t marks[] = {0, 1, 0};
        p.ProcessBlock(x, marks, 3);
    }
    ASSERT_EQ(out.readings.size(), 5u);
    EXPECT_FALSE(out.readings[2].complete);
    EXPECT_TRUE(out.readings[3].complete);
    EXPECT_EQ(out.readings[3].header.averagesDone, 4);
    EXPECT_EQ(out.readings[3].record, (std::vector<double>{6.0, 6.0})); // mean of 2, 4, 6, 12
    EXPECT_EQ(out.readings[4].record, (std::vector<double>{200.0, 200.0}));
    EXPECT_EQ(out.readings[4].header.averagesDone, 1);
}

// The reading ends with its status and the module's speed at its end, not
// the one at its start.
TEST(TimeProcessor, MissingTriggerEndsTheReadingWithItsStatus)
{
    RecordingOutput out;
    SpeedHub hub;
    hub.speed = 10.0;
    DataProcessorTime p(time_cell(2, 2));
    p.SetInputs(&hub);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    hub.speed = 25.0;
    const std::vector<double> x(101, 1.0); // one second at 100 S/s, no mark
    p.ProcessBlock(x.data(), nullptr, int(x.size()));
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_TRUE(out.readings[0].header.status & kStatusNoTrigger);
    EXPECT_EQ(out.readings[0].header.speed, 25.0);
    EXPECT_TRUE(p.IsDone());
}

TEST(TimeProcessor, PreTriggerKeepsSamplesBeforeTheMark)
{
    RecordingOutput out;
    CellSettings cell = time_cell(4);
    cell.freeRunning = false;
    cell.triggerPosition = 50;
    DataProcessorTime p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    const double x[] = {1, 2, 3, 4, 5, 6, 7};
    const uint8_t marks[] = {0, 0, 0, 1, 0, 0, 0};
    p.ProcessBlock(x, marks, 7);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(out.readings[0].record, (std::vector<double>{4, 6, 8, 10}));
    EXPECT_EQ(out.readings[0].header.triggerOffset, 2);
}

namespace
{

CellSettings revolutions_cell(int revolutions, int length = 100)
{
    CellSettings cell = time_cell(length);
    cell.speedControlled = true;
    cell.revolutions = revolutions;
    cell.lowestSpeed = 10.0; // a mark is due within 10 samples
    return cell;
}

// n samples 0, 1, 2 … with a mark every `period` samples from `first` on.
void tacho(int n, int first, int period, std::vector<double>& x, std::vector<uint8_t>& marks)
{
    x.resize(size_t(n));
    marks.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = i;
        if (i >= first && (i - first) % period == 0)
            marks[size_t(i)] = 1;
    }
}

} // namespace

TEST(TimeProcessorRevolutions, StoresFromTheFirstMarkToTheRthMarkAfterIt)
{
    RecordingOutput out;
    DataProcessorTimeSpeedControled p(revolutions_cell(4));
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    std::vector<double> x;
    std::vector<uint8_t> marks;
    tacho(60, 3, 8, x, marks); // marks at 3, 11, 19, 27, 35, 43 …
    p.ProcessBlock(x.data(), marks.data(), 60);
    ASSERT_EQ(out.readings.size(), 1u);
    const StoredReading& r = out.readings[0];
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.header.valueCount, 33); // samples 3 … 35
    ASSERT_EQ(r.record.size(), 33u);
    EXPECT_EQ(r.record.front(), 3.0 * 2.0);
    EXPECT_EQ(r.record.back(), 35.0 * 2.0);
    EXPECT_EQ(r.marks.front(), 1);
    EXPECT_EQ(r.marks.back(), 1);
    EXPECT_TRUE(p.IsDone());
}

TEST(TimeProcessorRevolutions, RevolutionCountIsClampedIntoTheLimits)
{
    struct Case {
        int requested;
        int used;
    } cases[] = {{0, 1}, {-3, 1}, {4, 4}, {16, 16}, {40, 16}};
    for (const Case& c : cases) {
        DataProcessorTimeSpeedControled p(revolutions_cell(c.requested));
        ASSERT_TRUE(p.Init(nullptr));
        EXPECT_EQ(p.Revolutions(), c.used) << c.requested;
    }
}

TEST(TimeProcessorRevolutions, ReadingEndsWithoutMarksOrWhenTheRecordIsTooShort)
{
    struct Case {
        int length;
        int first;
        int period;
        bool freeRunning;
        uint32_t status;
    } cases[] = {
        {100, 1000, 8, true, kStatusNoTrigger}, // no mark within the time-out
        {20, 3, 8, true, kStatusNoTrigger},     // 4 revolutions need 33 samples
        {20, 3, 8, false, kStatusInterrupted},  // the same after a trigger
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.first << " " << c.freeRunning);
        CellSettings cell = revolutions_cell(4, c.length);
        cell.freeRunning = c.freeRunning;
        RecordingOutput out;
        SpeedHub hub;
        hub.speed = 10.0;
        DataProcessorTimeSpeedControled p(cell);
        p.SetInputs(&hub);
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        hub.speed = 25.0;
        std::vector<double> x;
        std::vector<uint8_t> marks;
        tacho(60, c.first, c.period, x, marks);
        p.ProcessBlock(x.data(), marks.data(), 60);
        ASSERT_EQ(out.readings.size(), 1u);
        EXPECT_EQ(out.readings[0].header.status & c.status, c.status);
        EXPECT_EQ(out.readings[0].header.speed, 25.0); // the speed at the reading's end
        EXPECT_TRUE(p.IsDone());
    }
}

TEST(TimeProcessor, BlocksOfAnySizeGiveTheRecordsOfSampleBySample)
{
    // Samples with marks now and then, fed once sample by sample and once
    // in blocks of several sizes: the same records with the same marks.
    std::vector<double> x;
    std::vector<uint8_t> marks;
    sawtooth_with_marks(x, marks);
    struct Case {
        const char* what;
        bool freeRunning;
        int triggerPosition;
        int averages;
    };
    const Case cases[] = {
        {"free running", true, 0, 1},
        {"averaged records, each from a mark", true, 0, 5},
        {"triggered with samples kept before the mark", false, 30, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellSettings cell = time_cell(64, c.averages);
        cell.freeRunning = c.freeRunning;
        cell.triggerPosition = c.triggerPosition;
        RecordingOutput bySample;
        feed_reading<DataProcessorTime>(cell, x, marks, 0, bySample);
        ASSERT_FALSE(bySample.readings.empty());
        for (const size_t size : {size_t(1), size_t(5), size_t(200), x.size()}) {
            SCOPED_TRACE(size);
            RecordingOutput byBlock;
            feed_reading<DataProcessorTime>(cell, x, marks, size, byBlock);
            ASSERT_EQ(byBlock.readings.size(), bySample.readings.size());
            for (size_t r = 0; r < byBlock.readings.size(); ++r) {
                EXPECT_EQ(byBlock.readings[r].record, bySample.readings[r].record) << r;
                EXPECT_EQ(byBlock.readings[r].marks, bySample.readings[r].marks) << r;
                EXPECT_EQ(byBlock.readings[r].complete, bySample.readings[r].complete) << r;
            }
        }
    }
}

namespace
{

// Readings restarted between blocks as the module restarts them: after each
// block of `block` samples a finished reading starts again. The samples of a
// block go in sample by sample or as the block.
void feed_restarting(const CellSettings& cell, const std::vector<double>& x,
                     const std::vector<uint8_t>& marks, size_t block, bool bySample, RecordingOutput& out)
{
    DataProcessorTime p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    for (size_t i = 0; i < x.size(); i += block) {
        const size_t n = std::min(block, x.size() - i);
        if (bySample) {
            for (size_t j = i; j < i + n; ++j)
                p.ProcessSample(x[j], marks[j]);
        } else {
            p.ProcessBlock(x.data() + i, marks.data() + i, int(n));
        }
        if (p.IsDone())
            p.StartReading();
    }
}

} // namespace

TEST(TimeProcessor, AReadingWaitingForItsRestartKeepsTheLatestSamplesAsItsHistory)
{
    // Readings of 64 samples, each finished long before the end of its
    // block: the rest of the block is the next reading's history before
    // its mark. Fed as blocks, the records and marks are those of
    // sample-by-sample feeding.
    std::vector<double> x;
    std::vector<uint8_t> marks;
    sawtooth_with_marks(x, marks);
    for (const bool freeRunning : {true, false}) {
        CellSettings cell = time_cell(64);
        cell.freeRunning = freeRunning;
        cell.triggerPosition = 40;
        for (const size_t block : {size_t(150), size_t(500), size_t(1024)}) {
            SCOPED_TRACE(::testing::Message() << "free running " << freeRunning << ", blocks of " << block);
            RecordingOutput bySample, byBlock;
            feed_restarting(cell, x, marks, block, true, bySample);
            feed_restarting(cell, x, marks, block, false, byBlock);
            ASSERT_GT(bySample.readings.size(), 2u);
            ASSERT_EQ(byBlock.readings.size(), bySample.readings.size());
            for (size_t r = 0; r < byBlock.readings.size(); ++r) {
                EXPECT_EQ(byBlock.readings[r].record, bySample.readings[r].record) << r;
                EXPECT_EQ(byBlock.readings[r].marks, bySample.readings[r].marks) << r;
                EXPECT_EQ(byBlock.readings[r].header.triggerOffset, bySample.readings[r].header.triggerOffset)
                    << r;
            }
        }
    }
}
