// The graph properties dialog opened on a shown graph and driven by keys:
// typed cursor positions and delta X land, within their limits, in the
// buffer's line window on Save; Cancel leaves everything as it was; a
// pending range reset keeps the graph's cursor unless one was typed.

#include "ui/dialogs/graphpropertiesdlg.h"

#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "tests/graphs/gui/graph_fixture.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"
#include "text/fixedformat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

using graphtest::GraphScene;
using uitest::DialogScript;

// A graph whose next drawing resets its range, as a spectrum graph's after
// its measurement restarted.
class ResettingGraph : public graphtest::TestGraph
{
  public:
    bool pending = true;
    int resets = 0;
    bool IsRangeResetPending() override { return pending; }
    void ApplyRangeReset(bool) override
    {
        ++resets;
        pending = false;
    }
};

// Types the queued texts, one per text editor opened, and records what the
// editor was asked.
struct TypedTexts {
    std::vector<CString> texts;
    std::vector<TextEntryRequest> asked;
    size_t next = 0;
    TypedTexts()
    {
        ParamTextEntry() = [this](const TextEntryRequest& r, CString& out) {
            asked.push_back(r);
            if (next >= texts.size())
                return false;
            out = texts[next++];
            return true;
        };
    }
    ~TypedTexts() { ParamTextEntry() = nullptr; }
};

struct PropertiesScene : GraphScene {
    PropertiesScene()
    {
        graph.xAxisText = L"Hz";
        Show();
        // Sideband cursor: the delta row can be edited.
        buffer->item.options.mode64 = 2;
        Window().band = 5;
        Window().cursor = 100;
    }
    double Step()
    {
        return CGraph::AxisValue(graph.area.abscissa, 1.0) - CGraph::AxisValue(graph.area.abscissa, 0.0);
    }
};

