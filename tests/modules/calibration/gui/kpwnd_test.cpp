// The results window's cells: what a set of results puts into the signal,
// spectrum and bar buffers the graphs draw, and the text panel.

#include "modules/calibration/gui/kpwnd.h"

#include "graphs/gui/textwindow.h"
#include "model/buffer/databuffer_kinds.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{

KpSettings CalibSettings()
{
    KpSettings settings;
    settings.meas.board.channel = 2;
    settings.meas.board.fsc = 65536;
    settings.meas.proc.measLen = 1024;
    settings.output.unit = L"mV";
    return settings;
}

bool HasRecord(k7700::DataBuffer* buffer)
{
    std::lock_guard guard(buffer->GetLock());
    return buffer->hasRecord != 0;
}

TEST(KpWndCells, ResultsFillTheSignalSpectrumAndBarBuffers)
{
    const KpSettings settings = CalibSettings();
    KpWnd window(&settings);
    KpResults results;
    for (int i = 1; i <= 15; ++i) {
        results.a.push_back(100.0 + i);
        results.b.push_back(159.0 + 0.01 * i);
    }
    results.c = {0.5, -2.0, 3.0, 1.0};
    results.d = {1.0, 2.0, 4.0};
    for (int i = 0; i < 14; ++i)
        results.e.push_back(i == 12 ? 99.0 : 1.0 + i); // the largest lies past the eleventh bar
    window.ShowResults(results);

    auto* time = dynamic_cast<k7700::DataBufferTime*>(window.Buffer(0));
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(HasRecord(time));
    EXPECT_EQ(time->header.valueCount, 4u);
    EXPECT_EQ(std::vector<double>(time->values.begin(), time->values.begin() + 4), results.c);
    EXPECT_EQ(time->minimum, -2.0);
    EXPECT_EQ(time->maximum, 3.0);
    EXPECT_TRUE(window.HasSignal());

    auto* spectrum = dynamic_cast<k7700::DataBufferSpec*>(window.Buffer(1));
    ASSERT_NE(spectrum, nullptr);
    ASSERT_TRUE(HasRecord(spectrum));
    EXPECT_EQ(spectrum->header.valueCount, 3u);
    EXPECT_EQ(spectrum->values[2], 4.0);

    auto* orders = dynamic_cast<k7700::DataBufferOrda*>(window.Buffer(2));
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(HasRecord(orders));
    EXPECT_EQ(orders->header.valueCount, 11u);
    EXPECT_EQ(orders->amplitudes[10], 11.0);
    EXPECT_EQ(orders->scale, 11.0);

    // The last ten amplitudes, measurements 6 to 15.
    EXPECT_EQ(window.PanelText().str(), L"106.000000; 107.000000; 108.000000; 109.000000; 110.000000; "
                                        L"111.000000; 112.000000; 113.000000; 114.000000; 115.000000; ");

    // No measurements: nothing in any cell, and an empty panel.
    window.ShowResults(KpResults{});
    for (int graph = 0; graph < 3; ++graph)
        EXPECT_FALSE(HasRecord(window.Buffer(graph))) << graph;
    EXPECT_FALSE(window.HasSignal());
    EXPECT_EQ(window.PanelText().str(), L"");
}

TEST(KpWndCells, ACalibrationLeavesTheSpectrumAndBarsWithoutData)
{
    const KpSettings settings = CalibSettings();
    KpWnd window(&settings);
    KpResults results;
    results.a = {1.0};
    results.b = {159.0};
    results.c = {0.0, 1.0};
    window.ShowResults(results);
    EXPECT_TRUE(HasRecord(window.Buffer(0)));
    EXPECT_FALSE(HasRecord(window.Buffer(1)));
    EXPECT_FALSE(HasRecord(window.Buffer(2)));
}

} // namespace

// Each row is a window of three panels side by side: the name, the value
// and the unit; a value too long for its column keeps all its digits (its
// panel picks a smaller font), the unit still after it.
TEST(KpWndRows, EachRowIsNameValueAndUnitSideBySide)
{
    const KpSettings settings = CalibSettings();
    KpWnd window(&settings);
    ASSERT_TRUE(window.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 500, 600}, nullptr, 0));
    KpResults results;
    results.a = {123456789012345.0, 123456789012345.5};
    results.b = {159.0, 159.5};
    window.ShowResults(results);
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        const ValueRow& r = window.Row(row);
        EXPECT_EQ(r.name.text, window.Label(row));
        EXPECT_EQ(r.unit.text, window.Unit(row).IsEmpty() ? CString() : L" " + window.Unit(row));
        EXPECT_EQ(r.value.text.str(), window.Texts().values[static_cast<size_t>(row)]);
        RECT name{}, value{}, unit{};
        r.name.GetWindowRect(&name);
        r.value.GetWindowRect(&value);
        r.unit.GetWindowRect(&unit);
        EXPECT_EQ(name.right, value.left);
        EXPECT_EQ(value.right, unit.left);
        EXPECT_LT(value.left, value.right);
    }
    // The amplitude's median: fifteen digits before the point, more than its
    // column's room of twelve, all kept.
    EXPECT_EQ(window.Row(5).value.text.str(), L"123456789012345.250000");
    EXPECT_TRUE(window.Row(5).value.fitByFont);
    window.DestroyWindow();
}
