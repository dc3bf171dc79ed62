#include "ui/pages/screenlauncher.h"

#include "app/iniconfig.h"
#include "app/modultable.h"
#include "files/datadisc.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/usb_key_board.h"
#include "text/moduletexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/softkeys.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"

#include "kr7_test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using uitest::KeyModelTest;

// Stands in for the main dialog: records what the launcher asks of it.
class MainDialogStub : public CWnd
{
  public:
    MainDialogStub(int w, int h)
    {
        Create(nullptr, L"main", WS_POPUP | WS_VISIBLE, RECT{0, 0, w, h}, nullptr, 0);
    }
    ~MainDialogStub() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SWITCH_SCREEN)
            switches.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<LPARAM> switches;
};

std::vector<uint32_t> first_moduls(unsigned n)
{
    std::vector<uint32_t> moduls;
    for (uint32_t t = 1; t <= n; ++t)
        moduls.push_back(t);
    return moduls;
}

class Launcher : public KeyModelTest
{
  protected:
    void SetUp() override
    {
        KeyModelTest::SetUp();
        LastLauncherModul = 0;
        const LayoutMetrics& lm = layout_metrics();
        dialog = std::make_unique<MainDialogStub>(lm.clientWidth, lm.clientHeight);
    }
    void TearDown() override
    {
        launcher.reset();
        dialog.reset();
        skin().SetDefaults();
        KeyModelTest::TearDown();
    }
    // A grid of four columns and two rows in every layout.
    void FourByTwo()
    {
        Skin& s = skin();
        const RECT page = layout_metrics().pageRect;
        s.iconGapX = 10;
        s.iconWidth = (page.right - page.left) / 4 - s.iconGapX;
        s.iconTop = ScreenContentTopFor() + 4;
        s.iconGapY = 4;
        s.iconHeight = (page.bottom - page.top - s.iconTop - 3 * s.iconGapY) / 2;
    }
    // The content top below the key strips, in page coordinates, from a
    // page made for it.
    int ScreenContentTopFor()
    {
        Open(first_moduls(1));
        const int top = ScreenContentTop() - layout_metrics().pageRect.top;
        launcher.reset();
        return top;
    }
    void Open(std::vector<uint32_t> moduls, const std::wstring& icons = L"/nonexistent/icons.json")
    {
        launcher.reset();
        launcher = std::make_unique<ScreenLauncher>(std::move(moduls), icons);
        ASSERT_TRUE(launcher->Create(dialog.get()));
        launcher->RefreshKeys();
        launcher->UpdateTitle();
        gui::PumpMessages(false);
    }
    void Press(UINT vk)
    {
        launcher->HandleKey(vk, 0);
        gui::PumpMessages(false);
    }
    void Focus(unsigned index)
    {
        launcher->ShowPage(index);
        launcher->Icons()[index]->SetFocus();
    }
    void Mouse(CWnd* target, UINT message, int x, int y)
    {
        target->SendMessage(message, message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                            MAKELPARAM(x, y));
    }
    std::vector<bool> Visible() const
    {
        std::vector<bool> v;
        for (const auto& icon : launcher->Icons())
            v.push_back(icon->IsWindowVisible() != FALSE);
        return v;
    }

    std::unique_ptr<MainDialogStub> dialog;
    std::unique_ptr<ScreenLauncher> launcher;
};

TEST_P(Launcher, ThirteenIconsMakeTwoPagesOfEight)
{
    FourByTwo();
    Open(first_moduls(13));
    ASSERT_EQ(launcher->Icons().size(), 13u);
    EXPECT_EQ(launcher->Columns(), 4u);
    EXPECT_EQ(launcher->Rows(), 2u);
    EXPECT_EQ(launcher->IconsPerPage(), 8u);
    EXPECT_EQ(launcher->Pages(), 2u);
    EXPECT_TRUE(launcher->MultiRow());
    for (unsigned i = 0; i < 13; ++i) {
        EXPECT_EQ(launcher->Icons()[i]->GetDlgCtrlID(), static_cast<int>(i + 1));
        EXPECT_EQ(Visible()[i], i < 8) << i;
    }
    // Icons 0 and 4 share a column, 0 and 1 a row.
    RECT r0, r1, r4;
    launcher->Icons()[0]->GetWindowRect(&r0);
    launcher->Icons()[1]->GetWindowRect(&r1);
    launcher->Icons()[4]->GetWindowRect(&r4);
    EXPECT_EQ(r0.top, r1.top);
    EXPECT_EQ(r0.left, r4.left);
    EXPECT_GT(r4.top, r0.bottom - 1);
    ASSERT_EQ(launcher->PageDots().size(), 2u);
    EXPECT_LT(launcher->PageDots()[0].right, launcher->PageDots()[1].left);
    EXPECT_EQ(launcher->CurrentPage(), 0u);
}

