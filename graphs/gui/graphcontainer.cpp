/*
 * Manages the graphs of a measurement window: which exist, which are shown, where they sit and
 * which is selected. The list graphs owns them as raw pointers; shown holds a subset of the same
 * pointers, and selected is an index into shown. Creating, rebuilding or removing a measurement
 * goes through the GraphSets object and then SyncWithActualSet, which rebuilds shown or reloads
 * everything. A rebuild runs on into Relayout and RefreshAll, and RefreshDirtyGraphs later redraws
 * graphs whose buffers have changed. Two small adapters convert between FILETIME and 64-bit ticks
 * for the analyzer and the trend state.
 */
#include "graphs/gui/graphcontainer.h"

#include <algorithm>
#include <mutex>

#include "device/instrument/instrument.h"
#include "graphs/axis/trendtime.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphfactory.h"
#include "graphs/gui/graphheights.h"
#include "graphs/gui/historytimestate.h"
#include "graphs/gui/layerwnd.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"
#include "modules/analyzer/analyzer.h"
#include "platform/gui/wnddc.h"
#include "text/datetexts.h"
#include "text/langtexts.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/theme.h"

using k7700::DataBuffer;

// Takes a copy as plain integers, which can be compared and subtracted directly; later changes to
// the shared state do not reach it.
HistoryTicks HistoryTicks::Load()
{
    const TrendTimeState& t = TrendTimeState::Instance();
    HistoryTicks h;
    h.mode = t.mode;
    h.cursor = sys::filetime_to_u64(t.cursor);
    h.dataStart = sys::filetime_to_u64(t.dataStart);
    h.dataEnd = sys::filetime_to_u64(t.dataEnd);
    h.homeStart = sys::filetime_to_u64(t.homeStart);
    h.homeEnd = sys::filetime_to_u64(t.homeEnd);
    return h;
}

// Writes all six fields back, so a change made to the shared state since Load is overwritten even
// where this copy was not touched.
void HistoryTicks::Store() const
{
    TrendTimeState& t = TrendTimeState::Instance();
    t.mode = mode;
    t.cursor = sys::u64_to_filetime(cursor);
    t.dataStart = sys::u64_to_filetime(dataStart);
    t.dataEnd = sys::u64_to_filetime(dataEnd);
    t.homeStart = sys::u64_to_filetime(homeStart);
    t.homeEnd = sys::u64_to_filetime(homeEnd);
}

// ---------------------------------------------------------------------------
// AnalyzerGraphSets

std::vector<DataBuffer*>* AnalyzerGraphSets::ActualBuffers()
{
    return analyzer_.GetActualBuffers();
}

std::vector<DataBuffer*>* AnalyzerGraphSets::ReferenceBuffers()
{
    return analyzer_.GetReferenceBuffers();
}

void AnalyzerGraphSets::HistoryRange(uint64_t& first, uint64_t& last)
{
    // first and last are inputs too: a bound that the analyzer leaves alone comes back with the
    // caller's value.
    sys::FILETIME a = sys::u64_to_filetime(first), b = sys::u64_to_filetime(last);
    analyzer_.GetReferenceTimeRange(a, b);
    first = sys::filetime_to_u64(a);
    last = sys::filetime_to_u64(b);
}

void AnalyzerGraphSets::NextTime(uint64_t t, uint64_t& out)
{
    // Seeded from out, so the caller's value survives if no time is filled in. PrevTime works the
    // same way.
    sys::FILETIME found = sys::u64_to_filetime(out);
    analyzer_.GetReferenceNextTime(sys::u64_to_filetime(t), found);
    out = sys::filetime_to_u64(found);
}

void AnalyzerGraphSets::PrevTime(uint64_t t, uint64_t& out)
{
    sys::FILETIME found = sys::u64_to_filetime(out);
    analyzer_.GetReferencePrevTime(sys::u64_to_filetime(t), found);
    out = sys::filetime_to_u64(found);
}

void AnalyzerGraphSets::MarkBuffersAtTime(uint64_t t)
{
    analyzer_.MarkBuffersAtTime(sys::u64_to_filetime(t));
}

std::wstring AnalyzerGraphSets::ProjectDirectory()
{
    return std::wstring(analyzer_.GetProjectPath());
}

