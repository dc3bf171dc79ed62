/*
 * Checks the ultrasound meter, which draws a level bar and a shock factor bar with their texts,
 * tick labels and error messages. The value functions are tested alone; the drawing tests share a
 * fixture that creates the graph on a fixed window with a level range of 0 to 100 dB. A drawing
 * test passes a state through Show, which redraws and returns the picture, and then compares bar
 * pixels with positions from the graph's own value-to-pixel mappings. Calling SetLevelRange
 * changes those mappings and the labels, so positions have to be fetched again afterwards.
 */
#include "graphs/gui/graphultrasoundlevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/clampround.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "ui/widgets/theme.h"

namespace
{

using uitest::pixel_of;

TEST(UltrasoundMeterValues, LevelAndShockFactorTexts)
{
    struct Case {
        // In the second table this field holds a shock factor.
        double level;
        const wchar_t* text;
        bool hasValue;
        double value;
    };
    const double ref = 0.001;
    // The decibel value is 20 * log10(level / ref): a ratio of 1000 gives 60 and a ratio of 0.1
    // gives -20. A ratio of 1e50 would give 1000 and is held at 999. Zero and negative levels have
    // no logarithm and give "-".
    const Case levels[] = {
        {ref, L"0", true, 0.0},
        {1000.0 * ref, L"60", true, 60.0},
        {1e50 * ref, L"999", true, 999.0},
        {0.1 * ref, L"-20", true, -20.0}, // below the reference: negative, drawn as such
        {0.0, L"-", false, 0.0},
        {-1.0, L"-", false, 0.0}, // no decibel value rather than "nan"
    };
    for (const Case& c : levels) {
        const UltrasoundMeterValue v = UltrasoundLevelValue(c.level, ref);
        EXPECT_EQ(v.text.str(), c.text) << c.level;
        EXPECT_EQ(v.hasValue, c.hasValue) << c.level;
        // Without a value only the text and the flag count; the number is left open.
        if (c.hasValue) {
            EXPECT_NEAR(v.value, c.value, 1e-9) << c.level;
        }
    }
    // The factor is held between 1 and 1000, so 0.5 becomes 1 and 2000 becomes 1000, but 0 means
    // no value and is not raised to 1. Rounding touches only the text: 9.95 reads "10" while the
    // number stays 9.95.
    const Case shocks[] = {
        {0.5, L"1.0", true, 1.0},  {1.0, L"1.0", true, 1.0},        {9.94, L"9.9", true, 9.94},
        {9.95, L"10", true, 9.95}, {2000.0, L"1000", true, 1000.0}, {0.0, L"-", false, 0.0},
    };
    for (const Case& c : shocks) {
        const UltrasoundMeterValue v = UltrasoundShockValue(c.level);
        EXPECT_EQ(v.text.str(), c.text) << c.level;
        EXPECT_EQ(v.hasValue, c.hasValue) << c.level;
        if (c.hasValue) {
            EXPECT_DOUBLE_EQ(v.value, c.value) << c.level;
        }
    }
}

class UltrasoundLevelGraph : public ::testing::Test
{
  protected:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 320;

    void SetUp() override
    {
        graph.Create(env.main(), RECT{0, 0, kWidth, kHeight}, 0);
        // The pixel positions expected below depend on this range.
        graph.SetLevelRange(0.0, 100.0);
        // The headphone warning (error-coloured, over the captions) shows
        // only with a board among the sources; these drawings are of the
        // bars and values alone, whatever instrument an earlier test left.
        graph.showHeadphoneWarning = false;
    }
    // The colour in the middle row of a bar at column x.
    static COLORREF at(const QImage& image, const RECT& bar, int x)
    {
        return pixel_of(image, x, (bar.top + bar.bottom) / 2);
    }
    QImage Show(double level, double shock, bool overload = false, bool icp = false)
    {
        UltrasoundState state;
        state.level = level;
        state.shockFactor = shock;
        state.overload = overload ? 1 : 0;
        state.icpError = icp ? 1 : 0;
        // The state has to be set before the redraw, and the redraw has to come before the screen
        // is copied, or the picture would show the previous values.
        graph.SetState(state);
        graph.Redraw();
        return env.Screen().copy(0, 0, kWidth, kHeight);
    }

