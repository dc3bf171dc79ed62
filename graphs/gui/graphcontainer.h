#pragma once
// The graph container of a page: one graph per measured-data buffer,
// stacked from top to bottom or the selected one alone, one of them
// selected. It makes the graphs through the graph factory, lays them out by
// their size classes, maps the arrow keys by its arrow-key mode to the
// selected graph's guarded actions, writes the page's status texts and the
// key legend, and switches between the live set of the analyser and the
// stored history, whose time cursor the page keys step.
//
// All of it runs on the user-interface thread; the measuring side writes
// the buffers, and the container takes each buffer's lock around the
// recompute and drawing of its graph.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "modules/conditions/limitschecker.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/ftion.h"

namespace k7700
{
class DataBuffer;
struct DataCellTypeParam;
struct MeasDefinition;
struct MeasOptions;
} // namespace k7700
class Analyzer;
class CGraph;
class CMyStatusBar;
class LayerWndRecPreview;

// What the container asks of the model that owns the page's sets: the live
// (actual) and the stored (reference) buffers, the stored records over
// time, and the changes of the set. AnalyzerGraphSets serves it from the
// analyser.
class GraphSets
{
  public:
    virtual ~GraphSets() = default;
    virtual std::vector<k7700::DataBuffer*>* ActualBuffers() = 0;
    virtual std::vector<k7700::DataBuffer*>* ReferenceBuffers() = 0;
    // FILETIME ticks; first is left all bits set and last 0 without records.
    virtual void HistoryRange(uint64_t& first, uint64_t& last) = 0;
    // The first stored record time after t / the last before t; out is left
    // unchanged when there is none.
    virtual void NextTime(uint64_t t, uint64_t& out) = 0;
    virtual void PrevTime(uint64_t t, uint64_t& out) = 0;
    virtual void MarkBuffersAtTime(uint64_t t) = 0;
    virtual std::wstring ProjectDirectory() = 0;
    virtual void SwapCells(int32_t cellId, int32_t otherCellId) = 0;
    virtual void RemoveCell(int32_t cellId) = 0;
    // A new cell of the definition behind the cell afterCellId (0: at the
    // end); its buffer, or null when none was made.
    virtual k7700::DataBuffer* CreateCell(k7700::MeasDefinition& /*definition*/, int32_t /*afterCellId*/,
                                          const CString& /*name*/, const k7700::MeasOptions* /*options*/)
    {
        return nullptr;
    }
    // The cell takes the type record; its new buffer (the old one is gone),
    // or null when the cell could not be made again.
    virtual k7700::DataBuffer* ChangeCell(const k7700::DataCellTypeParam& /*record*/, int32_t /*cellId*/,
                                          bool /*rename*/)
    {
        return nullptr;
    }
    // The project's limits: the limits of each item under its id, and the
    // alarm list as "alarms"; a null value without a project.
    virtual Json::Value LimitsDefinitions() { return Json::Value(); }
    // The sets are a route's: value graphs show the previous value.
    virtual bool InRouteModule() { return false; }
    // The analyser measures with the run-up checker: value graphs may show
    // their trend in place of the current value.
    virtual bool UsesRunupChecker() { return false; }
};

class AnalyzerGraphSets : public GraphSets
{
  public:
    explicit AnalyzerGraphSets(Analyzer& analyzer) : analyzer_(analyzer) {}
    std::vector<k7700::DataBuffer*>* ActualBuffers() override;
    std::vector<k7700::DataBuffer*>* ReferenceBuffers() override;
    void HistoryRange(uint64_t& first, uint64_t& last) override;
    void NextTime(uint64_t t, uint64_t& out) override;
    void PrevTime(uint64_t t, uint64_t& out) override;
    void MarkBuffersAtTime(uint64_t t) override;
    std::wstring ProjectDirectory() override;
    void SwapCells(int32_t cellId, int32_t otherCellId) override;
    void RemoveCell(int32_t cellId) override;
    k7700::DataBuffer* CreateCell(k7700::MeasDefinition& definition, int32_t afterCellId, const CString& name,
                                  const k7700::MeasOptions* options) override;
    k7700::DataBuffer* ChangeCell(const k7700::DataCellTypeParam& record, int32_t cellId,
                                  bool rename) override;
    Json::Value LimitsDefinitions() override;

  private:
    Analyzer& analyzer_;
};

// The arrow-key modes.
enum GraphKeyMode : int {
    kModeNone = 0,
    kModeGraph = 1,   // select or position a graph
    kModeZoom = 2,    // X, Y, Z
    kModeMove = 3,    // X, Y, Z
    kModePage = 4,    // the history cursor
    kModeSegment = 5, // the analysed segment
    kModeLimitA = 6,  // window shift of channel 1, 2 or both
    kModeLimitB = 7,  // window length
    kModePreview = 8, // the record preview's keys
};

