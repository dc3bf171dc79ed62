#include "graphs/gui/graphcontainer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "device/links/audioplayer.h"
#include "graphs/axis/trendtime.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphspectrumviews.h"
#include "graphs/gui/graphstatic.h"
#include "graphs/gui/historytimestate.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/measdef.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "tests/graphs/gui/trend_scene.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/fixtures.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "text/datetexts.h"
#include "ui/dialogs/graphpropertiesdlg.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

namespace
{

using k7700::DataBuffer;
using k7700::DataBufferTime;

constexpr int kSamples = 256;

// The stored records of the buffers over time, as the analyser's sets give
// them: the union of the buffers' record times.
class StoredSets : public GraphSets
{
  public:
    std::vector<DataBuffer*> actual;
    std::vector<DataBuffer*> reference;
    std::vector<uint64_t> times; // sorted
    std::vector<std::pair<int32_t, int32_t>> swaps;

    std::vector<DataBuffer*>* ActualBuffers() override { return &actual; }
    std::vector<DataBuffer*>* ReferenceBuffers() override { return &reference; }
    void HistoryRange(uint64_t& first, uint64_t& last) override
    {
        if (!times.empty()) {
            first = times.front();
            last = times.back();
        }
    }
    void NextTime(uint64_t t, uint64_t& out) override
    {
        const auto it = std::upper_bound(times.begin(), times.end(), t);
        if (it != times.end())
            out = *it;
    }
    void PrevTime(uint64_t t, uint64_t& out) override
    {
        const auto it = std::lower_bound(times.begin(), times.end(), t);
        if (it != times.begin())
            out = *(it - 1);
    }
    void MarkBuffersAtTime(uint64_t) override {}
    std::wstring ProjectDirectory() override { return std::wstring(); }
    void SwapCells(int32_t a, int32_t b) override { swaps.emplace_back(a, b); }
    void RemoveCell(int32_t) override {}

    // New and remade cells: the buffer a test offers (null: the set makes
    // none), put into the actual set as the analyser does.
    std::unique_ptr<DataBuffer> offered;
    std::vector<std::unique_ptr<DataBuffer>> made;
    std::vector<int32_t> createdAfter;
    DataBuffer* CreateCell(k7700::MeasDefinition&, int32_t afterCellId, const CString&,
                           const k7700::MeasOptions*) override
    {
        createdAfter.push_back(afterCellId);
        if (!offered)
            return nullptr;
        auto at = std::find_if(actual.begin(), actual.end(),
                               [afterCellId](DataBuffer* b) { return b->GetItem().id == afterCellId; });
        actual.insert(at == actual.end() ? at : at + 1, offered.get());
        made.push_back(std::move(offered));
        return made.back().get();
    }
    DataBuffer* ChangeCell(const k7700::DataCellTypeParam&, int32_t cellId, bool) override
    {
        auto at = std::find_if(actual.begin(), actual.end(),
                               [cellId](DataBuffer* b) { return b->GetItem().id == cellId; });
        if (at == actual.end())
            return nullptr;
        if (!offered) {
            actual.erase(at);
            return nullptr;
        }
        *at = offered.get();
        made.push_back(std::move(offered));
        return made.back().get();
    }
};

uint64_t ticks(int64_t seconds)
{
    return sys::filetime_to_u64(buftest::at(seconds));
}

// A sine of the given amplitude as the record of `seconds`.
bool commit_sine(DataBuffer& buffer, double amplitude, int64_t seconds)
{
    auto& t = dynamic_cast<DataBufferTime&>(buffer);
    std::lock_guard guard(t.GetLock());
    const uint32_t n = t.header.valueCount;
    t.Allocate(n);
    for (uint32_t i = 0; i < n; ++i)
        t.values[i] = amplitude * std::sin(2.0 * M_PI * 4.0 * i / n);
    k7700::DataRecordHeader h = t.header;
    h.time = h.firstTime = buftest::at(seconds);
    h.readingsDone = 1;
    return t.CommitRecord(h, true, false);
}

struct ContainerScene {
    uitest::UiEnvironment env;
    StoredSets sets;
    std::vector<std::unique_ptr<DataBuffer>> buffers;
    CMyStatusBar status;
    std::unique_ptr<CGraphWnd> container;

