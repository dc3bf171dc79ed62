// The information box of the status display.

#include "ui/widgets/icon.h"

#include "tests/platform/gui/wnd_fixture.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Checks the information box: its window state, the place and height it takes, where a single line
// is drawn, and its timed callback. Each test gets a fresh environment and a box with both fonts
// set, because the expected heights are multiples of the font heights. Texts are set first and
// Place called after them, as it works out the height from the texts present.
class InfoWndTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        env = std::make_unique<uitest::UiEnvironment>(2);
        box = std::make_unique<InfoWnd>();
        ASSERT_TRUE(box->Create(RECT{0, 0, 300, 60}));
        box->SetMainFont(&theme().fontText);
        box->SetSmallFont(&theme().fontSmall);
    }
    void TearDown() override
    {
        // The box goes first, while the environment its window was created in still exists.
        box.reset();
        env.reset();
    }
    RECT Placement() const
    {
        WINDOWPLACEMENT wp;
        box->GetWindowPlacement(&wp);
        return wp.rcNormalPosition;
    }
    std::unique_ptr<uitest::UiEnvironment> env;
    std::unique_ptr<InfoWnd> box;
};

TEST_F(InfoWndTest, IsHiddenDisabledAndTakesNoInput)
{
    EXPECT_FALSE(box->IsWindowVisible());
    EXPECT_FALSE(box->IsWindowEnabled());
}

TEST_F(InfoWndTest, PlaceMovesTheBottomRightCornerAndAddsASmallLineForAllFourTexts)
{
    const int main = GetFontHeight(&theme().fontText), small = GetFontHeight(&theme().fontSmall);
    box->SetLine1(L"Device Initialisation");
    box->Place(500, 400);
    RECT r = Placement();
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 400);
    EXPECT_EQ(r.right - r.left, 300); // the width stays
    // One text already takes three rows of the main font; only the fourth text adds a row, in the
    // small font.
    EXPECT_EQ(r.bottom - r.top, 3 * main);
    box->SetTitle(L"Board 1");
    box->SetLine2(L"3s");
    box->SetFooter(L"Finishing Averaging");
    box->Place(500, 400);
    r = Placement();
    EXPECT_EQ(r.bottom - r.top, 3 * main + small);
}

TEST_F(InfoWndTest, ALoneLineStandsInTheMiddleRow)
{
    box->SetLine1(L"Stopping");
    // The box is exactly three rows high, so the middle row runs from one row height below the top
    // to two.
    box->Place(300, 3 * GetFontHeight(&theme().fontText));
    box->ShowWindow(SW_SHOWNA);
    box->Draw();
    const QImage image = env->Screen();
    const int row = GetFontHeight(&theme().fontText);
    const COLORREF background = theme().Colour(35);
    const RECT r = Placement();
    const CRect ink =
        uitest::ink_box(image, RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, background);
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_GE(ink.top, r.top + row);
    EXPECT_LE(ink.bottom, r.top + 2 * row + 1);
}

TEST_F(InfoWndTest, TheCallbackRunsOnceAndATextChangeCancelsIt)
{
    wndtest::ManualTimers timers;
    int calls = 0;
    box->SetAutoCallback(3000, [&] { ++calls; });
    // The manual clock stops one millisecond short of the delay, so nothing may run yet.
    timers.source.advance(2999);
    gui::PumpMessages(false);
    EXPECT_EQ(calls, 0);
    timers.source.advance(1);
    gui::PumpMessages(false);
    // Another full delay passes to show that the callback does not start again by itself.
    timers.source.advance(3000);
    gui::PumpMessages(false);
    EXPECT_EQ(calls, 1);

    box->SetAutoCallback(3000, [&] { ++calls; });
    box->SetLine1(L"new text");
    EXPECT_FALSE(box->CallbackPending());
    timers.source.advance(5000);
    gui::PumpMessages(false);
    EXPECT_EQ(calls, 1);
}

} // namespace
