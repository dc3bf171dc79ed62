/*
 * Drives a graph through the offscreen screen of the fixture and checks its counters, its pixels
 * and its effect on linked graphs. A GraphScene commits a record before it creates the graph; the
 * commit marks the buffer as changed, and a redraw of a shown graph recomputes, draws and clears
 * that mark. Drawing depends on ShowAt, so tests that look at the picture call Show first, while
 * others use a hidden graph on purpose. Window positions live in the buffer's viewState, which
 * graph and test share. The last test adds a writer thread, with the buffer's lock keeping each
 * record whole.
 */
#include "graphs/gui/graph.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "device/instrument/instrumentglobals.h"
#include "graph_fixture.h"
#include "platform/gui/msgloop.h"
#include "ui/widgets/theme.h"

namespace
{

using graphtest::GraphScene;
using graphtest::kCurveInk;
using graphtest::spectrum_type;

// The "align graphs" setting for the life of the object.
struct AlignGraphs {
    // The member initialiser runs before the body, so saved holds the value from before the
    // change.
    explicit AlignGraphs(bool on) : saved(GlobalSettings().alignGraphs) { GlobalSettings().alignGraphs = on; }
    // The setting is global; without this step it would leak into the next loop pass and into
    // later tests.
    ~AlignGraphs() { GlobalSettings().alignGraphs = saved; }
    bool saved;
};

// Follows the changed mark through its cycle: the commit sets it, the first locked redraw
// recomputes once and clears it, and a second redraw finds nothing new.
TEST(GraphRedraw, VisibleGraphDrawsItsRecordAndClearsTheDirtyFlag)
{
    GraphScene scene;
    EXPECT_EQ(scene.graph.curveDrawings, 0); // nothing drawn before ShowAt
    scene.Show();
    EXPECT_GT(scene.graph.curveDrawings, 0);
    EXPECT_EQ(scene.buffer->changed, 0);
    EXPECT_GT(scene.Count(kCurveInk), 50);
    scene.SavePng("graph_spectrum");

    // A new record: the next locked redraw recomputes once and draws.
    graphtest::commit_record(*scene.buffer, [](int) { return 5.0; });
    // Read after the commit and compared as a difference, because showing the graph may already
    // have recomputed any number of times.
    const int recomputes = scene.graph.recomputes;
    scene.graph.RedrawLocked();
    EXPECT_EQ(scene.graph.recomputes, recomputes + 1);
    EXPECT_EQ(scene.buffer->changed, 0);
    scene.graph.RedrawLocked(); // not dirty: no recomputation
    EXPECT_EQ(scene.graph.recomputes, recomputes + 1);
}

// Show is not called here, so the graph stays hidden. Refresh still rebuilds the texts through
// Recompute, but it must leave the changed mark at 1, or the first redraw after showing would miss
// the new record.
TEST(GraphRedraw, InvisibleGraphNeverDrawsButRefreshRebuilds)
{
    GraphScene scene;
    graphtest::commit_record(*scene.buffer, graphtest::peak_shape);
    const int recomputes = scene.graph.recomputes;
    scene.graph.Refresh();
    EXPECT_EQ(scene.graph.recomputes, recomputes + 1);
    EXPECT_EQ(scene.graph.curveDrawings, 0);
    EXPECT_EQ(scene.buffer->changed, 1); // left for the first visible redraw
    scene.graph.RedrawLocked();
    EXPECT_EQ(scene.graph.curveDrawings, 0);
}

TEST(GraphRedraw, WithoutRecordNoDataOrBlank)
{
    for (bool blank : {false, true}) {
        SCOPED_TRACE(blank ? "blank" : "no data");
        // The second argument keeps the fixture from committing its peak record, so the graph has
        // a buffer but no data.
        GraphScene scene(spectrum_type(), false);
        const COLORREF text = theme().graph.textSelected;
        scene.graph.blankWithoutData = blank;
        scene.Show();
        scene.graph.Refresh();
        EXPECT_EQ(scene.graph.curveDrawings, 0);
        // "No Data" is written in the middle of the plot in the text colour.
        const QImage image = scene.Picture();
        // The box covers columns 100 to 299 and rows 120 to 199 of the 400 x 300 picture, clear of
        // the frame and the number text at its edges.
        int inked = 0;
        for (int y = 120; y < 200; ++y)
            for (int x = 100; x < 300; ++x)
                inked += uitest::pixel_of(image, x, y) == text ? 1 : 0;
        if (blank) {
            EXPECT_EQ(inked, 0);
        } else {
            EXPECT_GT(inked, 20);
            scene.SavePng("graph_nodata");
        }
    }
}

// The number text is the index plus one and a space, so index 2 reads "3 ". A fixed title takes
// its place whatever the index, as the call with index 4 shows.
TEST(GraphPlacement, NumberTextTitleAndFrameFollowPlacementAndSelection)
{
    GraphScene scene;
    scene.Show(0);
    EXPECT_EQ(scene.graph.numberText, CString(L"1 "));
    scene.graph.ShowAt(RECT{0, 0, 400, 300}, 2);
    EXPECT_EQ(scene.graph.numberText, CString(L"3 "));
    scene.graph.SetFixedTitle(L"Ref");
    scene.graph.ShowAt(RECT{0, 0, 400, 300}, 4);
    EXPECT_EQ(scene.graph.numberText, CString(L"Ref"));

    const COLORREF active = theme().graph.graphSelected;
    const COLORREF inactive = theme().graph.graphNotSelected;
    // Column 1 and column 398 lie on the left and right frame edges of the 400 pixel wide graph,
    // at half its height.
    EXPECT_EQ(uitest::pixel_of(scene.Picture(), 1, 150), inactive);
    scene.graph.SetSelected(true, true);
    EXPECT_EQ(uitest::pixel_of(scene.Picture(), 1, 150), active);
    // The first argument stays true: a selected graph still gets the inactive frame colour when
    // the second one is false.
    scene.graph.SetSelected(true, false);
    EXPECT_EQ(uitest::pixel_of(scene.Picture(), 398, 150), inactive);

    scene.graph.Hide(4);
    EXPECT_FALSE(scene.graph.visible);
    EXPECT_FALSE(scene.graph.IsWindowVisible());
}

// A window that sticks out is shifted with its width kept: 380 to 420 spans 40 lines, so with 400
// as the highest line it becomes 360 to 400. Only a window wider than the data is cut. The cursor
// is clamped to the data and not to the window, which is why 999 ends at 400 although the window
// is 10 to 50.
TEST(GraphLineWindow, NormalizeKeepsWindowAndCursorInsideTheData)
{
    struct Case {
        const char* name;
        int first, last, cursor;
        int wantFirst, wantLast, wantCursor;
    } cases[] = {
        {"inside: untouched", 10, 50, 20, 10, 50, 20},
        {"wider than the data: all data", -5, 900, 20, 0, 400, 20},
        {"past the end: moved back", 380, 420, 390, 360, 400, 390},
        {"before the start: moved forward", -10, 30, 0, 0, 40, 0},
        {"cursor beyond the data: clamped", 10, 50, 999, 10, 50, 400},
    };
    GraphScene scene;
    ASSERT_EQ(scene.Window().highest, 400); // 401 lines
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k7700::ViewRange& w = scene.Window();
        w.first = c.first;
        w.last = c.last;
        w.cursor = c.cursor;
        scene.graph.NormalizeLineWindow();
        EXPECT_EQ(w.first, c.wantFirst);
        EXPECT_EQ(w.last, c.wantLast);
        EXPECT_EQ(w.cursor, c.wantCursor);
    }
}