TEST(GraphProperties, TypedCursorAndDeltaAreStoredWithinTheirLimitsOnSave)
{
    struct Case {
        const char* name;
        double cursorLines; // the typed cursor position, in lines
        double deltaLines;  // the typed delta X, in lines
        int cursor;         // -1: the last data line
        int band;
    };
    const Case cases[] = {
        {"inside", 200.4, 7.6, 200, 8},
        // Beyond the data: the last line; a delta of 0 is one step and a
        // negative one counts by its size.
        {"beyond", 5000.0, 0.0, -1, 1},
        {"below", -30.0, -3.0, 0, 3},
        // A delta wider than the visible lines is cut to their span.
        {"wide delta", 10.0, 10000.0, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesScene s;
        const double step = s.Step();
        ASSERT_GT(step, 0.0);
        const int span = s.Window().last - s.Window().first;
        TypedTexts typed;
        typed.texts = {CString(std::to_wstring(c.cursorLines * step).c_str()),
                       CString(std::to_wstring(c.deltaLines * step).c_str())};
        const int drawingsBefore = s.graph.curveDrawings;
        DialogScript script;
        script.key(VK_RIGHT).key(VK_DOWN).key(VK_RIGHT).key(VK_LEFT).start();
        EXPECT_TRUE(s.graph.ShowProperties());
        EXPECT_EQ(s.Window().cursor, c.cursor < 0 ? s.Window().highest : c.cursor);
        EXPECT_EQ(s.Window().band, c.band < 0 ? span : c.band);
        ASSERT_EQ(typed.asked.size(), 2u);
        // The editor starts from the shown X value of the cursor and asks
        // with the row's label.
        EXPECT_EQ(typed.asked[0].initial, FormatFixed4(100 * step));
        EXPECT_EQ(typed.asked[0].prompt, CString(L"Cursor Position [Hz]"));
        EXPECT_EQ(typed.asked[1].prompt, CString(L"Delta X [Hz]"));
        // The graph was drawn again with the new cursor, the window around it.
        EXPECT_LE(s.Window().first, s.Window().cursor);
        EXPECT_GE(s.Window().last, s.Window().cursor);
        EXPECT_GT(s.graph.curveDrawings, drawingsBefore);
    }
}

TEST(GraphProperties, CancelLeavesCursorDeltaAndSettingsUntouched)
{
    PropertiesScene s;
    const k7700::MeasOptions before = s.buffer->item.options;
    TypedTexts typed;
    typed.texts = {CString(std::to_wstring(250 * s.Step()).c_str()), L"0"};
    DialogScript script;
    script.key(VK_RIGHT).key(VK_DOWN).key(VK_RIGHT).key(VK_ESCAPE).start();
    EXPECT_FALSE(s.graph.ShowProperties());
    EXPECT_EQ(typed.next, 2u);
    EXPECT_EQ(s.Window().cursor, 100);
    EXPECT_EQ(s.Window().band, 5);
    EXPECT_EQ(s.buffer->item.options.mode64, before.mode64);
}

TEST(GraphProperties, TheDeltaRowIsEditableOnlyWhileTheCursorKindMeasuresADistance)
{
    struct Case {
        int32_t spectrumCursor; // single, harmonic, sideband, delta
        int32_t cursor;         // single, periodic, delta
        bool selectable;
    };
    // A spectrum graph goes by its spectrum cursor kind only; the time
    // cursor kind belongs to the time rows.
    for (const Case c : {Case{0, 0, false}, Case{1, 0, false}, Case{2, 0, true}, Case{3, 0, true},
                         Case{0, 1, false}, Case{0, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.spectrumCursor << "/" << c.cursor);
        PropertiesScene s;
        s.buffer->item.options.mode64 = c.spectrumCursor;
        s.buffer->item.options.mode68 = c.cursor;
        int selectable = -1;
        DialogScript script;
        script
            .then([&] {
                auto* dlg = dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window());
                ASSERT_NE(dlg, nullptr);
                ASSERT_EQ(dlg->GetId(1), GraphPropertiesDlg::kRowDeltaX);
                selectable = dlg->Row(1)->selectable;
            })
            .key(VK_ESCAPE)
            .start();
        EXPECT_FALSE(s.graph.ShowProperties());
        EXPECT_EQ(selectable, c.selectable ? 1 : 0);
    }
}

TEST(GraphProperties, PendingRangeResetKeepsTheCursorUnlessOneWasTyped)
{
    struct Case {
        bool typeCursor;
        int resets;
        int cursor;
    };
    for (const Case c : {Case{false, 0, 100}, Case{true, 1, 300}}) {
        SCOPED_TRACE(c.typeCursor);
        uitest::UiEnvironment env{0};
        auto buffer = buftest::make_buffer(graphtest::spectrum_type());
        graphtest::commit_record(*buffer, graphtest::peak_shape);
        ResettingGraph graph;
        graph.Create(env.main(), buffer.get());
        graph.ShowAt(RECT{0, 0, 400, 300}, 0);
        buffer->viewState.cursor = 100;
        const double step =
            CGraph::AxisValue(graph.area.abscissa, 1.0) - CGraph::AxisValue(graph.area.abscissa, 0.0);
        TypedTexts typed;
        typed.texts = {CString(std::to_wstring(300 * step).c_str())};
        DialogScript script;
        if (c.typeCursor)
            script.key(VK_RIGHT);
        script.key(VK_LEFT).start();
        EXPECT_TRUE(graph.ShowProperties());
        EXPECT_EQ(graph.resets, c.resets);
        EXPECT_EQ(buffer->viewState.cursor, c.cursor);
    }
}

TEST(GraphProperties, NearestBandCentre)
{
    const double centres[] = {31.5, 63.0, 125.0, 250.0};
    struct Case {
        double value;
        int index;
    };
    for (const Case c : {Case{0.0, 0}, Case{47.25, 0}, Case{47.26, 1}, Case{100.0, 2}, Case{1e6, 3}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GraphPropertiesDlg::FindNearestIndex(centres, 4, c.value), c.index);
    }
    EXPECT_EQ(GraphPropertiesDlg::FindNearestIndex(nullptr, 0, 10.0), -1);
}

TEST(GraphProperties, RowsShowTheCursorAndDeltaAsXValues)
{
    PropertiesScene s;
    const double step = s.Step();
    CString cursorText, deltaText;
    DialogScript script;
    script
        .then([&] {
            auto* dlg = dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window());
            ASSERT_NE(dlg, nullptr);
            cursorText = dlg->GetRowValueText(0);
            deltaText = dlg->GetRowValueText(1);
            uitest::check_screenshot(s.env.Screen(), "properties");
            if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
                s.env.Screen().save(QString::fromStdString(std::string(folder) + "/properties.png"));
        })
        .key(VK_ESCAPE)
        .start();
    EXPECT_FALSE(s.graph.ShowProperties());
    EXPECT_EQ(cursorText, FormatFixed4(100 * step));
    EXPECT_EQ(deltaText, FormatFixed4(5 * step));
}

} // namespace
