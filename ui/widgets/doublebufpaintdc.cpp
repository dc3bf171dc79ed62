/*
 * Gives the handler an off-screen bitmap as large as the client area, and copies it to the
 * window's paint DC on destruction.
 */
#include "ui/widgets/doublebufpaintdc.h"

DoubleBufPaintDC::DoubleBufPaintDC(CWnd* wnd) : paintDC(wnd)
{
    if (wnd)
        wnd->GetClientRect(&clientRect);
    paintInfo = &paintDC.m_ps;
    bitmap.CreateCompatibleBitmap(&paintDC, clientRect.right - clientRect.left,
                                  clientRect.bottom - clientRect.top);
    CreateCompatibleDC(&paintDC);
    oldBitmap_ = SelectObject(&bitmap);
}

DoubleBufPaintDC::~DoubleBufPaintDC()
{
    const int w = clientRect.right - clientRect.left;
    const int h = clientRect.bottom - clientRect.top;
    if (w > 0 && h > 0)
        paintDC.BitBlt(clientRect.left, clientRect.top, w, h, this, 0, 0, SRCCOPY);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    if (oldBitmap_)
        SelectObject(oldBitmap_);
    DeleteDC();
    bitmap.DeleteObject();
    // paintDC ends painting as the last member to go.
}
