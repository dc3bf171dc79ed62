#include "graphs/gui/graphheights.h"
#include "graphs/gui/graphorda.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "core/base/undef.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "platform/gui/textlog.h"
#include "tests/graphs/gui/trend_scene.h"
#include "tests/ui/screenshot.h"
#include "ui/widgets/theme.h"

namespace
{

using namespace graphtest;

TEST(VectorDistances, FromTheEntryAtTheCursor)
{
    const double xs[4] = {0.0, 3.0, DBL_MAX, 1.0};
    const double ys[4] = {0.0, 4.0, 1.0, 1.0};
    std::vector<double> d;
    VectorDistances(xs, ys, 4, 1, d);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_DOUBLE_EQ(d[0], 5.0);
    EXPECT_DOUBLE_EQ(d[1], 0.0);
    EXPECT_FALSE(k7700::is_defined(d[2]));
    EXPECT_DOUBLE_EQ(d[3], std::hypot(2.0, 3.0));
    // A cursor outside the entries gives 0 everywhere.
    for (const int at : {-1, 4}) {
        VectorDistances(xs, ys, 4, at, d);
        for (double v : d)
            EXPECT_EQ(v, 0.0);
    }
}

// Order k of record i: the amplitude grows with the order and the record,
// the phase turns by 10 degrees a record; rows per order: amplitude,
// phase, X, Y.
double order_value(uint32_t row, int i)
{
    const int k = static_cast<int>(row / 4);
    const double a = (k + 1) * (1.0 + 0.1 * i);
    const double p = -90.0 + 10.0 * i;
    const double rad = p * std::numbers::pi / 180.0;
    const double v[4] = {a, p, a * std::cos(rad), a * std::sin(rad)};
    return v[row % 4];
}

struct OrdaScene {
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer;
    std::unique_ptr<CGraphStaticOrda> graph;