    ContainerScene(int graphs, int height, int classHeight = 100, int layout = 0) : env(layout)
    {
        status.Create(env.main(), &theme().fontText, &theme().fontText, 2, 0, 400, 400);
        for (int i = 0; i < graphs; ++i) {
            buffers.push_back(buftest::make_buffer(buftest::time_type(kSamples), nullptr, i + 1));
            commit_sine(*buffers.back(), 1.0 + i, 1);
            sets.actual.push_back(buffers.back().get());
        }
        container = std::make_unique<CGraphWnd>(env.main(), &status, &sets, RECT{0, 0, 400, height});
        container->classHeights = [classHeight] {
            return std::array<int, 5>{classHeight / 2, classHeight, classHeight, classHeight, classHeight};
        };
        container->LoadActualGraphs(1, false);
    }
    CString StatusText(int row) const { return status.rows[static_cast<size_t>(row)].right; }
    // The heights of the shown graphs that are visible, in order.
    std::vector<int> VisibleHeights() const
    {
        std::vector<int> h;
        for (CGraph* g : container->shown)
            if (g->visible)
                h.push_back(g->height);
        return h;
    }
};

TEST(GraphContainer, StackedLayoutSharesTheSparePixels)
{
    ContainerScene scene(3, 350);
    EXPECT_EQ(scene.VisibleHeights(), (std::vector<int>{117, 117, 116}));
    EXPECT_EQ(scene.container->firstVisible, 0);
    EXPECT_EQ(scene.container->lastVisible, 2);
    EXPECT_EQ(scene.StatusText(0), CString(L"Graph 1 / 3"));
    uitest::check_screenshot(scene.env.Screen(), "graph_container");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        scene.env.Screen().copy(0, 0, 400, 350).save(QString(folder) + "/graph_container.png");
}

TEST(GraphContainer, SelectingBeyondTheWindowFillsBackwardFromTheSelection)
{
    ContainerScene scene(10, 400);
    EXPECT_EQ(scene.container->lastVisible, 3);
    ASSERT_TRUE(scene.container->SelectGraph(8));
    EXPECT_EQ(scene.container->firstVisible, 5);
    EXPECT_EQ(scene.container->lastVisible, 8);
    EXPECT_EQ(scene.VisibleHeights().size(), 4u);
    EXPECT_TRUE(scene.container->shown[8]->selected);
    EXPECT_FALSE(scene.container->shown[0]->visible);

    struct Case {
        int asked, expected;
    };
    for (const Case c : {Case{-5, 0}, Case{99, 9}, Case{4, 4}}) {
        scene.container->SelectGraph(c.asked);
        EXPECT_EQ(scene.container->GetSelectedIndex(), c.expected) << c.asked;
    }
}

TEST(GraphContainer, ArrowKeysMoveTheSelectionInGraphMode)
{
    ContainerScene scene(3, 350);
    CGraphWnd& c = *scene.container;
    ASSERT_EQ(c.mode, kModeGraph);
    EXPECT_FALSE(c.CanKeyPrev());
    EXPECT_TRUE(c.OnKeyNext(0));
    EXPECT_TRUE(c.OnKeyNext(0));
    EXPECT_EQ(c.GetSelectedIndex(), 2);
    EXPECT_EQ(c.GetSelectedId(), 3);
    EXPECT_FALSE(c.OnKeyNext(0)); // the last graph
    EXPECT_EQ(scene.StatusText(0), CString(L"Graph 3 / 3"));
    EXPECT_TRUE(c.OnKeyPrev(0));
    EXPECT_EQ(c.GetSelectedIndex(), 1);
    // Exactly one graph carries the selected flag.
    EXPECT_EQ(std::count_if(c.shown.begin(), c.shown.end(), [](CGraph* g) { return g->selected; }), 1);

    // Sub-mode 1 positions the selected graph instead.
    c.subMode = 1;
    EXPECT_TRUE(c.OnKeyNext(0));
    EXPECT_EQ(c.GetSelectedIndex(), 2);
    EXPECT_EQ(c.GetSelectedId(), 2);
    ASSERT_EQ(scene.sets.swaps.size(), 1u);
    EXPECT_EQ(scene.sets.swaps[0], std::make_pair(2, 3));
    EXPECT_EQ(c.graphs[2], c.shown[2]); // the owning list follows

    c.positionLocked = true;
    c.MoveGraphPosition(0);
    EXPECT_EQ(c.GetSelectedId(), 2);
    EXPECT_EQ(scene.sets.swaps.size(), 1u);
}

TEST(GraphContainer, ZoomKeysZoomTheAxisOfTheirSubMode)
{
    // Each arrow calls the operation of its axis from the key tables: the
    // previous-key zooms X in, the next-key zooms Y in; the other axis stays.
    ContainerScene scene(1, 300);
    CGraphWnd& c = *scene.container;
    c.keepMode = true;
    c.mode = kModeZoom;
    CGraph* g = c.PeekSelectedGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->CanZoomOutX());
    ASSERT_FALSE(g->CanZoomOutY());
    c.axisSubMode = 0;
    EXPECT_TRUE(c.OnKeyPrev(0));
    EXPECT_TRUE(g->CanZoomOutX());
    EXPECT_FALSE(g->CanZoomOutY());
    c.axisSubMode = 1;
    EXPECT_TRUE(c.OnKeyNext(0));
    EXPECT_TRUE(g->CanZoomOutY());
    // Back out on both axes through the other key of each.
    EXPECT_TRUE(c.OnKeyPrev(0));
    EXPECT_FALSE(g->CanZoomOutY());
    EXPECT_TRUE(g->CanZoomOutX());
    c.axisSubMode = 0;
    EXPECT_TRUE(c.OnKeyNext(0));
    EXPECT_FALSE(g->CanZoomOutX());
}

