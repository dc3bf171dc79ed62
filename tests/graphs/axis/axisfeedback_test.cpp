// Axis feedback: a window proposed on one axis goes to every linked axis.

#include "graphs/axis/axisfeedback.h"

#include <gtest/gtest.h>

namespace
{

TEST(AxisFeedback, AZoomSetsTheWindowOnEveryLinkedAxisWithinItsOwnRange)
{
    Axe a;
    Axe b;
    Axe c;
    a.SetFixedRange(0, 100);
    b.SetFixedRange(0, 100);
    c.SetFixedRange(0, 50);
    for (Axe* axis : {&a, &b, &c})
        axis->SetPixels(0, 1000);
    AxeFeedback feedback;
    feedback.SetAxes({&a, nullptr, &b, &c});
    EXPECT_EQ(feedback.axes().size(), 3u); // the null entry is skipped
    EXPECT_EQ(c.feedback(), &feedback);

    a.WheelZoom(500, 1.2); // about the centre of 0..100
    EXPECT_NEAR(a.windowMin(), 8.33, 0.005);
    EXPECT_NEAR(a.windowMax(), 91.67, 0.005);
    EXPECT_NEAR(b.windowMin(), 8.33, 0.005);
    // c's range ends at 50: the window keeps its width inside it.
    EXPECT_NEAR(c.windowMax(), 50, 1e-9);
    EXPECT_NEAR(c.windowMax() - c.windowMin(), 50, 1e-9);

    feedback.SetAxes({&b});
    EXPECT_EQ(feedback.axes().size(), 1u);
}

TEST(AxisFeedback, AnAxisWithoutFeedbackIgnoresZoomAndDrag)
{
    Axe a;
    a.SetFixedRange(0, 100);
    a.SetPixels(0, 1000);
    a.WheelZoom(500, 2);
    a.BeginDrag();
    a.DragPixels(100, 300);
    EXPECT_EQ(a.windowMin(), 0);
    EXPECT_EQ(a.windowMax(), 100);
}

} // namespace