TEST_P(Launcher, OnePageHasNoDots)
{
    Open(first_moduls(2));
    // The launcher's title line is in the strip's normal font, not in the
    // first row's bold one.
    EXPECT_EQ(launcher->KeyStrip1().GetFont(0, CMyStatusBar::kLeft), &theme().fontText);
    EXPECT_EQ(launcher->Pages(), 1u);
    EXPECT_TRUE(launcher->PageDots().empty());
    EXPECT_TRUE(launcher->DotHitAreas().empty());
    EXPECT_FALSE(launcher->MultiRow()); // two columns hold both icons
}

TEST_P(Launcher, ArrowsWalkTheGridAcrossPagesAndSkipEmptyCells)
{
    FourByTwo();
    Open(first_moduls(13));
    struct Case {
        unsigned from;
        UINT key;
        unsigned to;
    };
    const Case cases[] = {
        {7, VK_DOWN, 8}, // bottom row, last column: first column of the next page
        {8, VK_UP, 7},   // and back
        {12, VK_RIGHT, 0},
        {0, VK_LEFT, 12},
        {11, VK_DOWN, 0}, // the empty cell 15 is skipped, the last page wraps
        {12, VK_DOWN, 9}, // bottom row: top row of the next column
        {0, VK_UP, 11},   // top of the first column: the last column of the previous (last) page,
                          // whose bottom cell is empty
        {1, VK_DOWN, 5},
        {5, VK_UP, 1},
    };
    for (const Case& c : cases) {
        Focus(c.from);
        Press(c.key);
        EXPECT_EQ(launcher->FocusedIndex(), static_cast<int>(c.to)) << c.from << " key " << c.key;
        EXPECT_EQ(launcher->CurrentPage(), c.to / 8) << c.from;
        EXPECT_TRUE(Visible()[c.to]);
    }
}

TEST_P(Launcher, PageKeysStopAtTheEnds)
{
    FourByTwo();
    Open(first_moduls(13));
    Focus(2);
    launcher->OnKeyF10(); // first page: nothing
    EXPECT_EQ(launcher->FirstShown(), 0u);
    EXPECT_EQ(launcher->FocusedIndex(), 2);
    launcher->OnKeyTab();
    EXPECT_EQ(launcher->FirstShown(), 8u);
    EXPECT_EQ(launcher->FocusedIndex(), 8);
    launcher->OnKeyTab(); // last page: nothing
    EXPECT_EQ(launcher->FirstShown(), 8u);
    launcher->OnKeyF10();
    EXPECT_EQ(launcher->FirstShown(), 0u);
    EXPECT_EQ(launcher->FocusedIndex(), 0);
}

TEST_P(Launcher, EnterAndDoubleClickOpenTheModuleASingleClickDoesNot)
{
    Open({1, 5, 9});
    Focus(1);
    Press(VK_RETURN);
    ASSERT_EQ(dialog->switches, (std::vector<LPARAM>{5}));

    Icon* icon = launcher->Icons()[2].get();
    Mouse(icon, WM_LBUTTONDOWN, 5, 5);
    Mouse(icon, WM_LBUTTONUP, 5, 5);
    gui::PumpMessages(false);
    EXPECT_EQ(dialog->switches.size(), 1u); // a click only focuses
    EXPECT_EQ(launcher->FocusedIndex(), 2);
    Mouse(icon, WM_LBUTTONDBLCLK, 5, 5);
    gui::PumpMessages(false);
    EXPECT_EQ(dialog->switches.size(), 1u); // opens on the button-up
    Mouse(icon, WM_LBUTTONUP, 5, 5);
    gui::PumpMessages(false);
    EXPECT_EQ(dialog->switches, (std::vector<LPARAM>{5, 9}));
}