Json::Value AnalyzerGraphSets::LimitsDefinitions()
{
    return analyzer_.GetProjectExtra("limits");
}

void AnalyzerGraphSets::SwapCells(int32_t cellId, int32_t otherCellId)
{
    analyzer_.MoveBuffer(cellId, otherCellId);
}

void AnalyzerGraphSets::RemoveCell(int32_t cellId)
{
    analyzer_.RemoveBuffer(cellId);
}

DataBuffer* AnalyzerGraphSets::CreateCell(k7700::MeasDefinition& definition, int32_t afterCellId,
                                          const CString& name, const k7700::MeasOptions* options)
{
    return analyzer_.CreateBuffer(definition, afterCellId, name, options);
}

DataBuffer* AnalyzerGraphSets::ChangeCell(const k7700::DataCellTypeParam& record, int32_t cellId, bool rename)
{
    return analyzer_.ChangeBufferDefinition(record, cellId, rename);
}

// ---------------------------------------------------------------------------
// helpers

namespace
{

int32_t graph_id(const CGraph* graph)
{
    // 0 stands for no graph or no buffer, and AddGraph reads an afterId of 0 as "append".
    return graph != nullptr && graph->buffer != nullptr ? graph->buffer->GetItem().id : 0;
}

bool has_valid_data(CGraph* graph)
{
    if (graph == nullptr || graph->buffer == nullptr)
        return false;
    // The lock is released on return, so the answer describes only that moment.
    std::lock_guard guard(graph->buffer->GetLock());
    return graph->HasData();
}

} // namespace

// ---------------------------------------------------------------------------
// construction and the graph list

CGraphWnd::CGraphWnd(CWnd* owner, CMyStatusBar* statusBar_, GraphSets* sets_, const RECT& rect)
    : alarmTable(theme().graph.reference), sets(sets_), statusBar(statusBar_)
{
    // Kept as a function so that Heights reads the current values at each layout. Only the first
    // five entries are size classes for the stack.
    classHeights = [] {
        const std::array<int, 6>& all = GraphHeights();
        return std::array<int, 5>{all[0], all[1], all[2], all[3], all[4]};
    };
    // Create can deliver WM_SIZE before it returns, and OnSize runs through Relayout to
    // UpdateStatus and UpdateKeys even with no graphs, so formats and handlers have to exist by
    // then.
    BuildStatusFormats();
    BuildKeyHandlers();
    Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, owner, 1);
}

CGraphWnd::~CGraphWnd()
{
    DestroyPreview();
    // The graphs are deleted while this window still exists, since they were created as its
    // children.
    DeleteGraphs();
    DestroyWindow();
    // The arrow keys show their own pictures again.
    NormalKeyLegend().UpdateIcons();
    // The trend view goes with the window that showed it: the next window's
    // graphs show live data, not the records at a stored cursor.
    TrendTimeState& times = TrendTimeState::Instance();
    if (times.mode == kTrendHistory)
        times.mode = kTrendLive;
}

// Creates the graph for a buffer and puts it into graphs only; it does not appear in shown until
// RebuildShownList runs. Returns null when there is no buffer or the factory has no graph for the
// type.
CGraph* CGraphWnd::AddGraph(bool select, DataBuffer* buffer, bool views, int32_t afterId)
{
    if (buffer == nullptr)
        return nullptr;
    int type = 0, inner = 0;
    {
        // Guards only the reading of the type. currentType, when set, wins over the type stored in
        // the item.
        std::lock_guard guard(buffer->GetLock());
        const k7700::DataCellTypeParam& t =
            buffer->currentType != nullptr ? *buffer->currentType : buffer->GetItem().typeParam;
        type = t.dataType;
        inner = t.innerType;
    }
    std::unique_ptr<CGraph> made = CreateGraph(type, inner, views);
    if (!made)
        return nullptr;
    // From here graphs owns the object, and whoever takes it out of the list must delete it.
    CGraph* graph = made.release();
    graph->Create(this, buffer);
    // The old selection is cleared even when select is false, so a caller passing false has to
    // select a graph itself.
    if (CGraph* was = PeekSelectedGraph()) {
        was->SetSelected(false, Frame());
        current = was;
    }
    graph->SetSelected(select, Frame());
    // An afterId that is not found leaves the end position, so the graph is appended.
    auto at = graphs.end();
    if (afterId != 0)
        for (auto it = graphs.begin(); it != graphs.end(); ++it)
            if (graph_id(*it) == afterId)
                at = it + 1;
    graphs.insert(at, graph);
    HandRecordRange(graph, false);
    return graph;
}

