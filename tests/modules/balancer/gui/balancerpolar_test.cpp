// The live polar graph of a run: the points the run's reading recorded show
// as a green cloud under the run's vectors, within the graph's scale.
//
// With KR7_SCREENSHOTS=<folder> the test writes a PNG of the cloud.

#include "tests/modules/balancer/gui/balancingpage_fixture.h"

#include "modules/balancer/gui/balancermeaswnd.h"
#include "ui/widgets/polardiagram.h"
#include "ui/widgets/theme.h"

#include <cmath>

namespace baltest
{

// Clearly green: the cloud over white or the grid.
bool greenish(QRgb p)
{
    return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40;
}

TEST_P(BalancingPage, TheRunsTrendShowsAsACloudOnTheLivePolarGraph)
{
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    BalancerMeasWnd* wnd = page->MeasWnd();
    ASSERT_NE(wnd, nullptr);
    ASSERT_EQ(page->Data().CurrentRun(), 0);

    // The initial run's reading at point A recorded a ring of readings,
    // larger than any stored vector: the scale follows them.
    k7700::BalancerRunTrend* trend = page->Data().Project().GetTrendRecord(0, 0);
    ASSERT_NE(trend, nullptr);
    for (int k = 0; k < 12; ++k) {
        const std::complex<double> z =
            std::polar(40.0, 0.7) + std::polar(12.0, k * M_PI / 6.0); // mm/s, a ring around 40 at 40 degrees
        trend->converted_amplitudes.push_back(std::abs(z));
        trend->converted_phases.push_back(std::arg(z) * 180.0 / M_PI);
    }
    trend->amplitudes = trend->converted_amplitudes;
    trend->phases = trend->converted_phases;
    trend->maximum =
        *std::max_element(trend->converted_amplitudes.begin(), trend->converted_amplitudes.end());
    wnd->UpdatePolarScale();
    gui::PumpMessages(false);
    Screenshot("trend_cloud");
    ASSERT_GE(wnd->PolarScale(), trend->maximum);

    // Where the graph puts the points: its own layout in the same area.
    const RECT area = wnd->PolarRect(0);
    ASSERT_GT(area.right - area.left, 40);
    CDC scratch;
    scratch.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&scratch, area.right + 1, area.bottom + 1);
    scratch.SelectObject(&bitmap);
    PolarDiagram diagram;
    diagram.SetClockwise(BalancerMeasWnd::PlaneClockwise(page->Data().Project(), 0));
    diagram.LayoutWithAxes(&scratch, area, wnd->PolarScale(), CString(), true);

    const QImage image = gui::compose_window_image(wnd);
    for (size_t k = 0; k < trend->converted_amplitudes.size(); ++k) {
        SCOPED_TRACE(k);
        const POINT at = diagram.ValueToPoint(trend->converted_amplitudes[k], trend->converted_phases[k]);
        EXPECT_TRUE(greenish(image.pixel(at.x, at.y))) << std::hex << image.pixel(at.x, at.y);
    }
    // Point B recorded nothing: no green in its graph.
    const RECT other = wnd->PolarRect(1);
    int green = 0;
    for (int y = other.top; y < other.bottom; ++y)
        for (int x = other.left; x < other.right; ++x)
            green += greenish(image.pixel(x, y)) ? 1 : 0;
    EXPECT_EQ(green, 0);
}

} // namespace baltest
