// History navigation of the graph container: the live set, the stored set
// with its time cursor, the page keys that step the cursor through the
// stored records, and the removal of the newest stored record.

#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/historytimestate.h"

#include <mutex>

#include "core/base/datatype.h"
#include "files/runupglobals.h"
#include "graphs/axis/trendtime.h"
#include "graphs/gui/graphspectrumviews.h"
#include "graphs/gui/graphstatic.h"
#include "model/buffer/databuffer.h"
#include "platform/sys/wintime.h"
#include "text/datetexts.h"
#include "ui/widgets/mystatusbar.h"

using k7700::DataBuffer;

// Replaces the graphs by the live set. The tick state is loaded, changed in its mode alone and
// stored back, so the stored range and cursor survive the switch.
void CGraphWnd::LoadActualGraphs(int32_t selectId, bool single)
{
    DeleteGraphs();
    HistoryTicks t = HistoryTicks::Load();
    t.mode = 0;
    t.Store();
    singleView = single;
    if (sets != nullptr)
        if (std::vector<DataBuffer*>* actual = sets->ActualBuffers())
            for (DataBuffer* b : *actual)
                AddGraph(b->GetItem().id == selectId, b, false, 0);
    CreatePreview();
    RebuildShownList();
    // Cleared here because UpdateHistoryStatus returns early outside mode 1 and would leave the
    // old cursor time standing.
    if (statusBar != nullptr)
        statusBar->SetText(CString(), 1, CMyStatusBar::kRight);
}

void CGraphWnd::ReloadActualGraphs()
{
    // The selected id is read as an argument, before LoadActualGraphs deletes the graphs it comes
    // from.
    LoadActualGraphs(GetSelectedId(), singleView);
}

void CGraphWnd::LoadHistoryGraphs(int32_t selectId, bool single)
{
    // Returns before anything is deleted, so without sets the present graphs stay.
    if (sets == nullptr)
        return;
    DeleteGraphs();
    HistoryTicks t = HistoryTicks::Load();
    t.mode = 1;
    singleView = single;
    // Start above end stands for "no stored records"; HandRecordRange and UpdateHistoryStatus test
    // for it.
    t.dataStart = UINT64_MAX;
    t.dataEnd = 0;
    sets->HistoryRange(t.dataStart, t.dataEnd);
    t.cursor = t.dataEnd;
    t.homeStart = t.dataStart;
    t.homeEnd = t.dataEnd;
    // Must be stored before the calls below, which load their own copy of the state.
    t.Store();
    DestroyPreview();
    if (std::vector<DataBuffer*>* stored = sets->ReferenceBuffers())
        for (DataBuffer* b : *stored)
            AddGraph(b->GetItem().id == selectId, b, true, 0);
    HandRecordRange(nullptr, true);
    UpdateHistoryPage(true);
    // The cursor was just put at dataEnd, so the range test holds only when the records span more
    // than one moment; keepMode skips that test.
    if (mode != kModePage &&
        (keepMode || (PeekSelectedGraph() != nullptr && (t.cursor > t.dataStart || t.cursor < t.dataEnd)))) {
        mode = kModePage;
        FixSubMode();
        UpdateKeyLegend();
    }
}

void CGraphWnd::ReloadHistoryGraphs()
{
    LoadHistoryGraphs(GetSelectedId(), singleView);
}

void CGraphWnd::UpdateHistoryPage(bool force)
{
    bool changed = force;
    // The call stands left of the || so that every graph moves to the new record, even once one
    // has reported a change.
    for (CGraph* g : graphs)
        changed = g->ShowPreviewRecord(true) || changed;
    if (changed)
        RebuildShownList();
    UpdateHistoryStatus();
}

// Turns a key's step count into a share of the stored range, growing as the count rises. Over one
// hour, 36,000,000,000 ticks, step 30 gives 1/800 or 4.5 seconds, and step 60 gives 1/25 or 144
// seconds.
int64_t CGraphWnd::PageSpan(int step) const
{
    const HistoryTicks t = HistoryTicks::Load();
    const int64_t d = step < 25   ? 1600
                      : step < 35 ? 800
                      : step < 40 ? 400
                      : step < 45 ? 200
                      : step < 50 ? 100
                      : step < 55 ? 50
                                  : 25;
    // An empty range yields 0: UINT64_MAX turns into -1, the difference is 1, and the division
    // drops it.
    return (static_cast<int64_t>(t.dataEnd) - static_cast<int64_t>(t.dataStart)) / d;
}

// Moves the time cursor one step and returns whether it moved. The selected graph's buffer decides
// the new time; without one, the target is clamped to the stored range and the sets look up a
// record time.
bool CGraphWnd::StepHistory(int step, bool forward)
{
    HistoryTicks t = HistoryTicks::Load();
    // Below step 16 the span is 0, so a time search starts at the cursor itself.
    const int64_t span = step < 16 ? 0 : PageSpan(step);
    const uint64_t target =
        forward ? t.cursor + static_cast<uint64_t>(span) : t.cursor - static_cast<uint64_t>(span);
    // Preset to the end of the range in the step's direction, the value that stands if no lookup
    // changes it.
    uint64_t result = forward ? t.dataEnd : t.dataStart;
    if (CGraph* g = PeekSelectedGraph(); g != nullptr && g->buffer != nullptr) {
        // A trend graph steps step / 10 + 1 of the points it drew; other
        // graphs, or a trend without a point that far, take the buffer's
        // own record search.
        sys::FILETIME found = sys::u64_to_filetime(result);
        // Step 25 asks for 3 drawn points. The buffer lock covers this attempt only and is
        // released before the buffer's own search runs.
        bool stepped = false;
        if (auto* trend = dynamic_cast<CGraphStatic*>(g)) {
            std::lock_guard guard(g->buffer->GetLock());
            stepped = trend->StepDrawnPoints(step / 10 + 1, forward, found);
        }
        if (!stepped) {
            if (forward)
                g->buffer->StepForward(sys::u64_to_filetime(target), found, 0);
            else
                g->buffer->StepBackward(sys::u64_to_filetime(target), found, 0);
        }
        result = sys::filetime_to_u64(found);
    } else if (forward) {
        if (target >= t.dataEnd)
            result = t.dataEnd;
        else if (target < t.dataStart)
            result = t.dataStart;
        else if (sets != nullptr)
            sets->NextTime(target, result);
    } else {
        if (target > t.dataEnd)
            result = t.dataEnd;
        else if (target <= t.dataStart)
            result = t.dataStart;
        else if (sets != nullptr)
            sets->PrevTime(target, result);
    }
    // At the end of the range nothing is stored or redrawn, and the caller gets false.
    if (result == t.cursor)
        return false;
    t.cursor = result;
    // Stored first, since UpdateHistoryStatus loads the cursor again.
    t.Store();
    UpdateHistoryPage(false);
    return true;
}

