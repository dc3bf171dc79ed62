// The shared drawing helpers, angle arithmetic and text runs.

#include "ui/widgets/drawutils.h"

#include "ui/widgets/textfit.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cfloat>
#include <cwchar>
#include <memory>

namespace
{

// Calls the drawing helpers on small off-screen bitmaps and reads the pixels back, as single
// colours, counts of a colour or the bounding box of everything drawn. A canvas starts white, so
// whatever is not white counts as ink. Text is drawn with an opaque green background, which makes
// its whole cell measurable whatever the glyphs look like. Angle and layout functions are checked
// by their numbers alone. The last test fills a shared font table and has to empty it again.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

struct Canvas {
    CDC dc;
    CBitmap bitmap;
    // The bitmap has to be selected before the fill, otherwise the white would not land in it.
    Canvas(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, kWhite);
    }
    // QRgb keeps red in its third byte and COLORREF in its lowest, so the colour is rebuilt
    // channel by channel to compare with RGB().
    COLORREF at(int x, int y) const
    {
        const QRgb p = dc.GetImage()->pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }
    // Counts exact matches only. Pixels blended by anti-aliasing are left out.
    int count(COLORREF c) const
    {
        int n = 0;
        for (int y = 0; y < dc.GetImage()->height(); ++y)
            for (int x = 0; x < dc.GetImage()->width(); ++x)
                n += at(x, y) == c ? 1 : 0;
        return n;
    }
    // Right and bottom lie one past the last inked pixel, so Width and Height are pixel counts: a
    // single dot at (3, 4) gives (3, 4, 4, 5).
    CRect ink() const
    {
        CRect box;
        bool any = false;
        for (int y = 0; y < dc.GetImage()->height(); ++y)
            for (int x = 0; x < dc.GetImage()->width(); ++x) {
                if (at(x, y) == kWhite)
                    continue;
                // The first inked pixel starts the box. Growing it from a zero rectangle would
                // keep left and top at 0.
                if (!any)
                    box = CRect(x, y, x + 1, y + 1);
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
                any = true;
            }
        return box;
    }
};

// Includes the blended edge pixels, which a count of the pen's own colour would miss.
int non_white(const Canvas& c)
{
    return c.dc.GetImage()->width() * c.dc.GetImage()->height() - c.count(kWhite);
}

} // namespace

TEST(DrawUtils, ColourAndRectangleConversions)
{
    // A COLORREF holds this colour as 0x563412, so red and blue have to change places before the
    // alpha goes on top.
    EXPECT_EQ(utils::ToArgb(RGB(0x12, 0x34, 0x56), 0x80), 0x80123456u);
    const Gdiplus::Rect r = utils::ToGdiplusRect(RECT{10, 20, 40, 25});
    EXPECT_EQ(r.X, 10);
    EXPECT_EQ(r.Y, 20);
    EXPECT_EQ(r.Width, 30);
    EXPECT_EQ(r.Height, 5);
    Canvas c(2, 2);
    CPen pen(PS_SOLID, 1, RGB(9, 8, 7));
    EXPECT_EQ(utils::GetPenColor(&pen), RGB(9, 8, 7));
    c.dc.SelectObject(&pen);
    // The overload for a DC reports the selected pen, hence the SelectObject before it.
    EXPECT_EQ(utils::GetPenColor(&c.dc), RGB(9, 8, 7));
}

TEST(DrawUtils, FillClipBoxFillsOnlyTheClipAndKeepsTheBrush)
{
    Canvas c(20, 20);
    c.dc.IntersectClipRect(3, 4, 9, 12);
    CBrush green(kGreen);
    CBrush* before = c.dc.GetCurrentBrush();
    utils::FillClipBox(&c.dc, &green);
    EXPECT_EQ(c.ink(), CRect(3, 4, 9, 12));
    // The clip is 9 - 3 = 6 wide and 12 - 4 = 8 high, so 48 pixels turn green and none outside it.
    EXPECT_EQ(c.count(kGreen), 6 * 8);
    // If the helper left its brush selected, the caller's later drawing would use it, and the DC
    // would refer to a brush that may be gone.
    EXPECT_EQ(c.dc.GetCurrentBrush(), before);
}

