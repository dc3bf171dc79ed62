#include "ui/widgets/percentlayout.h"

namespace
{

// Halves go away from zero.
int nearest(float x)
{
    return static_cast<int>(x < 0 ? x - 0.5f : x + 0.5f);
}

} // namespace

void PercentPlacement::Apply(CWnd* wnd) const
{
    if (flags == 0 || !wnd)
        return;
    CWnd* owner = wnd->GetParent();
    if (!owner)
        return;
    RECT area;
    owner->GetClientRect(&area);
    const float w = static_cast<float>(area.right - area.left);
    const float h = static_cast<float>(area.bottom - area.top);

    RECT r;
    wnd->GetWindowRect(&r);
    owner->ScreenToClient(&r);
    if (flags & 4)
        r.left = nearest(w * left / 100);
    if (flags & 8)
        r.right = nearest(w * right / 100);
    if (flags & 1)
        r.top = nearest(h * top / 100);
    if (flags & 2)
        r.bottom = nearest(h * bottom / 100);
    wnd->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void PercentLayout::Set(CWnd* wnd, const float edges[4], UINT flags)
{
    if (!wnd)
        return;
    Entry& e = entries_[wnd];
    e.hwnd = wnd->m_hWnd;
    e.placement.left = edges[0];
    e.placement.top = edges[1];
    e.placement.right = edges[2];
    e.placement.bottom = edges[3];
    e.placement.flags = flags;
}

void PercentLayout::ApplyAll() const
{
    for (const auto& [wnd, e] : entries_) {
        // Looked up by handle first, so that a child deleted without its
        // entry being cleared is never touched.
        if (CWnd::FromHandle(e.hwnd) == wnd)
            e.placement.Apply(wnd);
    }
}

void PercentLayout::Clear()
{
    entries_.clear();
}
