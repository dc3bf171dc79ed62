// Lines, shapes, pens, brushes and mixing modes of the device context,
// checked pixel by pixel.

#include "tests/platform/gui/gdi_canvas.h"

#include <gtest/gtest.h>

#include <functional>

using namespace gditest;

namespace
{

// Draws with pens, brushes and mixing modes on small Canvas surfaces and reads the result back as
// strings of '#' and '.', single pixels, or the bounding box that ink() returns. A string marks
// only the pixels of the asked colour, black where none is named, and boxes leave out their right
// and bottom edges. PenAndBrush creates both objects and selects them into the given device
// context at once. It is declared after its Canvas, so it is destroyed first, while still
// selected. Other tests cover selection itself, saved state, clipping and transforms.
struct PenAndBrush {
    CPen pen;
    CBrush brush;
    PenAndBrush(CDC& dc, COLORREF penColor, COLORREF brushColor, int width = 1, int style = PS_SOLID)
    {
        pen.CreatePen(style, width, penColor);
        brush.CreateSolidBrush(brushColor);
        dc.SelectObject(&pen);
        dc.SelectObject(&brush);
    }
};

} // namespace

TEST(GdiShapes, RectangleCoversLeftToRightMinusOneWithThePenInside)
{
    Canvas c(14, 14);
    PenAndBrush pb(c.dc, kBlack, kRed);
    // The rectangle covers 0 to 9 both ways. The black outline takes rows and columns 0 and 9,
    // which leaves 1 to 8 for the red brush, as row 5 shows.
    c.dc.Rectangle(0, 0, 10, 10);
    EXPECT_EQ(c.row(0), "##########....");
    EXPECT_EQ(c.row(9), "##########....");
    EXPECT_EQ(c.column(0), "##########....");
    EXPECT_EQ(c.column(9), "##########....");
    EXPECT_EQ(c.row(5, kRed), ".########.....");
    EXPECT_EQ(c.at(10, 5), kWhite);
    EXPECT_EQ(c.at(5, 10), kWhite);
    EXPECT_EQ(c.ink(), CRect(0, 0, 10, 10));
}

TEST(GdiShapes, RectangleWithTheNullPenFillsOnePixelLess)
{
    Canvas c(14, 14);
    CBrush red(kRed);
    c.dc.SelectStockObject(NULL_PEN);
    c.dc.SelectObject(&red);
    // With no outline the fill stops one pixel earlier at the right and bottom: 2 to 8 here, where
    // a one-pixel pen would reach 9.
    c.dc.Rectangle(2, 2, 10, 10);
    EXPECT_EQ(c.ink(), CRect(2, 2, 9, 9));
}

TEST(GdiShapes, FillRectAndFrameRectCoverLeftToRightMinusOne)
{
    Canvas c(12, 12);
    CBrush red(kRed), blue(kBlue);
    // Columns 1 to 8 and rows 2 to 6. FrameRect later paints its one-pixel border inside the same
    // box, so in row 4 blue takes columns 1 and 8 and red keeps 2 to 7.
    const CRect r(1, 2, 9, 7);
    c.dc.FillRect(&r, &red);
    EXPECT_EQ(c.ink(), r);
    c.dc.FrameRect(&r, &blue);
    EXPECT_EQ(c.row(2, kBlue), ".########...");
    EXPECT_EQ(c.row(6, kBlue), ".########...");
    EXPECT_EQ(c.row(4, kBlue), ".#......#...");
    EXPECT_EQ(c.row(4, kRed), "..######....");
}

TEST(GdiShapes, FillSolidRectLeavesItsColourAsTheBackgroundColour)
{
    Canvas c(8, 8);
    // The last two numbers before the colour are a width and a height, not a corner: 1 + 3 gives
    // the exclusive edge 4. The changed background colour outlasts the call, so code that paints
    // opaque text afterwards has to set its own again.
    c.dc.FillSolidRect(1, 1, 3, 3, kGreen);
    EXPECT_EQ(c.dc.GetBkColor(), kGreen);
    EXPECT_EQ(c.ink(), CRect(1, 1, 4, 4));
}

