/*
 * Drives a graph through its guarded key operations, soft key actions, mouse messages and window
 * limits, and checks the numbers they leave behind. A key test writes a line window and cursor
 * into the scene's ViewRange, calls an operation on the graph and reads the same record back. Most
 * scenes must be shown first, because step sizes and click positions come from the plot rectangle.
 * The limit tests work instead on the window length and shift held in the buffer's type record,
 * with the second window setting the step.
 */
#include <gtest/gtest.h>

#include "device/instrument/instrumentglobals.h"
#include "graph_fixture.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"

namespace
{

using graphtest::GraphScene;
using graphtest::spectrum_type;

// Plain cursor steps ("cursor type" 0) for the life of the object.
struct PlainCursor {
    // The initialiser reads the old setting before the body overwrites it. The destructor puts it
    // back even when a failed ASSERT leaves the test early, so later tests find the global
    // unchanged.
    PlainCursor() : saved(GlobalSettings().cursorType) { GlobalSettings().cursorType = 0; }
    ~PlainCursor() { GlobalSettings().cursorType = saved; }
    int32_t saved;
};

// Writes the fields as given, with no clamping or redraw, so a test can start with a cursor
// outside its window. Both ends are inclusive: 100 to 108 is nine lines.
void set_window(k7700::ViewRange& w, int first, int last, int cursor)
{
    w.first = first;
    w.last = last;
    w.cursor = cursor;
}

TEST(GraphKeys, CursorKeysMoveTheCursorAndStopAtTheData)
{
    PlainCursor plain;
    GraphScene scene;
    scene.Show();
    k7700::ViewRange& w = scene.Window();
    int heard = 0;
    scene.graph.AddCursorListener([&](CGraph*) { ++heard; });
    set_window(w, 0, 400, 50);
    scene.graph.MoveCursorRightChecked(0);
    EXPECT_EQ(w.cursor, 51);
    scene.graph.MoveCursorLeftChecked(0);
    scene.graph.MoveCursorLeftChecked(0);
    EXPECT_EQ(w.cursor, 49);
    // One step right and two left. Writing the window directly notifies nobody.
    EXPECT_EQ(heard, 3);
    EXPECT_NE(scene.graph.readoutText.str().find(L"f="), std::wstring::npos);

    w.cursor = 0; // at CursorMin the test refuses the step
    scene.graph.MoveCursorLeftChecked(0);
    EXPECT_EQ(w.cursor, 0);
    // A refused step does not call the listeners either.
    EXPECT_EQ(heard, 3);

    // A step past the visible window drags the window along.
    set_window(w, 100, 140, 140);
    scene.graph.MoveCursorRightChecked(0);
    EXPECT_EQ(w.cursor, 141);
    // The window keeps its width of 40 and is centred on the new cursor: 141 - 20 = 121 and 141 +
    // 20 = 161.
    EXPECT_EQ(w.first, 121);
    EXPECT_EQ(w.last, 161);
}

TEST(GraphKeys, ZoomInAndOutKeepTheirWidthLimits)
{
    GraphScene scene;
    scene.Show();
    k7700::ViewRange& w = scene.Window();
    struct Case {
        const char* name;
        bool in;
        int first, last, cursor;
        int wantFirst, wantLast, wantCursor;
    } cases[] = {
        // (8 + 2) / 2 = 5 lines, raised to the minimum of 8.
        {"in from nine lines", true, 100, 108, 104, 100, 107, 104},
        {"in halves", true, 0, 400, 200, 100, 300, 200},
        // 2 x 7 + 2 = 16 lines.
        {"out from eight lines", false, 100, 107, 104, 96, 111, 104},
        {"out never beyond the data", false, 0, 300, 200, 0, 400, 200},
        // The cursor outside the window first goes to its middle.
        {"in with the cursor outside", true, 100, 200, 300, 125, 175, 150},
        // 2 x 100 + 2 = 202 lines about the middle, 150.
        {"out with the cursor outside", false, 100, 200, 300, 49, 250, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_window(w, c.first, c.last, c.cursor);
        // These are the unguarded operations, so nine lines may still shrink to eight here
        // although the checked key refuses that zoom.
        if (c.in)
            scene.graph.ZoomInX();
        else
            scene.graph.ZoomOutX();
        EXPECT_EQ(w.first, c.wantFirst);
        EXPECT_EQ(w.last, c.wantLast);
        EXPECT_EQ(w.cursor, c.wantCursor);
    }
    // The keys refuse a zoom in at nine lines and a zoom out at all lines.
    set_window(w, 100, 109, 104);
    EXPECT_TRUE(scene.graph.CanZoomInX());
    set_window(w, 100, 108, 104);
    EXPECT_FALSE(scene.graph.CanZoomInX());
    scene.graph.ZoomInXChecked();
    // The unguarded zoom would have moved the end to 107, as in the first case.
    EXPECT_EQ(w.last, 108);
    set_window(w, 0, 400, 104);
    EXPECT_FALSE(scene.graph.CanZoomOutX());
}

TEST(GraphKeys, KeyStepIsOnePixelColumnOfLinesGrowingEveryFiveRepeats)
{
    GraphScene scene;
    scene.Show();
    k7700::ViewRange& w = scene.Window();
    const int span = scene.graph.area.plotRect.right - scene.graph.area.plotRect.left;
    // Within these bounds 400 / span is 1 to 3, so a pixel column stands for at least one line and
    // the step is small enough to follow.
    ASSERT_GT(span, 100);
    ASSERT_LT(span, 400);
    set_window(w, 0, 400, 0);
    const int column = 400 / span; // at least one
    EXPECT_EQ(scene.graph.KeyStep(0), std::max(1, column));
    EXPECT_EQ(scene.graph.KeyStep(4), std::max(1, column));
    // The factor is 1 + repeats / 5 in whole numbers: 1 for repeat 4, 2 for repeat 5 and 3 for
    // repeat 12.
    EXPECT_EQ(scene.graph.KeyStep(5), 2 * std::max(1, column));
    set_window(w, 0, 20, 0); // narrower than the plot
    EXPECT_EQ(scene.graph.KeyStep(0), 1);
    EXPECT_EQ(scene.graph.KeyStep(12), 3);

    // Moving the window by keys stays inside the data.
    set_window(w, 10, 50, 20);
    scene.graph.MoveLeftChecked(12);
    EXPECT_EQ(w.first, 7);
    for (int i = 0; i < 10; ++i)
        scene.graph.MoveLeftChecked(12);
    // From 7 the steps of three lead to 4 and 1, then the last one is cut to 0. The width of 40 is
    // kept at the edge.
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.last, 40);
    EXPECT_FALSE(scene.graph.CanMoveLeft());
    scene.graph.MoveRightChecked(5);
    EXPECT_EQ(w.first, 2);
}

TEST(GraphKeys, InvisibleGraphStillChangesItsLineWindow)
{
    GraphScene scene; // never shown
    k7700::ViewRange& w = scene.Window();
    set_window(w, 0, 400, 200);
    scene.graph.ZoomInXChecked();
    EXPECT_EQ(w.last - w.first, 200);
    EXPECT_EQ(scene.graph.curveDrawings, 0);
}

TEST(GraphKeys, SoftKeyActionsRunTheGuardedOperations)
{
    GraphScene scene;
    scene.Show();
    // An ASSERT, since the indices up to 25 used below would otherwise run past the end of a
    // shorter list.
    ASSERT_EQ(scene.graph.keyActions.size(), 26u);
    k7700::ViewRange& w = scene.Window();
    set_window(w, 0, 400, 200);
    scene.graph.keyActions[1]->Call(); // zoom in x
    EXPECT_EQ(w.last - w.first, 200);
    scene.graph.keyActions[0]->Call(); // zoom out x
    // Twice 200 plus 2 is 402 lines, cut to the 401 lines of the data, 0 to 400.
    EXPECT_EQ(w.last - w.first, 400);
    scene.graph.keyActions[5]->Call(); // cursor right
    EXPECT_EQ(w.cursor, 201);
    EXPECT_EQ(scene.graph.keyActions[24]->repeat, 0); // special key, once per press
    EXPECT_EQ(scene.graph.keyActions[25]->repeat, 0); // next border file
}

TEST(GraphMouse, ClickSelectsFirstThenPlacesTheCursor)
{
    GraphScene scene;
    scene.Show(3);
    k7700::ViewRange& w = scene.Window();
    set_window(w, 0, 400, 10);
    const CRect& plot = scene.graph.area.plotRect;
    const int x = plot.left + (plot.right - plot.left) / 2;
    const int y = plot.top + (plot.bottom - plot.top) / 2;
    // Drops what showing the scene may have sent, so that the count below belongs to the click
    // alone.
    scene.env.main()->appMessages.clear();
    scene.graph.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    scene.graph.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    gui::PumpMessages(false);
    EXPECT_EQ(w.cursor, 10); // only selected
    ASSERT_EQ(scene.env.main()->appMessages.size(), 1u);
    EXPECT_EQ(scene.env.main()->appMessages[0], WM_APP + 1);

    scene.graph.SetSelected(true, true);
    scene.graph.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    scene.graph.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    // The middle of the plot stands for the middle of 0 to 400. The tolerance covers the rounding
    // to whole pixels, as one column can hold several lines.
    EXPECT_NEAR(w.cursor, 200, 3);
}

TEST(GraphMouse, WithoutViewNothingMoves)
{
    GraphScene scene;
    scene.Show();
    scene.graph.view.reset();
    EXPECT_FALSE(scene.graph.PlaceCursorAt(100, 100));
    // A copy, not a reference: Window() gives access to the live record, which would always equal
    // itself.
    const k7700::ViewRange before = scene.Window();
    scene.graph.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(100, 100));
    EXPECT_EQ(scene.Window(), before);
}

