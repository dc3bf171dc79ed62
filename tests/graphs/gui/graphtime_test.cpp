#include "graphs/gui/graphtime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/buffer/databuffer_kinds.h"
#include "processor_scene.h"
#include "ui/theme.h"

namespace
{

using Scene = graphtest::ProcessorScene<CGraphTime>;

constexpr int kSamples = 2048;

void fill_runup(Scene& scene, std::vector<uint8_t>& marks)
{
    marks = graphtest::fill_runup(*scene.buffer, kSamples);
}

TEST(GraphTime, AnglesMakeOneTurnFromPulseToPulse)
{
    std::vector<uint8_t> marks(1000, 0);
    marks[100] = marks[350] = marks[600] = 1;
    const std::vector<double> a = WaveformAngles(marks.data(), 1000, 0.0, 0.001);
    const double step = 2.0 * M_PI / 250.0;
    struct Case {
        int sample;
        double angle;
    };
    const Case cases[] = {
        {0, M_PI / 2},
        {100, M_PI / 2 - 100 * step},
        {350, M_PI / 2 - 350 * step},
        {600, M_PI / 2 - 600 * step},
        {999, M_PI / 2 - 999 * step},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(a[size_t(c.sample)], c.angle, 1e-9) << c.sample;
    // Without pulses: one turn per revolution at the speed, or one for the
    // whole record without speed.
    EXPECT_NEAR(WaveformAngles(nullptr, 100, 10.0, 0.001)[1], M_PI / 2 - 2 * M_PI * 0.01, 1e-12);
    EXPECT_NEAR(WaveformAngles(nullptr, 100, 0.0, 0.001)[50], M_PI / 2 - M_PI, 1e-12);
}

TEST(GraphTime, RunUpIsDrawnWithItsPulsesAndTotals)
{
    Scene scene(buftest::time_type(kSamples));
    std::vector<uint8_t> marks;
    fill_runup(scene, marks);
    scene.Show();
    scene.SavePng("time_runup");
    CGraphTime& g = scene.graph;
    std::lock_guard guard(scene.buffer->GetLock());
    ASSERT_EQ(scene.Window().count, kSamples);
    EXPECT_NEAR(g.totRms, 1.5 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(g.tot0P, 1.5, 0.01);
    const std::wstring text = g.readoutText;
    EXPECT_EQ(text.rfind(L"t=", 0), 0u);
    EXPECT_NE(text.find(L"totRMS="), std::wstring::npos);
    // A tick in the pulse colour at the top of the plot over each pulse.
    const QImage image = scene.Picture();
    const COLORREF tacho = theme().graph.tacho;
    int seen = 0, pulses = 0;
    for (int i = 0; i < kSamples; ++i) {
        if (marks[size_t(i)] != 1)
            continue;
        ++pulses;
        int x = 0;
        ASSERT_TRUE(g.linearWindow.X(i, x));
        for (int dx = -1; dx <= 1; ++dx)
            if (uitest::pixel_of(image, x + dx, g.linearWindow.plotRect.top + 1) == tacho) {
                ++seen;
                break;
            }
    }
    EXPECT_GT(pulses, 10);
    EXPECT_EQ(seen, pulses);
}

TEST(GraphTime, PeriodicAndDeltaCursorsWriteTheirReadouts)
{
    Scene scene(buftest::time_type(kSamples));
    std::vector<uint8_t> marks;
    fill_runup(scene, marks);
    scene.Show();
    const struct {
        int type;
        const wchar_t* totals;
    } cases[] = {{kTimeCursorPeriodic, L"; totRMS="}, {kTimeCursorDelta, L"; RMS="}};
    for (const auto& c : cases) {
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.Params().timeCursorType = c.type;
            scene.Window().cursor = 500;
            scene.Window().band = 100;
        }
        scene.Redraw();
        const std::wstring text = scene.graph.readoutText;
        EXPECT_NE(text.find(L"; d="), std::wstring::npos) << c.type;
        EXPECT_NE(text.find(c.totals), std::wstring::npos) << c.type;
    }
    // The segment keys: never below 1, never past the data.
    std::lock_guard guard(scene.buffer->GetLock());
    k7700::ViewRange& w = scene.Window();
    w.band = 1;
    EXPECT_FALSE(scene.graph.CanMoveSegmentLeft());
    w.band = 10;
    scene.graph.MoveSegmentRight(10000);
    EXPECT_EQ(w.cursor + w.band, w.highest);
}

TEST(GraphTime, CircularViewWindsTheRunUpRoundTheCircle)
{
    Scene scene(buftest::time_type(kSamples));
    std::vector<uint8_t> marks;
    fill_runup(scene, marks);
    scene.Params().timeView = kTimeViewCircular;
    scene.Show();
    scene.SavePng("time_circular");
    CGraphTime& g = scene.graph;
    EXPECT_FALSE(g.CanZoomInY());
    EXPECT_FALSE(g.CanMoveUp());
    // The curve reaches all four sides of the circle around its centre.
    const graphtest::Box box = scene.Find(g.channelColours.at(0));
    ASSERT_FALSE(box.Empty());
    const POINT c = g.circularWindow.centre;
    EXPECT_LT(box.left, c.x - g.circularWindow.innerRadius);
    EXPECT_GT(box.right, c.x + g.circularWindow.innerRadius);
    EXPECT_LT(box.top, c.y - g.circularWindow.innerRadius);
    EXPECT_GT(box.bottom, c.y + g.circularWindow.innerRadius);
}

} // namespace
