// The deflection-shape 3-D view: where it draws the model (the view matrix
// of its camera, checked against the drawn pixels), fitting and wheel zoom,
// the point and direction navigation, the selection rules and the animated
// displacement.

#include "modules/owx/gui/owxwindow.h"
#include "platform/gui/textlog.h"

#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using owx::Direction;
using owx::Model;
using owx::OwxWindow;

constexpr double kPi = 3.14159265358979323846;

// A square plate of 1 m side in the x-y plane with a direction along x, y
// and z at each corner: ids 1..12, corner "a" has 1..3, "b" 4..6, ...
Model Plate()
{
    Model m;
    m.vertices = {{"a", 0, 0, 0}, {"b", 1, 0, 0}, {"c", 1, 1, 0}, {"d", 0, 1, 0}};
    m.edges = {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"d", "a"}};
    int id = 1;
    for (const char* v : {"a", "b", "c", "d"}) {
        m.directions.push_back({id++, v, 0.0, 0.0});
        m.directions.push_back({id++, v, kPi / 2, 0.0});
        m.directions.push_back({id++, v, 0.0, kPi / 2});
    }
    return m;
}

struct ViewScene {
    uitest::UiEnvironment env{0};
    OwxWindow view{env.main(), RECT{0, 0, 400, 300}};

    QImage Draw()
    {
        QImage image(400, 300, QImage::Format_RGB32);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, 400, 300);
        CBitmap* old = dc.SelectObject(&bitmap);
        view.DrawScene(dc, RECT{0, 0, 400, 300});
        image = dc.GetImage()->copy();
        dc.SelectObject(old);
        return image;
    }
};

// The centre of the pixels of exactly `colour` (or `other`) within
// `radius` of (x, y).
QPointF CentreOf(const QImage& image, COLORREF colour, double x, double y, int radius,
                 COLORREF other = CLR_INVALID)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int py = static_cast<int>(y) - radius; py <= static_cast<int>(y) + radius; ++py)
        for (int px = static_cast<int>(x) - radius; px <= static_cast<int>(x) + radius; ++px)
            if (image.rect().contains(px, py) &&
                (uitest::pixel_of(image, px, py) == colour || uitest::pixel_of(image, px, py) == other)) {
                sx += px + 0.5;
                sy += py + 0.5;
                ++n;
            }
    return n == 0 ? QPointF(-1, -1) : QPointF(sx / n, sy / n);
}

TEST(OwxView, VerticesAreDrawnWhereTheViewMatrixProjectsThem)
{
    struct Camera {
        double azimuth, elevation, scale;
    };
    for (const Camera c : {Camera{0.0, 0.0, 100.0}, Camera{2.0, 2.1, 120.0}, Camera{-0.7, 0.4, 80.0}}) {
        ViewScene s;
        s.view.SetModel(Plate());
        s.view.SetPointRadius(3);
        s.view.SetSelectedPointRadius(3); // corner "a" carries the selection
        s.view.SetShowDirections(false);
        s.view.azimuth = c.azimuth;
        s.view.elevation = c.elevation;
        s.view.scale = c.scale;
        const QImage image = s.Draw();
        const owx::Matrix4 m = s.view.GetViewMatrix();
        for (const owx::Vertex& v : s.view.GetModel().vertices) {
            const owx::Vec3 p = m.Apply({v.x, v.y, v.z});
            const QPointF drawn =
                CentreOf(image, theme().graph.vertices, p.x, p.y, 4, theme().graph.selectedVertices);
            // Discs are drawn at the truncated pixel: within a pixel.
            EXPECT_NEAR(drawn.x(), p.x, 1.0) << v.id << " azimuth " << c.azimuth;
            EXPECT_NEAR(drawn.y(), p.y, 1.0) << v.id << " azimuth " << c.azimuth;
        }
    }
    // The matrix itself: the centroid at the window centre, x to the right
    // at azimuth 0 and elevation 0, parallel projection.
    ViewScene s;
    s.view.SetModel(Plate());
    s.view.azimuth = 0.0;
    s.view.elevation = 0.0;
    s.view.scale = 100.0;
    const owx::Vec3 centre = s.view.GetViewMatrix().Apply({0.5, 0.5, 0.0});
    EXPECT_NEAR(centre.x, 200.0, 1e-9);
    EXPECT_NEAR(centre.y, 150.0, 1e-9);
    const owx::Vec3 b = s.view.GetViewMatrix().Apply({1.0, 0.5, 0.0});
    EXPECT_NEAR(b.x, 250.0, 1e-9);
    EXPECT_NEAR(b.y, 150.0, 1e-9);
}

