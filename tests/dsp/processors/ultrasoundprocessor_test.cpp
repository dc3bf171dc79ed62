#include "dsp/processors/ultrasoundprocessor.h"

#include "tests/dsp/processors/recordingoutput.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{

using namespace SignalAnalysis;

TEST(UltrasoundLevel, DecibelsReferredToAThousandth)
{
    EXPECT_NEAR(ultrasound_level(0.001), 0.0, 1e-12);
    EXPECT_NEAR(ultrasound_level(1.0), 60.0, 1e-12);
    EXPECT_NEAR(ultrasound_level(0.01), 20.0, 1e-12);
    EXPECT_EQ(ultrasound_level(DBL_MAX), DBL_MAX); // no value stays no value
    EXPECT_EQ(ultrasound_level(double(FLT_MAX)), double(FLT_MAX));
}

CellSettings ultrasound_cell()
{
    CellSettings cell;
    cell.dataType = 27;
    cell.sampleRate = 65536.0;
    return cell;
}

// Inner cells made by the factory, each changed by `adjust` first.
DataProcessorUltrasound::InnerFactory factory(void (*adjust)(int index, CellSettings& cell))
{
    return [adjust](int index, const CellSettings& inner,
                    ProcessorOutput* out) -> std::unique_ptr<DataProcessor> {
        CellSettings c = inner;
        adjust(index, c);
        auto made = CreateProcessor(c);
        if (!made || !made->Init(out))
            return nullptr;
        return made;
    };
}

// RMS `rms` sine samples.
void feed(DataProcessor& p, double rms, int n)
{
    for (int i = 0; i < n; ++i) {
        p.ProcessSample(rms * std::numbers::sqrt2 * std::sin(2 * std::numbers::pi * 1000.0 * i / 65536.0), 0);
        if (i % 512 == 0)
            p.Poll();
    }
}

TEST(UltrasoundProcessor, BothOverallValuesMakeOneRecord)
{
    // The second inner cell reads twice the scale.
    DataProcessorUltrasound p(ultrasound_cell());
    p.SetInnerFactory(factory([](int index, CellSettings& c) { c.scale = index == 0 ? 1.0 : 2.0; }));
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    feed(p, 1.0, 65536);
    ASSERT_EQ(out.readings.size(), 1u); // every record completes the reading
    EXPECT_TRUE(out.readings[0].complete);
    ASSERT_EQ(out.readings[0].values.size(), 2u);
    EXPECT_NEAR(out.readings[0].values[0], 60.0, 0.05); // RMS 1 → 60 dB
    EXPECT_NEAR(out.readings[0].values[1], 2.0, 0.01);
    // The next reading starts both inner readings again together.
    p.StartReading();
    feed(p, 0.01, 65536);
    ASSERT_EQ(out.readings.size(), 2u);
    EXPECT_NEAR(out.readings[1].values[0], 20.0, 0.05);
}

TEST(UltrasoundProcessor, AFirstResultWaitsForTheSecond)
{
    // The second inner cell averages two blocks, so its results come a block
    // after the first's; the record still pairs them.
    DataProcessorUltrasound p(ultrasound_cell());
    p.SetInnerFactory(factory([](int index, CellSettings& c) { c.averages = index == 0 ? 1 : 2; }));
    RecordingOutput first;
    RecordingOutput second;
    p.SetInnerOutput(0, &first);
    p.SetInnerOutput(1, &second);
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    feed(p, 0.001, 65536);
    // The first inner reading completed a block before the second's; the
    // record pairs them.
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(first.readings.size(), 1u);
    EXPECT_EQ(second.readings.size(), 2u);
    EXPECT_NEAR(out.readings[0].values[0], 0.0, 0.05);
    EXPECT_NEAR(out.readings[0].values[1], 0.001, 1e-5);
}

TEST(UltrasoundProcessor, AnInnerCellThatCannotBeMadeRefusesTheCell)
{
    DataProcessorUltrasound p(ultrasound_cell());
    // A data type without a processor for the second cell.
    p.SetInnerFactory(
        factory([](int index, CellSettings& c) { c.dataType = index == 1 ? 999 : c.dataType; }));
    EXPECT_FALSE(p.Init(nullptr));
}

} // namespace
