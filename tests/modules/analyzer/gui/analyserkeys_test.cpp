// The analyser page's keys over a set's graphs, in each of the three
// layouts: every key that acts shows what it does, and a key found by its
// legend does what the legend says (one graph or all, the graph's
// properties, the axis that the arrows zoom, the arrow mode).
//
// With KR7_SCREENSHOTS=<folder> the journey writes PNGs of each state.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "tests/support/fixtures.h"
#include "tests/ui/key_table.h"
#include "ui/dialogs/graphpropertiesdlg.h"

namespace
{

using analysertest::AnalyserMeasuring;
const std::vector<std::string> kNone;

class AnalyserKeys : public AnalyserMeasuring
{
  protected:
    // A set of two spectra, measured: the graph keys have data to work on.
    void MeasuredSetOfTwo()
    {
        StartWindow();
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
        NewSetProject();
        for (int i = 0; i < 2; ++i)
            AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
        ASSERT_EQ(Shown().size(), 2u);
        Measure();
    }
    UINT KeyShowing(const std::wstring& legend) const { return uitest::key_showing(legend, panel()); }
};

TEST_P(AnalyserKeys, TheGraphKeysDoWhatTheirLegendsSay)
{
    MeasuredSetOfTwo();
    CGraphWnd* graphs = Page()->GraphWnd();
    ASSERT_NE(graphs, nullptr);
    EXPECT_EQ(uitest::silent_keys(panel()), kNone);
    SettledScreenshot("analyser_keys_all");

    // "Graph Max/Min": the selected graph alone, then all of them again.
    const UINT maxMin = KeyShowing(lang::Buttons::MinMaxGraph());
    ASSERT_NE(maxMin, 0u);
    Press(maxMin);
    EXPECT_TRUE(graphs->singleView);
    EXPECT_EQ(uitest::silent_keys(panel()), kNone);
    SettledScreenshot("analyser_keys_single");
    ASSERT_EQ(KeyShowing(lang::Buttons::MinMaxGraph()), maxMin);
    Press(maxMin);
    EXPECT_FALSE(graphs->singleView);

    // "Graph Properties": the selected graph's dialog, which Escape closes.
    const UINT properties = KeyShowing(lang::Buttons::GraphProperties());
    ASSERT_NE(properties, 0u);
    bool opened = false;
    RunDialog(properties, [&opened](uitest::DialogScript& s) {
        s.when([] { return dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&opened] { opened = true; })
            .key(VK_ESCAPE);
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(Page()->GraphWnd(), graphs);

    if (panel())
        return; // the panel zooms through its own key context
    // One graph zooms: the mode key names the axes, each press the next.
    Press(maxMin);
    ASSERT_EQ(graphs->mode, kModeZoom);
    const std::wstring axes = uitest::legend_of_entry(KeyLegend::kShiftKey, false);
    EXPECT_NE(axes.find(lang::Graph::ZoomX()), std::wstring::npos) << sys::wide_to_utf8(axes);
    EXPECT_NE(axes.find(lang::Graph::ZoomY()), std::wstring::npos) << sys::wide_to_utf8(axes);
    const int axis = graphs->axisSubMode;
    Press(VK_F10);
    EXPECT_NE(graphs->axisSubMode, axis);
    Press(VK_F10);
    EXPECT_EQ(graphs->axisSubMode, axis);
    SettledScreenshot("analyser_keys_zoom");
    // "Arrow Mode" leaves the zoom.
    ASSERT_EQ(KeyShowing(lang::Buttons::ArrowSwitch()), static_cast<UINT>(VK_TAB));
    Press(VK_TAB);
    EXPECT_NE(graphs->mode, kModeZoom);
    EXPECT_EQ(uitest::silent_keys(panel()), kNone);
}

// Key 'B' steps the selected graph to the next of its point's border files,
// back to the first after the last; the title names the file it loaded.
TEST_P(AnalyserKeys, KeyBStepsTheSelectedGraphToTheNextBorderFile)
{
    MeasuredSetOfTwo();
    CGraph* graph = Page()->GraphWnd()->GetSelectedGraph();
    ASSERT_NE(graph, nullptr);
    k7700::DataBuffer* buffer = graph->buffer;
    {
        std::lock_guard guard(buffer->lock);
        auto set = std::make_unique<k7700::BorderSet>();
        set->paths = {kr7test::fixture("borders/tolerance.csv").wstring(),
                      kr7test::fixture("borders/band.csv").wstring()};
        set->step = 0.5;
        set->valueCount = static_cast<int32_t>(buffer->header.valueCount);
        buffer->borderSet = std::move(set);
    }
    const struct {
        uint32_t current;
        const wchar_t* shown;
    } steps[] = {{1, L"band.csv"}, {0, L"tolerance.csv"}};
    for (const auto& step : steps) {
        Press('B');
        EXPECT_EQ(buffer->borderSet->current, step.current);
        EXPECT_TRUE(buffer->borderSet->loaded) << sys::wide_to_utf8(step.shown);
        EXPECT_EQ(std::wstring(graph->flashText), step.shown);
    }
}

// A point of the set, not yet measured, says how to start in every layout
// (the Enter legend, on the panel a function key), and that key measures.
TEST_P(AnalyserKeys, APointShowsStartOnAKeyThatMeasures)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    ASSERT_EQ(Shown().size(), 1u);
    ASSERT_FALSE(Holds(Shown()[0]));
    // The key legend writes START at Enter; the panel's Enter shows only
    // its arrow, so a function key says it.
    UINT start = 0;
    if (!panel())
        start =
            uitest::legend_of_entry(KeyLegend::kEnterKey, false) == lang::Buttons::Start() ? VK_RETURN : 0;
    else
        start = KeyShowing(lang::Buttons::Start());
    ASSERT_NE(start, 0u) << "no key says START";
    SettledScreenshot("analyser_point_start");
    Press(start);
    ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring() && Holds(Shown()[0]); }));
    EXPECT_EQ(log_.Count("Start refused"), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserKeys, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