void CGraphWnd::AddBufferGraph(DataBuffer* buffer)
{
    AddGraphsFromList({buffer});
}

void CGraphWnd::AddGraphsFromList(const std::vector<DataBuffer*>& buffers)
{
    // The new graphs are not in shown yet, so AddGraph cannot clear the flag of one added earlier
    // in this loop. RebuildShownList settles it by taking the last flagged graph as the selection.
    for (DataBuffer* b : buffers)
        AddGraph(true, b, false, 0);
    if (mode == kModePreview)
        AdvanceMode();
    CreatePreview();
    RebuildShownList();
}

void CGraphWnd::CreateMeasurement(k7700::MeasDefinition& definition, const CString& name,
                                  const k7700::MeasOptions* options)
{
    if (sets == nullptr)
        return;
    // Read before anything changes: it gives the place for the new cell and is also the selection
    // to return to if creation fails.
    const int32_t selectedId = GetSelectedId();
    DataBuffer* made = sets->CreateCell(definition, selectedId, name, options);
    if (made != nullptr)
        AddGraph(true, made, false, selectedId);
    SyncWithActualSet(made != nullptr ? made->GetItem().id : selectedId);
    if (mode == kModePreview)
        AdvanceMode();
}

// Replaces one graph after its measurement definition changes, keeping its place in the list and
// making it the selected one. An unknown id changes nothing.
void CGraphWnd::RecreateGraph(int32_t id, const k7700::DataCellTypeParam& record, bool rename)
{
    if (sets == nullptr)
        return;
    const auto old =
        std::find_if(graphs.begin(), graphs.end(), [id](CGraph* g) { return graph_id(g) == id; });
    if (old == graphs.end())
        return;
    // The old graph goes before its buffer does.
    const auto place = old - graphs.begin();
    // shown still points to the graph about to be deleted. Emptying it also makes
    // PeekSelectedGraph return null, so the AddGraph call below does not touch the old object.
    shown.clear();
    if (current == *old)
        current = nullptr;
    delete *old;
    // Erasing invalidates the iterator, which is why the place was saved as an index.
    graphs.erase(old);
    DataBuffer* rebuilt = sets->ChangeCell(record, id, rename);
    CGraph* graph = rebuilt != nullptr ? AddGraph(false, rebuilt, false, 0) : nullptr;
    if (graph == nullptr) {
        // Without a new graph the list is one short, so the sync compares it with the set and
        // reloads where they differ.
        SyncWithActualSet(id);
        return;
    }
    // AddGraph appended the graph, so it is moved back. With A, B, C and B rebuilt, the list is A,
    // C, B and place is 1, which gives A, B, C again.
    std::erase(graphs, graph);
    graphs.insert(graphs.begin() + place, graph);
    for (CGraph* g : graphs)
        if (g != graph)
            g->SetSelected(false, Frame());
    graph->SetSelected(true, Frame());
    SyncWithActualSet(graph_id(graph));
}

void CGraphWnd::RemoveSelectedGraph()
{
    CGraph* gone = PeekSelectedGraph();
    if (gone == nullptr)
        return;
    int32_t newId = 0;
    // Prefers the graph below, then the one above. With three shown and index 2 selected, 3 < 3
    // fails and index 1 is taken; a lone graph leaves null and newId 0.
    CGraph* next = selected + 1 < static_cast<int>(shown.size()) ? shown[static_cast<size_t>(selected) + 1]
                   : selected > 0                                ? shown[static_cast<size_t>(selected) - 1]
                                                                 : nullptr;
    if (next != nullptr) {
        // Must be flagged before shown is emptied, because RebuildShownList finds the selection
        // again by this flag.
        next->SetSelected(true, Frame());
        newId = graph_id(next);
    }
    const int32_t goneId = graph_id(gone);
    shown.clear();
    if (current == gone)
        current = nullptr;
    std::erase(graphs, gone);
    // Deleted before RemoveCell, so the graph never outlives the buffer it points to.
    delete gone;
    if (sets != nullptr)
        sets->RemoveCell(goneId);
    SyncWithActualSet(newId);
    if (mode == kModePreview)
        AdvanceMode();
}