TEST(DrawUtils, LinesAreAntiAliasedAndHonourAlpha)
{
    Canvas solid(40, 20);
    utils::DrawLine(&solid.dc, RGB(0, 0, 0), 255, 1.0f, POINT{2, 10}, POINT{37, 10});
    // Sampled in the middle of the line, away from its softened ends.
    EXPECT_EQ(solid.at(20, 10), RGB(0, 0, 0));
    EXPECT_EQ(solid.at(20, 5), kWhite);

    Canvas half(40, 20);
    utils::DrawLine(&half.dc, RGB(0, 0, 0), 128, 1.0f, POINT{2, 10}, POINT{37, 10});
    // Black at alpha 128 over white leaves 255 - 128 = 127. The tolerance allows for rounding in
    // the blending.
    EXPECT_NEAR(GetRValue(half.at(20, 10)), 127, 2);

    Canvas dashed(40, 20);
    utils::DrawDashedLine(&dashed.dc, RGB(0, 0, 0), 255, 1.0f, POINT{2, 10}, POINT{37, 10});
    // The dashes must leave clear gaps without losing most of the line: against 36 black pixels in
    // the solid line, the dashed one needs more than 9 and fewer than 27.
    EXPECT_LT(dashed.count(RGB(0, 0, 0)), solid.count(RGB(0, 0, 0)) * 3 / 4);
    EXPECT_GT(dashed.count(RGB(0, 0, 0)), solid.count(RGB(0, 0, 0)) / 4);
}

TEST(DrawUtils, ArrowsWidenTheLineEnds)
{
    Canvas plain(60, 30), arrows(60, 30);
    utils::DrawLineArrows(&plain.dc, RGB(0, 0, 0), 1.0f, POINT{5, 15}, POINT{55, 15}, 0, 0);
    utils::DrawLineArrows(&arrows.dc, RGB(0, 0, 0), 1.0f, POINT{5, 15}, POINT{55, 15}, 6, 6);
    EXPECT_LE(plain.ink().Height(), 2);
    EXPECT_GE(arrows.ink().Height(), 5);
    // Both ends carry a head: each half of the picture is taller than the line.
    int leftRows = 0, rightRows = 0;
    // Columns 8 and 52 lie three pixels inside the ends at 5 and 55, so each crosses one head. A
    // bare line would cover at most two rows.
    for (int y = 0; y < 30; ++y) {
        leftRows += arrows.at(8, y) != kWhite ? 1 : 0;
        rightRows += arrows.at(52, y) != kWhite ? 1 : 0;
    }
    EXPECT_GE(leftRows, 3);
    EXPECT_GE(rightRows, 3);

    Canvas arc(50, 50);
    // The centre is (25, 25) and y grows downwards, so 0 to 90 degrees covers the lower right
    // quarter. The limits of 20 leave room for the head of size 4 and the line width.
    utils::DrawArcArrows(&arc.dc, RGB(0, 0, 0), 1.0f, RECT{5, 5, 45, 45}, 0, 90, 4, 0);
    const CRect ink = arc.ink();
    EXPECT_GE(ink.left, 20); // the quarter from 3 to 6 o'clock
    EXPECT_GE(ink.top, 20);
}

TEST(DrawUtils, CirclesAndEllipsesStayInTheirSquare)
{
    Canvas c(50, 50);
    utils::DrawCircle(&c.dc, RGB(0, 0, 0), 1.0f, POINT{25, 25}, 10, false);
    const CRect ink = c.ink();
    // Radius 10 around 25 spans 15 to 35. The limits leave about a pixel for smoothing and the
    // exclusive right edge.
    EXPECT_GE(ink.left, 14);
    EXPECT_LE(ink.right, 37);
    EXPECT_EQ(c.at(25, 25), kWhite);
    const int solid = non_white(c);

    Canvas dashed(50, 50);
    utils::DrawCircle(&dashed.dc, RGB(0, 0, 0), 1.0f, POINT{25, 25}, 10, true);
    EXPECT_LT(non_white(dashed), solid);

    Canvas filled(50, 50);
    utils::FillCircle(&filled.dc, RGB(255, 0, 0), 255, POINT{25, 25}, 10);
    EXPECT_EQ(filled.at(25, 25), RGB(255, 0, 0));
    // Twelve pixels above the centre, just beyond the radius. The next point lies outside the
    // corner of the circle's square.
    EXPECT_EQ(filled.at(25, 13), kWhite);
    EXPECT_EQ(filled.at(14, 14), kWhite);

    Canvas ellipse(50, 50);
    utils::FillEllipse(&ellipse.dc, RGB(255, 0, 0), 255, RECT{5, 20, 45, 30});
    EXPECT_EQ(ellipse.at(25, 25), RGB(255, 0, 0));
    EXPECT_EQ(ellipse.at(25, 15), kWhite);
    utils::DrawEllipse(&ellipse.dc, RGB(0, 0, 255), RECT{5, 20, 45, 30});
    EXPECT_NE(ellipse.at(5, 25), kWhite);
}

