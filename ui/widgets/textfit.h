#pragma once
// Measuring texts and fitting them to the space they have: wrapping at
// spaces and underscores, shortening with "...", choosing a smaller font
// from a FontTable, and drawing fitted or anchored texts.
//
// Every measure is DrawText with DT_CALCRECT | DT_NOPREFIX from an empty
// rectangle (an ampersand is an ordinary character, '\n' starts a line),
// except where a single line is measured with GetTextExtentPoint32W.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

class FontTable;

// Width and height of the text's bounding rectangle.
CSize MeasureText(CDC* dc, const CString& text);
// The same in `font`, on a screen DC.
CSize MeasureText(CFont* font, const CString& text);
// The largest MeasureText width of the first `count` texts; 0 for none.
int MaxTextWidth(CDC* dc, const CString* texts, int count);
// tmHeight of the DC's font, or of `font` on a screen DC.
int GetTextHeight(CDC* dc);
int GetFontHeight(CFont* font);

// A cursor over one font table that remembers the font chosen for a box.
struct FittedFont {
    const FontTable* table = nullptr;
    CFont* font = nullptr;
    int32_t index = 29;

    // Takes the font at the clamped old index; the search starts again at 29.
    void Bind(const FontTable* fontTable);
    // Searches down from the current index (FontTable::FindFittingIndex; the
    // last font tried stays selected) and keeps the result, -1 when none fits.
    void Fit(CDC* dc, int width, int height, const CString& text);
    // The font at the clamped current index.
    CFont* Font() const;
    void SetIndex(int newIndex) { index = newIndex; }
};

// Chooses the caption font index. Without wrapping: the fitting index from
// the current one down (the DC's font restored; -1 when none fits). With
// wrapping: from the current index down to 1, the first font in which the
// text wrapped to `width` (FitTextToWidth) fits the box; when none does the
// index ends at 0 (a start of 0 is tried once and ends at -1). The text is
// not changed.
void FitCaptionFont(CDC* dc, const FontTable* table, int& index, const CString& text, int width, int height,
                    bool wrap);

// Wraps the text in place at spaces, underscores and line breaks so that its
// lines fit `maxWidth` where those characters allow; a word wider than the
// width is never split. Returns the wrapped text's size, its width at most
// `maxWidth` when `clamp` is set.
CSize FitTextToWidth(CDC* dc, CString& text, int maxWidth, bool clamp);
CSize FitTextToWidth(CFont* font, CString& text, int maxWidth, bool clamp);
// While the text is at least `maxWidth` wide and has 4 or more characters,
// drops its last 3; then appends "..." when anything was dropped.
void TruncateWithEllipsis(CDC* dc, CString& text, int maxWidth);
// The same in `font`, on a screen DC.
void TruncateWithEllipsis(CFont* font, CString& text, int maxWidth);
// Shortens a "/"-separated text to `maxWidth` by replacing whole segments
// with "...", first to last; the part after the last "/" is only cut at its
// end. Widths below 10 leave the text unchanged.
CString ElidePath(const CString& text, int maxWidth, CDC* dc);
// One step of that shortening: the first segment before a "/" that is not
// "..." becomes "..."; without one, a text of at least `minLength`
// characters loses its last 6 and gains "...". False when nothing changed.
bool ElidePathStep(CString& text, int minLength);

// Draws a single line in `font`, or, when it does not fit the rectangle, in
// the largest font of the theme's normal table that fits (entry 0 when
// none); transparent background; the DC's font is restored. The index form
// takes that table's entry.
void DrawTextFitted(CDC* dc, const CString& text, const RECT& rect, CFont* font, UINT format);
void DrawTextFittedIndex(CDC* dc, const CString& text, const RECT& rect, int fontIndex, UINT format);
// Places the text's box against (x, y): horizontal anchor 1 centre, 2 right
// edge, else left edge; vertical anchor 1 middle, 2 bottom, else top.
void DrawTextAnchored(CDC* dc, const CString& text, int x, int y, int verticalAnchor, int horizontalAnchor);
// Word-wrapped text in a rectangle: style bit 0x1 centres it, else 0x2
// aligns it right; bit 0x4 centres it vertically, else 0x8 puts it at the
// bottom.
void DrawTextInRect(CDC* dc, const CString& text, const RECT& rect, UINT style);
