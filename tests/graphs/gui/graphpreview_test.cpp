// The record preview of the graph container: made while the instrument plays
// a record back and the live set is shown, laid above the graphs, given the
// arrow keys in mode 8, and stepped by the four preview key handlers.

#include "graphs/gui/graphcontainer.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "device/links/audioplayer.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/historytimestate.h"
#include "graphs/gui/layerwnd.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "platform/gui/msgloop.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/preview_record.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "text/langtexts.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/theme.h"

namespace
{

using k7700::DataBuffer;

// Minimal data source for the container. Reference and live lists are the same vector, and the
// time and cell operations do nothing, NextTime and PrevTime leaving their output argument as it
// was. The pointers are not owned here; PreviewScene::buffers keeps the objects alive.
class LiveSets : public GraphSets
{
  public:
    std::vector<DataBuffer*> actual;
    std::vector<DataBuffer*>* ActualBuffers() override { return &actual; }
    std::vector<DataBuffer*>* ReferenceBuffers() override { return &actual; }
    void HistoryRange(uint64_t&, uint64_t&) override {}
    void NextTime(uint64_t, uint64_t&) override {}
    void PrevTime(uint64_t, uint64_t&) override {}
    void MarkBuffersAtTime(uint64_t) override {}
    std::wstring ProjectDirectory() override { return std::wstring(); }
    void SwapCells(int32_t, int32_t) override {}
    void RemoveCell(int32_t) override {}
};

void commit_sine(DataBuffer& buffer, double amplitude)
{
    auto& t = dynamic_cast<k7700::DataBufferTime&>(buffer);
    std::lock_guard guard(t.GetLock());
    const uint32_t n = t.header.valueCount;
    t.Allocate(n);
    // Four full periods fill the record: with 256 values a period takes 64, and the first peak,
    // equal to the amplitude, falls on i = 16.
    for (uint32_t i = 0; i < n; ++i)
        t.values[i] = amplitude * std::sin(2.0 * M_PI * 4.0 * i / n);
    k7700::DataRecordHeader h = t.header;
    h.time = h.firstTime = buftest::at(1);
    h.readingsDone = 1;
    t.CommitRecord(h, true, false);
}

// Graphs of time buffers in a 400 x 300 container, the live set shown.
struct PreviewScene {
    uitest::UiEnvironment env{0};
    LiveSets sets;
    std::vector<std::unique_ptr<DataBuffer>> buffers;
    CMyStatusBar status;
    // Declared last so that it is destroyed first, while the status bar, sets, buffers and
    // environment it was given still exist.
    std::unique_ptr<CGraphWnd> container;

