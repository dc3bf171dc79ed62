/*
 * Device contexts that draw into a window's surface, plus the lookup from a context to its window.
 * Constructors register the context and attach the surface; destructors unregister it and have the
 * window show the result. Without a surface, a constructor makes an unregistered screen context
 * instead.
 */
#include "platform/gui/wnddc.h"

#include <QImage>
#include <QRegion>

#include <unordered_map>

namespace
{

// The window DCs alive now, with their windows.
std::unordered_map<const CDC*, HWND>& window_dcs()
{
    static std::unordered_map<const CDC*, HWND> dcs;
    return dcs;
}

} // namespace

HWND WindowFromDC(HDC dc)
{
    const auto found = window_dcs().find(dc);
    return found == window_dcs().end() ? nullptr : found->second;
}

CPaintDC::CPaintDC(CWnd* wnd)
{
    QImage* surface = wnd ? wnd->GetSurface() : nullptr;
    if (!surface) {
        CreateScreenDC();
        return;
    }
    m_hWnd = wnd->m_hWnd;
    window_dcs()[this] = m_hWnd;
    QRegion region;
    bool erase = false;
    wnd->BeginPaintRegion(&region, &erase);
    AttachSurface(surface);

    CRgn clip;
    clip.CreateRectRgn(0, 0, 0, 0);
    for (const QRect& r : region) {
        CRgn piece;
        // QRect::right() is left + width - 1, so the exclusive edge is computed: left 10, width 5
        // gives 15.
        piece.CreateRectRgn(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        clip.CombineRgn(&clip, &piece, RGN_OR);
    }
    SelectClipRgn(&clip);

    const QRect box = region.boundingRect();
    if (!box.isEmpty())
        m_ps.rcPaint = RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    m_ps.hdc = this;
    // Sent after the clip is selected, so erasing stays inside the update region; a nonzero reply
    // means erased, hence FALSE.
    if (erase)
        m_ps.fErase = wnd->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(this)), 0)
                          ? FALSE
                          : TRUE;
}

CPaintDC::~CPaintDC()
{
    window_dcs().erase(this);
    // Looked up again because painting may have destroyed the window.
    if (CWnd* wnd = CWnd::FromHandle(m_hWnd))
        wnd->PresentSurface(&m_ps.rcPaint, false);
}

CClientDC::CClientDC(CWnd* wnd)
{
    QImage* surface = wnd ? wnd->GetSurface() : nullptr;
    if (!surface) {
        CreateScreenDC();
        return;
    }
    m_hWnd = wnd->m_hWnd;
    window_dcs()[this] = m_hWnd;
    surfaceKey_ = surface->cacheKey();
    AttachSurface(surface);
}

CClientDC::~CClientDC()
{
    window_dcs().erase(this);
    CWnd* wnd = CWnd::FromHandle(m_hWnd);
    QImage* surface = wnd ? wnd->GetSurface() : nullptr;
    // Drawing changes the QImage's cache key, so an equal key means there is nothing new to show.
    if (surface && surface->cacheKey() != surfaceKey_)
        wnd->PresentSurface(nullptr, true);
}