TEST(GraphContainer, ModesFollowWhatTheSelectedGraphAllows)
{
    ContainerScene one(1, 300);
    CGraphWnd& c = *one.container;
    // One graph: graph mode needs two, so the layout fell back to another.
    EXPECT_NE(c.mode, kModeGraph);
    EXPECT_FALSE(c.IsModeAvailable(kModeGraph));
    EXPECT_FALSE(c.IsModeAvailable(kModeNone)); // a time graph can zoom
    EXPECT_FALSE(c.IsModeAvailable(kModePage)); // live mode
    EXPECT_EQ(c.ToggleShowAll(), false);
    EXPECT_FALSE(c.singleView); // nothing to toggle with one graph

    ContainerScene two(2, 300);
    CGraphWnd& d = *two.container;
    ASSERT_EQ(d.mode, kModeGraph);
    EXPECT_EQ(d.BuildModeCaption(), CString(L"Select/\nPosition"));
    d.ToggleShowAll();
    EXPECT_TRUE(d.singleView);
    EXPECT_EQ(d.mode, kModeZoom);
    EXPECT_EQ(two.VisibleHeights(), (std::vector<int>{300}));
    EXPECT_EQ(two.StatusText(0), CString(L"Graph 1 / 2 maximalized"));
    d.ToggleShowAll();
    EXPECT_EQ(two.VisibleHeights().size(), 2u);

    // Without graphs only mode 0 is left and every key answers false.
    d.DeleteGraphs();
    d.RebuildShownList();
    EXPECT_EQ(d.mode, kModeNone);
    EXPECT_FALSE(d.OnKeyNext(0) || d.OnKeyPrev(0) || d.CursorLeft(0) || d.CursorRight(0));
    EXPECT_EQ(two.StatusText(0), CString(L"No Measurements"));
}

TEST(GraphContainer, AddGraphAfterAnIdInsertsBehindIt)
{
    ContainerScene scene(3, 350);
    auto extra = buftest::make_buffer(buftest::time_type(kSamples), nullptr, 9);
    auto stray = buftest::make_buffer(buftest::time_type(kSamples), nullptr, 10);
    ASSERT_NE(scene.container->AddGraph(false, extra.get(), false, 2), nullptr);
    ASSERT_NE(scene.container->AddGraph(false, stray.get(), false, 77), nullptr);
    std::vector<int32_t> ids;
    for (CGraph* g : scene.container->graphs)
        ids.push_back(g->buffer->GetItem().id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 9, 3, 10}));
    scene.container->DeleteGraphs(); // before the buffers go
}

TEST(GraphContainer, CollectedGraphsAreThoseOfMeasurementsStillMeasuredShownOrNot)
{
    ContainerScene scene(4, 350);
    CGraphWnd& c = *scene.container;
    // The measurements of cells 2 and 4 were given up; cell 3's graph has
    // no record at the history cursor and is hidden, but still measured.
    scene.buffers[1]->item.active = 0;
    scene.buffers[3]->item.active = 0;
    c.graphs[2]->noPreviewRecord = true;
    c.RebuildShownList();
    ASSERT_EQ(c.shown.size(), 3u);
    CGraph* before = c.graphs[1];
    std::vector<CGraph*> list{before};
    EXPECT_EQ(c.CollectGraphsWithFlag(list), 4);
    // Appended behind what the list held, in display order.
    EXPECT_EQ(list, (std::vector<CGraph*>{before, c.graphs[0], c.graphs[2]}));

    c.DeleteGraphs();
    list.clear();
    EXPECT_EQ(c.CollectGraphsWithFlag(list), 0);
    EXPECT_TRUE(list.empty());
}

std::vector<int32_t> graph_ids(const CGraphWnd& c)
{
    std::vector<int32_t> ids;
    for (CGraph* g : c.graphs)
        ids.push_back(g->buffer->GetItem().id);
    return ids;
}

