/*
 * Checks how a graph handles border files, named marks and the trigger mark. BorderScene commits a
 * record, attaches a list of border files to the buffer and then creates the graph, which loads
 * the first file. ShowAt and RedrawLocked then compare the record with the borders, and the
 * results are read from the graph's fields and from screen pixels. Refused files are reported to
 * CapturedBox, which takes the place of the message box while a scene lives. The mark tests need
 * no border files and call the graph's functions directly.
 */
#include <cfloat>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "files/utilserror.h"
#include "graph_fixture.h"
#include "ui/widgets/theme.h"

namespace
{

using graphtest::GraphScene;

// Registers itself as the message box for its lifetime and records what would have been shown. The
// destructor sets none instead of the previous one, so with two overlapping instances the survivor
// would end up unregistered.
class CapturedBox : public utils::MessageBox
{
  public:
    CapturedBox() { utils::set_message_box(this); }
    ~CapturedBox() override { utils::set_message_box(nullptr); }
    void MsgDlgOk(const std::wstring& text, const std::wstring& detail) override
    {
        texts.push_back(text);
        details.push_back(detail);
    }
    std::vector<std::wstring> texts, details;
};

std::wstring fixture_file(const std::string& name)
{
    return kr7test::fixture("borders/" + name).wstring();
}

// A graph whose buffer carries border files; DrawCurves also draws them.
class BorderGraph : public graphtest::TestGraph
{
  public:
    void DrawCurves() override
    {
        TestGraph::DrawCurves();
        DrawBorders(area, buffer->GetValueArray(0), buffer->viewState.count);
    }
};

// Member order matters. box is built last but still before the constructor body runs, so messages
// raised by graph.Create are captured. On destruction the graph goes before the buffer whose raw
// pointer it was given, and env goes last.
struct BorderScene {
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer{buftest::make_buffer(graphtest::spectrum_type(40, 100.0f))};
    BorderGraph graph;
    CapturedBox box;