// Replaces the compatibility check with a switch, so that a test can tell links decided by the
// data types from links decided by IsCompatible.
class PickyGraph : public graphtest::TestGraph
{
  public:
    bool IsCompatible(CGraph*) override { return compatible; }
    // Has to be set before LinkGraph is called, which is when the answer matters.
    bool compatible = true;
};

// Time with orbit links although the graphs call themselves incompatible, and spectrum with time
// stays apart although they call themselves compatible: there the types decide. For two time
// graphs the compatibility answer decides.
TEST(GraphLinks, LinkGroupsDecideWhichGraphsFollowEachOther)
{
    uitest::UiEnvironment env(0);
    auto of = [](int type) { return buftest::make_buffer(buftest::type_record(type)); };
    struct Case {
        const char* name;
        int mine, theirs;
        bool compatible;
        bool linked;
    } cases[] = {
        {"spectrum with zoom spectrum", k7700::DT_SPEC, k7700::DT_FRESP, true, true},
        {"spectrum with time waveform", k7700::DT_SPEC, k7700::DT_TIME, true, false},
        {"time with orbit", k7700::DT_TIME, k7700::DT_ORBIT, false, true},
        {"same type, compatible", k7700::DT_TIME, k7700::DT_TIME, true, true},
        {"same type, not compatible", k7700::DT_TIME, k7700::DT_TIME, false, false},
        {"octave with octave", k7700::DT_OCTAVE_SPECTRUM, k7700::DT_OCTAVE_SPECTRUM, true, true},
        {"octave with spectrum", k7700::DT_OCTAVE_SPECTRUM, k7700::DT_SPEC, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the graphs, so that the graphs are destroyed first and do not outlive
        // the buffers they point to.
        auto a = of(c.mine), b = of(c.theirs);
        ASSERT_TRUE(a && b);
        PickyGraph first, second;
        first.compatible = c.compatible;
        first.Create(env.main(), a.get());
        second.Create(env.main(), b.get());
        first.LinkGraph(&second);
        EXPECT_EQ(first.linkedGraphs.size(), c.linked ? 1u : 0u);
    }
}

TEST(GraphLinks, AlignedGraphFollowsInXUnitsOnlyWithTheSetting)
{
    // The same band with half the line step: lines double.
    GraphScene scene(spectrum_type(400, 1000.0f));
    std::unique_ptr<k7700::DataBuffer> fine(buftest::make_buffer(spectrum_type(800, 1000.0f)));
    graphtest::commit_record(*fine, [](int) { return 1.0; });
    graphtest::TestGraph follower;
    follower.Create(scene.env.main(), fine.get());
    ASSERT_EQ(fine->viewState.highest, 800);
    scene.graph.LinkGraph(&follower);
    ASSERT_EQ(scene.graph.linkedGraphs.size(), 1u);

    scene.buffer->item.measParams.spectrumCursorType = 2;
    scene.buffer->item.measParams.timeCursorType = 1;
    // The order matters: the pass without alignment expects the follower's untouched window of 0
    // to 800, which the aligned pass then changes.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "align on" : "align off");
        AlignGraphs setting(on);
        scene.graph.SetCursor(100);
        scene.graph.ZoomInXChecked();
        const k7700::ViewRange& mine = scene.Window();
        const k7700::ViewRange& theirs = fine->viewState;
        if (on) {
            EXPECT_EQ(theirs.cursor, 2 * mine.cursor);
            EXPECT_EQ(theirs.first, 2 * mine.first);
            EXPECT_EQ(theirs.last, 2 * mine.last);
            // The cursor kinds follow too.
            EXPECT_EQ(fine->item.measParams.spectrumCursorType, 2);
            EXPECT_EQ(fine->item.measParams.timeCursorType, 1);
        } else {
            EXPECT_EQ(theirs.first, 0);
            EXPECT_EQ(theirs.last, 800);
            EXPECT_EQ(fine->item.measParams.spectrumCursorType, 0);
        }
    }
}

