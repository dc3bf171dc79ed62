// Fonts, text measuring, DrawText boxes and TextOut alignment.

#include "tests/platform/gui/gdi_canvas.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace gditest;

namespace
{

// Measures and draws text, and compares the place of its cell box with positions computed from the
// measured width, height and ascent. make_font fills the caller's CFont and returns its address,
// so it can be selected in the same expression while the caller keeps ownership. TextCanvas
// selects such a font, sets opaque mode on a green background and stores the size of "HH", so
// ink() yields the whole cell box and not just the glyphs. FillSolidRect changes the background
// colour, so tests that wipe the canvas between opaque drawings set green again.
CFont* make_font(CFont& font, int height, int weight = FW_NORMAL, const wchar_t* face = L"Arial")
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    font.CreateFontIndirect(&lf);
    return &font;
}

// Text drawn opaque in green shows its cell box exactly.
struct TextCanvas : Canvas {
    CFont font;
    CSize extent;
    TEXTMETRIC tm;
    TextCanvas() : Canvas(160, 100)
    {
        // The font comes first, because the extent and the metrics below are those of the selected
        // font. A negative height asks for the character height, a positive one for the cell
        // height.
        dc.SelectObject(make_font(font, -16));
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(kGreen);
        extent = dc.GetTextExtent(std::wstring(L"HH"));
        dc.GetTextMetrics(&tm);
    }
};

} // namespace

TEST(GdiFont, WindowsFacesMapToInstalledFamilies)
{
    EXPECT_EQ(MapFontFace(L"Arial"), L"Liberation Sans");
    // The lookup ignores case. An empty name falls back to the default family, and the name of an
    // installed family passes through unchanged.
    EXPECT_EQ(MapFontFace(L"tahoma"), L"DejaVu Sans");
    EXPECT_EQ(MapFontFace(L""), L"Liberation Sans");
    EXPECT_EQ(MapFontFace(L"DejaVu Sans Mono"), L"DejaVu Sans Mono");

    // An Arial font measures as the installed family it maps to.
    Canvas c(4, 4);
    CFont arial, liberation, tahoma;
    c.dc.SelectObject(make_font(arial, -20, FW_NORMAL, L"Arial"));
    const CSize a = c.dc.GetTextExtent(std::wstring(L"Measured text"));
    c.dc.SelectObject(make_font(liberation, -20, FW_NORMAL, L"Liberation Sans"));
    EXPECT_EQ(c.dc.GetTextExtent(std::wstring(L"Measured text")), a);
    c.dc.SelectObject(make_font(tahoma, -20, FW_NORMAL, L"Tahoma"));
    // Guards against a false match: if all faces ended up in one family, the equality above would
    // hold without any mapping.
    EXPECT_NE(c.dc.GetTextExtent(std::wstring(L"Measured text")).cx, a.cx);
}

TEST(GdiFont, HeightsWeightsAndPointSizes)
{
    Canvas c(4, 4);
    TEXTMETRIC tm;
    CFont charHeight;
    c.dc.SelectObject(make_font(charHeight, -20));
    c.dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The cell height is ascent plus descent, and taking off the internal leading leaves the 20
    // that the negative height asked for.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20); // the character height

    CFont cellHeight;
    c.dc.SelectObject(make_font(cellHeight, 20));
    c.dc.GetTextMetrics(&tm);
    // A positive height limits the whole cell, so the font has to fit into 20 pixels. It may come
    // out up to two pixels smaller, as sizes do not map evenly onto cell heights.
    EXPECT_LE(tm.tmHeight, 20);
    EXPECT_GE(tm.tmHeight, 18);

    CFont regular, bold;
    c.dc.SelectObject(make_font(regular, -20, FW_NORMAL));
    const int regularWidth = c.dc.GetTextExtent(std::wstring(L"Weight")).cx;
    c.dc.SelectObject(make_font(bold, -20, FW_BOLD));
    EXPECT_GT(c.dc.GetTextExtent(std::wstring(L"Weight")).cx, regularWidth);

    // Tenths of a point at 96 pixels per inch: 8 pt is 11 pixels, 20 pt 27.
    struct Case {
        int tenths;
        LONG height;
    };
    // The height is tenths * 96 / 720, rounded to nearest and negated: 100 gives 13.33, so -13,
    // and 140 gives 18.67, so -19.
    for (const Case& t : {Case{80, -11}, Case{100, -13}, Case{140, -19}, Case{200, -27}}) {
        CFont f;
        ASSERT_TRUE(f.CreatePointFont(t.tenths, L"Arial"));
        LOGFONT lf;
        f.GetLogFont(&lf);
        EXPECT_EQ(lf.lfHeight, t.height) << t.tenths;
    }
}

