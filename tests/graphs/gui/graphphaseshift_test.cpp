/*
 * Draws the phase shift graph at 400 x 300 pixels and checks its text, plot layout, axes, cursor
 * and keys. The tests put data into the buffer first, one record through Commit or a trend through
 * fill_history, and only then call Show, so the first drawing already has the data. The view
 * number given to Show decides between stacked time plots and the complex plane. shift_value
 * serves both as the source of the stored trend and as the expected result, so a read-out at
 * record i is compared with shift_value(row, i).
 */
#include "graphs/gui/graphphaseshift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "tests/graphs/gui/trend_scene.h"
#include "text/counttexts.h"
#include "ui/widgets/theme.h"

namespace
{

using namespace graphtest;

TEST(PhaseShiftValueText, SignedPhaseRatioAndTwoDecimalCoherence)
{
    // The phase is rounded to one decimal and keeps an explicit plus sign, 30.04 becoming +30.0,
    // and the coherence is rounded to two, 0.987 becoming 0.99. The ratio is compared through
    // FormatNumberDefault, so this test does not fix its number of digits.
    EXPECT_EQ(PhaseShiftValueText(0.5, 30.04, 0.987, L"°"),
              L"ΦB-ΦA: +30.0°; B/A: " + FormatNumberDefault(0.5) + L"; coh: 0.99");
    EXPECT_EQ(PhaseShiftValueText(2.0, -120.0, 1.0, L"°"),
              L"ΦB-ΦA: -120.0°; B/A: " + FormatNumberDefault(2.0) + L"; coh: 1.00");
}

// Ratio, phase, coherence, real and imaginary part of record i: a ratio
// growing from 1, the phase turning by 10 degrees a record, the coherence
// rising past 1.2 at the end.
double shift_value(uint32_t row, int i)
{
    const double ratio = 1.0 + 0.1 * i;
    const double phase = -90.0 + 10.0 * i;
    const double rad = phase * std::numbers::pi / 180.0;
    const double values[5] = {ratio, phase, 0.5 + 0.05 * i, ratio * std::cos(rad), ratio * std::sin(rad)};
    return values[row];
}

// The graph is declared last and so destroyed first, while the buffer it was given as a raw
// pointer and the window environment still exist.
struct ShiftScene {
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer =
        buftest::make_buffer(buftest::type_record(k7700::DT_PHASE_SHIFT));
    std::unique_ptr<CGraphStaticPhaseShift> graph;

