// Views: mouse gestures go to the first window under the pointer.

#include "graphs/gui/view.h"

#include <gtest/gtest.h>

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

} // namespace