TEST(GraphContainer, NewCellsComeBehindTheSelectionAndRemadeOnesKeepTheirPlace)
{
    ContainerScene scene(3, 450);
    CGraphWnd& c = *scene.container;
    ASSERT_EQ(c.GetSelectedId(), 1);
    k7700::MeasDefinition definition;

    // A new cell behind the selected one, selected.
    scene.sets.offered = buftest::make_buffer(buftest::time_type(kSamples), nullptr, 9);
    c.CreateMeasurement(definition, CString(L"new"), nullptr);
    EXPECT_EQ(scene.sets.createdAfter.back(), 1);
    EXPECT_EQ(graph_ids(c), (std::vector<int32_t>{1, 9, 2, 3}));
    EXPECT_EQ(c.GetSelectedId(), 9);
    // No cell made: the graphs and the selection stay.
    c.CreateMeasurement(definition, CString(L"none"), nullptr);
    EXPECT_EQ(scene.sets.createdAfter.back(), 9);
    EXPECT_EQ(graph_ids(c), (std::vector<int32_t>{1, 9, 2, 3}));
    EXPECT_EQ(c.GetSelectedId(), 9);

    // Cell 2 remade as a spectrum: a spectrum graph in its place, selected.
    scene.sets.offered = buftest::make_buffer(buftest::type_record(k7700::DT_SPEC), nullptr, 2);
    c.RecreateGraph(2, scene.sets.offered->GetItem().typeParam, false);
    EXPECT_EQ(graph_ids(c), (std::vector<int32_t>{1, 9, 2, 3}));
    EXPECT_EQ(c.GetSelectedId(), 2);
    EXPECT_EQ(c.graphs[2]->buffer, scene.sets.made.back().get());
    int flagged = 0;
    for (CGraph* g : c.graphs)
        flagged += g->selected;
    EXPECT_EQ(flagged, 1);
    EXPECT_EQ(c.shown.size(), 4u);
    // A cell that cannot be made again loses its place.
    c.RecreateGraph(9, scene.sets.made.front()->GetItem().typeParam, false);
    EXPECT_EQ(graph_ids(c), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(c.shown.size(), 3u);
    c.DeleteGraphs(); // before the buffers go
}

TEST(GraphContainer, FrameFlagAndLiveTrendReset)
{
    ContainerScene scene(2, 300);
    CGraphWnd& c = *scene.container;
    CGraph* graph = c.PeekSelectedGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->highlighted);
    c.SetFrameFlag(false);
    EXPECT_FALSE(c.frameOn);
    EXPECT_TRUE(graph->selected);
    EXPECT_FALSE(graph->highlighted);
    c.SetFrameFlag(true);
    EXPECT_TRUE(graph->highlighted);

    // An overall value with a live run-up trend starts an empty one of
    // 10000 kept out of 25000 records.
    auto overall = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND), nullptr, 7);
    graphtest::fill_live_runup(*overall, 5);
    ASSERT_EQ(overall->trendStore->count, 5u);
    c.AddBufferGraph(overall.get());
    ASSERT_EQ(c.shown.size(), 3u);
    c.ResetLiveTrend();
    ASSERT_NE(overall->trendStore, nullptr);
    EXPECT_EQ(overall->trendStore->count, 0u);
    EXPECT_EQ(overall->trendStore->minimum_kept, 10000u);
    EXPECT_GE(overall->trendStore->capacity, 25000u);
    c.DeleteGraphs(); // before the buffers go
    TrendTimeState::Instance() = TrendTimeState();
}

