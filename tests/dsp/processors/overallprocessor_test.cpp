#include "dsp/processors/overallprocessor.h"

#include "blockfeeding.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace SignalAnalysis;

namespace
{

constexpr int kBlock = 4096;

CellSettings wideband_cell(int detect, int averages = 1)
{
    CellSettings cell;
    cell.dataType = 1;
    cell.sampleRate = 4096.0;
    cell.detectType = detect;
    cell.averages = averages;
    cell.scale = 1.0;
    return cell;
}

// One block of a sine of amplitude a with 64 whole periods.
std::vector<double> sine(double a)
{
    std::vector<double> x(kBlock);
    for (int i = 0; i < kBlock; ++i)
        x[size_t(i)] = a * std::sin(2 * M_PI * 64.0 * i / kBlock);
    return x;
}

double one_value(const CellSettings& cell, const std::vector<double>& x)
{
    RecordingOutput out;
    DataProcessorWideband p(cell);
    EXPECT_TRUE(p.Init(&out));
    EXPECT_EQ(p.BlockLength(), kBlock);
    p.StartReading();
    p.ProcessBlock(x.data(), nullptr, int(x.size()));
    EXPECT_EQ(out.readings.size(), 1u);
    EXPECT_TRUE(p.IsDone());
    return out.readings.empty() ? NAN : out.readings.back().value;
}

} // namespace

TEST(OverallProcessor, SineValuesMatchTheirClosedForms)
{
    const double a = 3.0, s = -2.0; // crest and kurtosis ignore the scale
    struct Case {
        int detect;
        double want;
    } cases[] = {
        {0, a / std::sqrt(2.0) * 2.0},
        {1, a * 2.0},
        {2, 2 * a * 2.0},
        {3, std::sqrt(2.0)},
        {4, 1.5},
        // Mean |sin| of 64 samples a period: cot(π/64) / 32.
        {5, a / std::tan(M_PI / 64) / 32.0 * 2.0},
        {6, a * 2.0},
        {7, 2 * a * 2.0},
        {99, 0.0},
    };
    for (const Case& c : cases) {
        CellSettings cell = wideband_cell(c.detect);
        cell.scale = s;
        EXPECT_NEAR(one_value(cell, sine(a)), c.want, 1e-6 * std::max(1.0, c.want)) << "detect " << c.detect;
    }
}

TEST(OverallProcessor, ReadingsOfACellWithZonesCarryTheirZoneBorderAndClass)
{
    // RMS values of sines against the borders 2, 4 and 8 (the magnitude
    // counts).
    struct Case {
        double rms;
        int32_t zone;
        float border;
    } cases[] = {{1.0, 1, 0.0f}, {2.5, 2, 2.0f}, {5.0, 3, 4.0f}, {8.5, 4, 8.0f}, {-9.0, 4, 8.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rms);
        CellSettings cell = wideband_cell(0);
        cell.isoZones = true;
        cell.isoBorders = {2.0, 4.0, 8.0};
        cell.machineClass = 0x42;
        cell.scale = c.rms < 0.0 ? -1.0 : 1.0;
        RecordingOutput out;
        DataProcessorWideband p(cell);
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        const std::vector<double> x = sine(std::fabs(c.rms) * std::sqrt(2.0));
        p.ProcessBlock(x.data(), nullptr, int(x.size()));
        ASSERT_EQ(out.readings.size(), 1u);
        const ReadingHeader& h = out.readings.back().header;
        EXPECT_TRUE(h.iso);
        EXPECT_EQ(h.isoZone, c.zone);
        EXPECT_EQ(h.isoBorder, c.border);
        EXPECT_EQ(h.machineClass, 0x42);
    }
    // Without zones the readings are not classified.
    RecordingOutput out;
    DataProcessorWideband p(wideband_cell(0));
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    const std::vector<double> x = sine(10.0);
    p.ProcessBlock(x.data(), nullptr, int(x.size()));
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_FALSE(out.readings.back().header.iso);
    EXPECT_EQ(out.readings.back().header.isoZone, 0);
}

