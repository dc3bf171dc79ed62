/*
 * Measures texts and makes them fit a box, either by choosing a smaller font from a table or by
 * wrapping or shortening the text itself. The forms that take only a font make a temporary screen
 * DC and pass on to the forms that take a DC, so both measure alike. Those DC forms measure in
 * whatever font is selected, so the caller selects it first.
 */
#include "ui/widgets/textfit.h"

#include "ui/widgets/gdiresources.h"
#include "ui/widgets/theme.h"

#include <algorithm>

// ---------------------------------------------------------------- measuring

CSize MeasureText(CDC* dc, const CString& text)
{
    if (!dc)
        return CSize();
    CRect r(0, 0, 0, 0);
    dc->DrawText(text.str(), &r, DT_CALCRECT | DT_NOPREFIX);
    return r.Size();
}

namespace
{

// A DC of the screen with `font` selected.
struct ScreenDC {
    CDC dc;
    explicit ScreenDC(CFont* font)
    {
        // With a null font the DC's own default font is what gets measured.
        dc.CreateScreenDC();
        if (font)
            dc.SelectObject(font);
    }
};

} // namespace

CSize MeasureText(CFont* font, const CString& text)
{
    ScreenDC screen(font);
    return MeasureText(&screen.dc, text);
}

int MaxTextWidth(CDC* dc, const CString* texts, int count)
{
    int widest = 0;
    for (int i = 0; texts && i < count; ++i)
        widest = std::max<int>(widest, MeasureText(dc, texts[i]).cx);
    return widest;
}

int GetTextHeight(CDC* dc)
{
    TEXTMETRIC tm;
    if (!dc || !dc->GetTextMetrics(&tm))
        return 0;
    return tm.tmHeight;
}

int GetFontHeight(CFont* font)
{
    ScreenDC screen(font);
    return GetTextHeight(&screen.dc);
}

// ---------------------------------------------------------------- choosing a font

void FittedFont::Bind(const FontTable* fontTable)
{
    table = fontTable;
    // Read before the index is reset: `font` keeps the entry at the old index, while the next Fit
    // starts from the last entry.
    font = table ? table->Get(index) : nullptr;
    index = FontTable::kCount - 1;
}

void FittedFont::Fit(CDC* dc, int width, int height, const CString& text)
{
    if (!table)
        return;
    // The search starts where the last Fit ended, so over several texts the index only goes down
    // until Bind or SetIndex raises it.
    index = table->FindFittingIndex(dc, width, height, text, index);
    font = table->Get(index);
}

CFont* FittedFont::Font() const
{
    return table ? table->Get(index) : nullptr;
}

void FitCaptionFont(CDC* dc, const FontTable* table, int& index, const CString& text, int width, int height,
                    bool wrap)
{
    if (!dc || !table)
        return;
    if (!wrap) {
        index = table->FindFitting(dc, width, height, text, index);
        return;
    }
    // Each font is selected so that the wrap measures in it, and the DC keeps the last one tried.
    // The body runs before the test, so index 0 is tried only when the search starts there. The
    // wrap changes its text, hence a fresh copy for every font.
    do {
        dc->SelectObject(table->Get(index));
        CString wrapped = text;
        const CSize size = FitTextToWidth(dc, wrapped, width, false);
        if (size.cx <= width && size.cy <= height)
            return;
        --index;
    } while (index > 0);
}

// ---------------------------------------------------------------- changing the text

namespace
{

bool is_break(wchar_t c)
{
    return c == L' ' || c == L'_' || c == L'\n';
}

int line_width(CDC* dc, const CString& text, int from, int to)
{
    return MeasureText(dc, text.Mid(from, to - from)).cx;
}

} // namespace

CSize FitTextToWidth(CDC* dc, CString& text, int maxWidth, bool clamp)
{
    if (!dc)
        return CSize();
    const CSize whole = MeasureText(dc, text);
    if (whole.cx < maxWidth)
        return whole;

    const int length = text.GetLength();
    int lineStart = 0;
    int lastBreak = -1;
    // Remembers the last break character up to which the line still fitted. At 10 pixels a
    // character and a width of 50, "aa bb cc dd" is 80 wide up to index 8, so index 5 becomes the
    // line break and the scan resumes at index 6; "cc dd" then fits.
    for (int i = 0; i < length;) {
        int p = i;
        if (is_break(text[i])) {
            if (line_width(dc, text, lineStart, i) <= maxWidth) {
                lastBreak = i;
            } else {
                if (lastBreak >= 0) {
                    // The rest of this line flows on into the next one.
                    if (text[i] == L'\n')
                        text.SetAt(i, L' ');
                    p = lastBreak;
                }
                // A break replaces a character and never inserts one, so `length` and the indexes
                // stay valid. Without an earlier break the overlong word keeps its line and the
                // line ends here.
                text.SetAt(p, L'\n');
            }
        }
        if (text[p] == L'\n') {
            lineStart = p + 1;
            lastBreak = -1;
        }
        i = p + 1;
    }
    // The loop measures only at break characters, so the line that runs to the end of the text is
    // checked here.
    if (lastBreak >= 0 && line_width(dc, text, lineStart, length) > maxWidth)
        text.SetAt(lastBreak, L'\n');

    CSize size = MeasureText(dc, text);
    if (clamp)
        size.cx = std::min<LONG>(size.cx, maxWidth);
    return size;
}

