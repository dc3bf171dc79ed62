/*
 * Hands mouse input to the plot window under the pointer and turns a tap into a new cursor line, a
 * picked record time or both. Presses, moves and wheel turns find their window through WindowAt.
 * For a tap, ViewDynamics asks the finders in turn, writes the hit to the buffer's line range and
 * passes that range on to the windows, while ViewTrends only sets pickedTime. pickedTime must be
 * written before AnnouncePick, since the message carries no data and is handled before SendMessage
 * returns.
 */
#include "graphs/gui/view.h"

#include "core/base/filetimes.h"
#include "graphs/axis/trendtime.h"
#include "graphs/gui/signalwindow.h"
#include "online/trendstore.h"
#include "platform/gui/wnd.h"

sys::FILETIME pickedTime;

namespace
{

// The graph's parent hears that pickedTime changed.
void AnnouncePick(CWnd* graph)
{
    CWnd* parent = graph != nullptr ? graph->GetParent() : nullptr;
    if (parent != nullptr)
        parent->SendMessage(kMsgRecordPicked, 0, 0);
}

} // namespace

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
            // Without a line range SetCursor does nothing, yet a record can still be picked here.
            SetCursor(index);
            // A negative depth moves the cursor but leaves pickedTime as it was.
            if (depth >= 0) {
                pickedTime = k7700::add_seconds(depth, TrendTimeState::Instance().dataStart);
                AnnouncePick(graph_);
            }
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
    // Follows the cursor assignment, because the range is fitted to the new line and
    // ApplyLineWindow then reads it.
    lineWindow_->FollowCursor();
    ApplyLineWindow();
}

bool ViewTrends::PlaceCursor(POINT pt)
{
    // The plot under the tap answers first: in plots against speed or in
    // the plane each finder knows only the points it drew, and the nearest
    // of another plot's points would be another record.
    SignalWindow* under = WindowAt(pt.x, pt.y);
    // Null when the tap lies outside the windows; the loop skips it and asks the others in the
    // order they were added.
    std::vector<SignalWindow*> asked{under};
    for (SignalWindow* window : windows())
        if (window != under)
            asked.push_back(window);
    for (SignalWindow* window : asked) {
        int index = 0;
        if (window == nullptr || !window->FindCursor(pt, index))
            continue;
        // The sign is tested before the casts, which would turn -1 into a huge index. A bad index
        // ends the search instead of trying the next window.
        if (trend_ == nullptr || index < 0 || static_cast<uint32_t>(index) >= trend_->count ||
            static_cast<size_t>(index) >= trend_->times.size())
            return false;
        pickedTime = trend_->times[static_cast<size_t>(index)];
        AnnouncePick(graph_);
        return true;
    }
    return false;
}