TEST_P(Launcher, SwipesLongerThanTheDotStripTurnOnePageDotsGoToTheirPage)
{
    FourByTwo();
    Open(first_moduls(13));
    const int s = launcher->DotStrip().right - launcher->DotStrip().left;
    ASSERT_GT(s, 0);
    // A swipe that starts on an icon reaches the launcher.
    Icon* icon = launcher->Icons()[3].get();
    Mouse(icon, WM_LBUTTONDOWN, 20, 10);
    Mouse(icon, WM_MOUSEMOVE, 20 - s + 1, 10);
    EXPECT_EQ(launcher->CurrentPage(), 0u); // not far enough
    Mouse(icon, WM_MOUSEMOVE, 20 - s - 2, 10);
    EXPECT_EQ(launcher->CurrentPage(), 1u);
    Mouse(icon, WM_MOUSEMOVE, 20 - 3 * s, 10); // no page beyond the last
    EXPECT_EQ(launcher->CurrentPage(), 1u);
    Mouse(launcher.get(), WM_LBUTTONUP, 0, 0);

    const RECT dot0 = launcher->PageDots()[0];
    Mouse(launcher.get(), WM_LBUTTONDOWN, dot0.left, dot0.top);
    Mouse(launcher.get(), WM_LBUTTONUP, dot0.left, dot0.top);
    EXPECT_EQ(launcher->CurrentPage(), 0u);
    EXPECT_EQ(launcher->FocusedIndex(), 0);
}

TEST_P(Launcher, ReopenedLauncherFocusesTheLastModule)
{
    FourByTwo();
    Open(first_moduls(13));
    Focus(10);
    launcher.reset();
    EXPECT_EQ(LastLauncherModul, 11);
    Open(first_moduls(13));
    EXPECT_EQ(launcher->FocusedIndex(), 10);
    EXPECT_EQ(launcher->CurrentPage(), 1u);
}

// The launcher taking the focus tells the key board (4, 1) while the board
// reports the PC connected, and sends nothing while it does not.
TEST_P(Launcher, TakingTheFocusWhileThePcIsConnectedSendsTheKeyBoardItsCommand)
{
    kr7test::SilentKeyBoard board;
    UsbManager usb(board);
    bool connected = false;
    page_devices().usb = &usb;
    page_devices().usbConnected = [&connected] { return connected; };
    Open(first_moduls(3));
    launcher->SetFocus();
    gui::PumpMessages(false);
    EXPECT_TRUE(usb.Commands().empty());

    connected = true;
    dialog->SetFocus();
    launcher->SetFocus();
    gui::PumpMessages(false);
    using Commands = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(usb.Commands(), (Commands{{4, 1}}));
    // The focus went on to an icon; moving between icons sends nothing more.
    Press(VK_RIGHT);
    EXPECT_EQ(usb.Commands(), (Commands{{4, 1}}));
    page_devices() = PageDevices{};
}

TEST_P(Launcher, IconsFileHidesModules)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "icons.json", R"({"hidden": {"route": true, "octave": "true"}})");
    Open({1, 2, 9}, (dir / "icons.json").wstring());
    ASSERT_EQ(launcher->Icons().size(), 2u);
    EXPECT_EQ(launcher->Icons()[0]->GetDlgCtrlID(), 1);
    EXPECT_EQ(launcher->Icons()[1]->GetDlgCtrlID(), 9); // a text does not hide
}

TEST_P(Launcher, ExportConfigCopiesTheSavedSettingsToTheDataVolumeOnYes)
{
    kr7test::TempDir dir;
    fs::create_directories(dir / "disc");
    const char* saved = std::getenv("KR7_DATA_DISC");
    const std::string savedDisc = saved ? saved : "";
    setenv("KR7_DATA_DISC", (dir / "disc").c_str(), 1);
    data_disc_settings() = DataDiscSettings{};
    GlobalConfig().SetPaths((dir / "KR7.cfg").wstring(), (dir / "profiles").wstring());
    Open({1});
    for (UINT answer : {UINT(VK_ESCAPE), UINT(VK_RETURN)}) {
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .key(panel() && answer == VK_ESCAPE ? VK_F3 : answer)
            .start();
        launcher->ExportConfig();
        gui::PumpMessages(false);
        // No: nothing is copied; Yes: the settings file with ".cpy".
        EXPECT_EQ(fs::exists(dir / "disc" / "KR7.cfg.cpy"), answer == VK_RETURN);
    }
    EXPECT_TRUE(fs::exists(dir / "KR7.cfg"));
    if (savedDisc.empty())
        unsetenv("KR7_DATA_DISC");
    else
        setenv("KR7_DATA_DISC", savedDisc.c_str(), 1);
}