// ------------------------------------------------------------- limits

struct LimitScene : GraphScene {
    LimitScene() : GraphScene(transient_type())
    {
        graph.limits = true;
        graph.secondWindow.first = 0;
        graph.secondWindow.last = 64; // narrower than the plot: steps of one sample
        graph.secondWindow.highest = 1023;
        Show();
    }
    // Static because it runs as an argument of the base constructor, before any part of the scene
    // exists.
    static k7700::DataCellTypeParam transient_type()
    {
        k7700::DataCellTypeParam t = spectrum_type();
        t.params.spec.window.type = k7700::SPEC_WIN_TRANSIENT;
        *t.params.spec.window.GetShift() = 0.0f;
        *t.params.spec.window.GetLength() = 1.0f;
        return t;
    }
    // The sampling period in milliseconds, the unit of the window length and shift.
    double Dt() { return 1000.0 * buffer->item.typeParam.GetSamplingPeriod(); }
    float Length() { return *buffer->item.typeParam.GetWindowLength(); }
    float Shift() { return *buffer->item.typeParam.GetWindowShift(); }
};

TEST(GraphLimits, LengthMovesBySamplesBetweenOneSampleAndTheRecord)
{
    LimitScene scene;
    const double dt = scene.Dt();
    ASSERT_GT(dt, 0.0);
    const int samples = static_cast<int>(1.0 / dt); // 1 ms, truncated
    EXPECT_TRUE(scene.graph.CanLowerLimitB(0));
    scene.graph.LowerLimitBChecked(0, 0);
    EXPECT_NEAR(scene.Length(), (samples - 1) * dt, 1e-4);
    scene.graph.RaiseLimitBChecked(10, 0); // step 10: three samples
    // Repeat 10 gives a step of 1 + 10 / 5 = 3, so samples - 1 becomes samples + 2.
    EXPECT_NEAR(scene.Length(), (samples + 2) * dt, 1e-4);

    // Down to one sample, never below it.
    for (int i = 0; i < 2000 && scene.graph.CanLowerLimitB(0); ++i)
        scene.graph.LowerLimitBChecked(30, 0);
    // Whatever remainder the larger steps leave, the length must end at one sample. The loop's
    // count only stops it if the guard never turns false.
    EXPECT_NEAR(scene.Length(), dt, 1e-6);
    EXPECT_FALSE(scene.graph.CanLowerLimitB(0));

    // The second channel has no window record: both-channel tests fail.
    EXPECT_FALSE(scene.graph.CanRaiseLimitB(1));
    EXPECT_FALSE(scene.graph.CanRaiseLimitB(kLimitBothChannels));
}

