#include "graphs/gui/graphdensity.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/buffer/databuffer_kinds.h"
#include "processor_scene.h"
#include "ui/widgets/theme.h"

namespace
{

using graphtest::fill_density;
using graphtest::ProcessorScene;
using Scene = ProcessorScene<CGraphDensity>;

k7700::DataCellTypeParam density_type()
{
    return buftest::type_record(k7700::DT_DENSITY, k7700::DT_DC);
}

// The ends of the value line in the item's display parameters.
void set_value_line(Scene& scene, const DensityValueLine& line)
{
    k7700::MeasParams& p = scene.Params();
    p.xMinMode = line.xMinMode;
    p.xMaxMode = line.xMaxMode;
    p.xMin = line.xMin;
    p.xMax = line.xMax;
}

// The topmost pixel of the bar of bin b (its colour) in window w; -1 when
// the bar's column holds none.
int bar_top(const WindowForDensity& w, int b, COLORREF ink, const QImage& image)
{
    int a = 0, c = 0;
    if (!w.X(b, a) || !w.X(b + 1, c))
        return -1;
    const int x = (a + c) / 2;
    for (int y = w.plotRect.top; y <= w.plotRect.bottom; ++y)
        if (uitest::pixel_of(image, x, y) == ink)
            return y;
    return -1;
}

// The title names how long one density record gathers and how long the
// record in hand has gathered: minutes and seconds, the hours in front from
// one hour up.
TEST(GraphDensity, TheTitleTellsTheRecordsDuration)
{
    struct Case {
        uint32_t seconds;
        const wchar_t* text;
        const wchar_t* gathered; // after 75 seconds
    };
    const Case cases[] = {{0, L"", L""},
                          {90, L"01:30", L"01:15 / 01:30"},
                          {600, L"10:00", L"01:15 / 10:00"},
                          {3700, L"01:01:40", L"01:15 / 01:01:40"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        k7700::DataCellTypeParam type = density_type();
        uint32_t* duration = type.GetDuration();
        ASSERT_NE(duration, nullptr);
        *duration = c.seconds;
        Scene scene(type);
        fill_density(*scene.buffer, graphtest::sine_values(400));
        scene.Show();
        EXPECT_EQ(scene.graph.durationText.str(), std::wstring(c.text));
        {
            std::lock_guard guard(scene.buffer->GetLock());
            ASSERT_NE(scene.buffer->currentHeader, nullptr);
            scene.buffer->currentHeader->secondsDone = 75;
        }
        scene.Redraw();
        scene.SavePng("density_duration_" + std::to_string(c.seconds));
        if (*c.gathered != 0)
            EXPECT_EQ(scene.graph.averagesText.str(), std::wstring(c.gathered));
    }
}

TEST(GraphDensity, ASineShowsItsArcsineDistributionOnBothSides)
{
    Scene scene(density_type());
    fill_density(*scene.buffer, graphtest::sine_values(4000));
    scene.Show();
    scene.SavePng("density_sine");
    CGraphDensity& g = scene.graph;
    const WindowForDensity& neg = g.negativeWindow;
    const WindowForDensity& pos = g.positiveWindow;
    ASSERT_TRUE(neg.InUse());
    ASSERT_TRUE(pos.InUse());
    // The negative values above, the positive ones below.
    EXPECT_LT(neg.windowRect.bottom, pos.windowRect.top + 2);
    EXPECT_EQ(pos.total, 4000);
    const QImage image = scene.Picture();
    for (const WindowForDensity* w : {&neg, &pos}) {
        SCOPED_TRACE(w->positive);
        // The densest bin lies just below the amplitude: its bar is the
        // highest, well above the bar of a bin a base lower.
        const int densest = w->BinOf(2.99);
        double lo = 0.0, hi = 0.0;
        w->BinRange(densest, lo, hi);
        EXPECT_LT(std::min(std::abs(lo), std::abs(hi)), 2.99);
        EXPECT_GT(std::max(std::abs(lo), std::abs(hi)), 2.99);
        const auto best = std::max_element(w->percent.begin(), w->percent.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(best->first, densest);
        const int top = bar_top(*w, densest, g.channelColours.at(0), image);
        const int lower = bar_top(*w, densest - 5, g.channelColours.at(0), image);
        ASSERT_GE(top, 0);
        ASSERT_GE(lower, 0);
        EXPECT_LT(top + 10, lower);
        int expected = 0;
        ASSERT_TRUE(w->Y(w->percent.at(densest), expected));
        EXPECT_NEAR(top, expected, 1);
    }
    // Mirrored: the larger magnitudes lie left on the negative side.
    int left = 0, right = 0;
    ASSERT_TRUE(neg.X(neg.BinOf(2.99), left));
    ASSERT_TRUE(neg.X(neg.BinOf(0.5), right));
    EXPECT_LT(left, right);
    ASSERT_TRUE(pos.X(pos.BinOf(0.5), left));
    ASSERT_TRUE(pos.X(pos.BinOf(2.99), right));
    EXPECT_LT(left, right);
}

TEST(GraphDensity, TheCursorWalksAlongTheValueLineAcrossBothWindows)
{
    Scene scene(density_type());
    fill_density(*scene.buffer, graphtest::sine_values(4000));
    scene.Show();
    CGraphDensity& g = scene.graph;
    ViewForDensity& v = *g.densityView;
    std::lock_guard guard(scene.buffer->GetLock());
    v.current = &g.positiveWindow;
    v.cursor = g.positiveWindow.first + 1;
    g.MoveCursorLeft(0);
    EXPECT_EQ(v.current, &g.positiveWindow);
    EXPECT_EQ(v.cursor, g.positiveWindow.first);
    // Left of the smallest positive bin: the smallest negative bin.
    g.MoveCursorLeft(0);
    EXPECT_EQ(v.current, &g.negativeWindow);
    EXPECT_EQ(v.cursor, g.negativeWindow.first);
    // And back.
    g.MoveCursorRight(0);
    EXPECT_EQ(v.current, &g.positiveWindow);
    EXPECT_EQ(v.cursor, g.positiveWindow.first);
    // Five repeats make a step of two; the end of the values holds it.
    v.cursor = g.positiveWindow.last - 1;
    EXPECT_TRUE(g.CanMoveCursorRight());
    g.MoveCursorRight(5);
    EXPECT_EQ(v.cursor, g.positiveWindow.last);
    EXPECT_FALSE(g.CanMoveCursorRight());
}

TEST(GraphDensity, OnlyPositiveValuesFillTheGraphAndKeepTheCursor)
{
    Scene scene(density_type());
    fill_density(*scene.buffer, graphtest::sine_values(2000, 3.5));
    scene.Show();
    CGraphDensity& g = scene.graph;
    EXPECT_FALSE(g.negativeWindow.InUse());
    ASSERT_TRUE(g.positiveWindow.InUse());
    EXPECT_GT(g.positiveWindow.windowRect.Height(), Scene::kHeight * 3 / 4);
    std::lock_guard guard(scene.buffer->GetLock());
    ViewForDensity& v = *g.densityView;
    EXPECT_EQ(v.current, &g.positiveWindow); // the rule moved it over
    v.cursor = g.positiveWindow.first;
    EXPECT_FALSE(g.CanMoveCursorLeft());
    g.MoveCursorLeft(0);
    EXPECT_EQ(v.current, &g.positiveWindow);
    EXPECT_EQ(v.cursor, g.positiveWindow.first);
}

TEST(GraphDensity, UserEndsAtOrBeyondZeroHideASide)
{
    struct Case {
        int minMode, maxMode;
        double xMin, xMax;
        bool negative, positive;
    };
    const Case cases[] = {
        {kDensityAccumulated, kDensityUser, 0.0, -1.0, true, false}, // xMax <= 0: no positive side
        {kDensityUser, kDensityAccumulated, 0.5, 0.0, false, true},  // xMin >= 0: no negative side
        {kDensityUser, kDensityUser, -2.0, 2.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xMin << ".." << c.xMax);
        Scene scene(density_type());
        fill_density(*scene.buffer, graphtest::sine_values(2000));
        set_value_line(scene, {c.minMode, c.maxMode, c.xMin, c.xMax});
        scene.Show();
        EXPECT_EQ(scene.graph.negativeWindow.InUse(), c.negative);
        EXPECT_EQ(scene.graph.positiveWindow.InUse(), c.positive);
    }
    // User ends inside the values: the line ends at their bins.
    Scene scene(density_type());
    fill_density(*scene.buffer, graphtest::sine_values(2000));
    set_value_line(scene, {kDensityUser, kDensityUser, -2.0, 2.0});
    scene.Show();
    EXPECT_EQ(scene.graph.positiveWindow.last, scene.graph.positiveWindow.BinOf(2.0));
    EXPECT_EQ(scene.graph.negativeWindow.last, scene.graph.negativeWindow.BinOf(2.0));
}

TEST(GraphDensity, ReadoutGivesTheBinRangeShareCountAndTotal)
{
    Scene scene(density_type());
    fill_density(*scene.buffer, graphtest::sine_values(4000));
    scene.Show();
    const CGraphDensity& g = scene.graph;
    const WindowForDensity& pos = g.positiveWindow;
    // Base 2, five bins a base: bin 5 is [2, 2.2974).
    const int n = static_cast<int>(pos.bins->at(5));
    const CString text = g.ReadoutText(pos, 5);
    CString expected;
    expected.Format(L"A=(2, 2.3); Y=%.1f%%; n=%d; tot=4000", n * 100.0 / 4000, n);
    EXPECT_EQ(text.str(), expected.str());
    // A bin without values reads 0.
    EXPECT_EQ(g.ReadoutText(pos, 40).str(), L"A=(256, 294); Y=0.0%; n=0; tot=4000");
    EXPECT_EQ(g.ReadoutText(g.negativeWindow, 5).Left(13).str(), L"A=(-2.3, -2);");
}

} // namespace
