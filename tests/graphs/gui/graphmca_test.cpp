#include "graphs/gui/graphmca.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "core/base/datatype.h"
#include "core/base/stamptext.h"
#include "model/buffer/databuffer_kinds.h"
#include "tests/graphs/gui/mca_scene.h"
#include "tests/ui/ui_fixture.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "ui/widgets/theme.h"

namespace
{

CString joined(std::initializer_list<const std::wstring*> texts)
{
    CString out;
    for (const std::wstring* t : texts)
        AppendWithSeparator(out, CString(*t));
    return out;
}

TEST(McaFindings, EachGroupIsJudgedOnItsOwnInGroupOrder)
{
    using namespace lang::MCA;
    struct Case {
        std::array<uint8_t, 4> levels;
        bool valid;
        CString text;
    };
    const Case cases[] = {
        // The thresholds: 84 no finding, 85 warning, 169 warning, 170 danger.
        {{84, 85, 169, 170}, true, joined({&StatorWarning(), &EccentricityWarning(), &PowerQualityDanger()})},
        {{255, 0, 0, 90}, true, joined({&RotorDanger(), &PowerQualityWarning()})},
        {{0, 0, 0, 0}, true, CString(MotorOk())},
        {{84, 84, 84, 84}, true, CString(MotorOk())},
        {{255, 255, 255, 255}, false, CString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(McaFindingsText(c.levels, c.valid).str(), c.text.str())
            << int(c.levels[0]) << ' ' << int(c.levels[1]) << ' ' << int(c.levels[2]) << ' '
            << int(c.levels[3]);
}

using graphtest::McaResult;

TEST(McaReadingText, ReadsTheProcessorsRecordAndWritesTheMotorValues)
{
    McaResult in;
    in.levels = {10, 100, 200, 255};
    in.currents[0] = 4.2f;
    in.phases[2] = 121.5f;
    in.distortions[1] = 0.0312f;
    const McaReading r = ReadMcaResult(in.Pack().data());
    EXPECT_EQ(r.levels, in.levels);
    EXPECT_FLOAT_EQ(r.currents[0], 4.2f);
    EXPECT_FLOAT_EQ(r.phasors[2], 121.5f);
    EXPECT_FLOAT_EQ(r.distortions[1], 0.0312f);
    EXPECT_FLOAT_EQ(r.slipSpeed, 0.5f);

    struct Case {
        float synchronous, slip;
        std::array<float, 3> distortions;
        const wchar_t* share;
        const wchar_t* thd;
    };
    const Case cases[] = {
        {25.0f, 0.5f, {0.01f, 0.0312f, 0.02f}, L"2.00", L"3.12"},
        // No synchronous speed: no slip share, never a division by zero.
        {0.0f, 0.5f, {0.0f, 0.0f, 0.0f}, L"-", L"-"},
        {25.0f, 0.0f, {-0.5f, 0.0f, 0.0f}, L"-", L"-"},
        // A phase without a supply line has no ratio; the others count.
        {25.0f, -1.0f, {FLT_MAX, 0.02f, 0.0f}, L"-", L"2.00"},
        {25.0f, 0.5f, {FLT_MAX, FLT_MAX, FLT_MAX}, L"2.00", L"-"},
    };
    for (const Case& c : cases) {
        McaReading m = r;
        m.synchronousSpeed = c.synchronous;
        m.slipSpeed = c.slip;
        m.distortions = c.distortions;
        const auto lines = McaValueLines(m);
        SCOPED_TRACE(c.synchronous);
        EXPECT_EQ(lines[4].value, CString(c.share));
        EXPECT_EQ(lines[5].value, CString(c.thd));
        EXPECT_EQ(lines[3].value, PositiveSpeedText(c.slip));
    }
    const auto lines = McaValueLines(r);
    const wchar_t* labels[6] = {L"L:", L"NS:", L"NR:", L"s:", L"", L"thd:"};
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ(lines[k].label, CString(labels[k]));
    EXPECT_EQ(lines[0].value, FrequencyUnitValueText(&r.lineFrequency));
    EXPECT_EQ(lines[2].value, SpeedUnitValueText(&r.rotorSpeed));
    EXPECT_EQ(lines[1].unit, CString(SpeedUnitLabel()));
    EXPECT_EQ(lines[4].unit, CString(L"%"));
}

// The graph over a motor-current buffer, shown offscreen.
class McaGraph : public testing::Test
{
  protected:
    static constexpr int kClassZero = 60;

    McaGraph() : env(0) {}

    // A buffer with the record (or none), phases as the cell says.
    void Show(const RECT& rect, const McaResult* result, bool threePhases = true)
    {
        buffer = graphtest::mca_buffer(result, threePhases);
        graph = std::make_unique<CGraphMca>();
        graph->classZeroHeight = [] { return kClassZero; };
        graph->Create(env.main(), buffer.get());
        graph->ShowAt(rect, 0);
        image = env.Screen();
    }
    // Pixels of exactly `colour` inside the rectangle.
    int Count(const RECT& r, COLORREF colour) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += uitest::pixel_of(image, x, y) == colour;
        return n;
    }
    CRect Ink(const RECT& r) const { return uitest::ink_box(image, r, theme().graph.background); }

    uitest::UiEnvironment env;
    std::unique_ptr<k7700::DataBuffer> buffer;
    std::unique_ptr<CGraphMca> graph;
    QImage image;
};

TEST_F(McaGraph, ThreePhasesDrawTheWholeDashboard)
{
    McaResult r;
    r.levels = {255, 100, 0, 30};
    r.currents[0] = 4.1f;
    r.currents[1] = 4.3f;
    r.currents[2] = 3.9f;
    r.phases[0] = 120.0f;
    r.phases[1] = 118.0f;
    r.phases[2] = 122.0f;
    Show(RECT{0, 0, 640, 480}, &r);
    CGraphMca& g = *graph;
    EXPECT_EQ(g.sizeClass, 4);
    EXPECT_FALSE(g.HasProperties());
    EXPECT_EQ(g.phaseCount, 3);
    ASSERT_TRUE(g.hasMessageRoom);
    EXPECT_EQ(g.MinimumHeight(), g.message.HeightForLines(4) + kClassZero * 7 / 2);

    // The findings text at the bottom, the value row above it, the bars
    // in the four corners of what is left and the phasors between them.
    const RECT msg = g.message.Outer();
    const RECT row = g.phaseValues[0].Outer();
    EXPECT_EQ(msg.bottom, g.plotBottom - 1);
    EXPECT_EQ(row.bottom, msg.top - 1);
    EXPECT_EQ(row.bottom - row.top, kClassZero);
    EXPECT_LT(g.bars[kMcaRotor].Outer().bottom, g.bars[kMcaStator].Outer().top);
    EXPECT_LT(g.bars[kMcaRotor].Outer().right, g.phasor.Outer().left);
    EXPECT_LE(g.phasor.Outer().right, g.bars[kMcaPowerQuality].Outer().left);
    EXPECT_EQ(g.bars[kMcaEccentricity].Outer().right, g.bars[kMcaPowerQuality].Outer().right);
    EXPECT_LE(g.phasor.Outer().bottom, row.top);

    // Rotor at 255 lights its last (red) bar; eccentricity (0, not judged)
    // lights none.
    const COLORREF red = RGB(255, 0, 0);
    EXPECT_GT(Count(g.bars[kMcaRotor].BarsRect(), red), 0);
    EXPECT_EQ(Count(g.bars[kMcaEccentricity].BarsRect(), red), 0);
    EXPECT_FALSE(Ink(msg).IsRectEmpty());
    // Each phase in its channel's colour: the arrows and the current values.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const COLORREF c = theme().graph.signal[(i + 1) & 3].colour;
        EXPECT_EQ(g.phaseColours[size_t(i)], c);
        EXPECT_GT(Count(g.phasor.Inner(), c), 0);
        EXPECT_GT(Count(g.phaseValues[size_t(i)].Inner(), c), 0);
    }
    // The motor-value block has its six lines between the left bars and
    // the phasors.
    const CRect block =
        Ink(RECT{g.valueLeft, g.valueTop, g.phasor.Outer().left, g.valueTop + 6 * g.lineHeight});
    EXPECT_FALSE(block.IsRectEmpty());
    EXPECT_GT(block.Height(), 5 * g.lineHeight);
}

TEST_F(McaGraph, OnePhaseLeavesTheOthersInactiveWithoutPhasors)
{
    McaResult r;
    r.currents[0] = 4.1f;
    r.phases[0] = 120.0f;
    Show(RECT{0, 0, 640, 480}, &r, false);
    CGraphMca& g = *graph;
    EXPECT_EQ(g.phaseCount, 1);
    const COLORREF inactive = theme().graph.graphNotSelected;
    EXPECT_EQ(g.phaseColours[1], inactive);
    EXPECT_EQ(g.phaseColours[2], inactive);
    EXPECT_GT(Count(g.phaseValues[0].Inner(), g.phaseColours[0]), 0);
    EXPECT_EQ(g.phaseValues[1].PartAt(3).text, CString(L"-"));
    EXPECT_EQ(g.phaseValues[2].PartAt(3).text, CString(L"-"));
    EXPECT_TRUE(Ink(g.phasor.Inner()).IsRectEmpty());
}

TEST_F(McaGraph, FindingsNeedTheirRoomAndValidData)
{
    // Exactly the needed height still shows the findings; one pixel less
    // does not. The plot's height is the window's less frame and title.
    Show(RECT{0, 0, 640, 480}, nullptr);
    const int chrome = 480 - (graph->plotBottom - 1 - graph->plotTop);
    const int need = graph->MinimumHeight();
    for (const int extra : {0, -1}) {
        SCOPED_TRACE(extra);
        McaResult r;
        Show(RECT{0, 0, 640, need + chrome + extra}, &r);
        EXPECT_EQ(graph->hasMessageRoom, extra == 0);
        EXPECT_EQ(graph->message.Outer().top == graph->message.Outer().bottom, extra != 0);
    }

    // Without a record: labels and frames, "-" values, no findings.
    Show(RECT{0, 0, 640, 480}, nullptr);
    ASSERT_TRUE(graph->hasMessageRoom);
    graph->drawFrame = false; // the panel is drawn without data
    graph->RedrawLocked();
    image = env.Screen();
    EXPECT_TRUE(graph->HasData());
    EXPECT_TRUE(Ink(graph->message.Inner()).IsRectEmpty());
    EXPECT_EQ(graph->phaseValues[0].PartAt(3).text, CString(L"-"));
    EXPECT_FALSE(Ink(graph->bars[kMcaRotor].Inner()).IsRectEmpty());
}

} // namespace
