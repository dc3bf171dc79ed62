// The count-down window of a measuring page, read from the engine's
// count-down model: before the model counts it shows nothing elapsed of the
// total (at least one second), then the seconds the measurement has run.

#include "ui/pages/screenmodul.h"

#include "dsp/processors/spectrumprocessor.h"
#include "engine/meascountdown.h"
#include "tests/engine/engine_testutil.h"

#include <gtest/gtest.h>

namespace
{

TEST(MeasCountDownWnd, ShowsTheElapsedSecondsOnceTheCountDownRuns)
{
    // A measurement of three readings of 4 s with 50 % overlap: 8 s.
    SignalAnalysis::CellSettings cell = enginetest::spectrum_cell(3);
    cell.recordDuration = 4.0;
    cell.overlap = 50;
    SignalAnalysis::DataProcessorSpec processor(cell);
    MeasCountDown& model = MeasCountDown::Global();
    model.Reset();
    model.Consider(processor);
    model.Init();
    ASSERT_DOUBLE_EQ(model.Longest(), 8.0);

    MeasCountDownWnd window;
    window.Reset();
    EXPECT_EQ(window.text.str(), L"0s/8s");
    struct Step {
        uint32_t readings;
        double seconds;
        const wchar_t* text;
    };
    // In order: each step sees the counting state the earlier ones left.
    const Step steps[] = {
        {0, 0.4, L"0s/8s"},  // the model does not count yet: nothing elapsed
        {3, 0.0, L"2s/8s"},  // 6 s remain
        {1, -0.2, L"6s/8s"}, // 2 s remain
        {1, -1.5, L"0s/8s"}, // a new cycle: the full time again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.readings << " " << s.seconds);
        model.Update(s.readings, s.seconds);
        window.Update();
        EXPECT_EQ(window.text.str(), s.text);
        EXPECT_EQ(window.Total(), 8);
    }

    // Nothing long enough to follow: nothing elapsed of one second.
    model.Reset();
    model.Init();
    window.Reset();
    EXPECT_EQ(window.text.str(), L"0s/1s");
    model.Update();
    window.Update();
    EXPECT_EQ(window.text.str(), L"0s/1s");
}

} // namespace