TEST(OwxView, FitPlacesTheCentroidInTheMiddleAndTheWheelZoomsAboutThePointer)
{
    ViewScene s;
    Model m;
    m.vertices = {{"p", -1, 0, 0}, {"q", 1, 0, 0}};
    s.view.SetModel(m);
    s.view.SetVibrationScale(0.5); // factor 0.1
    s.view.FitToWindow();
    EXPECT_NEAR(s.view.scale, 0.9 * 300 / 2, 1e-9);
    const owx::Vec3 c = s.view.GetViewMatrix().Apply({0, 0, 0});
    EXPECT_NEAR(c.x, 200.0, 1e-9);
    EXPECT_NEAR(c.y, 150.0, 1e-9);

    // A wheel step up at the centre: 1.2 times the scale, the centre stays.
    POINT centre{200, 150};
    s.view.ClientToScreen(&centre);
    s.view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(centre.x, centre.y));
    EXPECT_NEAR(s.view.scale, 135.0 * 1.2, 1e-9);
    const owx::Vec3 after = s.view.GetViewMatrix().Apply({0, 0, 0});
    EXPECT_NEAR(after.x, 200.0, 1e-9);
    EXPECT_NEAR(after.y, 150.0, 1e-9);
    // Away from the centre the point under the pointer stays put.
    const owx::Matrix4 before = s.view.GetViewMatrix();
    const owx::Vec3 q = before.Apply({1, 0, 0});
    POINT at{static_cast<LONG>(std::lround(q.x)), static_cast<LONG>(std::lround(q.y))};
    const owx::Vec3 model = {1, 0, 0};
    s.view.ClientToScreen(&at);
    s.view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(at.x, at.y));
    const owx::Vec3 moved = s.view.GetViewMatrix().Apply(model);
    EXPECT_NEAR(moved.x, q.x, 1.0);
    EXPECT_NEAR(moved.y, q.y, 1.0);

    // A model whose vertices coincide keeps its camera.
    Model one;
    one.vertices = {{"p", 3, 3, 3}, {"q", 3, 3, 3}};
    s.view.SetModel(one);
    const double scale = s.view.scale;
    s.view.FitToWindow();
    EXPECT_EQ(s.view.scale, scale);
}

TEST(OwxView, DirectionNavigationCyclesTheShownDirectionsOfTheCursorPoint)
{
    Model m;
    m.vertices = {{"p", 0, 0, 0}};
    for (int id : {3, 5, 9})
        m.directions.push_back({id, "p", 0, 0});
    struct Case {
        bool next;
        int from, to;
    };
    for (const Case c : {Case{true, 5, 9}, Case{true, 9, 3}, Case{true, 7, 3}, Case{false, 3, 9},
                         Case{false, 7, 3}, Case{false, 9, 5}}) {
        ViewScene s;
        s.view.SetModel(m);
        s.view.SetCursorPoint("p");
        if (c.from == 7) {
            // 7 is no direction of the model: SetSelection refuses it, so
            // the selection is placed through an unknown id another way.
            Model with7 = m;
            with7.directions.push_back({7, "elsewhere", 0, 0});
            s.view.SetModel(with7);
            ASSERT_TRUE(s.view.SetSelection({7}));
            ASSERT_TRUE(s.view.SetCursorPoint("p"));
        } else {
            ASSERT_TRUE(s.view.SetSelection({c.from}));
        }
        EXPECT_TRUE(c.next ? s.view.NextDirection() : s.view.PrevDirection());
        EXPECT_EQ(s.view.GetSelection(), std::vector<int>{c.to}) << c.next << " from " << c.from;
    }
}

TEST(OwxView, PointNavigationWalksTheNeighboursOfTheSelectedPoint)
{
    ViewScene s;
    s.view.SetModel(Plate());
    ASSERT_TRUE(s.view.SetSelection({1})); // at "a": neighbours a, b, d
    EXPECT_EQ(s.view.GetNeighbourPoints("a"), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(s.view.GetCursorPoint(), "a");
    EXPECT_FALSE(s.view.IsCursorOffSelection());
    std::vector<std::string> visited;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(s.view.NextPoint());
        visited.push_back(s.view.GetCursorPoint());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"b", "d", "a", "b"}));
    EXPECT_TRUE(s.view.IsCursorOffSelection());
    ASSERT_TRUE(s.view.PrevPoint());
    EXPECT_EQ(s.view.GetCursorPoint(), "a");
    ASSERT_TRUE(s.view.PrevPoint()); // from the first: the last
    EXPECT_EQ(s.view.GetCursorPoint(), "d");
    EXPECT_EQ(s.view.GetSelection(), std::vector<int>{1}) << "points move the cursor only";
    // Enter's step: the cursor's first shown direction becomes the selection.
    ASSERT_TRUE(s.view.SelectCursorPoint());
    EXPECT_EQ(s.view.GetSelection(), std::vector<int>{10});
    EXPECT_FALSE(s.view.IsCursorOffSelection());
    // An empty selection moves nothing.
    s.view.SetModel(Model{});
    EXPECT_FALSE(s.view.NextPoint());
}

