// The progress bar drawn offscreen in both layout families: the filled part
// for a position, the frame and the centred text.

#include "ui/widgets/progresbar.h"

#include "ui/widgets/textfit.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class ProgresBarTest : public testing::TestWithParam<int>
{
};

TEST_P(ProgresBarTest, FillsThePercentOfItsWidthAndCentresTheText)
{
    UiEnvironment env(GetParam());
    CBrush fill(theme().Colour(21)); // the progress colour
    ProgresBar bar;
    ASSERT_TRUE(bar.Create(env.main(), 100, 50, 301, 80, &fill, &theme().fontText));
    bar.SetPos(50, L"50 %");
    ASSERT_EQ(bar.text, CString(L"50 %"));
    const QImage screen = env.Screen();
    const COLORREF cyan = theme().Colour(21);
    // Frame, then filled from x = 1 to just short of 100 in the bar.
    EXPECT_EQ(uitest::pixel_of(screen, 100, 50), kBlack);
    EXPECT_EQ(uitest::pixel_of(screen, 300, 79), kBlack);
    EXPECT_EQ(uitest::pixel_of(screen, 101, 52), cyan);
    EXPECT_EQ(uitest::pixel_of(screen, 198, 52), cyan);
    EXPECT_EQ(uitest::pixel_of(screen, 201, 52), kWhite);
    EXPECT_EQ(uitest::pixel_of(screen, 299, 77), kWhite);
    // The text's ink (black, inside the frame) is centred in the bar.
    const CRect ink = uitest::dark_box(screen, RECT{102, 52, 298, 78});
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 200.5, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 65, 3);
}

TEST_P(ProgresBarTest, ZeroLeavesOnlyTheWhiteAreaInTheFrame)
{
    UiEnvironment env(GetParam());
    CBrush fill(RGB(0, 0, 255));
    ProgresBar bar;
    ASSERT_TRUE(bar.Create(env.main(), 10, 10, 110, 30, &fill, &theme().fontText));
    bar.SetPos(0, L"");
    const QImage screen = env.Screen();
    EXPECT_EQ(uitest::ink_box(screen, RECT{11, 11, 109, 29}, kWhite), CRect(0, 0, 0, 0));
    EXPECT_EQ(uitest::count_not(screen, 10, 10, 110, kBlack), 0);
}

TEST_P(ProgresBarTest, AShallowBarGetsAFittedFont)
{
    UiEnvironment env(GetParam());
    CFont big;
    big.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    ASSERT_GT(MeasureText(&big, CString(L"8")).cy, 10);
    CBrush fill(RGB(0, 0, 255));
    ProgresBar bar;
    ASSERT_TRUE(bar.Create(env.main(), 0, 0, 200, 10, &fill, &big));
    EXPECT_NE(bar.font, &big);
    EXPECT_LT(MeasureText(bar.font, CString(L"8")).cy, 14);

    ProgresBar roomy;
    ASSERT_TRUE(roomy.Create(env.main(), 0, 20, 200, 60, &fill, &big));
    EXPECT_EQ(roomy.font, &big);
}

TEST_P(ProgresBarTest, EachPositionReachesTheScreenWithoutAPaintMessage)
{
    UiEnvironment env(GetParam());
    CBrush fill(RGB(0, 0, 255));
    ProgresBar bar;
    ASSERT_TRUE(bar.Create(env.main(), 0, 0, 101, 20, &fill, &theme().fontText));
    env.Screen();
    bar.SetPos(80, L"");
    // Read without pumping: the bar copied itself at once.
    const QImage now = gui::compose_window_image(env.main());
    EXPECT_EQ(uitest::pixel_of(now, 70, 10), RGB(0, 0, 255));
    EXPECT_EQ(uitest::pixel_of(now, 90, 10), kWhite);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgresBarTest, ::testing::ValuesIn(uitest::kLayouts));

} // namespace
