// The layout types, their defaults, the setting texts and the key positions
// of the second display layout.

#include "ui/layoutmetrics.h"

#include "platform/sys/profile.h"
#include "tests/support/fixtures.h"

#include "rect_print.h"

#include <gtest/gtest.h>

namespace
{

// Pins the numbers a layout type yields: default sizes, nominal rectangle and key positions, and
// how setting texts override them. The tests set the texts first and then call SetLayoutType,
// which turns them into numbers; key positions come from a separate ComputeKeyPositions call that
// has to be repeated after a change. The last test takes the same path from a settings file and
// back.
TEST(LayoutMetrics, DefaultsFollowTheLayoutType)
{
    struct Case {
        int type;
        bool rightButtons;
        int x, width, height, bottomWidth, leftWidth, rightWidth, penWidth, storedType;
    };
    // Type 7 stands for an unknown type, which is stored as 0 and gets the defaults of type 0.
    // Type 2 appears twice because the flag decides its right column, 120 or 0 wide; types 0 and 1
    // keep 86 without it.
    const Case cases[] = {
        {0, false, 0, 800, 600, 86, 86, 86, 0, 0},    {1, false, 85, 1140, 800, 98, 86, 86, 0, 1},
        {2, true, 66, 1125, 800, 98, 100, 120, 5, 2}, {2, false, 66, 1125, 800, 98, 100, 0, 5, 2},
        {7, false, 0, 800, 600, 86, 86, 86, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LayoutMetrics lm;
        EXPECT_EQ(lm.layoutType, -1);
        lm.SetLayoutType(c.type, c.rightButtons);
        EXPECT_EQ(lm.layoutType, c.storedType);
        EXPECT_EQ(lm.windowX, c.x);
        EXPECT_EQ(lm.clientWidth, c.width);
        EXPECT_EQ(lm.clientHeight, c.height);
        EXPECT_EQ(lm.nominalWidth, c.width);
        EXPECT_EQ(lm.bottomButtonsWidth, c.bottomWidth);
        EXPECT_EQ(lm.leftButtonsWidth, c.leftWidth);
        EXPECT_EQ(lm.rightButtonsWidth, c.rightWidth);
        EXPECT_EQ(lm.keyboardPenWidth, c.penWidth);
        EXPECT_EQ(lm.sideButtonsHeight, 86);
        EXPECT_EQ(lm.bottomButtonsHeight, 64);
        EXPECT_EQ(lm.recPreviewHeight, 4);
    }
}

TEST(LayoutMetrics, NonEmptySettingTextsReplaceTheDefaults)
{
    LayoutMetrics lm;
    // Number texts are read from the front: blanks are skipped and a tail such as px is dropped.
    // An empty text counts as not set.
    lm.settings[LayoutMetrics::ScreenWidth] = L"  1024";
    lm.settings[LayoutMetrics::BottomButtonsHeight] = L"70px";
    lm.settings[LayoutMetrics::SideButtonsHeight] = L"";
    lm.settings[LayoutMetrics::LeftButtonsWidth] = L"wide"; // not a number: default
    lm.SetLayoutType(1, false);
    EXPECT_EQ(lm.clientWidth, 1024);
    EXPECT_EQ(lm.bottomButtonsHeight, 70);
    EXPECT_EQ(lm.sideButtonsHeight, 86);
    EXPECT_EQ(lm.leftButtonsWidth, 86);
    // The override reaches the client width but not the nominal one, which stays at the type's
    // default.
    EXPECT_EQ(lm.nominalWidth, 1140);
}

TEST(LayoutMetrics, NominalRectanglePerType)
{
    // The right edge is x plus the default width: 85 + 1140 = 1225 and 66 + 1125 = 1191.
    const std::pair<int, CRect> cases[] = {
        {0, CRect(0, 0, 800, 600)}, {1, CRect(85, 0, 1225, 800)}, {2, CRect(66, 0, 1191, 800)}};
    for (const auto& [type, rect] : cases) {
        LayoutMetrics lm;
        lm.SetLayoutType(type, true);
        EXPECT_EQ(CRect(lm.GetNominalRect()), rect);
    }
}

TEST(LayoutMetrics, KeyPositionsOfTheSecondLayoutScaleOrFollowTheSettings)
{
    LayoutMetrics lm;
    lm.SetLayoutType(2, true);
    lm.ComputeKeyPositions();
    EXPECT_EQ(lm.leftButtonTops, (std::vector<int>{0, 123, 257, 389, 522, 654, 788}));
    EXPECT_EQ(lm.bottomButtonLefts, (std::vector<int>{191, 382, 573, 764, 955}));
    // 788 in seven steps of 112, the remainder 4 on the third.
    EXPECT_EQ(lm.rightButtonTops, (std::vector<int>{0, 112, 340, 452, 564, 676, 788}));

    // At 400 of 800 each left top is halved: 123 gives 61.5 and so 62, 257 gives 128.5 and so 129,
    // while 654 gives exactly 327.
    lm.clientHeight = 400; // half the nominal height: rounded halves go up
    lm.settings[LayoutMetrics::BottomButtonsLefts] = L"10, 20 ,30,40,50";
    lm.ComputeKeyPositions();
    EXPECT_EQ(lm.leftButtonTops, (std::vector<int>{0, 62, 129, 195, 261, 327, 394}));
    EXPECT_EQ(lm.bottomButtonLefts, (std::vector<int>{10, 20, 30, 40, 50}));

    lm.settings[LayoutMetrics::BottomButtonsLefts] = L"10,20,30,40"; // four: design values
    lm.ComputeKeyPositions();
    EXPECT_EQ(lm.bottomButtonLefts, (std::vector<int>{191, 382, 573, 764, 955}));
}

TEST(ParseIntList, ReadsUntilTheFirstItemThatIsNoNumber)
{
    // An item counts if it begins with a number, so 8abc gives 8 and reading goes on to 9. At x
    // nothing can be read, and the 5 behind it is lost.
    const std::pair<const wchar_t*, std::vector<int>> cases[] = {
        {L"1, 2 ,3", {1, 2, 3}}, {L" -4,5", {-4, 5}}, {L"4,x,5", {4}}, {L"", {}}, {L"7", {7}},
        {L"1;2", {1}},           {L"8abc,9", {8, 9}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseIntList(text, L','), expected) << CString(text).str().size();
    EXPECT_EQ(JoinIntList({4, 125, -3}), L"4, 125, -3");
}

TEST(LayoutMetrics, SettingsFileRoundTripLeavesOutThePreviewHeight)
{
    kr7test::TempDir dir;
    const std::wstring path = (dir / "layout.cfg").wstring();
    {
        sys::ProfileFile f;
        f.Set(L"globals", L"facelift", L"2");
        f.Set(L"globals", L"use right buttons", L"false");
        f.Set(L"globals", L"screen height", L"768");
        f.Set(L"globals", L"rec preview height", L"6");
        ASSERT_TRUE(f.Save(path));
    }
    LayoutMetrics lm;
    ASSERT_TRUE(lm.LoadSettings(path));
    EXPECT_EQ(lm.layoutType, 2);
    EXPECT_EQ(lm.rightButtonsWidth, 0);
    EXPECT_EQ(lm.clientHeight, 768);
    EXPECT_EQ(lm.recPreviewHeight, 6);

    // The edges become sizes, 1010 - 10 = 1000 and 720 - 20 = 700, and the call also writes the
    // file that LoadSettings read.
    lm.SetWindowRect(10, 20, 1010, 720);
    EXPECT_EQ(lm.clientWidth, 1000);
    EXPECT_EQ(lm.clientHeight, 700);
    sys::ProfileFile saved;
    ASSERT_TRUE(saved.Load(path));
    EXPECT_EQ(saved.Get(L"globals", L"screen x"), L"10");
    EXPECT_EQ(saved.Get(L"globals", L"screen height"), L"700");
    EXPECT_EQ(saved.Get(L"globals", L"keyboard pen width"), L"");
    EXPECT_EQ(saved.Get(L"globals", L"rec preview height"), L"6"); // untouched, not rewritten
    // Of the four keys written at the start, the screen height is one of the fifteen texts, so the
    // other three make up the rest of the 18.
    EXPECT_EQ(saved.KeyNames(L"globals").size(), 18u);             // the three read ones and fifteen texts
}

} // namespace