TEST(GdiShapes, LineToLeavesOutItsLastPointAndMovesTheCurrentPosition)
{
    Canvas c(10, 10);
    c.dc.MoveTo(1, 1);
    c.dc.LineTo(6, 1);
    EXPECT_EQ(c.row(1), ".#####....");
    EXPECT_EQ(c.dc.GetCurrentPosition(), CPoint(6, 1));
    // Starts from the position the first line left, so the corner (6, 1) that the first line
    // omitted is painted now, and (6, 5) is omitted in turn.
    c.dc.LineTo(6, 5);
    EXPECT_EQ(c.column(6), ".####.....");
}

TEST(GdiShapes, PolylineDrawsEveryVertexButTheLast)
{
    Canvas c(10, 10);
    // The corner (5, 1) belongs to the second segment and is drawn. Only the final point (5, 5)
    // stays blank, so column 5 is black in rows 1 to 4.
    const POINT pts[] = {{1, 1}, {5, 1}, {5, 5}};
    c.dc.Polyline(pts, 3);
    EXPECT_EQ(c.row(1), ".#####....");
    EXPECT_EQ(c.column(5), ".####.....");
}

TEST(GdiShapes, WidePensCoverTheirWidthAndFlatCapsStopAtTheEnds)
{
    Canvas round(14, 10);
    // Three pixels centred on row 5 cover rows 4 to 6. The default cap is round and adds about
    // half the width beyond each end, which puts ink at columns 2 and 11.
    CPen roundPen(PS_SOLID, 3, kBlack);
    round.dc.SelectObject(&roundPen);
    round.dc.MoveTo(3, 5);
    round.dc.LineTo(10, 5);
    EXPECT_EQ(round.column(6), "....###...");
    EXPECT_EQ(round.at(2, 5), kBlack); // the round cap reaches past the ends
    EXPECT_EQ(round.at(11, 5), kBlack);

    Canvas flat(14, 10);
    // End cap styles apply to geometric pens, hence PS_GEOMETRIC beside the flat cap. Without the
    // cap the ink begins at column 3 itself.
    CPen flatPen(PS_SOLID | PS_GEOMETRIC | PS_ENDCAP_FLAT, 3, kBlack);
    flat.dc.SelectObject(&flatPen);
    flat.dc.MoveTo(3, 5);
    flat.dc.LineTo(10, 5);
    EXPECT_EQ(flat.column(6), "....###...");
    EXPECT_EQ(flat.at(2, 5), kWhite);
    EXPECT_EQ(flat.at(3, 5), kBlack);
    EXPECT_EQ(flat.at(11, 5), kWhite);
}

TEST(GdiShapes, DottedPensFillTheirGapsWithTheBackgroundColourOnlyWhenOpaque)
{
    Canvas opaque(14, 3);
    // The pattern is three pixels on and three off, so 14 pixels hold 3 + 3 + 3 + 3 and a last
    // dash cut to 2. The same pen is selected into both canvases, so that only the background mode
    // differs.
    CPen dotted(PS_DOT, 1, kBlack);
    opaque.dc.SelectObject(&dotted);
    opaque.dc.SetBkColor(kRed);
    opaque.dc.MoveTo(0, 1);
    opaque.dc.LineTo(14, 1);
    EXPECT_EQ(opaque.row(1), "###...###...##");
    EXPECT_EQ(opaque.row(1, kRed), "...###...###..");

    Canvas transparent(14, 3);
    transparent.dc.SelectObject(&dotted);
    transparent.dc.SetBkMode(TRANSPARENT);
    // Red is set here too, to show that transparent mode ignores the background colour: the gaps
    // keep the white of the canvas.
    transparent.dc.SetBkColor(kRed);
    transparent.dc.MoveTo(0, 1);
    transparent.dc.LineTo(14, 1);
    EXPECT_EQ(transparent.row(1), "###...###...##");
    EXPECT_EQ(transparent.row(1, kWhite), "...###...###..");
}

