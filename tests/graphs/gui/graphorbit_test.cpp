#include "graphs/gui/graphorbit.h"
#include "ui/widgets/sensorangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/base/undef.h"
#include "graphs/gui/plotresources.h"
#include "model/buffer/databuffer_kinds.h"
#include "processor_scene.h"
#include "ui/widgets/theme.h"

namespace
{

using Scene = graphtest::ProcessorScene<CGraphOrbit>;

constexpr int kSamples = 1024;

k7700::DataCellTypeParam orbit_type()
{
    return graphtest::orbit_type(kSamples);
}

void fill_ellipse(Scene& scene, float a, float b)
{
    graphtest::fill_ellipse(*scene.buffer, kSamples, a, b);
}

TEST(GraphOrbit, OffsetsOfXAndYNeedBothProbeOffsetsAndAUsableFrame)
{
    k7700::AnglePair wide, close;
    ASSERT_TRUE(wide.Set(45.0f, 135.0f));
    EXPECT_FALSE(close.Set(0.0f, 20.0f));
    struct Case {
        const k7700::AnglePair* frame;
        bool valid;
        double a, b;
        bool taken;
    };
    const Case cases[] = {
        {&wide, true, 1.0, 2.0, true},
        {&wide, true, k7700::undef_value(), 2.0, false},
        {&wide, true, 1.0, k7700::undef_value(), false},
        {&close, false, 1.0, 2.0, false},
    };
    for (const Case& c : cases) {
        double x = 7.0, y = 7.0;
        EXPECT_EQ(OrbitOffsets(*c.frame, c.valid, c.a, c.b, x, y), c.taken);
        if (!c.taken) {
            EXPECT_EQ(x, 7.0);
            continue;
        }
        // The offsets are those of the motion the two probe offsets see.
        const double ra = 45 * M_PI / 180, rb = 135 * M_PI / 180;
        EXPECT_NEAR(-(x * std::sin(ra) + y * std::cos(ra)), c.a, 1e-12);
        EXPECT_NEAR(-(x * std::sin(rb) + y * std::cos(rb)), c.b, 1e-12);
    }
}

TEST(GraphOrbit, EllipseOfTwoProbesIsDrawnWithItsAxes)
{
    Scene scene(orbit_type());
    const graphtest::TachoPenOfItsOwn tacho;
    const graphtest::OrbitArrowInkOfItsOwn arrowInk;
    fill_ellipse(scene, 45.0f, 135.0f);
    scene.Show();
    scene.SavePng("orbit");
    CGraphOrbit& g = scene.graph;
    ASSERT_TRUE(g.rotationValid);
    // The orbit pen's pixels inside the plot span the ellipse: twice as
    // wide as tall on the equal scales, centred on the origin.
    const RECT plot = g.orbitWindow.plotRect;
    const RECT inner{plot.left + 1, plot.top + 1, plot.right, plot.bottom};
    const graphtest::Box box = scene.Find(theme().graph.general.colour, &inner);
    ASSERT_FALSE(box.Empty());
    EXPECT_NEAR(double(box.Width()) / box.Height(), 2.0, 0.15);
    int x0 = 0, y0 = 0, x3 = 0;
    ASSERT_TRUE(g.orbitWindow.X(0.0, x0));
    ASSERT_TRUE(g.orbitWindow.Y(0.0, y0));
    ASSERT_TRUE(g.orbitWindow.X(3.0, x3));
    EXPECT_NEAR((box.left + box.right) / 2.0, x0, 2.0);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, y0, 2.0);
    EXPECT_NEAR(box.right, x3, 2.0);
    const std::wstring text = g.readoutText;
    EXPECT_EQ(text.rfind(L"t=", 0), 0u);
    EXPECT_NE(text.find(L";X=3"), std::wstring::npos) << std::string(text.begin(), text.end());
    // The pulses, each at the start of a turn at (3, 0), are one stroke a
    // text height long along the direction from the origin to their point.
    const graphtest::Box pulses = scene.Find(graphtest::TachoPenOfItsOwn::kColour, &inner);
    ASSERT_FALSE(pulses.Empty());
    // (The start mark covers the stroke's first pixels.)
    EXPECT_LE(pulses.Height(), 2);
    EXPECT_NEAR(std::max(std::abs(pulses.left - x3), std::abs(pulses.right - x3)),
                GetPlotMetrics().labelTextHeight, 2);
    // The probes at 45 and 135 degrees (0 on top, clockwise): each label
    // in a circle of its channel's colour inside the plot's circle, and two
    // arcs in the cursor colour about the bisector of the angle between
    // them (90 degrees) and its opposite (270), arrowed towards the second.
    const QImage picture = scene.Picture();
    const int cx = (plot.left + plot.right) / 2, cy = (plot.top + plot.bottom) / 2;
    const int radius = std::min(plot.right - plot.left, plot.bottom - plot.top) / 2;
    const auto inkAt = [&](double angle, double r, int half, COLORREF colour) {
        const double a = angle * M_PI / 180.0;
        const int x = cx + static_cast<int>(std::lround(std::sin(a) * r));
        const int y = cy - static_cast<int>(std::lround(std::cos(a) * r));
        return !uitest::box_of(picture, CRect(x - half, y - half, x + half + 1, y + half + 1), colour)
                    .IsRectEmpty();
    };
    ASSERT_GE(g.channelColours.size(), 2u);
    SensorAngleMarker marker;
    marker.centreX = cx;
    marker.centreY = cy;
    marker.radius = radius;
    marker.Set(45.0f, L"A1", 0, nullptr);
    const int labelHalf = (marker.labelRect.right - marker.labelRect.left) / 2;
    const double labelRadius = radius - labelHalf - 1;
    EXPECT_TRUE(inkAt(45.0, labelRadius, labelHalf, g.channelColours[0]));
    EXPECT_TRUE(inkAt(135.0, labelRadius, labelHalf, g.channelColours[1]));
    EXPECT_FALSE(inkAt(135.0, labelRadius, labelHalf, g.channelColours[0]));
    const double arcRadius = radius - labelHalf;
    for (double angle : {90.0, 270.0})
        EXPECT_TRUE(inkAt(angle, arcRadius, 2, theme().graph.cursor)) << angle;
    EXPECT_FALSE(inkAt(0.0, arcRadius, 2, theme().graph.cursor));
    // The ellipse turns anticlockwise: from its start at (3, 0) the
    // direction arrow points up the screen.
    const auto* orbit = dynamic_cast<k7700::DataBufferOrbit*>(scene.buffer.get());
    ASSERT_NE(orbit, nullptr);
    int sx = 0, sy = 0;
    ASSERT_TRUE(g.orbitWindow.X(orbit->xDerived[0], sx));
    ASSERT_TRUE(g.orbitWindow.Y(orbit->yDerived[0], sy));
    graphtest::expect_orbit_arrow(picture, plot, POINT{sx, sy}, 0.0, -1.0);
}

