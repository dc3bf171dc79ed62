#pragma once
// One line of a value display: a caption, a value field at least as wide as
// a sample value, and a unit, all standing on one base line.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

class CaptionLine
{
  public:
    // Both fonts start as the theme's 15-point font.
    CaptionLine();

    void SetCaption(const CString& text) { caption = text; }
    void SetUnit(const CString& text) { unit = text; }
    void SetSample(const CString& text) { sample = text; }

    // Bottom-aligned at y: the caption from x, the value right-aligned at
    // x + caption width + max(sample width, value width), the unit from
    // there. The DC's alignment and font are as before afterwards. Returns
    // the x where the unit starts.
    int Draw(CDC& dc, int x, int y, const CString& value) const;

    CString caption;
    CString unit;
    CString sample;
    CFont* captionFont = nullptr;
    CFont* valueFont = nullptr;
};
