#include <gtest/gtest.h>

#include "graph_fixture.h"
#include "text/frequencyunit.h"
#include "ui/widgets/theme.h"

namespace
{

using graphtest::GraphScene;
using graphtest::spectrum_type;

k7700::DataCellTypeParam averaged(uint32_t count)
{
    k7700::DataCellTypeParam t = spectrum_type();
    t.params.spec.avgnum = count;
    return t;
}

TEST(GraphHeader, AverageTargetFollowsTheCountAndSimpleMode)
{
    struct Case {
        uint32_t count;
        bool simple;
        const wchar_t* want;
    } cases[] = {
        {0, false, L"1"}, {0, true, L""}, {1, true, L""}, {1, false, L"1"}, {16, true, L"16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        GraphScene scene(averaged(c.count));
        scene.graph.simpleMode = c.simple;
        scene.graph.Refresh();
        EXPECT_EQ(scene.graph.averageTargetText, CString(c.want));
    }
}

TEST(GraphHeader, TitleRightPartJoinsAveragesAndSpeed)
{
    GraphScene scene(averaged(8));
    graphtest::commit_record(*scene.buffer, graphtest::peak_shape, 25.0);
    scene.Show(2);
    scene.graph.Refresh();
    const std::wstring unit = k7700::speed_unit_label();
    EXPECT_EQ(scene.graph.averagesText, CString(L"1/8"));
    EXPECT_EQ(scene.graph.speedValueText.str().substr(0, 2), L"25");
    EXPECT_EQ(scene.graph.speedValueText.str().substr(scene.graph.speedValueText.GetLength() - unit.size()),
              unit);
    EXPECT_EQ(scene.graph.numberText, CString(L"3 "));
    EXPECT_FALSE(scene.graph.typeText.IsEmpty());

    // No speed: "-" and the unit; speed off: no text.
    graphtest::commit_record(*scene.buffer, graphtest::peak_shape, 0.0);
    scene.graph.Refresh();
    EXPECT_EQ(scene.graph.speedValueText, CString(L"-" + unit));
    scene.graph.showSpeed = false;
    scene.graph.Refresh();
    EXPECT_TRUE(scene.graph.speedValueText.IsEmpty());
    // The user's speed overrides the record's.
    scene.graph.showSpeed = true;
    scene.buffer->fixedSpeed = 1;
    scene.buffer->fixedSpeedValue = 50.0;
    EXPECT_EQ(scene.graph.GetSpeed(), 50.0);
    scene.SavePng("graph_title");
}

TEST(GraphHeader, StatusWordReplacesTheCurvesUntilAveragingProgressed)
{
    GraphScene scene;
    scene.Show();
    // A flagged record without progress: status text instead of curves.
    graphtest::commit_record(*scene.buffer, graphtest::peak_shape, 0.0, 0x00000001u);
    {
        std::lock_guard guard(scene.buffer->GetLock());
        scene.buffer->header.readingsDone = 0;
    }
    const int drawings = scene.graph.curveDrawings;
    scene.graph.statusText.Empty();
    scene.graph.Refresh();
    EXPECT_FALSE(scene.graph.statusText.IsEmpty());
    EXPECT_EQ(scene.graph.statusColour, theme().graph.textWarning);
    EXPECT_EQ(scene.graph.curveDrawings, drawings);
    EXPECT_GT(scene.Count(theme().graph.textWarning), 20);
    scene.SavePng("graph_status");

    // A clean record empties the text again and draws.
    graphtest::commit_record(*scene.buffer, graphtest::peak_shape, 0.0, 0);
    scene.graph.BuildStatusText();
    EXPECT_TRUE(scene.graph.statusText.IsEmpty());
    scene.graph.Refresh();
    EXPECT_GT(scene.graph.curveDrawings, drawings);
}

TEST(GraphHeader, ReasonFollowsNoDataAndChannelColoursStayOnePerChannel)
{
    GraphScene scene(spectrum_type(), false);
    scene.graph.reasonText = L"sensor";
    scene.Show();
    scene.graph.Refresh();
    scene.graph.Refresh();
    EXPECT_EQ(scene.graph.channelColours.size(), std::max<size_t>(1, scene.graph.channels.size()));
    EXPECT_EQ(scene.graph.curveDrawings, 0);
    EXPECT_EQ(CGraph::ValueWithUnit(L"1.5", L"mm/s"), CString(L"1.5 mm/s"));
}

TEST(GraphHeader, ReadoutTableTakesThePlaceOfTheUnitUnderNoData)
{
    GraphScene scene(spectrum_type(), false);
    scene.Show();
    scene.graph.Refresh();
    const COLORREF warning = theme().graph.textWarning;
    EXPECT_EQ(scene.Count(warning), 0);
    // Two rows; the second one's status word adds its flag names in the
    // warning colour.
    scene.graph.AddReadoutRow(L"A", L"1.5", L"mm/s", 0);
    scene.graph.AddReadoutRow(L"B", L"2.5", L"mm/s", 0x00000001u);
    EXPECT_EQ(scene.graph.readoutTable.GetRowCount(), 2);
    EXPECT_EQ(scene.graph.readoutTable.GetColumnCount(), 4);
    scene.graph.Refresh();
    scene.SavePng("graph_readout_table");
    EXPECT_GT(scene.Count(warning), 10);
}

} // namespace
