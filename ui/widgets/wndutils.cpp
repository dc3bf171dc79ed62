/*
 * Finds, orders, measures and focuses windows through plain CWnd calls, keeping no state outside
 * the walker. The text search is a loop over the recursive walker, while the child listing steps
 * through siblings only. The client and normal-placement shortcuts each reduce to one rectangle
 * query, from which the single edges and sizes are taken.
 */
#include "ui/widgets/wndutils.h"

#include "ui/widgets/textfit.h"

CWnd* ChildWindowWalker::Next()
{
    if (current_ == nullptr)
        return nullptr;
    // The first call steps down to the first child; later calls work from the window last
    // returned, so that window must still exist then. With children A (holding A1) and B, the
    // calls give A, A1, B, null.
    if (firstStep_) {
        firstStep_ = false;
        current_ = current_->GetWindow(GW_CHILD);
        nested_ = std::make_unique<ChildWindowWalker>(current_);
        return current_;
    }
    // Everything below the current child comes before its sibling. Each level owns a walker for
    // the next, so the chain grows as deep as the tree.
    if (CWnd* below = nested_->Next())
        return below;
    current_ = current_->GetWindow(GW_HWNDNEXT);
    nested_ = std::make_unique<ChildWindowWalker>(current_);
    return current_;
}

CWnd* FindChildByText(CWnd* parent, const CString& text)
{
    ChildWindowWalker walker(parent);
    for (CWnd* child = walker.Next(); child != nullptr; child = walker.Next())
        if (child->WindowText() == text.GetString())
            return child;
    return nullptr;
}

std::vector<CWnd*> ListChildWindows(CWnd* parent, const wchar_t* className, const wchar_t* windowName,
                                    bool visibleOnly)
{
    std::vector<CWnd*> found;
    if (parent == nullptr)
        return found;
    for (CWnd* child = parent->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
        if (className != nullptr && child->GetClassNameText() != className)
            continue;
        if (windowName != nullptr && child->WindowText() != windowName)
            continue;
        if (visibleOnly && !child->IsWindowVisible())
            continue;
        found.push_back(child);
    }
    return found;
}

void MoveWindowToTop(CWnd* wnd)
{
    // The zero position and size are ignored because of the two flags.
    if (wnd != nullptr)
        wnd->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool CompareWindowsByPosition(CWnd* a, CWnd* b)
{
    RECT ra, rb;
    a->GetWindowRect(&ra);
    b->GetWindowRect(&rb);
    // Windows at the same top-left corner compare false both ways, as a sort predicate requires.
    return ra.top < rb.top || (ra.top == rb.top && ra.left < rb.left);
}

void ForceFocus(CWnd* wnd)
{
    if (wnd == nullptr)
        return;
    wnd->SetFocus();
    if (CWnd::GetFocus() == wnd)
        return;
    CWnd* parent = wnd->GetParent();
    // Windows refuses the focus to a child of a disabled parent, so only that case is retried.
    if (parent == nullptr || parent->IsWindowEnabled())
        return;
    parent->EnableWindow(TRUE);
    wnd->SetFocus();
    parent->EnableWindow(FALSE);
}

CRect GetClientRectOf(const CWnd* wnd)
{
    RECT r{0, 0, 0, 0};
    wnd->GetClientRect(&r);
    return CRect(r);
}

int GetClientWidth(const CWnd* wnd)
{
    return GetClientRectOf(wnd).Width();
}

int GetClientHeight(const CWnd* wnd)
{
    return GetClientRectOf(wnd).Height();
}

CRect GetNormalWindowRect(const CWnd* wnd)
{
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement needs the length set beforehand. It reports the restored rectangle even
    // while the window is minimised or maximised.
    placement.length = sizeof(placement);
    wnd->GetWindowPlacement(&placement);
    return CRect(placement.rcNormalPosition);
}

int GetNormalLeft(const CWnd* wnd)
{
    return GetNormalWindowRect(wnd).left;
}

int GetNormalTop(const CWnd* wnd)
{
    return GetNormalWindowRect(wnd).top;
}

int GetNormalRight(const CWnd* wnd)
{
    return GetNormalWindowRect(wnd).right;
}

int GetNormalBottom(const CWnd* wnd)
{
    return GetNormalWindowRect(wnd).bottom;
}

CPoint GetNormalTopLeft(const CWnd* wnd)
{
    const CRect r = GetNormalWindowRect(wnd);
    return CPoint(r.left, r.top);
}

CString GetWindowTextOf(const CWnd* wnd)
{
    return CString(wnd->WindowText().c_str());
}

int TextWidthOf(CWnd* wnd, int extra)
{
    if (CFont* font = wnd->GetFont())
        return MeasureText(font, GetWindowTextOf(wnd)).cx + extra;
    // No font of its own: the device context's default font.
    CDC* dc = wnd->GetDC();
    const int width = MeasureText(dc, GetWindowTextOf(wnd)).cx;
    // A DC from GetDC must be released, so the width is taken first.
    wnd->ReleaseDC(dc);
    return width + extra;
}