TEST(DrawUtils, RoundRectOutlineAndNullDc)
{
    // Passes by returning: a null DC must be ignored, and there is nothing to compare.
    utils::DrawRoundRect(nullptr, RECT{0, 0, 10, 10}, RGB(0, 0, 0), 3, 1);
    Canvas c(40, 40);
    utils::DrawRoundRect(&c.dc, RECT{5, 5, 35, 35}, RGB(0, 0, 0), 8, 1);
    EXPECT_NE(c.at(20, 5), kWhite);
    EXPECT_NE(c.at(5, 20), kWhite);
    EXPECT_EQ(c.at(5, 5), kWhite); // the corner is rounded off
    EXPECT_EQ(c.at(20, 20), kWhite);
}

TEST(DrawUtils, ChevronPointsDownInTheTextColour)
{
    Canvas c(21, 21);
    c.dc.SetTextColor(RGB(0, 0, 255));
    utils::DrawChevron(&c.dc, RECT{0, 0, 20, 20});
    // Tip at (10, 15), arms up to (0, 5) and (20, 5).
    const COLORREF tip = c.at(10, 15);
    // White and the blue pen both have full blue, so blending leaves that channel at 255. Red
    // drops as the line covers more of the pixel, so it shows how strongly the tip is inked.
    EXPECT_EQ(GetBValue(tip), 255);
    EXPECT_LT(GetRValue(tip), 128); // blue ink, softened by the anti-aliasing
    // The arms fall one pixel per column: two columns in from either end gives y = 5 + 2 = 7. The
    // point (10, 8) lies in the open space between them.
    EXPECT_NE(c.at(2, 7), kWhite);
    EXPECT_NE(c.at(18, 7), kWhite);
    EXPECT_EQ(c.at(10, 8), kWhite);
    const CRect ink = c.ink();
    EXPECT_LE(ink.bottom, 17);
    EXPECT_GE(ink.top, 4);
}

TEST(DrawUtils, TextBesideAPointByAngle)
{
    Canvas c(200, 120);
    CFont font;
    LOGFONT lf;
    lf.lfHeight = -15;
    std::wcscpy(lf.lfFaceName, L"Arial");
    font.CreateFontIndirect(&lf);
    c.dc.SelectObject(&font);
    c.dc.SetBkMode(OPAQUE);
    const CSize e = c.dc.GetTextExtent(std::wstring(L"HH"));
    const POINT p{100, 60};
    // Halves round away from zero: a height of 17 gives -8.5 and so -9. Integer division would
    // give -8 and miss by a pixel.
    auto round = [](double v) { return static_cast<int>(std::lround(v)); };
    struct Case {
        float angle;
        int dx, dy;
    };
    // The offsets lead from the point to the text's top left corner. With a 20 by 17 text, angle 0
    // gives (-20, -9), so the box runs from (80, 51) to (100, 68) and ends at the point. Angles
    // outside 0 to 360 wrap, and FLT_MAX leaves the corner on the point.
    const Case cases[] = {
        {0, -e.cx, round(-e.cy / 2.0)},   // left, vertically centred
        {90, round(-e.cx / 2.0), 0},      // below
        {180, 0, round(-e.cy / 2.0)},     // right
        {270, round(-e.cx / 2.0), -e.cy}, // above
        {315, -e.cx, -e.cy},              // above-left
        {-45, -e.cx, -e.cy},
        {45, -e.cx, 0},  // below-left
        {135, 0, 0},     // below-right
        {225, 0, -e.cy}, // above-right
        {720, -e.cx, round(-e.cy / 2.0)},
        {FLT_MAX, 0, 0},
    };
    for (const Case& t : cases) {
        c.dc.FillSolidRect(0, 0, 200, 120, kWhite);
        // In MFC, FillSolidRect also changes the background colour, so the green is set again
        // after each clearing.
        c.dc.SetBkColor(kGreen);
        utils::DrawTextAtAngle(&c.dc, CString(L"HH"), p, t.angle);
        const int left = p.x + t.dx;
        const int top = p.y + t.dy;
        EXPECT_EQ(c.ink(), CRect(left, top, left + e.cx, top + e.cy)) << t.angle;
    }
}

