// The round diagram: the point cloud (where the dots land, which pairs are
// skipped, the half opacity), the scales, the labels around the circle, the
// arcs, radial lines and pictures at their points.

#include "ui/widgets/polardiagram.h"

#include "platform/gui/textlog.h"
#include "platform/sys/codepage.h"
#include "tests/ui/text_check.h"
#include "tests/ui/ui_fixture.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"
#include "ui/widgets/theme.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

constexpr COLORREF kCloudWhite = RGB(255, 255, 255);

struct CloudCanvas {
    CDC dc;
    CBitmap bitmap;
    CloudCanvas(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, kCloudWhite);
    }
    QRgb at(POINT p) const { return dc.GetImage()->pixel(p.x, p.y); }
};

// Green (0, 128, 0) at half opacity over white.
bool half_green(QRgb p)
{
    return std::abs(qRed(p) - 128) <= 2 && std::abs(qGreen(p) - 191) <= 2 && std::abs(qBlue(p) - 128) <= 2;
}

TEST(PolarDiagram, PointCloudDotsAtHalfOpacityWherePairsHaveValues)
{
    // Centre (120, 110), 10 units at 100 pixels, 0 degrees right,
    // counter-clockwise; the area away from the DC's origin.
    PolarDiagram diagram;
    diagram.Layout(RECT{20, 10, 220, 210}, 10.0, 0, 0, 0, 0, 0, false);
    struct Pair {
        double magnitude, angle;
        POINT at;
        bool drawn;
    };
    const Pair pairs[] = {
        {5.0, 0.0, {170, 110}, true},  {5.0, 0.0, {170, 110}, true}, // twice on one spot: still half opacity
        {5.0, 90.0, {120, 60}, true},  {DBL_MAX, 180.0, {70, 110}, false}, {8.0, DBL_MAX, {120, 190}, false},
        {5.0, 225.0, {85, 145}, true},
    };
    std::vector<double> magnitudes, angles;
    for (const Pair& p : pairs) {
        magnitudes.push_back(p.magnitude);
        angles.push_back(p.angle);
    }
    // A magnitude without an angle is not a pair.
    magnitudes.push_back(5.0);
    const POINT unpaired{120, 160};

    CloudCanvas canvas(240, 220);
    diagram.DrawPointCloud(&canvas.dc, magnitudes, angles);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.magnitude << " at " << p.angle);
        const QRgb centre = canvas.at(p.at);
        if (p.drawn) {
            EXPECT_TRUE(half_green(centre)) << std::hex << centre;
            // Diameter 6: two pixels off the centre still inside, five outside.
            EXPECT_TRUE(half_green(canvas.at(POINT{p.at.x + 2, p.at.y})));
            EXPECT_EQ(canvas.at(POINT{p.at.x + 5, p.at.y}), qRgb(255, 255, 255));
        } else {
            EXPECT_EQ(centre, qRgb(255, 255, 255));
        }
    }
    EXPECT_EQ(canvas.at(unpaired), qRgb(255, 255, 255));
}

