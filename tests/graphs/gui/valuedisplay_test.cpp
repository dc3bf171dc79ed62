// The large value display drawn offscreen: the value takes the largest font
// that fits beside what else the window shows, keeps a smaller font while
// the window keeps its size, and never covers the table or the badge texts.

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "graphs/gui/valuedisplay.h"
#include "tests/graphs/gui/plot_fixture.h"
#include "ui/widgets/table.h"

using namespace plottest;

namespace
{

struct Display {
    Canvas canvas{600, 400};
    SignalWindowStatic window;
    explicit Display(const RECT& rect = CRect(0, 0, 600, 400))
    {
        UsePlotColoursForWhite();
        window.Layout(rect, 1, true);
    }
    void Clear() { canvas.dc.FillSolidRect(0, 0, 600, 400, kWhite); }
    // The box of the pixels of a colour.
    CRect InkOf(COLORREF colour) const
    {
        CRect box;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 600; ++x)
                if (canvas.at(x, y) == colour)
                    box.UnionRect(box, CRect(x, y, x + 1, y + 1));
        return box;
    }
};

bool Overlaps(const CRect& a, const CRect& b)
{
    CRect both;
    return both.IntersectRect(&a, &b) != 0;
}

TEST(ValueDisplay, FontShrinksWithTheWindowAndGrowsOnlyAfterLayout)
{
    Display d;
    const std::vector<CRect> none;
    CRect placed;
    CString text(L"12.5");
    int index = d.window.fontFitIndex;
    SignalWindow::FitTextFont(d.canvas.dc, text, d.window.windowRect, none, placed, index);
    EXPECT_EQ(index, 7);
    EXPECT_TRUE(d.window.windowRect.PtInRect(placed.TopLeft()));

    // A window too low for the large fonts and too narrow for the next.
    const CRect small(0, 0, 90, 60);
    SignalWindow::FitTextFont(d.canvas.dc, text, small, none, placed, index);
    EXPECT_LT(index, 4);
    EXPECT_GE(index, 0);
    EXPECT_GE(placed.left - placed.Height(), small.left);
    EXPECT_LE(placed.right, small.right);
    // The large window again: the index stays down, as the display keeps it
    // until its window is laid out anew.
    const int shrunk = index;
    SignalWindow::FitTextFont(d.canvas.dc, text, d.window.windowRect, none, placed, index);
    EXPECT_EQ(index, shrunk);
    d.window.Layout(CRect(0, 0, 600, 400), 1, true);
    EXPECT_EQ(d.window.fontFitIndex, 7);

    // Nothing fits: the index ends below 0 and FitFont answers no font.
    int none_index = 7;
    EXPECT_EQ(FitFont(text, 4, 4, none_index), nullptr);
    EXPECT_LT(none_index, 0);
    int fits = 7;
    EXPECT_EQ(FitFont(text, 600, 400, fits), &GetPlotResources().valueFonts[7]);
}

