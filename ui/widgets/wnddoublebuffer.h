#pragma once
// The memory-bitmap window bases: CWndDoubleBuffer, which paints into a back
// buffer of its own size and copies it to the screen in one block, the older
// CWndBitmap, and CWndFramed, a coloured frame around one child window.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"

// What these windows take from the theme when they make their memory DCs:
// the graph colour scheme's background colour (CWndDoubleBuffer), the ink
// colour with its solid brush and the graph font (CWndBitmap). The theme
// set-up fills the record and updates it when the scheme changes; windows
// pick up a change at their next size message. Before that: a white
// background, black ink, and the DC's own brush and font.
struct WndBufferTheme {
    COLORREF graphBackground = RGB(255, 255, 255);
    COLORREF ink = RGB(0, 0, 0);
    CBrush* inkBrush = nullptr;
    CFont* graphFont = nullptr;
};
WndBufferTheme& wnd_buffer_theme();

class CWndDoubleBuffer : public CWnd
{
  public:
    CWndDoubleBuffer();
    ~CWndDoubleBuffer() override;

    using CWnd::Create;
    // A visible child (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS), no title.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    BOOL CreateStyled(CWnd* parent, DWORD style, const RECT& rect, UINT id);

    // After every size message that leaves a non-empty buffer.
    virtual void Layout(int cx, int cy);
    // Paints the whole content into `dc`, the memory DC.
    virtual void Draw(CDC* dc);

    // Draw into the memory DC, then invalidate without erasing; the copy to
    // the screen comes with the next WM_PAINT.
    void Redraw();
    // Copies the back buffer to the window at once, for windows updated while
    // a long operation holds the message loop.
    void PaintNow();

    CBitmap backBuffer;
    CDC memDC;
    int width = 0;
    int height = 0;
    RECT clientRect;
    CRgn region;

  protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
};

class CWndBitmap : public CWnd
{
  public:
    CWndBitmap() = default;
    ~CWndBitmap() override;

    CBitmap bitmap;
    // What the memory DC held before the bitmap was first selected; null
    // until the first non-empty size message.
    CGdiObject* previousBitmap = nullptr;
    // The subclass draws here and invalidates the window.
    CDC memDC;

  protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
};

class CWndFramed : public CWnd
{
  public:
    CWndFramed() = default;
    // Creates the window at once: a visible child, control ID 0, no title.
    CWndFramed(CWnd* parent, const RECT& rect);
    ~CWndFramed() override;

    void SetFrameColor(COLORREF color);
    // The child moves at the next size message.
    void SetFrameWidth(int width);
    // The client rectangle shrunk by the frame width on every side.
    RECT* GetInnerRect(RECT* rect) const;

    COLORREF frameColor = RGB(0, 0, 0);
    int frameWidth = 0;

  protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
};
