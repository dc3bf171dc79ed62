#include "graphs/gui/graphgaps.h"
#include "ui/widgets/sensorangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <mutex>

#include "graphs/gui/view.h"
#include "tests/graphs/gui/trend_scene.h"
#include "text/counttexts.h"
#include "ui/widgets/theme.h"

namespace
{

using namespace graphtest;

// Gap A, gap B, X and Y of record i: the shaft rising on a slight arc.
double gaps_value(uint32_t row, int i)
{
    const double x = 10.0 + 2.0 * std::sin(i * 0.2);
    const double y = 20.0 + i;
    const double values[4] = {x + y, y - x, x, y};
    return values[row];
}

struct GapsScene {
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer =
        buftest::make_buffer(buftest::type_record(k7700::DT_CENTER_LINE));
    std::unique_ptr<CGraphStaticGaps> graph;

    // Made after the trend, so that a history trend gets a graph of history mode.
    void Show(int view)
    {
        buffer->item.measParams.orbitView = view;
        graph = std::make_unique<CGraphStaticGaps>();
        graph->Create(env.main(), buffer.get());
        graph->ShowAt(RECT{0, 0, 400, 300}, 0);
    }
    QImage Picture() { return env.Screen().copy(0, 0, 400, 300); }
};

TEST(GapsCurrentValues, ChannelWarningHidesItsValues)
{
    GapsScene s;
    auto& gaps = dynamic_cast<k7700::DataBufferGaps&>(*s.buffer);
    {
        std::lock_guard guard(gaps.GetLock());
        gaps.gap1 = 1.5;
        gaps.gap2 = 2.5;
        gaps.centreX = 3.5;
        gaps.centreY = 4.5;
        k7700::DataRecordHeader h = gaps.header;
        h.readingsDone = 1;
        h.status = 0x1;
        gaps.CommitRecord(h, false, false);
    }
    s.Show(kGapsCentreline);
    EXPECT_FALSE(s.graph->asTrend);
    s.graph->BuildValueText();
    const CString none = L"- " + s.graph->yUnitText;
    const CString b = CGraph::ValueWithUnit(FormatNumberDefault(2.5), s.graph->yUnitText);
    EXPECT_EQ(s.graph->valueText, L"A: " + none + L"; B: " + b + L"; X: " + none + L"; Y: " + none);
}

struct ViewCase {
    int view;
    const wchar_t* readoutStart;
};

TEST(GapsTrend, EachViewDrawsItsPlotsAndReadout)
{
    const ViewCase cases[] = {{kGapsCentreline, L"X="}, {kGapsAB, L"B="}, {kGapsXY, L"Y="}};
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.view);
        GapsScene s;
        fill_history(*s.buffer, 15, 4, 70, gaps_value);
        s.Show(c.view);
        CGraphStaticGaps& g = *s.graph;
        ASSERT_TRUE(g.trendDrawn);
        EXPECT_EQ(g.sizeClass, 2);
        EXPECT_DOUBLE_EQ(g.cursorX.exact, gaps_value(2, 7));
        EXPECT_EQ(g.readoutText.Left(2), CString(c.readoutStart));
        EXPECT_TRUE(g.CanZoomInY());
        // Only the time views zoom the time window.
        g.ZoomInXChecked();
        if (c.view == kGapsCentreline) {
            EXPECT_DOUBLE_EQ(g.windowEndSec - g.windowStartSec, 140);
        } else {
            EXPECT_DOUBLE_EQ(g.windowEndSec - g.windowStartSec, 70);
        }
    }
}

TEST(GapsTrend, AViewOutsideTheThreeNeitherZoomsNorMoves)
{
    // Neither the time window nor either axis of the centreline changes,
    // whichever key arrives, and no guard offers one.
    for (int view : {3, -1}) {
        SCOPED_TRACE(view);
        GapsScene s;
        fill_history(*s.buffer, 15, 4, 70, gaps_value);
        s.Show(view);
        CGraphStaticGaps& g = *s.graph;
        ASSERT_TRUE(g.trendDrawn);
        EXPECT_FALSE(g.CanZoomInX() || g.CanZoomOutX() || g.CanMoveLeft() || g.CanMoveRight());
        EXPECT_FALSE(g.CanZoomInY() || g.CanZoomOutY() || g.CanMoveDown() || g.CanMoveUp());
        const sys::FILETIME start = g.windowStart, end = g.windowEnd;
        const Axe& x = g.centrePlot.abscissa;
        const Axe& y = g.centrePlot.ordinate;
        const double x0 = x.windowMin(), x1 = x.windowMax(), y0 = y.windowMin(), y1 = y.windowMax();
        g.ZoomInX();
        g.ZoomOutX();
        g.ZoomInX();
        g.MoveLeft(1);
        g.MoveRight(1);
        g.MoveRight(1);
        g.ZoomInY();
        g.MoveUp(1);
        EXPECT_EQ(k7700::seconds_between(g.windowStart, start), 0.0);
        EXPECT_EQ(k7700::seconds_between(g.windowEnd, end), 0.0);
        EXPECT_DOUBLE_EQ(x.windowMin(), x0);
        EXPECT_DOUBLE_EQ(x.windowMax(), x1);
        EXPECT_DOUBLE_EQ(y.windowMin(), y0);
        EXPECT_DOUBLE_EQ(y.windowMax(), y1);
    }
}

