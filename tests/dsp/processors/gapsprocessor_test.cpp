/*
 * Checks how DataProcessorGaps turns pairs of DC values into two averaged gaps and the position
 * they give for the probe angles. The DC values come either from addresses set before Init, here
 * those of a Module, or from hub inputs resolved at Connect. Fresh values then lead to stored
 * readings of four numbers: gap 1, gap 2, x and y. Further tests cover refused setups, with the
 * error code that Init reports.
 */
#include "dsp/processors/gapsprocessor.h"

#include "tests/dsp/processors/arrayinputs.h"
#include "tests/dsp/processors/recordingoutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace SignalAnalysis;

// The processor reads these fields by address, so a test declares its Module before the processor
// and changes the fields between samples.
struct Module {
    double dc1 = 0.0;
    double dc2 = 0.0;
    uint8_t fresh = 0;
};

// A gap is scale · DC + offset. The channels differ on purpose, 2·dc − 1 and 4·dc + 0.5, so that
// swapped channels show up in the results.
CellSettings centre_line(int averages, double angleA, double angleB)
{
    CellSettings cell;
    cell.dataType = 16;
    cell.averages = averages;
    cell.scale = 2.0;
    cell.offset = -1.0;
    cell.scale2 = 4.0;
    cell.offset2 = 0.5;
    cell.angleA = angleA;
    cell.angleB = angleB;
    return cell;
}

// Engine cycles with fresh DC values (dc1, dc2) each; returns the stored
// readings.
std::vector<StoredReading> run(DataProcessorGaps& p, Module& m,
                               const std::vector<std::pair<double, double>>& dcs)
{
    RecordingOutput out;
    EXPECT_TRUE(p.Init(&out));
    p.StartReading();
    for (const auto& [a, b] : dcs) {
        m.dc1 = a;
        m.dc2 = b;
        m.fresh = 1;
        p.ProcessSample(0.0, 0);
        // If this sample counted too, three averages would be used up by the pairs 1, 1 and 2 of
        // the first channel, giving a gap of 1.67 instead of 3.
        p.ProcessSample(0.0, 0); // a second sample in the same cycle adds nothing
        p.Poll();
    }
    return out.readings;
}

TEST(GapsProcessor, GapsFromDcValuesAveragedWithThePosition)
{
    // The pairs (1, 1), (2, 3), (3, 5) have the means 2 and 3, hence gaps 3 and 12.5. With four
    // averages the last reading is still the mean of the three pairs so far, not a sum divided by
    // 4.
    const struct {
        int averages;
        double gap1, gap2; // the last reading's
        int readings;
        bool complete;
    } cases[] = {
        {1, 2 * 1.0 - 1, 4 * 1.0 + 0.5, 1, true}, // the first pair, unaveraged, ends the reading
        {3, 2 * 2.0 - 1, 4 * (1.0 + 3.0 + 5.0) / 3 + 0.5, 3, true},  // the mean of three
        {4, 2 * 2.0 - 1, 4 * (1.0 + 3.0 + 5.0) / 3 + 0.5, 3, false}, // not yet complete
    };
    for (const auto& c : cases) {
        Module m;
        auto made = CreateProcessor(centre_line(c.averages, 45.0, 135.0));
        auto* p = dynamic_cast<DataProcessorGaps*>(made.get());
        ASSERT_NE(p, nullptr);
        p->SetDcSources(&m.dc1, &m.dc2, &m.fresh);
        const auto readings = run(*p, m, {{1.0, 1.0}, {2.0, 3.0}, {3.0, 5.0}});
        ASSERT_EQ(readings.size(), size_t(c.readings)) << c.averages;
        const StoredReading& last = readings.back();
        EXPECT_EQ(last.complete, c.complete) << c.averages;
        ASSERT_EQ(last.values.size(), 4u);
        EXPECT_DOUBLE_EQ(last.values[0], c.gap1) << c.averages;
        EXPECT_DOUBLE_EQ(last.values[1], c.gap2) << c.averages;
        // The position of the two averaged gaps.
        OrbitConverter converter;
        // The expected position is converted from the stored gaps themselves, so this part checks
        // the angles and the order of the values, not the averaging.
        ASSERT_TRUE(converter.SetAngles(45.0, 135.0));
        double x = 0.0, y = 0.0;
        converter.ConvertPair(last.values[0], last.values[1], x, y);
        EXPECT_DOUBLE_EQ(last.values[2], x);
        EXPECT_DOUBLE_EQ(last.values[3], y);
    }
}

TEST(GapsProcessor, ProbesOnOneLineAreRefused)
{
    // The same angle or opposite angles give the gaps no position.
    for (const double beta : {30.0, 210.0}) {
        Module m;
        DataProcessorGaps p(centre_line(1, 30.0, beta));
        // Both sources are present, which leaves the angles as the reason for the refusal.
        p.SetDcSources(&m.dc1, &m.dc2, &m.fresh);
        InitReport report;
        EXPECT_FALSE(p.Init(nullptr, &report)) << beta;
        EXPECT_EQ(report.errorCode, kInitErrorSensorAngles) << beta;
    }
}

TEST(GapsProcessor, WaitsForFreshValuesAndNeedsBothChannels)
{
    Module m;
    DataProcessorGaps p(centre_line(1, 0.0, 90.0));
    p.SetDcSources(&m.dc1, &m.dc2, &m.fresh);
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    p.ProcessSample(0.0, 0);
    EXPECT_TRUE(out.readings.empty());

    DataProcessorGaps missing(centre_line(1, 0.0, 90.0));
    // The angles are valid here, so the missing second source alone brings the settings error.
    missing.SetDcSources(&m.dc1, nullptr, &m.fresh);
    InitReport report;
    EXPECT_FALSE(missing.Init(nullptr, &report));
    EXPECT_EQ(report.errorCode, kInitErrorMeasSettings);
}

TEST(GapsProcessor, HubInputsGiveTheCellsDcChannelsAtConnect)
{
    ArrayInputs inputs;
    inputs.dc = {10.0, 1.0, 20.0, 3.0};
    CellSettings cell = centre_line(1, 0.0, 90.0);
    // The first gap takes the higher channel, so the order must come from the cell: channel 3
    // holds 3.0 and gives 5, channel 1 holds 1.0 and gives 4.5.
    cell.dcChannels[0] = 3;
    cell.dcChannels[1] = 1;
    DataProcessorGaps p(cell);
    p.SetInputs(&inputs);
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out)) << "the values come at Connect";
    ASSERT_TRUE(p.Connect(0));
    p.StartReading();
    p.ProcessSample(0.0, 0);
    EXPECT_TRUE(out.readings.empty()) << "no fresh values yet";
    inputs.fresh = 1;
    p.ProcessSample(0.0, 0);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(out.readings[0].values[0], 2 * 3.0 - 1);
    EXPECT_EQ(out.readings[0].values[1], 4 * 1.0 + 0.5);

    CellSettings beyond = cell;
    beyond.dcChannels[1] = 4;
    DataProcessorGaps missing(beyond);
    missing.SetInputs(&inputs);
    ASSERT_TRUE(missing.Init(nullptr));
    EXPECT_FALSE(missing.Connect(0)) << "the module has no fifth DC channel";
}

} // namespace
