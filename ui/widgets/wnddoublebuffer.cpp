/*
 * Provides child windows that paint from an off-screen bitmap, and a coloured frame around a child
 * window. In CWndDoubleBuffer a size message rebuilds the buffer and calls Layout, Redraw fills
 * the buffer through Draw, and OnPaint merely copies it to the screen. CWndBitmap also copies from
 * a bitmap, but keeps one memory DC for its whole life. Both take their drawing settings from the
 * shared theme when they are sized, so fill it in before that.
 */
#include "ui/widgets/wnddoublebuffer.h"

#include "platform/gui/wnddc.h"

WndBufferTheme& wnd_buffer_theme()
{
    // One instance, made at the first call and handed out by reference, so a change is seen by
    // later readers.
    static WndBufferTheme theme;
    return theme;
}

// ---------------------------------------------------------------------------
// CWndDoubleBuffer

CWndDoubleBuffer::CWndDoubleBuffer()
{
    // A null window gives the screen's DC, so memDC exists before the window does.
    CClientDC screen(nullptr);
    memDC.CreateCompatibleDC(&screen);
    memDC.SetBkMode(OPAQUE);
    memDC.SetBkColor(wnd_buffer_theme().graphBackground);
}

CWndDoubleBuffer::~CWndDoubleBuffer()
{
    // The window goes first, so that no paint message meets a deleted DC. The DC goes before the
    // bitmap, because GDI does not delete a bitmap that is still selected into a DC.
    DestroyWindow();
    memDC.DeleteDC();
    backBuffer.DeleteObject();
    region.DeleteObject();
}

BOOL CWndDoubleBuffer::Create(CWnd* parent, const RECT& rect, UINT id)
{
    return CreateStyled(parent, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, id);
}

BOOL CWndDoubleBuffer::CreateStyled(CWnd* parent, DWORD style, const RECT& rect, UINT id)
{
    return CWnd::Create(nullptr, nullptr, style, rect, parent, id);
}

void CWndDoubleBuffer::Layout(int, int) {}

void CWndDoubleBuffer::Draw(CDC*) {}

// The drawing lands in the buffer and reaches the screen with the next paint message. No erase is
// asked for, since the copy covers the client area.
void CWndDoubleBuffer::Redraw()
{
    Draw(&memDC);
    InvalidateRect(nullptr, FALSE);
}

// Copies the buffer at once, without waiting for a paint message. It does not call Draw, so the
// buffer must already be up to date.
void CWndDoubleBuffer::PaintNow()
{
    CClientDC dc(this);
    dc.BitBlt(0, 0, width, height, &memDC, 0, 0, SRCCOPY);
}

void CWndDoubleBuffer::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The old DC must let go of the bitmap before that can be deleted. The new DC starts with
    // default settings, so anything selected into the old one has to be selected again.
    if (memDC.GetSafeHdc())
        memDC.DeleteDC();
    if (backBuffer.GetSafeHandle())
        backBuffer.DeleteObject();
    {
        CClientDC windowDC(this);
        memDC.CreateCompatibleDC(&windowDC);
        memDC.SetBkMode(OPAQUE);
        // The scheme's colour as it is now, so that a changed scheme reaches
        // the buffer at the next size message.
        memDC.SetBkColor(wnd_buffer_theme().graphBackground);
        // Made from the window's DC: a fresh memory DC holds a monochrome bitmap, and one
        // compatible with it would be monochrome too.
        if (backBuffer.CreateCompatibleBitmap(&windowDC, cx, cy)) {
            if (CBitmap* replaced = memDC.SelectObject(&backBuffer))
                replaced->DeleteObject();
        }
    }
    width = cx;
    height = cy;
    clientRect = RECT{0, 0, cx, cy};
    region.DeleteObject();
    region.CreateRectRgn(0, 0, width, height);
    // Last, so that Layout finds the new size, region and buffer. It is skipped for an empty area.
    // The old picture is gone by now and nothing here draws a new one; that takes a Redraw.
    if (width >= 1 && height >= 1)
        Layout(width, height);
}

void CWndDoubleBuffer::OnPaint()
{
    CPaintDC dc(this);
    dc.BitBlt(0, 0, width, height, &memDC, 0, 0, SRCCOPY);
}

BOOL CWndDoubleBuffer::OnEraseBkgnd(CDC*)
{
    return TRUE; // the buffer covers everything; erasing would only flicker
}

// ---------------------------------------------------------------------------
// CWndBitmap

CWndBitmap::~CWndBitmap()
{
    DestroyWindow();
    memDC.DeleteDC();
    bitmap.DeleteObject();
}

void CWndBitmap::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // An empty size keeps the existing bitmap.
    if (cx <= 0 || cy <= 0)
        return;
    {
        CClientDC windowDC(this);
        // previousBitmap also tells whether the DC has been set up: the first size makes DC and
        // bitmap, later ones only exchange the bitmap.
        if (!previousBitmap) {
            if (memDC.CreateCompatibleDC(&windowDC) && bitmap.CreateCompatibleBitmap(&windowDC, cx, cy))
                previousBitmap = memDC.SelectObject(&bitmap);
        } else {
            // Selecting the earlier bitmap back frees ours for deletion.
            memDC.SelectObject(previousBitmap);
            bitmap.DeleteObject();
            if (bitmap.CreateCompatibleBitmap(&windowDC, cx, cy))
                previousBitmap = memDC.SelectObject(&bitmap);
        }
    }
    const WndBufferTheme& theme = wnd_buffer_theme();
    memDC.SetBkMode(TRANSPARENT);
    memDC.SetBkColor(theme.ink);
    // Without a theme brush or font the DC keeps the one it has.
    if (theme.inkBrush)
        memDC.SelectObject(theme.inkBrush);
    if (theme.graphFont)
        memDC.SelectObject(theme.graphFont);
}

void CWndBitmap::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.BitBlt(0, 0, rc.right - rc.left, rc.bottom - rc.top, &memDC, 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------
// CWndFramed

CWndFramed::CWndFramed(CWnd* parent, const RECT& rect)
{
    Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, 0);
}

CWndFramed::~CWndFramed()
{
    DestroyWindow();
}

void CWndFramed::SetFrameColor(COLORREF color)
{
    frameColor = color;
    Invalidate(TRUE);
}

void CWndFramed::SetFrameWidth(int width)
{
    frameWidth = width;
    Invalidate(TRUE);
}

RECT* CWndFramed::GetInnerRect(RECT* rect) const
{
    if (!rect)
        return rect;
    GetClientRect(rect);
    // Negative amounts shrink the rectangle: a 200 x 100 client area with width 3 gives (3, 3) to
    // (197, 97).
    InflateRect(rect, -frameWidth, -frameWidth);
    return rect;
}

void CWndFramed::OnPaint()
{
    CPaintDC dc(this);
    CBrush brush(frameColor);
    dc.SelectObject(&brush);
    RECT rc;
    GetClientRect(&rc);
    dc.FillRect(&rc, &brush);
    // Takes the brush out of the DC before it is destroyed; declared after `dc`, it is destroyed
    // first.
    dc.SelectStockObject(NULL_BRUSH);
}

void CWndFramed::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // GW_CHILD gives the child at the top of the Z order, and only that one is fitted. There may
    // be none yet when a size message arrives. At 200 x 100 with width 3 it gets 194 x 94 at (3,
    // 3).
    CWnd* child = GetWindow(GW_CHILD);
    if (!child)
        return;
    const int w = frameWidth;
    child->MoveWindow(w, w, cx - 2 * w, cy - 2 * w, TRUE);
}
