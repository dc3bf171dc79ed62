// The graph base: the guarded key operations (test, lock, act, redraw,
// align), the base cursor, zoom and move actions on the buffer's line
// window, the mouse handlers and the display limits A and B.

#include <algorithm>
#include <mutex>

#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/windowops.h"
#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"

namespace
{

using Guard = std::lock_guard<sys::CriticalSection>;

// Whether another message of the kind waits for the window (left queued).
bool message_queued(CWnd* wnd, UINT message)
{
    MSG msg;
    return PeekMessage(&msg, wnd->GetSafeHwnd(), message, message, PM_NOREMOVE) != FALSE;
}

// True while part of the window waits to be repainted; the FALSE argument asks without sending an
// erase message. The mouse move and wheel handlers drop their event in that case, so input cannot
// run ahead of the painting.
bool update_pending(CWnd* wnd)
{
    return wnd->GetUpdateRect(nullptr, FALSE) != FALSE;
}

void post_view_changed()
{
    // Posted rather than sent, so the mouse handler does not wait for the main window to react.
    // Without a main window nothing is sent.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_GRAPH_VIEW_CHANGED, 2, 0);
}

} // namespace

// ------------------------------------------------------- guarded operations

void CGraph::RedrawAndAlign()
{
    // The lock covers the redraw and is released at the end of this block, before the linked
    // graphs are aligned. The alignment also runs when this graph is hidden, because the linked
    // ones still have to follow its window.
    if (visible && buffer) {
        Guard guard(buffer->lock);
        DrawIfVisible();
    }
    AlignLinkedGraphs();
}

// The cursor kind: the action and the redraw inside one lock, then the
// linked graphs follow.
void CGraph::CursorOperation(bool (CGraph::*test)(), void (CGraph::*action)(int), int step)
{
    // Calls through pointers to virtual methods still dispatch on the object's real class, so a
    // derived graph's own test and action run here. A refused test leaves the window, the picture
    // and the linked graphs as they were.
    if (!buffer || !(this->*test)())
        return;
    ApplyRangeReset(true);
    {
        // The new cursor place and the picture drawn from it belong to one locked step, so another
        // thread that takes this lock cannot change the buffer between them.
        Guard guard(buffer->lock);
        (this->*action)(step);
        DrawIfVisible();
    }
    AlignLinkedGraphs();
}

void CGraph::MoveCursorLeftChecked(int step)
{
    CursorOperation(&CGraph::CanMoveCursorLeft, &CGraph::MoveCursorLeft, step);
}

void CGraph::MoveCursorRightChecked(int step)
{
    CursorOperation(&CGraph::CanMoveCursorRight, &CGraph::MoveCursorRight, step);
}

// Segment moves, x zooms and x moves share one pattern: test and act without taking the lock here,
// then let RedrawAndAlign lock for the drawing and bring the linked graphs along.
void CGraph::MoveSegmentLeftChecked(int step)
{
    if (!buffer || !CanMoveSegmentLeft())
        return;
    MoveSegmentLeft(step);
    RedrawAndAlign();
}

void CGraph::MoveSegmentRightChecked(int step)
{
    if (!buffer || !CanMoveSegmentRight())
        return;
    MoveSegmentRight(step);
    RedrawAndAlign();
}

void CGraph::ZoomInXChecked()
{
    if (!buffer || !CanZoomInX())
        return;
    ZoomInX();
    RedrawAndAlign();
}

void CGraph::ZoomOutXChecked()
{
    if (!buffer || !CanZoomOutX())
        return;
    ZoomOutX();
    RedrawAndAlign();
}

void CGraph::MoveLeftChecked(int step)
{
    if (!buffer || !CanMoveLeft())
        return;
    MoveLeft(step);
    RedrawAndAlign();
}

void CGraph::MoveRightChecked(int step)
{
    if (!buffer || !CanMoveRight())
        return;
    MoveRight(step);
    RedrawAndAlign();
}

// The y and z kind: test, action and redraw inside one lock, no alignment.
#define KR7_GRAPH_LOCKED_OP(Name, Test, Action, ...)                                                         \
    if (!buffer)                                                                                             \
        return;                                                                                              \
    Guard guard(buffer->lock);                                                                               \
    if (Test()) {                                                                                            \
        Action(__VA_ARGS__);                                                                                 \
        DrawIfVisible();                                                                                     \
    }

