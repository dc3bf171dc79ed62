#include "engine/meascountdown.h"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/processors/spectrumprocessor.h"
#include "platform/sys/fakeclock.h"
#include "tests/engine/engine_testutil.h"

namespace
{

using SignalAnalysis::DataProcessorSpec;

// A cell whose whole measurement lasts `seconds` (one record, no averaging).
SignalAnalysis::CellSettings lasting(double seconds)
{
    SignalAnalysis::CellSettings cell = enginetest::spectrum_cell();
    cell.recordDuration = seconds;
    return cell;
}

TEST(MeasCountDown, FollowsTheLongestMeasurementAboveBothMinimums)
{
    struct Case {
        const char* name;
        std::vector<double> durations;
        int minGraph, minGlobal;
        int followed; // index, -1 none
    };
    const Case cases[] = {
        {"longest wins", {2.0, 9.0, 5.0}, 0, 0, 1},
        {"equal keeps the first", {7.0, 7.0}, 0, 0, 0},
        {"all below the graph minimum", {2.0, 3.0}, 4, 0, -1},
        {"all below the global minimum", {2.0, 3.0}, 0, 4, -1},
        {"only one reaches both", {3.0, 6.0}, 5, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasCountDown model;
        model.SetMinimums(c.minGraph, c.minGlobal);
        model.Reset();
        std::vector<std::unique_ptr<DataProcessorSpec>> processors;
        for (double d : c.durations)
            processors.push_back(std::make_unique<DataProcessorSpec>(lasting(d)));
        for (const auto& p : processors)
            model.Consider(*p);
        model.Init();
        EXPECT_EQ(model.IsValid(), c.followed >= 0);
        EXPECT_EQ(model.Source(), c.followed >= 0 ? processors[size_t(c.followed)].get() : nullptr);
        if (c.followed < 0) {
            model.Update();
            EXPECT_EQ(model.Remaining(), 0);
        }
    }
}

TEST(MeasCountDown, RemainingFollowsReadingsAndTime)
{
    // Record 4 s with 50 % overlap: the first reading takes 4 s, every
    // further one 2 s more; total of 3 averages = 8 s.
    SignalAnalysis::CellSettings cell = lasting(4.0);
    cell.averages = 3;
    cell.overlap = 50;
    DataProcessorSpec processor(cell);
    struct Step {
        uint32_t readings;
        double seconds;
        int remaining;
    };
    // In order: each step sees the counting state the earlier ones left.
    const Step steps[] = {
        {0, 0.4, 0},  // nothing shown yet: no full time either
        {3, 0.0, 6},  // (3 - 1) × 2 + 4 + 0 - 2
        {3, -3.5, 3}, // 2.5 rounds up
        {1, -0.2, 2}, // 1.8
        {1, -1.5, 8}, // below one second after counting: full time again
        {0, 0.0, 8},  // still counting
    };
    MeasCountDown model;
    model.Reset();
    model.Consider(processor);
    model.Init();
    ASSERT_DOUBLE_EQ(model.Longest(), 8.0);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.readings << " " << s.seconds);
        model.Update(s.readings, s.seconds);
        EXPECT_EQ(model.Remaining(), s.remaining);
    }
    model.ClearCounting();
    model.Update(0, 0.0);
    EXPECT_EQ(model.Remaining(), 0);
}

TEST(MeasCountDown, TimeOfTheCurrentReadingComesFromTheClock)
{
    sys::FakeClock clock;
    sys::ScopedClock scoped(clock);
    SignalAnalysis::CellSettings cell = lasting(4.0);
    cell.averages = 2;
    DataProcessorSpec processor(cell);
    RecordingOutput output;
    ASSERT_TRUE(processor.Init(&output));
    processor.StartReading();
    MeasCountDown model;
    model.Reset();
    model.Consider(processor);
    model.Init();
    model.Update();
    EXPECT_EQ(model.Remaining(), 8);
    clock.advance(2600);
    model.Update();
    EXPECT_EQ(model.Remaining(), 5); // 8 - 2.6 = 5.4
    // Out of time with both readings still to take (a slow source, a
    // trigger not come): a second remains until they are done, then none;
    // the count never goes back up to the whole time.
    clock.advance(5000);
    model.Update();
    EXPECT_EQ(model.Remaining(), 1);
    processor.Stop();
    model.Update();
    EXPECT_EQ(model.Remaining(), 0);
}

} // namespace