TEST(GdiShapes, EllipseStaysInsideItsRectangleAndIsSymmetric)
{
    Canvas c(16, 16);
    PenAndBrush pb(c.dc, kBlack, kRed);
    // The box holds the 11 pixels 2 to 12, so the middle column is 7 and x mirrors to 14 - x: 2
    // pairs with 12, and 7 with itself.
    c.dc.Ellipse(2, 2, 13, 13);
    EXPECT_EQ(c.ink(), CRect(2, 2, 13, 13));
    EXPECT_EQ(c.at(7, 7), kRed);
    EXPECT_EQ(c.at(2, 2), kWhite);
    for (int y = 2; y < 13; ++y) {
        for (int x = 2; x < 13; ++x)
            EXPECT_EQ(c.at(x, y), c.at(14 - x, y)) << x << "," << y;
    }
}

TEST(GdiShapes, PieChordAndArcFollowTheRadialsCounterClockwise)
{
    // A quarter from the radial at 3 o'clock to the one at 12 o'clock.
    Canvas pie(21, 21);
    PenAndBrush pb(pie.dc, kBlack, kRed);
    // The last two points only give directions from the centre (10, 10). Going counter-clockwise
    // from the right to the top leaves the upper right quarter, columns 10 to 20 and rows 0 to 10.
    pie.dc.Pie(0, 0, 21, 21, 20, 10, 10, 0);
    const CRect box = pie.ink();
    EXPECT_EQ(box, CRect(10, 0, 21, 11));
    EXPECT_EQ(pie.at(14, 6), kRed);

    Canvas arc(21, 21);
    // The same two radials in the opposite order select the rest of the circle. An arc is not
    // filled, and it does not pass the upper right quarter, so (14, 6) stays white.
    arc.dc.Arc(0, 0, 21, 21, 10, 0, 20, 10); // the other three quarters
    EXPECT_EQ(arc.at(14, 6), kWhite);
    EXPECT_EQ(arc.at(0, 10), kBlack);
    EXPECT_EQ(arc.at(10, 20), kBlack);
    EXPECT_EQ(arc.ink().left, 0);
}

TEST(GdiShapes, PolygonFillRulesDifferInTheOverlap)
{
    // A five-pointed star: its centre is inside twice.
    const POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    struct Case {
        int mode;
        COLORREF centre;
    };
    for (const Case& t : {Case{ALTERNATE, kWhite}, Case{WINDING, kRed}}) {
        Canvas c(40, 40);
        // Without an outline, any colour at the checked points can only come from the fill.
        c.dc.SelectStockObject(NULL_PEN);
        CBrush red(kRed);
        c.dc.SelectObject(&red);
        c.dc.SetPolyFillMode(t.mode);
        c.dc.Polygon(star, 5);
        EXPECT_EQ(c.at(20, 20), t.centre) << t.mode;
        EXPECT_EQ(c.at(20, 8), kRed) << t.mode; // a point of the star
    }
}

TEST(GdiShapes, PolygonOutlineRunsThroughEveryVertex)
{
    Canvas c(14, 14);
    PenAndBrush pb(c.dc, kBlack, kRed);
    const POINT square[] = {{1, 1}, {10, 1}, {10, 10}, {1, 10}};
    c.dc.Polygon(square, 4);
    // Unlike Rectangle, whose right and bottom coordinates are exclusive, Polygon draws its
    // vertices: (10, 10) is inked and the box ends at 11.
    EXPECT_EQ(c.ink(), CRect(1, 1, 11, 11));
    EXPECT_EQ(c.at(5, 5), kRed);
}