// Compares the graphs with the actual set by buffer pointer and order. A match needs only a new
// shown list; a difference, or a missing set, reloads all graphs and selects selectId.
void CGraphWnd::SyncWithActualSet(int32_t selectId)
{
    shown.clear();
    if (sets != nullptr) {
        const std::vector<DataBuffer*>* actual = sets->ActualBuffers();
        bool same = actual != nullptr && actual->size() == graphs.size();
        for (size_t i = 0; same && i < graphs.size(); ++i)
            same = (*actual)[i] == graphs[i]->buffer;
        if (!same) {
            LoadActualGraphs(selectId, singleView);
            return;
        }
    }
    RebuildShownList();
}

void CGraphWnd::DeleteGraphs()
{
    for (CGraph* g : graphs)
        delete g;
    graphs.clear();
    shown.clear();
    current = nullptr;
    selected = 0;
    // -1 means no page has been laid out; LayoutStacked then starts from the first graph.
    firstVisible = lastVisible = -1;
    singleView = false;
    if (statusBar != nullptr) {
        statusBar->SetText(CString(), 0, CMyStatusBar::kRight);
        statusBar->SetText(CString(), 1, CMyStatusBar::kRight);
    }
    // No graph to name the side keys for.
    ShowBtnLabels(false);
}

CGraph* CGraphWnd::FindGraphById(int32_t id) const
{
    for (CGraph* g : graphs)
        if (graph_id(g) == id)
            return g;
    return nullptr;
}

int CGraphWnd::CollectGraphsWithFlag(std::vector<CGraph*>& list) const
{
    // Appends to list without clearing it. The return value is the size of the whole graph list.
    for (CGraph* g : graphs)
        if (g->buffer != nullptr && g->buffer->GetItem().active != 0)
            list.push_back(g);
    return static_cast<int>(graphs.size());
}

void CGraphWnd::RebuildShownList()
{
    shown.clear();
    for (CGraph* g : graphs) {
        if (g->noPreviewRecord) {
            g->Hide(0);
            // The selection moves to the last graph shown before the hidden one. If there is none
            // this gives -1, which the clamp below turns into 0.
            if (g->selected)
                selected = static_cast<int>(shown.size()) - 1;
            g->SetSelected(false, Frame());
            continue;
        }
        if (g->selected)
            selected = static_cast<int>(shown.size());
        shown.push_back(g);
    }
    // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs a lower
    // bound that is not above the upper one.
    selected = std::clamp(selected, 0, std::max(0, static_cast<int>(shown.size()) - 1));
    for (CGraph* g : shown) {
        // Links are rebuilt from nothing, so each shown graph knows all the others exactly once
        // and none that have left the list.
        g->ClearLinks();
        for (CGraph* other : shown)
            if (other != g)
                g->LinkGraph(other);
    }
    Relayout();
}

std::array<int, 5> CGraphWnd::Heights() const
{
    return classHeights ? classHeights() : std::array<int, 5>{};
}

void CGraphWnd::Relayout()
{
    if (shown.empty()) {
        UpdateStatus();
        UpdateKeys();
        return;
    }
    // The graphs share the height below this line.
    const int top = PreviewTop();
    if (singleView || shown.size() == 1)
        LayoutSingle(top);
    else
        LayoutStacked(top);
    ReCheckMode();
    RefreshAll(false);
}

void CGraphWnd::LayoutSingle(int top)
{
    for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
        CGraph* g = shown[static_cast<size_t>(i)];
        if (i == selected) {
            g->ShowAt(RECT{0, top, width, height}, i);
            g->SetSelected(true, Frame());
        } else {
            g->Hide(i);
            g->SetSelected(false, Frame());
        }
    }
    UpdateStatus();
}