    // A test that wants a preview must create its PlayingRecord before this scene, because the
    // container decides about the preview while it is built and loaded here.
    explicit PreviewScene(int graphs)
    {
        // Mode 0 selects the live set and must be stored before the container is made, since a
        // stored mode of 1 leaves it without a preview. Loading first keeps the other stored
        // settings unchanged.
        HistoryTicks t = HistoryTicks::Load();
        t.mode = 0;
        t.Store();
        layout_metrics().recPreviewHeight = 4;
        AudioVolume::Instance().SetVolume(0);
        status.Create(env.main(), &theme().fontText, &theme().fontText, 2, 0, 400, 400);
        for (int i = 0; i < graphs; ++i) {
            buffers.push_back(buftest::make_buffer(buftest::time_type(256), nullptr, i + 1));
            // Amplitudes grow with the index, 1 for the first graph and 2 for the second, which
            // makes the curves distinguishable.
            commit_sine(*buffers.back(), 1.0 + i);
            sets.actual.push_back(buffers.back().get());
        }
        container = std::make_unique<CGraphWnd>(env.main(), &status, &sets, RECT{0, 0, 400, 300});
        container->classHeights = [] { return std::array<int, 5>{50, 100, 100, 100, 100}; };
        container->LoadActualGraphs(1, false);
        // Handles the window messages queued during loading, so that the tests look at the state
        // after them.
        gui::PumpMessages(false);
    }
    ~PreviewScene() { AudioVolume::Instance().SetVolume(0); }
    CString StatusText() const { return status.rows[0].right; }
    // Finds the upper edge of the highest visible graph in container coordinates. It is 0 without
    // a preview and the preview's height with one; with no visible graph the starting value 300,
    // the container's height, is returned.
    int TopOfGraphs() const
    {
        int top = 300;
        for (CGraph* g : container->shown)
            if (g->visible) {
                CRect r;
                g->GetWindowRect(&r);
                // GetWindowRect gives screen coordinates, which only compare with the preview's
                // height once converted to the container's.
                container->ScreenToClient(&r);
                top = std::min<int>(top, r.top);
            }
        return top;
    }
};

TEST(GraphPreview, APlayedRecordLaysItsPreviewAboveTheGraphs)
{
    {
        // This scene ends with its block, before the record below starts to play, so the two
        // containers never exist together.
        PreviewScene scene(2);
        EXPECT_EQ(scene.container->preview, nullptr) << "no record plays";
        EXPECT_EQ(scene.TopOfGraphs(), 0);
        EXPECT_FALSE(scene.container->IsModeAvailable(kModePreview));
    }
    // Declared before the scene to outlive it, as the preview keeps a pointer to this player.
    kr7test::PlayingRecord playing(300);
    PreviewScene scene(2);
    LayerWndRecPreview* preview = scene.container->preview;
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->record, &playing.player());
    EXPECT_EQ(preview->recordName, L"Rec_01");
    EXPECT_GT(preview->height, 0);
    EXPECT_EQ(preview->height, RecordPreviewHeight());
    EXPECT_EQ(scene.TopOfGraphs(), preview->height);
    // Active exactly in mode 8 (where an empty container with a preview
    // starts).
    EXPECT_EQ(preview->IsShowingAll(), scene.container->mode == kModePreview);
    if (scene.container->mode == kModePreview)
        scene.container->NextMode();
    EXPECT_FALSE(preview->IsShowingAll());
    EXPECT_TRUE(scene.container->IsGraphInFront());
    uitest::check_screenshot(scene.env.Screen(), "graph_container_preview");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        scene.env.Screen().copy(0, 0, 400, 300).save(QString(folder) + "/graph_container_preview.png");

    // The stored trend has no preview; the live set brings it back.
    HistoryTicks t = HistoryTicks::Load();
    // With mode 1 stored, CreatePreview removes the existing preview, so the local preview pointer
    // must not be used from here on. Loading the live graphs afterwards is enough to get a new
    // one; the test does not store mode 0 again itself.
    t.mode = 1;
    t.Store();
    scene.container->CreatePreview();
    EXPECT_EQ(scene.container->preview, nullptr);
    scene.container->LoadActualGraphs(1, false);
    EXPECT_NE(scene.container->preview, nullptr);
}

