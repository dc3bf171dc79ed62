#pragma once
// A paint DC that draws without flicker: the WM_PAINT handler draws into a
// memory DC of the window's client size, and the picture is copied to the
// window in one block when the DC goes out of scope.

#include "platform/gui/gdi.h"
#include "platform/gui/wnddc.h"

class DoubleBufPaintDC : public CDC
{
  public:
    // Begins painting `wnd`; this DC is the memory DC, and its content is
    // undefined until the handler has painted the whole client area.
    explicit DoubleBufPaintDC(CWnd* wnd);
    ~DoubleBufPaintDC() override;
    DoubleBufPaintDC(const DoubleBufPaintDC&) = delete;
    DoubleBufPaintDC& operator=(const DoubleBufPaintDC&) = delete;

    CPaintDC paintDC;
    CBitmap bitmap;
    RECT clientRect;
    // The paint DC's PAINTSTRUCT: its update rectangle, for handlers that
    // limit their drawing.
    PAINTSTRUCT* paintInfo = nullptr;

  private:
    CBitmap* oldBitmap_ = nullptr;
};