// Picks a run of neighbouring graphs that fits the height and contains the selected one, shares
// the leftover pixels among them and hides the rest. It first fills downwards from the old top
// graph, and fills upwards from the selected graph if that run did not reach it. Heights depend on
// each graph's size class.
void CGraphWnd::LayoutStacked(int top)
{
    UpdateStatus();
    std::array<int, 5> h = Heights();
    const int count = static_cast<int>(shown.size());
    const int avail = height - top;
    auto classOf = [&](int i) { return std::clamp(shown[static_cast<size_t>(i)]->sizeClass, 0, 4); };
    int zeroCount = 0, midCount = 0, fourCount = 0;
    auto countClass = [&](int c) {
        if (c == 0)
            ++zeroCount;
        else if (c == 4)
            ++fourCount;
        else
            ++midCount;
    };

    const int firstKnown = firstVisible >= 0 && firstVisible < count ? firstVisible : 0;
    // Keeps the page where it was, unless the selection lies above it.
    const int start = std::min(selected, firstKnown);
    int rest = avail;
    int last = start - 1;
    for (int i = start; i < count; ++i) {
        const int need = h[static_cast<size_t>(classOf(i))];
        // Ends at the first graph that does not fit, even if a smaller one further on would, so
        // the run has no gaps.
        if (rest < need)
            break;
        rest -= need;
        countClass(classOf(i));
        last = i;
    }
    int first = start;
    // The selection lies below the page, so it becomes the bottom graph. With 250 pixels, heights
    // of 100 and index 3 selected, the first pass takes 0 and 1; this one takes 3 and 2 and leaves
    // 50.
    if (selected > last) {
        zeroCount = midCount = fourCount = 0;
        rest = avail;
        last = selected;
        // If not even the selected graph fits, first stays above last, and the run is empty.
        first = selected + 1;
        for (int j = selected; j >= 0; --j) {
            const int need = h[static_cast<size_t>(classOf(j))];
            if (rest < need)
                break;
            rest -= need;
            countClass(classOf(j));
            first = j;
        }
    }
    int spare = 0;
    // Classes 1 to 3 take the leftover height if any are on the page, otherwise class 0, otherwise
    // class 4. With 50 left and two such graphs, each grows from 100 to 125.
    if (midCount > 0) {
        for (int c = 1; c <= 3; ++c)
            h[static_cast<size_t>(c)] += rest / midCount;
        spare = rest % midCount;
    } else if (zeroCount > 0) {
        h[0] += rest / zeroCount;
        spare = rest % zeroCount;
    } else if (fourCount > 0) {
        h[4] += rest / fourCount;
        spare = rest % fourCount;
    }
    for (int i = 0; i < first && i < count; ++i)
        shown[static_cast<size_t>(i)]->Hide(i);
    int y = top;
    for (int i = first; i <= last; ++i) {
        int bottom = height;
        if (i != last) {
            bottom = y + h[static_cast<size_t>(classOf(i))];
            // The division's remainder goes out one pixel at a time from the top: 7 pixels over
            // three graphs add 2 each, and the first gets 1 more. The last graph always ends at
            // the window's bottom.
            if (spare > 0) {
                ++bottom;
                --spare;
            }
        }
        CGraph* g = shown[static_cast<size_t>(i)];
        g->ShowAt(RECT{0, y, width, bottom}, i);
        g->SetSelected(i == selected, Frame());
        y = bottom;
    }
    for (int i = std::max(last + 1, 0); i < count; ++i)
        if (i < first || i > last)
            shown[static_cast<size_t>(i)]->Hide(i);
    // The next layout starts from this range, and SelectGraph uses it to tell whether a new page
    // is needed.
    firstVisible = first;
    lastVisible = last;
}

// ---------------------------------------------------------------------------
// selection

CGraph* CGraphWnd::PeekSelectedGraph() const
{
    if (selected < 0 || selected >= static_cast<int>(shown.size()))
        return nullptr;
    CGraph* g = shown[static_cast<size_t>(selected)];
    // The index alone is not enough: a graph without its flag counts as no selection.
    return g->selected ? g : nullptr;
}

CGraph* CGraphWnd::GetSelectedGraph()
{
    // Unlike PeekSelectedGraph, this also stores the result in current, null included.
    current = PeekSelectedGraph();
    return current;
}

int CGraphWnd::GetSelectedIndex() const
{
    return PeekSelectedGraph() != nullptr ? selected : -1;
}

int32_t CGraphWnd::GetSelectedId() const
{
    return graph_id(PeekSelectedGraph());
}

