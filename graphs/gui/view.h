#pragma once
// A view ties a graph's plot windows to its mouse handling: a press starts a
// drag in the window under the pointer, a move drags it, a wheel turn zooms
// it. The windows belong to the graph; the view keeps them in the order
// they were added, and where rectangles overlap the first added wins.

#include <vector>

#include "model/buffer/viewrange.h"
#include "platform/gui/wintypes.h"
#include "platform/sys/wintime.h"

class CWnd;
class SignalWindow;
namespace k7700
{
class TrendStore;
}

// The time of the record the user last picked in a trend or waterfall.
extern sys::FILETIME pickedTime;
// Sent (not posted) by a trend or waterfall view to its graph's parent
// after it wrote pickedTime, so the container follows before the tap ends.
constexpr UINT kMsgRecordPicked = 0x801F;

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
// line under it, else a window's plain finder does as in ViewDynamics. A
// tap on a stored slice also picks that slice's record: pickedTime becomes
// the trend origin plus the slice's depth in seconds, and the graph's
// parent hears of it.
class ViewCombined : public ViewDynamics
{
  public:
    // graph: the owning graph (may be null: nothing is sent).
    ViewCombined(k7700::ViewRange* lineWindow, bool fullViewByUnit, CWnd* graph = nullptr)
        : ViewDynamics(lineWindow, fullViewByUnit), graph_(graph)
    {
    }
    bool PlaceCursor(POINT pt) override;

  private:
    CWnd* graph_; // not owned
};

// The view of history trends: a tap picks the trend entry under it;
// pickedTime becomes its time stamp and the graph's parent hears of it,
// which moves the shared time cursor. The buffer's cursor is not touched.
class ViewTrends : public View
{
  public:
    ViewTrends(CWnd* graph, const k7700::TrendStore* trend) : graph_(graph), trend_(trend) {}
    // False when no window's finder answers or the answer is no entry.
    bool PlaceCursor(POINT pt) override;

  private:
    CWnd* graph_;                    // not owned
    const k7700::TrendStore* trend_; // the buffer's, not owned
};
