#pragma once
// Device contexts of windows: the paint DC of a WM_PAINT handler and the
// client DC that draws at any time. Both draw into the window's surface.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE; // the background still needs erasing
    RECT rcPaint;        // bounding box of the region to paint
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
};

// Begins painting: takes the window's update region (drawing is clipped to
// it), sends WM_ERASEBKGND when the invalidation asked for erasing, and
// empties the region. At its end the painted pixels are shown.
class CPaintDC : public CDC
{
  public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps;

  protected:
    HWND m_hWnd = nullptr;
};

// Draws into the window's client area outside WM_PAINT; what it drew is on
// the screen when the DC ends (a DC that drew nothing shows nothing). A null
// window gives a screen DC, which measures and draws nothing.
class CClientDC : public CDC
{
  public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

  protected:
    HWND m_hWnd = nullptr;

  private:
    int64_t surfaceKey_ = 0;
};

// The window whose paint DC or client DC `dc` is while that DC lives; null
// for any other DC (memory and screen DCs). User-interface thread only.
HWND WindowFromDC(HDC dc);