DataBuffer* CGraphWnd::GetSelectedBuffer() const
{
    CGraph* g = PeekSelectedGraph();
    return g != nullptr ? g->buffer : nullptr;
}

bool CGraphWnd::CanMoveGraphPosition() const
{
    return shown.size() >= 2 && !positionLocked;
}

bool CGraphWnd::SelectGraph(int index)
{
    if (shown.empty())
        return false;
    // Out-of-range indexes go to the nearest end, so a caller may step past the list without
    // checking.
    index = std::clamp(index, 0, static_cast<int>(shown.size()) - 1);
    if (CGraph* was = PeekSelectedGraph())
        was->SetSelected(false, Frame());
    selected = index;
    shown[static_cast<size_t>(index)]->SetSelected(true, Frame());
    // A full layout is needed only when the graph is off the page or fills the window alone.
    // Otherwise changing the two flags is enough.
    if (index < firstVisible || index > lastVisible || singleView) {
        Relayout();
    } else {
        UpdateKeys();
        UpdateStatus();
    }
    UpdateHistoryStatus();
    return true;
}

bool CGraphWnd::SelectGraphById(int32_t id)
{
    for (size_t i = 0; i < shown.size(); ++i)
        if (graph_id(shown[i]) == id)
            return SelectGraph(static_cast<int>(i));
    return false;
}

void CGraphWnd::MoveGraphPosition(int index)
{
    CGraph* moving = PeekSelectedGraph();
    if (positionLocked || moving == nullptr || index < 0 || index >= static_cast<int>(shown.size()))
        return;
    CGraph* other = shown[static_cast<size_t>(index)];
    // Looked up again in graphs because positions there can differ from those in shown, which
    // leaves out the hidden graphs.
    const auto a = std::find(graphs.begin(), graphs.end(), moving);
    const auto b = std::find(graphs.begin(), graphs.end(), other);
    if (a == graphs.end() || b == graphs.end())
        return;
    // The set has to follow the new order too, or the next SyncWithActualSet would see a
    // difference and reload all graphs.
    if (sets != nullptr)
        sets->SwapCells(graph_id(moving), graph_id(other));
    std::iter_swap(a, b);
    std::swap(shown[static_cast<size_t>(selected)], shown[static_cast<size_t>(index)]);
    selected = index;
    Relayout();
}

bool CGraphWnd::ToggleShowAll()
{
    if (mode == kModePreview || shown.size() < 2)
        return false;
    if (singleView) {
        singleView = false;
    } else {
        singleView = true;
        CGraph* g = PeekSelectedGraph();
        // Going to the single view also switches from graph to zoom mode, if keepMode is set or
        // the selected graph has data and can zoom. Relayout clears keepMode, so it has to be read
        // before that.
        if (mode == kModeGraph && (keepMode || (g != nullptr && has_valid_data(g) && g->CanZoom()))) {
            mode = kModeZoom;
            FixSubMode();
        }
    }
    Relayout();
    UpdateKeyLegend();
    return false;
}

void CGraphWnd::SetFrameFlag(bool on)
{
    if (on == frameOn)
        return;
    frameOn = on;
    for (CGraph* g : shown)
        if (g->selected) {
            // Already selected; the call is repeated only to pass on the new frame setting.
            g->SetSelected(true, Frame());
            g->Refresh();
        }
    if (mode == kModePreview && preview != nullptr)
        preview->SetMode(true, on);
}

void CGraphWnd::RefreshAll(bool resetTexts)
{
    keepMode = false;
    BuildStatusFormats();
    UpdateStatus();
    UpdateHistoryStatus();
    for (CGraph* g : shown) {
        if (resetTexts)
            g->reasonText.Empty();
        g->Refresh();
    }
    // The keys may depend on data that is not there yet, so RefreshDirtyGraphs updates them once
    // the selected graph has some.
    keysPending = true;
    if (preview != nullptr)
        preview->Refresh();
}

