// Frames per second of the plot drawing into a 1140 x 800 image: a
// 3200-line spectrum with its axes and grid, and a waterfall of 100
// spectra with its box. Runs on the offscreen platform.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"
#include "platform/gui/gdi.h"

namespace
{

constexpr int kWidth = 1140;
constexpr int kHeight = 800;
constexpr int kLines = 3200;

std::vector<double> Spectrum(int seed)
{
    std::vector<double> values(kLines);
    for (int i = 0; i < kLines; ++i) {
        // Stays between 0 and 0.02, so the sum is never negative.
        const double noise = 0.01 * (1 + std::sin(i * 12.9898 + seed * 78.233));
        const double peak = 5.0 / (1 + std::pow((i - 400 - seed) / 3.0, 2));
        values[static_cast<size_t>(i)] = noise + peak + 2.0 / (1 + std::pow((i - 1600) / 10.0, 2));
    }
    return values;
}

struct Surface {
    CDC dc;
    CBitmap bitmap;
    // The bitmap is made and selected before any drawing, so that the frames land in its pixels.
    Surface()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        dc.SelectObject(&bitmap);
    }
};

void BM_SpectrumWithAxes(benchmark::State& state)
{
    Surface s;
    SignalWindowProporcional window;
    window.LayoutWithAxes(CRect(0, 0, kWidth, kHeight), 1, true);
    window.SetAbscissaRange(0, kLines - 1, true);
    window.ordinate.SetRangeMode(kRangeFixed);
    window.ordinate.SetScale(kScaleDecibel, false);
    // The lower bound must be above zero for a logarithmic scale; the upper one leaves room over
    // the peak of about 5.
    window.ordinate.SetFixedRange(1e-3, 10);
    const std::vector<double> values = Spectrum(0);
    CPen curvePen(PS_SOLID, 1, RGB(0, 0, 200));
    for (auto _ : state) {
        s.dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
        window.DrawAbscissa(s.dc, window.plotRect);
        window.DrawOrdinate(s.dc, window.plotRect);
        window.DrawAbscissaGrid(s.dc, window.plotRect, true);
        window.DrawOrdinateGrid(s.dc, window.plotRect, true);
        // Set after the axes, which lie outside the plot, and lifted at the end of the frame so
        // that the next fill reaches the whole image.
        window.ClipToPlot(s.dc);
        window.DrawLineCurve(s.dc, &curvePen, values.data(), 0, kLines - 1);
        window.DrawCursorLine(s.dc, &GetPlotResources().cursorPen, 400);
        window.ClearClip(s.dc);
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpectrumWithAxes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Waterfall100(benchmark::State& state)
{
    Surface s;
    SignalWindow3DProporcional window;
    window.Layout3D(CRect(0, 0, kWidth, kHeight), 1, true);
    window.abscissa.SetFixedRange(0, kLines);
    window.ordinate.SetFixedRange(0, 6);
    window.depthAxis.SetFixedRange(0, 99);
    std::vector<std::vector<double>> spectra;
    for (int k = 0; k < 100; ++k)
        spectra.push_back(Spectrum(k * 7));
    LayOutAxisLabels(s.dc, window.abscissa);
    LayOutAxisLabels(s.dc, window.ordinate);
    for (auto _ : state) {
        s.dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(0, 0, 0));
        window.Draw3DGrid(s.dc, true);
        window.ClipToPlot(s.dc);
        // Slice 0 is drawn last and so lies over the others where they overlap.
        for (int k = 99; k >= 0; --k)
            window.DrawGradientSlice(s.dc, 0, spectra[static_cast<size_t>(k)].data(), 0, kLines - 1, k);
        window.ClearClipAndOffsets(s.dc);
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Waterfall100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when constructed; a value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
