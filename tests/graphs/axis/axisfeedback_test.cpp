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

TEST(AxisFeedback, ALineAxisZoomBecomesTheVisibleLineRangeInsideTheData)
{
    struct Case {
        double low, high;
        int first, last;
    };
    const Case cases[] = {
        {10.4, 20.6, 10, 21},   // rounded to whole lines
        {95.2, 120.0, 75, 100}, // beyond the last line: pulled back, width kept
        {-30.0, 10.0, 0, 40},   // before the first
        {-50.0, 150.0, 0, 100}, // wider than the data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        k7700::ViewRange lines;
        lines.count = 101;
        lines.lowest = 0;
        lines.highest = 100;
        lines.first = 0;
        lines.last = 100;
        lines.cursor = 50;
        Axe a;
        Axe b;
        a.SetFixedRange(0, 100);
        b.SetFixedRange(0, 100);
        AxeFeedbackAbscissa feedback;
        feedback.SetAxes({&a, &b});
        feedback.SetLineWindow(&lines, true);
        feedback.SetAxisWindow(&a, c.low, c.high);
        EXPECT_EQ(lines.first, c.first);
        EXPECT_EQ(lines.last, c.last);
        for (const Axe* axis : {&a, &b}) {
            EXPECT_EQ(axis->fixedMin(), c.first);
            EXPECT_EQ(axis->roundFixedMax(), c.first == 0 && c.last == 100);
        }
    }
}

} // namespace