TEST(DrawUtils, SuffixFollowsTheCentredMainText)
{
    Canvas c(200, 60);
    c.dc.SetBkMode(OPAQUE);
    c.dc.SetBkColor(kGreen);
    const CSize main = c.dc.GetTextExtent(std::wstring(L"12.5"));
    const CSize suffix = c.dc.GetTextExtent(std::wstring(L"mm"));
    utils::DrawTextWithSuffix(&c.dc, RECT{0, 0, 200, 60}, CString(L"12.5"), CString(L"mm"));
    const CRect ink = c.ink();
    EXPECT_EQ(ink.left, (200 - main.cx) / 2);
    // Only the main text is centred and the suffix does not shift it. With widths 30 and 22 the
    // main text covers 85 to 115, and after a gap of one pixel the suffix ends at 138.
    EXPECT_EQ(ink.right, 100 + main.cx / 2 + 1 + suffix.cx);

    Canvas alone(200, 60);
    alone.dc.SetBkMode(OPAQUE);
    alone.dc.SetBkColor(kGreen);
    utils::DrawTextWithSuffix(&alone.dc, RECT{0, 0, 200, 60}, CString(L"12.5"), CString());
    // Without a suffix neither the gap nor any background may appear to the right of the main
    // text.
    EXPECT_EQ(alone.ink().Width(), main.cx);
}