TEST(OverallProcessor, NoiseValuesMatchTheUniformDistribution)
{
    // Uniform noise on [−1, 1): RMS 1/√3, mean absolute 1/2, kurtosis 1.8.
    std::vector<double> x(kBlock);
    uint32_t state = 12345;
    for (double& v : x) {
        state = state * 1664525u + 1013904223u;
        v = double(state) / 2147483648.0 - 1.0;
    }
    EXPECT_NEAR(one_value(wideband_cell(0), x), 1.0 / std::sqrt(3.0), 0.01);
    EXPECT_NEAR(one_value(wideband_cell(5), x), 0.5, 0.01);
    EXPECT_NEAR(one_value(wideband_cell(4), x), 1.8, 0.05);
    EXPECT_NEAR(one_value(wideband_cell(1), x), 1.0, 0.01);
}

TEST(OverallProcessor, DcModesRemoveOrKeepTheMean)
{
    const std::vector<double> constant(kBlock, 1.5);
    CellSettings cell = wideband_cell(0);
    cell.dataType = 12;
    cell.scale = 2.0;
    cell.dcMode = 1;
    EXPECT_EQ(one_value(cell, constant), 0.0); // not NaN from rounding
    cell.dcMode = 2;
    EXPECT_DOUBLE_EQ(one_value(cell, constant), 3.0);
}

TEST(OverallProcessor, AveragesReadingsInBlocks)
{
    // Average detection, 3 averages: readings 1, 2, 6 publish 1, 1.5, 3
    // (the third completes the reading); 10 starts the next average.
    RecordingOutput out;
    CellSettings cell = wideband_cell(5, 3);
    cell.readings = 2;
    DataProcessorWideband p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    for (double level : {1.0, 2.0, 6.0, 10.0}) {
        const std::vector<double> x(kBlock, level);
        p.ProcessBlock(x.data(), nullptr, kBlock);
    }
    ASSERT_EQ(out.readings.size(), 4u);
    const double want[] = {1.0, 1.5, 3.0, 10.0};
    const bool complete[] = {false, false, true, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(out.readings[size_t(i)].value, want[i]) << i;
        EXPECT_EQ(out.readings[size_t(i)].complete, complete[i]) << i;
    }
    EXPECT_EQ(out.rawValues, (std::vector<double>{1.0, 2.0, 6.0, 10.0}));
    EXPECT_EQ(out.readings[3].header.averagesDone, 1);
}