class CGraphWnd : public CWnd
{
  public:
    // Creates the child window (control id 1) in the owner. sets and
    // statusBar may be null (a page without analyser or status bar).
    CGraphWnd(CWnd* owner, CMyStatusBar* statusBar, GraphSets* sets, const RECT& rect);
    ~CGraphWnd() override;

    // The sets' answer; false without sets.
    bool UsesRunupChecker() const { return sets != nullptr && sets->UsesRunupChecker(); }

    // ---- the graph list
    CGraph* AddGraph(bool select, k7700::DataBuffer* buffer, bool views, int32_t afterId);
    void AddBufferGraph(k7700::DataBuffer* buffer);
    void AddGraphsFromList(const std::vector<k7700::DataBuffer*>& buffers);
    // A new cell behind the selected graph, with its graph selected.
    void CreateMeasurement(k7700::MeasDefinition& definition, const CString& name,
                           const k7700::MeasOptions* options);
    void RemoveSelectedGraph();
    // The cell of the graph with that id takes the type record; its new
    // graph takes the old one's place and is selected. Without a new buffer
    // the place goes.
    void RecreateGraph(int32_t id, const k7700::DataCellTypeParam& record, bool rename);
    void SyncWithActualSet(int32_t selectId);
    void DeleteGraphs();
    CGraph* FindGraphById(int32_t id) const;
    // Appends every graph whose buffer's measurement is still measured (its
    // item's active flag), shown or not, in display order; answers the
    // number of graphs the container holds.
    int CollectGraphsWithFlag(std::vector<CGraph*>& list) const;

    // ---- limits of the value graphs
    // The checker of a buffer's item from the project's limits, the
    // instrument's machine class of the record's first channel and the
    // container's alarm levels; one without levels when the project has no
    // limits for the item.
    std::unique_ptr<k7700::LimitsChecker> CreateLimitsChecker(int32_t itemId,
                                                              const k7700::DataCellTypeParam& record);
    bool InRouteModule() const { return sets != nullptr && sets->InRouteModule(); }
    // The levels the limit checkers of the graphs point into.
    k7700::AlarmTable alarmTable;
    void RebuildShownList();
    void Relayout();

    // ---- selection
    CGraph* GetSelectedGraph();
    CGraph* PeekSelectedGraph() const;
    int GetSelectedIndex() const;
    int32_t GetSelectedId() const;
    k7700::DataBuffer* GetSelectedBuffer() const;
    bool CanMoveGraphPosition() const;
    bool SelectGraph(int index);
    bool SelectGraphById(int32_t id);
    void MoveGraphPosition(int index);
    bool ToggleShowAll();
    void RefreshAll(bool resetTexts);
    // Whether the selected graph draws its selection frame (never in the
    // preview mode).
    void SetFrameFlag(bool on);
    // The selected graph's properties dialog (not in the preview mode),
    // with the key's text shown while it runs; a changed layout is laid out
    // again. Always false: the key stays where it is.
    bool ShowGraphProperties();
    bool SelectedHasProperties();
    void RefreshDirtyGraphs();

    // ---- arrow-key modes and the key legend
    // What the next and the previous key do in each mode (one table each).
    struct ArrowDirection;
    bool OnKeyNext(int step);
    bool OnKeyPrev(int step);
    bool CursorLeft(int step);
    bool CursorRight(int step);
    bool CanKeyNext();
    bool CanKeyPrev();
    bool CanCursorLeft();
    bool CanCursorRight();
    bool NextMode();
    // The previous arrow-key mode, with the key legend updated.
    bool PrevMode();
    bool NextSubMode();
    bool IsModeAvailable(int m);
    bool IsSubModeAvailable(int s);
    void AdvanceMode();
    // The next (or previous) available arrow-key mode.
    void StepMode(bool forward);
    void AdvanceSubMode();
    void FixSubMode();
    void UpdateKeys();
    void UpdateKeyLegend();
    CString BuildModeCaption();
    // The upper side label of the previous and next keys in the current
    // mode, and whether those keys show vertical (else horizontal) arrows.
    CString UpperKeyLabel(bool& vertical);