TEST(GapsTrend, CentrelinePlotIsSquareAboutTheFirstPoint)
{
    GapsScene s;
    fill_history(*s.buffer, 15, 4, 70, gaps_value);
    s.Show(kGapsCentreline);
    const CGraphStaticGaps& g = *s.graph;
    // X starts at 10 and Y at 20: both axes get the same half width.
    const Axe& x = g.centrePlot.abscissa;
    const Axe& y = g.centrePlot.ordinate;
    EXPECT_DOUBLE_EQ(x.currentMax() - x.currentMin(), y.currentMax() - y.currentMin());
    EXPECT_DOUBLE_EQ((x.currentMin() + x.currentMax()) / 2, 10);
    EXPECT_DOUBLE_EQ((y.currentMin() + y.currentMax()) / 2, 20);
    // The path of the centre is drawn in the plot.
    const COLORREF ink = theme().graph.general.colour;
    EXPECT_FALSE(uitest::box_of(s.Picture(), g.centrePlot.plotRect, ink).IsRectEmpty());
}

TEST(GapsTrend, TheCentrelinePlotShowsEachProbeWhereItIsMounted)
{
    // Each probe's label sits in a circle of its channel's colour inside the
    // plot's circle at its mounting angle (0 on top, clockwise); two arcs in
    // the cursor colour, arrowed from the first probe towards the second,
    // lie about the middle of the two angles and its opposite. An angle
    // that is not one draws no probe and no arc.
    struct ProbeCase {
        float angleA, angleB;
        double arc1, arc2; // the middles of the arcs
        double free;       // a point of the circle with neither
    };
    const ProbeCase cases[] = {{45.0f, 315.0f, 180.0, 0.0, 90.0},
                               {90.0f, 200.0f, 145.0, 325.0, 235.0},
                               {350.0f, 10.0f, 180.0, 0.0, 90.0},
                               {FLT_MAX, 200.0f, 0.0, 0.0, 0.0}};
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.angleA);
        GapsScene s;
        fill_history(*s.buffer, 15, 4, 70, gaps_value);
        set_probe_angles(*s.buffer, c.angleA, c.angleB);
        s.Show(kGapsCentreline);
        const CGraphStaticGaps& g = *s.graph;
        ASSERT_TRUE(g.trendDrawn);
        ASSERT_GE(g.channelColours.size(), 2u);
        const QImage picture = s.Picture();
        const CRect r = g.centrePlot.plotRect;
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        const int radius = std::min(r.Width(), r.Height()) / 2;
        SensorAngleMarker marker;
        marker.centreX = cx;
        marker.centreY = cy;
        marker.radius = radius;
        marker.Set(c.angleB, L"B2", 0, nullptr);
        const int labelHalf = (marker.labelRect.right - marker.labelRect.left) / 2;
        const auto inkAt = [&](double angle, double at, int half, COLORREF colour) {
            const double a = angle * M_PI / 180.0;
            const int x = cx + static_cast<int>(std::lround(std::sin(a) * at));
            const int y = cy - static_cast<int>(std::lround(std::cos(a) * at));
            return !uitest::box_of(picture, CRect(x - half, y - half, x + half + 1, y + half + 1), colour)
                        .IsRectEmpty();
        };
        const auto label = [&](double angle, COLORREF colour) {
            return inkAt(angle, radius - labelHalf - 1, labelHalf, colour);
        };
        const auto arc = [&](double angle) {
            return inkAt(angle, radius - labelHalf, 2, theme().graph.cursor);
        };
        const COLORREF colourA = g.channelColours[0];
        const COLORREF colourB = g.channelColours[1];
        EXPECT_TRUE(label(c.angleB, colourB));
        // Not where the other probe sits.
        EXPECT_FALSE(label(c.angleB, colourA));
        if (c.angleA == FLT_MAX) {
            EXPECT_TRUE(uitest::box_of(picture, r, colourA).IsRectEmpty());
            EXPECT_FALSE(arc(c.angleB - 20.0) || arc(c.angleB + 20.0));
            continue;
        }
        EXPECT_TRUE(label(c.angleA, colourA));
        EXPECT_TRUE(arc(c.arc1));
        EXPECT_TRUE(arc(c.arc2));
        EXPECT_FALSE(arc(c.free));
    }
}

TEST(GapsTrend, ATapOnAPointOfTheHistoryCentrelinePicksItsRecord)
{
    GapsScene s;
    fill_history(*s.buffer, 15, 4, 70, gaps_value);
    s.Show(kGapsCentreline);
    CGraphStaticGaps& g = *s.graph;
    ASSERT_TRUE(g.trendDrawn);
    pickedTime = {};
    const POINT p = g.centrePlot.DataToPixel(gaps_value(2, 11), gaps_value(3, 11));
    ASSERT_TRUE(g.PlaceCursorAt(p.x, p.y));
    EXPECT_EQ(k7700::seconds_between(pickedTime, s.buffer->trendStore2->times[11]), 0.0);
}

} // namespace
