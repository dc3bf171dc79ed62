#include "graphs/gui/view.h"

#include "graphs/gui/graphstatic.h"
#include "graphs/gui/signalwindow.h"
#include "online/trendstore.h"

void View::AddWindow(SignalWindow* window)
{
    windows_.push_back(window);
}

SignalWindow* View::WindowAt(int x, int y) const
{
    for (SignalWindow* window : windows_)
        if (window != nullptr && PtInRect(&window->windowRect, POINT{x, y}))
            return window;
    return nullptr;
}

bool View::OnLButtonDown(int x, int y)
{
    SignalWindow* window = WindowAt(x, y);
    if (window == nullptr)
        return false;
    window->BeginDrag();
    return true;
}

bool View::OnMouseMove(int fromX, int fromY, int toX, int toY)
{
    SignalWindow* window = WindowAt(fromX, fromY);
    if (window == nullptr)
        return false;
    window->DragTo(fromX, fromY, toX, toY);
    return true;
}

bool View::OnMouseWheel(int x, int y, double factor, bool zoomAbscissa, bool zoomOrdinate)
{
    SignalWindow* window = WindowAt(x, y);
    if (window == nullptr)
        return false;
    window->ZoomAt(x, y, factor, zoomAbscissa, zoomOrdinate);
    return true;
}

bool ViewDynamics::PlaceCursor(POINT pt)
{
    if (lineWindow_ == nullptr)
        return false;
    for (SignalWindow* window : windows()) {
        int index = 0;
        if (window != nullptr && window->FindCursor(pt, index)) {
            SetCursor(index);
            return true;
        }
    }
    return false;
}

bool ViewCombined::PlaceCursor(POINT pt)
{
    for (SignalWindow* window : windows()) {
        int index = 0;
        double depth = 0.0;
        if (window != nullptr && window->FindCursorInSlices(pt, index, depth)) {
            SetCursor(index);
            return true;
        }
    }
    return ViewDynamics::PlaceCursor(pt);
}

void ViewDynamics::ApplyLineWindow()
{
    if (lineWindow_ == nullptr)
        return;
    const bool fullView = fullViewByUnit_ && lineWindow_->first == lineWindow_->lowest &&
                          lineWindow_->last == lineWindow_->highest;
    for (SignalWindow* window : windows())
        if (window != nullptr)
            window->SetAbscissaRange(lineWindow_->first, lineWindow_->last, fullView);
}

void ViewDynamics::SetCursor(int index)
{
    if (lineWindow_ == nullptr)
        return;
    lineWindow_->cursor = index;
    lineWindow_->FollowCursor();
    ApplyLineWindow();
}

sys::FILETIME& picked_time()
{
    static sys::FILETIME picked{};
    return picked;
}

bool ViewTrends::PlaceCursor(POINT pt)
{
    const k7700::TrendStore* trend = graph_ != nullptr ? graph_->ShownTrend() : nullptr;
    if (trend == nullptr)
        return false;
    for (SignalWindow* window : windows()) {
        int index = 0;
        if (window == nullptr || !window->FindCursor(pt, index))
            continue;
        if (index < 0 || index >= static_cast<int>(trend->count))
            return false;
        picked_time() = trend->times[static_cast<size_t>(index)];
        if (CWnd* parent = graph_->GetParent())
            parent->SendMessage(WM_GRAPH_PICKED_TIME, 0, 0);
        return true;
    }
    return false;
}
