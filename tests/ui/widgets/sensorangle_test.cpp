// The sensor-angle window in the page's bottom-right corner with its
// picture, and the sensor markers of the orbit graphs: where a label sits
// for an angle, and the arcs that show the turn from one sensor to the
// next.

#include "ui/widgets/sensorangle.h"

#include "kr7_test_paths.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

const std::wstring kBuiltIn =
    std::filesystem::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp").lexically_normal().wstring();

TEST(SensorHelperWindow, SitsInThePagesCornerHiddenAndShowsTheAnglePicture)
{
    uitest::UiEnvironment env(1);
    SensorHelperWindow window(kBuiltIn);
    ASSERT_TRUE(window.HasPicture());
    ASSERT_TRUE(window.Create());
    EXPECT_FALSE(window.IsWindowVisible()) << "the caller shows it";
    EXPECT_FALSE(window.IsWindowEnabled());
    const RECT page = layout_metrics().pageRect;
    RECT r{};
    window.GetWindowRect(&r);
    env.main()->ScreenToClient(&r);
    EXPECT_EQ(r.right, page.right);
    EXPECT_EQ(r.bottom, page.bottom);
    EXPECT_EQ(r.right - r.left, SensorHelperWindow::kWidth);
    EXPECT_EQ(r.bottom - r.top, SensorHelperWindow::kHeight);
    EXPECT_EQ(window.GetTop(), page.bottom - SensorHelperWindow::kHeight);

    window.ShowWindow(SW_SHOW);
    const QImage screen = env.Screen();
    uitest::save_screenshot(screen.copy(r.left, r.top, r.right - r.left, r.bottom - r.top),
                            "sensor_angle_window");
    // A black frame around a white box that carries the picture's ink.
    EXPECT_EQ(uitest::pixel_of(screen, r.left, r.top + 100), RGB(0, 0, 0));
    EXPECT_EQ(uitest::pixel_of(screen, r.right - 1, r.top + 100), RGB(0, 0, 0));
    const CRect inside(r.left + 2, r.top + 2, r.right - 3, r.bottom - 3);
    EXPECT_GT(uitest::dark_box(screen, inside).Width(), 100);

    window.ShowWindow(SW_HIDE);

    // Without the picture: the empty framed box, nothing drawn inside.
    SensorHelperWindow empty(L"/nonexistent");
    EXPECT_FALSE(empty.HasPicture());
    ASSERT_TRUE(empty.Create());
    empty.ShowWindow(SW_SHOW);
    const QImage bare = env.Screen();
    EXPECT_EQ(uitest::pixel_of(bare, r.left, r.top + 100), RGB(0, 0, 0));
    EXPECT_EQ(uitest::dark_box(bare, inside).Width(), 0);
}

TEST(SensorAngleMarker, TheLabelTouchesTheCircleFromInsideAtItsAngle)
{
    uitest::UiEnvironment env(0);
    struct Case {
        float angle;
        int dx, dy; // sign of the label centre's offset from the circle's centre
    };
    for (const Case c :
         {Case{0, 0, -1}, Case{90, 1, 0}, Case{180, 0, 1}, Case{270, -1, 0}, Case{45, 1, -1}}) {
        SensorAngleMarker marker;
        marker.Layout(100, 200, 150);
        marker.Set(c.angle, L"2", RGB(255, 0, 0), nullptr);
        const int s = marker.labelRect.right - marker.labelRect.left;
        const int dx = marker.labelCentre.x - 200, dy = marker.labelCentre.y - 150;
        EXPECT_EQ((dx > 0) - (dx < 0), c.dx) << c.angle;
        EXPECT_EQ((dy > 0) - (dy < 0), c.dy) << c.angle;
        // The label's circle lies inside the graph's, touching it.
        const double distance = std::hypot(dx, dy);
        EXPECT_NEAR(distance + s / 2, 100, 2.0) << c.angle;
        EXPECT_EQ(marker.labelRect.bottom - marker.labelRect.top, s);
    }
    SensorAngleMarker marker;
    marker.Set(30, L"1", 0, nullptr);
    const int before = marker.layouts;
    marker.SetAngle(30);
    EXPECT_EQ(marker.layouts, before) << "the same angle is not laid out again";
    marker.SetAngle(31);
    EXPECT_EQ(marker.layouts, before + 1);
}

TEST(SensorAngleMarker, TheArcsTurnTheShorterWayAtMostThirtyDegrees)
{
    uitest::UiEnvironment env(0);
    struct Case {
        float from, to, bisector, sweep;
    };
    for (const Case c :
         {Case{0, 90, 45, 30}, Case{0, 20, 10, 15}, Case{90, 0, 45, -30}, Case{100, 80, 90, -15}}) {
        SensorAngleMarker a, b;
        a.Set(c.from, L"1", 0, nullptr);
        b.Set(c.to, L"2", 0, nullptr);
        EXPECT_FLOAT_EQ(a.ArcBisector(b), c.bisector) << c.from << " to " << c.to;
        EXPECT_FLOAT_EQ(a.ArcSweep(b), c.sweep) << c.from << " to " << c.to;
    }

    // Drawn on an orbit's circle: both labels and the two arcs in the cursor
    // colour, across from each other about the bisector.
    QImage image(300, 300, QImage::Format_RGB32);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 300, 300);
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 300, 300, RGB(0, 0, 0));
    CPen pen(PS_SOLID, 1, RGB(255, 255, 0));
    SensorAngleMarker x, y;
    x.Layout(120, 150, 150);
    y.Layout(120, 150, 150);
    x.Set(45, L"X", RGB(255, 255, 0), &pen);
    y.Set(135, L"Y", RGB(255, 255, 0), &pen);
    x.Draw(dc);
    y.Draw(dc);
    x.DrawRotationArcs(dc, y);
    image = dc.GetImage()->copy();
    uitest::save_screenshot(image, "sensor_angle_markers");
    const COLORREF cursor = theme().graph.cursor;
    auto near = [cursor](COLORREF p) {
        return std::abs(GetRValue(p) - GetRValue(cursor)) + std::abs(GetGValue(p) - GetGValue(cursor)) +
                   std::abs(GetBValue(p) - GetBValue(cursor)) <
               40;
    };
    // Bisector 90 (right): one arc on the right, one on the left.
    EXPECT_FALSE(uitest::box_where(image, CRect(200, 100, 300, 200), near).IsRectEmpty());
    EXPECT_FALSE(uitest::box_where(image, CRect(0, 100, 100, 200), near).IsRectEmpty());
    EXPECT_TRUE(uitest::box_where(image, CRect(100, 0, 200, 60), near).IsRectEmpty());
}

} // namespace