TEST(OverallProcessor, AFinishedReadingBelowTheCellsLevelIsMarked)
{
    // Average detection of two blocks, 1 and 3: the reading's value is 2.
    const struct {
        const char* name;
        double level;
        bool below;
    } cases[] = {
        {"no level", std::numeric_limits<double>::max(), false},
        {"level 0 is none", 0.0, false},
        {"reached exactly", 2.0, false},
        {"reached", 1.9, false},
        {"not reached", 2.1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOutput out;
        CellSettings cell = wideband_cell(5, 2);
        cell.tresholdLevel = c.level;
        DataProcessorWideband p(cell);
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        for (double level : {1.0, 3.0}) {
            const std::vector<double> x(kBlock, level);
            p.ProcessBlock(x.data(), nullptr, kBlock);
        }
        ASSERT_EQ(out.readings.size(), 2u);
        ASSERT_TRUE(out.readings[1].complete);
        EXPECT_DOUBLE_EQ(out.readings[1].value, 2.0);
        EXPECT_EQ((out.readings[1].header.status & kStatusBelowTreshold) != 0, c.below);
        // The reading still averaging (1, below every level) carries no
        // verdict.
        EXPECT_EQ(out.readings[0].header.status & kStatusBelowTreshold, 0u);
    }
}

TEST(OverallProcessor, PreTriggerSamplesCountInTheBlock)
{
    // 50 % pre-trigger on a 4096 block: the 2048 samples before the mark
    // and 2048 after it make the value.
    CellSettings cell = wideband_cell(2);
    cell.freeRunning = false;
    cell.triggerPosition = 50;
    RecordingOutput out;
    DataProcessorWideband p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    std::vector<double> x(8192, 0.0);
    std::vector<uint8_t> marks(8192, 0);
    marks[3000] = 1;
    x[500] = 50.0;  // before the kept samples: not in the block
    x[1500] = 4.0;  // kept before the trigger
    x[4000] = -1.0; // after it
    p.ProcessBlock(x.data(), marks.data(), 8192);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_DOUBLE_EQ(out.readings[0].value, 5.0);
}

TEST(OverallProcessorRevolutions, ValueOfWholeRevolutionsFromMarkToMark)
{
    // A sine of 16 samples per revolution with a mark at each period start:
    // R = 3 revolutions give the block from the first mark to the third
    // after it (49 samples), whose RMS is that of 3 whole periods plus one
    // sample at phase 0.
    CellSettings cell = wideband_cell(0);
    cell.speedControlled = true;
    cell.revolutions = 3;
    cell.scale = -2.0;
    RecordingOutput out;
    DataProcessorWidebandSpeedControled p(cell);
    ASSERT_TRUE(p.Init(&out));
    EXPECT_EQ(p.Revolutions(), 3);
    EXPECT_EQ(p.BlockLength(), 3 * 8192);
    p.StartReading();
    std::vector<double> x(100);
    std::vector<uint8_t> marks(100, 0);
    double sum = 0.0;
    for (int i = 0; i < 100; ++i) {
        x[size_t(i)] = std::sin(2 * M_PI * (i - 5) / 16.0);
        marks[size_t(i)] = i >= 5 && (i - 5) % 16 == 0;
        if (i >= 5 && i <= 53)
            sum += x[size_t(i)] * x[size_t(i)];
    }
    p.ProcessBlock(x.data(), marks.data(), 100);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_NEAR(out.readings[0].value, 2.0 * std::sqrt(sum / 49.0), 1e-12);
    EXPECT_TRUE(p.IsDone());
}

TEST(OverallProcessorRevolutions, ReadingEndsWithoutTriggerMarks)
{
    CellSettings cell = wideband_cell(0);
    cell.speedControlled = true;
    cell.lowestSpeed = 64.0; // a mark is due within 64 samples
    RecordingOutput out;
    DataProcessorWidebandSpeedControled p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    const std::vector<double> x(65, 1.0);
    p.ProcessBlock(x.data(), nullptr, 64);
    EXPECT_TRUE(out.readings.empty());
    p.ProcessBlock(x.data(), nullptr, 1);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(out.readings[0].header.status & kStatusNoTrigger, kStatusNoTrigger);
}

TEST(OverallProcessor, BlocksOfAnySizeGiveTheReadingsOfSampleBySample)
{
    // Noise with trigger marks now and then, fed once sample by sample and
    // once in blocks of several sizes: the same readings, bit for bit.
    std::vector<double> x(30000);
    std::vector<uint8_t> marks(x.size(), 0);
    uint64_t state = 7;
    for (size_t i = 0; i < x.size(); ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        x[i] = double(state >> 11) * 0x1p-53 - 0.5;
        marks[i] = i % 5003 == 17;
    }
    struct Case {
        const char* what;
        bool freeRunning;
        int triggerPosition;
        bool triggerPerFrame;
        int averages;
    };
    const Case cases[] = {
        {"free running, averaged", true, 0, false, 3},
        {"triggered with samples kept before the mark", false, 25, false, 3},
        {"a trigger for every block", false, 10, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellSettings cell = wideband_cell(0, c.averages);
        cell.freeRunning = c.freeRunning;
        cell.triggerPosition = c.triggerPosition;
        cell.triggerPerFrame = c.triggerPerFrame;
        RecordingOutput bySample;
        feed_reading<DataProcessorWideband>(cell, x, marks, 0, bySample);
        ASSERT_GE(bySample.readings.size(), 3u);
        for (const size_t size : {size_t(1), size_t(7), size_t(1000), x.size()}) {
            SCOPED_TRACE(size);
            RecordingOutput byBlock;
            feed_reading<DataProcessorWideband>(cell, x, marks, size, byBlock);
            ASSERT_EQ(byBlock.readings.size(), bySample.readings.size());
            for (size_t r = 0; r < byBlock.readings.size(); ++r) {
                EXPECT_EQ(byBlock.readings[r].value, bySample.readings[r].value) << r;
                EXPECT_EQ(byBlock.readings[r].header.status, bySample.readings[r].header.status) << r;
            }
        }
    }
}

TEST(OverallProcessor, ProcessorsFedSideBySideGiveTheReadingsOfEachAlone)
{
    // Processors of different settings, each on its own noise with trigger
    // marks, fed together in blocks: each gives the readings it gives fed
    // alone in the same blocks, bit for bit. Their gates open and blocks
    // end at different samples, so runs taken together and the single
    // samples between them alternate. Six processors make a group of four
    // and one of two, five one of four and one alone; the readings of one
    // value (averages 1) end early, and their processors take no more.
    struct Setting {
        bool freeRunning;
        int triggerPosition;
        bool triggerPerFrame;
        int averages;
        double sampleRate;
        int detect;
    };
    const Setting settings[] = {
        {true, 0, false, 3, 4096.0, 0},  {true, 0, false, 1, 4096.0, 2}, {false, 25, false, 3, 4096.0, 1},
        {false, 10, true, 4, 4096.0, 4}, {true, 0, false, 2, 2048.0, 5}, {false, 0, false, 1, 4096.0, 3},
    };
    const size_t length = 30000;
    uint64_t state = 5;
    std::vector<std::vector<double>> x(std::size(settings), std::vector<double>(length));
    std::vector<std::vector<uint8_t>> marks(std::size(settings), std::vector<uint8_t>(length, 0));
    for (size_t k = 0; k < x.size(); ++k)
        for (size_t i = 0; i < length; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            x[k][i] = double(state >> 11) * 0x1p-53 - 0.5;
            marks[k][i] = i % (4001 + 500 * k) == 17 + 40 * k;
        }
    for (const size_t count : {size_t(2), size_t(5), size_t(6)})
        for (const size_t block : {size_t(7), size_t(1000), length}) {
            SCOPED_TRACE(testing::Message() << count << " processors, blocks of " << block);
            std::vector<RecordingOutput> alone(count), together(count);
            std::vector<std::unique_ptr<DataProcessorWideband>> processors;
            for (size_t k = 0; k < count; ++k) {
                const Setting& s = settings[k];
                CellSettings cell = wideband_cell(s.detect, s.averages);
                cell.freeRunning = s.freeRunning;
                cell.triggerPosition = s.triggerPosition;
                cell.triggerPerFrame = s.triggerPerFrame;
                cell.sampleRate = s.sampleRate;
                feed_reading<DataProcessorWideband>(cell, x[k], marks[k], block, alone[k]);
                ASSERT_GE(alone[k].readings.size(), 1u) << k;
                processors.push_back(std::make_unique<DataProcessorWideband>(cell));
                ASSERT_TRUE(processors.back()->Init(&together[k]));
                processors.back()->StartReading();
            }
            std::vector<DataProcessorWideband*> fed;
            for (const auto& p : processors)
                fed.push_back(p.get());
            for (size_t i = 0; i < length; i += block) {
                std::vector<const double*> from;
                std::vector<const uint8_t*> at;
                for (size_t k = 0; k < count; ++k) {
                    from.push_back(x[k].data() + i);
                    at.push_back(marks[k].data() + i);
                }
                DataProcessorWideband::ProcessBlocksTogether(fed.data(), from.data(), at.data(), int(count),
                                                             int(std::min(block, length - i)));
            }
            for (size_t k = 0; k < count; ++k) {
                ASSERT_EQ(together[k].readings.size(), alone[k].readings.size()) << k;
                for (size_t r = 0; r < alone[k].readings.size(); ++r) {
                    EXPECT_EQ(together[k].readings[r].value, alone[k].readings[r].value) << k << " " << r;
                    EXPECT_EQ(together[k].readings[r].header.status, alone[k].readings[r].header.status)
                        << k << " " << r;
                }
            }
        }
}