TEST(GdiShapes, SelectObjectReturnsThePreviousObject)
{
    Canvas c(4, 4);
    CPen first(PS_SOLID, 1, kRed), second(PS_SOLID, 1, kBlue);
    CPen* stock = c.dc.SelectObject(&first);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->m_hObject, GetStockObject(BLACK_PEN));
    // Selecting gives back the very wrapper object that was selected before, not merely one with
    // the same handle.
    EXPECT_EQ(c.dc.SelectObject(&second), &first);
    EXPECT_EQ(c.dc.SelectObject(stock), &second);
    EXPECT_EQ(c.dc.GetCurrentPen(), stock);

    CFont font;
    LOGFONT lf;
    lf.lfHeight = -12;
    font.CreateFontIndirect(&lf);
    CFont* systemFont = c.dc.SelectObject(&font);
    ASSERT_NE(systemFont, nullptr);
    EXPECT_EQ(systemFont->m_hObject, GetStockObject(SYSTEM_FONT));
    // The returned object is the one replaced, so despite its name this variable holds the stock
    // white brush that a new context starts with.
    CGdiObject* nullBrush = c.dc.SelectStockObject(NULL_BRUSH);
    EXPECT_EQ(nullBrush->m_hObject, GetStockObject(WHITE_BRUSH));

    // A pen held by a plain wrapper still comes back as a pen.
    CGdiObject plain;
    // Detach hands the pen over to the plain wrapper, which owns it from here on; second no longer
    // refers to it.
    const HGDIOBJ detached = second.Detach();
    ASSERT_TRUE(plain.Attach(detached));
    c.dc.SelectObject(&plain);
    CPen* asPen = c.dc.SelectObject(&first);
    ASSERT_NE(asPen, nullptr);
    EXPECT_EQ(asPen->m_hObject, detached);
    EXPECT_EQ(CPen::FromHandle(detached)->m_hObject, detached);
    // Temporary wrappers made for bare handles die here, so this comes after the last use of the
    // pointers that SelectObject and FromHandle returned.
    AfxDeleteTempMaps();
}

TEST(GdiShapes, APenDestroyedWhileSelectedStillDraws)
{
    Canvas c(8, 4);
    CPen* old = nullptr;
    {
        CPen red(PS_SOLID, 1, kRed);
        // The CPen goes out of scope at the brace below while it is still selected. The context
        // has to go on drawing in red, and has to return a usable pen when another one replaces
        // it.
        old = c.dc.SelectObject(&red);
    }
    c.dc.MoveTo(0, 1);
    c.dc.LineTo(8, 1);
    EXPECT_EQ(c.row(1, kRed), "########");
    CPen* previous = c.dc.SelectObject(old);
    ASSERT_NE(previous, nullptr);
    // Selects the returned pen again, to prove that it still draws and is more than a pointer that
    // is not null.
    c.dc.SelectObject(previous);
    c.dc.MoveTo(0, 2);
    c.dc.LineTo(8, 2);
    EXPECT_EQ(c.row(2, kRed), "########");
}

TEST(GdiShapes, HatchBrushesDrawLinesOverTheBackgroundWhenOpaque)
{
    Canvas c(16, 16);
    CBrush hatch(HS_HORIZONTAL, kBlue);
    c.dc.SetBkColor(kGreen);
    const CRect r(0, 0, 16, 16);
    c.dc.FillRect(&r, &hatch);
    int blueRows = 0;
    for (int y = 0; y < 16; ++y) {
        // A row must be wholly blue or wholly green. Two blue rows out of 16 mean one hatch line
        // in every 8 rows; where the first one falls is left open.
        if (c.row(y, kBlue) == std::string(16, '#'))
            ++blueRows;
        else
            EXPECT_EQ(c.row(y, kGreen), std::string(16, '#')) << y;
    }
    EXPECT_EQ(blueRows, 2);
}

