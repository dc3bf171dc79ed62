#pragma once
// A view ties a graph's plot windows to its mouse handling: a press starts a
// drag in the window under the pointer, a move drags it, a wheel turn zooms
// it. The windows belong to the graph; the view keeps them in the order
// they were added, and where rectangles overlap the first added wins.

#include <vector>

#include "platform/gui/wintypes.h"

class SignalWindow;

class View
{
  public:
    virtual ~View() = default;

    void AddWindow(SignalWindow* window);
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
