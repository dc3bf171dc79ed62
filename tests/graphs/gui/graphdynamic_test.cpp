/*
 * Checks how a graph follows its buffer: the view window after a change of line count, the
 * movement and zoom limits of an empty record, the time unit and the trigger's place on the axis.
 * Tests hold the scene's window by reference, so what the graph writes shows up without fetching
 * it again.
 */
#include "graphs/gui/graphdynamic.h"

#include <gtest/gtest.h>

#include "graph_fixture.h"

namespace
{

using graphtest::GraphScene;
using graphtest::spectrum_type;

// The buffer announces n lines at a new step over the same band.
void announce(GraphScene& scene, uint32_t lines, float fmax)
{
    // Type and count change under one hold of the lock, before SyncLineCount runs, so no other
    // holder of the lock meets the new type with the old count.
    std::lock_guard guard(scene.buffer->GetLock());
    k7700::DataCellTypeParam t = spectrum_type(lines, fmax);
    scene.buffer->item.typeParam = t;
    scene.buffer->header.valueCount = lines + 1;
    scene.graph.SyncLineCount();
}

TEST(GraphDynamic, AllDataStaysAllDataAcrossALineCountChange)
{
    GraphScene scene(spectrum_type(400, 1000.0f));
    k7700::ViewRange& w = scene.Window();
    ASSERT_EQ(w.count, 401);
    ASSERT_EQ(w.first, 0);
    ASSERT_EQ(w.last, 400);
    announce(scene, 200, 1000.0f);
    EXPECT_EQ(w.count, 201);
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.last, 200);
}

TEST(GraphDynamic, ZoomedWindowKeepsItsXRange)
{
    GraphScene scene(spectrum_type(400, 1000.0f));
    k7700::ViewRange& w = scene.Window();
    w.first = 100;
    w.last = 150;
    w.cursor = 120;
    w.band = 4;
    // Half the step over the same band: lines, cursor and width double.
    announce(scene, 800, 1000.0f);
    EXPECT_EQ(w.first, 200);
    EXPECT_EQ(w.last, 300);
    EXPECT_EQ(w.cursor, 240);
    EXPECT_EQ(w.band, 8);
}

TEST(GraphDynamic, NoLinesMeansEveryTestFails)
{
    GraphScene scene;
    scene.Show();
    {
        std::lock_guard guard(scene.buffer->GetLock());
        scene.buffer->header.valueCount = 0;
        scene.graph.SyncLineCount();
    }
    EXPECT_EQ(scene.Window().count, 0);
    EXPECT_FALSE(scene.graph.CanMoveCursorLeft());
    EXPECT_FALSE(scene.graph.CanMoveCursorRight());
    EXPECT_FALSE(scene.graph.CanZoomInX());
    EXPECT_FALSE(scene.graph.CanZoomOutX());
    EXPECT_FALSE(scene.graph.CanMoveLeft());
    EXPECT_FALSE(scene.graph.CanMoveRight());
}

TEST(GraphDynamic, TimeAxisUnitFollowsTheRecordDuration)
{
    GraphScene scene;
    const double duration = scene.buffer->item.typeParam.GetRecordDuration();
    ASSERT_GT(duration, 0.0);
    Axe axis;
    CString unit;
    scene.graph.SetTimeAxisUnit(axis, 0.001, unit);
    // Exactly 5.0 still selects ms. A step of 0.001 s is 1.0 per line in ms and 0.001 in s.
    if (duration <= 5.0) {
        EXPECT_EQ(unit, CString(L"ms"));
        EXPECT_DOUBLE_EQ(axis.scaleFactor(), 1.0);
    } else {
        EXPECT_EQ(unit, CString(L"s"));
        EXPECT_DOUBLE_EQ(axis.scaleFactor(), 0.001);
    }
}

TEST(GraphDynamic, TriggerMovesTheCursorOnceAndDegreesFollowTheRotation)
{
    GraphScene scene;
    k7700::ViewRange& w = scene.Window();
    Axe axis;
    axis.SetScaleFactor(0.5);
    {
        std::lock_guard guard(scene.buffer->GetLock());
        scene.buffer->header.proc20 = 1;
        scene.buffer->header.proc25 = 40;
        w.spare = 0;
        scene.graph.ApplyTrigger(axis, w, 0, 400);
    }
    EXPECT_EQ(w.cursor, 40);
    EXPECT_DOUBLE_EQ(axis.valueTransform()->ApplyForward(40), 0.0); // the trigger at x = 0
    w.cursor = 7; // the same trigger again leaves a moved cursor alone
    scene.graph.ApplyTrigger(axis, w, 0, 400);
    EXPECT_EQ(w.cursor, 7);

    // A delayed trigger lies before the record: its first value is the
    // delay after it, and the cursor stays on the record.
    {
        std::lock_guard guard(scene.buffer->GetLock());
        // The cast wraps -20 to a large unsigned value; the 10.0 below shows it is read back as
        // signed: (0 + 20) * 0.5. The position differs from 40, so the cursor moves again, from 7
        // to the range's first line.
        scene.buffer->header.proc25 = static_cast<uint32_t>(-20);
        scene.graph.ApplyTrigger(axis, w, 0, 400);
    }
    EXPECT_EQ(w.cursor, 0);
    EXPECT_DOUBLE_EQ(axis.valueTransform()->ApplyForward(0), 10.0);

    scene.buffer->header.proc103 = 1;
    const CString against = scene.graph.DegreesUnitText();
    scene.buffer->header.proc103 = 0;
    const CString with = scene.graph.DegreesUnitText();
    EXPECT_NE(against, with);
    EXPECT_EQ(against.str().substr(0, 1), L"\u00B0");
}

} // namespace
