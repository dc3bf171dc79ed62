#pragma once
// Placement of child windows in percent of their owner's client area,
// applied at every size change of the owner.

#include "platform/gui/wnd.h"

#include <map>

struct PercentPlacement {
    // Edges in percent of the owner's client width (left, right) or height
    // (top, bottom).
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    // Which edges the placement sets: 1 top, 2 bottom, 4 left, 8 right.
    UINT flags = 15;

    // Moves `wnd` (repainting) to its placement within its parent's client
    // area; edges whose bit is clear stay where they are. Nothing when the
    // flags are 0, the window is null or it has no parent.
    void Apply(CWnd* wnd) const;
};

// One owner's placements, by child window.
class PercentLayout
{
  public:
    // Inserts or replaces the entry of `wnd`; edges[] is left, top, right,
    // bottom. A null window is ignored.
    void Set(CWnd* wnd, const float edges[4], UINT flags);
    // Applies every entry in the map's order. Entries whose window has been
    // destroyed are skipped.
    void ApplyAll() const;
    void Clear();
    std::size_t Count() const { return entries_.size(); }

  private:
    struct Entry {
        HWND hwnd = nullptr; // the window the entry was made for
        PercentPlacement placement;
    };
    std::map<CWnd*, Entry> entries_;
};
