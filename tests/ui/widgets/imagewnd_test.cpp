// The gallery's picture window: its content is drawn at every paint, so a
// window moved to a new fit area shows its picture at the new size.

#include "ui/widgets/imagewnd.h"

#include "tests/support/fixtures.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

TEST(ImageWnd, ANewFitAreaShowsThePictureAtItsNewSize)
{
    uitest::UiEnvironment env(1);
    kr7test::TempDir dir;
    const std::filesystem::path file = dir.path() / "red.png";
    {
        CImage image;
        image.Create(20, 10, 24, 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                image.SetPixel(x, y, RGB(255, 0, 0));
        ASSERT_EQ(image.Save(file.wstring().c_str()), S_OK);
    }
    ImageWnd window;
    ASSERT_TRUE(
        window.CreateStyled(env.main(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{0, 0, 40, 20}, 7));
    window.SetFitArea(RECT{10, 10, 50, 30});
    window.SetImage(CString(file.wstring()), CString());
    EXPECT_EQ(env.Pixel(30, 20), RGB(255, 0, 0));

    // Twice as large: the window follows the area, the picture fills it.
    window.SetFitArea(RECT{100, 100, 180, 140});
    RECT placed{};
    window.GetWindowRect(&placed);
    env.main()->ScreenToClient(&placed);
    EXPECT_EQ(placed.right - placed.left, 80);
    EXPECT_EQ(placed.bottom - placed.top, 40);
    for (const POINT p : {POINT{102, 102}, POINT{140, 120}, POINT{177, 137}})
        EXPECT_EQ(env.Pixel(p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;
}

} // namespace