TEST(GraphContainer, SoftKeyHandlersActInTheirOrder)
{
    ContainerScene scene(3, 450);
    CGraphWnd& c = *scene.container;
    ASSERT_EQ(c.keyHandlers.size(), static_cast<size_t>(CGraphWnd::kKeyHandlerCount));
    auto press = [&](int number) { return c.keyHandlers[static_cast<size_t>(number - 1)]->CallResult(); };

    // 4 and 3: the next and the previous graph.
    press(4);
    EXPECT_EQ(c.GetSelectedId(), 2);
    press(3);
    EXPECT_EQ(c.GetSelectedId(), 1);
    // 20: the selected graph one place down (its id stays selected).
    press(20);
    EXPECT_EQ(graph_ids(c), (std::vector<int32_t>{2, 1, 3}));
    EXPECT_EQ(c.GetSelectedId(), 1);
    ASSERT_EQ(scene.sets.swaps.size(), 1u);

    // 5 and 6 zoom the current graph's X window in and out.
    CGraph* g = c.GetSelectedGraph();
    ASSERT_NE(g, nullptr);
    const int visible = g->buffer->viewState.last - g->buffer->viewState.first;
    press(5);
    EXPECT_LT(g->buffer->viewState.last - g->buffer->viewState.first, visible);
    press(6);
    EXPECT_EQ(g->buffer->viewState.last - g->buffer->viewState.first, visible);

    // 17 and 18: the audio volume one step up and down, within -50 .. 100.
    AudioVolume::Instance().SetVolume(99);
    press(17);
    press(17);
    EXPECT_EQ(AudioVolume::Instance().GetVolume(), 100);
    press(18);
    EXPECT_EQ(AudioVolume::Instance().GetVolume(), 99);
    AudioVolume::Instance().SetVolume(0);

    // 41: the properties key opens the selected graph's properties dialog;
    // cancelled, it answers false and leaves the graphs; 42: the selected
    // graph alone and back.
    bool dialogShown = false;
    uitest::DialogScript script;
    script
        .then(
            [&] { dialogShown = dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_ESCAPE)
        .start();
    EXPECT_FALSE(press(41));
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(c.shown.size(), 3u);
    press(42);
    EXPECT_TRUE(c.singleView);
    press(42);
    EXPECT_FALSE(c.singleView);

    // Without a current graph the graph keys do nothing.
    c.current = nullptr;
    press(5);
    EXPECT_EQ(g->buffer->viewState.last - g->buffer->viewState.first, visible);
    c.DeleteGraphs();
}

TEST(GraphContainer, SideLabelsAndArrowPicturesFollowTheMode)
{
    ContainerScene scene(2, 300);
    btn_windows().Create(scene.env.main());
    LayoutBtnLabels();
    CreateSharedKeyPictures();
    KeyLegend& legend = NormalKeyLegend();
    legend.InitEnabled(1);
    CGraphWnd& c = *scene.container;
    auto upperLabel = [] { return BtnLabel(4)->text; };
    auto lowerLabel = [] { return BtnLabel(1)->text; };
    auto picture = [&](int key) { return legend.Entry(key, 0).picture; };

    // Selecting graphs steps with the vertical arrows; the cursor keys move
    // the time graph's cursor.
    c.UpdateKeyLegend();
    EXPECT_EQ(c.mode, kModeGraph);
    EXPECT_EQ(upperLabel(), CString(L"Select"));
    EXPECT_EQ(lowerLabel(), CString(L"Cursor"));
    EXPECT_EQ(picture(KeyLegend::kUpKey), SharedKeyPicture(sharedkey::kUp));
    EXPECT_EQ(picture(KeyLegend::kDownKey), SharedKeyPicture(sharedkey::kDown));
    EXPECT_EQ(picture(KeyLegend::kLeftKey), SharedKeyPicture(sharedkey::kLeft));
    EXPECT_TRUE(legend.Entry(KeyLegend::kUpKey, 0).DisplayText().IsEmpty());

    // Zoom X with the horizontal arrows; Zoom Y with the vertical ones.
    c.NextMode();
    ASSERT_EQ(c.mode, kModeZoom);
    c.axisSubMode = 0;
    c.UpdateKeyLegend();
    EXPECT_EQ(upperLabel(), CString(L"Zoom X"));
    EXPECT_EQ(picture(KeyLegend::kUpKey), SharedKeyPicture(sharedkey::kLeft));
    EXPECT_EQ(picture(KeyLegend::kDownKey), SharedKeyPicture(sharedkey::kRight));
    c.axisSubMode = 1;
    c.UpdateKeyLegend();
    EXPECT_EQ(upperLabel(), CString(L"Zoom Y"));
    EXPECT_EQ(picture(KeyLegend::kUpKey), SharedKeyPicture(sharedkey::kUp));

    // Window length of two channels: the channel in the label.
    c.keepMode = true;
    c.mode = kModeLimitB;
    c.channelCount = 2;
    for (const auto& [ch, text] : {std::pair{0, L"Length1"}, {1, L"Length2"}, {2, L"Length1,2"}}) {
        c.channel = ch;
        bool vertical = true;
        EXPECT_EQ(c.UpperKeyLabel(vertical), CString(text));
        EXPECT_FALSE(vertical);
    }

    // Without graphs the side labels are hidden; a window that goes gives
    // the arrow keys their own pictures back.
    c.keepMode = false;
    c.mode = kModeZoom;
    c.axisSubMode = 0;
    c.UpdateKeyLegend();
    ASSERT_EQ(picture(KeyLegend::kUpKey), SharedKeyPicture(sharedkey::kLeft));
    ASSERT_TRUE(BtnLabel(4)->shown);
    c.DeleteGraphs();
    EXPECT_FALSE(BtnLabel(4)->shown);
    scene.container.reset();
    EXPECT_EQ(picture(KeyLegend::kUpKey), SharedKeyPicture(sharedkey::kUp));
    EXPECT_EQ(picture(KeyLegend::kDownKey), SharedKeyPicture(sharedkey::kDown));
    FreeSharedKeyPictures();
    DestroyBtnLabels();
    btn_windows().DestroyWindows();
}

// With the soft-key panel the keys are the page's: the container asks the
// main window to build them anew instead of fixing its mode itself.
TEST(GraphContainer, WithTheSoftKeyPanelUpdateKeysAsksThePageForItsKeys)
{
    for (int layout : {0, 2}) {
        SCOPED_TRACE(layout);
        ContainerScene scene(1, 300, 100, layout);
        if (layout == 2)
            SoftKeys::BuildPanel();
        std::vector<UINT>& messages = scene.env.main()->appMessages;
        messages.clear();
        scene.container->UpdateKeys();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_REFRESH_KEYS), layout == 2 ? 1 : 0);
        if (layout == 2)
            SoftKeys::DestroyPanel();
    }
}

