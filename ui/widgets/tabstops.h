#pragma once
// Modal windows that are not dialogs (an open list, a page's pop-up) keep
// the keyboard to themselves by disabling the other tab-stop windows of
// their parent while they run.

#include <vector>

#include "platform/gui/wnd.h"

// Disables every other tab-stop window of `parent`, in tab order from
// `self` until the walk comes back to it (disabled and hidden windows are
// not visited); returns them in that order.
std::vector<HWND> DisableOtherTabStops(CWnd* parent, CWnd* self);
// Enables again those of them that still exist.
void EnableWindowsAgain(const std::vector<HWND>& windows);
