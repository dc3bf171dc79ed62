// The shared drawing resources: font tables, colour pairs, shades and the
// font creation operations.

#include "ui/widgets/gdiresources.h"
#include "ui/widgets/textfit.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks the shared fonts, pens, brushes and shades by reading the created GDI objects back as
// LOGFONT, LOGBRUSH and LOGPEN and comparing them with worked values. The font tests go through
// log_of, which records a null font as a failure before its fields are compared. Expected heights
// assume 96 pixels per inch, and a negative lfHeight stands for a character height, a positive one
// for a cell height.
LOGFONT log_of(CFont* font)
{
    LOGFONT lf;
    EXPECT_NE(font, nullptr);
    if (font)
        font->GetLogFont(&lf);
    return lf;
}

std::wstring face_of(const LOGFONT& lf)
{
    return lf.lfFaceName;
}

} // namespace

TEST(FontTable, EntriesGrowByOnePointThenByFive)
{
    struct Case {
        int index;
        int tenths;
    };
    // Sizes are in tenths of a point. Index 0 is 8 points and each step up to index 12 adds one,
    // giving 20; from there each step adds five, so index 29 is 20 + 17 * 5 = 105 points.
    for (const Case& t :
         {Case{0, 80}, Case{1, 90}, Case{11, 190}, Case{12, 200}, Case{13, 250}, Case{29, 1050}})
        EXPECT_EQ(FontTable::PointSize(t.index), t.tenths) << t.index;
}

TEST(FontTable, CreateGetAndClampedIndices)
{
    FontTable table;
    EXPECT_EQ(table.Get(0), nullptr);
    table.Create(L"Arial", FW_BOLD);
    struct Case {
        int index;
        LONG height; // -(tenths * 96 / 720), rounded
    };
    // Index 0 gives 80 * 96 / 720 = 10.67, rounded to 11, and index 13 gives 250 * 96 / 720 =
    // 33.3, rounded to 33. The entries -5 and 40 lie outside the table and repeat the heights of
    // indices 0 and 29.
    const Case cases[] = {{-5, -11}, {0, -11}, {11, -25}, {12, -27}, {13, -33}, {29, -140}, {40, -140}};
    for (const Case& t : cases) {
        const LOGFONT lf = log_of(table.Get(t.index));
        EXPECT_EQ(lf.lfHeight, t.height) << t.index;
        EXPECT_EQ(lf.lfWeight, FW_BOLD);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(face_of(lf), L"Arial");
    }
    // An index out of range yields the very same font object as the nearest end, not an equal
    // copy.
    EXPECT_EQ(table.Get(-5), table.Get(0));
    EXPECT_EQ(table.Get(40), table.Get(29));

    // Creating again replaces every font.
    table.Create(L"Tahoma", FW_NORMAL);
    EXPECT_EQ(log_of(table.Get(3)).lfWeight, FW_NORMAL);
    EXPECT_EQ(face_of(log_of(table.Get(3))), L"Tahoma");
    table.Destroy();
    EXPECT_EQ(table.Get(3), nullptr);
}

TEST(ShadeColour, ChannelsMoveTowardsTheOtherHalf)
{
    struct Case {
        COLORREF in, out;
    };
    // Each channel is shifted by itself: red 255 drops to 185 while green and blue rise from 0 to
    // 70. The direction turns between 128, which still goes up to 198, and 129, which goes down to
    // 59.
    const Case cases[] = {
        {RGB(0, 0, 0), RGB(70, 70, 70)},          {RGB(255, 255, 255), RGB(185, 185, 185)},
        {RGB(128, 128, 128), RGB(198, 198, 198)}, {RGB(129, 129, 129), RGB(59, 59, 59)},
        {RGB(255, 0, 0), RGB(185, 70, 70)},
    };
    for (const Case& t : cases)
        EXPECT_EQ(ShadeColour(t.in, 70), t.out) << std::hex << t.in;
    EXPECT_EQ(ShadeColour(RGB(200, 0, 0), 100), RGB(100, 100, 100));
    // 0 + 300 does not stop at 255; the low eight bits remain, 300 - 256 = 44.
    EXPECT_EQ(ShadeColour(RGB(0, 0, 0), 300), RGB(44, 44, 44)); // kept to 8 bits
}