    // The view goes into the measurement parameters before the graph is created and drawn. A
    // second call would replace the graph, so references taken from the old one would dangle.
    void Show(int view)
    {
        buffer->item.measParams.phaseShiftView = view;
        graph = std::make_unique<CGraphStaticPhaseShift>();
        graph->Create(env.main(), buffer.get());
        graph->ShowAt(RECT{0, 0, 400, 300}, 0);
    }
    void Commit(double ratio, double phase, double coherence)
    {
        auto& shift = dynamic_cast<k7700::DataBufferPhaseShift&>(*buffer);
        // The lock spans both the value writes and CommitRecord, so a reader holding the same lock
        // cannot see new values beside the old header.
        std::lock_guard guard(shift.GetLock());
        shift.values[0] = ratio;
        shift.values[1] = phase;
        shift.values[2] = coherence;
        k7700::DataRecordHeader h = shift.header;
        h.readingsDone = 1;
        shift.CommitRecord(h, false, false);
    }
    QImage Picture() { return env.Screen().copy(0, 0, 400, 300); }
};

TEST(PhaseShiftCurrentValues, DialOnlyForADefinedRatio)
{
    {
        ShiftScene s;
        const COLORREF needle = theme().graph.textError;
        s.Commit(0.8, 45.0, 0.9);
        s.Show(kPhaseShiftTime);
        ASSERT_FALSE(s.graph->asTrend);
        EXPECT_EQ(s.graph->sizeClass, 0);
        // Twelve characters reach just to the end of "+45.0", which leaves the unit, ratio and
        // coherence out of the comparison.
        EXPECT_EQ(s.graph->valueText.Left(12), CString(L"ΦB-ΦA: +45.0"));
        const CRect dial(s.graph->dialRect);
        ASSERT_FALSE(dial.IsRectEmpty());
        // The needle at 45 degrees lies in the upper right quarter of the dial.
        const CRect needleBox = uitest::box_of(s.Picture(), dial, needle);
        ASSERT_FALSE(needleBox.IsRectEmpty());
        // A slanted needle extends more than 3 pixels both across and down; a thin horizontal or
        // vertical one would fail one of the two checks.
        EXPECT_GT(needleBox.right, needleBox.left + 3);
        EXPECT_LT(needleBox.top, needleBox.bottom - 3);
        // The value text stays left of the dial.
        const CRect textSide(s.graph->plot.plotRect.left, dial.top, dial.left, dial.bottom);
        EXPECT_FALSE(uitest::box_of(s.Picture(), textSide, theme().graph.general.colour).IsRectEmpty());
    }
    {
        ShiftScene s;
        const COLORREF needle = theme().graph.textError;
        // DBL_MAX marks the ratio as undefined. The phase and coherence stay as above, so the
        // missing dial can only come from the ratio.
        s.Commit(DBL_MAX, 45.0, 0.9);
        s.Show(kPhaseShiftTime);
        EXPECT_TRUE(CRect(s.graph->dialRect).IsRectEmpty());
        EXPECT_TRUE(uitest::box_of(s.Picture(), s.graph->plot.plotRect, needle).IsRectEmpty());
    }
}

TEST(PhaseShiftTrend, TimeViewStacksPhaseRatioAndCoherence)
{
    ShiftScene s;
    fill_history(*s.buffer, 15, 5, 70, shift_value);
    s.Show(kPhaseShiftTime);
    CGraphStaticPhaseShift& g = *s.graph;
    ASSERT_TRUE(g.trendDrawn);
    EXPECT_EQ(g.sizeClass, 3);
    EXPECT_LT(g.phasePlot.plotRect.bottom, g.ratioPlot.plotRect.top);
    EXPECT_LT(g.ratioPlot.plotRect.bottom, g.coherencePlot.plotRect.top);
    // The cursor stands on record 7, the middle of records 0 to 14, so the expected phase is -20
    // and the ratio 1.7.
    EXPECT_DOUBLE_EQ(g.phaseAtCursor.exact, shift_value(1, 7));
    EXPECT_DOUBLE_EQ(g.ratioAtCursor.exact, shift_value(0, 7));
    // The coherence reaches 1.2 and beyond, but its axis keeps its range.
    EXPECT_DOUBLE_EQ(g.coherencePlot.ordinate.windowMin(), 0.0);
    EXPECT_DOUBLE_EQ(g.coherencePlot.ordinate.windowMax(), 1.2);
    // The phase plot spans the instrument's phase range.
    EXPECT_DOUBLE_EQ(g.phasePlot.ordinate.fullMin(), -180.0);
    EXPECT_DOUBLE_EQ(g.phasePlot.ordinate.fullMax(), 180.0);
    // The last read-out drawn is the coherence's.
    EXPECT_EQ(g.readoutText, L"Coh=" + CGraph::AxisValueText(g.coherencePlot.ordinate, shift_value(2, 7)));
    const COLORREF ink = theme().graph.general.colour;
    for (const SignalWindowProporcional* p : {&g.phasePlot, &g.ratioPlot, &g.coherencePlot})
        EXPECT_FALSE(uitest::box_of(s.Picture(), p->plotRect, ink).IsRectEmpty());
    // The window times stand under the coherence plot.
    const CRect under(g.coherencePlot.plotRect.left, g.coherencePlot.plotRect.bottom + 1,
                      g.coherencePlot.plotRect.right, 300);
    EXPECT_FALSE(uitest::ink_box(s.Picture(), under, theme().graph.background).IsRectEmpty());
    // One zoom step halves the time window: the same history spans 140 s unzoomed, as the complex
    // view test below shows, and 70 s after the step.
    g.ZoomInXChecked();
    EXPECT_DOUBLE_EQ(g.windowEndSec - g.windowStartSec, 70);
}

TEST(PhaseShiftTrend, ComplexViewZoomsItsPlaneNotTheTime)
{
    ShiftScene s;
    fill_history(*s.buffer, 15, 5, 70, shift_value);
    s.Show(kPhaseShiftComplex);
    CGraphStaticPhaseShift& g = *s.graph;
    ASSERT_TRUE(g.trendDrawn);
    EXPECT_EQ(g.sizeClass, 2);
    EXPECT_EQ(g.readoutText.Left(3), CString(L"Re="));
    EXPECT_NE(g.readoutText.Find(L";Coh=" + CString(L"0.85")), -1);
    // Square about the middle of the data.
    const Axe& x = g.complexPlot.abscissa;
    const Axe& y = g.complexPlot.ordinate;
    EXPECT_DOUBLE_EQ(x.currentMax() - x.currentMin(), y.currentMax() - y.currentMin());
    EXPECT_FALSE(
        uitest::box_of(s.Picture(), g.complexPlot.plotRect, theme().graph.general.colour).IsRectEmpty());
    // x and y refer to the graph's own axes, which the zoom changes, so the old span has to be
    // copied as a number first.
    const double span = x.windowMax() - x.windowMin();
    ASSERT_TRUE(g.CanZoomInX());
    g.ZoomInXChecked();
    EXPECT_LT(g.complexPlot.abscissa.windowMax() - g.complexPlot.abscissa.windowMin(), span);
    // The whole 140 s remain, because zooming in this view acts on the plane's axes.
    EXPECT_DOUBLE_EQ(g.windowEndSec - g.windowStartSec, 140);
    EXPECT_TRUE(g.CanZoomInY());
}

TEST(PhaseShiftTrend, ATapOnAPointOfTheHistoryComplexPlanePicksItsRecord)
{
    ShiftScene s;
    fill_history(*s.buffer, 15, 5, 70, shift_value);
    s.Show(kPhaseShiftComplex);
    CGraphStaticPhaseShift& g = *s.graph;
    ASSERT_TRUE(g.trendDrawn);
    // Cleared so that a time left by an earlier pick cannot satisfy the check below.
    pickedTime = {};
    // Rows 3 and 4 are the real and imaginary parts, so the tap falls exactly on the point of
    // record 9.
    const POINT p = g.complexPlot.DataToPixel(shift_value(3, 9), shift_value(4, 9));
    ASSERT_TRUE(g.PlaceCursorAt(p.x, p.y));
    EXPECT_EQ(k7700::seconds_between(pickedTime, s.buffer->trendStore2->times[9]), 0.0);
}

TEST(PhaseShiftTrend, UnknownViewDrawsTimePlotsWithoutKeys)
{
    ShiftScene s;
    fill_history(*s.buffer, 15, 5, 70, shift_value);
    // 7 is no known view. The graph falls back to the time plots, recognised by the coherence
    // read-out coming last, but refuses zooming and moving in all directions.
    s.Show(7);
    CGraphStaticPhaseShift& g = *s.graph;
    ASSERT_TRUE(g.trendDrawn);
    EXPECT_EQ(g.readoutText.Left(4), CString(L"Coh="));
    EXPECT_FALSE(g.CanZoomInX() || g.CanZoomOutX() || g.CanZoomInY() || g.CanZoomOutY());
    EXPECT_FALSE(g.CanMoveLeft() || g.CanMoveRight() || g.CanMoveDown() || g.CanMoveUp());
}

} // namespace