// Scale label texts: the decimals a quarter of the maximum needs, three
// significant digits for small steps.
TEST(PolarDiagram, ScaleLabelTextsFollowTheStep)
{
    struct Case {
        double step;
        std::vector<std::wstring> texts; // labels 0 to 4
    };
    const Case cases[] = {
        {2.5, {L"0", L"2.5", L"5", L"7.5", L"10"}},
        {25.0, {L"0", L"25", L"50", L"75", L"100"}},
        {0.125, {L"0", L"0.125", L"0.25", L"0.375", L"0.5"}},
        {0.005,
         {L"0", FormatNumber(0.005, 3, true, true, true, false).str(),
          FormatNumber(0.01, 3, true, true, true, false).str(),
          FormatNumber(0.015, 3, true, true, true, false).str(),
          FormatNumber(0.02, 3, true, true, true, false).str()}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(PolarDiagram::ScaleLabelText(c.step, i).str(), c.texts[static_cast<size_t>(i)])
                << c.step << " " << i;
}

// The labels stand up the vertical axis: each label's ink right of the axis
// and just above its ring; none below the horizontal axis.
TEST(PolarDiagram, ScaleLabelsStandUpTheVerticalAxis)
{
    uitest::UiEnvironment env(1);
    PolarDiagram diagram;
    // Centre (120, 110), radius 100, scale radius 80 (inner scale): five
    // labels at 0, 20, 40, 60 and 80 pixels above the centre.
    diagram.Layout(RECT{20, 10, 220, 210}, 10.0, 0, 0, 0, 0, 0, true);
    CloudCanvas canvas(240, 220);
    diagram.DrawScaleLabels(&canvas.dc);
    const QImage& image = *canvas.dc.GetImage();
    auto ink = [&image](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (qRed(image.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    for (int i = 0; i < 5; ++i) {
        const int bottom = 110 - 80 * i / 4;
        EXPECT_TRUE(ink(121, bottom - 12, 160, bottom)) << i;
    }
    EXPECT_FALSE(ink(0, 0, 120, 220)) << "nothing left of the axis";
    EXPECT_FALSE(ink(121, 111, 240, 220)) << "nothing below the centre";
}

} // namespace

namespace
{

// The angle labels of a diagram with axes stand inside its area, whichever
// side limits the circle: none runs out of the area at the circle's ends.
TEST(PolarDiagram, AxisLabelsStayWithinTheArea)
{
    uitest::UiEnvironment env(0);
    for (const RECT area : {RECT{10, 10, 290, 490}, RECT{10, 10, 490, 290}}) {
        SCOPED_TRACE(area.right);
        CloudCanvas canvas(500, 500);
        gui::DrawnTextLog log;
        PolarDiagram diagram;
        diagram.LayoutWithAxes(&canvas.dc, area, 1.0, L"mm/s", true);
        const std::vector<gui::DrawnText> texts = log.On(canvas.dc.GetImage());
        ASSERT_EQ(texts.size(), 5u);
        const QRect inside(area.left, area.top, area.right - area.left, area.bottom - area.top);
        for (const gui::DrawnText& t : texts)
            EXPECT_TRUE(inside.contains(t.box))
                << uitest::text_name(t) << " in " << uitest::rect_name(inside);
    }
}

} // namespace

namespace
{

// The angle scale: "%d°" every 30 degrees inside the circle, at their
// angles (0 to the right, counter-clockwise), read as the phase range
// says; ticks every 10 degrees between the axes.
TEST(PolarDiagram, AngleTicksLabelEveryThirtyDegreesInThePhaseRange)
{
    uitest::UiEnvironment env(0);
    const struct {
        int32_t phaseRange;
        std::vector<std::wstring> labels; // 0, 30, ..., 330 degrees
    } cases[] = {
        {0,
         {L"0°", L"30°", L"60°", L"90°", L"120°", L"150°", L"180°", L"-150°", L"-120°", L"-90°", L"-60°",
          L"-30°"}},
        {1,
         {L"0°", L"30°", L"60°", L"90°", L"120°", L"150°", L"180°", L"210°", L"240°", L"270°", L"300°",
          L"330°"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phaseRange);
        FormatSettings format = CurrentFormatSettings();
        format.phaseRange = c.phaseRange;
        ScopedFormatSettings scoped(format);
        CloudCanvas canvas(400, 400);
        gui::DrawnTextLog log;
        PolarDiagram diagram;
        diagram.Layout(RECT{0, 0, 400, 400}, 1.0, 6, 0, 0, 0, 0, true);
        diagram.DrawAngleTicks(&canvas.dc);
        std::vector<gui::DrawnText> texts = log.On(canvas.dc.GetImage());
        ASSERT_EQ(texts.size(), c.labels.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            const gui::DrawnText& t = texts[i];
            EXPECT_EQ(t.text, c.labels[i]);
            // Centred on the point at 9/10 of the radius, at its angle.
            const double a = static_cast<double>(30 * i) * M_PI / 180.0;
            const POINT p = diagram.PolarToPoint(diagram.Radius() - diagram.Radius() / 10, a);
            EXPECT_LE(std::abs(t.box.center().x() - p.x), 1) << sys::wide_to_utf8(t.text);
            EXPECT_LE(std::abs(t.box.center().y() - p.y), 1) << sys::wide_to_utf8(t.text);
        }
        // A tick at 10 degrees crosses the circle; none on the axes beyond
        // the axis itself (45 degrees is the dashed diagonal, not drawn here).
        const auto dark = [&canvas](POINT p) { return qRed(canvas.at(p)) < 160; };
        const int r = diagram.Radius();
        EXPECT_TRUE(dark(diagram.PolarToPoint(r - r / 32, 10 * M_PI / 180.0)));
        EXPECT_TRUE(dark(diagram.PolarToPoint(r - r / 32, 50 * M_PI / 180.0)));
        EXPECT_FALSE(dark(diagram.PolarToPoint(r - r / 32, 45 * M_PI / 180.0)));
    }
}

} // namespace

namespace
{

// The labels around the circle: "%d°" every given step and the position
// numbers up to 350 degrees, each left out where it would cover an obstacle.
TEST(PolarDiagram, AngleAndPositionLabelsKeepClearOfTheObstacles)
{
    uitest::UiEnvironment env(0);
    FormatSettings format = CurrentFormatSettings();
    format.phaseRange = 0;
    ScopedFormatSettings scoped(format);
    PolarDiagram diagram;
    diagram.Layout(RECT{0, 0, 400, 400}, 1.0, 0, 0, 0, 0, 0, false);
    const int r = diagram.Radius() - 20;
    // An obstacle over the point at 90 degrees (straight up).
    const POINT up = diagram.PolarToPoint(r, M_PI / 2);
    const std::vector<RECT> obstacles{RECT{up.x - 2, up.y - 2, up.x + 2, up.y + 2}};
    const struct {
        const char* name;
        int positions; // 0: the angle labels every 45 degrees
        std::vector<std::wstring> labels;
    } cases[] = {
        {"angles", 0, {L"0°", L"45°", L"135°", L"180°", L"-135°", L"-90°", L"-45°"}},
        // 72 positions, every 10th numbered: 1 at 0°, 11 at 50°, 21 at 100°...
        // and none past 350° (position 72 at 355° is never numbered).
        {"positions", 72, {L"1", L"11", L"21", L"31", L"41", L"51", L"61", L"71"}},
        // 4 positions, position 2 at 90° covered.
        {"covered position", 4, {L"1", L"3", L"4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloudCanvas canvas(400, 400);
        gui::DrawnTextLog log;
        if (c.positions == 0) {
            diagram.DrawAngleLabels(&canvas.dc, r, 45, obstacles);
        } else {
            diagram.SetPositionCount(c.positions);
            diagram.DrawPositionLabels(&canvas.dc, r, c.positions == 72 ? 10 : 1, obstacles);
        }
        const std::vector<gui::DrawnText> texts = log.On(canvas.dc.GetImage());
        std::vector<std::wstring> shown;
        for (const gui::DrawnText& t : texts)
            shown.push_back(t.text);
        EXPECT_EQ(shown, c.labels);
    }
    // 72 positions, every one: numbers 1 to 71.
    CloudCanvas canvas(400, 400);
    gui::DrawnTextLog log;
    diagram.SetPositionCount(72);
    diagram.DrawPositionLabels(&canvas.dc, r, 1, {});
    const std::vector<gui::DrawnText> texts = log.On(canvas.dc.GetImage());
    ASSERT_EQ(texts.size(), 71u);
    EXPECT_EQ(texts.back().text, L"71");
}

// The arc runs from its first angle to its second the way the angles run,
// in either turning sense; a radial line crosses the circle at its angle.
TEST(PolarDiagram, AnArcRunsFromItsFirstAngleToItsSecondTheWayTheAnglesRun)
{
    uitest::UiEnvironment env(0);
    for (bool clockwise : {false, true}) {
        for (const double to : {120.0, -120.0}) {
            SCOPED_TRACE(testing::Message() << (clockwise ? "clockwise " : "counter-clockwise ") << to);
            PolarDiagram diagram;
            diagram.Layout(RECT{0, 0, 300, 300}, 1.0, 0, 0, 0, 0, 0, false);
            diagram.SetClockwise(clockwise);
            diagram.SetAngleOffset(90.0);
            CloudCanvas canvas(300, 300);
            CPen pen(PS_SOLID, 3, RGB(0, 0, 0));
            canvas.dc.SelectObject(&pen);
            const int r = 100;
            diagram.DrawArc(&canvas.dc, r, 0.0, to);
            // Ink within two pixels of the point at the angle on the circle.
            const auto dark = [&](double angle) {
                const POINT p = diagram.PolarToPoint(r, angle * M_PI / 180.0);
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (qRed(canvas.at(POINT{p.x + dx, p.y + dy})) < 128)
                            return true;
                return false;
            };
            EXPECT_TRUE(dark(to / 2));
            EXPECT_TRUE(dark(to / 4));
            EXPECT_FALSE(dark(-to / 2));
            EXPECT_FALSE(dark(180.0));
        }
    }
    PolarDiagram diagram;
    diagram.Layout(RECT{0, 0, 300, 300}, 1.0, 0, 0, 0, 0, 0, false);
    CloudCanvas canvas(300, 300);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    canvas.dc.SelectObject(&pen);
    diagram.DrawRadialLine(&canvas.dc, 100, 90.0, 10);
    EXPECT_LT(qRed(canvas.at(POINT{150, 45})), 128);
    EXPECT_LT(qRed(canvas.at(POINT{150, 55})), 128);
    EXPECT_EQ(canvas.at(POINT{150, 65}), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.at(POINT{150, 35}), qRgb(255, 255, 255));
}

// A label placed inside the circle: its whole box within the radius, centred
// on its angle; a picture goes into the square around its point, an ellipse
// when there is none.
TEST(PolarDiagram, ALabelInsideTheCircleAndAPictureAtItsPoint)
{
    uitest::UiEnvironment env(0);
    PolarDiagram diagram;
    diagram.Layout(RECT{0, 0, 300, 300}, 1.0, 0, 0, 0, 0, 0, false);
    CloudCanvas canvas(300, 300);
    canvas.dc.SelectObject(&theme().fontSmall);
    EXPECT_GT(PolarDiagram::AngleLabelSize(&canvas.dc), 0);
    for (double angle : {0.0, 45.0, 90.0, 200.0}) {
        SCOPED_TRACE(angle);
        const RECT box = diagram.LabelRectInside(&canvas.dc, L"Arc", 100, angle);
        EXPECT_LT(box.left, box.right);
        for (const POINT corner : {POINT{box.left, box.top}, POINT{box.right, box.top},
                                   POINT{box.left, box.bottom}, POINT{box.right, box.bottom}})
            EXPECT_LE(std::hypot(corner.x - 150, corner.y - 150), 100.5);
        const double at = std::atan2(150 - (box.top + box.bottom) / 2.0, (box.left + box.right) / 2.0 - 150);
        EXPECT_NEAR(std::remainder(at * 180.0 / M_PI - angle, 360.0), 0.0, 3.0);
    }
    CBrush red(RGB(255, 0, 0));
    canvas.dc.SelectObject(&red);
    diagram.SetPositionCount(4);
    EXPECT_FALSE(diagram.DrawPictureAtPosition(&canvas.dc, 100, 2, nullptr, 6));
    EXPECT_EQ(diagram.LastRect().left, 144);
    EXPECT_EQ(diagram.LastRect().top, 44);
    EXPECT_EQ(diagram.LastRect().right, 156);
    EXPECT_EQ(qRed(canvas.at(POINT{150, 50})), 255);
    EXPECT_EQ(qGreen(canvas.at(POINT{150, 50})), 0);
}

} // namespace

namespace
{

// The ring values drawn after the angle ticks (the balancing vectors'
// diagram): in a circle too small for the value of the outer ring to stay
// below the angle label on the vertical axis, that value stands beside the
// label, on its ring still; in a large circle nothing moves. Whichever
// angle the axis carries.
TEST(PolarDiagram, ScaleLabelsDrawnAfterTheAngleTicksStandClearOfTheirLabels)
{
    uitest::UiEnvironment env(0);
    const struct {
        int size;      // of the square area
        double offset; // the angle on the vertical axis, degrees
    } cases[] = {{200, 0.0}, {270, 0.0}, {270, 90.0}, {500, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.offset));
        CloudCanvas canvas(c.size, c.size);
        gui::DrawnTextLog log;
        PolarDiagram diagram;
        diagram.SetAngleOffset(90.0 - c.offset);
        diagram.Layout(RECT{0, 0, c.size, c.size}, 40.0, 6, 5, 5, 5, 5, true);
        diagram.DrawAngleTicks(&canvas.dc);
        diagram.DrawScaleLabels(&canvas.dc);
        const std::vector<gui::DrawnText> texts = log.On(canvas.dc.GetImage());
        ASSERT_EQ(texts.size(), 12u + 5u);
        EXPECT_EQ(uitest::joined_faults(uitest::text_faults(texts, {}, false)), "");
        // The values in the order of their rings, each with its bottom on
        // its ring.
        const POINT centre = diagram.PolarToPoint(0.0, 0.0);
        for (int i = 0; i < 5; ++i) {
            const gui::DrawnText& value = texts[12 + static_cast<size_t>(i)];
            EXPECT_EQ(value.text, PolarDiagram::ScaleLabelText(10.0, i));
            EXPECT_EQ(value.box.bottom() + 1, centre.y - diagram.ScaleRadius() * i / 4) << i;
            EXPECT_GT(value.box.left(), centre.x) << i;
        }
    }
}

} // namespace