// The timer takes effect through the message loop, so the test has to pump messages while it
// waits. It stops as soon as the text is gone and gives up after 200 rounds of at least 2 ms each.
TEST(GraphMessages, FlashTextGoesAwayWithItsTimer)
{
    GraphScene scene;
    scene.Show();
    scene.graph.ShowMessage(L"borders.csv", 10);
    EXPECT_EQ(scene.graph.flashText, CString(L"borders.csv"));
    for (int i = 0; i < 200 && !scene.graph.flashText.IsEmpty(); ++i) {
        gui::PumpMessages(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(scene.graph.flashText.IsEmpty());
}

// The measuring side writes records from its own thread while the user
// interface redraws: each drawing sees one whole record under the lock.
TEST(GraphConcurrency, LiveGraphUpdatedFromAnotherThreadWhileItDraws)
{
    GraphScene scene;
    scene.graph.checkWholeRecords = true;
    // Replaces the fixture's peak record before the first drawing; its unequal values would set
    // sawMixedRecord without any writer.
    graphtest::commit_record(*scene.buffer, [](int) { return 1.0; });
    scene.Show();
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    // The level runs through 1 to 8 and starts over, inside the fixed 0 to 10 axis. commit_record
    // holds the buffer's lock from the allocation to the commit, so a drawing that takes the same
    // lock cannot meet a half-filled record.
    std::thread writer([&] {
        for (int k = 0; !stop.load(); ++k) {
            const double level = 1.0 + k % 8;
            graphtest::commit_record(*scene.buffer, [level](int) { return level; });
            written.fetch_add(1);
        }
    });
    const int drawingsBefore = scene.graph.curveDrawings;
    for (int i = 0; i < 60; ++i) {
        scene.graph.RedrawLocked();
        gui::PumpMessages(false);
    }
    // Must precede the join, since the writer's loop ends on this flag alone.
    stop = true;
    writer.join();
    EXPECT_GT(written.load(), 0);
    EXPECT_GT(scene.graph.curveDrawings, drawingsBefore);
    EXPECT_FALSE(scene.graph.sawMixedRecord);
    // With the writer gone no new record can arrive, so the mark stays cleared. On a visible graph
    // Refresh also clears it, unlike on the hidden one above.
    scene.graph.Refresh();
    EXPECT_EQ(scene.buffer->changed, 0);
}

} // namespace
