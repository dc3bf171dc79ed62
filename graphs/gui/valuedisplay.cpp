#include "graphs/gui/valuedisplay.h"

#include "ui/theme.h"

void DrawPlainValue(CDC& dc, const RECT& area, const CString& text, COLORREF colour)
{
    CFont* oldFont = dc.SelectObject(&theme().fontBigBold);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(colour);
    RECT r = area;
    dc.DrawText(text.str(), &r, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}
