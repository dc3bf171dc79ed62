#pragma once
// Standard controls of the window layer: CStatic, a text label.
//
// A control asks its parent for its colours before it paints: it sends
// WM_CTLCOLORSTATIC with its DC and handle, and the parent's default
// processing reflects the question to the control itself as
// WM_REFLECT_BASE + WM_CTLCOLORSTATIC, so a control class can answer its own
// colours (MFC's reflected WM_CTLCOLOR). The answer is a brush handle: null
// leaves the defaults (black text on the dialog grey), the stock NULL_BRUSH
// paints nothing behind the text, so the parent's pixels show through.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"

constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Reflected notifications: the message number plus this base.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// Static control styles: the text's alignment and vertical centring.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_CENTERIMAGE = 0x0200;
constexpr DWORD SS_NOPREFIX = 0x0080;

// The colour a static control fills with when nobody answers its colours.
constexpr COLORREF kStaticDefaultBackground = RGB(240, 240, 240);

class CStatic : public CWnd
{
  public:
    CStatic() = default;
    ~CStatic() override;

    using CWnd::Create;
    // Window class "Static"; the text is drawn in the window's font.
    BOOL Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);

    // A new text repaints the control, as a system static does.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
};
