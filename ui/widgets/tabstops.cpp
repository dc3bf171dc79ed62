/*
 * Keeps the keyboard on one window by disabling the others in the tab order and enabling them
 * again later.
 */
#include "ui/widgets/tabstops.h"

#include <algorithm>

std::vector<HWND> DisableOtherTabStops(CWnd* parent, CWnd* self)
{
    std::vector<HWND> disabled;
    for (CWnd* at = self;;) {
        CWnd* next = parent->GetNextDlgTabItem(at);
        // A repeated handle ends the walk too; without that test it could circle without ever
        // meeting `self`.
        if (!next || next == self || next == at ||
            std::find(disabled.begin(), disabled.end(), next->m_hWnd) != disabled.end())
            break;
        next->EnableWindow(FALSE);
        disabled.push_back(next->m_hWnd);
        at = next;
    }
    return disabled;
}

void EnableWindowsAgain(const std::vector<HWND>& windows)
{
    for (HWND h : windows)
        if (CWnd* w = CWnd::FromHandle(h))
            w->EnableWindow(TRUE);
}