    // ---- history
    void LoadActualGraphs(int32_t selectId, bool single);
    void ReloadActualGraphs();
    void LoadHistoryGraphs(int32_t selectId, bool single);
    void ReloadHistoryGraphs();
    void UpdateHistoryPage(bool force);
    bool PageForward(int step);
    bool PageBack(int step);
    int64_t PageSpan(int step) const;
    void DeleteNewestHistoryRecord();
    // At the start of a measurement: a fresh live time window of the
    // "online trend minutes" and a new, empty trend for every shown graph.
    void ResetLiveTrend();
    void UpdateHistoryStatus();
    // Hands the graph (without one: every graph) the time range of the
    // stored records the container steps through, none in the live set; with
    // reloaded, every graph hears that the range was read anew.
    void HandRecordRange(CGraph* graph, bool reloaded);

    // ---- the record preview (graphpreview.cpp)
    // The overlay of the record the instrument plays back, across the top of
    // the container; none in the history view or when no record plays. An
    // existing one goes first. In mode 8 it takes the arrow keys.
    void CreatePreview();
    void DestroyPreview();
    void RelayoutAndTitle();
    // A graph is selected and no preview shows all records.
    bool IsGraphInFront() const;
    // The overlay's height in the container (0 without one).
    int PreviewTop() const;
    LayerWndRecPreview* preview = nullptr; // owned

    // The soft-key handler of table row `number` (1 to 42); null beyond.
    Ftion* KeyHandler(int number) const;

    // ---- status texts
    void BuildStatusFormats();
    void UpdateStatus();

    // The minimum heights of the five graph size classes; by default the
    // page's graph heights.
    std::function<std::array<int, 5>()> classHeights;

    // ---- state (see the layout, key and history operations)
    GraphSets* sets;             // not owned; null on a page without analyser
    CMyStatusBar* statusBar;     // not owned
    std::vector<CGraph*> graphs; // owned, display order
    std::vector<CGraph*> shown;  // not owning
    bool keysPending = false;
    int width = 0, height = 0;
    int selected = 0;
    int firstVisible = -1, lastVisible = -1;
    int mode = kModeGraph;
    int subMode = 0;     // modes 0, 1, 4, 5, 8 (mode 1: 0 select, 1 position)
    int axisSubMode = 0; // modes 2 and 3: X, Y, Z
    int channel = 0;     // modes 6 and 7: first, second, both
    int channelCount = 2;
    bool singleView = false;
    bool frameOn = true;
    bool keepMode = false;
    bool positionLocked = false;
    CGraph* current = nullptr;
    CString statusFormat, statusFormatSingle;
    // The 42 soft-key handlers, in the soft-key panel's order: the graph
    // operations on `current`, the selection and position of graphs, the
    // record preview, the audio volume, the history pages, the limits of
    // both channels, the properties and the single view.
    static constexpr int kKeyHandlerCount = 42;
    // Table rows of the handlers that pages bind by name.
    enum KeyRow : int {
        kRowCursorLeft = 1,
        kRowCursorRight = 2,
        kRowSelectPrevious = 3,
        kRowSelectNext = 4,
        kRowPreviewSeekBack = 13,
        kRowPreviewSeekForward = 14,
        kRowPreviewPrevRecord = 15,
        kRowPreviewNextRecord = 16,
        kRowMoveGraphUp = 19,
        kRowMoveGraphDown = 20,
        kRowSegmentLeft = 21,
        kRowSegmentRight = 22,
        kRowPageBack = 23,
        kRowPageForward = 24,
        kRowZoomInZ = 25,
        kRowZoomOutZ = 26,
        kRowMoveZBack = 27,
        kRowMoveZForward = 28,
        kRowProperties = 41,
        kRowShowAll = 42,
    };
    std::vector<std::unique_ptr<Ftion>> keyHandlers;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;

  private:
    void BuildKeyHandlers();
    template <void (CGraph::*Op)()> void OnCurrent();
    template <void (CGraph::*Op)(int)> void OnCurrentStep();
    template <int Channel, bool Shift, bool Raise> void OnCurrentLimit();
    void KeySelectPrevious();
    void KeySelectNext();
    void KeyMoveGraphUp();
    void KeyMoveGraphDown();
    void KeyPageBack();
    void KeyPageForward();
    // The record preview's keys: nothing while there is no preview.
    void KeyPreviewSeekBack();
    void KeyPreviewSeekForward();
    void KeyPreviewPrevRecord();
    void KeyPreviewNextRecord();
    void KeyVolumeUp();
    void KeyVolumeDown();
    bool CanArrowKey(const ArrowDirection& d);
    bool OnArrowKey(const ArrowDirection& d, int step);
    bool Frame() const { return frameOn && mode != kModePreview; }
    int& SubModeField(int m);
    std::array<int, 5> Heights() const;
    void LayoutSingle(int top);
    void LayoutStacked(int top);
    void ReCheckMode();
    bool StepHistory(int step, bool forward);
};
