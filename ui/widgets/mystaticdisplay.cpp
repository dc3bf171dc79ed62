/*
 * Implements a text control that can stand on its parent's background, and helpers for reading and
 * stacking window positions. While `transparent` is set the control fills no background, so a text
 * change also calls InvalidateUnder to have the parent erase the old characters. SetText and
 * ShowText share `text` and `shown`: the string is kept while hidden and returns to the window
 * when shown.
 */
#include "ui/widgets/mystaticdisplay.h"

#include "ui/widgets/wnddoublebuffer.h"

namespace
{

RECT placement_of(CWnd* wnd)
{
    WINDOWPLACEMENT wp;
    wnd->GetWindowPlacement(&wp);
    return wp.rcNormalPosition;
}

} // namespace

MyStaticDisplay::~MyStaticDisplay()
{
    DestroyWindow();
}

void MyStaticDisplay::InvalidateUnder()
{
    if (CWnd* parent = GetParent()) {
        // For a child window the placement is in the parent's client coordinates, which
        // InvalidateRect on the parent expects.
        const RECT r = placement_of(this);
        parent->InvalidateRect(&r, TRUE);
    }
}

void MyStaticDisplay::Setup(const CString* initial, CWnd* parent, CFont* font, COLORREF color, CBrush* brush,
                            int x, int y, int cx, int cy, DWORD style, bool visible)
{
    textColor = color;
    if (brush != background) {
        background = brush;
        transparent = brush == nullptr;
    }
    DWORD full = style | WS_CHILD | WS_CLIPSIBLINGS;
    if (visible)
        full |= WS_VISIBLE;
    Create(initial ? initial->GetString() : L"", full, RECT{x, y, x + cx, y + cy}, parent, 1);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr), TRUE);
    if (transparent)
        InvalidateUnder();
}

void MyStaticDisplay::SetText(const wchar_t* newText)
{
    const CString value(newText);
    if (value == text)
        return;
    text = value;
    // While hidden the new text is only stored; ShowText puts it into the window later.
    if (!shown)
        return;
    SetWindowText(text);
    if (transparent)
        InvalidateUnder();
}

bool MyStaticDisplay::ShowText(bool show)
{
    const bool previous = shown != 0;
    if (previous == show)
        return previous;
    shown = show ? 1 : 0;
    SetWindowText(show ? text.GetString() : L"");
    if (transparent)
        InvalidateUnder();
    return previous;
}

LRESULT MyStaticDisplay::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_REFLECT_BASE + WM_CTLCOLORSTATIC) {
        CDC* dc = reinterpret_cast<CDC*>(wParam);
        dc->SetTextColor(textColor);
        dc->SetBkMode(TRANSPARENT);
        // The null brush paints nothing, so the parent's pixels remain behind the text.
        if (transparent)
            return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return reinterpret_cast<LRESULT>(background ? background->GetSafeHandle() : nullptr);
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

int GetWindowTop(CWnd* wnd)
{
    return placement_of(wnd).top;
}

int GetWindowBottom(CWnd* wnd)
{
    return placement_of(wnd).bottom;
}

int GetWindowTopOrNone(CWndDoubleBuffer* wnd)
{
    return wnd ? GetWindowTop(wnd) : -1;
}

// Returns the new top edge, ready as `bottom` for the next window up: bottom 500 and height 40
// give 460.
int PlaceAbove(CWnd* wnd, int left, int right, int bottom, int height)
{
    wnd->MoveWindow(left, bottom - height, right - left, height, TRUE);
    return bottom - height;
}

// Returns the new bottom edge, ready as `top` for the next window down.
int PlaceBelow(CWnd* wnd, int left, int right, int top, int height)
{
    wnd->MoveWindow(left, top, right - left, height, TRUE);
    return top + height;
}