TEST(GdiText, ExtentAndMetricsAgree)
{
    TextCanvas c;
    EXPECT_EQ(c.extent.cy, c.tm.tmHeight);
    EXPECT_GT(c.extent.cx, 0);
    // The count limits the measurement to the first two characters, so the trailing "xx" adds
    // nothing.
    EXPECT_EQ(c.dc.GetTextExtent(L"HHxx", 2), c.extent);
    EXPECT_EQ(c.dc.GetTextExtent(std::wstring()).cx, 0);
    SIZE s;
    // The global function has to agree with the CDC method on the same context.
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, L"HH", 2, &s));
    EXPECT_EQ(CSize(s), c.extent);
}

TEST(GdiText, DrawTextPlacesTheTextByItsFormat)
{
    TextCanvas c;
    const int w = c.extent.cx;
    const int h = c.extent.cy;
    const CRect box(10, 10, 110, 60);
    struct Case {
        UINT format;
        int x, y;
    };
    // The box is 100 wide and 50 high. Horizontal centring halves the sum of both edges less the
    // text width, and vertical centring halves the spare height, both in integer division as the
    // expected values are written.
    const Case cases[] = {
        {DT_LEFT | DT_TOP | DT_SINGLELINE, 10, 10},
        {DT_CENTER | DT_SINGLELINE, (10 + 110 - w) / 2, 10},
        {DT_RIGHT | DT_SINGLELINE, 110 - w, 10},
        {DT_VCENTER | DT_SINGLELINE, 10, 10 + (50 - h) / 2},
        {DT_BOTTOM | DT_SINGLELINE, 10, 60 - h},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, (10 + 110 - w) / 2, 10 + (50 - h) / 2},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX, 110 - w, 60 - h},
        // Vertical placement needs a single line.
        {DT_VCENTER, 10, 10},
        {DT_BOTTOM | DT_CENTER, (10 + 110 - w) / 2, 10},
    };
    for (const Case& t : cases) {
        c.dc.FillSolidRect(0, 0, 160, 100, kWhite);
        // The wipe above left white as the background colour. Without this line the cell would be
        // painted white on white, and ink() would shrink to the glyphs.
        c.dc.SetBkColor(kGreen);
        // DrawText takes a rectangle it may write to, so each case gets a copy. Without
        // DT_CALCRECT it has to come back unchanged.
        CRect r = box;
        c.dc.DrawText(std::wstring(L"HH"), &r, t.format);
        EXPECT_EQ(r, box) << t.format;
        EXPECT_EQ(c.ink(), CRect(t.x, t.y, t.x + w, t.y + h)) << "format " << t.format;
    }
}

TEST(GdiText, DrawTextCalcRectMeasuresWithoutDrawing)
{
    TextCanvas c;
    const int lineHeight = c.tm.tmHeight;
    const int widthA = c.dc.GetTextExtent(std::wstring(L"first line")).cx;
    const int widthB = c.dc.GetTextExtent(std::wstring(L"second, longer line")).cx;
    struct Case {
        const wchar_t* text;
        UINT format;
        int width, height;
    };
    // The width is that of the widest line. "\r\n" counts as one break, a break at the very end
    // adds no line, and an empty line between two others takes a full one. With DT_SINGLELINE
    // breaks do not add height. Empty text has no height as multi-line text but one line's height
    // as a single line.
    const Case cases[] = {
        {L"first line", DT_CALCRECT | DT_NOPREFIX, widthA, lineHeight},
        {L"first line\nsecond, longer line", DT_CALCRECT | DT_NOPREFIX, widthB, 2 * lineHeight},
        {L"first line\r\nsecond, longer line\n", DT_CALCRECT | DT_NOPREFIX, widthB, 2 * lineHeight},
        {L"first line\n\nsecond, longer line", DT_CALCRECT | DT_NOPREFIX, widthB, 3 * lineHeight},
        {L"first line\nsecond, longer line", DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, -1, lineHeight},
        {L"", DT_CALCRECT | DT_NOPREFIX, 0, 0},
        {L"", DT_CALCRECT | DT_SINGLELINE, 0, lineHeight},
    };
    for (const Case& t : cases) {
        // An empty rectangle away from the origin shows that measuring moves only the right and
        // bottom edges.
        CRect r(5, 7, 5, 7);
        const int returned = c.dc.DrawText(t.text, -1, &r, t.format);
        EXPECT_EQ(r.left, 5);
        EXPECT_EQ(r.top, 7);
        // A width of -1 means the case makes no claim about it; the single-line text with a break
        // in it is checked for height alone.
        if (t.width >= 0) {
            EXPECT_EQ(r.Width(), t.width) << "'" << QString::fromWCharArray(t.text).toStdString() << "'";
        }
        EXPECT_EQ(r.Height(), t.height);
        EXPECT_EQ(returned, t.height);
    }
    // Nothing was painted by any of the cases, so the bounding box is empty.
    EXPECT_EQ(c.ink(), CRect());
}