// ------------------------------------------------------------------ history

struct HistoryScene : ContainerScene {
    kr7test::TempDir dir;

    // Two stored buffers with records at the given seconds.
    explicit HistoryScene(std::vector<int64_t> seconds) : ContainerScene(0, 300)
    {
        const std::wstring folder = dir.path().wstring();
        for (int id : {1, 2}) {
            buffers.push_back(buftest::make_buffer(buftest::time_type(kSamples), nullptr, id));
            DataBuffer& b = *buffers.back();
            for (int64_t s : seconds) {
                commit_sine(b, static_cast<double>(s), s);
                EXPECT_TRUE(b.Save(folder, buftest::at(s), L""));
            }
            EXPECT_TRUE(b.Open(folder, L""));
            sets.reference.push_back(&b);
        }
        for (int64_t s : seconds)
            sets.times.push_back(ticks(s));
        container->LoadHistoryGraphs(1, false);
    }
    ~HistoryScene() { TrendTimeState::Instance() = TrendTimeState(); }
    HistoryTicks Time() { return HistoryTicks::Load(); }
};

TEST(GraphHistory, PageKeysStepThroughTheStoredRecords)
{
    HistoryScene scene({10, 20, 30, 40});
    CGraphWnd& c = *scene.container;
    EXPECT_EQ(c.mode, kModePage);
    EXPECT_EQ(scene.Time().cursor, ticks(40));
    EXPECT_EQ(c.shown.size(), 2u);
    EXPECT_FALSE(c.CanKeyNext());
    EXPECT_FALSE(c.PageForward(0)); // at the last record: nothing changes
    EXPECT_EQ(scene.Time().cursor, ticks(40));

    EXPECT_TRUE(c.OnKeyPrev(0));
    EXPECT_EQ(scene.Time().cursor, ticks(30));
    EXPECT_GE(scene.StatusText(1).Find(L"(3/4)"), 0);
    {
        // Every graph shows the record at the cursor.
        DataBuffer& b = *c.graphs[1]->buffer;
        std::lock_guard guard(b.GetLock());
        ASSERT_NE(b.currentHeader, nullptr);
        EXPECT_EQ(sys::filetime_to_u64(b.currentHeader->time), ticks(30));
        // ... and knows it was loaded for the page (the trend graphs
        // scroll to it).
        EXPECT_TRUE(c.graphs[1]->previewLoaded);
    }
    EXPECT_TRUE(c.PageBack(0));
    EXPECT_TRUE(c.PageBack(0));
    EXPECT_EQ(scene.Time().cursor, ticks(10));
    EXPECT_FALSE(c.CanKeyPrev());
    EXPECT_FALSE(c.PageBack(0));
    EXPECT_TRUE(c.PageForward(0));
    EXPECT_EQ(scene.Time().cursor, ticks(20));
    uitest::check_screenshot(scene.env.Screen(), "graph_history");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        scene.env.Screen().copy(0, 0, 400, 300).save(QString(folder) + "/graph_history.png");
}

// The trend view belongs to the window that shows it: once that window is
// gone, the graphs of a window made after it show live data again.
TEST(GraphHistory, TheTrendViewEndsWithItsWindow)
{
    HistoryScene scene({10, 20});
    ASSERT_EQ(scene.Time().mode, kTrendHistory);
    scene.container.reset();
    EXPECT_EQ(scene.Time().mode, kTrendLive);
}