void CGraphWnd::RefreshDirtyGraphs()
{
    if (shown.empty())
        return;
    const int count = static_cast<int>(shown.size());
    // Only graphs on screen are looked at: the selected one in single view, otherwise the visible
    // range, with its -1 start raised to 0.
    int from = selected, to = selected;
    if (!singleView && count > 1) {
        from = std::max(0, firstVisible);
        to = std::min(lastVisible, count - 1);
    }
    for (int i = from; i <= to && i < count; ++i) {
        CGraph* g = shown[static_cast<size_t>(i)];
        if (g->buffer == nullptr)
            continue;
        // Held from the test of changed until its reset, so a writer using the same lock cannot
        // set the flag in between and have it lost.
        std::lock_guard guard(g->buffer->GetLock());
        if (g->buffer->changed) {
            g->Recompute();
            // An invisible graph keeps its flag and is therefore drawn on a later pass.
            if (g->visible) {
                g->DrawAll();
                g->buffer->changed = 0;
                g->InvalidateRect(nullptr, FALSE);
            }
        } else if (g->buffer->longRecord && g->durationLabel.SetValue(g->buffer->elapsedSeconds) &&
                   g->visible) {
            // Only the running time has changed, so just the title strip is cleared and redrawn,
            // not the curves.
            g->memDC.FillRect(&g->titleRect, &theme().graph.backgroundBrush);
            g->DrawTitle();
            g->InvalidateRect(&g->titleRect, FALSE);
        }
    }
    // Runs after the loop has released its locks, since has_valid_data takes the buffer's lock
    // itself.
    if (keysPending && has_valid_data(PeekSelectedGraph())) {
        keysPending = false;
        keepMode = false;
        UpdateKeys();
    }
    if (preview != nullptr)
        preview->Update();
}

// ---------------------------------------------------------------------------
// window messages

LRESULT CGraphWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GRAPH_CLICKED:
        SelectGraph(static_cast<int>(lParam));
        return 0;
    case WM_GRAPH_DBLCLK:
        ToggleShowAll();
        return 0;
    case kMsgRecordPicked: {
        TrendTimeState& state = TrendTimeState::Instance();
        // Picking the record already under the cursor does not reload the page.
        if (sys::filetime_to_u64(pickedTime) != sys::filetime_to_u64(state.cursor)) {
            state.cursor = pickedTime;
            UpdateHistoryPage(false);
        }
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CGraphWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT r{0, 0, width, height};
    dc.FillRect(&r, shown.empty() ? theme().Brush(34) : &theme().graph.backgroundBrush);
}

void CGraphWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    width = cx;
    height = cy;
    // A window without area stores its size but skips the layout, which would find room for no
    // graph.
    if (cx > 0 && cy > 0) {
        CreatePreview();
        Relayout();
    }
}

// ---------------------------------------------------------------------------
// status texts

void CGraphWnd::BuildStatusFormats()
{
    statusFormat = CString(lang::Analyzer::Graph().c_str()) + L" %d / %d";
    // Extends the first format, so both take the same two numbers in the same order; UpdateStatus
    // relies on that.
    statusFormatSingle = statusFormat + L" " + CString(lang::Analyzer::Maximalized().c_str());
}

void CGraphWnd::UpdateStatus()
{
    if (statusBar == nullptr)
        return;
    CString text;
    // Preview mode comes first, so its text shows even when graphs exist. Otherwise index 1 of 5
    // graphs reads "2 / 5" after the label.
    if (mode == kModePreview)
        text = lang::SignalSource::Record().c_str();
    else if (!shown.empty())
        text.Format(singleView ? statusFormatSingle.GetString() : statusFormat.GetString(), selected + 1,
                    static_cast<int>(shown.size()));
    else
        text = lang::Analyzer::NoMeasurement().c_str();
    statusBar->SetText(text, 0, CMyStatusBar::kRight);
}

std::unique_ptr<k7700::LimitsChecker> CGraphWnd::CreateLimitsChecker(int32_t itemId,
                                                                     const k7700::DataCellTypeParam& record)
{
    if (sets == nullptr)
        return std::make_unique<k7700::LimitsCheckerNone>();
    const std::vector<uint8_t> channels = record.GetAcChannels();
    // The first AC channel alone decides the machine; a record without one is passed on with a
    // null machine.
    const k7700::MachineClass* machine =
        channels.empty() ? nullptr : GlobalInstrument().GetChannelMachine(channels.front());
    return k7700::CreateLimitsCheckerFromLimits(sets->LimitsDefinitions(), itemId, record, machine,
                                                alarmTable);
}
