// The display widgets drawn into a memory DC: the lit bars of a level, the
// value line that keeps the size it shrank to, the phasor arrows and the
// wrapped text.

#include "ui/widgets/displaywidgets.h"

#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/widgets/drawaids.h"
#include "ui/widgets/theme.h"

namespace
{

using uitest::UiEnvironment;

constexpr COLORREF kBlack = RGB(0, 0, 0);

class DisplayOnBitmap : public testing::Test
{
  protected:
    static constexpr int kWidth = 1800, kHeight = 300;

    DisplayOnBitmap() : env(0)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        dc.SelectObject(&bitmap);
        dc.SetTextColor(RGB(255, 255, 255));
        Clear();
    }
    void Clear() { dc.FillSolidRect(0, 0, kWidth, kHeight, kBlack); }
    COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
    COLORREF At(POINT p) { return dc.GetPixel(p.x, p.y); }
    // The bounding box of the pixels in `area` that are not black.
    CRect Ink(const RECT& area)
    {
        CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (At(x, y) != kBlack) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.left == INT_MAX ? CRect(0, 0, 0, 0) : box;
    }
    // The centre of every bar of the stair over `bars`.
    static std::vector<POINT> BarCentres(const RECT& bars)
    {
        std::vector<POINT> centres;
        BarStairs stairs;
        stairs.Start(bars, DisplayIconBars::kBars);
        for (int i = 0; i < DisplayIconBars::kBars; ++i) {
            centres.push_back(POINT{(stairs.cell.left + stairs.cell.right) / 2, stairs.cell.bottom - 1});
            stairs.Next();
        }
        return centres;
    }

    UiEnvironment env;
    CDC dc;
    CBitmap bitmap;
};

TEST_F(DisplayOnBitmap, LevelLightsItsShareOfTheTwentyBars)
{
    struct Case {
        uint8_t level;
        int lit;
    };
    const Case cases[] = {{1, 1}, {12, 1}, {13, 2}, {128, 11}, {254, 20}, {255, 20}};
    DisplayIconBars bars;
    bars.SetFramed(true);
    bars.SetRectEx(RECT{10, 10, 410, 110}, true, true, nullptr);
    const RECT stair = bars.BarsRect();
    EXPECT_GT(stair.top, bars.Inner().top); // the title line above the bars
    const std::vector<POINT> centres = BarCentres(stair);
    // The colour of an unlit bar.
    bars.DrawBars(&dc, CString(), 0);
    const COLORREF unlit = At(centres.back());
    ASSERT_NE(unlit, kBlack);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        EXPECT_EQ(DisplayIconBars::LitBars(c.level), c.lit);
        Clear();
        bars.DrawLevel(&dc, CString(L"Rotor"), c.level);
        for (int i = 0; i < DisplayIconBars::kBars; ++i)
            EXPECT_EQ(At(centres[size_t(i)]) != unlit, i < c.lit) << "bar " << i;
        // The bars run from green on the left to red on the right.
        EXPECT_GT(GetGValue(At(centres.front())), GetRValue(At(centres.front())));
    }
    // Level 0: no bar at all, and "undef" over the empty stair.
    Clear();
    bars.DrawLevel(&dc, CString(L"Rotor"), 0);
    for (const POINT& p : centres)
        EXPECT_NE(At(p), unlit);
    EXPECT_FALSE(Ink(stair).IsRectEmpty());
}

TEST_F(DisplayOnBitmap, ValueLineKeepsTheSizeItShrankTo)
{
    DisplayValue value;
    value.SetHead(CString(L"I"), CString(L"1RMS"));
    value.SetUnit(CString(L"A"));
    value.SetColour(RGB(255, 255, 0));

    value.SetBounds(RECT{0, 0, kWidth, kHeight});
    value.DrawValue(&dc, 12.5);
    EXPECT_EQ(value.SizeIndex(), DisplayValue::kLargestIndex);

    const RECT narrow{0, 0, 400, 80};
    value.SetBounds(narrow);
    Clear();
    value.DrawValue(&dc, 12.5);
    const int shrunk = value.SizeIndex();
    EXPECT_LT(shrunk, DisplayValue::kLargestIndex);
    EXPECT_GE(shrunk, 0);
    // The whole line lies in the widget, centred; the subscript is smaller
    // than the name and sits lower.
    const CRect ink = Ink(RECT{0, 0, kWidth, kHeight});
    EXPECT_TRUE(CRect(narrow).PtInRect(ink.TopLeft()));
    EXPECT_LE(ink.right, narrow.right);
    EXPECT_LT(std::abs((ink.left - narrow.left) - (narrow.right - ink.right)), 12);
    EXPECT_LT(value.PartAt(1).size.cy, value.PartAt(0).size.cy);
    EXPECT_GT(value.PartAt(1).rect.bottom, value.PartAt(0).rect.bottom - value.PartAt(0).size.cy / 3);
    EXPECT_EQ(value.PartAt(3).text, CString(L"12.5"));

    // Wide again: it does not grow back.
    value.SetBounds(RECT{0, 0, kWidth, kHeight});
    value.DrawValue(&dc, 12.5);
    EXPECT_EQ(value.SizeIndex(), shrunk);

    // No value is written as such.
    value.DrawValue(&dc, DBL_MAX);
    EXPECT_EQ(value.PartAt(3).text, CString(L"-"));
}

