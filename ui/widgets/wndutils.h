#pragma once
// Small window lookups and geometry shortcuts over CWnd.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"

#include <memory>
#include <vector>

// Walks every descendant of a window, depth first in pre-order: a child,
// then its own descendants, then its next sibling. Next gives null once the
// walk is over (at once for a window without children).
class ChildWindowWalker
{
  public:
    explicit ChildWindowWalker(CWnd* parent) : current_(parent) {}
    CWnd* Next();

  private:
    bool firstStep_ = true;
    CWnd* current_;
    std::unique_ptr<ChildWindowWalker> nested_; // the walk below current_
};

// The first descendant, depth first (a child, then its own descendants,
// then the next sibling), whose window text equals `text` exactly; null
// when none does.
CWnd* FindChildByText(CWnd* parent, const CString& text);
// The direct children of that class (any when null) and window text (any
// when null), in z-order; only the visible ones with `visibleOnly`.
std::vector<CWnd*> ListChildWindows(CWnd* parent, const wchar_t* className, const wchar_t* windowName,
                                    bool visibleOnly);
// To the top of the z-order, neither moved nor sized.
void MoveWindowToTop(CWnd* wnd);
// True when the first lies higher on the screen, or at the same height
// further left: top to bottom, then left to right.
bool CompareWindowsByPosition(CWnd* a, CWnd* b);
// Gives the window the focus; a disabled parent is enabled for it and
// disabled again.
void ForceFocus(CWnd* wnd);

CRect GetClientRectOf(const CWnd* wnd);
int GetClientWidth(const CWnd* wnd);
int GetClientHeight(const CWnd* wnd);
// The window's rectangle in its parent's client coordinates (the screen
// for a top-level window): its normal placement.
CRect GetNormalWindowRect(const CWnd* wnd);
int GetNormalLeft(const CWnd* wnd);
int GetNormalTop(const CWnd* wnd);
int GetNormalRight(const CWnd* wnd);
int GetNormalBottom(const CWnd* wnd);
CPoint GetNormalTopLeft(const CWnd* wnd);
CString GetWindowTextOf(const CWnd* wnd);
// The window text's width in the window's own font, plus `extra`.
int TextWidthOf(CWnd* wnd, int extra);