    explicit OrdaScene(int type, bool halfOrder = true)
    {
        k7700::DataCellTypeParam t = buftest::type_record(type);
        t.params.orda.orders.halfOrder = halfOrder ? 1 : 0;
        t.params.orda.orders.count = 10;
        buffer = buftest::make_buffer(t);
    }
    // n records, one every ten seconds at a speed rising from 10 Hz, and
    // history mode with the time cursor at `cursor` seconds.
    void FillHistory(int n, uint32_t rows, double cursor)
    {
        std::lock_guard guard(buffer->GetLock());
        buffer->trendStore2 = std::make_unique<k7700::TrendStore>();
        buffer->trendStore2->Init(1, static_cast<uint32_t>(n), rows, buftest::at(0));
        for (int i = 0; i < n; ++i) {
            k7700::DataRecordHeader h;
            h.time = buftest::at(10 * i);
            h.speed = 10.0 + i;
            buffer->trendStore2->Append(h);
            for (uint32_t r = 0; r < rows; ++r)
                buffer->trendStore2->SetValue(r, order_value(r, i));
        }
        TrendTimeState& st = TrendTimeState::Instance();
        st.EnterHistory(buftest::at(0), buftest::at(10 * (n - 1)));
        st.cursor = k7700::add_seconds(cursor, buftest::at(0));
    }
    void Show(int view, int cursorOrder, RECT where = RECT{0, 0, 400, 300})
    {
        buffer->item.measParams.orderView = view;
        buffer->viewState.cursor = cursorOrder;
        graph = std::make_unique<CGraphStaticOrda>();
        graph->Create(env.main(), buffer.get());
        graph->ShowAt(where, 0);
    }
    QImage Picture() { return env.Screen().copy(0, 0, 400, 300); }
};

void commit_orders(k7700::DataBuffer& buffer)
{
    auto& orda = dynamic_cast<k7700::DataBufferOrda&>(buffer);
    std::lock_guard guard(orda.GetLock());
    for (uint32_t k = 0; k < k7700::DataBufferOrda::kOrders; ++k) {
        // The first order stands out.
        orda.amplitudes[k] = k == 1 ? 4.0 : 0.5 + 0.1 * k;
        orda.phases[k] = 20.0 * k - 100.0;
    }
    orda.scale = 4.0;
    k7700::DataRecordHeader h = orda.header;
    h.readingsDone = 1;
    orda.CommitRecord(h, false, false);
}

TEST(OrdaOrders, HalfOrderCursorSitsAtOneHalf)
{
    OrdaScene s(k7700::DT_ORDERS);
    commit_orders(*s.buffer);
    s.Show(kOrderCurrent, 0);
    CGraphStaticOrda& g = *s.graph;
    ASSERT_TRUE(g.orderSpectrumShown);
    EXPECT_EQ(g.sizeClass, 2);
    EXPECT_EQ(s.buffer->viewState.first, 0);
    EXPECT_EQ(s.buffer->viewState.last, 10);
    // The last read-out drawn is the phase of the half order.
    EXPECT_EQ(g.readoutText, L"ord=1/2;P=-100.0");
    EXPECT_FALSE(g.CanMoveCursorLeft());
    EXPECT_TRUE(g.CanMoveCursorRight());
    // The bar of order 1 is the tallest: the channel colour reaches higher
    // around its abscissa than anywhere else in the amplitude plot.
    const COLORREF ink = g.channelColours.front();
    const CRect plotRect = g.orderAmplitudePlot.plotRect;
    int x1 = 0, x2 = 0;
    ASSERT_TRUE(g.orderAmplitudePlot.X(0.8, x1) && g.orderAmplitudePlot.X(1.2, x2));
    const CRect all = uitest::box_of(s.Picture(), plotRect, ink);
    const CRect first = uitest::box_of(s.Picture(), CRect(x1, plotRect.top, x2, plotRect.bottom), ink);
    ASSERT_FALSE(first.IsRectEmpty());
    EXPECT_EQ(first.top, all.top);
}

// In a low window (one of five graphs on a page) the two panes of bars
// still show at least two values on their ordinates: their ends.
TEST(OrdaOrders, LowPanesKeepTheEndsOfTheirOrdinates)
{
    for (const RECT where : {RECT{0, 0, 620, 120}, RECT{0, 0, 1020, 165}, RECT{0, 0, 400, 300}}) {
        SCOPED_TRACE(where.bottom);
        OrdaScene s(k7700::DT_ORDERS);
        commit_orders(*s.buffer);
        s.Show(kOrderCurrent, 0, where);
        CGraphStaticOrda& g = *s.graph;
        ASSERT_TRUE(g.orderSpectrumShown);
        EXPECT_GE(g.orderAmplitudePlot.ordinate.labels().list.size(), 2u);
        EXPECT_GE(g.orderPhasePlot.ordinate.labels().list.size(), 2u);
        // The top end label stays below the title line.
        for (const AxeLabel& label : g.orderAmplitudePlot.ordinate.labels().list) {
            SCOPED_TRACE(label.text.str());
            EXPECT_GE(label.start, g.titleRect.bottom);
        }
    }
}

TEST(OrdaOrders, WithoutTheHalfOrderTheBarsStartAtOrderOne)
{
    OrdaScene s(k7700::DT_ORDERS, false);
    commit_orders(*s.buffer);
    s.Show(kOrderCurrent, 0);
    CGraphStaticOrda& g = *s.graph;
    EXPECT_EQ(s.buffer->viewState.first, 1);
    // The cursor was clamped onto order 1.
    EXPECT_EQ(s.buffer->viewState.cursor, 1);
    EXPECT_EQ(g.readoutText.Left(6), CString(L"ord=1;"));
    EXPECT_DOUBLE_EQ(g.orderAmplitudePlot.abscissa.windowMin(), 0.5);
    g.MoveCursorRight(0);
    EXPECT_EQ(s.buffer->viewState.cursor, 2);
}

// An order without a value is a cross in the no-value colour where its bar
// would stand; the others keep their bars.
TEST(OrdaOrders, AnOrderWithoutAValueIsACrossWhereItsBarWouldStand)
{
    OrdaScene s(k7700::DT_ORDERS);
    commit_orders(*s.buffer);
    {
        auto& orda = dynamic_cast<k7700::DataBufferOrda&>(*s.buffer);
        std::lock_guard guard(orda.GetLock());
        orda.amplitudes[3] = k7700::undef_value();
    }
    s.Show(kOrderCurrent, 0);
    CGraphStaticOrda& g = *s.graph;
    ASSERT_TRUE(g.orderSpectrumShown);
    const CRect plot = g.orderAmplitudePlot.plotRect;
    const auto column = [&](double order, COLORREF colour) {
        int x1 = 0, x2 = 0;
        EXPECT_TRUE(g.orderAmplitudePlot.X(order - 0.2, x1) && g.orderAmplitudePlot.X(order + 0.2, x2));
        return uitest::box_of(s.Picture(), CRect(x1, plot.top, x2, plot.bottom + 1), colour);
    };
    const COLORREF ink = g.channelColours.front();
    const COLORREF none = theme().graph.undefinedValue;
    EXPECT_TRUE(column(3.0, ink).IsRectEmpty());
    const CRect cross = column(3.0, none);
    ASSERT_FALSE(cross.IsRectEmpty());
    EXPECT_GE(cross.Width(), 2);
    EXPECT_EQ(cross.Width(), cross.Height());
    for (double order : {2.0, 4.0}) {
        EXPECT_FALSE(column(order, ink).IsRectEmpty()) << order;
        EXPECT_TRUE(column(order, none).IsRectEmpty()) << order;
    }
}

struct ViewCase {
    int view;
    int sizeClass;
    const wchar_t* readoutAfterOrder; // what follows "ord=2;"
};

TEST(OrdaTrend, EachViewShowsTheCursorOrder)
{
    const ViewCase cases[] = {{kOrderTime, 3, L"S="},
                              {kOrderSpeed, 2, L"S="},
                              {kOrderDistance, 2, L"S="},
                              {kOrderPolar, 2, L"Re="},
                              {kOrderPolar3D, 3, L"Re="}};
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.view);
        OrdaScene s(k7700::DT_ORDERS);
        s.FillHistory(15, 44, 70);
        s.Show(c.view, 2);
        CGraphStaticOrda& g = *s.graph;
        ASSERT_TRUE(g.trendDrawn);
        EXPECT_EQ(g.sizeClass, c.sizeClass);
        // Order 2 lives in rows 8 to 11; the cursor is on record 7.
        EXPECT_DOUBLE_EQ(g.ampAtCursor.exact, order_value(8, 7));
        EXPECT_DOUBLE_EQ(g.yAtCursor.exact, order_value(11, 7));
        EXPECT_DOUBLE_EQ(g.speedAtCursor.exact, 17.0);
        EXPECT_EQ(g.readoutText.Left(6 + static_cast<int>(wcslen(c.readoutAfterOrder))),
                  L"ord=2;" + CString(c.readoutAfterOrder));
        EXPECT_TRUE(g.CanZoomInY());
        // Only the time view zooms the time window; the others their axes.
        const double span = g.windowEndSec - g.windowStartSec;
        const double speedSpan =
            g.amplitudeSpeedPlot.abscissa.windowMax() - g.amplitudeSpeedPlot.abscissa.windowMin();
        ASSERT_TRUE(g.CanZoomInX());
        g.ZoomInXChecked();
        if (c.view == kOrderTime) {
            EXPECT_DOUBLE_EQ(g.windowEndSec - g.windowStartSec, span / 2);
        } else {
            EXPECT_DOUBLE_EQ(g.windowEndSec - g.windowStartSec, span);
        }
        if (c.view == kOrderSpeed || c.view == kOrderDistance) {
            EXPECT_LT(g.amplitudeSpeedPlot.abscissa.windowMax() - g.amplitudeSpeedPlot.abscissa.windowMin(),
                      speedSpan);
        }
    }
}

