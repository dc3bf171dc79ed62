// Measuring, fitting, shortening and drawing texts.

#include "ui/widgets/textfit.h"

#include "tests/ui/ui_fixture.h"
#include "ui/widgets/gdiresources.h"
#include "ui/widgets/theme.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>

// Readable CString values in failure messages.
void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << QString::fromStdWString(s.str()).toStdString() << '"';
}

namespace
{

// clear() paints with this value and ink() skips exactly this pixel value, so the two have to stay
// equal.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// A memory DC over a white bitmap with a 16-pixel Arial font.
struct Surface {
    CDC dc;
    CBitmap bitmap;
    CFont font;
    int width, height;

    // The default size matters to the tests below: (100, 60), the point the anchor test uses, is
    // its centre, and every box drawn into lies within it.
    Surface(int w = 200, int h = 120) : width(w), height(h)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        // clear() paints through the DC, so the bitmap must be selected before the constructor
        // ends with that call.
        dc.SelectObject(&bitmap);
        LOGFONT lf;
        // A negative height asks for the character height without the internal leading, so a line
        // can be taller than 16. The tests therefore take the line height from the text metrics.
        lf.lfHeight = -16;
        std::wcscpy(lf.lfFaceName, L"Arial");
        font.CreateFontIndirect(&lf);
        dc.SelectObject(&font);
        clear();
    }
    void clear() { dc.FillSolidRect(0, 0, width, height, kWhite); }
    int textWidth(const wchar_t* s) { return dc.GetTextExtent(std::wstring(s)).cx; }
    // Scans every pixel for the smallest rectangle around whatever is not white. Right and bottom
    // lie one past the last such pixel, as in a RECT: a single mark at (3, 4) gives (3, 4, 4, 5).
    // The result can thus be compared directly with a position plus a text size.
    CRect ink() const
    {
        const QImage* img = dc.GetImage();
        CRect box;
        bool any = false;
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x) {
                if (img->pixel(x, y) == qRgb(255, 255, 255))
                    continue;
                // The first marked pixel sets all four edges, so the edges of the default box take
                // no part in the min and max that follow.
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

// The theme's normal table, which DrawTextFitted falls back to.
FontTable& regular_table()
{
    FontTable& t = theme().normalFonts;
    // The table belongs to the shared theme and outlives a test. Filling it only when its first
    // slot is empty lets each test run alone, in any order, or after the theme has made its fonts.
    if (!t.Get(0))
        t.Create(L"Arial", FW_NORMAL);
    return t;
}

} // namespace

TEST(MeasureText, MeasuresLinesAndAmpersands)
{
    Surface s;
    TEXTMETRIC tm;
    s.dc.GetTextMetrics(&tm);
    // The ampersand counts as a character of its own width, not as a prefix that underlines the
    // next letter.
    EXPECT_EQ(MeasureText(&s.dc, CString(L"A&B")), CSize(s.textWidth(L"A&B"), tm.tmHeight));
    const CSize two = MeasureText(&s.dc, CString(L"short\na longer line"));
    // A text of several lines is as wide as its widest line and as high as the line count times
    // tmHeight, with no extra spacing between lines.
    EXPECT_EQ(two, CSize(s.textWidth(L"a longer line"), 2 * tm.tmHeight));
    EXPECT_EQ(MeasureText(&s.font, CString(L"A&B")), MeasureText(&s.dc, CString(L"A&B")));
    EXPECT_EQ(GetTextHeight(&s.dc), tm.tmHeight);
    EXPECT_EQ(GetFontHeight(&s.font), tm.tmHeight);

    const CString texts[] = {L"a", L"a much longer one", L"mid length"};
    EXPECT_EQ(MaxTextWidth(&s.dc, texts, 3), s.textWidth(L"a much longer one"));
    // The count limits the search: with 1, the longer second text is not looked at.
    EXPECT_EQ(MaxTextWidth(&s.dc, texts, 1), s.textWidth(L"a"));
    EXPECT_EQ(MaxTextWidth(&s.dc, texts, 0), 0);
}

TEST(FindFitting, SearchesDownFromTheStartIndex)
{
    Surface s;
    const FontTable& table = regular_table();
    const CString text(L"Speed 1480 rpm");
    // The box is the exact extent at index 7, so the expected index follows from the installed
    // font instead of a fixed pixel size.
    s.dc.SelectObject(table.Get(7));
    const CSize at7 = MeasureText(&s.dc, text);
    s.dc.SelectObject(&s.font);

    // An exact fit counts as fitting. Starting at 29, the search passes the larger fonts and stops
    // at 7.
    EXPECT_EQ(table.FindFittingIndex(&s.dc, at7.cx, at7.cy, text, 29), 7);
    EXPECT_EQ(s.dc.GetCurrentFont(), table.Get(7)); // the last font tried stays
    // The start index is also the upper limit: 7 would fit, but a search from 5 cannot return more
    // than 5.
    EXPECT_EQ(table.FindFittingIndex(&s.dc, at7.cx, at7.cy, text, 5), 5);
    EXPECT_EQ(table.FindFittingIndex(&s.dc, 1, 1, text, 29), -1);
    EXPECT_EQ(s.dc.GetCurrentFont(), table.Get(0));
    s.dc.SelectObject(&s.font);
    // A start below 0 tries no font, so the result is -1 and the DC's font is untouched.
    EXPECT_EQ(table.FindFittingIndex(&s.dc, at7.cx, at7.cy, text, -1), -1);
    EXPECT_EQ(s.dc.GetCurrentFont(), &s.font); // nothing measured

    bool found = false;
    // Unlike FindFittingIndex, both forms of FindFitting put the DC's font back. This one returns
    // a font, and the smallest one with the flag false when nothing fits; the other takes a start
    // index and returns an index.
    EXPECT_EQ(table.FindFitting(&s.dc, at7.cx, at7.cy, text, &found), table.Get(7));
    EXPECT_TRUE(found);
    EXPECT_EQ(s.dc.GetCurrentFont(), &s.font); // restored
    EXPECT_EQ(table.FindFitting(&s.dc, 1, 1, text, &found), table.Get(0));
    EXPECT_FALSE(found);
    EXPECT_EQ(table.FindFitting(&s.dc, at7.cx, at7.cy, text, 12), 7);
    EXPECT_EQ(s.dc.GetCurrentFont(), &s.font);
}

TEST(FittedFont, RemembersTheIndexBetweenFits)
{
    Surface s;
    const FontTable& table = regular_table();
    const CString text(L"12.5 mm/s");
    s.dc.SelectObject(table.Get(9));
    const CSize at9 = MeasureText(&s.dc, text);
    s.dc.SelectObject(table.Get(4));
    const CSize at4 = MeasureText(&s.dc, text);

    FittedFont fitted;
    // An index set before Bind chooses the font shown until the first fit, while Bind moves the
    // index itself to 29, where that fit starts searching.
    fitted.SetIndex(3);
    fitted.Bind(&table);
    EXPECT_EQ(fitted.font, table.Get(3));
    EXPECT_EQ(fitted.index, 29);
    fitted.Fit(&s.dc, at9.cx, at9.cy, text);
    EXPECT_EQ(fitted.index, 9);
    EXPECT_EQ(fitted.Font(), table.Get(9));
    // A larger box does not bring back a larger font: the search goes down.
    fitted.Fit(&s.dc, 10000, 10000, text);
    EXPECT_EQ(fitted.index, 9);
    fitted.Fit(&s.dc, at4.cx, at4.cy, text);
    EXPECT_EQ(fitted.index, 4);
    // After a failed fit the index is -1, which is no table slot, yet Font() still supplies the
    // smallest font.
    fitted.Fit(&s.dc, 1, 1, text);
    EXPECT_EQ(fitted.index, -1);
    EXPECT_EQ(fitted.Font(), table.Get(0));
}

TEST(FitCaptionFont, WithAndWithoutWrapping)
{
    Surface s;
    const FontTable& table = regular_table();
    const CString text(L"Overall velocity");
    s.dc.SelectObject(table.Get(6));
    const CSize at6 = MeasureText(&s.dc, text);
    s.dc.SelectObject(&s.font);

    int index = 20;
    // The index is passed in as the start and comes back as the result, here 20 down to 6.
    FitCaptionFont(&s.dc, &table, index, text, at6.cx, at6.cy, false);
    EXPECT_EQ(index, 6);
    EXPECT_EQ(s.dc.GetCurrentFont(), &s.font);

    // Wrapped: two lines of the words fit where one line would not.
    index = 20;
    s.dc.SelectObject(table.Get(6));
    // The box is one word wide and two lines high at index 6, so the caption fits at that size
    // only when broken at its space.
    const int word = s.dc.GetTextExtent(std::wstring(L"velocity")).cx;
    FitCaptionFont(&s.dc, &table, index, text, word, 2 * at6.cy, true);
    EXPECT_EQ(index, 6);
    EXPECT_EQ(text, CString(L"Overall velocity"));

    // Nothing fits: indices 3, 2 and 1 are tried and the index ends at 0.
    index = 3;
    FitCaptionFont(&s.dc, &table, index, text, 1, 1, true);
    EXPECT_EQ(index, 0);
    // A failed search leaves the last font it tried selected; only a successful one restores the
    // DC's font.
    EXPECT_EQ(s.dc.GetCurrentFont(), table.Get(1));
    index = 0;
    FitCaptionFont(&s.dc, &table, index, text, 1, 1, true);
    // A start at 0 that fails ends one lower, so callers have to expect a negative index.
    EXPECT_EQ(index, -1);
}

TEST(FitTextToWidth, WrapsAtSpacesUnderscoresAndLineBreaks)
{
    Surface s;
    struct Case {
        const wchar_t* text;
        const wchar_t* roomFor; // the maximum width is this text's width
        const wchar_t* expected;
    };
    // The fifth case, traced: "aaaa bb" is wider than "aaaaaa", so its space becomes a break. The
    // old break before "cc" then turns into a space, because "bb cc" fits on the second line.
    const Case cases[] = {
        // Narrower than the maximum: unchanged.
        {L"alpha beta", L"alpha beta gamma", L"alpha beta"},
        // No break characters: never changed.
        {L"averyveryverylongword", L"a", L"averyveryverylongword"},
        // One word a line; the underscore becomes a line break too.
        {L"alpha_beta gamma", L"gamma", L"alpha\nbeta\ngamma"},
        {L"alpha beta gamma delta", L"alpha beta", L"alpha beta\ngamma\ndelta"},
        // A line break that would overflow flows into the next line.
        {L"aaaa bb\ncc", L"aaaaaa", L"aaaa\nbb cc"},
        {L"a b c", L"a b", L"a b\nc"},
    };
    for (const Case& t : cases) {
        CString text(t.text);
        // The extra pixel makes the roomFor text itself narrower than the limit, so it fits even
        // though the limit is exclusive.
        const int maxWidth = s.textWidth(t.roomFor) + 1;
        // The text is rewritten in place, and the returned size is that of the rewritten text.
        const CSize size = FitTextToWidth(&s.dc, text, maxWidth, false);
        EXPECT_EQ(text, CString(t.expected));
        EXPECT_EQ(size, MeasureText(&s.dc, text));
    }
    CString wide(L"averyveryverylongword");
    // With the last argument true, the reported width is cut to the maximum, although the word has
    // no place to break and stays wider.
    const CSize clamped = FitTextToWidth(&s.dc, wide, 20, true);
    EXPECT_EQ(clamped.cx, 20);
    CString viaFont(L"alpha_beta gamma");
    FitTextToWidth(&s.font, viaFont, s.textWidth(L"gamma") + 1, false);
    EXPECT_EQ(viaFont, CString(L"alpha\nbeta\ngamma"));
}

TEST(TruncateWithEllipsis, DropsThreeCharactersAtATime)
{
    Surface s;
    CString shortText(L"abc");
    // Three characters are left alone however small the width, since dots would save nothing.
    TruncateWithEllipsis(&s.dc, shortText, 1);
    EXPECT_EQ(shortText, CString(L"abc"));

    const CString original(L"Measurement point 12 of the north pump");
    const int maxWidth = s.textWidth(L"Measurement point");
    CString text = original;
    TruncateWithEllipsis(&s.dc, text, maxWidth);
    ASSERT_TRUE(text.GetLength() > 3);
    const CString kept = text.Left(text.GetLength() - 3);
    EXPECT_EQ(text.Right(3), CString(L"..."));
    EXPECT_EQ((original.GetLength() - kept.GetLength()) % 3, 0);
    // The width is checked on the part before the dots. The next check shows that cutting stopped
    // as early as it could: three characters more would reach the limit.
    EXPECT_LT(s.textWidth(kept.GetString()), maxWidth);
    EXPECT_GE(s.textWidth(original.Left(kept.GetLength() + 3).GetString()), maxWidth);

    CString fits(L"short");
    TruncateWithEllipsis(&s.dc, fits, 1000);
    EXPECT_EQ(fits, CString(L"short"));
}

TEST(ElidePath, ReplacesSegmentsFirstToLastThenCutsTheEnd)
{
    Surface s;
    const CString path(L"plant/pumps/north/motorbearing");
    // A width as small as 9 returns the path whole instead of a row of dots.
    EXPECT_EQ(ElidePath(path, 9, &s.dc), path);
    EXPECT_EQ(ElidePath(CString(), 100, &s.dc), CString());
    EXPECT_EQ(ElidePath(path, 10000, &s.dc), path);
    const wchar_t* steps[] = {L".../pumps/north/motorbearing", L".../.../north/motorbearing",
                              L".../.../.../motorbearing",
                              // then the last part is cut at its end, six characters for three dots
                              L".../.../.../motorb..."};
    // Each stage gets its own width as the limit, so it just fits while the stage before it is
    // still too wide.
    for (const wchar_t* step : steps)
        EXPECT_EQ(ElidePath(path, s.textWidth(step), &s.dc), CString(step));
    EXPECT_EQ(path, CString(L"plant/pumps/north/motorbearing"));
}

TEST(DrawTextAnchored, AnchorsPlaceTheTextBox)
{
    Surface s;
    // An opaque background colours the whole text box, so ink() finds the box and not merely the
    // glyphs.
    s.dc.SetBkMode(OPAQUE);
    const CSize size = MeasureText(&s.dc, CString(L"HH"));
    struct Case {
        // For both values, 0 puts the point at the top or left edge of the text, 1 at its middle
        // and 2 at its bottom or right edge.
        int vertical, horizontal;
        int left, top;
    };
    const Case cases[] = {
        {0, 0, 100, 60},
        {1, 1, 100 - size.cx / 2, 60 - size.cy / 2},
        {2, 2, 100 - size.cx, 60 - size.cy},
        {1, 0, 100, 60 - size.cy / 2},
        {0, 2, 100 - size.cx, 60},
    };
    for (const Case& t : cases) {
        s.clear();
        // In MFC, FillSolidRect changes the DC's background colour, so the green has to be set
        // again after each clear().
        s.dc.SetBkColor(kGreen);
        DrawTextAnchored(&s.dc, CString(L"HH"), 100, 60, t.vertical, t.horizontal);
        EXPECT_EQ(s.ink(), CRect(t.left, t.top, t.left + size.cx, t.top + size.cy))
            << t.vertical << "," << t.horizontal;
    }
}

TEST(DrawTextInRect, StyleBitsAlignTheText)
{
    Surface s;
    s.dc.SetBkMode(OPAQUE);
    const CSize size = MeasureText(&s.dc, CString(L"HH"));
    const CRect box(10, 10, 110, 70);
    struct Case {
        // The bits have the values of DT_CENTER, DT_RIGHT, DT_VCENTER and DT_BOTTOM. The vertical
        // ones work here without DT_SINGLELINE, which the system's DrawText requires for them.
        UINT style;
        int left, top;
    };
    // The two centrings round differently: across, the whole sum is halved; down, the box and the
    // text are halved separately. For a text 19 high the top is 40 - 9 = 31, where halving the sum
    // would give 30.
    const Case cases[] = {
        {0x0, 10, 10},
        {0x1, (10 + 110 - size.cx) / 2, 10},
        {0x2, 110 - size.cx, 10},
        {0x4, 10, 10 + 60 / 2 - size.cy / 2},
        {0x8 | 0x2, 110 - size.cx, 70 - size.cy},
        {0x1 | 0x4, (10 + 110 - size.cx) / 2, 10 + 60 / 2 - size.cy / 2},
    };
    for (const Case& t : cases) {
        s.clear();
        s.dc.SetBkColor(kGreen);
        DrawTextInRect(&s.dc, CString(L"HH"), box, t.style);
        EXPECT_EQ(s.ink(), CRect(t.left, t.top, t.left + size.cx, t.top + size.cy)) << t.style;
    }
}

// The fonts it falls back to are those the theme makes at start-up: with
// nothing else prepared, a text too large for its font still stays inside
// its box (it used to overflow in its own font).
TEST(DrawTextFitted, FitsWithTheFontsTheThemeMade)
{
    uitest::UiEnvironment env(0);
    // This reads the theme directly because regular_table() would fill an empty table and so hide
    // fonts the theme had not made.
    ASSERT_NE(theme().normalFonts.Get(0), nullptr);
    Surface s;
    CFont huge;
    LOGFONT lf;
    // At 60 pixels the font is too tall for either box, both 30 high, so the fallback has to be
    // used.
    lf.lfHeight = -60;
    std::wcscpy(lf.lfFaceName, L"Arial");
    huge.CreateFontIndirect(&lf);
    struct Case {
        const wchar_t* text;
        CRect box;
    };
    const Case cases[] = {{L"1480 rpm", CRect(0, 0, 90, 30)}, {L"8888.888 mm/s RMS", CRect(10, 10, 150, 40)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.text).toStdString());
        s.clear();
        DrawTextFitted(&s.dc, CString(c.text), c.box, &huge, DT_CENTER | DT_VCENTER);
        const CRect ink = s.ink();
        // An empty result could satisfy the edge checks without anything having been drawn.
        EXPECT_FALSE(ink.IsRectEmpty());
        EXPECT_GE(ink.left, c.box.left);
        EXPECT_LE(ink.right, c.box.right);
        EXPECT_LE(ink.bottom, c.box.bottom);
    }
}