// The macro declares its guard in the method's own scope, so the lock is held from before the test
// until the method returns. Its early return for a missing buffer leaves the method itself.
void CGraph::ZoomInYChecked()
{
    KR7_GRAPH_LOCKED_OP(ZoomInY, CanZoomInY, ZoomInY)
}
void CGraph::ZoomOutYChecked()
{
    KR7_GRAPH_LOCKED_OP(ZoomOutY, CanZoomOutY, ZoomOutY)
}
void CGraph::MoveUpChecked(int step)
{
    KR7_GRAPH_LOCKED_OP(MoveUp, CanMoveUp, MoveUp, step)
}
void CGraph::MoveDownChecked(int step)
{
    KR7_GRAPH_LOCKED_OP(MoveDown, CanMoveDown, MoveDown, step)
}
void CGraph::ZoomInZChecked()
{
    KR7_GRAPH_LOCKED_OP(ZoomInZ, CanZoomInZ, ZoomInZ)
}
void CGraph::ZoomOutZChecked()
{
    KR7_GRAPH_LOCKED_OP(ZoomOutZ, CanZoomOutZ, ZoomOutZ)
}
void CGraph::MoveZBackChecked()
{
    KR7_GRAPH_LOCKED_OP(MoveZBack, CanMoveZBack, MoveZBack)
}
void CGraph::MoveZForwardChecked()
{
    KR7_GRAPH_LOCKED_OP(MoveZForward, CanMoveZForward, MoveZForward)
}
#undef KR7_GRAPH_LOCKED_OP

// The limit kind: test and action without the lock (the actions lock
// themselves), then the redraw; no alignment.
void CGraph::LowerLimitAChecked(int step, int ch)
{
    // The test takes and releases the buffer lock inside LimitTest, and the action locks again in
    // StepLimit, so neither relies on a lock held here.
    if (!buffer || !CanLowerLimitA(ch))
        return;
    LowerLimitA(step, ch);
    RedrawIfVisible(true, false);
}

void CGraph::RaiseLimitAChecked(int step, int ch)
{
    if (!buffer || !CanRaiseLimitA(ch))
        return;
    RaiseLimitA(step, ch);
    RedrawIfVisible(true, false);
}

void CGraph::LowerLimitBChecked(int step, int ch)
{
    if (!buffer || !CanLowerLimitB(ch))
        return;
    LowerLimitB(step, ch);
    RedrawIfVisible(true, false);
}

void CGraph::RaiseLimitBChecked(int step, int ch)
{
    if (!buffer || !CanRaiseLimitB(ch))
        return;
    RaiseLimitB(step, ch);
    RedrawIfVisible(true, false);
}

// ---------------------------------------------------------- key step

int CGraph::StepOver(const k7700::ViewRange& window, const SignalWindow* plotArea, int step)
{
    int lines = 1;
    if (plotArea) {
        const int span = plotArea->plotRect.right - plotArea->plotRect.left;
        if (span > 0)
            lines = (window.last - window.first) / span;
    }
    return std::max(1, lines) * (step / 5 + 1);
}

// Without a peak finder there is no plot width to scale by, so the step is one line whatever the
// key repeat asks for.
int CGraph::KeyStep(int step)
{
    SignalWindowDynamic* finder = GetPeakFinder();
    if (!finder)
        return 1;
    return StepOver(Window(), finder, step);
}

// ------------------------------------------------------ base actions

void CGraph::MoveCursorLeft(int step)
{
    // A reference, so the change goes straight into the graph's live line window; the callers of
    // this action hold the buffer lock for that reason.
    k7700::ViewRange& w = Window();
    const int min = CursorMin();
    const int max = CursorMax();
    // The finder receives the samples, the cursor limits and the visible window and returns the
    // new place. Without one the cursor moves a single line and may leave the limits for a moment,
    // until KeepCursorVisible pulls it back.
    if (SignalWindowDynamic* finder = GetPeakFinder())
        w.cursor = finder->StepCursorLeft(GetCursorData(), min, max, w.cursor, w.first, w.last, step,
                                          GlobalSettings().cursorType == 0, true);
    else
        w.cursor -= 1;
    KeepCursorVisible();
    NotifyCursorListeners();
}

