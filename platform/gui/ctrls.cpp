/*
 * Paints a text label whose background the parent decides. The brush it answers with selects
 * between copying the parent's pixels, filling with that brush and the default grey; the window
 * style then sets how the text is aligned and wrapped.
 */
#include "platform/gui/ctrls.h"
#include "platform/gui/ctrlstyles.h"

#include "platform/gui/wnddc.h"

#include <QImage>
#include <QPainter>

// Destroyed here, while the overrides of this class still receive the window's messages.
CStatic::~CStatic()
{
    DestroyWindow();
}

BOOL CStatic::Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"Static", text, style, rect, parent, id);
}

LRESULT CStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    // Invalidated only after the base has processed the new text.
    if (message == WM_SETTEXT)
        Invalidate();
    return result;
}

BOOL CStatic::OnEraseBkgnd(CDC*)
{
    // Painting fills the background itself, after asking for the colours.
    return TRUE;
}

void CStatic::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    CWnd* parent = GetParent();
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&dc),
                                                             reinterpret_cast<LPARAM>(m_hWnd)));
    if (brush == GetStockObject(NULL_BRUSH)) {
        // Transparent: what the parent shows under the label.
        QImage* surface = GetSurface();
        QImage* below = parent ? parent->GetSurface() : nullptr;
        if (surface && below) {
            WINDOWPLACEMENT wp;
            GetWindowPlacement(&wp);
            QPainter p(surface);
            // Source mode replaces the label's old pixels instead of blending over them. A 100 by
            // 20 label at (40, 10) copies that same rectangle from the parent's surface.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, *below, wp.rcNormalPosition.left, wp.rcNormalPosition.top,
                        client.right - client.left, client.bottom - client.top);
        }
    } else if (brush) {
        dc.FillRect(&client, CBrush::FromHandle(brush));
    } else {
        dc.FillSolidRect(&client, kStaticDefaultBackground);
    }
    CFont* font = GetFont();
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    const DWORD style = GetStyle();
    UINT format = DT_NOPREFIX;
    if ((style & 0x3) == SS_CENTER)
        format |= DT_CENTER;
    else if ((style & 0x3) == SS_RIGHT)
        format |= DT_RIGHT;
    // SS_LEFTNOWORDWRAP is 0xC, whose low two bits are 0, so the alignment test above leaves it on
    // the left and only the four-bit mask here finds it. Vertical centring works only together
    // with DT_SINGLELINE.
    if (style & SS_CENTERIMAGE)
        format |= DT_VCENTER | DT_SINGLELINE;
    else if ((style & 0xF) == SS_LEFTNOWORDWRAP)
        format |= DT_SINGLELINE;
    else
        format |= DT_WORDBREAK;
    if (brush == nullptr)
        dc.SetBkColor(kStaticDefaultBackground);
    dc.DrawText(WindowText(), &client, format);
    if (oldFont)
        dc.SelectObject(oldFont);
}
