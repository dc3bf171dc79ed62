#pragma once
// A view ties a graph's plot windows to its mouse handling: a press starts a
// drag in the window under the pointer, a move drags it, a wheel turn zooms
// it. The windows belong to the graph; the view keeps them in the order
// they were added, and where rectangles overlap the first added wins.

#include <vector>

#include "core/buffer/viewrange.h"
#include "platform/gui/msg.h"
#include "platform/gui/wintypes.h"
#include "platform/sys/wintime.h"

class CGraphStatic;
class SignalWindow;

// Sent (not posted) by a view to the parent of its graph when the user
// picked a stored record in a trend: the container moves the shared time
// cursor to picked_time() before the send returns.
constexpr UINT WM_GRAPH_PICKED_TIME = WM_APP + 0x1F;

// The time of the record the user last picked in a trend.
sys::FILETIME& picked_time();

class View
{
  public:
    virtual ~View() = default;

    void AddWindow(SignalWindow* window);
    void ClearWindows() { windows_.clear(); }
    // The window containing (x, y) gets BeginDrag; false when none does.
    bool OnLButtonDown(int x, int y);
    // The window containing the press point gets DragTo.
    bool OnMouseMove(int fromX, int fromY, int toX, int toY);
    // The window containing (x, y) gets ZoomAt.
    bool OnMouseWheel(int x, int y, double factor, bool zoomAbscissa, bool zoomOrdinate);
    // Moves the cursor to the data under a tapped point.
    virtual bool PlaceCursor(POINT pt) = 0;

    const std::vector<SignalWindow*>& windows() const { return windows_; }

  protected:
    // The first window whose rectangle holds the point (right and bottom
    // exclusive), or null.
    SignalWindow* WindowAt(int x, int y) const;

  private:
    std::vector<SignalWindow*> windows_; // not owned
};

// The view of graphs of one record over an index abscissa: a tap moves the
// buffer's cursor line to the data under it and the windows follow.
class ViewDynamics : public View
{
  public:
    // fullViewByUnit: the data have a unit kind, so a view of all data
    // lines rounds the abscissa's upper end.
    ViewDynamics(k7700::ViewRange* lineWindow, bool fullViewByUnit)
        : lineWindow_(lineWindow), fullViewByUnit_(fullViewByUnit)
    {
    }

    // The first window whose finder answers; false (nothing changed) when
    // none does.
    bool PlaceCursor(POINT pt) override;
    // Every window's abscissa from the visible line range.
    void ApplyLineWindow();
    // The cursor to a line; the visible range follows it.
    void SetCursor(int index);

  private:
    k7700::ViewRange* lineWindow_; // the buffer's, not owned
    bool fullViewByUnit_;
};

// The view of graphs that show stored records beside the current one
// (cascade, spectrograph): a tap on a slice moves the cursor line to the
// line under it, else a window's plain finder does as in ViewDynamics.
class ViewCombined : public ViewDynamics
{
  public:
    using ViewDynamics::ViewDynamics;
    bool PlaceCursor(POINT pt) override;
};

// The view of a trend over the stored records: a tap on a trend point picks
// that record's time for the shared time cursor; the buffer's cursor is
// not touched.
class ViewTrends : public View
{
  public:
    explicit ViewTrends(CGraphStatic* graph) : graph_(graph) {}

    // False when no window finds an entry under the point or the entry lies
    // beyond the trend.
    bool PlaceCursor(POINT pt) override;

  private:
    CGraphStatic* graph_; // the owning graph; the trend is its shown one
};