TEST(ValueDisplay, ValueNeverCoversTheTableOrTheBadgeTexts)
{
    constexpr COLORREF kTableInk = RGB(0, 160, 0);
    constexpr COLORREF kBadge = RGB(200, 0, 0);
    PlotResources& res = GetPlotResources();
    CBrush badgeBrush(kBadge);
    ValueBadge badge;
    badge.brush = &badgeBrush;
    badge.text = L"Alarm";
    badge.secondText = L"> 7.1";
    badge.letter = L'C';

    for (int width : {600, 300, 60}) {
        SCOPED_TRACE(width);
        // The same display without the value shows what the value's
        // drawing added.
        Display d;
        Display without;
        Tools::Table table;
        for (const wchar_t* row : {L"Peak 12.000", L"RMS 8.000", L"Crest 1.500", L"Kurtosis 3.000"}) {
            table.Add(std::make_shared<Tools::TableStrCell>(CString(row), &res.axisFont, DT_LEFT, kTableInk));
            table.NewRow();
        }
        for (Display* one : {&d, &without}) {
            one->window.Layout(CRect(0, 0, width, 400), 1, true);
            one->window.DrawValueDisplay(one->canvas.dc, one == &d ? L"8.000" : L"", L"mm/s", &table, badge,
                                         L"mm/s", DBL_MAX, DBL_MAX, false, false, {});
        }
        // At 60 px not even the smallest font fits: the value overflows.
        SavePng(d.canvas, "value_display_" + std::to_string(width), width != 60);
        const CRect tableInk = d.InkOf(kTableInk);
        ASSERT_FALSE(tableInk.IsRectEmpty());
        // The table at the window's top-left corner.
        EXPECT_LT(tableInk.left, 10);
        EXPECT_LT(tableInk.top, 20);
        const CRect circle = d.InkOf(kBadge);
        CRect value;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 600; ++x)
                if (d.canvas.at(x, y) != without.canvas.at(x, y) && !circle.PtInRect(CPoint(x, y)))
                    value.UnionRect(value, CRect(x, y, x + 1, y + 1));
        ASSERT_FALSE(value.IsRectEmpty());
        if (width == 60) {
            // Even the smallest font does not fit: drawn in it anyway.
            EXPECT_EQ(d.window.fontFitIndex, 0);
            continue;
        }
        EXPECT_FALSE(Overlaps(value, tableInk));
        // The badge texts sit at the top right, clear of the value.
        CRect badgeTexts;
        for (int y = 0; y < 60; ++y)
            for (int x = width / 2; x < width; ++x)
                if (without.canvas.at(x, y) != kWhite)
                    badgeTexts.UnionRect(badgeTexts, CRect(x, y, x + 1, y + 1));
        ASSERT_FALSE(badgeTexts.IsRectEmpty());
        EXPECT_GE(badgeTexts.right, width - 3);
        EXPECT_FALSE(Overlaps(value, badgeTexts));
        // The badge circle left of the value block, in the badge brush,
        // with its letter inside.
        ASSERT_FALSE(circle.IsRectEmpty());
        EXPECT_LT(circle.right, value.left + 2);
        EXPECT_NEAR(circle.Width(), circle.Height(), 2);
        EXPECT_NEAR((circle.top + circle.bottom) / 2.0, (value.top + value.bottom) / 2.0,
                    value.Height() / 3.0);
        // The letter (light on the red) inside the circle.
        bool letter = false;
        CRect core = circle;
        core.DeflateRect(circle.Width() / 4, circle.Height() / 4);
        for (int y = core.top; y < core.bottom; ++y)
            for (int x = core.left; x < core.right; ++x)
                letter = letter || GetGValue(d.canvas.at(x, y)) > 150;
        EXPECT_TRUE(letter);
    }
}

TEST(ValueDisplay, MinMaxLineOnlyWhenShownNotHiddenAndBothValuesPresent)
{
    struct Case {
        bool show, hide;
        double min, max;
        bool drawn;
    };
    const Case cases[] = {
        {true, false, 1.0, 2.0, true},      {false, false, 1.0, 2.0, false},    {true, true, 1.0, 2.0, false},
        {true, false, DBL_MAX, 2.0, false}, {true, false, 1.0, DBL_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.show << c.hide << c.min << c.max);
        Display d;
        d.window.DrawValueDisplayPlain(d.canvas.dc, L"", nullptr, c.min, c.max, c.hide, c.show, {});
        const CRect ink = d.canvas.ink();
        ASSERT_EQ(ink.IsRectEmpty(), !c.drawn);
        if (c.drawn) {
            // One line at the bottom-left corner, in the value colour.
            EXPECT_LT(ink.left, 3);
            EXPECT_GE(ink.bottom, 390);
            EXPECT_GT(ink.top, 360);
            EXPECT_LT(ink.right, 300);
            bool coloured = false;
            for (int y = ink.top; y < ink.bottom; ++y)
                for (int x = ink.left; x < ink.right; ++x)
                    coloured = coloured || d.canvas.at(x, y) == GetPlotResources().valueTextColour;
            EXPECT_TRUE(coloured);
        }
    }
}

TEST(ValueDisplay, ObstaclesPushTheValueIntoASmallerFont)
{
    Display free;
    free.window.DrawValueDisplayPlain(free.canvas.dc, L"1234.5", nullptr, DBL_MAX, DBL_MAX, false, false, {});
    const int freeIndex = free.window.fontFitIndex;
    const CRect freeValue = free.canvas.ink();

    Display blocked;
    // An obstacle reaching from the corner close to the middle.
    const CRect obstacle(0, 0, 260, 175);
    blocked.window.DrawValueDisplayPlain(blocked.canvas.dc, L"1234.5", nullptr, DBL_MAX, DBL_MAX, false,
                                         false, {obstacle});
    SavePng(blocked.canvas, "value_display_obstacle");
    EXPECT_LT(blocked.window.fontFitIndex, freeIndex);
    EXPECT_GE(blocked.window.fontFitIndex, 0);
    EXPECT_LT(blocked.canvas.ink().Height(), freeValue.Height());
    CRect both;
    EXPECT_FALSE(both.IntersectRect(&obstacle, blocked.canvas.ink()));
}

} // namespace