TEST(OrdaTrend, ThreeDLocusStandsInTimeAndItsZKeysMoveTheTimeWindow)
{
    OrdaScene s(k7700::DT_ORDERS);
    s.FillHistory(15, 44, 70);
    s.Show(kOrderPolar3D, 2);
    CGraphStaticOrda& g = *s.graph;
    ASSERT_TRUE(g.trendDrawn);
    // The time plane at the cursor's record, the locus in the channel's
    // colour over the depth of the plot.
    EXPECT_DOUBLE_EQ(g.polar3DDepth, 70.0);
    const CRect ink = uitest::box_of(s.Picture(), g.polar3DPlot.plotRect, g.channelColours.front());
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_GT(ink.right, g.polar3DPlot.frontRect.right); // deeper records stand further right
    EXPECT_LT(ink.top, g.polar3DPlot.frontRect.top);     // and higher

    // Z keys: the time window; X keys: the plane's axes.
    const double span = g.windowEndSec - g.windowStartSec;
    ASSERT_TRUE(g.HasZDirection());
    ASSERT_TRUE(g.CanZoomInZ());
    EXPECT_FALSE(g.CanMoveZBack()); // the window shows all records
    g.ZoomInZChecked();
    EXPECT_DOUBLE_EQ(g.windowEndSec - g.windowStartSec, span / 2);
    EXPECT_TRUE(g.CanZoomOutZ());
    EXPECT_TRUE(g.CanMoveZBack() || g.CanMoveZForward());
    const double xSpan = g.polar3DPlot.abscissa.windowMax() - g.polar3DPlot.abscissa.windowMin();
    ASSERT_TRUE(g.CanZoomInX());
    g.ZoomInXChecked();
    EXPECT_DOUBLE_EQ(g.windowEndSec - g.windowStartSec, span / 2);
    EXPECT_LT(g.polar3DPlot.abscissa.windowMax() - g.polar3DPlot.abscissa.windowMin(), xSpan);

    // The flat polar view has no depth.
    s.Show(kOrderPolar, 2);
    EXPECT_FALSE(s.graph->HasZDirection());
    EXPECT_FALSE(s.graph->CanZoomInZ() || s.graph->CanMoveZBack() || s.graph->CanMoveZForward());
}

