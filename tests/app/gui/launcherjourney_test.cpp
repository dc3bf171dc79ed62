// The launcher of the running window with the program's pages, driven by
// keys in the three layouts: an icon has the focus from the start, so the
// first key moves it; a page opened from an icon and left again brings the
// launcher back with that icon focused, and with the launcher's own keys,
// not those of the page just left.
//
// With KR7_SCREENSHOTS=<folder> the journey writes PNGs of each state.

#include "ui/pages/screenlauncher.h"
#include "ui/widgets/icon.h"
#include "ui/widgets/skin.h"

#include "platform/gui/textlog.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"

#include "tests/modules/modulwindow.h"
#include "tests/ui/key_table.h"

#include <cstdlib>
#include <functional>

namespace
{

using modultest::ModulWindow;
// F5 of the key-legend layouts is the service key's partner (held with F10
// it exports the settings): it acts without a legend, as it always did.
std::vector<std::string> UnlabelledKeys(bool panel)
{
    return panel ? std::vector<std::string>{} : std::vector<std::string>{"key 5"};
}

class LauncherJourney : public ModulWindow
{
  protected:
    ScreenLauncher* Launcher() { return dynamic_cast<ScreenLauncher*>(dialog_->Launcher()); }
    int IconOf(int32_t type)
    {
        const auto& icons = Launcher()->Icons();
        for (size_t i = 0; i < icons.size(); ++i)
            if (icons[i]->GetDlgCtrlID() == type)
                return static_cast<int>(i);
        return -1;
    }
    // The arrows from the focused icon to the module's icon, then Enter;
    // the settings dialog that some pages open with them is cancelled.
    void OpenByKeys(int32_t type, bool withDialog)
    {
        const int target = IconOf(type);
        ASSERT_GE(target, 0) << type;
        for (int steps = 0; Launcher() != nullptr && Launcher()->FocusedIndex() != target && steps < 40;
             ++steps)
            Press(VK_RIGHT);
        ASSERT_EQ(Launcher()->FocusedIndex(), target);
        if (withDialog)
            RunDialog(VK_RETURN, [](uitest::DialogScript& s) {
                s.when([] { return gui::current_modal_window() != nullptr; }).key(VK_ESCAPE);
            });
        else
            Press(VK_RETURN);
        ASSERT_NE(dialog_->Page(), nullptr) << type;
    }
    // Every legend text the function keys show.
    std::vector<std::wstring> Legends() const
    {
        std::vector<std::wstring> out;
        for (int k : uitest::function_key_entries(panel()))
            if (const std::wstring text = uitest::legend_of_entry(k, panel()); !text.empty())
                out.push_back(text);
        return out;
    }
};

TEST_P(LauncherJourney, AnIconHasTheFocusAndThePageLeftGivesItBackWithTheLaunchersKeys)
{
    StartWindow();
    ASSERT_NE(Launcher(), nullptr);
    const std::vector<std::wstring> launcherKeys = Legends();
    // The first key moves the focus that an icon already has.
    const int first = Launcher()->FocusedIndex();
    ASSERT_GE(first, 0);
    Press(VK_RIGHT);
    EXPECT_EQ(Launcher()->FocusedIndex(), first + 1);
    EXPECT_EQ(uitest::silent_keys(panel()), UnlabelledKeys(panel()));
    SettledScreenshot("launcher_focused");

    // Pages whose keys once stayed on the launcher's buttons.
    const struct {
        int32_t type;
        bool withDialog;
    } pages[] = {{MODUL_STETHOSCOPE, false}, {MODUL_UNGUO, true}, {MODUL_MEROL, true}};
    for (const auto& [type, withDialog] : pages) {
        SCOPED_TRACE(type);
        OpenByKeys(type, withDialog);
        EXPECT_EQ(dialog_->Launcher(), nullptr);
        // Left as a user leaves it.
        const UINT back = uitest::key_showing(lang::Menu::MainScreen(), panel());
        if (back != 0)
            Press(back);
        else
            dialog_->Page()->Leave();
        gui::PumpMessages(false);
        ASSERT_NE(Launcher(), nullptr);
        EXPECT_EQ(Launcher()->FocusedIndex(), IconOf(type));
        EXPECT_EQ(Legends(), launcherKeys);
        EXPECT_EQ(uitest::silent_keys(panel()), UnlabelledKeys(panel()));
        SettledScreenshot("launcher_back_" + std::to_string(type));
    }
}

TEST_P(LauncherJourney, AClickOnAnIconsCaptionFocusesThatIcon)
{
    gui::DrawnTextLog texts;
    StartWindow();
    ScreenLauncher* launcher = Launcher();
    ASSERT_NE(launcher, nullptr);
    const int target = IconOf(MODUL_BUMPTEST);
    ASSERT_GE(target, 0);
    // Bump Test on the page shown.
    Launcher()->ShowPage(static_cast<unsigned>(target));
    dialog_->UpdateWindow();
    gui::compose_window_image(dialog_.get());
    const std::wstring caption = lang::Moduls::BumpTest();
    std::vector<gui::DrawnText> drawn = texts.OfWindow(dialog_.get());
    auto found =
        std::find_if(drawn.begin(), drawn.end(), [&](const gui::DrawnText& t) { return t.text == caption; });
    ASSERT_NE(found, drawn.end());
    POINT at{found->box.center().x(), found->box.center().y()};
    dialog_->ClientToScreen(&at);
    CWnd* under = CWnd::FromHandle(WindowFromPoint(at));
    ASSERT_NE(under, nullptr);
    POINT local = at;
    under->ScreenToClient(&local);
    under->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(local.x, local.y));
    under->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(local.x, local.y));
    gui::PumpMessages(false);
    // Enter opens the focused icon's module.
    EXPECT_EQ(Launcher()->FocusedIndex(), target);
}