TEST(GraphOrbit, TimeReadoutInDegreesOfTheRevolution)
{
    Scene scene(orbit_type());
    fill_ellipse(scene, 45.0f, 135.0f);
    scene.Params().timeAxisDegrees = 1;
    scene.Show();
    auto* orbit = dynamic_cast<k7700::DataBufferOrbit*>(scene.buffer.get());
    ASSERT_NE(orbit, nullptr);
    std::vector<int> pulses;
    for (int i = 0; i < int(orbit->statusBytes.size()); ++i)
        if (orbit->statusBytes[size_t(i)] == 1)
            pulses.push_back(i);
    ASSERT_GE(pulses.size(), 3u);
    // A quarter of the way through the second revolution.
    const int a = pulses[1], b = pulses[2];
    const int cursor = a + (b - a) / 4;
    for (int view : {kOrbitViewOrbit, kOrbitViewProbes}) {
        SCOPED_TRACE(view);
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.Params().orbitView = view;
            scene.Window().cursor = cursor;
        }
        scene.Redraw();
        const std::wstring text = scene.graph.readoutText;
        ASSERT_EQ(text.rfind(L"t=", 0), 0u) << std::string(text.begin(), text.end());
        EXPECT_NEAR(std::stod(text.substr(2)), 360.0 * (cursor - a) / (b - a), 1e-3);
        if (view == kOrbitViewOrbit) {
            EXPECT_NE(text.find(scene.graph.DegreesUnitText().str()), std::wstring::npos);
        }
    }
}

