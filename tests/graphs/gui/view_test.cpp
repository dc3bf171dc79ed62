// Views: mouse gestures go to the first window under the pointer.

#include "graphs/gui/view.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "core/base/filetimes.h"
#include "graphs/axis/axisfeedback.h"
#include "graphs/axis/trendtime.h"
#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/signalwindow.h"
#include "online/trendstore.h"
#include "platform/gui/wnd.h"

namespace
{

// The gesture tests below need only window lookup, drag and wheel, so a tap here places no cursor
// and answers false.
class PlainView : public View
{
  public:
    bool PlaceCursor(POINT /*pt*/) override { return false; }
};

// Two windows that overlap at x 200 to 299, each with its own axis feedback, under one view.
// Members are destroyed in reverse order, so the view and the feedbacks go before the windows
// whose addresses they were given.
struct Windows {
    SignalWindow2D left;
    SignalWindow2D right;
    AxeFeedback leftFeedback;
    AxeFeedback rightFeedback;
    PlainView view;
    Windows()
    {
        left.LayoutWithAxes(CRect(0, 0, 300, 200), 1, true);
        right.LayoutWithAxes(CRect(200, 0, 500, 200), 1, true); // overlaps 200..300
        // Both axes start at a fixed 0 to 100, so any zoom in shows as a windowMax below 100 and
        // an untouched window still reads exactly 100.
        for (SignalWindow2D* w : {&left, &right}) {
            w->abscissa.SetFixedRange(0, 100);
            w->ordinate.SetRangeMode(kRangeFixed);
            w->ordinate.SetFixedRange(0, 100);
        }
        leftFeedback.SetAxes({&left.abscissa});
        rightFeedback.SetAxes({&right.abscissa});
        // The order of these two calls decides which window answers in the shared strip.
        view.AddWindow(&left);
        view.AddWindow(&right);
    }
};

TEST(View, APressOutsideEveryWindowStartsNoDrag)
{
    Windows w;
    EXPECT_FALSE(w.view.OnLButtonDown(-1, -1));
    EXPECT_FALSE(w.view.OnLButtonDown(500, 10)); // right edge is outside
    EXPECT_FALSE(w.view.OnMouseMove(-1, -1, 100, 100));
    EXPECT_FALSE(w.view.OnMouseWheel(600, 10, 1.2, true, true));
    EXPECT_EQ(w.left.abscissa.windowMax(), 100);
    EXPECT_EQ(w.right.abscissa.windowMax(), 100);
}

TEST(View, OverlappingWindowsGoToTheOneAddedFirst)
{
    Windows w;
    // x 250 lies in both windows, yet only the left one may zoom; x 400 further down lies in the
    // right one alone.
    ASSERT_TRUE(w.view.OnMouseWheel(250, 100, 1.2, true, false));
    EXPECT_LT(w.left.abscissa.windowMax(), 100);
    EXPECT_EQ(w.right.abscissa.windowMax(), 100);
    ASSERT_TRUE(w.view.OnMouseWheel(400, 100, 1.2, true, false));
    EXPECT_LT(w.right.abscissa.windowMax(), 100);
}

TEST(View, ATapMovesTheCursorLineAndTheVisibleRangeFollows)
{
    // 1001 lines, numbered 0 to 1000, of which 0 to 100 are visible at first.
    k7700::ViewRange lines;
    lines.count = 1001;
    lines.highest = 1000;
    lines.first = 0;
    lines.last = 100;
    SignalWindowProporcional window;
    window.LayoutWithAxes(CRect(0, 0, 400, 300), 1, true);
    window.ordinate.SetRangeMode(kRangeFixed);
    window.ordinate.SetFixedRange(0, 10);
    ViewDynamics view(&lines, false);
    view.AddWindow(&window);
    // Hands the visible lines to the window's abscissa, which is why its fixed maximum reads 100
    // next.
    view.ApplyLineWindow();
    EXPECT_EQ(window.abscissa.fixedMax(), 100);

    // Over all-missing data nothing is found and nothing moves.
    std::vector<double> values(1001, DBL_MAX);
    CDC screen;
    screen.CreateScreenDC();
    // A tap is answered from the curve drawn last, so each change of the values is followed by a
    // new drawing before the next tap.
    window.DrawLineCurve(screen, nullptr, values.data(), 0, 1000);
    const int x = window.abscissa.ValueToPixel(40);
    EXPECT_FALSE(view.PlaceCursor(POINT{x, 100}));
    EXPECT_EQ(lines.cursor, 0);

    values.assign(1001, 5.0);
    window.DrawLineCurve(screen, nullptr, values.data(), 0, 1000);
    ASSERT_TRUE(view.PlaceCursor(POINT{x, window.ordinate.ValueToPixel(5)}));
    EXPECT_EQ(lines.cursor, 40);
    // A cursor set beyond the visible range becomes its middle.
    view.SetCursor(500);
    // The width of 100 lines is kept around the new cursor: 500 - 50 = 450 and 500 + 50 = 550. The
    // abscissa follows without another ApplyLineWindow.
    EXPECT_EQ(lines.first, 450);
    EXPECT_EQ(lines.last, 550);
    EXPECT_EQ(window.abscissa.fixedMin(), 450);
}

// A parent window that notes when it hears of a picked record, and the
// graph window below it.
class PickListener : public CWnd
{
  public:
    std::vector<sys::FILETIME> heard; // pickedTime at each message
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // pickedTime is shared, so its value is copied while the message is handled. This shows
        // that the time was already set when the parent was told, not merely afterwards.
        if (message == kMsgRecordPicked)
            heard.push_back(pickedTime);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Destroying the window here, while heard and this WindowProc still exist, keeps late messages
    // from reaching a half-destroyed object.
    ~PickListener() override { DestroyWindow(); }
};

// The view gets the child window, while the messages are counted in its parent. The child is
// destroyed in the destructor's body, before the parent member goes.
struct GraphWindows {
    PickListener parent;
    CWnd graph;
    GraphWindows()
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and does
        // not compile in a constructor.
        EXPECT_TRUE(parent.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 500, 400), nullptr, 0));
        EXPECT_TRUE(graph.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 500, 400), &parent, 1));
    }
    ~GraphWindows() { graph.DestroyWindow(); }
};

