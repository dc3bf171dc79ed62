/*
 * Feeds a 1 kHz tone into an octave buffer and checks how the octave graph shows it: bar heights,
 * total bars, cursor, max-hold steps and the properties dialog. Cursor positions run over the
 * bands first and then over the totals, so BandCount() is the first total. Where a cursor change
 * is followed by a redraw, it is written under the buffer's lock and that scope ends before
 * RedrawLocked, which refreshes the readout and the cursor state kept in the buffer. NearestBand
 * links frequencies to bar indices.
 */
#include "graphs/gui/graphoctave.h"

#include <gtest/gtest.h>

#include "model/buffer/databuffer_kinds.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "processor_scene.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"
#include "ui/dialogs/graphpropertiesdlg.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

using Scene = graphtest::ProcessorScene<CGraphOctave>;

// A tone of `level` at 1 kHz through the octave processor of the type.
void fill_tone(Scene& scene, double level = 2.0)
{
    graphtest::fill_octave_tone(*scene.buffer, level, 1000.0);
}

using graphtest::octave_type;

// Distance is linear in Hz, not logarithmic: 740 goes to 500 (240 away) and not to 1000 (260
// away), though by ratio it is closer to 1000. A tie such as 375, which is 125 from both
// neighbours, goes to the lower band. Frequencies outside the range take the end band. An empty
// list gives 0, which is then no valid index.
TEST(GraphOctave, NearestBandOfAFrequency)
{
    const std::vector<double> centres = {125.0, 250.0, 500.0, 1000.0};
    const struct {
        double f;
        int band;
    } cases[] = {{500.0, 2}, {10.0, 0},  {9000.0, 3}, {375.0, 1},
                 {374.0, 1}, {376.0, 2}, {740.0, 2},  {760.0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(NearestBand(centres, c.f), c.band) << c.f;
    EXPECT_EQ(NearestBand({}, 100.0), 0);
}

TEST(GraphOctave, ToneRaisesTheBarOfItsBand)
{
    Scene scene(octave_type(1));
    fill_tone(scene);
    scene.Show();
    CGraphOctave& g = scene.graph;
    // The highest bar top in the channel colour stands over the 1 kHz band.
    const QImage image = scene.Picture();
    const COLORREF ink = g.channelColours.at(0);
    // Pixel rows grow downward, so the highest bar has the smallest top. The start value is larger
    // than a real row number, and a negative top means the colour was not found in that column.
    int bestBand = -1, bestTop = 1 << 30;
    for (int b = 0; b < g.BandCount(); ++b) {
        int x1 = 0, x2 = 0;
        ASSERT_TRUE(g.plotWindow.X(b, x1));
        ASSERT_TRUE(g.plotWindow.X(b + 1, x2));
        const int top = scene.TopOf(ink, (x1 + x2) / 2, image);
        if (top >= 0 && top < bestTop) {
            bestTop = top;
            bestBand = b;
        }
    }
    ASSERT_EQ(int(g.bandCentres.size()), g.BandCount());
    const int band = NearestBand(g.bandCentres, 1000.0);
    EXPECT_EQ(bestBand, band);
    // Each total's bar rises in the channel colour from the plot's bottom to
    // its total, at least as high as the tone's band.
    for (const CRect* bar : {&g.linearBar, &g.weightedBar}) {
        ASSERT_GT(bar->Width(), 2);
        const int top = scene.TopOf(ink, bar->CenterPoint().x, image);
        ASSERT_GE(top, 0) << "no bar";
        // A total includes the tone's band, so its bar must reach at least as high. One row of
        // slack is allowed: against a band top of 80, 81 passes and 82 fails.
        EXPECT_LE(top, bestTop + 1) << "a total lower than its band";
        EXPECT_EQ(image.pixel(bar->CenterPoint().x, g.plotWindow.plotRect.bottom - 1) & 0xFFFFFFu,
                  image.pixel(bar->CenterPoint().x, top + 1) & 0xFFFFFFu)
            << "the bar stops short of the plot's bottom";
    }
    {
        std::lock_guard guard(scene.buffer->GetLock());
        scene.Window().cursor = band;
    }
    g.RedrawLocked();
    scene.SavePng("octave");
    const std::wstring text = g.readoutText;
    const std::wstring expected = L"f=" + std::wstring(g.bandTexts.at(size_t(band))) + L";Y=";
    // Searching backwards from position 0 tests for a prefix, so the value after Y= is left open.
    EXPECT_EQ(text.rfind(expected, 0), 0u);
    // With weighting A both totals have bars and the cursor can reach both.
    EXPECT_TRUE(g.HasWeightedTotal());
    EXPECT_EQ(g.CursorMax(), g.BandCount() + 1);
}

TEST(GraphOctave, TotalBarsFollowTheGraphWidth)
{
    // A weighted total only over the full audio range: on another range the
    // processor weights nothing and its weighted total is 0.
    const struct {
        int width, weighting, range, bar;
        bool weighted;
    } cases[] = {
        {280, 0, 0, 10, false}, {700, 0, 0, 20, false}, {700, 1, 0, 20, true}, {700, 1, 1, 20, false}};
    for (const auto& c : cases) {
        k7700::DataCellTypeParam type = octave_type(c.weighting);
        // Set before the scene is built, because the scene is constructed from this type.
        type.params.octave.octRange = static_cast<k7700::OctRanges>(c.range);
        Scene scene(type);
        fill_tone(scene);
        scene.graph.Create(scene.env.main(), scene.buffer.get());
        scene.graph.ShowAt(RECT{0, 0, c.width, 300}, 0);
        CGraphOctave& g = scene.graph;
        EXPECT_EQ(g.linearBar.Width(), c.bar) << c.width;
        EXPECT_EQ(g.weightedBar.Width() > 0, c.weighted) << c.width << " range " << c.range;
        EXPECT_EQ(g.CursorMax(), g.BandCount() + (c.weighted ? 1 : 0)) << c.width << " range " << c.range;
    }
}

TEST(GraphOctave, CursorStepsOverBandsAndTotalsAndIsKeptInTheBuffer)
{
    Scene scene(octave_type(1));
    fill_tone(scene);
    scene.Show();
    CGraphOctave& g = scene.graph;
    k7700::ViewRange& w = scene.Window();
    auto& kept = dynamic_cast<k7700::DataBufferOctave&>(*scene.buffer).displayBand;
    {
        std::lock_guard guard(scene.buffer->GetLock());
        w.cursor = 5;
        // The argument is not a count of bands: from 5 the cursor moves two bands to 3, and from 0
        // it stays at 0.
        g.MoveCursorLeft(7);
        EXPECT_EQ(w.cursor, 3);
        w.cursor = 0;
        g.MoveCursorLeft(7);
        EXPECT_EQ(w.cursor, 0);
        w.cursor = g.BandCount();
    }
    g.RedrawLocked();
    EXPECT_EQ(std::wstring(g.readoutText).rfind(L"L=", 0), 0u);
    // The kind is 1 while the cursor stands on this total and 0 while it stands on a band.
    EXPECT_EQ(kept.cursorKind, 1);
    // On a band the buffer keeps its frequency; a new graph puts the cursor
    // back on the band nearest to it.
    {
        std::lock_guard guard(scene.buffer->GetLock());
        w.cursor = NearestBand(g.bandCentres, 1000.0);
    }
    g.RedrawLocked();
    EXPECT_EQ(kept.cursorKind, 0);
    EXPECT_NEAR(kept.cursorFrequency, 1000.0, 120.0);
    const int band = w.cursor;
    // Moved away first; otherwise the check below would pass on the old value even if the new
    // graph restored nothing.
    w.cursor = 0;
    CGraphOctave other;
    other.Create(scene.env.main(), scene.buffer.get());
    other.ShowAt(RECT{0, 0, 480, 320}, 1);
    EXPECT_EQ(w.cursor, band);
}

TEST(GraphOctave, MaxHoldMarksStayOverALowerRecord)
{
    Scene scene(octave_type());
    fill_tone(scene, 4.0);
    scene.Show();
    CGraphOctave& g = scene.graph;
    // Copied by value, so the later redraw cannot change what it is compared with.
    const std::vector<double> held = g.maxHold;
    ASSERT_FALSE(held.empty());
    fill_tone(scene, 1.0);
    g.showCursor = false; // its line has the step's colour
    scene.graph.RedrawLocked();
    EXPECT_EQ(g.maxHold, held);
    // Over the tone's band the max-hold step stands at the held level, in
    // the cursor colour, above the lower bar; a band without a level holds
    // no step.
    const auto top = std::max_element(held.begin(), held.end());
    const int band = static_cast<int>(top - held.begin());
    int x1 = 0, x2 = 0, y = 0;
    ASSERT_TRUE(g.plotWindow.X(band, x1) && g.plotWindow.X(band + 1, x2) && g.plotWindow.Y(*top, y));
    const QImage picture = scene.Picture();
    const CRect& plot = g.plotWindow.plotRect;
    // Searches the band's full column, so other pixels in the cursor colour would enlarge the box.
    // A height of at most 2 therefore shows a lone thin step at the held level.
    const CRect step = uitest::box_of(picture, CRect(x1, plot.top, x2, plot.bottom), theme().graph.cursor);
    ASSERT_FALSE(step.IsRectEmpty());
    EXPECT_NEAR(step.top, y, 1);
    EXPECT_LE(step.Height(), 2);
}

} // namespace

namespace
{

TEST(GraphOctave, PropertiesShowTheBandLabelAndTakeATypedFrequencyAsTheNearestBand)
{
    Scene scene(octave_type(1));
    fill_tone(scene);
    scene.Show();
    CGraphOctave& g = scene.graph;
    int count = 0;
    const double* centres = g.GetBandCentres(count);
    ASSERT_NE(centres, nullptr);
    ASSERT_GT(count, 10);
    int labels = 0;
    ASSERT_NE(g.GetBandLabels(labels), nullptr);
    EXPECT_EQ(labels, count);
    scene.Window().cursor = 2;
    CString shown;
    // Answers the text entry with a fixed string. The hook is not tied to this test's scope, so it
    // is cleared after ShowProperties.
    ParamTextEntry() = [](const TextEntryRequest&, CString& out) {
        out = L"1010";
        return true;
    };
    // The script is started before ShowProperties because its steps act on the dialog while that
    // call has it open. By the time the call returns, the shown text has been filled in.
    uitest::DialogScript script;
    script
        .then([&] {
            auto* dlg = dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window());
            // A failed assertion here leaves the lambda, not the test.
            ASSERT_NE(dlg, nullptr);
            ASSERT_EQ(dlg->GetId(0), GraphPropertiesDlg::kRowCursor);
            shown = dlg->GetRowValueText(0);
            uitest::check_screenshot(scene.env.Screen(), "octave_properties");
            if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
                scene.env.Screen().save(
                    QString::fromStdString(std::string(folder) + "/octave_properties.png"));
        })
        .key(VK_RIGHT)
        .key(VK_LEFT)
        .start();
    EXPECT_TRUE(g.ShowProperties());
    ParamTextEntry() = nullptr;
    EXPECT_EQ(shown, g.bandTexts[2]);
    EXPECT_EQ(scene.Window().cursor, NearestBand(g.bandCentres, 1000.0));
}

} // namespace