TEST(DrawTextFitted, FallsBackToAFittingTableFont)
{
    Surface s;
    const FontTable& table = regular_table();
    // Starting from OPAQUE shows that the later TRANSPARENT was set by the call, which leaves it
    // set while restoring the font.
    s.dc.SetBkMode(OPAQUE);
    CFont huge;
    LOGFONT lf;
    lf.lfHeight = -60;
    std::wcscpy(lf.lfFaceName, L"Arial");
    huge.CreateFontIndirect(&lf);
    const CString text(L"1480 rpm");
    const CRect box(0, 0, 90, 30);
    DrawTextFitted(&s.dc, text, box, &huge, DT_LEFT | DT_TOP);
    EXPECT_EQ(s.dc.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(s.dc.GetCurrentFont(), &s.font);
    const CRect ink = s.ink();
    EXPECT_FALSE(ink.IsRectEmpty());
    EXPECT_LE(ink.right, 90);
    EXPECT_LE(ink.bottom, 30);
    // The font used is the largest table font in which the text fits.
    const int index = table.FindFitting(&s.dc, 90, 30, text, 29);
    ASSERT_GE(index, 0);
    s.dc.SelectObject(table.Get(index + 1));
    const CSize next = MeasureText(&s.dc, text);
    // One dimension too large is enough to rule out the next font up.
    EXPECT_TRUE(next.cx > 90 || next.cy > 30);

    // A font that fits is used as it is.
    s.clear();
    s.dc.SelectObject(&s.font);
    DrawTextFittedIndex(&s.dc, text, box, 0, DT_RIGHT | DT_BOTTOM);
    // ink() gives an exclusive edge, so 90 means the last coloured column is x = 89, the last one
    // inside the box.
    EXPECT_EQ(s.ink().right, 90);
}