TEST_P(Launcher, NoIconsLeaveKeysUnhandled)
{
    Open({});
    EXPECT_FALSE(launcher->OnKey(VK_RIGHT));
    launcher->OnKeyTab();
    launcher->OnKeyEnter();
    EXPECT_TRUE(launcher->HasFocus());
    EXPECT_TRUE(dialog->switches.empty());
}

TEST_P(Launcher, DrawsTheSkinWithItsIcons)
{
    layout_metrics().ApplyMainWindowPlacement(); // the layout's icon grid
    Skin& s = skin();
    const std::string assets = std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp";
    s.Load(sys::utf8_to_wide(assets + "/none"), sys::utf8_to_wide(assets));
    // Every module twice: more icons than one page of any layout's grid
    // holds (the large key-legend layout shows all twenty on one page).
    std::vector<uint32_t> moduls;
    for (int round = 0; round < 2; ++round)
        for (uint32_t t = 1; t <= 20; ++t)
            moduls.push_back(t);
    Open(moduls);
    Focus(0);
    gui::PumpMessages(false);
    const QImage image = gui::compose_window_image(dialog.get());
    uitest::save_screenshot(image, "launcher_" + std::to_string(GetParam()));
    // The focused icon's frame differs from an unfocused one's.
    RECT r0, r1;
    launcher->Icons()[0]->GetWindowRect(&r0);
    launcher->Icons()[1]->GetWindowRect(&r1);
    const QImage a = image.copy(r0.left, r0.top, r0.right - r0.left, r0.bottom - r0.top);
    const QImage b = image.copy(r1.left, r1.top, r1.right - r1.left, r1.bottom - r1.top);
    EXPECT_NE(a, b);
    EXPECT_GE(launcher->Pages(), 2u);
}

// Every module's pictogram fills its picture rectangle alike: the waveform
// animation's (the last icon) reaches as high and as low in its card as the
// analyser's, not a small shape at the top.
TEST_P(Launcher, TheWaveformAnimationsPictureFillsItsCardAsTheOthersDo)
{
    layout_metrics().ApplyMainWindowPlacement();
    Skin& s = skin();
    const std::string assets = std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp";
    s.Load(sys::utf8_to_wide(assets + "/none"), sys::utf8_to_wide(assets));
    Open({1, 20});
    // The white pixels of an unfocused icon's picture rectangle, from the
    // picture's top.
    const auto ink = [&](unsigned index, unsigned focused) {
        Focus(focused);
        gui::PumpMessages(false);
        const QImage image = gui::compose_window_image(dialog.get());
        uitest::save_screenshot(image, "launcher_wavanimation_" + std::to_string(GetParam()) + "_" +
                                           std::to_string(focused));
        RECT r;
        launcher->Icons()[index]->GetWindowRect(&r);
        dialog->ScreenToClient(&r);
        const RECT picture{r.left + s.pictureLeft, r.top + s.pictureTop, r.left + s.pictureRight,
                           r.top + s.pictureBottom};
        CRect box = uitest::box_where(image, picture, [](COLORREF c) {
            return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200;
        });
        box.OffsetRect(0, -picture.top);
        return box;
    };
    const int height = s.pictureBottom - s.pictureTop;
    const CRect analyser = ink(0, 1);
    const CRect animation = ink(1, 0);
    ASSERT_FALSE(analyser.IsRectEmpty());
    ASSERT_FALSE(animation.IsRectEmpty());
    EXPECT_GE(animation.Height(), height * 3 / 4) << ::testing::PrintToString(animation);
    EXPECT_NEAR(animation.bottom, analyser.bottom, height / 8.0)
        << ::testing::PrintToString(animation) << ::testing::PrintToString(analyser);
}