// A selected trend graph steps the cursor over the points it drew: a
// record without a value draws none and is passed over, and from the tenth
// key repeat on a step passes two points. Without a trend graph (the time
// graphs above) the buffer's record search steps record by record.
TEST(GraphHistory, ATrendGraphStepsOverItsDrawnPoints)
{
    graphtest::TrendStateScope times;
    ContainerScene scene(0, 300);
    kr7test::TempDir dir;
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND), nullptr, 1);
    // Records every ten seconds; the one at 50 s has no value.
    const int64_t seconds[] = {10, 20, 30, 40, 50, 60};
    for (int64_t s : seconds) {
        graphtest::commit_static(*buffer, s == 50 ? DBL_MAX : 1.0 + 0.1 * static_cast<double>(s), s);
        ASSERT_TRUE(buffer->Save(dir.path().wstring(), buftest::at(s), L""));
        scene.sets.times.push_back(ticks(s));
    }
    ASSERT_TRUE(buffer->Open(dir.path().wstring(), L""));
    scene.sets.reference.push_back(buffer.get());
    CGraphWnd& c = *scene.container;
    c.LoadHistoryGraphs(1, false);
    ASSERT_EQ(c.graphs.size(), 1u);
    ASSERT_EQ(HistoryTicks::Load().cursor, ticks(60));

    struct Case {
        bool forward;
        int step;
        int64_t cursor; // seconds, afterwards
    };
    const Case cases[] = {
        {false, 0, 40}, // 50 has no point
        {false, 9, 30}, {false, 10, 10}, {true, 19, 30}, {true, 0, 40}, {true, 0, 60},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.forward ? "forward " : "back ") << k.step);
        EXPECT_TRUE(k.forward ? c.PageForward(k.step) : c.PageBack(k.step));
        EXPECT_EQ(HistoryTicks::Load().cursor, ticks(k.cursor));
    }
    // At the last point: nothing beyond, and the record search finds none.
    EXPECT_FALSE(c.PageForward(0));
    EXPECT_EQ(HistoryTicks::Load().cursor, ticks(60));
}

// The status line shows the cursor's record as date and time, or, when the
// trend axes show elapsed time, as the time since the first record.
TEST(GraphHistory, TheStatusShowsTheCursorTimeOrTheElapsedTime)
{
    HistoryScene scene({10, 20, 100});
    CGraphWnd& c = *scene.container;
    sys::SYSTEMTIME st{};
    sys::FileTimeToSystemTime(buftest::at(100), st);
    EXPECT_EQ(scene.StatusText(1), DateTimeText(&st) + L" (3/3)");
    TrendTimeState::Instance().elapsedAxis = true;
    c.UpdateHistoryStatus();
    EXPECT_EQ(scene.StatusText(1), CString(L"00:01:30.000 (3/3)"));
    EXPECT_TRUE(c.PageBack(0));
    EXPECT_EQ(scene.StatusText(1), CString(L"00:00:10.000 (2/3)"));
}

TEST(GraphHistory, APickedRecordTimeMovesTheCursor)
{
    HistoryScene scene({10, 20, 30, 40});
    CGraphWnd& c = *scene.container;
    pickedTime = buftest::at(20);
    c.SendMessage(kMsgRecordPicked, 0, 0);
    EXPECT_EQ(scene.Time().cursor, ticks(20));
    {
        DataBuffer& b = *c.graphs[0]->buffer;
        std::lock_guard guard(b.GetLock());
        ASSERT_NE(b.currentHeader, nullptr);
        EXPECT_EQ(sys::filetime_to_u64(b.currentHeader->time), ticks(20));
    }
}

TEST(GraphHistory, PageSpanShrinksWithTheKeyRepeat)
{
    HistoryScene scene({10});
    HistoryTicks range = scene.Time();
    range.dataStart = 0;
    range.dataEnd = 160000;
    range.Store();
    struct Case {
        int step;
        int64_t span;
    };
    for (const Case c : {Case{0, 100}, Case{24, 100}, Case{25, 200}, Case{39, 400}, Case{44, 800},
                         Case{49, 1600}, Case{54, 3200}, Case{60, 6400}})
        EXPECT_EQ(scene.container->PageSpan(c.step), c.span) << c.step;
}

TEST(GraphHistory, DeletingTheNewestRecordMovesTheCursorBack)
{
    HistoryScene scene({10, 20, 30});
    CGraphWnd& c = *scene.container;
    scene.sets.times.pop_back(); // what the sets hold once the record is gone
    c.DeleteNewestHistoryRecord();
    EXPECT_EQ(scene.Time().cursor, ticks(20));
    EXPECT_EQ(scene.Time().dataEnd, ticks(20));
    EXPECT_EQ(scene.Time().homeEnd, ticks(20));
    for (CGraph* g : c.graphs)
        EXPECT_EQ(g->buffer->GetRecordCount(), 2u);
}

