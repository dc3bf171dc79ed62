/*
 * Checks the wideband graph, which shows a buffer's current value in large digits or its history
 * as a trend, with statistics, percentages, limit bands and reference values. Most scenes fill a
 * buffer, create the graph on it, show it and then compare the graph's members or screen pixels
 * with values taken from the same buffer. Expected numbers pass through the graph's own axis
 * conversion and formatting, so the tests do not depend on the display unit. The limit scenes load
 * the graph through a container, because a graph created alone gets no limit level. Trend mode and
 * the picked time are shared outside the graphs, so the drawing tests open a TrendStateScope
 * first.
 */
#include "graphs/gui/graphwideband.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/view.h"
#include "model/buffer/reference.h"
#include "model/project/item.h"
#include "model/project/projectbufferlink.h"
#include "platform/gui/textlog.h"
#include "tests/graphs/gui/limit_sets.h"
#include "tests/graphs/gui/trend_scene.h"
#include "tests/ui/screenshot.h"
#include "text/counttexts.h"
#include "text/numberformat.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/theme.h"

namespace
{

using namespace graphtest;

// DBL_MAX as reference or previous value means that there is none, and its part of the text is
// dropped.
struct PercentCase {
    double value, reference, previous;
    CString want;
};

TEST(WidebandPercentText, AgainstPreviousValueAndReference)
{
    // 5.5 against a previous 5 is +10%, and against a reference of 11 it is -50%. The previous
    // value's part comes first in the text, although the reference comes first in the arguments.
    const PercentCase cases[] = {
        {5.5, 11, 5, L" [L+10%, R-50%]"},
        {5.5, DBL_MAX, DBL_MAX, L""},
        {5.5, 11, DBL_MAX, L" [R-50%]"},
        // A previous value of 0 gives no percentage.
        {5.5, DBL_MAX, 0, L" [L" + k7700::no_value_text() + L"%]"},
    };
    for (const PercentCase& c : cases)
        EXPECT_EQ(TrendPercentText(c.value, c.reference, c.previous), c.want) << c.want.str();
}

TEST(WidebandStatistics, RowsSkipEntriesWithoutValueAndShowTheDeviation)
{
    // Mean 5, standard deviation 2, span 7.
    const double values[] = {2, 4, 4, DBL_MAX, 4, 5, 5, 7, 9};
    Axe axis;
    // The count passed in is 9 and includes the undefined entry, which the function has to skip by
    // itself.
    const auto rows = TrendStatisticsRows(axis, values, 9);
    ASSERT_EQ(rows.size(), 6u);
    const wchar_t* labels[] = {L"n", L"EX", L"\u03c3", L"Xmax", L"Xmin", L"Xmax-Xmin"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(rows[i][0], CString(labels[i]));
    // Eight entries remain, with a sum of 40 and a mean of 5. Their squared deviations add up to
    // 32, and dividing by all 8 gives a variance of 4 and a deviation of 2; dividing by 7 would
    // miss the expected value.
    EXPECT_EQ(rows[0][1], CString(L"8"));
    EXPECT_EQ(rows[1][1], FormatNumberDefault(5));
    EXPECT_EQ(rows[2][1], FormatNumberDefault(2));
    // Percentages are relative to the mean: the maximum 9 is 180% of 5, and the span 9 - 2 = 7 is
    // 140% of it.
    EXPECT_EQ(rows[3][2], FormatNumberDefault(180) + L"%");
    EXPECT_EQ(rows[5][1], FormatNumberDefault(7));
    EXPECT_EQ(rows[5][2], FormatNumberDefault(140) + L"%");
}

// The member order matters: the graph is destroyed first, while its buffer, the environment and
// the trend state still exist.
struct ValueScene {
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer;
    CGraphStaticWideband graph;

    // The graph is shown at once, so a record the test wants drawn has to be committed to the
    // buffer before it is moved in here.
    explicit ValueScene(std::unique_ptr<k7700::DataBuffer> b) : buffer(std::move(b))
    {
        graph.Create(env.main(), buffer.get());
        graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    }
};

TEST(WidebandValue, ProcessedOverallValueIsShownLargeWithItsUnit)
{
    ValueScene s(processed_overall(2.0));
    CGraphStaticWideband& g = s.graph;
    // The expected text is built from the value the buffer really holds, which is only known to
    // lie between 1.0 and 4.5. The cast to a reference throws if the buffer is of another kind.
    const double value = dynamic_cast<k7700::DataBufferStatic&>(*s.buffer).value;
    EXPECT_GT(value, 1.0);
    EXPECT_LT(value, 4.5);
    EXPECT_FALSE(g.asTrend);
    EXPECT_EQ(g.valueText,
              CGraph::ValueWithUnit(FormatNumberDefault(CGraph::AxisValue(g.trendPlot.ordinate, value)),
                                    g.yUnitText));
    EXPECT_TRUE(g.percentText.IsEmpty());
    // The digits stand in the middle of the plot in the channel colour.
    const QImage image = s.env.Screen().copy(0, 0, 400, 300);
    const COLORREF digits = GetPlotResources().valueTextColour;
    // The box encloses the pixels in the digit colour; its centre may be up to 19 pixels from the
    // plot's centre, since the text's width varies.
    const CRect ink = uitest::box_where(image, g.plot.plotRect, [&](COLORREF c) { return c == digits; });
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_LT(std::abs(ink.CenterPoint().x - g.plot.plotRect.CenterPoint().x), 20);
}

TEST(WidebandValue, RecordWithWarningShowsNoValue)
{
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
    commit_static(*buffer, 3.0, 0, 0x10);
    ValueScene s(std::move(buffer));
    // Builds the text once more from the same record. The 3.0 it holds must not appear: a dash
    // takes the place of the number and the unit stays.
    s.graph.BuildValueReadout();
    EXPECT_EQ(s.graph.valueText, L"- " + s.graph.yUnitText);
}

// A record status ("End of Record") on the window's first line and the
// large value beside or under it, never over it, in a tall window as in the
// low wide windows of a page of several graphs.
TEST(WidebandValue, TheStatusLineAndTheValueStandApart)
{
    const struct {
        int width, height;
    } sizes[] = {{400, 300}, {1020, 90}, {700, 70}, {300, 60}, {240, 90}, {200, 60}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
        commit_static(*buffer, 45.8, 0, 0x10000);
        TrendStateScope state;
        uitest::UiEnvironment env{0};
        CGraphStaticWideband graph;
        // The log exists before the graph is created, so it can collect the texts of its first
        // drawing.
        gui::DrawnTextLog texts;
        graph.Create(env.main(), buffer.get());
        graph.ShowAt(RECT{0, 0, size.width, size.height}, 0);
        // Called for its effect only: the picture is dropped, and the texts are read from the log
        // afterwards.
        env.Screen();
        ASSERT_FALSE(graph.statusText.IsEmpty());
        QRect status, value;
        for (const gui::DrawnText& t : texts.OfWindow(&graph)) {
            if (t.text == graph.statusText.str())
                status = t.box;
            // The value is recognised by the unit inside a longer text; the unit standing alone is
            // another drawn text and is left out. If several texts match, the last one counts.
            if (t.text.find(graph.yUnitText.str()) != std::wstring::npos && t.text != graph.yUnitText.str())
                value = t.box;
        }
        // A null rectangle intersects nothing, so without these two checks a text that was never
        // drawn would pass as standing apart.
        ASSERT_FALSE(status.isNull());
        ASSERT_FALSE(value.isNull());
        EXPECT_FALSE(status.intersects(value));
    }
}

TEST(WidebandValue, WithoutRecordNoValueIsBuilt)
{
    // Nothing is committed to the buffer, which is the whole difference from the scenes above.
    ValueScene s(buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND)));
    EXPECT_FALSE(s.graph.asTrend);
    EXPECT_TRUE(s.graph.valueText.IsEmpty());
    // "No Data" stands in the plot instead.
    const QImage image = s.env.Screen().copy(0, 0, 400, 300);
    EXPECT_FALSE(uitest::ink_box(image, s.graph.plot.plotRect, theme().graph.background).IsRectEmpty());
}

