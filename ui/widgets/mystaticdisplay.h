#pragma once
// The text label of dialogs and of the hardware-key buttons: a static
// control with its own text colour, an optional background brush
// (transparent when none) and a remembered text that can be blanked and shown
// again without losing it. And the placement helpers with which panels are
// stacked from a running edge.

#include "platform/gui/ctrls.h"
#include "platform/sys/cstring.h"

#include <cstdint>

class CWndDoubleBuffer;

class MyStaticDisplay : public CStatic
{
  public:
    MyStaticDisplay() = default;
    ~MyStaticDisplay() override;

    // Creates the label (control id 1). The text is shown, not remembered.
    void Setup(const CString* text, CWnd* parent, CFont* font, COLORREF textColor, CBrush* background, int x,
               int y, int cx, int cy, DWORD style, bool visible);
    // Remembers the text and shows it when shown; nothing when unchanged.
    void SetText(const wchar_t* text);
    // Blanks (false) or shows (true) the remembered text; returns the
    // previous state. The window stays visible.
    bool ShowText(bool show);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    uint8_t transparent = 1;
    COLORREF textColor = 0;
    CBrush* background = nullptr;
    uint8_t shown = 1;
    CString text;

  private:
    void InvalidateUnder();
};

// Edges in the parent's client coordinates, from the normal placement.
int GetWindowTop(CWnd* wnd);
int GetWindowBottom(CWnd* wnd);
// -1 for a null window.
int GetWindowTopOrNone(CWndDoubleBuffer* wnd);
// Places the window over [left, right) ending at `bottom`; the new top.
int PlaceAbove(CWnd* wnd, int left, int right, int bottom, int height);
// Places it from `top` down; the next free row (top + height).
int PlaceBelow(CWnd* wnd, int left, int right, int top, int height);