TEST(OrdaTrend, DistancesAreMeasuredFromTheRecordAtTheTimeCursor)
{
    OrdaScene s(k7700::DT_ORDERS);
    s.FillHistory(15, 44, 70);
    s.Show(kOrderDistance, 1);
    CGraphStaticOrda& g = *s.graph;
    ASSERT_EQ(g.distances.size(), 15u);
    EXPECT_DOUBLE_EQ(g.distances[7], 0.0);
    EXPECT_DOUBLE_EQ(g.distances[0], std::hypot(order_value(6, 0) - order_value(6, 7),
                                                order_value(7, 0) - order_value(7, 7)));
    const double before = g.distances[0];
    TrendTimeState::Instance().cursor = k7700::add_seconds(0, buftest::at(0));
    g.RedrawIfVisible(true, true);
    EXPECT_DOUBLE_EQ(g.distances[0], 0.0);
    EXPECT_DOUBLE_EQ(g.distances[7], before);
    EXPECT_DOUBLE_EQ(g.distances[3], std::hypot(order_value(6, 3) - order_value(6, 0),
                                                order_value(7, 3) - order_value(7, 0)));
    EXPECT_FALSE(
        uitest::box_of(s.Picture(), g.distanceSpeedPlot.plotRect, g.channelColours.front()).IsRectEmpty());
}

TEST(OrdaTrend, TheViewsAgainstSpeedCrossTheirPlotsWithTheCursorLines)
{
    // The time cursor on record 7 (17 Hz): each plot is crossed from top to
    // bottom at 17 Hz, and the amplitude plot from edge to edge at the
    // shown amplitude of order 2; a mark from the origin to the cursor point
    // would reach neither edge.
    struct SpeedCase {
        int view;
        SignalWindowProporcional CGraphStaticOrda::*lower;
    };
    const SpeedCase cases[] = {{kOrderSpeed, &CGraphStaticOrda::phaseSpeedPlot},
                               {kOrderDistance, &CGraphStaticOrda::distanceSpeedPlot}};
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.view);
        OrdaScene s(k7700::DT_ORDERS);
        s.FillHistory(15, 44, 70);
        s.Show(c.view, 2);
        CGraphStaticOrda& g = *s.graph;
        ASSERT_TRUE(g.trendDrawn);
        LOGPEN pen{};
        ASSERT_TRUE(GetPlotResources().cursorPen.GetLogPen(&pen));
        const QImage picture = s.Picture();
        const auto touches = [&](const CRect& strip) {
            return !uitest::box_of(picture, strip, pen.lopnColor).IsRectEmpty();
        };
        for (SignalWindowProporcional* plot : {&g.amplitudeSpeedPlot, &(g.*c.lower)}) {
            const CRect r = plot->plotRect;
            int x = 0;
            ASSERT_TRUE(plot->X(17.0, x));
            EXPECT_TRUE(touches(CRect(x - 1, r.top, x + 2, r.top + 4)));
            EXPECT_TRUE(touches(CRect(x - 1, r.bottom - 4, x + 2, r.bottom)));
        }
        const CRect r = g.amplitudeSpeedPlot.plotRect;
        int y = 0;
        ASSERT_TRUE(g.amplitudeSpeedPlot.Y(g.ampAtCursor.shown, y));
        EXPECT_TRUE(touches(CRect(r.left, y - 1, r.left + 4, y + 2)));
        EXPECT_TRUE(touches(CRect(r.right - 4, y - 1, r.right, y + 2)));
    }
}