// The launcher drawn with the pictures the program ships, as the
// instrument shows it.
class LauncherWithPictures : public LauncherJourney
{
  protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("KR7_ASSETS"))
            oldAssets_ = old;
        hadAssets_ = std::getenv("KR7_ASSETS") != nullptr;
        const fs::path assets = fs::path(std::string(KR7_FIXTURES_DIR) + "/../../assets").lexically_normal();
        ::setenv("KR7_ASSETS", assets.string().c_str(), 1);
        LauncherJourney::SetUp();
    }
    void TearDown() override
    {
        LauncherJourney::TearDown();
        if (hadAssets_)
            ::setenv("KR7_ASSETS", oldAssets_.c_str(), 1);
        else
            ::unsetenv("KR7_ASSETS");
    }
    // The pixels of `r` (window client coordinates) that `is` picks out.
    static int Count(const QImage& image, const RECT& r, const std::function<bool(QRgb)>& is)
    {
        int n = 0;
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, image.height()); ++y)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, image.width()); ++x)
                if (is(image.pixel(x, y)))
                    ++n;
        return n;
    }
    RECT InWindow(CWnd* wnd, RECT r) const
    {
        wnd->ClientToScreen(&r);
        dialog_->ScreenToClient(&r);
        return r;
    }

  private:
    std::string oldAssets_;
    bool hadAssets_ = false;
};

// A key that shows a picture and a text keeps the picture's mark out of the
// text: the green arrow of Enter ("OK") and the red mark of power off.
TEST_P(LauncherWithPictures, TheMarksOfTheKeysWithATextStayOutOfTheText)
{
    if (panel())
        GTEST_SKIP() << "the soft-key panel shows these keys without pictures";
    StartWindow();
    ASSERT_NE(Launcher(), nullptr);
    gui::PumpMessages(false);
    const QImage image = gui::compose_window_image(dialog_.get());
    const auto green = [](QRgb c) { return qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 60; };
    const auto red = [](QRgb c) { return qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80; };
    const struct {
        int key;
        std::function<bool(QRgb)> mark;
    } keys[] = {{12, green}, {9, red}};
    for (const auto& [key, mark] : keys) {
        SCOPED_TRACE(key);
        CMyButton& button = btn_windows().buttons[key];
        ASSERT_FALSE(button.text.IsEmpty());
        RECT whole;
        button.GetClientRect(&whole);
        // The mark is drawn, and none of it under the text.
        EXPECT_GT(Count(image, InWindow(&button, whole), mark), 20);
        EXPECT_EQ(Count(image, InWindow(&button, button.textRect), mark), 0);
    }
}