TEST(WidebandTrend, HistoryStatisticsRunOverTheWholeTrend)
{
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
    fill_history_runup(*buffer, 20, 190);
    buffer->item.measParams.showStatistics = 1;
    CGraphStaticWideband graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    ASSERT_TRUE(graph.trendDrawn);
    EXPECT_EQ(graph.sizeClass, 1);
    // Zoomed in, the table still counts every record.
    graph.ZoomInXChecked();
    ASSERT_EQ(graph.statistics.size(), 6u);
    EXPECT_EQ(graph.statistics[0][1], CString(L"20"));
    double mean = 0;
    for (int i = 0; i < 20; ++i)
        mean += runup_value(i) / 20;
    EXPECT_EQ(graph.statistics[1][1], CGraph::AxisValueText(graph.trendPlot.ordinate, mean));
    // The records lie 10 s apart, so the cursor time of 190 s given to the fill function is that
    // of record 19.
    EXPECT_EQ(graph.readoutText, L"Y=" + CGraph::AxisValueText(graph.trendPlot.ordinate, runup_value(19)));

    // The item's switch off: no table.
    buffer->item.measParams.showStatistics = 0;
    // The graph takes the changed switch from the item on a refresh and need not be created again.
    // The trend is checked once more so that an empty table cannot come from a missing trend.
    graph.Refresh();
    ASSERT_TRUE(graph.trendDrawn);
    EXPECT_TRUE(graph.statistics.empty());
}

