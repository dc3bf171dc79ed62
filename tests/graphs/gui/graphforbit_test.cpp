#include "graphs/gui/graphforbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "core/base/recordstatus.h"
#include "graphs/gui/plotresources.h"
#include "model/buffer/databuffer_kinds.h"
#include "tests/graphs/gui/trend_scene.h"
#include "tests/ui/screenshot.h"
#include "ui/widgets/theme.h"

namespace
{

using namespace graphtest;

struct FOrbitScene {
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer =
        buftest::make_buffer(buftest::type_record(k7700::DT_FILTERED_ORBIT));
    std::unique_ptr<CGraphStaticFOrbit> graph;

    // Only the orders whose flag is listed are selected.
    void Select(std::initializer_list<int> orders)
    {
        std::fill(std::begin(buffer->item.measParams.orderSelection),
                  std::end(buffer->item.measParams.orderSelection), uint8_t(0));
        for (int k : orders)
            buffer->item.measParams.orderSelection[k] = 1;
    }
    void Show(int view)
    {
        buffer->item.measParams.filteredOrbitView = view;
        graph = std::make_unique<CGraphStaticFOrbit>();
        graph->Create(env.main(), buffer.get());
        graph->ShowAt(RECT{0, 0, 400, 400}, 0);
    }
    void Redraw()
    {
        {
            std::lock_guard guard(buffer->GetLock());
            buffer->changed = 1;
            graph->BuildHeader();
            graph->CreateView();
        }
        graph->RedrawLocked();
    }
    QImage Picture() { return env.Screen().copy(0, 0, 400, 400); }
    // The graph's part of the screen, written with KR7_GRAPH_PNG; the texts
    // of the whole screen are checked whether it is written or not.
    void SavePng(const std::string& name)
    {
        uitest::check_screenshot(env.Screen(), name);
        if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
            Picture().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
};

TEST(FilteredOrbitGraph, OrderOneOfAQuarterTurnBehindDrawsACircleAboutTheProbesDcPosition)
{
    // 1 µm RMS of order 1 on probes at 45° and 135°: a circle of radius √2
    // traced twice, a key-phasor mark at the start of each revolution. The
    // probes' DC positions 10 and 20 put the shaft at x0 = (cos 45°·20 −
    // cos 135°·10)/sin(−90°) and y0 = (sin 135°·10 − sin 45°·20)/sin(−90°),
    // and the read-out counts from there.
    FOrbitScene s;
    const graphtest::TachoPenOfItsOwn tacho;
    const graphtest::OrbitArrowInkOfItsOwn arrowInk;
    fill_filtered_orbit(*s.buffer, 25.0, 1.0, 10.0f, 20.0f);
    s.Select({1});
    s.Show(kFilteredOrbitOrbit);
    s.SavePng("filtered_orbit");
    CGraphStaticFOrbit& g = *s.graph;
    ASSERT_FALSE(g.orbitRefused);
    ASSERT_EQ(g.orbit.x.size(), 1024u);
    EXPECT_TRUE(g.orbit.keyMarks[0]);
    EXPECT_TRUE(g.orbit.keyMarks[512]);
    for (size_t i = 0; i < g.orbit.x.size(); i += 37)
        EXPECT_NEAR(std::hypot(g.orbit.x[i], g.orbit.y[i]), std::sqrt(2.0), 1e-9) << i;
    const double h = std::sqrt(0.5);
    const double x0 = -(h * 20.0 + h * 10.0), y0 = -(h * 10.0 - h * 20.0);
    EXPECT_EQ(g.readoutText, L"X=" + CGraph::AxisValueText(g.orbitPlot.abscissa, g.orbit.x[0]) + L";Y=" +
                                 CGraph::AxisValueText(g.orbitPlot.ordinate, g.orbit.y[0]));
    // The axes show the orbit about the shaft's place: the plot's centre
    // is the DC position, and the orbit's points read from there.
    EXPECT_NEAR((g.orbitPlot.abscissa.windowMin() + g.orbitPlot.abscissa.windowMax()) / 2.0, x0, 1e-9);
    EXPECT_NEAR((g.orbitPlot.ordinate.windowMin() + g.orbitPlot.ordinate.windowMax()) / 2.0, y0, 1e-9);
    EXPECT_NEAR(CGraph::AxisValue(g.orbitPlot.abscissa, g.orbit.x[0]), g.orbit.x[0] + x0, 1e-9);

    // The orbit pen draws a ring: its box is square and centred in the plot.
    const CRect plot = g.orbitPlot.plotRect;
    const CRect ring = uitest::box_of(s.Picture(), plot, theme().graph.general.colour);
    ASSERT_FALSE(ring.IsRectEmpty());
    EXPECT_NEAR(ring.Width(), ring.Height(), 3);
    EXPECT_NEAR(ring.CenterPoint().x, plot.CenterPoint().x, 3);
    EXPECT_NEAR(ring.CenterPoint().y, plot.CenterPoint().y, 3);
    // The key-phasor marks (both turns start at one point) are a stroke a
    // text height long out from that point, away from the orbit's centre.
    const CRect pulse = uitest::box_of(s.Picture(), plot, graphtest::TachoPenOfItsOwn::kColour);
    ASSERT_FALSE(pulse.IsRectEmpty());
    // (The start mark covers the stroke's first pixels.)
    int px = 0, py = 0;
    ASSERT_TRUE(g.orbitPlot.X(g.orbit.x[0], px));
    ASSERT_TRUE(g.orbitPlot.Y(g.orbit.y[0], py));
    const CPoint far(
        std::abs(pulse.left - px) > std::abs(pulse.right - 1 - px) ? pulse.left : pulse.right - 1,
        std::abs(pulse.top - py) > std::abs(pulse.bottom - 1 - py) ? pulse.top : pulse.bottom - 1);
    EXPECT_NEAR(std::hypot(far.x - px, far.y - py), GetPlotMetrics().labelTextHeight, 2.0);
    EXPECT_GT(std::hypot(far.x - plot.CenterPoint().x, far.y - plot.CenterPoint().y),
              std::hypot(px - plot.CenterPoint().x, py - plot.CenterPoint().y));
    // The direction arrow leaves the start along the orbit's first step.
    graphtest::expect_orbit_arrow(s.Picture(), plot, POINT{px, py}, g.orbit.x[1] - g.orbit.x[0],
                                  -(g.orbit.y[1] - g.orbit.y[0]));
}

TEST(FilteredOrbitGraph, TheOrbitCursorStepsAFifthOfTheKeyStepAndStopsAtTheEnds)
{
    FOrbitScene s;
    fill_filtered_orbit(*s.buffer, 25.0, 1.0);
    s.Show(kFilteredOrbitOrbit);
    CGraphStaticFOrbit& g = *s.graph;
    ASSERT_NE(g.OrbitWindow(), nullptr);
    ASSERT_EQ(g.OrbitWindow()->cursor, 0);
    EXPECT_FALSE(g.CanMoveCursorLeft());
    const struct {
        int step;
        bool right;
        int expected;
    } moves[] = {{0, true, 1},    {10, true, 4},      {4, false, 3},
                 {100, false, 0}, {5000, true, 1001}, {6000, true, 1023}};
    for (const auto& m : moves) {
        if (m.right)
            g.MoveCursorRight(m.step);
        else
            g.MoveCursorLeft(m.step);
        EXPECT_EQ(g.OrbitWindow()->cursor, m.expected) << m.step;
    }
    EXPECT_FALSE(g.CanMoveCursorRight());
}

TEST(FilteredOrbitGraph, ThePointCursorLivesInTheBuffersOrbitWindowWhereATapPlacesIt)
{
    // The half order and order 1 close the orbit only after two turns, so
    // every point lies apart from the others.
    FOrbitScene s;
    fill_filtered_orbit(*s.buffer, 25.0, 1.0);
    s.Select({0, 1});
    s.Show(kFilteredOrbitOrbit);
    CGraphStaticFOrbit& g = *s.graph;
    const k7700::ViewRange& points = dynamic_cast<k7700::DataBufferFOrbit&>(*s.buffer).orbitWindow;
    ASSERT_EQ(g.OrbitWindow(), &points);
    // The window spans the drawn points at their time step.
    EXPECT_EQ(points.count, 1024);
    EXPECT_EQ(points.lowest, 0);
    EXPECT_EQ(points.highest, 1023);
    EXPECT_DOUBLE_EQ(points.step, 1.0 / 25.0 / 512.0);

    // A tap on the orbit moves the cursor to the point under it.
    const POINT tap = g.orbitPlot.DataToPixel(g.orbit.x[700], g.orbit.y[700]);
    ASSERT_TRUE(g.PlaceCursorAt(tap.x, tap.y));
    ASSERT_GT(points.cursor, 0);
    double cx = 0.0, cy = 0.0;
    g.CursorPoint(cx, cy);
    const POINT at = g.orbitPlot.DataToPixel(cx, cy);
    EXPECT_LE(std::abs(at.x - tap.x), 1);
    EXPECT_LE(std::abs(at.y - tap.y), 1);
    const int placed = points.cursor;

    // A graph made anew on the buffer keeps the point and reads it out.
    s.Show(kFilteredOrbitOrbit);
    EXPECT_EQ(points.cursor, placed);
    EXPECT_EQ(s.graph->readoutText,
              L"X=" + CGraph::AxisValueText(s.graph->orbitPlot.abscissa, s.graph->orbit.x[size_t(placed)]) +
                  L";Y=" +
                  CGraph::AxisValueText(s.graph->orbitPlot.ordinate, s.graph->orbit.y[size_t(placed)]));
}

TEST(FilteredOrbitGraph, ARecordWithoutSpeedOrWithProbesOnOneLineDrawsNoOrbit)
{
    struct Case {
        const char* name;
        double speed;
        float angleB;
        bool refused;
    };
    const Case cases[] = {{"speed 0", 0.0, 135.0f, true},
                          {"negative speed", -5.0, 135.0f, true},
                          {"probes 20 degrees apart", 25.0, 65.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FOrbitScene s;
        fill_filtered_orbit(*s.buffer, c.speed, 1.0);
        s.buffer->sensors.sensors[1].angle = c.angleB;
        s.Show(kFilteredOrbitOrbit);
        CGraphStaticFOrbit& g = *s.graph;
        EXPECT_EQ(g.orbitRefused, c.refused);
        EXPECT_TRUE(g.readoutText.IsEmpty());
        EXPECT_TRUE(
            uitest::box_of(s.Picture(), g.orbitPlot.plotRect, theme().graph.general.colour).IsRectEmpty());
    }
}

TEST(FilteredOrbitGraph, OnlySelectedOrdersEnterTheOrbitAndThePhaseDirectionTurnsIt)
{
    // Order 2 alone has a tenth of a third of order 1's amplitude; turning
    // the phase direction keeps the start point (a cosine's phase) but
    // runs the orbit the other way round.
    FOrbitScene s;
    fill_filtered_orbit(*s.buffer, 25.0, 3.0);
    s.Select({2});
    s.Show(kFilteredOrbitOrbit);
    const double radius = std::sqrt(2.0) * 0.1;
    for (size_t i = 0; i < s.graph->orbit.x.size(); i += 51)
        EXPECT_NEAR(std::hypot(s.graph->orbit.x[i], s.graph->orbit.y[i]), radius, 1e-9);
    const double withX = s.graph->orbit.x[0], withY = s.graph->orbit.y[0];
    const double nextX = s.graph->orbit.x[64], nextY = s.graph->orbit.y[64];
    {
        std::lock_guard guard(s.buffer->GetLock());
        s.buffer->header.SetAgainstRotation(true);
    }
    s.Redraw();
    EXPECT_NEAR(s.graph->orbit.x[0], withX, 1e-12);
    EXPECT_NEAR(s.graph->orbit.y[0], withY, 1e-12);
    const double againstX = s.graph->orbit.x[64], againstY = s.graph->orbit.y[64];
    EXPECT_NEAR(std::hypot(againstX, againstY), radius, 1e-9);
    EXPECT_GT(std::hypot(againstX - nextX, againstY - nextY), radius * 0.5);
}

TEST(FilteredOrbitGraph, TheBarViewShowsBothChannelsByOrder)
{
    FOrbitScene s;
    fill_filtered_orbit(*s.buffer, 25.0, 4.0);
    s.buffer->viewState.cursor = 1;
    s.Show(kFilteredOrbitBars);
    s.SavePng("filtered_orbit_bars");
    CGraphStaticFOrbit& g = *s.graph;
    EXPECT_EQ(s.buffer->viewState.first, 0);
    EXPECT_EQ(s.buffer->viewState.last, 10);
    // The amplitudes are titled with the instrument's detection (RMS).
    EXPECT_EQ(g.amplitudeTitle, g.yUnitText + L" RMS");
    // The last read-out drawn is channel B's phase of order 1.
    EXPECT_EQ(g.readoutText, L"B: ord=1;P=-70.0");
    // Order 1 is the tallest bar of channel A's amplitude plot.
    const QImage picture = s.Picture();
    const COLORREF ink = g.channelColours.front();
    const CRect plotRect = g.amplitudePlotA.plotRect;
    int x1 = 0, x2 = 0;
    ASSERT_TRUE(g.amplitudePlotA.X(0.8, x1) && g.amplitudePlotA.X(1.2, x2));
    const CRect all = uitest::box_of(picture, plotRect, ink);
    const CRect first = uitest::box_of(picture, CRect(x1, plotRect.top, x2, plotRect.bottom), ink);
    ASSERT_FALSE(first.IsRectEmpty());
    EXPECT_EQ(first.top, all.top);
    g.MoveCursorRight(0);
    EXPECT_EQ(s.buffer->viewState.cursor, 2);
    EXPECT_FALSE(g.CanZoomInX());
}

// The bars act through the order window: a tap places the order cursor,
// and a window proposed for one plot's value axis (a drag or the wheel)
// zooms that plot alone, channel A apart from channel B.
TEST(FilteredOrbitGraph, TheBarsTakeTapsAndZoomEachPlotApart)
{
    FOrbitScene s;
    fill_filtered_orbit(*s.buffer, 25.0, 4.0);
    s.Show(kFilteredOrbitBars);
    CGraphStaticFOrbit& g = *s.graph;
    int x = 0, y = 0;
    ASSERT_TRUE(g.amplitudePlotB.X(3.0, x));
    y = (g.amplitudePlotB.plotRect.top + g.amplitudePlotB.plotRect.bottom) / 2;
    ASSERT_TRUE(g.PlaceCursorAt(x, y));
    EXPECT_EQ(s.buffer->viewState.cursor, 3);

    const double bLow = g.amplitudePlotB.ordinate.windowMin(), bHigh = g.amplitudePlotB.ordinate.windowMax();
    AxeFeedbackI* a = g.amplitudePlotA.ordinate.feedback();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, g.amplitudePlotB.ordinate.feedback());
    a->SetAxisWindow(&g.amplitudePlotA.ordinate, 0.0, 0.25 * bHigh);
    EXPECT_DOUBLE_EQ(g.amplitudePlotA.ordinate.windowMax(), 0.25 * bHigh);
    EXPECT_DOUBLE_EQ(g.amplitudePlotB.ordinate.windowMin(), bLow);
    EXPECT_DOUBLE_EQ(g.amplitudePlotB.ordinate.windowMax(), bHigh);
    // The phase plots have their own feedbacks too, the order axes one.
    EXPECT_NE(g.phasePlotA.ordinate.feedback(), nullptr);
    EXPECT_NE(g.phasePlotA.ordinate.feedback(), g.phasePlotB.ordinate.feedback());
    EXPECT_EQ(g.amplitudePlotA.abscissa.feedback(), g.phasePlotB.abscissa.feedback());
    EXPECT_NE(g.amplitudePlotA.abscissa.feedback(), nullptr);
}

} // namespace
