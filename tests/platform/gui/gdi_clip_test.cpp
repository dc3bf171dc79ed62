// Regions and clipping.

#include "tests/platform/gui/gdi_canvas.h"

#include <gtest/gtest.h>

using namespace gditest;

namespace
{

// Checks how clip regions bound drawing and how regions are built, combined, filled and framed.
// The usual path is to set a clip on a small canvas, paint past its edges and read back which
// pixels changed. fill_all covers 100 x 100, far more than the 20 x 20 canvases it is used on, so
// only the clip can limit its ink.
void fill_all(Canvas& c, COLORREF color)
{
    CBrush brush(color);
    const CRect all(0, 0, 100, 100);
    c.dc.FillRect(&all, &brush);
}

} // namespace

TEST(GdiClip, IntersectAndExcludeLimitDrawing)
{
    Canvas c(20, 20);
    ASSERT_EQ(c.dc.IntersectClipRect(2, 3, 12, 10), SIMPLEREGION);
    // A hole in the middle can no longer be described by one rectangle, which is what makes the
    // type complex.
    ASSERT_EQ(c.dc.ExcludeClipRect(5, 5, 7, 7), COMPLEXREGION);
    fill_all(c, kRed);
    // The hole does not alter the bounding box, so its pixels are checked singly. Right and bottom
    // edges are exclusive, so 7,7 is the first painted pixel past it.
    EXPECT_EQ(c.ink(), CRect(2, 3, 12, 10));
    EXPECT_EQ(c.at(5, 5), kWhite);
    EXPECT_EQ(c.at(6, 6), kWhite);
    EXPECT_EQ(c.at(7, 7), kRed);
    CRect box;
    EXPECT_EQ(c.dc.GetClipBox(&box), COMPLEXREGION);
    EXPECT_EQ(box, CRect(2, 3, 12, 10));
    EXPECT_TRUE(c.dc.PtVisible(2, 3));
    EXPECT_FALSE(c.dc.PtVisible(6, 6));
}

TEST(GdiClip, SelectClipRgnCopiesTheRegionAndNullRemovesIt)
{
    Canvas c(20, 20);
    CRgn rgn;
    rgn.CreateRectRgn(4, 4, 8, 8);
    c.dc.SelectClipRgn(&rgn);
    rgn.OffsetRgn(10, 10); // the DC keeps its own copy
    fill_all(c, kRed);
    EXPECT_EQ(c.ink(), CRect(4, 4, 8, 8));
    c.dc.SelectClipRgn(nullptr);
    CRect box;
    EXPECT_EQ(c.dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(0, 0, 20, 20));
    fill_all(c, kBlue);
    // Here ink looks for pixels that are not blue. An empty box means that the fill covered the
    // whole canvas, the red square included.
    EXPECT_EQ(c.ink(kBlue), CRect());
}

TEST(GdiClip, ClipAppliesToLinesTextAndBlits)
{
    Canvas c(20, 20);
    c.dc.IntersectClipRect(5, 0, 10, 20);
    c.dc.MoveTo(0, 2);
    c.dc.LineTo(20, 2);
    EXPECT_EQ(c.row(2), ".....#####..........");
    c.dc.SetTextColor(kBlack);
    c.dc.SetBkColor(kGreen);
    c.dc.TextOut(0, 6, std::wstring(L"WWWWWW"));
    // The box takes in the line drawn above and the text with its green background, as anything
    // but white counts.
    const CRect text = c.ink();
    EXPECT_GE(text.left, 5);
    EXPECT_LE(text.right, 10);

    Canvas source(20, 20, kRed);
    c.dc.BitBlt(0, 15, 20, 5, &source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.row(17, kRed), ".....#####..........");
}

TEST(GdiClip, EllipticAndPolygonRegionsClipToTheirShape)
{
    Canvas c(20, 20);
    CRgn ellipse;
    ellipse.CreateEllipticRgn(0, 0, 20, 20);
    c.dc.SelectClipRgn(&ellipse);
    fill_all(c, kRed);
    EXPECT_EQ(c.at(0, 0), kWhite);
    EXPECT_EQ(c.at(19, 19), kWhite);
    EXPECT_EQ(c.at(10, 10), kRed);
    // The ellipse touches all four sides, so the middle row starts at column 0 while the corners
    // stay outside.
    EXPECT_EQ(c.at(0, 10), kRed);
    EXPECT_EQ(c.ink(), CRect(0, 0, 20, 20));

    const POINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    CRgn poly;
    poly.CreatePolygonRgn(triangle, 3, ALTERNATE);
    RECT box;
    EXPECT_EQ(poly.GetRgnBox(&box), COMPLEXREGION);
    EXPECT_EQ(CRect(box), CRect(0, 0, 10, 10));
    EXPECT_TRUE(poly.PtInRegion(0, 0));
    EXPECT_TRUE(poly.PtInRegion(9, 0));
    EXPECT_FALSE(poly.PtInRegion(10, 0));
    // 9,9 is within the bounding box but beyond the slanted side, which runs from 10,0 to 0,10.
    EXPECT_FALSE(poly.PtInRegion(9, 9));
}

TEST(GdiClip, CombineRgnModes)
{
    CRgn a, b;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 0, 15, 10);
    struct Case {
        int mode;
        POINT inside;
        POINT outside;
        int type;
    };
    // The regions share columns 5 to 9. RGN_OR joins them into one rectangle from 0 to 15, while
    // RGN_XOR leaves two separate blocks, 0 to 5 and 10 to 15, and so is complex. RGN_COPY takes
    // the first region alone.
    const Case cases[] = {
        {RGN_AND, {7, 5}, {2, 5}, SIMPLEREGION},   {RGN_OR, {12, 5}, {16, 5}, SIMPLEREGION},
        {RGN_XOR, {2, 5}, {7, 5}, COMPLEXREGION},  {RGN_DIFF, {2, 5}, {7, 5}, SIMPLEREGION},
        {RGN_COPY, {7, 5}, {12, 5}, SIMPLEREGION},
    };
    for (const Case& t : cases) {
        CRgn r;
        // The target must already be a region, even an empty one; the one never created below
        // gives ERROR.
        r.CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(r.CombineRgn(&a, &b, t.mode), t.type) << t.mode;
        EXPECT_TRUE(r.PtInRegion(t.inside)) << t.mode;
        EXPECT_FALSE(r.PtInRegion(t.outside)) << t.mode;
    }
    CRgn empty;
    empty.CreateRectRgn(0, 0, 0, 0);
    CRgn disjoint;
    disjoint.CreateRectRgn(20, 20, 30, 30);
    EXPECT_EQ(empty.CombineRgn(&a, &disjoint, RGN_AND), NULLREGION);
    CRgn notCreated;
    EXPECT_EQ(notCreated.CombineRgn(&a, &b, RGN_OR), ERROR);
}

TEST(GdiClip, FrameRgnAndFillRgnPaintTheRegion)
{
    Canvas c(12, 12);
    CRgn r;
    r.CreateRectRgn(1, 1, 11, 11);
    CBrush red(kRed), blue(kBlue);
    c.dc.FillRgn(&r, &blue);
    // Framed after the fill, which would otherwise cover the frame. The frame lies inside the
    // region, 3 wide at the sides and 2 high at top and bottom: row 5 is red at 1 to 3 and 8 to
    // 10.
    c.dc.FrameRgn(&r, &red, 3, 2);
    EXPECT_EQ(c.row(5, kRed), ".###....###.");
    EXPECT_EQ(c.row(5, kBlue), "....####....");
    EXPECT_EQ(c.column(5, kRed), ".##......##.");
}