// A wideband buffer made, as the analyser makes it, from a project item
// whose stored options hold the given choices.
std::unique_ptr<k7700::DataBuffer> buffer_of_stored_item(void (*store)(k7700::MeasOptions&))
{
    k7700::k7700_item stored;
    k7700::k7700_item::MakeDefaultMeas(stored);
    stored.id = 7;
    stored.data.definition.cell_type = buftest::type_record(k7700::DT_WIDEBAND);
    // Runs after the defaults are set, so the case's choice replaces them, and before the
    // conversion, which carries it into the item that the buffer is created from.
    store(stored.data.definition.options);
    const k7700::MeasItem item = k7700::ProjectBufferLink::ToMeasItem(stored);
    // The created buffer is a raw pointer that the caller has to own. It may be null, so the test
    // using it asserts that first.
    return std::unique_ptr<k7700::DataBuffer>(k7700::DataBuffer::Create(&item, nullptr));
}

TEST(WidebandTrend, AStoredItemsChoicesAreDrawnFromItsFirstDrawing)
{
    struct Case {
        const char* name;
        // A plain function pointer, which works because the lambdas below capture nothing.
        void (*store)(k7700::MeasOptions&);
        bool history;    // the stored trend, else the live run-up trend
        bool statistics; // the statistics table is drawn
        bool trendInsteadOfValue;
    };
    // The two history cases differ only in the statistics table. In the two live cases the records
    // and the graph's run-up switch are the same, so the stored choice alone decides between trend
    // and value.
    const Case cases[] = {
        {"statistics on", [](k7700::MeasOptions& o) { o.flag82 = true; }, true, true, true},
        {"statistics off", [](k7700::MeasOptions&) {}, true, false, true},
        {"run-up trend", [](k7700::MeasOptions& o) { o.enum101 = 1; }, false, false, true},
        {"run-up value", [](k7700::MeasOptions&) {}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrendStateScope state;
        uitest::UiEnvironment env{0};
        auto buffer = buffer_of_stored_item(c.store);
        ASSERT_NE(buffer, nullptr);
        if (c.history)
            fill_history_runup(*buffer, 20, 190);
        else
            fill_live_runup(*buffer, 20);
        CGraphStaticWideband graph;
        // Set before the graph is created and shown, so that it already applies to the first
        // drawing.
        graph.runupTrend = true; // as in a container with the run-up checker
        graph.Create(env.main(), buffer.get());
        graph.ShowAt(RECT{0, 0, 400, 300}, 0);
        EXPECT_EQ(graph.trendDrawn, c.trendInsteadOfValue);
        EXPECT_EQ(graph.statistics.size(), c.statistics ? 6u : 0u);
    }
}

TEST(WidebandTrend, ATapInTheHistoryTrendPicksTheRecordUnderIt)
{
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
    fill_history_runup(*buffer, 20, 190);
    CGraphStaticWideband graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    ASSERT_TRUE(graph.trendDrawn);
    const k7700::TrendStore& trend = *buffer->trendStore2;
    // The store's arrays run in parallel: index 5 gives the plot position, the value and the time
    // of the same record.
    const POINT p = graph.trendPlot.DataToPixel(trend.x[5], trend.values[0][5]);
    // The tap lands one pixel below the point, so the record must be found by nearness and not by
    // an exact hit. The picked time is then compared with the record's own.
    ASSERT_TRUE(graph.PlaceCursorAt(p.x, p.y + 1));
    EXPECT_EQ(k7700::seconds_between(pickedTime, trend.times[5]), 0.0);
}

TEST(WidebandTrend, WheelAndDragOnTheTimeAxisMoveTheTrendsTimeWindow)
{
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
    fill_history_runup(*buffer, 20, 190);
    CGraphStaticWideband graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    ASSERT_TRUE(graph.trendDrawn);
    ASSERT_NE(graph.view, nullptr);
    const double start = graph.windowStartSec;
    const double end = graph.windowEndSec;
    // The window has to be wide enough for the half-second tolerances below to mean something.
    ASSERT_GT(end - start, 100.0);
    // A wheel turn over the time labels: the window shrinks by the factor
    // about the pointer, and the graph shows it.
    const CRect& plot = graph.trendPlot.plotRect;
    const int x = (plot.left + plot.right) / 2;
    // Two steps lead from a pixel to a time: the inverse mapping gives the axis coordinate, and
    // the axis turns that into a value.
    const double middle =
        graph.trendPlot.abscissa.ValueFromAxis(graph.trendPlot.abscissa.axisToPixel()->ApplyInverse(x));
    // Two pixels above the bottom of the window lie the time labels, outside the curve area.
    ASSERT_TRUE(graph.view->OnMouseWheel(x, graph.trendPlot.windowRect.bottom - 2, 1.2, true, true));
    EXPECT_NEAR(graph.windowEndSec - graph.windowStartSec, (end - start) / 1.2, 0.5);
    // The time under the pointer stays in place and the distance to the start shrinks by the
    // factor. With a start of 0 and a pointer at 60 s, the new start is 60 - 60 / 1.2 = 10 s.
    EXPECT_NEAR(graph.windowStartSec, middle - (middle - start) / 1.2, 0.5);
    EXPECT_EQ(graph.trendPlot.abscissa.fixedMin(), graph.windowStartSec);
    // A drag to the right shows earlier times, as far as the data go.
    const double width = graph.windowEndSec - graph.windowStartSec;
    // The button press has to come before the move, which takes the old and the new pointer
    // position.
    ASSERT_TRUE(graph.view->OnLButtonDown(x, 100));
    ASSERT_TRUE(graph.view->OnMouseMove(x, 100, x + 40, 100));
    // The zoom has moved the start to the right, which leaves earlier data for the drag to reveal.
    // The width must not change, as a drag only shifts the window.
    EXPECT_LT(graph.windowStartSec, middle - (middle - start) / 1.2);
    EXPECT_NEAR(graph.windowEndSec - graph.windowStartSec, width, 0.5);
}

TEST(WidebandTrend, APickedRecordIsAnnouncedOnceAndTheLiveTrendPicksNothing)
{
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
    fill_history_runup(*buffer, 20, 190);
    CGraphStaticWideband graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    ASSERT_TRUE(graph.trendDrawn);
    ASSERT_NE(graph.view, nullptr);
    const k7700::TrendStore& trend = *buffer->trendStore2;
    // The point of record 6 (60 s) in the trend plot.
    const int x = graph.trendPlot.abscissa.ValueToPixel(trend.x[6]);
    const int y = graph.trendPlot.ordinate.ValueToPixel(runup_value(6));
    // Messages sent while the graph was being created and shown are dropped, so the count below
    // covers the tap alone.
    env.main()->appMessages.clear();
    EXPECT_TRUE(graph.PlaceCursorAt(x, y));
    EXPECT_EQ(sys::filetime_to_u64(pickedTime), sys::filetime_to_u64(buftest::at(60)));
    EXPECT_EQ(std::count(env.main()->appMessages.begin(), env.main()->appMessages.end(), kMsgRecordPicked),
              1);

    // The live trend has no such view.
    TrendTimeState::Instance().mode = kTrendLive;
    CGraphStaticWideband live;
    live.runupTrend = true;
    auto liveBuffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
    liveBuffer->item.measParams.trendView = 1;
    fill_live_runup(*liveBuffer, 20);
    live.Create(env.main(), liveBuffer.get());
    live.ShowAt(RECT{0, 0, 400, 300}, 1);
    // The trend has to be drawn, or the missing view would prove nothing about the live mode.
    ASSERT_TRUE(live.trendDrawn);
    EXPECT_EQ(live.view, nullptr);
}

TEST(WidebandTrend, MarkedEntriesAreJoinedAcrossTheUnmarkedOnes)
{
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
    // Even entries hold 2.0 and odd ones 4.0, so the curve zigzags and leaves the level of 2.0
    // between its low points.
    fill_history(*buffer, 8, 1, 70, [](uint32_t, int i) { return i % 2 == 0 ? 2.0 : 4.0; });
    k7700::TrendStore& trend = *buffer->trendStore2;
    // The marks have to be allocated before they are indexed, and the history is filled first so
    // that its entries exist.
    trend.AllocMarks();
    trend.marks[2] = trend.marks[6] = 1;
    CGraphStaticWideband graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    ASSERT_TRUE(graph.trendDrawn);
    const QImage image = env.Screen().copy(0, 0, 400, 300);
    const COLORREF ink = theme().graph.faultFreqs;
    // Entries 2 and 6 hold 2.0: the line between them runs level across the
    // curve's peaks, in the mark colour; nothing joins the unmarked entries.
    const POINT p2 = graph.trendPlot.DataToPixel(trend.x[2], 2.0);
    const POINT p3 = graph.trendPlot.DataToPixel(trend.x[3], 4.0);
    const POINT p5 = graph.trendPlot.DataToPixel(trend.x[5], 4.0);
    // The first column lies between entries 2 and 3, where the curve is already at about 3.0, so
    // colour at the height of 2.0 can only come from the joining line. The second lies midway
    // between entries 3 and 5, at the position of entry 4.
    for (const int x : {(p2.x + p3.x) / 2, (p3.x + p5.x) / 2})
        EXPECT_FALSE(uitest::box_of(image, CRect(x, p2.y - 1, x + 1, p2.y + 2), ink).IsRectEmpty()) << x;
    const POINT p0 = graph.trendPlot.DataToPixel(trend.x[0], 2.0);
    // This is the column of entry 1, where the curve is at its peak of 4.0. No mark comes before
    // entry 2, so the mark colour must be absent here.
    const int x = (p0.x + p2.x) / 2;
    EXPECT_TRUE(uitest::box_of(image, CRect(x, p0.y - 1, x + 1, p0.y + 2), ink).IsRectEmpty());
}

// The set and the graph pointer refer to objects owned elsewhere: the set lists the buffer without
// owning it, and the graph belongs to the container. The container is declared after the buffer,
// the status bar and the set, so it is destroyed before them.
struct LimitsScene {
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    LimitSets sets;
    std::unique_ptr<k7700::DataBuffer> buffer;
    CMyStatusBar status;
    std::unique_ptr<CGraphWnd> container;
    CGraphStaticWideband* graph = nullptr;

    // previous: the value of the item's newest stored record before this
    // session (none without).
    explicit LimitsScene(bool route = false, double previous = DBL_MAX)
    {
        k7700::MeasItem item = buftest::item_of(buftest::type_record(k7700::DT_WIDEBAND), LimitSets::kItem);
        if (k7700::is_defined(previous)) {
            // A time before the session's own records, so that this summary counts as an earlier
            // measurement.
            item.summary.time = buftest::at(-600);
            item.summary.values[0] = previous;
        }
        buffer.reset(k7700::DataBuffer::Create(&item, nullptr));
        sets.route = route;
        sets.actual.push_back(buffer.get());
        status.Create(env.main(), &theme().fontText, &theme().fontText, 2, 0, 400, 400);
    }
    // The container with the graph of the buffer (the live set, or the
    // stored set in history mode), shown at the top left.
    void Show(bool history = false)
    {
        // The container gets pointers to the set and the status bar, so both have to be complete
        // by now. A second call would replace the container and with it the graph.
        container = std::make_unique<CGraphWnd>(env.main(), &status, &sets, RECT{0, 0, 400, 300});
        if (history) {
            sets.reference.push_back(buffer.get());
            container->LoadHistoryGraphs(LimitSets::kItem, true);
        } else {
            container->LoadActualGraphs(LimitSets::kItem, true);
        }
        graph = dynamic_cast<CGraphStaticWideband*>(container->FindGraphById(LimitSets::kItem));
        // A fatal check in a helper only leaves the helper. Callers therefore wrap Show in
        // ASSERT_NO_FATAL_FAILURE, or they would go on with a null graph.
        ASSERT_NE(graph, nullptr);
        graph->ShowAt(RECT{0, 0, 400, 300}, 0);
    }
    COLORREF LevelColour(double value) const
    {
        // Needs a graph loaded by Show. The graph's own checker is asked, so the tests need no
        // fixed colours; CLR_INVALID comes back when no band applies.
        const k7700::LimitBand band = graph->limitsChecker->Evaluate(value, 25.0);
        return band.level != nullptr ? static_cast<COLORREF>(band.level->colour) : CLR_INVALID;
    }
};

TEST(WidebandLimits, CurrentValueWearsTheBadgeOfItsBand)
{
    LimitsScene s;
    // 3.0 lies between the borders 2 and 4.5, which is the "Warning" band.
    commit_static(*s.buffer, 3.0, 0);
    ASSERT_NO_FATAL_FAILURE(s.Show());
    CGraphStaticWideband& g = *s.graph;
    ASSERT_FALSE(g.asTrend);
    uitest::check_screenshot(s.env.Screen(), "wideband_badge");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        s.env.Screen().copy(0, 0, 400, 300).save(QString(folder) + "/wideband_badge.png");
    ASSERT_NE(g.limitBand.level, nullptr);
    EXPECT_EQ(g.limitBand.level->name, CString(L"Warning"));
    // The badge circle in the band's colour stands left of the digits, the
    // band's range at the top right.
    const QImage image = s.env.Screen().copy(0, 0, 400, 300);
    const COLORREF warning = s.LevelColour(3.0);
    const CRect badge = uitest::box_of(image, g.plot.windowRect, warning);
    ASSERT_FALSE(badge.IsRectEmpty());
    // A circle's box is as wide as it is high; one pixel is allowed for rounding. The next checks
    // put it in the left half, crossing the middle height of the window.
    EXPECT_LE(std::abs(badge.Width() - badge.Height()), 1);
    EXPECT_LT(badge.right, g.plot.windowRect.CenterPoint().x);
    EXPECT_LT(badge.top, g.plot.windowRect.CenterPoint().y);
    EXPECT_GT(badge.bottom, g.plot.windowRect.CenterPoint().y);
    const CRect rangeText(g.plot.windowRect.right - 80, g.plot.windowRect.top, g.plot.windowRect.right,
                          g.plot.windowRect.top + 14);
    EXPECT_FALSE(uitest::box_of(image, rangeText, GetPlotResources().valueTextColour).IsRectEmpty());
    EXPECT_EQ(g.limitBand.range, CString(L"> 2, < 4.5"));

    // Without a container the same value has no level and no badge.
    LimitsScene free;
    commit_static(*free.buffer, 3.0, 0);
    CGraphStaticWideband alone;
    alone.Create(free.env.main(), free.buffer.get());
    alone.ShowAt(RECT{0, 0, 400, 300}, 0);
    EXPECT_EQ(alone.limitBand.level, nullptr);
    EXPECT_TRUE(
        uitest::box_of(free.env.Screen().copy(0, 0, 400, 300), alone.plot.windowRect, warning).IsRectEmpty());
}

TEST(WidebandLimits, HistoryTrendDrawsTheBordersAndColoursEachPointByItsBand)
{
    LimitsScene s;
    // Records 0 to 3 lie below the lower border and records 4 to 7 above the upper one, so the
    // curve crosses both borders once.
    fill_history(*s.buffer, 8, 1, 70, [](uint32_t, int i) { return i < 4 ? 1.0 : 5.5; });
    ASSERT_NO_FATAL_FAILURE(s.Show(true));
    CGraphStaticWideband& g = *s.graph;
    ASSERT_TRUE(g.trendDrawn);
    uitest::check_screenshot(s.env.Screen(), "wideband_limits");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        s.env.Screen().copy(0, 0, 400, 300).save(QString(folder) + "/wideband_limits.png");
    const QImage image = s.env.Screen().copy(0, 0, 400, 300);
    const CRect& plot = g.trendPlot.plotRect;
    // Each border is a line across the plot in its upper band's colour.
    for (const double border : {2.0, 4.5}) {
        const int y = g.trendPlot.ordinate.ValueToPixel(border);
        // A value exactly on a border belongs to the band above it, so asking for 2.0 and 4.5
        // gives the upper bands' colours.
        const COLORREF colour = s.LevelColour(border);
        int run = 0;
        // Counts matching pixels and not just their extent, so two stray pixels at the ends cannot
        // pass for a line. A quarter of the width may be covered by other drawing.
        for (int x = plot.left + 1; x < plot.right - 1; ++x)
            run += uitest::pixel_of(image, x, y) == colour ? 1 : 0;
        EXPECT_GT(run, plot.Width() * 3 / 4) << border;
    }
    // The points fill with their band's colour: Ok below 2, Danger above 4.5.
    const k7700::TrendStore& trend = *s.buffer->trendStore2;
    // One record from each side, neither of them next to the step between records 3 and 4.
    for (const int i : {1, 6}) {
        const POINT p = g.trendPlot.DataToPixel(trend.x[i], trend.values[0][i]);
        const CRect around(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
        EXPECT_FALSE(uitest::box_of(image, around, s.LevelColour(trend.values[0][i])).IsRectEmpty()) << i;
    }
}

TEST(WidebandLimits, RouteShowsThePreviousValueRowAndItsPercentage)
{
    // A route with a stored value of 4.0; the new 5.0 is 25% above it.
    LimitsScene s(true, 4.0);
    commit_static(*s.buffer, 5.0, 10);
    ASSERT_NO_FATAL_FAILURE(s.Show());
    CGraphStaticWideband& g = *s.graph;
    const double previous = CGraph::AxisValue(g.trendPlot.ordinate, 4.0);
    EXPECT_EQ(g.previousDisplay, previous);
    EXPECT_FALSE(g.readoutTable.IsEmpty());
    EXPECT_EQ(g.percentText,
              TrendPercentText(CGraph::AxisValue(g.trendPlot.ordinate, 5.0), DBL_MAX, previous));
    // The text above is compared with the result of the same function, so this makes sure that it
    // is not empty and really starts with the previous value's part.
    EXPECT_EQ(g.percentText.Left(3), CString(L" [L"));
    // The row stands at the top left of the plot.
    const QImage image = s.env.Screen().copy(0, 0, 400, 300);
    const CRect corner(g.plot.windowRect.left, g.plot.windowRect.top, g.plot.windowRect.left + 60,
                       g.plot.windowRect.top + 14);
    EXPECT_FALSE(uitest::ink_box(image, corner, theme().graph.background).IsRectEmpty());

    // Outside a route and without a reference there is no row.
    LimitsScene plain(false, 4.0);
    commit_static(*plain.buffer, 5.0, 10);
    ASSERT_NO_FATAL_FAILURE(plain.Show());
    EXPECT_TRUE(plain.graph->readoutTable.IsEmpty());
    EXPECT_TRUE(plain.graph->percentText.IsEmpty());

    // A reference brings both rows outside a route too: L and R, two
    // table rows, and both percentages.
    LimitsScene referenced(false, 4.0);
    auto reference = std::make_unique<k7700::ReferenceValue>();
    // The reference takes the measurement type of the buffer it is attached to, and ownership then
    // passes to the buffer before the graph is loaded.
    reference->type = referenced.buffer->GetItem().typeParam;
    reference->value = 10.0;
    referenced.buffer->reference = std::move(reference);
    commit_static(*referenced.buffer, 5.0, 10);
    ASSERT_NO_FATAL_FAILURE(referenced.Show());
    CGraphStaticWideband& r = *referenced.graph;
    // The route scene shows the previous value alone, so its table height is that of one row and
    // serves as the measure for two.
    EXPECT_EQ(r.readoutTable.GetSize().cy, 2 * s.graph->readoutTable.GetSize().cy);
    EXPECT_EQ(r.percentText, TrendPercentText(CGraph::AxisValue(r.trendPlot.ordinate, 5.0),
                                              CGraph::AxisValue(r.trendPlot.ordinate, 10.0),
                                              CGraph::AxisValue(r.trendPlot.ordinate, 4.0)));
    // 5.0 is half of the reference 10.0. The leading comma shows that the previous value's part
    // stands before it.
    EXPECT_NE(r.percentText.Find(L", R-50%"), -1) << r.percentText.str();
}

struct ReferenceCase {
    int type;
    uint32_t headerVersion; // 0: a record of older files, levels kept in dB
    bool linear;            // the stored value is made linear first
};

TEST(WidebandReference, ASoundLevelReferenceKeptInDecibelsIsMadeLinearBeforeUse)
{
    // Each of the last two cases changes one condition of the first: a newer header version, or a
    // type that is not a sound level. In both, 94 stays as it is.
    const ReferenceCase cases[] = {
        {k7700::DT_SOUND_LEVEL, 0, true},
        {k7700::DT_EQ_SOUND_LEVEL, 0, true},
        {k7700::DT_SOUND_LEVEL, 1, false},
        // Only a decibel level graph reads its reference as a level.
        {k7700::DT_WIDEBAND, 0, false},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " v" << c.headerVersion);
        TrendStateScope state;
        uitest::UiEnvironment env{0};
        auto buffer = buftest::make_buffer(buftest::type_record(c.type));
        auto reference = std::make_unique<k7700::ReferenceValue>();
        reference->type = buffer->GetItem().typeParam;
        reference->header.headerVersion = c.headerVersion;
        reference->value = 94.0;
        EXPECT_EQ(reference->UnitKind(), c.headerVersion);
        buffer->reference = std::move(reference);
        commit_static(*buffer, 1.0, 10);
        CGraphStaticWideband graph;
        graph.Create(env.main(), buffer.get());
        graph.ShowAt(RECT{0, 0, 400, 300}, 0);
        ASSERT_TRUE(graph.hasReference);
        const k7700::Unit* unit = buffer->GetItem().typeParam.GetUnit();
        // A type without a unit counts as scale 1.
        const double scale = unit != nullptr ? unit->GetScale() : 1.0;
        // 94 dB is a ratio of 10^(94/20), about 50119, which the unit's scale turns into the
        // stored quantity. A reference left in decibels would be far outside the tolerance below.
        const double want = c.linear ? std::pow(10.0, 94.0 / 20.0) * scale : 94.0;
        EXPECT_NEAR(graph.referenceValue, want, 1e-9 * want);
        // The displayed reference has to come from the converted value, not from the 94 stored in
        // the buffer.
        EXPECT_EQ(graph.referenceDisplay, CGraph::AxisValue(graph.trendPlot.ordinate, want));
    }
}

TEST(WidebandLimits, ThePreviousValueRowFallsBackToTheValueKeptWhenTheRecordsWereCleared)
{
    // The item's records were cleared: its summary was reset (kind 1) and
    // the newest value (3) kept. A first new record (5) is the newest now,
    // and no record came before it but the kept one.
    k7700::MeasItem item = buftest::item_of(buftest::type_record(k7700::DT_WIDEBAND), LimitSets::kItem);
    // Each case sets the kind again below; the values 4.0 and 3.0 stay the same, so the result
    // shows which summary was used.
    item.summary.kind = 1;
    item.summary.values[0] = 4.0;
    item.keptSummary.time = buftest::at(-900);
    item.keptSummary.values[0] = 3.0;
    struct Case {
        int summaryKind; // of the item's summary before the session
        double want;
    };
    // With a complete summary of an earlier record, that record comes
    // before the new one and wins over the kept value.
    const Case cases[] = {{1, 3.0}, {3, 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summaryKind);
        item.summary.kind = c.summaryKind;
        LimitsScene s(true);
        // Replaces the buffer the scene made for itself with one created from this item, which has
        // the kept summary as well.
        s.buffer.reset(k7700::DataBuffer::Create(&item, nullptr));
        // The old buffer was destroyed by the reset, so the set has to point to the new one before
        // Show loads the graphs.
        s.sets.actual = {s.buffer.get()};
        commit_static(*s.buffer, 5.0, 10);
        ASSERT_NO_FATAL_FAILURE(s.Show());
        CGraphStaticWideband& g = *s.graph;
        EXPECT_EQ(g.previousDisplay, CGraph::AxisValue(g.trendPlot.ordinate, c.want));
        EXPECT_FALSE(g.readoutTable.IsEmpty());
        EXPECT_EQ(g.percentText.Left(3), CString(L" [L"));
    }
}

} // namespace