    explicit BorderScene(std::vector<std::wstring> files)
    {
        graphtest::commit_record(*buffer, [](int i) { return i < 20 ? 4.0 : 9.0; });
        auto set = std::make_unique<k7700::BorderSet>();
        set->paths = std::move(files);
        set->step = 0.5;
        set->valueCount = static_cast<int32_t>(buffer->header.valueCount);
        buffer->borderSet = std::move(set);
        graph.Create(env.main(), buffer.get());
    }
};

TEST(GraphBorders, FixtureBordersLoadAndACrossingIsReported)
{
    // tolerance.csv: 5 Hz -> line 10 (0..10), 10 Hz -> line 20 (1..4).
    BorderScene scene({fixture_file("tolerance.csv")});
    EXPECT_TRUE(scene.box.texts.empty());
    EXPECT_TRUE(scene.buffer->borderSet->loaded);
    EXPECT_EQ(scene.graph.flashText, CString(L"tolerance.csv"));
    // A status text set beforehand shows that the crossing message is appended with " & " and does
    // not replace it.
    scene.graph.statusText = L"Overload";
    scene.graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    scene.graph.RedrawLocked();
    EXPECT_TRUE(scene.graph.envelopeChecked);
    EXPECT_TRUE(scene.graph.envelopeCrossed); // 9 > 4 at line 20
    EXPECT_EQ(scene.graph.statusText, CString(L"Overload & Borders crossed"));
    ASSERT_GE(scene.graph.envelopeBits.size(), 21u);
    EXPECT_TRUE(scene.graph.envelopeBits[19]);
    EXPECT_FALSE(scene.graph.envelopeBits[20]);
    const QImage picture = scene.env.Screen().copy(0, 0, 400, 300);
    uitest::check_screenshot(scene.env.Screen(), "graph_borders");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        picture.save(QString::fromStdString(std::string(folder) + "/graph_borders.png"));
    // The crossing line alone is filled in the warning colour below the
    // curve (the lower half of the plot, away from the status line).
    const QColor warning(GetRValue(theme().graph.textWarning), GetGValue(theme().graph.textWarning),
                         GetBValue(theme().graph.textWarning));
    // Sums the three channel differences: 19 off in each gives 57 and matches, 20 off in each
    // gives 60 and does not.
    auto warm = [&](QColor c) {
        return std::abs(c.red() - warning.red()) + std::abs(c.green() - warning.green()) +
                   std::abs(c.blue() - warning.blue()) <
               60;
    };
    int crossingX = 0;
    ASSERT_TRUE(scene.graph.area.X(20, crossingX));
    const CRect& plot = scene.graph.area.plotRect;
    std::vector<int> filled;
    for (int x = plot.left; x < plot.right; ++x)
        for (int y = (plot.top + plot.bottom) / 2; y < plot.bottom; ++y)
            if (warm(picture.pixelColor(x, y))) {
                filled.push_back(x);
                break;
            }
    // An empty list would let the loop below pass without checking a column.
    ASSERT_FALSE(filled.empty());
    for (int x : filled)
        EXPECT_LE(std::abs(x - crossingX), 1) << x;
}

TEST(GraphBorders, DamagedFileIsRefusedWithItsLine)
{
    BorderScene scene({fixture_file("damaged.csv")});
    ASSERT_EQ(scene.box.texts.size(), 1u);
    EXPECT_NE(scene.box.texts[0].find(L"Error while reading file"), std::wstring::npos);
    EXPECT_NE(scene.box.texts[0].find(L"damaged.csv"), std::wstring::npos);
    EXPECT_NE(scene.box.details[0].find(L"(line 3)"), std::wstring::npos);
    EXPECT_FALSE(scene.buffer->borderSet->loaded);
    // Nothing loaded: nothing checked, nothing crossed.
    scene.graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    scene.graph.RedrawLocked();
    EXPECT_FALSE(scene.graph.envelopeCrossed);
}

TEST(GraphBorders, NextFileCyclesAndReloads)
{
    BorderScene scene(
        {fixture_file("tolerance.csv"), fixture_file("band.csv"), fixture_file("repeated_line.csv")});
    std::vector<uint32_t> seen;
    for (int i = 0; i < 3; ++i) {
        // The index goes from 0 to 1, then 2, and wraps to 0. It moves onto the third file even
        // though that file is refused.
        scene.graph.keyActions[25]->Call();
        seen.push_back(scene.buffer->borderSet->current);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(scene.box.texts.size(), 1u); // the third file is refused once
}

TEST(GraphMarks, NamedMarkLabelsAndMarkColours)
{
    EXPECT_EQ(CGraph::NamedMarkLabel(6), CString(L"fRBPF"));
    EXPECT_EQ(CGraph::NamedMarkLabel(4), CString(L"fRBPF-3*fL"));
    EXPECT_TRUE(CGraph::NamedMarkLabel(0).IsEmpty());
    EXPECT_TRUE(CGraph::NamedMarkLabel(9).IsEmpty());
    uitest::UiEnvironment env(0);
    EXPECT_EQ(CGraph::MarkColour(3), CGraph::MarkColour(-1));
    EXPECT_NE(CGraph::MarkColour(0), CGraph::MarkColour(1));
}

TEST(GraphMarks, TriggerMarkOnlyInsideTheVisibleLines)
{
    GraphScene scene;
    scene.Show();
    k7700::ViewRange& w = scene.Window();
    w.first = 0;
    w.last = 100;
    const COLORREF background = theme().graph.background;
    for (int line : {100, 101}) {
        SCOPED_TRACE(line);
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.buffer->header.proc20 = 1;
            scene.buffer->header.proc25 = static_cast<uint32_t>(line);
            scene.graph.memDC.FillSolidRect(&scene.graph.clientRect, background);
            scene.graph.DrawTriggerMark(scene.graph.area);
        }
        int inked = 0;
        CDC& dc = scene.graph.memDC;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                inked += dc.GetPixel(x, y) != background ? 1 : 0;
        if (line == 100) {
            EXPECT_GT(inked, 0);
        } else {
            EXPECT_EQ(inked, 0);
        }
    }
}

} // namespace
