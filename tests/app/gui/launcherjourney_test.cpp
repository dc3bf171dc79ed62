// The launcher of the running window with the program's pages, driven by
// keys in the three layouts: an icon has the focus from the start, so the
// first key moves it; a page opened from an icon and left again brings the
// launcher back with that icon focused, and with the launcher's own keys,
// not those of the page just left.
//
// With KR7_SCREENSHOTS=<folder> the journey writes PNGs of each state.

#include "ui/pages/screenlauncher.h"

#include "platform/gui/textlog.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"

#include "tests/modules/modulwindow.h"
#include "tests/ui/key_table.h"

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

INSTANTIATE_TEST_SUITE_P(Layouts, LauncherJourney, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Layout" + std::to_string(info.param);
                         });

} // namespace