void CGraph::MoveCursorRight(int step)
{
    k7700::ViewRange& w = Window();
    const int min = CursorMin();
    const int max = CursorMax();
    if (SignalWindowDynamic* finder = GetPeakFinder())
        w.cursor = finder->StepCursorRight(GetCursorData(), min, max, w.cursor, w.first, w.last, step,
                                           GlobalSettings().cursorType == 0, true);
    else
        w.cursor += 1;
    KeepCursorVisible();
    // Listeners are told after the clamping, so they read the final cursor place and not an
    // intermediate one.
    NotifyCursorListeners();
}

// Scrolls the line window when the cursor has left it, keeping its width and putting the cursor
// near the middle. Window 100 to 200 with the cursor at 90 becomes 40 to 140; with the cursor at
// 210 it becomes 160 to 260. NormalizeLineWindow then gets the chance to correct the ends.
void CGraph::KeepCursorVisible()
{
    k7700::ViewRange& w = Window();
    if (w.cursor < w.first) {
        const int width = w.last - w.first;
        w.first = w.cursor - width / 2;
        w.last = w.first + width;
        NormalizeLineWindow();
    }
    if (w.cursor > w.last) {
        const int width = w.last - w.first;
        w.last = w.cursor + width / 2;
        w.first = w.last - width;
        NormalizeLineWindow();
    }
    // The window may have been corrected after centring, so the cursor is clamped again: first to
    // the cursor limits, then to the visible window. The order matters when the two disagree,
    // since the window is applied last and wins.
    w.cursor = std::max(w.cursor, CursorMin());
    w.cursor = std::min(w.cursor, CursorMax());
    w.cursor = std::min(w.cursor, w.last);
    w.cursor = std::max(w.cursor, w.first);
}

void CGraph::MoveLeft(int step)
{
    k7700::ViewRange& w = Window();
    const int m = KeyStep(step);
    // Both ends shift by the same amount, so the zoom width is kept; the ends may pass the line
    // limits here and are handed to NormalizeLineWindow afterwards.
    w.first -= m;
    w.last -= m;
    NormalizeLineWindow();
}

void CGraph::MoveRight(int step)
{
    k7700::ViewRange& w = Window();
    const int m = KeyStep(step);
    w.first += m;
    w.last += m;
    NormalizeLineWindow();
}

void CGraph::ZoomInX()
{
    // A cursor outside the window is put in its middle first.
    buffer->CentreCursor();
    k7700::ViewRange& w = Window();
    const int width = std::max((w.last - w.first + 2) >> 1, minZoomWidth);
    w.first = w.cursor - width / 2;
    w.last = w.first + width - 1;
    NormalizeLineWindow();
}

void CGraph::ZoomOutX()
{
    buffer->CentreCursor();
    k7700::ViewRange& w = Window();
    const int width = std::min(2 * (w.last - w.first) + 2, w.count);
    w.first = w.cursor - width / 2;
    w.last = w.first + width - 1;
    NormalizeLineWindow();
}

// Places the cursor in two locked steps with the alignment of the linked graphs between them,
// outside the lock. The listeners are told last, once KeepCursorVisible has settled the place.
void CGraph::SetCursor(int index)
{
    if (!buffer)
        return;
    {
        Guard guard(buffer->lock);
        const int max = CursorMax();
        const int min = CursorMin();
        ApplyRangeReset(true);
        // An index out of range goes to the nearest limit. The lower limit is applied last, so it
        // wins should the limits cross.
        Window().cursor = std::max(std::min(index, max), min);
        DrawIfVisible();
    }
    AlignLinkedGraphs();
    {
        Guard guard(buffer->lock);
        KeepCursorVisible();
    }
    NotifyCursorListeners();
}

bool CGraph::PlaceCursorAt(int x, int y)
{
    if (!view || !buffer)
        return false;
    bool placed = false;
    {
        Guard guard(buffer->lock);
        ApplyRangeReset(true);
        // The view translates the pixel into a cursor place and may refuse it; then nothing is
        // redrawn, no listener is told and the caller gets false.
        if (view->PlaceCursor(POINT{x, y})) {
            NotifyCursorListeners();
            DrawIfVisible();
            placed = true;
        }
    }
    if (placed)
        AlignLinkedGraphs();
    return placed;
}