TEST(GraphOrbit, TheProbesGapsPutTheOrbitAtTheShaftsPlace)
{
    // The record carries the probes' gaps (DC values 10 and 20): the
    // waveform views show each probe about its gap and the orbit view the
    // shaft's place they give. Without the second gap there is no place.
    const struct {
        float gapB;
        bool placed;
    } cases[] = {{20.0f, true}, {FLT_MAX, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placed);
        Scene scene(orbit_type());
        fill_ellipse(scene, 45.0f, 135.0f);
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.buffer->header.dcValue0 = 10.0f;
            scene.buffer->header.dcValue1 = c.gapB;
        }
        scene.Show();
        CGraphOrbit& g = scene.graph;
        EXPECT_EQ(g.offsetA, 10.0);
        EXPECT_EQ(k7700::is_defined(g.offsetB), c.placed);
        ASSERT_EQ(k7700::is_defined(g.offsetX), c.placed);
        if (!c.placed)
            continue;
        // The place is the shaft position both probes see at their gaps.
        const double ra = 45 * M_PI / 180, rb = 135 * M_PI / 180;
        EXPECT_NEAR(-(g.offsetX * std::sin(ra) + g.offsetY * std::cos(ra)), 10.0, 1e-6);
        EXPECT_NEAR(-(g.offsetX * std::sin(rb) + g.offsetY * std::cos(rb)), 20.0, 1e-6);
        EXPECT_NEAR(CGraph::AxisValue(g.orbitWindow.abscissa, 0.0), g.offsetX, 1e-9);
    }
}

TEST(GraphOrbit, ProbesTooCloseStillShowTheirValuesWithoutOffset)
{
    // Probes 20 degrees apart: no frame, so no X/Y offsets. The axes then
    // carry no offset: every value keeps its place and no read-out turns
    // into the no-value mark.
    Scene scene(orbit_type());
    fill_ellipse(scene, 0.0f, 90.0f);
    {
        std::lock_guard guard(scene.buffer->GetLock());
        graphtest::set_probe_angles(*scene.buffer, 0.0f, 20.0f);
        scene.buffer->changed = 1;
    }
    for (int view : {kOrbitViewOrbit, kOrbitViewXY}) {
        SCOPED_TRACE(view);
        scene.Params().orbitView = view;
        if (view == kOrbitViewOrbit)
            scene.Show();
        else
            scene.Redraw();
        CGraphOrbit& g = scene.graph;
        EXPECT_FALSE(g.rotationValid);
        EXPECT_TRUE(k7700::is_undef(g.offsetX));
        for (const Axe* axis : {&g.orbitWindow.abscissa, &g.orbitWindow.ordinate, &g.firstWindow.ordinate,
                                &g.secondWindow.ordinate})
            EXPECT_EQ(axis->scaleOffset(), 0.0);
        const std::wstring text = g.readoutText;
        EXPECT_EQ(text.find(L"e+308"), std::wstring::npos);
        EXPECT_EQ(text.find(L"-;"), std::wstring::npos);
        EXPECT_FALSE(scene.Find(theme().graph.general.colour).Empty());
    }
}

TEST(GraphOrbit, WaveformViewsOfferTheSegmentKeysAndTheOrbitViewDoesNot)
{
    Scene scene(orbit_type());
    fill_ellipse(scene, 45.0f, 135.0f);
    scene.Params().timeCursorType = kTimeCursorPeriodic;
    scene.Params().orbitView = kOrbitViewProbes;
    scene.Show();
    scene.SavePng("orbit_probes");
    CGraphOrbit& g = scene.graph;
    {
        std::lock_guard guard(scene.buffer->GetLock());
        scene.Window().band = 64;
        EXPECT_TRUE(g.CanMoveSegmentLeft());
        EXPECT_TRUE(g.CanMoveSegmentRight());
        scene.Params().orbitView = kOrbitViewOrbit;
        EXPECT_FALSE(g.CanMoveSegmentLeft());
        EXPECT_FALSE(g.CanMoveSegmentRight());
    }
}

} // namespace
