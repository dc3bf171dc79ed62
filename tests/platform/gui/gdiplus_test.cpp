// The GDI+-shaped drawing: anti-aliasing, pens, caps, brushes and images.

#include "platform/gui/gdiplus.h"

#include "tests/platform/gui/gdi_canvas.h"

#include <gtest/gtest.h>

#include <set>

using namespace gditest;
using namespace Gdiplus;

namespace
{

// Draws through Graphics objects on top of a Canvas device context and checks the pixels that
// arrive there, along with the status codes of calls that must fail. colours_in gathers the
// distinct colours inside a rectangle, right and bottom edges excluded, which tells a hard edge
// (two colours) from a blended one (more than two). Exact colours are compared where pixels are
// wholly covered, while edges get a tolerance or are left out.
std::set<COLORREF> colours_in(const Canvas& c, const CRect& r)
{
    std::set<COLORREF> seen;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            seen.insert(c.at(x, y));
    return seen;
}

} // namespace

TEST(GdiPlus, AntiAliasingBlendsTheEdges)
{
    // The slanted line crosses pixels partly. Anti-aliasing turns these into greys, so more than
    // two colours appear; without it each pixel is either black or white.
    for (SmoothingMode mode : {SmoothingModeNone, SmoothingModeAntiAlias}) {
        Canvas c(40, 40);
        Graphics g(c.dc);
        g.SetSmoothingMode(mode);
        Pen pen(Color(255, 0, 0, 0), 2.0f);
        ASSERT_EQ(g.DrawLine(&pen, 2, 3, 37, 30), Ok);
        const auto seen = colours_in(c, CRect(0, 0, 40, 40));
        if (mode == SmoothingModeAntiAlias)
            EXPECT_GT(seen.size(), 2u);
        else
            EXPECT_EQ(seen, (std::set<COLORREF>{kBlack, kWhite}));
    }
}

TEST(GdiPlus, IntegerCoordinatesArePixelCentres)
{
    Canvas c(30, 30);
    Graphics g(c.dc);
    SolidBrush red(Color(255, 255, 0, 0));
    ASSERT_EQ(g.FillRectangle(&red, Rect(5, 5, 10, 10)), Ok);
    // The edges run through pixel centres 5 and 15: half-covered pixels there.
    EXPECT_EQ(c.at(10, 10), kRed);
    // Columns 4 and 16 lie just outside the edge pixels 5 and 15, which are themselves not
    // checked.
    EXPECT_EQ(c.at(4, 10), kWhite);
    EXPECT_EQ(c.at(16, 10), kWhite);

    Canvas half(30, 30);
    Graphics h(half.dc);
    // Half-pixel offset puts integer coordinates on the borders between pixels. The square then
    // covers 5 to 14 exactly, and even anti-aliasing finds nothing to blend.
    h.SetPixelOffsetMode(PixelOffsetModeHalf);
    h.SetSmoothingMode(SmoothingModeAntiAlias);
    h.FillRectangle(&red, Rect(5, 5, 10, 10));
    EXPECT_EQ(half.ink(), CRect(5, 5, 15, 15));
    EXPECT_EQ(colours_in(half, CRect(0, 0, 30, 30)), (std::set<COLORREF>{kRed, kWhite}));
}

TEST(GdiPlus, FillEllipseStaysInItsRectangleAndHonoursAlpha)
{
    Canvas c(40, 40);
    Graphics g(c.dc);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // Alpha 128 over white leaves red at 255 and takes green to 255 * 127 / 255 = 127; the
    // tolerance of 2 allows for rounding.
    SolidBrush halfRed(Color(128, 255, 0, 0));
    ASSERT_EQ(g.FillEllipse(&halfRed, 10, 10, 20, 20), Ok);
    const CRect ink = c.ink();
    EXPECT_GE(ink.left, 9);
    EXPECT_LE(ink.right, 32);
    const COLORREF centre = c.at(20, 20);
    EXPECT_EQ(GetRValue(centre), 255);
    EXPECT_NEAR(GetGValue(centre), 127, 2);
    EXPECT_EQ(c.at(10, 10), kWhite); // outside the ellipse's corner
}

TEST(GdiPlus, DashedPensLeaveGaps)
{
    Canvas c(60, 5);
    Graphics g(c.dc);
    Pen pen(Color(255, 0, 0, 0), 1.0f);
    // Dash lengths are multiples of the pen width, which is 1 here, so they are also pixels. The
    // search for five in a row shows that no dash is longer than four.
    const REAL pattern[] = {4, 4};
    ASSERT_EQ(pen.SetDashPattern(pattern, 2), Ok);
    g.DrawLine(&pen, 0, 2, 60, 2);
    const std::string row = c.row(2);
    EXPECT_NE(row.find("####"), std::string::npos);
    EXPECT_NE(row.find("...."), std::string::npos);
    EXPECT_EQ(row.find("#####"), std::string::npos);
    // A dash or gap of length zero is refused.
    const REAL bad[] = {4, 0};
    EXPECT_EQ(pen.SetDashPattern(bad, 2), InvalidParameter);
}