TEST_F(DisplayOnBitmap, PhasorsStartWhereTheAngleBeforeEnds)
{
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    DisplayPhasorDiagram phasor;
    for (int k = 0; k < 3; ++k)
        phasor.SetPhaseColour(k, colours[k]);
    phasor.SetBounds(RECT{0, 0, 300, 300});
    phasor.DrawPhasors(&dc, 90.0f, 90.0f, 180.0f, false);
    const POINT c = phasor.centre;
    const int r = phasor.radius;
    ASSERT_GT(r, 50);
    // Phase 1 points right, phase 2 up (90), phase 3 left (180).
    EXPECT_GT(GetRValue(At(c.x + r * 3 / 4, c.y)), 128);
    EXPECT_GT(GetGValue(At(c.x, c.y - r * 3 / 4)), 128);
    EXPECT_GT(GetBValue(At(c.x - r * 3 / 4, c.y)), 128);
    EXPECT_EQ(At(c.x, c.y + r * 3 / 4), kBlack); // nothing points down
    // Each label stands beyond the tip of its arrow.
    EXPECT_GT(phasor.labelPoints[0].x, c.x + r);
    EXPECT_LT(phasor.labelPoints[1].y, c.y - r);
    EXPECT_LT(phasor.labelPoints[2].x, c.x - r);

    // Without the first angle only phase 1 has a start.
    Clear();
    phasor.DrawPhasors(&dc, FLT_MAX, 90.0f, 180.0f, false);
    EXPECT_GT(GetRValue(At(c.x + r * 3 / 4, c.y)), 128);
    int others = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            others += GetGValue(At(x, y)) > 128 || GetBValue(At(x, y)) > 128;
    EXPECT_EQ(others, 0);
}

TEST_F(DisplayOnBitmap, IsoBadgeInTheZoneColourAndTheStandardWhenThereIsRoom)
{
    DisplayIconIso iso;
    const int h = GetFontHeight(&theme().fontGraph);
    iso.SetRect(RECT{0, 0, 300, 5 * h / 2});
    const RECT badge = iso.BadgeRect();
    ASSERT_EQ(badge.right - badge.left, badge.bottom - badge.top);
    const POINT inBadge{badge.left + (badge.right - badge.left) / 5, (badge.top + badge.bottom) / 2};
    struct Case {
        int zone;
        COLORREF fill;
    };
    const Case cases[] = {
        {0, kBlack}, {2, RGB(0, 180, 0)}, {3, RGB(255, 250, 10)}, {4, RGB(255, 0, 0)}, {7, RGB(0, 180, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        Clear();
        iso.DrawIso(&dc, CString(L"group 1"), CString(L"2.8 mm/s"), c.zone);
        EXPECT_EQ(At(inBadge), c.fill);
    }
    EXPECT_STREQ(DisplayIconIso::ZoneLetter(7), L"A");
    EXPECT_STREQ(DisplayIconIso::ZoneLetter(3), L"C");

    // Two and a half lines: the first line stands at the top, where the
    // standard's number goes when three lines fit.
    CDC& measure = dc;
    measure.SelectObject(&theme().fontGraph);
    const int lineWidth = MeasureText(&measure, CString(L"group 1")).cx;
    const int numberWidth = MeasureText(&measure, CString(L"20816")).cx;
    ASSERT_NE(lineWidth, numberWidth);
    auto topLineWidth = [&] { return Ink(RECT{badge.right, 0, 300, h}).Width(); };
    Clear();
    iso.DrawIso(&dc, CString(L"group 1"), CString(L"2.8 mm/s"), 0);
    EXPECT_NEAR(topLineWidth(), lineWidth, 3);
    iso.SetRect(RECT{0, 0, 300, 4 * h});
    Clear();
    iso.DrawIso(&dc, CString(L"group 1"), CString(L"2.8 mm/s"), 0);
    EXPECT_NEAR(topLineWidth(), numberWidth, 3);
}

TEST_F(DisplayOnBitmap, TextWrapsInsideTheWidget)
{
    DisplayText text;
    text.SetColour(RGB(255, 255, 255));
    const RECT box{20, 20, 220, 20 + text.HeightForLines(4)};
    text.SetBounds(box);
    text.DrawText(
        &dc, CString(L"Warning! A motor air gap could be variable. It is caused by eccentric rotor."), false);
    const CRect ink = Ink(RECT{0, 0, 400, 300});
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_GE(ink.left, box.left + 3);
    EXPECT_LE(ink.right, box.right - 3);
    EXPECT_LE(ink.bottom, box.bottom);
    EXPECT_GT(ink.Height(), 2 * (text.HeightForLines(1) - 6)); // more than one line
    // Framed, the widget needs six more pixels for the same lines.
    DisplayText framed;
    framed.SetFramed(true);
    EXPECT_EQ(framed.HeightForLines(4), text.HeightForLines(4) + 6);
}

} // namespace