CSize FitTextToWidth(CFont* font, CString& text, int maxWidth, bool clamp)
{
    ScreenDC screen(font);
    return FitTextToWidth(&screen.dc, text, maxWidth, clamp);
}

void TruncateWithEllipsis(CDC* dc, CString& text, int maxWidth)
{
    if (!dc)
        return;
    bool shortened = false;
    while (text.GetLength() >= 4 && MeasureText(dc, text).cx >= maxWidth) {
        text = text.Left(text.GetLength() - 3);
        shortened = true;
    }
    if (shortened)
        text += L"...";
}

void TruncateWithEllipsis(CFont* font, CString& text, int maxWidth)
{
    ScreenDC screen(font);
    TruncateWithEllipsis(&screen.dc, text, maxWidth);
}

bool ElidePathStep(CString& text, int minLength)
{
    // The first segment runs from index 0 to the first "/" after it; the
    // ones already replaced are passed over.
    int start = 0;
    // Searching from index 1 keeps a leading "/" in the first segment: "/a/b/c" becomes ".../b/c",
    // then ".../.../c".
    int end = text.Find(L'/', 1);
    while (end >= 0 && text.Mid(start, end - start) == CString(L"...")) {
        start = end + 1;
        end = text.Find(L'/', start);
    }
    if (end >= 0) {
        text = text.Left(start) + CString(L"...") + text.Mid(end);
        return true;
    }
    if (text.GetLength() < minLength)
        return false;
    // Six characters go and three come, so repeated cuts keep shortening the text and the caller's
    // loop ends. A `minLength` below 6 would let the kept length go negative.
    text = text.Left(text.GetLength() - 6) + CString(L"...");
    return true;
}

CString ElidePath(const CString& text, int maxWidth, CDC* dc)
{
    if (maxWidth < 10 || text.IsEmpty() || !dc)
        return text;
    CString copy = text;
    while (dc->GetTextExtent(copy.str()).cx > maxWidth)
        if (!ElidePathStep(copy, 6))
            break;
    return copy;
}

// ---------------------------------------------------------------- drawing

void DrawTextFitted(CDC* dc, const CString& text, const RECT& rect, CFont* font, UINT format)
{
    if (!dc)
        return;
    dc->SetBkMode(TRANSPARENT);
    CFont* previous = dc->SelectObject(font);
    const CRect box(rect);
    const CSize size = MeasureText(dc, text);
    if (size.cx > box.Width() || size.cy > box.Height()) {
        // The theme's normal table: the fonts the theme makes at start-up.
        const FontTable& table = theme().normalFonts;
        const int index = table.FindFittingIndex(dc, box.Width(), box.Height(), text, FontTable::kCount - 1);
        dc->SelectObject(table.Get(index < 0 ? 0 : index));
    }
    CRect r = box;
    dc->DrawText(text.str(), &r, format | DT_SINGLELINE | DT_NOPREFIX);
    if (previous)
        dc->SelectObject(previous);
}

void DrawTextFittedIndex(CDC* dc, const CString& text, const RECT& rect, int fontIndex, UINT format)
{
    DrawTextFitted(dc, text, rect, theme().normalFonts.Get(fontIndex), format);
}

void DrawTextAnchored(CDC* dc, const CString& text, int x, int y, int verticalAnchor, int horizontalAnchor)
{
    if (!dc)
        return;
    const CSize size = MeasureText(dc, text);
    int left = x;
    UINT align = DT_LEFT;
    if (horizontalAnchor == 1) {
        left = x - size.cx / 2;
        align = DT_CENTER;
    } else if (horizontalAnchor == 2) {
        left = x - size.cx;
        align = DT_RIGHT;
    }
    int top = y;
    if (verticalAnchor == 1)
        top = y - size.cy / 2;
    else if (verticalAnchor == 2)
        top = y - size.cy;
    // The rectangle is exactly the text's box, so the alignment flag matters only between lines of
    // different widths. A box 40 wide centred on x = 100 runs from 80 to 120.
    CRect r(left, top, left + size.cx, top + size.cy);
    dc->DrawText(text.str(), &r, DT_NOPREFIX | align);
}

void DrawTextInRect(CDC* dc, const CString& text, const RECT& rect, UINT style)
{
    if (!dc)
        return;
    const UINT align = (style & 0x1) ? DT_CENTER : (style & 0x2) ? DT_RIGHT : DT_LEFT;
    CRect r(rect);
    // DrawText's own vertical alignment works only on single lines, so the wrapped height is
    // measured first and the rectangle moved. A text 40 high in a box 100 high moves down 50 - 20
    // = 30 when centred, 60 at the bottom.
    if (style & (0x4 | 0x8)) {
        CRect measured(0, 0, r.Width(), 0);
        dc->DrawText(text.str(), &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        const int textHeight = measured.Height();
        // Bottom alignment puts the text's bottom on the rectangle's bottom.
        const int down = (style & 0x4) ? r.Height() / 2 - textHeight / 2 : r.Height() - textHeight;
        r.OffsetRect(0, down);
    }
    dc->DrawText(text.str(), &r, DT_WORDBREAK | DT_NOPREFIX | align);
}