// The name on the background stays clear of the icons in front of it.
TEST_P(LauncherWithPictures, TheBackgroundsNameStandsClearOfTheIcons)
{
    StartWindow();
    ScreenLauncher* launcher = Launcher();
    ASSERT_NE(launcher, nullptr);
    std::vector<RECT> shown;
    for (const auto& icon : launcher->Icons())
        if (icon->IsWindowVisible()) {
            RECT r;
            icon->GetClientRect(&r);
            shown.push_back(InWindow(icon.get(), r));
            icon->ShowWindow(SW_HIDE);
        }
    ASSERT_FALSE(shown.empty());
    launcher->Invalidate(TRUE);
    gui::PumpMessages(false);
    const QImage image = gui::compose_window_image(dialog_.get());
    // The name's colour (the accent), nothing else of the background has it.
    const auto name = [](QRgb c) {
        return std::abs(qRed(c) - 0x48) < 24 && std::abs(qGreen(c) - 0xa9) < 24 &&
               std::abs(qBlue(c) - 0xc5) < 24;
    };
    RECT page;
    launcher->GetClientRect(&page);
    EXPECT_GT(Count(image, InWindow(launcher, page), name), 50) << "no name drawn";
    for (const RECT& r : shown)
        EXPECT_EQ(Count(image, r, name), 0) << r.left << "," << r.top;
}

// Every icon of every page of icons lies whole on the launcher, above the
// key row and clear of the page dots: no row of icons is cut.
TEST_P(LauncherWithPictures, EveryIconLiesWholeOnTheLauncher)
{
    StartWindow();
    ScreenLauncher* launcher = Launcher();
    ASSERT_NE(launcher, nullptr);
    RECT client;
    launcher->GetClientRect(&client);
    const RECT page = InWindow(launcher, client);
    ASSERT_GE(launcher->Pages(), 1u);
    for (unsigned p = 0; p < launcher->Pages(); ++p) {
        SCOPED_TRACE(p);
        launcher->GoToPage(p);
        gui::PumpMessages(false);
        int shown = 0;
        for (const auto& icon : launcher->Icons()) {
            if (!icon->IsWindowVisible())
                continue;
            ++shown;
            RECT r;
            icon->GetClientRect(&r);
            r = InWindow(icon.get(), r);
            SCOPED_TRACE(icon->GetDlgCtrlID());
            EXPECT_GE(r.top, page.top);
            EXPECT_LE(r.bottom, page.bottom);
            EXPECT_GE(r.left, page.left);
            EXPECT_LE(r.right, page.right);
            for (const RECT& dot : launcher->PageDots()) {
                const RECT d = InWindow(launcher, dot);
                EXPECT_TRUE(d.top >= r.bottom || d.bottom <= r.top || d.left >= r.right || d.right <= r.left);
            }
        }
        EXPECT_GT(shown, 0);
        SettledScreenshot("launcher_page" + std::to_string(p));
    }
}

// The drawn module pictures keep their shape: the round pictures of the
// Balancer and the MEROL are circles, not ovals, in every layout.
TEST_P(LauncherWithPictures, RoundPicturesAreDrawnRound)
{
    StartWindow();
    ScreenLauncher* launcher = Launcher();
    ASSERT_NE(launcher, nullptr);
    const Skin& s = skin();
    // The plain pictures' white ink; the focused one is drawn in the accent.
    const auto ink = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; };
    for (const int32_t type : {MODUL_BALANCER, MODUL_MEROL}) {
        SCOPED_TRACE(type);
        const int index = IconOf(type);
        ASSERT_GE(index, 0);
        ASSERT_NE(launcher->FocusedIndex(), index);
        launcher->ShowPage(static_cast<unsigned>(index));
        gui::PumpMessages(false);
        SettledScreenshot("launcher_round_" + std::to_string(type));
        const QImage image = gui::compose_window_image(dialog_.get());
        Icon* icon = launcher->Icons()[static_cast<size_t>(index)].get();
        const RECT area = InWindow(icon, RECT{s.pictureLeft, s.pictureTop, s.pictureRight, s.pictureBottom});
        QRect drawn;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (ink(image.pixel(x, y)))
                    drawn |= QRect(x, y, 1, 1);
        ASSERT_GT(drawn.width(), (area.right - area.left) / 2) << "no picture drawn";
        const double aspect = static_cast<double>(drawn.width()) / drawn.height();
        EXPECT_NEAR(aspect, 1.0, 0.05) << drawn.width() << " x " << drawn.height();
    }
}