// Calibration and Tests show the analyser's picture, from the shipped
// pictures as from a skin of its own.
TEST_P(Launcher, CalibrationAndTestsShowTheAnalysersPicture)
{
    layout_metrics().ApplyMainWindowPlacement();
    kr7test::TempDir dir;
    const std::filesystem::path shipped = std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp";
    for (const char* folder : {"icons", "icons2"}) {
        std::filesystem::create_directories(dir.path() / folder);
        for (const char* name : {"analyzer.svg", "analyzerSel.svg"})
            std::filesystem::copy_file(shipped / folder / name, dir.path() / folder / name);
    }
    Skin& s = skin();
    for (const std::filesystem::path& builtIn : {shipped, dir.path()}) {
        SCOPED_TRACE(builtIn.string());
        s.Load(sys::utf8_to_wide((dir.path() / "none").string()), sys::utf8_to_wide(builtIn.string()));
        // The focus on a fifth icon, so that the four compared are drawn alike.
        Open({MODUL_ANALYZER, MODUL_CALIB, MODUL_TESTS, MODUL_ROUTE, MODUL_BALANCER});
        Focus(4);
        gui::PumpMessages(false);
        const QImage image = gui::compose_window_image(dialog.get());
        const auto picture = [&](size_t i) {
            RECT r{s.pictureLeft, s.pictureTop, s.pictureRight, s.pictureBottom};
            launcher->Icons()[i]->ClientToScreen(&r);
            dialog->ScreenToClient(&r);
            return image.copy(r.left, r.top, r.right - r.left, r.bottom - r.top);
        };
        const QImage analyser = picture(0);
        EXPECT_EQ(picture(1), analyser);
        EXPECT_EQ(picture(2), analyser);
        // Route shows its own picture, or none where the skin has none:
        // either way not the analyser's.
        EXPECT_NE(picture(3), analyser);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Launcher, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

struct HiddenCase {
    const char* json;
    bool hidden;
};

class IconsFile : public testing::TestWithParam<HiddenCase>
{
};

TEST_P(IconsFile, HiddenValuesConvertAsBooleans)
{
    kr7test::TempDir dir;
    const fs::path file = dir / "icons.json";
    kr7test::write_bytes(file, std::string("{\"hidden\": {\"route\": ") + GetParam().json + "}}");
    EXPECT_EQ(IsModulHidden(file.wstring(), "route"), GetParam().hidden) << GetParam().json;
    EXPECT_FALSE(IsModulHidden(file.wstring(), "octave"));
}

INSTANTIATE_TEST_SUITE_P(Launcher, IconsFile,
                         testing::Values(HiddenCase{"true", true}, HiddenCase{"1", true},
                                         HiddenCase{"2.5", true}, HiddenCase{"false", false},
                                         HiddenCase{"0", false}, HiddenCase{"null", false},
                                         HiddenCase{"\"true\"", false}, HiddenCase{"[1]", false},
                                         HiddenCase{"{}", false}));

TEST(LauncherIconsFile, MissingOrBrokenFileHidesNothing)
{
    kr7test::TempDir dir;
    EXPECT_FALSE(IsModulHidden((dir / "none.json").wstring(), "route"));
    kr7test::write_bytes(dir / "bad.json", "{\"hidden\": {\"route\": tru");
    EXPECT_FALSE(IsModulHidden((dir / "bad.json").wstring(), "route"));
}

TEST(LauncherPictures, ModuleTypesMapToTheirSkinPairs)
{
    const auto index = [](const wchar_t* name) {
        for (int i = 0; i < Skin::kModuleCount; ++i)
            if (std::wstring(Skin::kModuleNames[i]) == name)
                return i;
        return -1;
    };
    EXPECT_EQ(LauncherModulPicture(2), index(L"route"));
    EXPECT_EQ(LauncherModulPicture(15), index(L"thermo"));
    EXPECT_EQ(LauncherModulPicture(20), index(L"wavanimation"));
    // Any other type, Calibration and Tests among them, shows the
    // analyser's.
    for (uint32_t other : {1u, 10u, 13u, 99u})
        EXPECT_EQ(LauncherModulPicture(other), index(L"analyzer")) << other;
}

} // namespace