TEST(ColourPair, SetBuildsBrushesAndPensForColourAndShade)
{
    ColourPair pair;
    pair.Set(RGB(255, 0, 0));
    EXPECT_EQ(pair.colour, RGB(255, 0, 0));
    EXPECT_EQ(pair.shade, RGB(185, 70, 70));
    LOGBRUSH lb;
    ASSERT_TRUE(pair.brush.GetLogBrush(&lb));
    EXPECT_EQ(lb.lbColor, RGB(255, 0, 0));
    ASSERT_TRUE(pair.shadeBrush.GetLogBrush(&lb));
    EXPECT_EQ(lb.lbColor, RGB(185, 70, 70));
    LOGPEN lp;
    ASSERT_TRUE(pair.pen.GetLogPen(&lp));
    EXPECT_EQ(lp.lopnColor, RGB(255, 0, 0));
    EXPECT_EQ(lp.lopnWidth.x, 1);
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID));
    ASSERT_TRUE(pair.shadePen.GetLogPen(&lp));
    EXPECT_EQ(lp.lopnColor, RGB(185, 70, 70));

    const HGDIOBJ oldBrush = pair.brush.m_hObject;
    // Setting a pair that already holds objects must replace them; the colour read back would
    // still be red if the old brush had stayed.
    pair.Set(RGB(0, 0, 0));
    EXPECT_NE(pair.brush.m_hObject, nullptr);
    pair.brush.GetLogBrush(&lb);
    EXPECT_EQ(lb.lbColor, RGB(0, 0, 0));
    EXPECT_EQ(pair.shade, RGB(70, 70, 70));
    (void)oldBrush;
}

TEST(DeleteGdiObject, EmptyWrappersCountAsDeleted)
{
    // Neither a null pointer nor a wrapper without a handle is an error, so a caller need not test
    // for them first.
    EXPECT_TRUE(DeleteGdiObject(nullptr));
    CPen empty;
    EXPECT_TRUE(DeleteGdiObject(&empty));
    CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
    EXPECT_TRUE(DeleteGdiObject(&pen));
    // The wrapper lets go of its handle, which leaves it free for a new object.
    EXPECT_EQ(pen.m_hObject, nullptr);
}

TEST(FontCreation, PointsPixelsAndTheSkinFace)
{
    // The skin font functions take no face name; they use this shared one, so it has to be set
    // before they are called.
    gdi_resources().faceName = L"Arial";
    CFont font;
    struct Case {
        int points;
        bool bold;
        LONG height;
    };
    // 14 points are 14 * 96 / 72 = 18.67 pixels, rounded to 19. The same CFont goes through every
    // round, so creating a font must also work on one that is already filled.
    for (const Case& t : {Case{14, false, -19}, Case{8, true, -11}, Case{10, false, -13}}) {
        CreateFontPoints(&font, L"Tahoma", t.points, t.bold);
        const LOGFONT lf = log_of(&font);
        EXPECT_EQ(lf.lfHeight, t.height) << t.points;
        EXPECT_EQ(lf.lfWeight, t.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(face_of(lf), L"Tahoma");
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    }
    CreateSkinFontPoints(&font, 12, true);
    EXPECT_EQ(face_of(log_of(&font)), L"Arial");
    EXPECT_EQ(log_of(&font).lfHeight, -16);
    CreateSkinFontPixels(&font, 23, false);
    // Pixel heights are passed on with their sign, unlike point sizes, which always come out
    // negative here.
    EXPECT_EQ(log_of(&font).lfHeight, 23);
    CreateSkinFontPixels(&font, -17, true);
    EXPECT_EQ(log_of(&font).lfHeight, -17);
    // These two take tenths of a point: 120 is 12 points or 16 pixels, 80 is 8 points or 11
    // pixels.
    CreateBoldPointFont(120, &font);
    EXPECT_EQ(log_of(&font).lfHeight, -16);
    EXPECT_EQ(log_of(&font).lfWeight, FW_BOLD);
    CreateRegularPointFont(80, &font);
    EXPECT_EQ(log_of(&font).lfHeight, -11);
    EXPECT_EQ(log_of(&font).lfWeight, FW_NORMAL);
}

TEST(FontCreation, CreateFontToFitTakesTheLargestSizeThatFits)
{
    const CString text(L"Battery low\nconnect the charger");
    CFont probe;
    CreateFontPoints(&probe, L"Arial", 11, false);
    // The box is exactly what the text needs at 11 points, so a search that starts at 14 has to
    // pass over the larger sizes and stop at 11.
    const CSize box = MeasureText(&probe, text);

    CFont fitted;
    CreateFontToFit(&fitted, text, box, L"Arial", 14, false);
    EXPECT_EQ(log_of(&fitted).lfHeight, -MulDiv(11, 96, 72));

    // Nothing fits: it goes down to 1 point and stops there.
    CreateFontToFit(&fitted, text, SIZE{1, 1}, L"Arial", 14, false);
    EXPECT_EQ(log_of(&fitted).lfHeight, -1);
    // A start of 1 point is taken without measuring.
    CreateFontToFit(&fitted, text, SIZE{100000, 100000}, L"Arial", 1, true);
    EXPECT_EQ(log_of(&fitted).lfHeight, -1);
    EXPECT_EQ(log_of(&fitted).lfWeight, FW_BOLD);
}