// Joins the two halves into one number, so that times can be compared and added to.
int64_t Ticks(const sys::FILETIME& t)
{
    return static_cast<int64_t>(k7700::make_u64(t.dwLowDateTime, t.dwHighDateTime));
}

// The reverse of Ticks: 50'000'000'000 becomes high part 11 and low part 2'755'359'744, as 11 *
// 2^32 + 2'755'359'744 gives it back.
sys::FILETIME Stamp(int64_t ticks)
{
    sys::FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return t;
}

TEST(View, ATrendTapPicksTheEntryUnderItAndTellsTheContainer)
{
    GraphWindows wnd;
    // Five points of a trend, of which the store holds only the first four.
    k7700::TrendStore trend;
    trend.count = 4;
    for (int i = 0; i < 5; ++i)
        trend.times.push_back(Stamp(1'000'000'000LL * (i + 1)));
    const std::vector<double> xs = {0, 10, 20, 30, 40};
    const std::vector<double> ys = {5, 5, 5, 5, 5};
    SignalWindow2D window;
    window.LayoutWithAxes(CRect(0, 0, 400, 300), 1, true);
    window.abscissa.SetFixedRange(0, 40);
    window.ordinate.SetRangeMode(kRangeFixed);
    window.ordinate.SetFixedRange(0, 10);
    CDC screen;
    screen.CreateScreenDC();
    // All five points are drawn, indices 0 to 4, so the fifth can be tapped although the store
    // counts only four.
    window.DrawTrendCurve(screen, CurveStyle{}, xs.data(), ys.data(), 0, 4, false);
    ViewTrends view(&wnd.graph, &trend);
    view.AddWindow(&window);

    // One unit above the curve at x 20: the tap need not hit the point exactly to pick index 2,
    // stamped 3'000'000'000.
    ASSERT_TRUE(view.PlaceCursor(window.DataToPixel(20, 6)));
    ASSERT_EQ(wnd.parent.heard.size(), 1u);
    EXPECT_EQ(Ticks(wnd.parent.heard[0]), Ticks(trend.times[2]));
    // The last point is beyond the entries: nothing is picked or sent.
    EXPECT_FALSE(view.PlaceCursor(window.DataToPixel(40, 5)));
    EXPECT_EQ(wnd.parent.heard.size(), 1u);
    // The refused tap also leaves the shared time at the earlier pick.
    EXPECT_EQ(Ticks(pickedTime), Ticks(trend.times[2]));
    // No finder answers (all points missing): false.
    const std::vector<double> missing(5, DBL_MAX);
    window.DrawTrendCurve(screen, CurveStyle{}, xs.data(), missing.data(), 0, 4, false);
    EXPECT_FALSE(view.PlaceCursor(window.DataToPixel(20, 5)));
    EXPECT_EQ(wnd.parent.heard.size(), 1u);
}

TEST(View, AWaterfallTapOnASlicePicksItsRecordTheFrontSeriesOnlyMovesTheCursor)
{
    GraphWindows wnd;
    TrendTimeState& state = TrendTimeState::Instance();
    // The trend time state is a singleton shared with other tests, so its start is put back at the
    // end.
    const sys::FILETIME savedStart = state.dataStart;
    state.dataStart = Stamp(50'000'000'000LL);

    SignalWindow3DProporcional window;
    window.Layout3D(CRect(0, 0, 500, 400), 1, true);
    window.abscissa.SetFixedRange(0, 100);
    window.ordinate.SetFixedRange(0, 10);
    window.depthAxis.SetFixedRange(0, 10);
    const std::vector<double> a(101, 2.0);
    const std::vector<double> b(101, 8.0);
    std::vector<const double*> slices = {a.data(), b.data()};
    std::vector<double> depths = {2.5, 7.5};
    const std::vector<double> front(101, 5.0);
    k7700::ViewRange lines;
    lines.count = 101;
    lines.highest = 100;
    lines.first = 0;
    lines.last = 100;
    ViewCombined view(&lines, false, &wnd.graph);
    view.AddWindow(&window);

    // The finder is set by hand here, with no drawing. It gets two slices, level 2 at depth 2.5
    // and level 8 at 7.5, and the front series at depth 0.
    window.SetSliceFinder(
        std::make_unique<Pt2Cursor2Cascade>(&window, &slices, &depths, front.data(), 0.0, 0, 100));
    const POINT onB = window.DataToPixel3D(60, 8.0, 7.5);
    // DataToPixel3D leaves the axes shifted to the plane it was asked for, so the shift is cleared
    // before the view handles the tap.
    window.ResetAxisOffsets();
    ASSERT_TRUE(view.PlaceCursor(onB));
    EXPECT_EQ(lines.cursor, 60);
    ASSERT_EQ(wnd.parent.heard.size(), 1u);
    // The record's time is the data start plus the slice's depth in seconds, at 10'000'000 ticks
    // each: 7.5 gives 75'000'000.
    EXPECT_EQ(Ticks(wnd.parent.heard[0]), 50'000'000'000LL + 75'000'000LL);

    // No slices, only the front series: the cursor moves, nothing is picked.
    std::vector<const double*> none;
    std::vector<double> noDepths;
    window.SetSliceFinder(
        std::make_unique<Pt2Cursor2Cascade>(&window, &none, &noDepths, front.data(), 0.0, 0, 100));
    const POINT onFront = window.DataToPixel3D(30, 5.0, 0.0);
    window.ResetAxisOffsets();
    ASSERT_TRUE(view.PlaceCursor(onFront));
    EXPECT_EQ(lines.cursor, 30);
    // Still the one message from the slice tap, although the cursor has moved to 30.
    EXPECT_EQ(wnd.parent.heard.size(), 1u);
    state.dataStart = savedStart;
}

} // namespace