TEST(OwxView, HiddenMeasuredDirectionsCannotBeSelected)
{
    ViewScene s;
    s.view.SetModel(Plate());
    ASSERT_TRUE(s.view.SetSelection({2}));
    s.view.SetMeasuredDirections({4});
    s.view.SetHidingMeasured(true);
    EXPECT_FALSE(s.view.SetSelection({4}));
    EXPECT_EQ(s.view.GetSelection(), std::vector<int>{2});
    EXPECT_EQ(s.view.GetCursorPoint(), "a");
    // Several ids: the unknown and hidden ones are skipped, order kept.
    EXPECT_TRUE(s.view.SetSelection({99, 4, 8, 5, 8}));
    EXPECT_EQ(s.view.GetSelection(), (std::vector<int>{8, 5}));
    EXPECT_EQ(s.view.GetCursorPoint(), "c");
}

TEST(OwxView, TheAnimatedVertexIsDrawnAtItsDisplacedPosition)
{
    ViewScene s;
    Model m = Plate();
    s.view.SetModel(m);
    s.view.SetShowDirections(false);
    s.view.SetPointRadius(3);
    s.view.SetSelectedPointRadius(3);
    s.view.azimuth = 0.0;
    s.view.elevation = 0.0;
    s.view.scale = 100.0;
    // Direction 7 (corner c, along x) moves with 2 mm at 10 Hz, 11 (corner
    // d, along y) with 1 mm at 1000 Hz and a phase of 90 degrees.
    owx::DirectionValues values;
    values[7] = {{0.002, 0.0, 10.0}};
    values[11] = {{0.001, kPi / 2, 1000.0}};
    s.view.SetVibrationScale(1.0); // the largest amplitude drawn as 0.2 R
    s.view.SetAnimationData(values);
    // Geometric mean 100 Hz: a period of 1/250 s, 1/5000 s per tick.
    EXPECT_NEAR(s.view.GetAnimationPeriod(), 1.0 / 250.0, 1e-15);
    s.view.OnAnimationTick();
    EXPECT_NEAR(s.view.GetTime(), 1.0 / 5000.0, 1e-15);

    const double radius = std::sqrt(0.5);
    const double factor = 0.2 * radius / 0.002;
    EXPECT_NEAR(s.view.GetAmplitudeFactor(), factor, 1e-12);
    for (double t : {0.0, 0.01, 0.025, 0.0004}) {
        s.view.SetTime(t);
        const QImage image = s.Draw();
        const owx::Matrix4 mtx = s.view.GetViewMatrix();
        struct Expect {
            const char* id;
            owx::Vec3 rest, along;
            double amplitude, frequency, phase;
        };
        for (const Expect& e : {Expect{"c", {1, 1, 0}, {1, 0, 0}, 0.002, 10.0, 0.0},
                                Expect{"d", {0, 1, 0}, {0, 1, 0}, 0.001, 1000.0, kPi / 2}}) {
            const double u = t == 0.0 ? 0.0 : e.amplitude * std::sin(2 * kPi * e.frequency * t + e.phase);
            const owx::Vec3 p =
                mtx.Apply({e.rest.x + factor * u * e.along.x, e.rest.y + factor * u * e.along.y,
                           e.rest.z + factor * u * e.along.z});
            const QPointF drawn =
                CentreOf(image, theme().graph.vertices, p.x, p.y, 4, theme().graph.selectedVertices);
            EXPECT_NEAR(drawn.x(), p.x, 1.0) << e.id << " at " << t;
            EXPECT_NEAR(drawn.y(), p.y, 1.0) << e.id << " at " << t;
        }
    }
}