// Every page has an icon of its own, but for Calibration and Tests, which
// show the analyser's picture.
TEST_P(LauncherWithPictures, EveryPageButCalibrationAndTestsHasAPictureOfItsOwn)
{
    StartWindow();
    ScreenLauncher* launcher = Launcher();
    ASSERT_NE(launcher, nullptr);
    const Skin& s = skin();
    const auto& icons = launcher->Icons();
    const auto picture = [&](size_t i) {
        launcher->ShowPage(static_cast<unsigned>(i));
        gui::PumpMessages(false);
        // A page shown in place of the focused icon's gives its first icon
        // the focus; another one of the page takes it.
        if (launcher->FocusedIndex() == static_cast<int>(i) && i + 1 < icons.size() &&
            icons[i + 1]->IsWindowVisible()) {
            icons[i + 1]->SetFocus();
            gui::PumpMessages(false);
        }
        const RECT r =
            InWindow(icons[i].get(), RECT{s.pictureLeft, s.pictureTop, s.pictureRight, s.pictureBottom});
        return gui::compose_window_image(dialog_.get())
            .copy(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    // Each as drawn without the focus.
    const int focused = launcher->FocusedIndex();
    std::vector<QImage> drawn;
    for (size_t i = 0; i < icons.size(); ++i)
        drawn.push_back(picture(i));
    // The focused icon's page back, as a user sees it, before the focus moves on.
    launcher->ShowPage(static_cast<unsigned>(focused));
    gui::PumpMessages(false);
    Press(VK_RIGHT);
    ASSERT_NE(launcher->FocusedIndex(), focused);
    drawn[static_cast<size_t>(focused)] = picture(static_cast<size_t>(focused));
    const auto analysers = [&](size_t i) {
        const int type = icons[i]->GetDlgCtrlID();
        return type == MODUL_ANALYZER || type == MODUL_CALIB || type == MODUL_TESTS;
    };
    // The picture's strokes, white or in the accent of the focused icon,
    // bright over the dark background, which differs from place to place;
    // their smoothed edges may fall either side of the threshold.
    const auto strokesDiffer = [](const QImage& a, const QImage& b) {
        int strokes = 0, differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const auto stroke = [](QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) > 160; };
                const bool inA = stroke(a.pixel(x, y)), inB = stroke(b.pixel(x, y));
                strokes += inA ? 1 : 0;
                differing += inA != inB ? 1 : 0;
            }
        return strokes == 0 || differing * 20 > strokes;
    };
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            if (analysers(i) && analysers(j))
                EXPECT_FALSE(strokesDiffer(drawn[i], drawn[j]))
                    << "the icons of " << icons[i]->GetDlgCtrlID() << " and " << icons[j]->GetDlgCtrlID()
                    << " differ";
            else
                EXPECT_NE(drawn[i], drawn[j]) << "the icons of " << icons[i]->GetDlgCtrlID() << " and "
                                              << icons[j]->GetDlgCtrlID() << " show the same picture";
        }
    for (const int32_t type : {MODUL_ANALYZER, MODUL_CALIB, MODUL_TESTS})
        EXPECT_GE(IconOf(type), 0) << type;
}

INSTANTIATE_TEST_SUITE_P(Layouts, LauncherWithPictures, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

INSTANTIATE_TEST_SUITE_P(Layouts, LauncherJourney, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