TEST(GraphLimits, ShiftCountsFromTheTriggerAndMayGoNegative)
{
    LimitScene scene;
    const double dt = scene.Dt();
    {
        // The block releases the lock before the graph's own operations run.
        std::lock_guard guard(scene.buffer->GetLock());
        scene.buffer->header.proc20 = 1;
        scene.buffer->header.proc25 = 512;
    }
    scene.graph.secondWindow.last = 600 * 400; // 600 lines per pixel column or more
    // The expected step comes from the graph's own calculation, as it depends on the plot's width
    // in pixels.
    const int m = CGraph::StepOver(scene.graph.secondWindow, &scene.graph.secondArea, 0);
    ASSERT_GE(m, 600);
    scene.graph.LowerLimitAChecked(0, 0);
    EXPECT_NEAR(scene.Shift(), -m * dt, 1e-3);
    EXPECT_TRUE(scene.graph.CanLowerLimitA(0)); // still above -dt x N
}

TEST(GraphLimits, NothingMovesWithoutLimitsOrDuringThePreview)
{
    LimitScene scene;
    scene.graph.limits = false;
    EXPECT_FALSE(scene.graph.CanChangeLimitA(0));
    EXPECT_FALSE(scene.graph.CanChangeLimitB(0));
    scene.graph.limits = true;
    // The function returns a reference to shared state, so it must be cleared again for later
    // tests. Only EXPECT stands in between, as a failed ASSERT would skip the reset.
    graph_record_preview_active() = true;
    EXPECT_FALSE(scene.graph.CanChangeLimitB(0));
    graph_record_preview_active() = false;
    EXPECT_TRUE(scene.graph.CanChangeLimitB(0));
}

} // namespace
