// The sensors menu of a page in the running window, driven by keys: its
// "All Bearings" and "All ISO" rows open the point dialog over every AC
// channel; a choice made there and saved reaches every channel, Escape
// leaves them as they were. The fault-identification page hosts the menu.

#include "modules/merol/gui/screenmodulmerol.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "platform/gui/vkeys.h"
#include "ui/dialogs/acpointdialog.h"
#include "ui/dialogs/menudialog.h"
#include "ui/widgets/listbox.h"

#include "tests/modules/modulwindow.h"

#include <vector>

namespace
{

using modultest::ModulWindow;

// The menu rows' values of the all-channel bearing and machine forms.
constexpr int kAllBearingsRow = 3;
constexpr int kAllIsoRow = 4;
// The main-menu action that opens the sensors menu.
constexpr int kSensorsAction = 16;

class SensorsMenu : public ModulWindow
{
  protected:
    // The page with its settings dialog left at once.
    Screen* OpenPage()
    {
        StartWindow();
        uitest::DialogScript script;
        script.key(VK_ESCAPE).start();
        Screen* page = SwitchTo<ScreenModulMerol>(MODUL_MEROL);
        EXPECT_TRUE(script.finished());
        return page;
    }
    // Opens the sensors menu and moves down to the row of `value`; false
    // when the menu or the row is missing. The key legend opens it by F6;
    // the panel by its "Sensors" action in the main menu (F11), F9 there
    // being a shortcut key.
    bool GoToRow(Screen& page, int value)
    {
        if (panel())
            RunDialog(VK_F11, [](uitest::DialogScript& s) {
                s.when([] { return MainMenu() != nullptr; }, "the main menu")
                    .then([] { MainMenu()->List().SelectById(kSensorsAction); })
                    .key(VK_RETURN);
            });
        else
            Press(VK_F6);
        MyListBox* list = page.MenuList();
        if (list == nullptr)
            return false;
        int index = -1;
        for (int i = 0; i < list->Count() && index < 0; ++i)
            if (list->GetId(i) == value)
                index = i;
        for (int i = list->CurIndex(); i < index; ++i)
            Press(VK_DOWN);
        return index >= 0 && list->CurIndex() == index;
    }
    static MainMenuDialog* MainMenu() { return dynamic_cast<MainMenuDialog*>(gui::current_modal_window()); }
    static inline AcPointDialog* shown = nullptr;
    static AcPointDialog* PointDialog() { return dynamic_cast<AcPointDialog*>(gui::current_modal_window()); }
    // In the dialog: the next of the first row's choices taken, then Left
    // to save; or Escape, which leaves the choices and the dialog at once.
    static void ChooseNextOnFirstRow(uitest::DialogScript& s, bool save, const char* what)
    {
        // The dialog opens with the first row's choices shown.
        s.when([] { return PointDialog() != nullptr; }, what)
            .then([] { shown = PointDialog(); })
            .when([] { return shown->Submenu() != nullptr; }, "the first row's choices");
        if (save)
            s.key(VK_DOWN)
                .key(VK_RETURN)
                .when([] { return shown->Submenu() == nullptr; }, "the choice taken")
                .key(VK_LEFT);
        else
            s.key(VK_DOWN).key(VK_ESCAPE);
    }
};

std::vector<k7700::MachineClass> channel_machines()
{
    std::vector<k7700::MachineClass> out;
    const Instrument& instrument = GlobalInstrument();
    for (uint32_t ch = 0; ch < instrument.GetAcChannelCount(); ++ch)
        if (const k7700::MachineClass* m = instrument.GetChannelMachine(ch))
            out.push_back(*m);
    return out;
}

// Where each channel's bearing comes from (database, typed in, none).
std::vector<uint8_t> channel_bearing_sources()
{
    std::vector<uint8_t> out;
    const Instrument& instrument = GlobalInstrument();
    for (uint32_t ch = 0; ch < instrument.GetAcChannelCount(); ++ch)
        if (const k7700::Bearing* b = instrument.GetChannelBearing(ch))
            out.push_back(b->source);
    return out;
}

TEST_P(SensorsMenu, AllIsoSetsTheChosenMachineGroupOnEveryChannel)
{
    Screen* page = OpenPage();
    ASSERT_NE(page, nullptr);
    const std::vector<k7700::MachineClass> before = channel_machines();
    ASSERT_GE(before.size(), 2u);

    // Escape leaves every channel as it was.
    ASSERT_TRUE(GoToRow(*page, kAllIsoRow));
    RunDialog(VK_RETURN,
              [](uitest::DialogScript& s) { ChooseNextOnFirstRow(s, false, "the all-ISO dialog"); });
    EXPECT_EQ(PointDialog(), nullptr);
    std::vector<k7700::MachineClass> after = channel_machines();
    for (size_t ch = 0; ch < after.size(); ++ch)
        EXPECT_EQ(after[ch].group, before[ch].group) << ch;

    ASSERT_TRUE(GoToRow(*page, kAllIsoRow));
    RunDialog(VK_RETURN, [this](uitest::DialogScript& s) {
        ChooseNextOnFirstRow(s, true, "the all-ISO dialog");
        s.then([this] { Screenshot("sensors_all_iso"); });
    });
    EXPECT_EQ(PointDialog(), nullptr);
    after = channel_machines();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after[0].group, before[0].group);
    for (const k7700::MachineClass& m : after) {
        EXPECT_EQ(m.group, after[0].group);
        EXPECT_EQ(m.flexible, after[0].flexible);
    }
    EXPECT_EQ(page->MenuList(), nullptr);
}

TEST_P(SensorsMenu, AllBearingsSetsTheChosenBearingOnEveryChannelAndEscapeKeepsThem)
{
    Screen* page = OpenPage();
    ASSERT_NE(page, nullptr);
    const std::vector<uint8_t> before = channel_bearing_sources();
    ASSERT_GE(before.size(), 2u);

    ASSERT_TRUE(GoToRow(*page, kAllBearingsRow));
    bool choicesShown = false;
    RunDialog(VK_RETURN, [this, &choicesShown](uitest::DialogScript& s) {
        s.when([] { return PointDialog() != nullptr; }, "the all-bearings dialog")
            .then([this, &choicesShown] {
                // It opens with the first bearing row's choices shown.
                choicesShown = PointDialog()->Submenu() != nullptr;
                Screenshot("sensors_all_bearings");
            });
        ChooseNextOnFirstRow(s, false, "the all-bearings dialog");
    });
    EXPECT_TRUE(choicesShown);
    EXPECT_EQ(PointDialog(), nullptr);
    EXPECT_EQ(channel_bearing_sources(), before);
    EXPECT_EQ(page->MenuList(), nullptr);

    // "user" (above the current "undef") taken and saved: every channel's
    // bearing is typed in for the point.
    ASSERT_TRUE(GoToRow(*page, kAllBearingsRow));
    RunDialog(VK_RETURN, [](uitest::DialogScript& s) {
        s.when([] { return PointDialog() != nullptr; }, "the all-bearings dialog")
            .then([] { shown = PointDialog(); })
            .when([] { return shown->Submenu() != nullptr; }, "the bearing choices")
            .key(VK_UP)
            .key(VK_RETURN)
            .when([] { return shown->Submenu() == nullptr; }, "the choice taken")
            .key(VK_LEFT);
    });
    EXPECT_EQ(PointDialog(), nullptr);
    for (uint8_t kind : channel_bearing_sources())
        EXPECT_EQ(kind, k7700::BEARING_ENTERED);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SensorsMenu, ::testing::ValuesIn(uitest::kLayouts));

} // namespace