// Every figure drawn twice in a self-inverse mixing mode leaves the pixels as
// they were, and drawn once changes them.
TEST(GdiShapes, XorAndNotDrawnTwiceRestoreThePixels)
{
    struct Figure {
        const char* name;
        std::function<void(CDC&)> draw;
    };
    // The polygon lambda captures this by reference, so it has to outlive the figures table.
    const POINT triangle[] = {{3, 3}, {28, 6}, {10, 25}};
    const Figure figures[] = {
        {"line",
         [](CDC& dc) {
             dc.MoveTo(1, 2);
             dc.LineTo(27, 19);
         }},
        {"horizontal line",
         [](CDC& dc) {
             dc.MoveTo(0, 10);
             dc.LineTo(30, 10);
         }},
        {"rectangle", [](CDC& dc) { dc.Rectangle(2, 3, 20, 17); }},
        {"ellipse", [](CDC& dc) { dc.Ellipse(4, 4, 26, 22); }},
        {"round rect", [](CDC& dc) { dc.RoundRect(1, 1, 25, 25, 8, 8); }},
        {"pie", [](CDC& dc) { dc.Pie(0, 0, 30, 30, 30, 15, 15, 0); }},
        {"polygon", [&](CDC& dc) { dc.Polygon(triangle, 3); }},
    };
    // Each mode undoes itself: d ^ p ^ p gives d, and so do a double NOT and a double NOT XOR.
    // That holds only if both passes hit the same pixels with exact bit operations; a blended edge
    // would not come back.
    for (int mode : {R2_XORPEN, R2_NOT, R2_NOTXORPEN}) {
        for (int width : {1, 3}) {
            for (const Figure& f : figures) {
                Canvas c(30, 30);
                // An uneven background is laid down and copied before the mixing mode is set, so
                // the comparison covers many different starting values.
                paint_pattern(c.dc, 30, 30);
                const QImage before = c.image();
                PenAndBrush pb(c.dc, RGB(200, 100, 50), RGB(30, 160, 90), width);
                c.dc.SetROP2(mode);
                f.draw(c.dc);
                EXPECT_NE(c.image(), before) << f.name << " mode " << mode << " width " << width;
                f.draw(c.dc);
                EXPECT_EQ(c.image(), before) << f.name << " mode " << mode << " width " << width;
            }
        }
    }
}

TEST(GdiShapes, MixingModesCombinePenAndScreen)
{
    struct Case {
        int mode;
        COLORREF expected; // pen RGB(0xF0, 0x0F, 0x33) over RGB(0x55, 0x55, 0x55)
    };
    // The modes work bit by bit on each channel. For red, 0xF0 over 0x55 gives 0xA5 with XOR, 0x50
    // with AND (R2_MASKPEN) and 0xF5 with OR (R2_MERGEPEN).
    const Case cases[] = {
        {R2_COPYPEN, RGB(0xF0, 0x0F, 0x33)},    {R2_XORPEN, RGB(0xA5, 0x5A, 0x66)},
        {R2_NOT, RGB(0xAA, 0xAA, 0xAA)},        {R2_MASKPEN, RGB(0x50, 0x05, 0x11)},
        {R2_MERGEPEN, RGB(0xF5, 0x5F, 0x77)},   {R2_BLACK, RGB(0, 0, 0)},
        {R2_WHITE, RGB(0xFF, 0xFF, 0xFF)},      {R2_NOP, RGB(0x55, 0x55, 0x55)},
        {R2_NOTCOPYPEN, RGB(0x0F, 0xF0, 0xCC)},
    };
    for (const Case& t : cases) {
        Canvas c(6, 3, RGB(0x55, 0x55, 0x55));
        CPen pen(PS_SOLID, 1, RGB(0xF0, 0x0F, 0x33));
        c.dc.SelectObject(&pen);
        c.dc.SetROP2(t.mode);
        c.dc.MoveTo(0, 1);
        c.dc.LineTo(6, 1);
        EXPECT_EQ(c.at(3, 1), t.expected) << t.mode;
        EXPECT_EQ(c.at(3, 0), RGB(0x55, 0x55, 0x55)) << t.mode;
    }
}

TEST(GdiShapes, FillsIgnoreTheMixingMode)
{
    Canvas c(6, 6, RGB(0x55, 0x55, 0x55));
    CBrush red(kRed);
    c.dc.SetROP2(R2_XORPEN);
    const CRect r(0, 0, 6, 6);
    // If the fill obeyed the XOR mode, the result would be RGB(0xAA, 0x55, 0x55) instead of plain
    // red.
    c.dc.FillRect(&r, &red);
    EXPECT_EQ(c.at(2, 2), kRed);
}