TEST(DrawUtils, AngleArithmetic)
{
    struct Turn {
        double a, b;
        int direction;
    };
    // The sign follows the shorter way round: from 10 to 350 it is 20 degrees back, so -1. Angles
    // are reduced first, which makes 370 to 20 a turn of +10. Equal angles give -1.
    for (const Turn& t : {Turn{10, 350, -1}, Turn{350, 10, 1}, Turn{30, 30, -1}, Turn{10, 100, 1},
                          Turn{100, 10, -1}, Turn{-10, 10, 1}, Turn{370, 20, 1}})
        EXPECT_EQ(utils::RotationDirection(t.a, t.b), t.direction) << t.a << " " << t.b;

    struct Offset {
        double radius, angle;
        LONG x, y;
    };
    // Screen y grows downwards, so 90 degrees gives a negative y. At 45 degrees both parts are
    // 7.07 and become 7.
    for (const Offset& t : {Offset{10, 0, 10, 0}, Offset{10, 90, 0, -10}, Offset{10, 45, 7, -7},
                            Offset{10, 180, -10, 0}, Offset{10, 270, 0, 10}, Offset{10, -45, 7, 7}}) {
        const POINT p = utils::PolarOffset(t.radius, t.angle);
        EXPECT_EQ(p.x, t.x) << t.angle;
        EXPECT_EQ(p.y, t.y) << t.angle;
    }
    // The second point is the centre the angle is measured from, and a smaller y counts as up.
    EXPECT_FLOAT_EQ(utils::AngleBetween(POINT{10, 0}, POINT{0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(utils::AngleBetween(POINT{0, -10}, POINT{0, 0}), 90.0f);
    EXPECT_FLOAT_EQ(utils::AngleBetween(POINT{-10, 0}, POINT{0, 0}), 180.0f);

    const utils::PolarProjection up(POINT{100, 100}, false, 0.0);
    EXPECT_EQ(CPoint(up.ToPoint(10, 90)), CPoint(100, 90));
    EXPECT_EQ(CPoint(up.ToPoint(10, 0)), CPoint(110, 100));
    const utils::PolarProjection down(POINT{100, 100}, true, 0.0);
    EXPECT_EQ(CPoint(down.ToPoint(10, 90)), CPoint(100, 110));
    // The turn is given in radians although ToPoint takes degrees: a quarter turn moves angle 0
    // from the right to the top.
    const utils::PolarProjection turned(POINT{100, 100}, false, 3.14159265358979323846 / 2);
    EXPECT_EQ(CPoint(turned.ToPoint(10, 0)), CPoint(100, 90));
}

TEST(DrawUtils, LayoutRowSpreadsItemsAcrossTheArea)
{
    // The first item starts at the left edge and the last ends at the right one: (100 - 20) / 2 =
    // 40 between starts gives 10, 50 and 90. The area's height plays no part.
    const auto row = utils::LayoutRow(RECT{10, 5, 110, 500}, 20, 8, 3);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(CRect(row[0]), CRect(10, 5, 30, 13));
    EXPECT_EQ(CRect(row[1]), CRect(50, 5, 70, 13));
    EXPECT_EQ(CRect(row[2]), CRect(90, 5, 110, 13));
    const auto uneven = utils::LayoutRow(RECT{0, 0, 101, 10}, 20, 10, 4); // step 81 / 3 = 27
    EXPECT_EQ(uneven[3].left, 81);
    // The count must be at least 2 for a step; fewer give what can be placed.
    EXPECT_EQ(utils::LayoutRow(RECT{0, 0, 100, 10}, 20, 10, 1).size(), 1u);
    EXPECT_TRUE(utils::LayoutRow(RECT{0, 0, 100, 10}, 20, 10, 0).empty());
}

TEST(TextRunList, GradedFontsSizesAndDrawing)
{
    std::vector<std::unique_ptr<CFont>> fonts;
    for (int i = 0; i < 9; ++i) {
        auto f = std::make_unique<CFont>();
        LOGFONT lf;
        lf.lfHeight = -(10 + 3 * i);
        std::wcscpy(lf.lfFaceName, L"Arial");
        f->CreateFontIndirect(&lf);
        // The table holds plain pointers, and the vector keeps the fonts alive while they are in
        // use.
        utils::GradedFonts()[static_cast<size_t>(i)] = f.get();
        fonts.push_back(std::move(f));
    }
    utils::TextRunList runs;
    runs.Add(CString(L"12.5"), -3);
    runs.Add(CString(L"mm/s"), 7);
    runs.SetFonts(1);
    EXPECT_EQ(runs.Runs()[0].font, fonts[0].get()); // -3 + 1 clamped to 0
    EXPECT_EQ(runs.Runs()[1].font, fonts[8].get()); // 7 + 1 clamped to 8
    runs.SetFonts(4);
    // Each call starts from the offsets given to Add, not from the clamped result before: -3 + 4 =
    // 1, while 7 + 4 = 11 is limited to 8 again.
    EXPECT_EQ(runs.Runs()[0].font, fonts[1].get());
    EXPECT_EQ(runs.Runs()[1].font, fonts[8].get());

    const CSize a = MeasureText(fonts[1].get(), CString(L"12.5"));
    const CSize b = MeasureText(fonts[8].get(), CString(L"mm/s"));
    // The runs stand side by side, so widths add up while only the tallest run sets the height.
    EXPECT_EQ(runs.GetExtent(), CSize(a.cx + b.cx, std::max(a.cy, b.cy)));

    Canvas c(300, 80);
    c.dc.SetBkMode(OPAQUE);
    c.dc.SetBkColor(kGreen);
    CFont* before = c.dc.GetCurrentFont();
    runs.Draw(&c.dc, RECT{20, 0, 300, 80});
    EXPECT_EQ(c.dc.GetCurrentFont(), before);
    const CRect ink = c.ink();
    EXPECT_EQ(ink.left, 20);
    EXPECT_EQ(ink.right, 20 + a.cx + b.cx);
    EXPECT_EQ(ink.Height(), b.cy); // the taller run, centred on the same line
    // The table outlives this test but the fonts do not. Left in place, the entries would point to
    // destroyed fonts.
    for (auto& slot : utils::GradedFonts())
        slot = nullptr;
}