TEST(GdiText, PrefixCharactersAreDroppedUnlessNoPrefix)
{
    TextCanvas c;
    CRect plain(0, 0, 0, 0), prefixed(0, 0, 0, 0), literal(0, 0, 0, 0);
    c.dc.DrawText(std::wstring(L"Save & go"), &plain, DT_CALCRECT | DT_NOPREFIX);
    // A doubled ampersand stands for one literal character, so this measures the same as the plain
    // text. With DT_NOPREFIX both are kept and the text gets wider.
    c.dc.DrawText(std::wstring(L"Save && go"), &prefixed, DT_CALCRECT);
    EXPECT_EQ(prefixed.Width(), plain.Width());
    c.dc.DrawText(std::wstring(L"Save && go"), &literal, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_GT(literal.Width(), plain.Width());
    CRect hot(0, 0, 0, 0), bare(0, 0, 0, 0);
    // A single ampersand marks the letter after it and takes no width of its own.
    c.dc.DrawText(std::wstring(L"&File"), &hot, DT_CALCRECT);
    c.dc.DrawText(std::wstring(L"File"), &bare, DT_CALCRECT);
    EXPECT_EQ(hot.Width(), bare.Width());
}

TEST(GdiText, WordBreakWrapsAtSpacesAndNeverSplitsAWord)
{
    TextCanvas c;
    const int lineHeight = c.tm.tmHeight;
    const int threeWords = c.dc.GetTextExtent(std::wstring(L"alpha beta gamma")).cx;
    // Two pixels of slack let the first three words fit, and "delta" moves to a second line. The
    // measured width shrinks back to the three words, without the space at which the line was
    // broken.
    CRect r(0, 0, threeWords + 2, 0);
    c.dc.DrawText(std::wstring(L"alpha beta gamma delta"), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_EQ(r.Height(), 2 * lineHeight);
    EXPECT_EQ(r.Width(), threeWords);

    const int longWord = c.dc.GetTextExtent(std::wstring(L"extraordinarily")).cx;
    // Ten pixels are too few for the long word, so every word gets its own line and the rectangle
    // is widened to the longest word rather than cutting it.
    CRect narrow(0, 0, 10, 0);
    c.dc.DrawText(std::wstring(L"an extraordinarily long"), &narrow,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_EQ(narrow.Height(), 3 * lineHeight);
    EXPECT_EQ(narrow.Width(), longWord);
}

TEST(GdiText, DrawTextClipsToItsRectangleUnlessNoClip)
{
    TextCanvas c;
    // In transparent mode only glyph pixels count as ink, so the bounds below show where the
    // letters themselves are cut.
    c.dc.SetBkMode(TRANSPARENT);
    CRect r(10, 10, 30, 40);
    c.dc.DrawText(std::wstring(L"a rather long text"), &r, DT_SINGLELINE | DT_NOPREFIX);
    const CRect clipped = c.ink();
    EXPECT_GE(clipped.left, 10);
    EXPECT_LE(clipped.right, 30);
    c.dc.FillSolidRect(0, 0, 160, 100, kWhite);
    // The same text in the same rectangle, now allowed to run past the right edge at 30.
    c.dc.DrawText(std::wstring(L"a rather long text"), &r, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    EXPECT_GT(c.ink().right, 30);
}

TEST(GdiText, ATabTakesNoRoomInMeasuringOrDrawing)
{
    // Opaque text shows its cell box: a tab between the two letters must
    // neither widen it nor leave a gap, whichever way the text is drawn.
    TextCanvas c;
    EXPECT_EQ(c.dc.GetTextExtent(std::wstring(L"H\tH")), c.extent);
    const CRect box(10, 10, 150, 60);
    CRect measured = box;
    // The measured width has to equal that of "HH", as a tab counts for nothing in DrawText just
    // as in GetTextExtent.
    c.dc.DrawText(std::wstring(L"H\tH"), &measured, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(measured.Width(), c.extent.cx);
    c.dc.FillSolidRect(0, 0, 160, 100, kWhite);
    c.dc.SetBkColor(kGreen);
    CRect r = box;
    c.dc.DrawText(std::wstring(L"H\tH"), &r, DT_RIGHT | DT_SINGLELINE);
    // Right alignment makes the left edge depend on the measured width, so a tab counted in
    // measuring but not in drawing would shift the box.
    EXPECT_EQ(c.ink(), CRect(150 - c.extent.cx, 10, 150, 10 + c.extent.cy));
    c.dc.FillSolidRect(0, 0, 160, 100, kWhite);
    c.dc.SetBkColor(kGreen);
    c.dc.SetTextAlign(TA_LEFT | TA_TOP);
    c.dc.TextOut(20, 30, std::wstring(L"H\tH"));
    EXPECT_EQ(c.ink(), CRect(20, 30, 20 + c.extent.cx, 30 + c.extent.cy));
}

TEST(GdiText, TextOutAlignsToThePoint)
{
    TextCanvas c;
    const int w = c.extent.cx;
    const int h = c.extent.cy;
    const int ascent = c.tm.tmAscent;
    struct Case {
        UINT align;
        int x, y;
    };
    // The point (80, 50) is the edge, middle or baseline that the flags name. The top is therefore
    // 50, 50 - ascent or 50 - h. Centring subtracts w / 2 rounded down: a width of 23 would start
    // at 80 - 11 = 69.
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 80, 50},
        {TA_CENTER | TA_TOP, 80 - w / 2, 50},
        {TA_RIGHT | TA_TOP, 80 - w, 50},
        {TA_LEFT | TA_BASELINE, 80, 50 - ascent},
        {TA_CENTER | TA_BASELINE, 80 - w / 2, 50 - ascent},
        {TA_LEFT | TA_BOTTOM, 80, 50 - h},
        {TA_RIGHT | TA_BOTTOM, 80 - w, 50 - h},
    };
    for (const Case& t : cases) {
        c.dc.FillSolidRect(0, 0, 160, 100, kWhite);
        c.dc.SetBkColor(kGreen);
        c.dc.SetTextAlign(t.align);
        c.dc.TextOut(80, 50, std::wstring(L"HH"));
        EXPECT_EQ(c.ink(), CRect(t.x, t.y, t.x + w, t.y + h)) << "align " << t.align;
    }
}

TEST(GdiText, TransparentTextLeavesTheBackgroundAndUsesTheTextColour)
{
    TextCanvas c;
    c.dc.SetBkMode(TRANSPARENT);
    // The background colour is still green from the constructor, so a cell painted by mistake
    // would show up in the loop below.
    c.dc.SetTextColor(kRed);
    c.dc.TextOut(20, 20, std::wstring(L"HH"));
    const CRect ink = c.ink();
    // An empty box would let the loop pass without looking at a single pixel.
    ASSERT_FALSE(ink.IsRectEmpty());
    bool red = false;
    for (int y = ink.top; y < ink.bottom; ++y) {
        for (int x = ink.left; x < ink.right; ++x) {
            EXPECT_NE(c.at(x, y), kGreen);
            // One pixel of pure red is enough, since the edges of a glyph may be blended with the
            // white around them.
            red = red || c.at(x, y) == kRed;
        }
    }
    EXPECT_TRUE(red);
    // The cell box is taller than the glyphs' ink.
    EXPECT_LT(ink.Height(), c.extent.cy);
}

TEST(GdiText, GlyphIndicesMarkWhatTheFontItselfLacks)
{
    TextCanvas c;
    // Latin letters are in every face; a private-use character in none.
    WORD glyphs[3] = {1, 1, 1};
    // The return value is the number of characters converted, and missing ones count too. The
    // escape takes exactly four hex digits, so the z is a character of its own.
    ASSERT_EQ(GetGlyphIndices(&c.dc, L"A\uE000z", 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 3u);
    EXPECT_NE(glyphs[0], 0xFFFF);
    EXPECT_NE(glyphs[0], 0);
    EXPECT_EQ(glyphs[1], 0xFFFF);
    EXPECT_NE(glyphs[2], glyphs[0]);
    // A count of -1 measures the terminated string itself, here one character.
    ASSERT_EQ(GetGlyphIndices(&c.dc, L"\uE000", -1, glyphs, 0), 1u);
    EXPECT_EQ(glyphs[0], 0); // unmarked: 0
    EXPECT_EQ(GetGlyphIndices(nullptr, L"A", 1, glyphs, 0), GDI_ERROR);
}
