/*
 * Checks text panels, value rows and plain drawing panels by rendering them and inspecting the
 * result. Most tests build a UI environment, create a widget on its main window, set its content,
 * then take a screen image and compare single pixels or the bounding box of the ink against the
 * theme's colours. The environment comes first in each test, because the widgets need its main
 * window. Panel and image coordinates coincide, so the rectangles passed to Create also locate the
 * pixels to test.
 */
#include "graphs/gui/textwindow.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/widgets/theme.h"

namespace
{

using uitest::ink_box;
using uitest::pixel_of;

// Counts the drawings of the panel.
class CountingDisplay : public CGraphDisplay
{
  public:
    // Counts first and then forwards to the base class, so the panel still paints as usual.
    void Draw(CDC* dc) override
    {
        ++drawings;
        CGraphDisplay::Draw(dc);
    }
    int drawings = 0;
};

constexpr RECT kPanel{10, 10, 210, 70};

TEST(GraphDisplay, EmptyTextDrawsOnlyBackgroundAndFrame)
{
    uitest::UiEnvironment env{0};
    CGraphDisplay panel;
    panel.Create(env.main(), kPanel, 1);
    panel.SetText(CString());
    const QImage image = env.Screen();
    const COLORREF frame = theme().graph.graphNotSelected;
    const COLORREF back = theme().graph.background;
    // The panel starts at x = 10 and its frame is three pixels wide: columns 10 to 12 carry the
    // frame colour and 13 is the first background column. The ink search below is therefore inset
    // by 3 on each side, giving 13, 13, 207, 67.
    EXPECT_EQ(pixel_of(image, 10, 10), frame);
    EXPECT_EQ(pixel_of(image, 12, 40), frame);
    EXPECT_EQ(pixel_of(image, 13, 40), back);
    EXPECT_TRUE(ink_box(image, RECT{13, 13, 207, 67}, back).IsRectEmpty());
}

TEST(GraphDisplay, FittingByFontShrinksOrShowsADash)
{
    uitest::UiEnvironment env{0};
    const COLORREF back = theme().graph.background;
    struct Case {
        const wchar_t* text;
        RECT rect;
        bool dash; // no font fits
    };
    const Case cases[] = {
        {L"A rather long status text", RECT{10, 10, 130, 40}, false},
        {L"W", RECT{10, 10, 16, 30}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dash ? "dash" : "long text");
        CGraphDisplay panel;
        // Both flags are set before SetText, so the text is fitted to the full unframed rectangle.
        panel.fitByFont = true;
        panel.framed = false;
        panel.Create(env.main(), c.rect, 1);
        panel.SetText(CString(c.text));
        const CRect ink = ink_box(env.Screen(), c.rect, back);
        // An empty box would pass the right-edge check below without any text having been drawn.
        ASSERT_FALSE(ink.IsRectEmpty());
        if (c.dash) {
            // The same picture as a dash shown as it is.
            const QImage fitted = env.Screen().copy(c.rect.left, c.rect.top, 6, 20);
            // The reference panel has the same 6 x 20 size as the narrow case but stands
            // elsewhere, so both pictures can be compared pixel by pixel.
            CGraphDisplay dash;
            dash.framed = false;
            dash.Create(env.main(), RECT{100, 100, 106, 120}, 2);
            dash.SetText(CString(L"-"));
            EXPECT_EQ(fitted, env.Screen().copy(100, 100, 6, 20));
            continue;
        }
        // The whole text fits: the ink spans most of the panel's width and
        // does not touch its right edge.
        EXPECT_LT(ink.right, c.rect.right);
        EXPECT_GT(ink.Width(), (c.rect.right - c.rect.left) / 2);
    }
}

TEST(GraphDisplay, SetTextIfChangedRepaintsOnlyForANewText)
{
    uitest::UiEnvironment env{0};
    CountingDisplay panel;
    panel.Create(env.main(), kPanel, 1);
    panel.SetText(CString(L"12.5"));
    // Taken after the first SetText, so that drawings caused by creating and filling the panel do
    // not count.
    const int drawings = panel.drawings;
    panel.SetTextIfChanged(CString(L"12.5"));
    EXPECT_EQ(panel.drawings, drawings);
    panel.SetTextIfChanged(CString(L"12.6"));
    EXPECT_EQ(panel.drawings, drawings + 1);
    EXPECT_EQ(panel.text, CString(L"12.6"));
}

TEST(GraphDisplay, HeightForLinesAddsTheFrameMargins)
{
    uitest::UiEnvironment env{0};
    CGraphDisplay panel;
    const int one = panel.GetHeightForLines(1);
    EXPECT_EQ(panel.GetHeightForLines(0), 12);
    // Subtracting the fixed 12 pixels leaves pure line height, which must grow in proportion: if
    // one line gave 28, four would give 4 * 16 + 12 = 76.
    EXPECT_EQ(panel.GetHeightForLines(4) - 12, 4 * (one - 12));
}

// The ink of a value row's name, value and unit, drawn between the
// columns x[0] .. x[3] from top to bottom, in the theme's normal font of
// `fontHeight` when one is given (taken once the environment has made the
// theme's fonts: an earlier pointer is gone by then).
struct ValueRowInk {
    CRect name, value, unit;
};

// The environment lives only inside this function, so the result holds plain rectangles and
// nothing that refers to the widgets or the theme. A fontHeight of 0 leaves the row's own font in
// place.
ValueRowInk draw_value_row(const CString& value, const int (&x)[4], int top, int bottom, int fontHeight = 0)
{
    uitest::UiEnvironment env{0};
    const COLORREF back = theme().graph.background;
    ValueRow row;
    row.Create(env.main(), CString(L"RMS:"), CString(L"mm/s"));
    if (fontHeight > 0)
        row.SetFont(theme().normalFonts.Get(fontHeight));
    row.Move(x[0], x[1], x[2], x[3], top, bottom);
    row.SetValue(value);
    const QImage image = env.Screen();
    // The order must match the fields name, value, unit. Each search is confined to its own
    // column.
    return {ink_box(image, RECT{x[0], top, x[1], bottom}, back),
            ink_box(image, RECT{x[1], top, x[2], bottom}, back),
            ink_box(image, RECT{x[2], top, x[3], bottom}, back)};
}

TEST(ValueRow, ValueShrinksWhileNameAndUnitKeepTheirFont)
{
    // The value column is only 40 pixels wide, too narrow for ten characters at height 12, while
    // the name has 70 and the unit 80.
    const ValueRowInk ink = draw_value_row(CString(L"123456.789"), {10, 80, 120, 200}, 10, 60, 12);
    ASSERT_FALSE(ink.name.IsRectEmpty());
    ASSERT_FALSE(ink.value.IsRectEmpty());
    ASSERT_FALSE(ink.unit.IsRectEmpty());
    EXPECT_GT(ink.name.right, 70); // right aligned
    EXPECT_LT(ink.value.Height(), ink.name.Height());
    EXPECT_GE(ink.unit.left, 120);
}

TEST(ValueRow, TheValueStandsOnTheLineOfItsNameAndUnitAndMeetsTheUnit)
{
    // A row much taller than its text.
    const ValueRowInk ink = draw_value_row(CString(L"4.217"), {10, 80, 200, 280}, 10, 90);
    ASSERT_FALSE(ink.name.IsRectEmpty());
    ASSERT_FALSE(ink.value.IsRectEmpty());
    ASSERT_FALSE(ink.unit.IsRectEmpty());
    EXPECT_NEAR(ink.value.bottom, ink.name.bottom, 3); // one baseline
    EXPECT_NEAR(ink.value.bottom, ink.unit.bottom, 3);
    // The value column ends at 200, so the ink must come within ten pixels of the unit's column.
    EXPECT_GT(ink.value.right, 190); // up to the unit
}

TEST(GraphPlain, InnerRectAndFrame)
{
    uitest::UiEnvironment env{0};
    CGraphPlain plain;
    plain.Create(env.main(), RECT{0, 0, 100, 50}, 1);
    const RECT inner = plain.InnerRect();
    // The frame takes three pixels from each side: 100 - 3 = 97 and 50 - 3 = 47.
    EXPECT_EQ(CRect(inner), CRect(3, 3, 97, 47));
    plain.framed = false;
    EXPECT_EQ(CRect(plain.InnerRect()), CRect(0, 0, 100, 50));

    // The frame is switched back on because the corner pixel is expected in the frame colour
    // below.
    plain.framed = true;
    CDC& dc = plain.BeginDraw();
    CBrush ink;
    ink.CreateSolidBrush(RGB(255, 0, 255));
    const RECT box{40, 20, 60, 30};
    dc.FillRect(&box, &ink);
    // Ends the drawing begun by BeginDraw; the screen image is taken only afterwards.
    plain.EndDraw();
    const QImage image = env.Screen();
    EXPECT_EQ(pixel_of(image, 0, 0), theme().graph.graphNotSelected);
    EXPECT_EQ(pixel_of(image, 50, 25), RGB(255, 0, 255));
    // Inside the frame but left of the box, which starts at x = 40, so the background must remain.
    EXPECT_EQ(pixel_of(image, 10, 25), theme().graph.background);
}

} // namespace