void CGraph::SetVisibleRange(double fromX, double toX)
{
    k7700::ViewRange& w = Window();
    // Written as a negated comparison so that a NaN step is turned away along with zero and
    // negative ones, before it is used as a divisor.
    if (!(w.step > 0.0))
        return;
    const int f = static_cast<int>(std::clamp(fromX / w.step, -2e9, 2e9));
    const int t = static_cast<int>(std::clamp(toX / w.step, -2e9, 2e9));
    // An unchanged range ends here, before the linked graphs are aligned for nothing.
    if (f == w.first && t == w.last)
        return;
    w.first = f;
    w.last = t;
    NormalizeLineWindow();
    AlignLinkedGraphs();
}

// ------------------------------------------------------------- mouse

void CGraph::OnLButtonDown(UINT, CPoint point)
{
    // With the mouse captured, moves and the button release still arrive when the pointer leaves
    // the graph during a drag. OnLButtonUp releases it.
    SetCapture();
    mouseDownX = point.x;
    mouseDownY = point.y;
    if (view) {
        // Without a record the view is given -1, -1 in place of the real point, so it does not get
        // a press position inside the plot.
        const bool valid = buffer && buffer->hasRecord;
        view->OnLButtonDown(valid ? point.x : -1, valid ? point.y : -1);
    }
    // A click on a graph that is not selected just reports its index to the parent; the cursor
    // moves on clicks into a selected graph or in simple mode.
    if (selected || simpleMode)
        PlaceCursorAt(point.x, point.y);
    else if (CWnd* parent = GetParent())
        parent->PostMessage(WM_GRAPH_CLICKED, 0, graphIndex);
}

void CGraph::OnLButtonDblClk(UINT, CPoint)
{
    // Windows sends this message in place of the second button press, so the capture is taken here
    // as well to match the release in OnLButtonUp.
    SetCapture();
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_GRAPH_DBLCLK, 0, graphIndex);
}

void CGraph::OnLButtonUp(UINT flags, CPoint point)
{
    ReleaseCapture();
    CWndDoubleBuffer::OnLButtonUp(flags, point);
}

void CGraph::OnMouseMove(UINT flags, CPoint point)
{
    // Skips a move while painting is behind or a newer move is already queued, since the newer one
    // carries the later position. Dragging thus follows the pointer without working through a
    // backlog.
    if (update_pending(this) || message_queued(this, WM_MOUSEMOVE) || !(flags & MK_LBUTTON) || !view ||
        !buffer)
        return;
    // A graph that can be panned uses the drag for that, measured from the stored press point;
    // otherwise the drag carries the cursor along.
    if (CanMove()) {
        bool changed = false;
        {
            Guard guard(buffer->lock);
            changed = view->OnMouseMove(mouseDownX, mouseDownY, point.x, point.y);
            if (changed)
                DrawIfVisible();
        }
        if (changed) {
            AlignLinkedGraphs();
            post_view_changed();
        }
    } else if (CanMoveCursor()) {
        PlaceCursorAt(point.x, point.y);
    }
}

BOOL CGraph::OnMouseWheel(UINT, short delta, CPoint point)
{
    if (update_pending(this) || message_queued(this, WM_MOUSEWHEEL))
        return TRUE;
    // Wheel messages carry screen coordinates, unlike the other mouse messages, and the view
    // expects client ones.
    ScreenToClient(&point);
    if (!CanZoom() || !view || !buffer)
        return TRUE;
    bool changed = false;
    {
        Guard guard(buffer->lock);
        // Only the sign of delta counts. The two factors are reciprocal, so one notch forward and
        // one back return to the same scale.
        changed = view->OnMouseWheel(point.x, point.y, delta > 0 ? 1.2 : 1.0 / 1.2, true, true);
        if (changed)
            DrawIfVisible();
    }
    if (changed) {
        AlignLinkedGraphs();
        post_view_changed();
    }
    return TRUE;
}

// ------------------------------------------------- display limits A and B

namespace
{

// The shift or the length of one channel's window record; null without.
float* limit_field(k7700::DataCellTypeParam& type, int ch, bool shift)
{
    // Channel 0 has the first window record; any other number gets the second, so callers narrow
    // ch to 0 or 1 beforehand.
    if (ch == 0)
        return shift ? type.GetWindowShift() : type.GetWindowLength();
    return shift ? type.GetWindow2Shift() : type.GetWindow2Length();
}

} // namespace

