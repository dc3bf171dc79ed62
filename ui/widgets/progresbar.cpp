/*
 * Paints a framed bar with a centred text into a memory DC and shows it at once. Create chooses
 * the font and starts with an empty bar; SetPos changes text and width, then redraws through Draw.
 */
#include "ui/widgets/progresbar.h"

#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

ProgresBar::ProgresBar()
{
    framePen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    backgroundBrush.CreateSolidBrush(RGB(255, 255, 255));
}

ProgresBar::~ProgresBar()
{
    // Runs while the pen and brush members still exist, since members are destroyed after this
    // body.
    DestroyWindow();
}

BOOL ProgresBar::Create(CWnd* parent, int left, int top, int right, int bottom, CBrush* fill, CFont* textFont)
{
    const int w = right - left;
    const int h = bottom - top;
    if (!textFont || h < MeasureText(textFont, CString(L"8")).cy) {
        CDC dc;
        dc.CreateScreenDC();
        bool found = false;
        CFont* fitted = theme().normalFonts.FindFitting(&dc, w, h, CString(L"8"), &found);
        textFont = found ? fitted : &theme().fontSmall;
    }
    font = textFont;
    fillBrush = fill;
    if (!CWndDoubleBuffer::Create(parent, RECT{left, top, right, bottom}, 0))
        return FALSE;
    barRect = RECT{1, 1, 1, h};
    BringWindowToTop();
    Draw();
    return TRUE;
}

void ProgresBar::SetPos(int percent, const CString& newText)
{
    text = newText;
    // Multiplied before dividing, as 25 / 100 alone would be 0 in integers: 25 percent of 200
    // pixels gives 50.
    barRect.right = percent * (clientRect.right - clientRect.left) / 100;
    Draw();
}

void ProgresBar::Layout(int, int)
{
    Draw();
}

void ProgresBar::Draw()
{
    // Without a memory DC nothing is painted, but SetPos has already stored its values for a later
    // draw.
    if (!memDC.GetSafeHdc())
        return;
    CDC* dc = &memDC;
    CPen* oldPen = dc->SelectObject(&framePen);
    CBrush* oldBrush = dc->SelectObject(&backgroundBrush);
    dc->Rectangle(&clientRect);
    if (fillBrush)
        dc->SelectObject(fillBrush);
    // No pen, so the bar gets no outline of its own.
    dc->SelectStockObject(NULL_PEN);
    dc->Rectangle(&barRect);
    dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    RECT r = clientRect;
    dc->DrawText(text.str(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    if (oldFont)
        dc->SelectObject(oldFont);
    PaintNow();
}