    // Declared before the graph, so the environment exists when the graph is built and outlives
    // it.
    uitest::UiEnvironment env{0};
    CGraphUltrasound graph;
};

TEST_F(UltrasoundLevelGraph, BarsSitInTheMiddleHalfAroundTheCentre)
{
    // With a width of 600 the bars run from 150 to 450, the right edge being exclusive.
    EXPECT_EQ(graph.levelBar.left, kWidth / 4);
    EXPECT_EQ(graph.levelBar.right, kWidth / 4 + kWidth / 2);
    EXPECT_EQ(graph.shockBar.left, graph.levelBar.left);
    EXPECT_LT(graph.levelBar.bottom, kHeight / 2);
    EXPECT_GT(graph.shockBar.top, kHeight / 2);
    EXPECT_EQ(graph.levelTextRect.bottom, graph.levelBar.top);
    EXPECT_EQ(graph.shockTextRect.bottom, graph.shockBar.top);
    // Integer arithmetic for five bar heights, which the required height must exceed.
    EXPECT_GT(graph.RequiredHeight(), 10 * (graph.shockBar.bottom - graph.shockBar.top) / 2);
}

TEST_F(UltrasoundLevelGraph, FillRunsToThePixelOfTheValue)
{
    const ColourPair& channel = theme().graph.signal[0];
    const COLORREF background = theme().graph.background;
    // 60 dB on 0..100 dB; the shock factor beyond the scale fills it all.
    const QImage image = Show(1000.0 * graph.reference, 2000.0);
    const RECT& lb = graph.levelBar;
    const int x60 = ClampRound(graph.levelToPixel->ApplyForward(60.0));
    // The last pixel inside the bar is right - 1, so 100 dB falls on 449 and 60 dB on 150 + 0.6 *
    // 299 = 329.4, rounded to 329. That column is still filled and 330 is background.
    EXPECT_EQ(x60, ClampRound(lb.left + 0.6 * (lb.right - 1 - lb.left)));
    EXPECT_EQ(at(image, lb, lb.left + 1), channel.colour);
    EXPECT_EQ(at(image, lb, x60), channel.colour);
    EXPECT_EQ(at(image, lb, x60 + 1), background);
    const RECT& sb = graph.shockBar;
    for (int x : {sb.left + 1, (sb.left + sb.right) / 2, static_cast<int>(sb.right) - 2})
        EXPECT_EQ(at(image, sb, x), channel.colour) << x;

    // A shock factor below 1 stands at the left edge of the scale, a level
    // below the range is left of the bar: no fill inside either.
    const QImage low = Show(0.5 * graph.reference, 0.5);
    EXPECT_EQ(at(low, lb, lb.left + 1), background);
    EXPECT_EQ(at(low, sb, sb.left + 1), background);
    // The shock scale is logarithmic: 10 one third along it.
    const int x10 = ClampRound(graph.shockToPixel->ApplyForward(10.0));
    // The scale covers the three decades from 1 to 1000, and 10 ends the first: 150 + 299 / 3 is
    // about 249.7.
    EXPECT_NEAR(x10, sb.left + (sb.right - 1 - sb.left) / 3.0, 1.0);
    const QImage ten = Show(0.0, 10.0);
    EXPECT_EQ(at(ten, sb, x10), channel.colour);
    EXPECT_EQ(at(ten, sb, x10 + 1), background);
    EXPECT_EQ(at(ten, lb, lb.left + 1), background); // level 0: no value
}

TEST_F(UltrasoundLevelGraph, TickLabelsFollowTheScales)
{
    const auto texts = [](const AxeLabels& labels) {
        std::vector<std::wstring> out;
        for (const AxeLabel& l : labels.list)
            out.push_back(l.text.str());
        return out;
    };
    const std::vector<std::wstring> shock = texts(graph.shockLabels);
    ASSERT_FALSE(shock.empty());
    for (const wchar_t* decade : {L"1", L"10", L"100"})
        EXPECT_NE(std::find(shock.begin(), shock.end(), decade), shock.end()) << decade;
    for (const AxeLabel& l : graph.shockLabels.list) {
        // The label text is parsed back into a number, so it has to be plain digits; the label
        // must then sit exactly where the mapping puts that number.
        const double value = std::stod(l.text.str());
        EXPECT_EQ(l.position, ClampRound(graph.shockToPixel->ApplyForward(value))) << l.text.str();
    }
    for (const AxeLabel& l : graph.levelLabels.list) {
        const double value = std::stod(l.text.str());
        EXPECT_EQ(std::fmod(value, 10.0), 0.0) << l.text.str(); // decibel steps
        EXPECT_EQ(l.position, ClampRound(graph.levelToPixel->ApplyForward(value))) << l.text.str();
    }
    EXPECT_GE(graph.levelLabels.list.size(), 2u);

    // An empty range: every level and every label on the left edge.
    graph.SetLevelRange(40.0, 40.0);
    for (double db : {-20.0, 40.0, 999.0})
        EXPECT_EQ(ClampRound(graph.levelToPixel->ApplyForward(db)), graph.levelBar.left) << db;
    for (const AxeLabel& l : graph.levelLabels.list)
        EXPECT_EQ(l.position, graph.levelBar.left) << l.text.str();
    const QImage image = Show(1000.0 * graph.reference, 0.0);
    EXPECT_EQ(at(image, graph.levelBar, graph.levelBar.left + 2), theme().graph.background);
}

TEST_F(UltrasoundLevelGraph, ErrorsHideBothValuesAndTheIcpErrorWins)
{
    // All three pictures use the same 60 dB and shock factor 50, so they can differ only through
    // the error flags. With both flags set the picture must equal the ICP one pixel for pixel.
    const QImage both = Show(1000.0 * graph.reference, 50.0, true, true);
    const QImage icp = Show(1000.0 * graph.reference, 50.0, false, true);
    const QImage overload = Show(1000.0 * graph.reference, 50.0, true, false);
    EXPECT_EQ(both, icp);
    EXPECT_NE(both, overload);
    const COLORREF background = theme().graph.background;
    for (const QImage* image : {&icp, &overload}) {
        EXPECT_EQ(at(*image, graph.levelBar, graph.levelBar.left + 2), background);
        EXPECT_EQ(at(*image, graph.shockBar, graph.shockBar.left + 2), background);
        // The error text in the error colour above each bar.
        for (const RECT& r : {graph.levelTextRect, graph.shockTextRect})
            EXPECT_FALSE(uitest::box_of(*image, r, theme().graph.textError).IsRectEmpty());
    }
    // ResetState clears the flags: the captions and "-" come back.
    graph.ResetState();
    // The cleared state is drawn explicitly before the screen is copied again.
    graph.Redraw();
    const QImage reset = env.Screen().copy(0, 0, kWidth, kHeight);
    EXPECT_TRUE(uitest::box_of(reset, graph.levelTextRect, theme().graph.textError).IsRectEmpty());
    uitest::check_screenshot(icp, "ultrasound_level_icp");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG")) {
        // A ratio of 20000 is about 86 dB, so the level bar is mostly filled. The ICP picture was
        // copied earlier and is not affected by the reset or by this drawing.
        const QImage level = Show(20000.0 * graph.reference, 7.3);
        uitest::check_screenshot(level, "ultrasound_level");
        level.save(QString(folder) + "/ultrasound_level.png");
        icp.save(QString(folder) + "/ultrasound_level_icp.png");
    }
}

} // namespace