bool CGraphWnd::PageForward(int step)
{
    return StepHistory(step, true);
}

bool CGraphWnd::PageBack(int step)
{
    return StepHistory(step, false);
}

void CGraphWnd::ResetLiveTrend()
{
    TrendTimeState::Instance().ResetLiveWindow(GlobalRunupSettings().onlineTrendMinutes);
    for (CGraph* g : shown) {
        if (g->buffer == nullptr)
            continue;
        // Locks one buffer at a time, for its own rebuild only.
        std::lock_guard guard(g->buffer->GetLock());
        g->buffer->CreateTrend(10000, 25000, false);
    }
}

// Removes the record at the end of the stored range from each graph's buffer, then reads the range
// anew and refreshes the page.
void CGraphWnd::DeleteNewestHistoryRecord()
{
    HistoryTicks t = HistoryTicks::Load();
    // Kept apart because t.dataEnd may be reset below, before the removal and the marking use this
    // time.
    const uint64_t end = t.dataEnd;
    // A cursor on an older record stays put; one on the newest moves to the record before it, or
    // to 0 if that was the sole one.
    if (t.cursor == t.dataEnd) {
        if (t.cursor > t.dataStart) {
            uint64_t previous = t.dataStart;
            if (sets != nullptr)
                sets->PrevTime(t.cursor, previous);
            t.cursor = previous;
        } else {
            t.cursor = 0;
            t.dataStart = UINT64_MAX;
            t.dataEnd = 0;
        }
    }
    const std::wstring project = sets != nullptr ? sets->ProjectDirectory() : std::wstring();
    for (CGraph* g : graphs)
        if (g->buffer != nullptr)
            g->buffer->RemoveLastRecord(sys::u64_to_filetime(end), project);
    if (sets != nullptr) {
        sets->MarkBuffersAtTime(end);
        t.dataStart = UINT64_MAX;
        t.dataEnd = 0;
        sets->HistoryRange(t.dataStart, t.dataEnd);
    }
    // The home range follows the shortened range.
    t.homeStart = t.dataStart;
    t.homeEnd = t.dataEnd;
    t.Store();
    HandRecordRange(nullptr, true);
    UpdateHistoryPage(true);
}

// A null graph addresses all graphs. Spectrum views get the range, as zero times when the mode is
// not history or no records exist; with reloaded set, each addressed graph is also notified.
void CGraphWnd::HandRecordRange(CGraph* graph, bool reloaded)
{
    const HistoryTicks t = HistoryTicks::Load();
    sys::FILETIME start{}, end{};
    if (t.mode == kTrendHistory && t.dataStart <= t.dataEnd) {
        start = sys::u64_to_filetime(t.dataStart);
        end = sys::u64_to_filetime(t.dataEnd);
    }
    for (CGraph* g : graphs) {
        if (graph != nullptr && g != graph)
            continue;
        if (auto* views = dynamic_cast<CGraphSpectrumViews*>(g))
            views->SetGlobalTimeRange(start, end);
        if (reloaded)
            g->OnDataRangeReloaded();
    }
}

void CGraphWnd::UpdateHistoryStatus()
{
    const HistoryTicks t = HistoryTicks::Load();
    if (t.mode != 1 || statusBar == nullptr)
        return;
    // Stays empty for an empty range, which wipes the previous text.
    CString text;
    if (t.dataStart <= t.dataEnd) {
        if (TrendTimeState::Instance().elapsedAxis) {
            // The cursor's time into the stored trend, as the trend axes
            // label it.
            const int64_t span = static_cast<int64_t>(t.cursor - t.dataStart);
            text = DurationHmsMsText(&span);
        } else {
            sys::SYSTEMTIME st{};
            sys::FileTimeToSystemTime(sys::u64_to_filetime(t.cursor), st);
            text = DateTimeText(&st);
        }
        if (CGraph* g = PeekSelectedGraph(); g != nullptr && g->buffer != nullptr) {
            DataBuffer& b = *g->buffer;
            // Held over both selecting and reading back, so index and record count belong
            // together.
            std::lock_guard guard(b.GetLock());
            int32_t index = -1, before = -1, after = -1;
            b.SelectRecordAt(sys::u64_to_filetime(t.cursor));
            // The index counts from 0: index 4 of 20 records shows as (5/20). Without a valid
            // index the time stands alone.
            if (b.GetSelection(index, before, after) && index >= 0) {
                CString count;
                count.Format(L" (%d/%d)", index + 1, static_cast<int>(b.GetRecordCount()));
                text += count;
            }
        }
    }
    statusBar->SetText(text, 1, CMyStatusBar::kRight);
}
