// The layout types, their defaults, the setting texts and the key positions
// of the second display layout.

#include "ui/widgets/layoutmetrics.h"

#include "platform/gui/app.h"
#include "platform/gui/sysmetrics.h"
#include "platform/gui/wnd.h"
#include "platform/sys/profile.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include "tests/ui/rect_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{

// The right-buttons flag is seen in one place only: in type 2 it makes the right column 120 wide
// or, without it, 0. Types 0 and 1 keep 86 there even though their rows pass false.
TEST(LayoutMetrics, DefaultsFollowTheLayoutType)
{
    struct Case {
        int type;
        bool rightButtons;
        int x, width, height, bottomWidth, leftWidth, rightWidth, penWidth, storedType;
    };
    // Type 7 stands for a number that names no layout: it gets the sizes of type 0 and is stored
    // as 0, so layoutType never keeps the unknown number.
    const Case cases[] = {
        {0, false, 0, 800, 600, 86, 86, 86, 0, 0},    {1, false, 85, 1140, 800, 98, 86, 86, 0, 1},
        {2, true, 66, 1125, 800, 98, 100, 120, 5, 2}, {2, false, 66, 1125, 800, 98, 100, 0, 5, 2},
        {7, false, 0, 800, 600, 86, 86, 86, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LayoutMetrics lm;
        // Before SetLayoutType the type is -1, which is no layout, so the stored types checked
        // below can only come from the call.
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
    // The texts have to be in place before SetLayoutType, which reads them while it fills in the
    // sizes. Leading blanks are skipped, and in the next text the reading stops at the first
    // character that is no digit, so "70px" gives 70.
    lm.settings[LayoutMetrics::ScreenWidth] = L"  1024";
    lm.settings[LayoutMetrics::BottomButtonsHeight] = L"70px";
    lm.settings[LayoutMetrics::SideButtonsHeight] = L"";
    lm.settings[LayoutMetrics::LeftButtonsWidth] = L"wide"; // not a number: default
    lm.SetLayoutType(1, false);
    EXPECT_EQ(lm.clientWidth, 1024);
    EXPECT_EQ(lm.bottomButtonsHeight, 70);
    EXPECT_EQ(lm.sideButtonsHeight, 86);
    EXPECT_EQ(lm.leftButtonsWidth, 86);
    // The nominal width stays at the 1140 of type 1 although the client width is now 1024. The
    // design size has to survive the settings, because the key positions are scaled by the ratio
    // of the two.
    EXPECT_EQ(lm.nominalWidth, 1140);
}

TEST(LayoutMetrics, NominalRectanglePerType)
{
    // The rectangles hold edges and not sizes: type 1 starts at 85 and is 1140 wide, so its right
    // edge is 1225; type 2 ends at 66 + 1125 = 1191.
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
    // Client and nominal height are both 800 here, so the design positions come out unscaled.
    lm.ComputeKeyPositions();
    EXPECT_EQ(lm.leftButtonTops, (std::vector<int>{0, 123, 257, 389, 522, 654, 788}));
    EXPECT_EQ(lm.bottomButtonLefts, (std::vector<int>{191, 382, 573, 764, 955}));
    // 788 in seven steps of 112, the remainder 4 on the third.
    EXPECT_EQ(lm.rightButtonTops, (std::vector<int>{0, 112, 340, 452, 564, 676, 788}));

    lm.clientHeight = 400; // half the nominal height: rounded halves go up
    lm.settings[LayoutMetrics::BottomButtonsLefts] = L"10, 20 ,30,40,50";
    lm.ComputeKeyPositions();
    // Each top is the design value times 400 / 800: 123 gives 61.5 and becomes 62, 257 gives 128.5
    // and becomes 129, while 522 gives exactly 261.
    EXPECT_EQ(lm.leftButtonTops, (std::vector<int>{0, 62, 129, 195, 261, 327, 394}));
    // Positions from the setting are taken as they are, without scaling, and blanks around the
    // commas do no harm.
    EXPECT_EQ(lm.bottomButtonLefts, (std::vector<int>{10, 20, 30, 40, 50}));

    // The setting counts as a whole or not at all: with one position missing, none of the four is
    // used. The text is read again on each ComputeKeyPositions, so no new SetLayoutType is needed.
    lm.settings[LayoutMetrics::BottomButtonsLefts] = L"10,20,30,40"; // four: design values
    lm.ComputeKeyPositions();
    EXPECT_EQ(lm.bottomButtonLefts, (std::vector<int>{191, 382, 573, 764, 955}));
}

TEST(ParseIntList, ReadsUntilTheFirstItemThatIsNoNumber)
{
    // An item counts when it starts with a number, and the rest of it up to the separator is
    // dropped: "8abc,9" gives 8 and 9, and "1;2" is a single item worth 1. An item that starts
    // with no number ends the list, so the 5 in "4,x,5" is lost.
    const std::pair<const wchar_t*, std::vector<int>> cases[] = {
        {L"1, 2 ,3", {1, 2, 3}}, {L" -4,5", {-4, 5}}, {L"4,x,5", {4}}, {L"", {}}, {L"7", {7}},
        {L"1;2", {1}},           {L"8abc,9", {8, 9}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseIntList(text, L','), expected) << CString(text).str().size();
    // The joined text has a blank after each comma, a form ParseIntList reads back, as its first
    // case shows.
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
    // Loading also remembers the path: SetWindowRect below is given none and still writes to this
    // file.
    ASSERT_TRUE(lm.LoadSettings(path));
    EXPECT_EQ(lm.layoutType, 2);
    EXPECT_EQ(lm.rightButtonsWidth, 0);
    EXPECT_EQ(lm.clientHeight, 768);
    EXPECT_EQ(lm.recPreviewHeight, 6);

    // The arguments are edges, so the client size becomes 1010 - 10 = 1000 by 720 - 20 = 700. The
    // call saves the settings itself; no separate save follows.
    lm.SetWindowRect(10, 20, 1010, 720);
    EXPECT_EQ(lm.clientWidth, 1000);
    EXPECT_EQ(lm.clientHeight, 700);
    sys::ProfileFile saved;
    ASSERT_TRUE(saved.Load(path));
    EXPECT_EQ(saved.Get(L"globals", L"screen x"), L"10");
    EXPECT_EQ(saved.Get(L"globals", L"screen height"), L"700");
    // Layout 2 uses a pen width of 5, but a default is not written out as a number. The text stays
    // empty, so a later load takes the default of its layout again.
    EXPECT_EQ(saved.Get(L"globals", L"keyboard pen width"), L"");
    EXPECT_EQ(saved.Get(L"globals", L"rec preview height"), L"6"); // untouched, not rewritten
    EXPECT_EQ(saved.KeyNames(L"globals").size(), 18u);             // the three read ones and fifteen texts
}

// Without a layout mode in the file (or without the file) the screen
// chooses: the instrument's 1280 x 800 pixels the first instrument layout.
// The window tests' screen is that size; a mode in the file is used as it
// is, -1 too counting as none.
TEST(LayoutMetrics, WithoutALayoutModeTheInstrumentsScreenChoosesTheFirstInstrumentLayout)
{
    // The expected layout 1 depends on the size of the virtual screen, so on any other size the
    // result would say nothing about LoadSettings.
    if (GetSystemMetrics(SM_CXVIRTUALSCREEN) != 1280 || GetSystemMetrics(SM_CYVIRTUALSCREEN) != 800)
        GTEST_SKIP() << "needs the window tests' screen of 1280 x 800";
    kr7test::TempDir dir;
    const std::wstring path = (dir / "layout.cfg").wstring();
    const struct {
        const wchar_t* facelift; // null: no key
        int layout;
    } cases[] = {{nullptr, 1}, {L"-1", 1}, {L"0", 0}, {L"2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facelift ? CString(c.facelift).str() : std::wstring(L"none"));
        sys::ProfileFile f;
        // This key is in the file in every case, so the null case checks a file that lacks the
        // mode and not an empty or missing file.
        f.Set(L"globals", L"use right buttons", L"0");
        if (c.facelift)
            f.Set(L"globals", L"facelift", c.facelift);
        ASSERT_TRUE(f.Save(path));
        LayoutMetrics lm;
        lm.LoadSettings(path);
        EXPECT_EQ(lm.layoutType, c.layout);
    }
    LayoutMetrics missing;
    // False reports the missing file, yet the metrics are filled in all the same and a layout is
    // chosen.
    EXPECT_FALSE(missing.LoadSettings((dir / "none.cfg").wstring()));
    EXPECT_EQ(missing.layoutType, 1);
}

} // namespace

namespace
{

// A main window for the placement; the application object names it.
struct AppWithMainWindow {
    CWinApp app{L"kr7 test"};
    CWnd main;
    AppWithMainWindow()
    {
        // The window starts tiny and without WS_VISIBLE, so its later size and visibility are the
        // work of the placement.
        main.Create(nullptr, L"KR7", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0);
        app.m_pMainWnd = &main;
    }
    ~AppWithMainWindow()
    {
        // The pointer is cleared first so that the application object never names a destroyed
        // window.
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
};

TEST(LayoutMetricsPlacement, KeepsTheWindowOnTheScreenAndSetsTheIconGrid)
{
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_GT(screenW, 0);
    MainLogCapture log;
    AppWithMainWindow app;
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        LayoutMetrics lm;
        lm.SetLayoutType(type, true);
        lm.ApplyMainWindowPlacement();
        // The nominal size is the upper limit and the screen cuts it down: on a screen of 1024 x
        // 768, type 2 would get 1024 x 768 instead of 1125 x 800.
        const int w = std::min(lm.nominalWidth, screenW);
        const int h = std::min(lm.nominalHeight, screenH);
        EXPECT_EQ(lm.clientWidth, w);
        EXPECT_EQ(lm.clientHeight, h);
        CRect placed;
        app.main.GetWindowRect(&placed);
        // The position is read back from the metrics, since the placement may move the window to
        // keep it on the screen. What counts is that metrics and window agree.
        EXPECT_EQ(placed, CRect(lm.windowX, lm.windowY, lm.windowX + w, lm.windowY + h));
        EXPECT_LE(placed.right, GetSystemMetrics(SM_CXVIRTUALSCREEN));
        EXPECT_TRUE(app.main.IsWindowVisible());
        // The log line is compared as text, so a change to its wording or order has to be made
        // here too.
        const std::string line = "x = " + std::to_string(lm.windowX) + ", y = " + std::to_string(lm.windowY) +
                                 ", cx = " + std::to_string(w) + ", cy = " + std::to_string(h);
        EXPECT_GE(log.Count(line), 1);
        if (type < 2) {
            const bool large = w >= 1125 && h >= 800;
            EXPECT_EQ(lm.iconTop, large ? 349 : 249);
            EXPECT_EQ(lm.iconGapY, large ? 16 : 6);
            EXPECT_EQ(lm.iconWidth, 196);
            EXPECT_TRUE(lm.leftButtonTops.empty());
        } else {
            EXPECT_EQ(lm.iconTop, 60);
            EXPECT_EQ(lm.iconHeight, 163);
            // No ComputeKeyPositions is called here: the placement fills in the key positions for
            // type 2 itself, and for type 0 it leaves them empty.
            ASSERT_EQ(lm.leftButtonTops.size(), 7u);
            EXPECT_EQ(lm.bottomButtonLefts.size(), 5u);
        }
    }
}

} // namespace