TEST(OrdaTrend, ATapOnAPointOfAHistoryViewAgainstSpeedOrInThePlanePicksItsRecord)
{
    // Record 4 of order 2 (rows 8 to 11) at speed 14 Hz; the time cursor
    // stands on record 7.
    struct TapCase {
        int view;
        POINT (*pixel)(CGraphStaticOrda& g);
    };
    const TapCase cases[] = {
        {kOrderSpeed,
         [](CGraphStaticOrda& g) { return g.phaseSpeedPlot.DataToPixel(14.0, order_value(9, 4)); }},
        {kOrderDistance,
         [](CGraphStaticOrda& g) { return g.distanceSpeedPlot.DataToPixel(14.0, g.distances[4]); }},
        {kOrderPolar,
         [](CGraphStaticOrda& g) { return g.polarPlot.DataToPixel(order_value(10, 4), order_value(11, 4)); }},
        {kOrderPolar3D,
         [](CGraphStaticOrda& g) {
             return g.polar3DPlot.DataToPixel3D(order_value(10, 4), order_value(11, 4), 40.0);
         }},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.view);
        OrdaScene s(k7700::DT_ORDERS);
        s.FillHistory(15, 44, 70);
        s.Show(c.view, 2);
        CGraphStaticOrda& g = *s.graph;
        ASSERT_TRUE(g.trendDrawn);
        pickedTime = {};
        const POINT p = c.pixel(g);
        ASSERT_TRUE(g.PlaceCursorAt(p.x, p.y));
        EXPECT_EQ(k7700::seconds_between(pickedTime, s.buffer->trendStore2->times[4]), 0.0);
    }
}

TEST(OrdaOrders, TheOrderTableListsAmplitudeAndPhaseOfTheShownOrdersWhenSwitchedOn)
{
    for (const bool halfOrder : {true, false}) {
        SCOPED_TRACE(halfOrder);
        OrdaScene s(k7700::DT_ORDERS, halfOrder);
        commit_orders(*s.buffer);
        s.Show(kOrderCurrent, 1);
        CGraphStaticOrda& g = *s.graph;
        // Off by default: no table.
        ASSERT_TRUE(g.orderSpectrumShown);
        EXPECT_EQ(g.orderTable.Rows(), 0);

        s.buffer->item.measParams.showOrderTable = 1;
        g.RedrawIfVisible(true, false);
        const int first = halfOrder ? 0 : 1;
        ASSERT_EQ(g.orderTable.Rows(), 10 - first + 2);
        ASSERT_EQ(g.orderTable.Columns(), 3);
        EXPECT_EQ(g.orderTable.Cell(0, 1), L"A [" + g.amplitudeUnit + L"]");
        EXPECT_EQ(g.orderTable.Cell(0, 2).Left(3), CString(L"P ["));
        EXPECT_EQ(g.orderTable.Cell(1, 0), CString(halfOrder ? L"1/2" : L"1"));
        const int orderOne = 1 - first + 1;
        EXPECT_EQ(g.orderTable.Cell(orderOne, 1), CGraph::AxisValueText(g.orderAmplitudePlot.ordinate, 4.0));
        EXPECT_EQ(g.orderTable.Cell(orderOne, 2), CString(L"-80.0"));
        EXPECT_EQ(g.orderTable.Cell(11 - first, 0), CString(L"10"));
        // Drawn at the right of the amplitude plot, below its first text line,
        // with as many rows as fit there.
        const RECT frame = g.orderTable.Frame();
        EXPECT_EQ(frame.right, g.orderAmplitudePlot.plotRect.right);
        EXPECT_GE(frame.top, g.orderAmplitudePlot.windowRect.top + g.orderAmplitudePlot.lineHeight);
        EXPECT_LE(frame.bottom, g.orderAmplitudePlot.plotRect.bottom);
        EXPECT_FALSE(uitest::ink_box(s.Picture(), frame, theme().graph.background).IsRectEmpty());
        uitest::check_screenshot(s.env.Screen(), halfOrder ? "order_table" : "order_table_no_half");
        // The axis's "ord" in the amplitude plot's corner stays whole below
        // the table, as in the phase plot.
        std::vector<std::string> ords;
        for (const gui::DrawnText& t : gui::current_text_log()->OfPicture(s.env.Screen()))
            if (t.text == L"ord")
                ords.push_back(t.marred.empty() ? "whole" : t.marred);
        EXPECT_EQ(ords, (std::vector<std::string>{"whole", "whole"}));
        if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
            s.Picture().save(QString(folder) + (halfOrder ? "/order_table.png" : "/order_table_no_half.png"));

        // A new record fills the table again.
        auto& orda = dynamic_cast<k7700::DataBufferOrda&>(*s.buffer);
        {
            std::lock_guard guard(orda.GetLock());
            orda.amplitudes[1] = 2.0;
            k7700::DataRecordHeader h = orda.header;
            h.readingsDone = 1;
            orda.CommitRecord(h, false, false);
        }
        g.RedrawIfVisible(true, false);
        EXPECT_EQ(g.orderTable.Cell(orderOne, 1), CGraph::AxisValueText(g.orderAmplitudePlot.ordinate, 2.0));
    }
}

