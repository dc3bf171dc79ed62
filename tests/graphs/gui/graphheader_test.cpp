/*
 * Checks the texts a graph puts around its curves: the title line with its averaging and speed
 * part, the status word, and the readout table shown when there is no data. A test sets up a
 * scene, changes the graph's settings or commits a record to the scene's buffer, and then has the
 * graph rebuild its texts, through Refresh or one of the Build methods. The results are read from
 * the graph's text members, from the log of drawn texts or by counting pixels of a colour.
 * Settings and records have to be in place before the rebuild, because the text members are
 * compared as it left them.
 */
#include <gtest/gtest.h>

#include "graph_fixture.h"
#include "platform/gui/textlog.h"
#include "text/frequencyunit.h"
#include "ui/widgets/theme.h"

namespace
{

using graphtest::GraphScene;
using graphtest::spectrum_type;

// The count lives in the spectrum part of the parameters, so the record starts from the spectrum
// type.
k7700::DataCellTypeParam averaged(uint32_t count)
{
    k7700::DataCellTypeParam t = spectrum_type();
    t.params.spec.avgnum = count;
    return t;
}

// A count of 0 reads like 1. Simple mode leaves out a target of 1 but still shows a real one such
// as 16.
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
    // One reading done out of the eight asked for.
    EXPECT_EQ(scene.graph.averagesText, CString(L"1/8"));
    // Only the start and the unit at the end are compared, so the number of decimals stays free.
    EXPECT_EQ(scene.graph.speedValueText.str().substr(0, 2), L"25");
    EXPECT_EQ(scene.graph.speedValueText.str().substr(scene.graph.speedValueText.GetLength() - unit.size()),
              unit);
    // Show(2) takes an index from zero, while the title counts from one and adds a space as
    // separator.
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
    // The last record has speed 0, so 50 can only come from the fixed value. GetSpeed gives it
    // without another Refresh.
    scene.buffer->fixedSpeed = 1;
    scene.buffer->fixedSpeedValue = 50.0;
    EXPECT_EQ(scene.graph.GetSpeed(), 50.0);
    scene.SavePng("graph_title");
}

