#pragma once
// A small concrete graph over a spectrum buffer, shown in the offscreen
// main window of the user-interface fixture: a line curve, the cursor line
// and the amplitude read-out, with optional limits over a second line
// window. Helpers fill and commit records and read the drawn picture.

#include <memory>
#include <mutex>
#include <string>

#include "graphs/gui/graphdynamic.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer.h"
#include "tests/graphs/gui/processor_scene.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"

namespace graphtest
{

constexpr COLORREF kCurveInk = RGB(0, 200, 0);

class TestGraph : public CGraphDynamic
{
  public:
    SignalWindowProporcional area;
    SignalWindowProporcional secondArea;
    k7700::ViewRange secondWindow;
    bool limits = false;
    int recomputes = 0;
    int curveDrawings = 0;
    // With checkWholeRecords every drawing checks that it saw one record
    // of equal values, as the live test writes them.
    bool checkWholeRecords = false;
    bool sawMixedRecord = false;
    CPen curvePen{PS_SOLID, 1, kCurveInk};

    void DrawFrame(int left, int right, int top, int bottom, int) override
    {
        area.LayoutWithAxes(CRect(left, top, right, bottom), 1, true);
        secondArea.LayoutWithAxes(CRect(left, top, right, bottom), 1, true);
    }
    void CreateView() override
    {
        auto made = std::make_unique<ViewDynamics>(&buffer->viewState, false);
        made->AddWindow(&area);
        view = std::move(made);
    }
    void Recompute() override
    {
        ++recomputes;
        BuildAveragesText();
        BuildSpeedValueText();
    }
    void DrawCurves() override
    {
        ++curveDrawings;
        const k7700::ViewRange& w = buffer->viewState;
        area.abscissa.SetScaleFactor(w.step);
        area.SetAbscissaRange(w.first, w.last, false);
        area.ordinate.SetRangeMode(kRangeFixed);
        area.ordinate.SetFixedRange(0, 10);
        const double* values = buffer->GetValueArray(0);
        if (checkWholeRecords)
            for (int i = w.lowest; i <= w.highest; ++i)
                sawMixedRecord = sawMixedRecord || values[i] != values[w.lowest];
        area.DrawLineCurve(memDC, &curvePen, values, w.first, w.last);
        area.DrawCursorLine(memDC, w.cursor);
        ReadoutAmplitude(area, values[w.cursor], L"A");
        DrawReadout(area);
        DrawStatusText(area, 1);
    }
    SignalWindowDynamic* GetPeakFinder() override { return &area; }
    bool HasLimits() override { return limits; }
    k7700::ViewRange* GetSecondLineWindow() override { return limits ? &secondWindow : nullptr; }
    SignalWindow* GetSecondAxisWindow() override { return limits ? &secondArea : nullptr; }
};

// Commits a record whose value at line i is shape(i).
template <typename Shape>
void commit_record(k7700::DataBuffer& buffer, Shape shape, double speed = 0.0, uint32_t status = 0)
{
    std::lock_guard guard(buffer.GetLock());
    const uint32_t n = buffer.header.valueCount;
    buffer.Allocate(n);
    double* values = buffer.GetValueArray(0);
    for (uint32_t i = 0; i < n; ++i)
        values[i] = shape(static_cast<int>(i));
    k7700::DataRecordHeader h = buffer.header;
    h.readingsDone = 1;
    h.speed = speed;
    h.status = status;
    buffer.CommitRecord(h, false, false);
}

// A peak of 8 at line 100, a low floor elsewhere.
inline double peak_shape(int i)
{
    return i == 100 ? 8.0 : 1.0 + 0.001 * i;
}

// The fixture: a main window, one spectrum buffer and a graph shown in a
// 400 x 300 rectangle at index `index`.
struct GraphScene {
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer;
    TestGraph graph;

    explicit GraphScene(const k7700::DataCellTypeParam& type = spectrum_type(), bool withRecord = true)
        : buffer(buftest::make_buffer(type))
    {
        if (withRecord)
            commit_record(*buffer, peak_shape);
        graph.Create(env.main(), buffer.get());
    }
    void Show(int index = 0) { graph.ShowAt(RECT{0, 0, 400, 300}, index); }
    k7700::ViewRange& Window() { return buffer->viewState; }
    QImage Picture() { return env.Screen().copy(0, 0, 400, 300); }
    // Pixels of the colour in the picture.
    int Count(COLORREF colour)
    {
        const QImage image = Picture();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += uitest::pixel_of(image, x, y) == colour ? 1 : 0;
        return n;
    }
    // The graph's part of the screen, written with KR7_GRAPH_PNG; the texts
    // of the whole screen are checked whether it is written or not.
    void SavePng(const std::string& name)
    {
        uitest::check_screenshot(env.Screen(), name);
        if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
            Picture().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
};

} // namespace graphtest