// The phase dial is no taller than the page's smallest graph height, however
// tall the graph.
TEST(OrdaOneOrder, ThePhaseDialIsNoTallerThanGraphHeightZero)
{
    const std::array<int, 6> saved = GraphHeights();
    std::array<int, 6> small = saved;
    small[0] = 60;
    SetGraphHeights(small);
    {
        OrdaScene s(k7700::DT_APS);
        auto& aps = dynamic_cast<k7700::DataBufferAps&>(*s.buffer);
        {
            std::lock_guard guard(aps.GetLock());
            aps.amplitude = 2.5;
            aps.phase = 135.0;
            k7700::DataRecordHeader h = aps.header;
            h.readingsDone = 1;
            aps.CommitRecord(h, false, false);
        }
        s.Show(kOrderCurrent, 0);
        const CRect dial(s.graph->dialRect);
        ASSERT_FALSE(dial.IsRectEmpty());
        EXPECT_LE(dial.Height(), 60);
        EXPECT_GT(s.graph->plot.plotRect.bottom - s.graph->plot.plotRect.top, 60);
    }
    SetGraphHeights(saved);
}

TEST(OrdaOneOrder, ValueBesideThePhaseDialAndTheTimeViewForViewZero)
{
    {
        OrdaScene s(k7700::DT_APS);
        auto& aps = dynamic_cast<k7700::DataBufferAps&>(*s.buffer);
        {
            std::lock_guard guard(aps.GetLock());
            aps.amplitude = 2.5;
            aps.phase = 135.0;
            k7700::DataRecordHeader h = aps.header;
            h.readingsDone = 1;
            aps.CommitRecord(h, false, false);
        }
        s.Show(kOrderCurrent, 0);
        CGraphStaticOrda& g = *s.graph;
        EXPECT_FALSE(g.orderSpectrumShown);
        EXPECT_EQ(g.viewKind, kOrderTime);
        ASSERT_FALSE(CRect(g.dialRect).IsRectEmpty());
        EXPECT_FALSE(uitest::box_of(s.Picture(), g.dialRect, theme().graph.textError).IsRectEmpty());
        EXPECT_NE(g.valueText.Find(g.amplitudeUnit), -1);
    }
    {
        OrdaScene s(k7700::DT_APS);
        s.FillHistory(15, 4, 70);
        s.Show(kOrderCurrent, 0);
        CGraphStaticOrda& g = *s.graph;
        ASSERT_TRUE(g.trendDrawn);
        EXPECT_EQ(g.sizeClass, 3);
        EXPECT_EQ(g.readoutText.Left(2), CString(L"S="));
    }
}

// The dial's dot shows the phase of a vector that reads as a length; one
// that reads "0.000" (a zero, or noise below the shown digits) has none.
TEST(OrdaOneOrder, TheDialShowsNoPhaseForAnAmplitudeThatReadsZero)
{
    const struct {
        double amplitude;
        bool dot;
    } cases[] = {{2.5, true}, {0.0, false}, {1e-7, false}};
    for (const auto& c : cases) {
        OrdaScene s(k7700::DT_APS);
        auto& aps = dynamic_cast<k7700::DataBufferAps&>(*s.buffer);
        {
            std::lock_guard guard(aps.GetLock());
            aps.amplitude = c.amplitude;
            aps.phase = -90.0;
            k7700::DataRecordHeader h = aps.header;
            h.readingsDone = 1;
            aps.CommitRecord(h, false, false);
        }
        s.Show(kOrderCurrent, 0);
        CGraphStaticOrda& g = *s.graph;
        ASSERT_FALSE(CRect(g.dialRect).IsRectEmpty()) << c.amplitude;
        EXPECT_EQ(!uitest::box_of(s.Picture(), g.dialRect, theme().graph.textError).IsRectEmpty(), c.dot)
            << c.amplitude << ": " << g.valueText.str();
    }
}

} // namespace