TEST(GraphPreview, ModeEightGivesTheArrowKeysToThePreview)
{
    kr7test::PlayingRecord playing(300);
    PreviewScene scene(2);
    CGraphWnd& c = *scene.container;
    ASSERT_NE(c.preview, nullptr);
    ASSERT_TRUE(c.IsModeAvailable(kModePreview));
    int guard = 0;
    // At most nine steps are made, so a mode 8 that cannot be reached fails the assertion below
    // and does not hang the test.
    while (c.mode != kModePreview && ++guard < 10)
        c.NextMode();
    ASSERT_EQ(c.mode, kModePreview);
    EXPECT_TRUE(c.preview->IsShowingAll());
    EXPECT_FALSE(c.IsGraphInFront());
    EXPECT_EQ(scene.StatusText(), CString(lang::SignalSource::Record()));
    EXPECT_FALSE(c.SelectedHasProperties());

    // Up and down change the preview's row; left and right its position.
    const int32_t row = playing.player().GetRow();
    EXPECT_EQ(c.CanKeyPrev(), c.preview->HasCurrent());
    EXPECT_TRUE(c.OnKeyNext(0));
    // The next key raises the row by one and the previous key takes it back, so the position
    // checks below start from the original row.
    EXPECT_EQ(playing.player().GetRow(), row + 1);
    EXPECT_TRUE(c.OnKeyPrev(0));
    EXPECT_EQ(playing.player().GetRow(), row);
    // Starting at 100, one step right gives 101 and two steps left give 99. The second step left
    // takes the position past its start, so both directions are seen to move it.
    playing.player().SetPosition(100);
    EXPECT_TRUE(c.CursorRight(1));
    EXPECT_EQ(playing.player().GetPosition(), 101);
    EXPECT_TRUE(c.CursorLeft(1));
    EXPECT_TRUE(c.CursorLeft(1));
    EXPECT_EQ(playing.player().GetPosition(), 99);
    // At the start of the record a step left is refused, and CursorLeft reports that by returning
    // false.
    playing.player().SetPosition(0);
    EXPECT_FALSE(c.CanCursorLeft());
    EXPECT_FALSE(c.CursorLeft(1));

    // Leaving mode 8 gives the keys back to the graphs.
    c.NextMode();
    EXPECT_NE(c.mode, kModePreview);
    EXPECT_FALSE(c.preview->IsShowingAll());
    EXPECT_TRUE(c.IsGraphInFront());
}

TEST(GraphPreview, WithoutGraphsOnlyThePreviewModeIsLeft)
{
    kr7test::PlayingRecord playing(300);
    PreviewScene scene(0);
    CGraphWnd& c = *scene.container;
    ASSERT_NE(c.preview, nullptr);
    // The loop includes kModeNone, so even the state without a mode counts as unavailable, and
    // mode 8 is the one the container has to start in by itself.
    for (int m = kModeNone; m <= kModePreview; ++m)
        EXPECT_EQ(c.IsModeAvailable(m), m == kModePreview) << m;
    EXPECT_EQ(c.mode, kModePreview);
    EXPECT_TRUE(c.OnKeyNext(0));
}

TEST(GraphPreview, ThePreviewKeyHandlersStepThePosition)
{
    kr7test::PlayingRecord playing(300);
    PreviewScene scene(1);
    CGraphWnd& c = *scene.container;
    ASSERT_NE(c.preview, nullptr);
    // row is the index passed to KeyHandler, and expected is the position after one call starting
    // from 50.
    struct Case {
        int row;
        int64_t expected;
    };
    // Seek back and forward; the right arrow (previous record) moves
    // forward and the left arrow (next record) back while a record plays.
    for (const Case k :
         {Case{CGraphWnd::kRowPreviewSeekBack, 49}, Case{CGraphWnd::kRowPreviewSeekForward, 51},
          Case{CGraphWnd::kRowPreviewPrevRecord, 51}, Case{CGraphWnd::kRowPreviewNextRecord, 49}}) {
        // Set back to 50 for each case, so that a wrong step in one does not shift the results of
        // the next.
        playing.player().SetPosition(50);
        c.KeyHandler(k.row)->Call();
        EXPECT_EQ(playing.player().GetPosition(), k.expected) << k.row;
    }
    // The scene set the volume to 0, and stepping through the record must not turn it up.
    EXPECT_EQ(AudioVolume::Instance().GetVolume(), 0);

    // Without a preview the handlers do nothing.
    c.DestroyPreview();
    // The record is still playing and the four handlers still exist after DestroyPreview, so an
    // unchanged position shows that they act through the preview alone.
    playing.player().SetPosition(50);
    for (int row = CGraphWnd::kRowPreviewSeekBack; row <= CGraphWnd::kRowPreviewNextRecord; ++row)
        c.KeyHandler(row)->Call();
    EXPECT_EQ(playing.player().GetPosition(), 50);
    // Indices without a handler, such as 0 and 43, give a null pointer, so a caller has to check
    // the result before using Call on an arbitrary index.
    EXPECT_EQ(c.KeyHandler(0), nullptr);
    EXPECT_EQ(c.KeyHandler(43), nullptr);
}

} // namespace