TEST(GraphHistory, DeletingTheOnlyRecordLeavesAnEmptyRange)
{
    HistoryScene scene({10});
    CGraphWnd& c = *scene.container;
    scene.sets.times.clear();
    c.DeleteNewestHistoryRecord();
    EXPECT_EQ(scene.Time().cursor, 0u);
    EXPECT_EQ(scene.Time().dataStart, UINT64_MAX);
    EXPECT_EQ(scene.Time().dataEnd, 0u);
    EXPECT_EQ(scene.StatusText(1), CString());
    EXPECT_FALSE(c.IsModeAvailable(kModePage));
}

// The cascade of the stored spectra over the container's record range:
// the container hands the range to the graph it makes, and after the newest
// record is deleted the graph reads the shorter range anew.
TEST(GraphHistory, TheCascadeShowsTheStoredSpectraOfTheContainersRange)
{
    graphtest::TrendStateScope times;
    ContainerScene scene(0, 300);
    kr7test::TempDir dir;
    auto buffer = buftest::make_buffer(graphtest::spectrum_type(400, 1000.0f), nullptr, 1);
    buffer->item.measParams.spectrumViews = kSpectrumViewsCascade;
    graphtest::store_tone_records(*buffer, dir.path().wstring(), 8, 250.0); // at 100, 110, ... 170 s
    scene.sets.reference.push_back(buffer.get());
    for (int i = 0; i < 8; ++i)
        scene.sets.times.push_back(ticks(100 + 10 * i));
    CGraphWnd& c = *scene.container;
    c.LoadHistoryGraphs(1, false);
    ASSERT_EQ(c.graphs.size(), 1u);
    auto* graph = dynamic_cast<CGraphSpectrumViews*>(c.graphs[0]);
    ASSERT_NE(graph, nullptr);
    const auto seconds = [&] {
        graph->RedrawLocked();
        std::vector<double> s;
        for (const auto& entry : graph->history)
            s.push_back(entry.seconds);
        return s;
    };
    EXPECT_EQ(seconds(), (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70}));
    EXPECT_DOUBLE_EQ(graph->zMax, 70.0);

    scene.sets.times.pop_back();
    c.DeleteNewestHistoryRecord();
    EXPECT_EQ(seconds(), (std::vector<double>{0, 10, 20, 30, 40, 50, 60}));
    EXPECT_DOUBLE_EQ(graph->zMax, 60.0);
    uitest::check_screenshot(scene.env.Screen(), "graph_history_cascade");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        scene.env.Screen().copy(0, 0, 400, 300).save(QString(folder) + "/graph_history_cascade.png");
}

} // namespace

namespace
{

// The sets of an analyser that measures run-ups.
class RunupSets : public StoredSets
{
  public:
    bool UsesRunupChecker() override { return true; }
};

TEST(GraphContainer, UnderTheRunupCheckerAValueGraphOffersItsTrendAndDrawsItAfterSave)
{
    struct Case {
        bool runup;
        int firstRow; // of the properties dialog
    };
    for (const Case c :
         {Case{true, GraphPropertiesDlg::kRowDisplay}, Case{false, GraphPropertiesDlg::kRowAxisY}}) {
        SCOPED_TRACE(c.runup);
        graphtest::TrendStateScope state;
        uitest::UiEnvironment env{0};
        StoredSets plain;
        RunupSets runup;
        StoredSets& sets = c.runup ? runup : plain;
        auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
        graphtest::fill_live_runup(*buffer, 20);
        sets.actual.push_back(buffer.get());
        CGraphWnd container(env.main(), nullptr, &sets, RECT{0, 0, 400, 300});
        container.LoadActualGraphs(1, false);
        ASSERT_EQ(container.shown.size(), 1u);
        auto* graph = dynamic_cast<CGraphStatic*>(container.shown[0]);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->runupTrend, c.runup);
        EXPECT_FALSE(graph->asTrend);

        int firstRow = -1;
        uitest::DialogScript script;
        script.then([&] {
            if (auto* dlg = dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window()))
                firstRow = dlg->GetId(0);
        });
        // "trend" follows "value" in the Display row's list; without the
        // run-up checker there is no such row to take.
        if (c.runup)
            script.key(VK_RIGHT).key(VK_DOWN).key(VK_RETURN).key(VK_LEFT).start();
        else
            script.key(VK_ESCAPE).start();
        EXPECT_EQ(graph->ShowProperties(), c.runup);
        EXPECT_EQ(firstRow, c.firstRow);
        EXPECT_EQ(buffer->item.measParams.trendView, c.runup ? 1 : 0);
        EXPECT_EQ(buffer->item.options.enum101, c.runup ? 1u : 0u);
        EXPECT_EQ(graph->asTrend, c.runup);
        EXPECT_EQ(graph->trendDrawn, c.runup);
    }
}

} // namespace
