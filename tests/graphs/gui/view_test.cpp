// Views: mouse gestures go to the first window under the pointer.

#include "graphs/gui/view.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "graphs/axis/axisfeedback.h"
#include "graphs/gui/signalwindow.h"

namespace
{

class PlainView : public View
{
  public:
    bool PlaceCursor(POINT /*pt*/) override { return false; }
};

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
        for (SignalWindow2D* w : {&left, &right}) {
            w->abscissa.SetFixedRange(0, 100);
            w->ordinate.SetRangeMode(kRangeFixed);
            w->ordinate.SetFixedRange(0, 100);
        }
        leftFeedback.SetAxes({&left.abscissa});
        rightFeedback.SetAxes({&right.abscissa});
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
    ASSERT_TRUE(w.view.OnMouseWheel(250, 100, 1.2, true, false));
    EXPECT_LT(w.left.abscissa.windowMax(), 100);
    EXPECT_EQ(w.right.abscissa.windowMax(), 100);
    ASSERT_TRUE(w.view.OnMouseWheel(400, 100, 1.2, true, false));
    EXPECT_LT(w.right.abscissa.windowMax(), 100);
}

TEST(View, ATapMovesTheCursorLineAndTheVisibleRangeFollows)
{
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
    view.ApplyLineWindow();
    EXPECT_EQ(window.abscissa.fixedMax(), 100);

    // Over all-missing data nothing is found and nothing moves.
    std::vector<double> values(1001, DBL_MAX);
    CDC screen;
    screen.CreateScreenDC();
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
    EXPECT_EQ(lines.first, 450);
    EXPECT_EQ(lines.last, 550);
    EXPECT_EQ(window.abscissa.fixedMin(), 450);
}

} // namespace