TEST(GdiShapes, PixelsInsideAndOutsideTheSurface)
{
    Canvas c(4, 4);
    EXPECT_EQ(c.dc.SetPixel(1, 2, kRed), kRed);
    EXPECT_EQ(c.dc.GetPixel(1, 2), kRed);
    // Valid coordinates run from 0 to 3. Outside them both reading and writing report CLR_INVALID.
    EXPECT_EQ(c.dc.GetPixel(4, 0), CLR_INVALID);
    EXPECT_EQ(c.dc.GetPixel(-1, 0), CLR_INVALID);
    EXPECT_EQ(c.dc.SetPixel(0, 4, kRed), CLR_INVALID);
}

TEST(GdiShapes, GradientFillRunsFromTheFirstColourToTheSecond)
{
    Canvas c(4, 10);
    TRIVERTEX v[2];
    v[0].x = 0;
    v[0].y = 0;
    // Vertex colours have 16 bits per channel with the usual 8-bit value in the high byte, so
    // 0xFF00 stands for 255.
    v[0].Red = 0xFF00;
    v[1].x = 4;
    v[1].y = 10;
    v[1].Blue = 0xFF00;
    GRADIENT_RECT g{0, 1};
    ASSERT_TRUE(c.dc.GradientFill(v, 2, &g, 1, GRADIENT_FILL_RECT_V));
    // The blend goes by the row's offset over the height of 10, rounded down. Row 5 gives 127.5,
    // so 127, and row 9 keeps 25.5, so 25 of red. Pure blue would belong to row 10, outside the
    // box.
    EXPECT_EQ(c.at(2, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.at(0, 5), RGB(127, 0, 127));
    EXPECT_EQ(GetRValue(c.at(1, 9)), 25);
    EXPECT_EQ(c.at(3, 9), c.at(0, 9));
}

TEST(GdiShapes, SaveDcAndRestoreDcBringBackAttributesAndObjects)
{
    Canvas c(4, 4);
    CPen red(PS_SOLID, 1, kRed);
    const int level = c.dc.SaveDC();
    EXPECT_EQ(level, 1);
    c.dc.SelectObject(&red);
    c.dc.SetTextColor(kBlue);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.IntersectClipRect(0, 0, 1, 1);
    // -1 pops the latest saved state, undoing the pen, both attributes and the clip together. The
    // second call below fails because nothing is left on the stack.
    ASSERT_TRUE(c.dc.RestoreDC(-1));
    EXPECT_EQ(c.dc.GetTextColor(), kBlack);
    EXPECT_EQ(c.dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(c.dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));
    CRect box;
    c.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 4, 4));
    EXPECT_FALSE(c.dc.RestoreDC(-1));
}

TEST(GdiShapes, MirroringWorldTransformFlipsTheDrawing)
{
    Canvas c(10, 4);
    // A world transform is accepted only in advanced mode, so this comes first; the return value
    // is the previous mode.
    ASSERT_EQ(c.dc.SetGraphicsMode(GM_ADVANCED), GM_COMPATIBLE);
    XFORM mirror;
    // x becomes 10 - x, so the box from 0 to 3 lands on 7 to 10, which is columns 7 to 9.
    mirror.eM11 = -1;
    mirror.eDx = 10;
    ASSERT_TRUE(c.dc.SetWorldTransform(&mirror));
    CBrush red(kRed);
    const CRect r(0, 0, 3, 4);
    c.dc.FillRect(&r, &red);
    EXPECT_EQ(c.row(1, kRed), ".......###");
    EXPECT_FALSE(c.dc.SetGraphicsMode(GM_COMPATIBLE)); // refused while transformed
    // MWT_IDENTITY ignores the matrix, so null will do. The transform has to be reset before the
    // mode can go back.
    c.dc.ModifyWorldTransform(nullptr, MWT_IDENTITY);
    EXPECT_EQ(c.dc.SetGraphicsMode(GM_COMPATIBLE), GM_ADVANCED);
}