// The measurement's name in the title line: its whole one-line
// description, or the item's own name for a value typed in by hand.
TEST(GraphHeader, TypeTextIsTheWholeDescriptionOrTheNameOfATypedValue)
{
    k7700::DataCellTypeParam smax = buftest::type_record(k7700::DT_COMPLEX_SMAX);
    *smax.GetFmin() = 10.0f;
    *smax.GetFmax() = 10000.0f;
    *smax.GetFs() = 32768.0f;
    *smax.GetChannel() = 0;
    *smax.GetChannel2() = 1;
    *smax.GetSamples() = 65536u;
    // The two dc records differ only in the subtype, so that alone decides between name and
    // description.
    k7700::DataCellTypeParam typed = buftest::type_record(k7700::DT_DC);
    typed.subtype = k7700::KR7_SUBTYPE_MANUAL_ENTRY;
    k7700::DataCellTypeParam measuredDc = buftest::type_record(k7700::DT_DC);
    struct Case {
        const char* what;
        k7700::DataCellTypeParam record;
        std::wstring text;
    };
    const Case cases[] = {
        {"time", buftest::time_type(), L"time ch:1 B:10-1000Hz FS:4096Hz NS:4"},
        // Longer than an item name holds: the graph keeps it whole.
        {"complex Smax", smax, L"complex Smax ch:1;2 B:10-10000Hz FS:32768Hz NS:65536"},
        {"typed value", typed, L"Bearing temperature"},
        {"measured dc", measuredDc, L"dc ch:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphScene scene(c.record, false);
        // Every case gets this name, so the measured ones also show that it is ignored for them.
        scene.buffer->item.name = L"Bearing temperature";
        scene.graph.BuildHeader();
        EXPECT_EQ(scene.graph.typeText, CString(c.text));
    }
}

// A description longer than the title line has room for beside the
// averaging and speed texts is shortened with an ellipsis before them; one
// that fits stays whole.
TEST(GraphHeader, ALongTitleIsShortenedBeforeTheRightText)
{
    struct Case {
        int width;
        bool shortened;
    };
    for (const Case c : {Case{180, true}, Case{400, false}}) {
        SCOPED_TRACE(c.width);
        GraphScene scene(averaged(8));
        graphtest::commit_record(*scene.buffer, graphtest::peak_shape, 25.0);
        // The log has to exist before Picture draws, or it would miss the texts.
        gui::DrawnTextLog texts;
        scene.graph.ShowAt(RECT{0, 0, c.width, 200}, 0);
        scene.graph.Refresh();
        scene.Picture();
        const std::wstring whole = L"1 " + scene.graph.typeText.str();
        const std::wstring right = scene.graph.averagesText.str() + L";" + scene.graph.speedValueText.str();
        QRect leftBox, rightBox;
        std::wstring leftShown;
        // The left text is known by its number prefix, since its end may be cut; the right one has
        // to match in full, as it is never shortened. "1/8" does not start with "1 ", so the two
        // can't be confused.
        for (const gui::DrawnText& t : texts.OfWindow(&scene.graph)) {
            if (t.text.rfind(L"1 ", 0) == 0) {
                leftShown = t.text;
                leftBox = t.box;
            } else if (t.text == right) {
                rightBox = t.box;
            }
        }
        // A box still null means the text was not drawn; the overlap check below would then pass
        // without proving anything.
        ASSERT_FALSE(leftBox.isNull());
        ASSERT_FALSE(rightBox.isNull());
        EXPECT_FALSE(leftBox.intersects(rightBox));
        if (c.shortened) {
            // More than the number, the space and the ellipsis: at least one character of the
            // description has to survive.
            ASSERT_GT(leftShown.size(), 3u);
            EXPECT_EQ(leftShown.back(), L'\u2026');
            // Without its ellipsis, the shown text has to be an exact beginning of the whole one.
            EXPECT_EQ(whole.rfind(leftShown.substr(0, leftShown.size() - 1), 0), 0u);
        } else {
            // Whole, with the duration after it.
            EXPECT_EQ(leftShown.rfind(whole, 0), 0u) << leftShown.c_str();
            EXPECT_NE(leftShown.back(), L'\u2026');
        }
    }
}

TEST(GraphHeader, StatusWordReplacesTheCurvesUntilAveragingProgressed)
{
    GraphScene scene;
    scene.Show();
    // A flagged record without progress: status text instead of curves.
    graphtest::commit_record(*scene.buffer, graphtest::peak_shape, 0.0, 0x00000001u);
    {
        std::lock_guard guard(scene.buffer->GetLock());
        // The committed record counts as one reading done, so progress is set back to 0
        // afterwards, under the buffer's lock.
        scene.buffer->header.readingsDone = 0;
    }
    // Taken after the first Show, so an equal count later proves that Refresh drew no curves.
    const int drawings = scene.graph.curveDrawings;
    // Emptied first, so that a text found afterwards must come from this Refresh.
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
    // The second Refresh would reveal colours being appended to the list instead of rebuilt. Even
    // a graph without channels keeps one colour.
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
    // With no warning colour on screen beforehand, the pixels counted at the end must come from
    // the table.
    EXPECT_EQ(scene.Count(warning), 0);
    // Two rows; the second one's status word adds its flag names in the
    // warning colour.
    scene.graph.AddReadoutRow(L"A", L"1.5", L"mm/s", 0);
    // Only this row has a status bit set; the first row's 0 adds no flag names.
    scene.graph.AddReadoutRow(L"B", L"2.5", L"mm/s", 0x00000001u);
    EXPECT_EQ(scene.graph.readoutTable.GetRowCount(), 2);
    EXPECT_EQ(scene.graph.readoutTable.GetColumnCount(), 4);
    scene.graph.Refresh();
    scene.SavePng("graph_readout_table");
    EXPECT_GT(scene.Count(warning), 10);
}

} // namespace