// Tells whether a limit still has room in the asked direction, with n the highest line of the
// second window and times in milliseconds. The shift may lie between -n and 2n sampling periods,
// the length between 1 and n. At a period of 1 ms and n = 1000 a shift can be raised below 2000
// and lowered above -1000, a length raised below 1000 and lowered above 1.
bool CGraph::LimitTest(int ch, bool shift, bool raise)
{
    if (!buffer)
        return false;
    Guard guard(buffer->lock);
    if (!buffer->hasRecord || !HasLimits() || graph_record_preview_active())
        return false;
    const k7700::ViewRange* second = GetSecondLineWindow();
    if (!second)
        return false;
    k7700::DataCellTypeParam type = Type();
    const double dtMs = 1000.0 * type.GetSamplingPeriod();
    const double n = second->highest;
    auto passes = [&](const float* value) {
        const double v = *value;
        if (shift)
            return raise ? v < 2.0 * dtMs * n : v > -dtMs * n;
        return raise ? v < dtMs * n : v > dtMs;
    };
    if (ch == 0 || ch == 1) {
        const float* value = limit_field(type, ch, shift);
        return value && passes(value);
    }
    // Another channel number means both channels together: both fields must exist, and one with
    // room left is enough.
    const float* first = limit_field(type, 0, shift);
    const float* other = limit_field(type, 1, shift);
    return first && other && (passes(first) || passes(other));
}

// Limit A is the window's shift and limit B its length, in the tests here and in the steps further
// down.
bool CGraph::CanRaiseLimitA(int ch)
{
    return LimitTest(ch, true, true);
}
bool CGraph::CanLowerLimitA(int ch)
{
    return LimitTest(ch, true, false);
}
bool CGraph::CanRaiseLimitB(int ch)
{
    return LimitTest(ch, false, true);
}
bool CGraph::CanLowerLimitB(int ch)
{
    return LimitTest(ch, false, false);
}

void CGraph::StepLimit(int step, int ch, bool shift, int direction)
{
    const SignalWindow* axisWindow = GetSecondAxisWindow();
    const k7700::ViewRange* second = GetSecondLineWindow();
    if (!buffer || !axisWindow || !second)
        return;
    Guard guard(buffer->lock);
    // For both channels the method calls itself once per channel while holding the guard, so the
    // buffer lock must allow the same thread to take it again.
    if (ch != 0 && ch != 1) {
        StepLimit(step, 0, shift, direction);
        StepLimit(step, 1, shift, direction);
        return;
    }
    // The change is made on a local parameter object and reaches the buffer through SetTypeParam
    // at the end; a missing field returns before that and leaves the buffer as it was.
    k7700::DataCellTypeParam copy = Type();
    float* value = limit_field(copy, ch, shift);
    if (!value)
        return;
    const double period = copy.GetSamplingPeriod();
    const int m = StepOver(*second, axisWindow, step);
    const int origin = shift && Header().proc20 != 0 ? static_cast<int>(Header().proc25) : 0;
    // The step is done in sample indices and converted back with the same period and origin, so
    // the new time falls on a sample. The origin matters for the shift alone and is 0 for a
    // length.
    const int index = k7700::index_from_time(*value, period, origin);
    int moved = index + direction * m;
    // A length stays between one sample and the highest line, checked at the end it moves towards.
    // From index 5, lowering by 8 gives -3 and is held at 1.
    if (!shift)
        moved = direction < 0 ? std::max(1, moved) : std::min(second->highest, moved);
    *value = static_cast<float>(k7700::time_from_index(moved, period, origin));
    buffer->SetTypeParam(copy, true);
}

void CGraph::LowerLimitA(int step, int ch)
{
    StepLimit(step, ch, true, -1);
}
void CGraph::RaiseLimitA(int step, int ch)
{
    StepLimit(step, ch, true, 1);
}
void CGraph::LowerLimitB(int step, int ch)
{
    StepLimit(step, ch, false, -1);
}
void CGraph::RaiseLimitB(int step, int ch)
{
    StepLimit(step, ch, false, 1);
}