TEST(GdiPlus, ArrowCapsAreDrawnAtTheLineEnds)
{
    Canvas c(60, 30);
    Graphics g(c.dc);
    Pen pen(Color(255, 0, 0, 0), 1.0f);
    AdjustableArrowCap cap(8, 8, TRUE);
    pen.SetCustomEndCap(&cap);
    ASSERT_EQ(g.DrawLine(&pen, 5, 15, 50, 15), Ok);
    // Near the tip the head is several pixels tall; along the line one.
    int headHeight = 0, lineHeight = 0;
    for (int y = 0; y < 30; ++y) {
        // Column 46 lies four pixels before the tip at 50, inside the head; column 20 crosses the
        // bare line.
        headHeight += c.at(46, y) == kBlack ? 1 : 0;
        lineHeight += c.at(20, y) == kBlack ? 1 : 0;
    }
    EXPECT_GE(headHeight, 3);
    EXPECT_LE(lineHeight, 2);
    EXPECT_EQ(c.at(4, 15), kWhite);
    // The last inked column is 50, so the tip sits on the end point and does not reach past it.
    EXPECT_EQ(c.ink().right, 51);
}

TEST(GdiPlus, DrawingFollowsTheClipOfTheDc)
{
    Canvas c(20, 20);
    // The clip is set before the Graphics is created on the context, and the fill has to stop at
    // column 10 though it asks for 20.
    c.dc.IntersectClipRect(0, 0, 10, 20);
    Graphics g(c.dc);
    SolidBrush red(Color(255, 255, 0, 0));
    g.FillRectangle(&red, Rect(0, 0, 20, 20));
    EXPECT_EQ(c.at(5, 5), kRed);
    EXPECT_EQ(c.at(12, 5), kWhite);
}

TEST(GdiPlus, DrawImageScalesAndLeavesOutTheColourKey)
{
    Bitmap picture(2, 2, PixelFormat32bppRGB);
    picture.SetPixel(0, 0, Color(255, 255, 0, 0));
    picture.SetPixel(1, 0, Color(255, 0, 255, 0)); // the key
    picture.SetPixel(0, 1, Color(255, 0, 0, 255));
    picture.SetPixel(1, 1, Color(255, 0, 254, 0)); // one step off the key
    Canvas c(20, 20);
    Graphics g(c.dc);
    // Each source pixel becomes a 10 by 10 block. Nearest neighbour keeps the blocks in their pure
    // colours, where smoothing would mix them near the borders.
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    ImageAttributes keyed;
    // Low and high bounds are equal, so only this exact green is left out; the pixel with 254 is
    // still drawn.
    keyed.SetColorKey(Color(255, 0, 255, 0), Color(255, 0, 255, 0));
    ASSERT_EQ(g.DrawImage(&picture, Rect(0, 0, 20, 20), 0, 0, 2, 2, UnitPixel, &keyed), Ok);
    EXPECT_EQ(c.at(5, 5), kRed);
    EXPECT_EQ(c.at(15, 5), kWhite);
    EXPECT_EQ(c.at(5, 15), kBlue);
    EXPECT_EQ(c.at(15, 15), RGB(0, 254, 0));

    Canvas own(4, 4);
    Graphics h(own.dc);
    // Without a target size the picture keeps its own 2 by 2 pixels, and without attributes the
    // key colour is drawn as well.
    h.DrawImage(&picture, 1, 1);
    EXPECT_EQ(own.ink(), CRect(1, 1, 3, 3));
}

TEST(GdiPlus, GraphicsWithoutADcFails)
{
    // The cast picks the constructor that takes a device context. The failure is kept as the
    // object's status, and later drawing calls report it too.
    Graphics g(static_cast<HDC>(nullptr));
    EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
    Pen pen(Color(255, 0, 0, 0));
    EXPECT_EQ(g.DrawLine(&pen, 0, 0, 5, 5), InvalidParameter);
    Bitmap missing(L"/nonexistent/picture.png");
    EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
    EXPECT_EQ(missing.GetWidth(), 0u);
}

TEST(GdiPlus, ArcsRunClockwiseFromTheStartAngle)
{
    // A quarter from 0 degrees (3 o'clock) clockwise to 90 (6 o'clock).
    Canvas c(41, 41);
    Graphics g(c.dc);
    Pen pen(Color(255, 0, 0, 0), 1.0f);
    ASSERT_EQ(g.DrawArc(&pen, Rect(0, 0, 40, 40), 0, 90), Ok);
    const CRect ink = c.ink();
    EXPECT_GE(ink.left, 19);
    EXPECT_GE(ink.top, 19);
    EXPECT_EQ(ink.right, 41);
    EXPECT_EQ(ink.bottom, 41);
}
