/*
 * Draws caption, value and unit from left to right, measuring caption and value first so that the
 * unit's position is known.
 */
#include "ui/widgets/captionline.h"

#include <algorithm>

#include "ui/widgets/theme.h"

namespace
{

constexpr int kFont15pt = 7; // index of the 15-point font in the font tables

} // namespace

CaptionLine::CaptionLine()
    : captionFont(theme().normalFonts.Get(kFont15pt)), valueFont(theme().normalFonts.Get(kFont15pt))
{
}

int CaptionLine::Draw(CDC& dc, int x, int y, const CString& value) const
{
    CFont* oldFont = dc.SelectObject(captionFont);
    const UINT oldAlign = dc.SetTextAlign(TA_LEFT | TA_BOTTOM);
    const int captionWidth = caption.IsEmpty() ? 0 : dc.GetTextExtent(caption.str()).cx;
    if (!caption.IsEmpty())
        dc.TextOut(x, y, caption.str());
    dc.SelectObject(valueFont);
    const int sampleWidth = sample.IsEmpty() ? 0 : dc.GetTextExtent(sample.str()).cx;
    const int valueWidth = value.IsEmpty() ? 0 : dc.GetTextExtent(value.str()).cx;
    // With x 10, a caption 40 wide, a sample 60 and a value 45, this is 110 and the value fills 65
    // to 110. The unit stays put until a value outgrows the sample.
    const int valueRight = x + captionWidth + std::max(sampleWidth, valueWidth);
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    if (!value.IsEmpty())
        dc.TextOut(valueRight, y, value.str());
    dc.SetTextAlign(TA_LEFT | TA_BOTTOM);
    dc.SelectObject(captionFont);
    if (!unit.IsEmpty())
        dc.TextOut(valueRight, y, unit.str());
    dc.SetTextAlign(oldAlign);
    dc.SelectObject(oldFont);
    return valueRight;
}