TEST(OwxView, StopReturnsToTheRestingShapeAndTheTimersFollowTheState)
{
    ViewScene s;
    s.view.SetModel(Plate());
    s.view.SetAnimationData({{1, {{0.001, 0.0, 50.0}}}});
    s.view.StartAnimation();
    EXPECT_TRUE(s.view.IsAnimating());
    s.view.SendMessage(WM_TIMER, OwxWindow::kAnimationTimer, 0);
    EXPECT_GT(s.view.GetTime(), 0.0);
    s.view.KillAnimationTimer();
    EXPECT_FALSE(s.view.IsAnimating());
    EXPECT_GT(s.view.GetTime(), 0.0) << "killing the timer keeps the time";
    s.view.StartAnimation();
    s.view.StopAnimation();
    EXPECT_FALSE(s.view.IsAnimating());
    EXPECT_EQ(s.view.GetTime(), 0.0);
    EXPECT_EQ(s.view.GetDisplacement("a").x, 0.0);
}

// With the point names on, every point shows its name once; a selected
// point, drawn again with the larger disc, beside that disc (the small
// disc's name would stand beside it, the two a smear of letters).
TEST(OwxView, ASelectedPointShowsItsNameOnceBesideItsEnlargedDisc)
{
    ViewScene s;
    s.view.SetModel(Plate());
    s.view.azimuth = 0.5;
    s.view.elevation = 0.6;
    s.view.FitToWindow();
    s.view.SetShowPointNames(true);
    s.view.SetPointRadius(3);
    s.view.SetSelectedPointRadius(6);
    ASSERT_TRUE(s.view.SetSelection({1})); // a direction of point "a"
    const QImage image = s.Draw();
    const gui::DrawnTextLog* log = gui::current_text_log();
    ASSERT_NE(log, nullptr);
    const std::vector<gui::DrawnText> texts = log->OfPicture(image);
    std::vector<std::wstring> names;
    const gui::DrawnText* a = nullptr;
    for (const gui::DrawnText& t : texts)
        if (t.text.size() == 1 && t.text[0] >= L'a' && t.text[0] <= L'd') {
            names.push_back(t.text);
            if (t.text == L"a")
                a = &t;
        }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
    ASSERT_NE(a, nullptr);
    // The enlarged disc's centre: its name's lower left corner lies twice
    // its radius right of it and above it.
    const QPointF disc =
        CentreOf(image, theme().graph.selectedVertices, a->box.left() - 12.0, a->box.bottom() + 12.0, 9);
    EXPECT_NEAR(disc.x(), a->box.left() - 12.0, 1.5);
    EXPECT_NEAR(disc.y(), a->box.bottom() + 1 + 12.0, 1.5);
}

TEST(OwxView, ArrowsAndLabelsShowTheStateOfEachDirection)
{
    ViewScene s;
    s.view.SetModel(Plate());
    s.view.azimuth = 0.5;
    s.view.elevation = 0.6;
    s.view.SetVibrationScale(0.5);
    s.view.FitToWindow();
    s.view.SetShowLabels(true);
    s.view.SetShowPointNames(true);
    s.view.SetReferenceDirection(12);
    s.view.SetMeasuredDirections({4, 5, 6});
    ASSERT_TRUE(s.view.SetSelection({1}));
    const QImage image = s.Draw();
    uitest::save_screenshot(image, "owx_view_states");
    const GraphColours& c = theme().graph;
    const CRect all(0, 0, 400, 300);
    EXPECT_FALSE(uitest::box_of(image, all, c.selectedDirs).IsRectEmpty());
    EXPECT_FALSE(uitest::box_of(image, all, c.measuredDirs).IsRectEmpty());
    EXPECT_FALSE(uitest::box_of(image, all, c.dirs).IsRectEmpty());
    EXPECT_FALSE(uitest::box_of(image, all, c.selectedVertices).IsRectEmpty());
    // Without arrows none of the direction colours is left.
    s.view.SetShowDirections(false);
    const QImage bare = s.Draw();
    EXPECT_TRUE(uitest::box_of(bare, all, c.measuredDirs).IsRectEmpty());
    EXPECT_TRUE(uitest::box_of(bare, all, c.dirs).IsRectEmpty());
    // An empty model leaves the axis cross alone, 30 pixels about (350, 50)
    // with its letters.
    s.view.SetModel(Model{});
    const QImage axes = s.Draw();
    const CRect ink = uitest::ink_box(axes, all, c.background);
    EXPECT_GE(ink.left, 350 - 31);
    EXPECT_LE(ink.right, 350 + 31 + 12);
    EXPECT_GE(ink.top, 50 - 31 - 16);
    EXPECT_LE(ink.bottom, 50 + 31);
    EXPECT_GT(ink.Width(), 20);
}

} // namespace
