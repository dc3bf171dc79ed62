// The label with a remembered text, transparent or on its own brush, and the
// placement helpers.

#include "ui/widgets/mystaticdisplay.h"

#include "ui/widgets/wnddoublebuffer.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

// Checks a text label and the helpers that place windows edge to edge, using a real page window
// from UiEnvironment. The label tests run once for each entry of kLayouts; the placement test uses
// layout 0 alone. Every test builds the environment before its windows, so the page outlives them.
// Looks are judged from pixels of env.Screen(), repaint behaviour by clearing the page's update
// region and reading it again after a SetText.
constexpr COLORREF kGrey = RGB(128, 128, 128); // the test page

class MyStaticDisplayTest : public testing::TestWithParam<int>
{
};

// Setup puts its text straight into the window and leaves label.text empty, while SetText fills
// label.text. ShowText(true) restores from label.text, which is why the first blanking loses
// "setup" and the later one brings back "Channel 2".
TEST_P(MyStaticDisplayTest, RemembersTheTextAcrossBlanking)
{
    UiEnvironment env(GetParam());
    MyStaticDisplay label;
    const CString setupText = L"setup";
    label.Setup(&setupText, env.main(), &theme().fontText, RGB(255, 255, 255), nullptr, 10, 10, 200, 30,
                SS_CENTERIMAGE, true);
    EXPECT_EQ(label.WindowText(), L"setup");
    EXPECT_TRUE(label.text.IsEmpty()); // shown, not remembered

    EXPECT_TRUE(label.ShowText(false));
    EXPECT_EQ(label.WindowText(), L"");
    EXPECT_FALSE(label.ShowText(true));
    EXPECT_EQ(label.WindowText(), L""); // the setup text does not come back

    label.SetText(L"Channel 1");
    EXPECT_EQ(label.WindowText(), L"Channel 1");
    label.ShowText(false);
    label.SetText(L"Channel 2"); // remembered while blank
    EXPECT_EQ(label.WindowText(), L"");
    EXPECT_FALSE(label.ShowText(false)); // same state: nothing
    EXPECT_FALSE(label.ShowText(true));
    EXPECT_EQ(label.WindowText(), L"Channel 2");
}

TEST_P(MyStaticDisplayTest, TransparentLabelsShowTheParentAndInvalidateIt)
{
    UiEnvironment env(GetParam());
    MyStaticDisplay label;
    // The null brush makes the label transparent; the numbers are x, y, width and height, so it
    // covers 20,20 to 170,50 on the page.
    label.Setup(nullptr, env.main(), &theme().fontText, RGB(255, 255, 0), nullptr, 20, 20, 150, 30,
                SS_CENTERIMAGE, true);
    EXPECT_EQ(label.transparent, 1);
    label.SetText(L"MMMM");
    const QImage screen = env.Screen();
    // Background: the page's grey; text in the label's colour.
    EXPECT_EQ(uitest::pixel_of(screen, 22, 22), kGrey);
    const CRect ink = uitest::box_of(screen, RECT{20, 20, 170, 50}, RGB(255, 255, 0));
    EXPECT_FALSE(ink.IsRectEmpty());
    EXPECT_LT(ink.left, 60); // left-aligned

    // A change invalidates the parent under the label; the same text nothing.
    env.main()->ValidateRect(nullptr);
    label.SetText(L"MMMM");
    EXPECT_FALSE(env.main()->GetUpdateRect(nullptr));
    label.SetText(L"WW");
    CRect pending;
    EXPECT_TRUE(env.main()->GetUpdateRect(&pending));
    // The whole label area is pending, not only the letters, since the page has to repaint its
    // background where the wider old text stood.
    EXPECT_EQ(pending, CRect(20, 20, 170, 50));
}

TEST_P(MyStaticDisplayTest, ALabelWithABrushPaintsItsOwnBackground)
{
    UiEnvironment env(GetParam());
    MyStaticDisplay label;
    CBrush blue(RGB(0, 0, 200));
    label.Setup(nullptr, env.main(), &theme().fontText, RGB(255, 255, 255), &blue, 30, 40, 120, 30,
                SS_CENTER | SS_CENTERIMAGE, true);
    EXPECT_EQ(label.transparent, 0);
    // Empties the page's update region first, so that the check after SetText sees only what
    // SetText itself added.
    env.main()->ValidateRect(nullptr);
    label.SetText(L"ok");
    EXPECT_FALSE(env.main()->GetUpdateRect(nullptr));
    const QImage screen = env.Screen();
    // One pixel inside the corner at 30,40, well away from the centred text, so this reads the
    // brush.
    EXPECT_EQ(uitest::pixel_of(screen, 31, 41), RGB(0, 0, 200));
    const CRect ink = uitest::box_of(screen, RECT{30, 40, 150, 70}, RGB(255, 255, 255));
    ASSERT_FALSE(ink.IsRectEmpty());
    // The label runs from 30 to 150, so its middle is 90; the tolerance allows for glyphs that do
    // not fill their cells evenly.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 90, 3); // centred
}

INSTANTIATE_TEST_SUITE_P(Layouts, MyStaticDisplayTest, ::testing::ValuesIn(uitest::kLayouts));

// PlaceBelow takes a top edge and a height and returns the bottom, 20 + 30 = 50, ready to be the
// next window's top. PlaceAbove takes the bottom edge and returns the top, 200 - 25 = 175.
TEST(Placement, StacksWindowsFromARunningEdge)
{
    UiEnvironment env(0);
    CWndDoubleBuffer a, b;
    ASSERT_TRUE(a.Create(env.main(), RECT{0, 0, 10, 10}, 0));
    ASSERT_TRUE(b.Create(env.main(), RECT{0, 0, 10, 10}, 0));
    int next = PlaceBelow(&a, 5, 105, 20, 30);
    EXPECT_EQ(next, 50);
    next = PlaceBelow(&b, 5, 105, next, 40);
    EXPECT_EQ(next, 90);
    EXPECT_EQ(GetWindowTop(&b), 50);
    EXPECT_EQ(GetWindowBottom(&b), 90);
    EXPECT_EQ(PlaceAbove(&a, 0, 50, 200, 25), 175);
    EXPECT_EQ(GetWindowTopOrNone(&a), 175);
    // A null window is allowed here and answers -1 instead of a position.
    EXPECT_EQ(GetWindowTopOrNone(nullptr), -1);
    CRect r;
    a.GetClientRect(&r);
    EXPECT_EQ(r, CRect(0, 0, 50, 25));
}

} // namespace
