// The names the measuring pages give new items, and the count-down window
// of a long measurement.

#include "ui/pages/screenmodul.h"

#include "dsp/processors/spectrumprocessor.h"
#include "engine/meascountdown.h"
#include "platform/sys/codepage.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

TEST(IndexedName, IsTheFirstNumberThatNamesNothingInTheFolder)
{
    struct Case {
        std::vector<std::string> present;
        const wchar_t* name;
    };
    std::vector<std::string> first99;
    for (int n = 1; n <= 99; ++n)
        first99.push_back((n < 10 ? "M0" : "M") + std::to_string(n));
    const Case cases[] = {
        {{}, L"M01"},
        {{"M01", "M02"}, L"M03"},
        {{"M01", "M03"}, L"M02"},
        {{"M1", "X01", "m01.txt"}, L"M01"},
        {first99, L"M100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.name));
        kr7test::TempDir dir;
        for (const std::string& name : c.present)
            // Folders and files alike take a name.
            if (name == "M02")
                std::filesystem::create_directory(dir / name);
            else
                kr7test::write_bytes(dir / name, "x");
        EXPECT_EQ(ScreenModul::FormatIndexedName(sys::utf8_to_wide(dir.path().string()), L"M"), c.name);
    }
}

// The window counts the seconds that remain of the longest measurement
// down from its whole duration: it starts at the whole, which it keeps
// until the model counts (never 0 at the start and the whole after);
// without a followed measurement it shows 1 of 1 second.
TEST(MeasCountDownWnd, ShowsTheRemainingSecondsOfTheWholeDuration)
{
    MeasCountDown& model = MeasCountDown::Global();
    model.SetMinimums(0, 0);
    model.Reset();
    MeasCountDownWnd window;
    window.InitCountDown();
    EXPECT_EQ(window.text.str(), L"1s/1s");

    SignalAnalysis::CellSettings cell;
    cell.dataType = 4;
    cell.sampleRate = 1024.0;
    cell.lines = 400;
    cell.valueCount = 401;
    cell.lineSpacing = 1.0;
    cell.averages = 1;
    cell.recordDuration = 9.6;
    SignalAnalysis::DataProcessorSpec processor(cell);
    model.Consider(processor);
    model.Init();
    window.InitCountDown();
    EXPECT_EQ(window.Total(), 10);
    EXPECT_EQ(window.text.str(), L"10s/10s");
    const struct {
        uint32_t readings; // still to take
        double seconds;    // of the current one (negative: spent)
        const wchar_t* text;
    } steps[] = {{0, 0.4, L"10s/10s"}, {1, -2.4, L"7s/10s"}, {1, -7.1, L"3s/10s"}, {1, -9.0, L"10s/10s"}};
    for (const auto& step : steps) {
        model.Update(step.readings, step.seconds);
        window.UpdateCountDown();
        EXPECT_EQ(window.text.str(), step.text) << step.seconds;
    }
    model.Reset();
}

} // namespace
