// The main-menu actions in the running window, in the three layouts, from
// the menus and the shortcut keys that offer them: the system menu ("Global",
// F8) of the key-legend layouts, the main menu (MENU) of the panel layout,
// the launcher's nine shortcut keys and a module page's shortcut key of the
// panel layout. An action a page offers is listed and acts (a dialog or a
// page of its own opens, a list, or a file appears on the data volume); an
// action the page does not offer is not listed, and a shortcut to it shows
// nothing. The window starts as the program starts it, with a data volume
// (named by $KR7_DATA_DISC) holding an update file, a backlight, an
// analyser project in the data folder and the speed check switched on.
//
// With KR7_SCREENSHOTS=<folder> the tests write PNGs of the menus.

#include "app/gui/aboutdlg.h"
#include "app/gui/modulpages.h"
#include "app/modultable.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/graphproperties.h"
#include "device/instrument/instrumentglobals.h"
#include "files/datadisc.h"
#include "modules/calculator/gui/calculatordialog.h"
#include "modules/stethoscope/gui/screenmodulstethoscope.h"
#include "modules/stethoscope/gui/screenmodulultrasound.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"
#include "ui/dialogs/appearancedlg.h"
#include "ui/dialogs/brightnessdlg.h"
#include "ui/dialogs/datetimedlg.h"
#include "ui/dialogs/displaydlg.h"
#include "ui/dialogs/globalsettingsdlg.h"
#include "ui/dialogs/keyboarddlg.h"
#include "ui/dialogs/languagedlg.h"
#include "ui/dialogs/longprocessdlg.h"
#include "ui/dialogs/meassettingsdlg.h"
#include "ui/dialogs/menudialog.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/mydialognotices.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/paramsnewdlg.h"
#include "ui/dialogs/runupglobalsdlg.h"
#include "ui/dialogs/speedcheckdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenlauncher.h"
#include "ui/pages/screenservices.h"
#include "ui/pages/shortcutsdlg.h"
#include "ui/widgets/listbox.h"

#include "tests/modules/modulwindow.h"
#include "tests/ui/key_table.h"

#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using modultest::ModulWindow;

// The pages the menus are tried on: the launcher, a page that restricts the
// menu (the calibration page: no profiles, notes, trigger settings or graph
// properties, the signal source shown but not to be chosen) and module
// pages with a shortcut key (a listening page and a single-window page).
enum class PageKind { Launcher, Calibration, Ultrasound, Greasing };

class MainMenu;

// One main-menu action: whether the system menu of the key-legend layouts
// lists it, and what shows that it acted.
struct ActionCase {
    int action;
    bool inSystemMenu;
    // The window the action opens; null when `after` tells.
    std::function<bool(CWnd*)> opens;
    // What the page or the volume holds afterwards.
    std::function<bool(MainMenu&)> after;
};

template <class Window> std::function<bool(CWnd*)> opens()
{
    return [](CWnd* w) { return dynamic_cast<Window*>(w) != nullptr; };
}

// Whether this test's instrument offers the action on the page (the power
// management is loaded, the speed check is on, the touchscreen enabled; no
// camera, remote-control script, help folder or "Windows" account). The
// main menu (`mainMenu`) never lists the brightness action, which only a
// shortcut runs.
bool Offered(int action, PageKind page, bool panel, bool mainMenu)
{
    switch (action) {
    case 5:
        return !mainMenu;
    case 7:
    case 8:
    case 12:
    case 14:
        return page != PageKind::Calibration;
    case 17:
    case 18:
    case 19:
    case 20:
    case 22:
    case 25:
    case 29:
    case 31:
        return false;
    case 21:
        return page == PageKind::Launcher;
    case 28:
        return panel;
    default:
        return action >= 1 && action <= 31;
    }
}

// Whether an offered action can be chosen on the page.
bool Choosable(int action, PageKind page)
{
    return action != 11 || page != PageKind::Calibration;
}

// In whatever modal loop runs: in every main menu that opens, notes its
// cells, makes the wanted action's cell current and presses Enter (Escape
// when there is none); every other window that opens in a modal loop is
// noted and closed (a message box with its text, the shortcut dialog with
// the actions it offers and the slot it edits); a modal page is left by its
// Escape, and the progress dialog of a long process runs to its end.
class ActionDriver
{
  public:
    ActionDriver()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }

    // Before each action.
    void Expect(int action, std::function<bool(CWnd*)> opens)
    {
        target = action;
        wanted_ = std::move(opens);
        seen = false;
        opened.clear();
        boxes.clear();
        shortcutActions.clear();
        shortcutIndex = -2;
        pageStayed = false;
        handled_.clear();
    }

    // The action the next main menu is walked to; -1 backs out of it.
    int target = -1;
    // The cells of the last main menu: (action, selectable).
    std::vector<std::pair<int, bool>> menuCells;
    // A window the action opened was the one wanted.
    bool seen = false;
    std::vector<std::string> opened;
    std::vector<std::wstring> boxes;
    // The shortcut dialog's offered actions and the shortcut it edits.
    std::vector<int> shortcutActions;
    int shortcutIndex = -2;
    // A modal page stayed after its Escape.
    bool pageStayed = false;

  private:
    void Tick()
    {
        CWnd* modal = gui::current_modal_window();
        if (modal == nullptr)
            return;
        if (handled_.count(modal) != 0) {
            // A modal page that its Escape did not leave within a second
            // is left here, and noted.
            if (auto* page = dynamic_cast<Screen*>(modal); page != nullptr && ++pageTicks_ > 200) {
                pageStayed = true;
                pageTicks_ = 0;
                if (!page->Leave())
                    modal->EndModalLoop(IDCANCEL);
            }
            return;
        }
        if (auto* menu = dynamic_cast<MainMenuDialog*>(modal)) {
            handled_.insert(modal);
            menuCells.clear();
            for (int i = 0; i < menu->List().Count(); ++i)
                if (menu->List().GetId(i) != 0)
                    menuCells.emplace_back(menu->List().GetId(i), menu->List().IsSelectable(i));
            if (target > 0 && menu->List().SelectById(target)) {
                uitest::DialogScript::press(VK_RETURN);
            } else {
                uitest::DialogScript::press(VK_ESCAPE);
            }
            return;
        }
        handled_.insert(modal);
        opened.push_back(typeid(*modal).name());
        if (wanted_ && wanted_(modal))
            seen = true;
        if (dynamic_cast<GuiLongProcessDlg*>(modal) != nullptr)
            return;
        if (auto* box = dynamic_cast<CMsgDlg*>(modal))
            boxes.push_back(box->MainText().str());
        if (auto* shortcuts = dynamic_cast<ShortcutsDlg*>(modal)) {
            for (const MainMenuActionEntry& entry : shortcuts->actions)
                shortcutActions.push_back(entry.action);
            shortcutIndex = shortcuts->index;
        }
        if (dynamic_cast<Screen*>(modal) != nullptr) {
            // The panel's Escape leaves a page (the main menu runs pages
            // only in the panel layout).
            pageTicks_ = 0;
            uitest::DialogScript::press(VK_ESCAPE);
            return;
        }
        modal->EndModalLoop(IDCANCEL);
    }

    std::function<bool(CWnd*)> wanted_;
    std::set<CWnd*> handled_;
    int pageTicks_ = 0;
    QTimer timer_;
};

class MainMenu : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        // A backlight: the power management loads (the brightness action).
        const fs::path panel = work_.path() / "backlight" / "panel0";
        fstest::put(panel / "max_brightness", "100\n");
        fstest::put(panel / "brightness", "50\n");
        // The data volume, with an update file for the update list.
        setenv("KR7_DATA_DISC", disc_.path().c_str(), 1);
        discSettings_ = data_disc_settings();
        data_disc_settings().discConfigured = true;
        fstest::put(disc_.path() / "kr7_0001.up2", "update");
        // An analyser project of the instrument in the data folder.
        const fs::path data(sys::wide_to_utf8(k7700::app_paths().data_dir));
        fstest::put(data / "KR7analyser" / "Pump" / "script.kr7", "");
        fstest::put(data / "KR7analyser" / "Pump" / "Data_00001.bin", "measured");
        globals_ = GlobalSettings();
        GlobalSettings().enableSpeedCheck = true;
        GlobalSettings().enableTouchscreen = true;
    }
    void TearDown() override
    {
        ModulWindow::TearDown();
        GlobalSettings() = globals_;
        data_disc_settings() = discSettings_;
        unsetenv("KR7_DATA_DISC");
    }

  public:
    Screen* Shown() { return dialog_->Shown(); }
    fs::path Disc() const { return disc_.path(); }

  protected:
    // Opens the page the test tries.
    Screen* OpenPage(PageKind page)
    {
        if (page == PageKind::Calibration)
            return SwitchTo<Screen>(MODUL_CALIB);
        if (page == PageKind::Ultrasound)
            return SwitchTo<Screen>(MODUL_ULTRASOUND);
        if (page == PageKind::Greasing)
            return SwitchTo<Screen>(MODUL_UNGUO);
        if (dialog_->Page() != nullptr) {
            dialog_->PostMessage(WM_SWITCH_SCREEN, 0, 0);
            gui::PumpMessages(false);
        }
        return dialog_->Page() == nullptr ? dialog_->Launcher() : nullptr;
    }

    // The key that opens the menu of main-menu actions: "Global" (F8) in
    // the key-legend layouts, MENU in the panel layout.
    UINT MenuKey() const
    {
        return uitest::key_showing(panel() ? lang::MenuGlobals::MENU() : lang::Menu::Global(), panel());
    }

    // The menu's actions as the page lists them: (action, can be chosen).
    std::vector<std::pair<int, bool>> Listed(const std::string& pageName)
    {
        if (panel()) {
            driver_.Expect(-1, nullptr);
            Press(MenuKey());
            return driver_.menuCells;
        }
        Press(MenuKey());
        std::vector<std::pair<int, bool>> rows;
        if (MyListBox* menu = Shown()->MenuList()) {
            for (int i = 0; i < menu->Count(); ++i)
                rows.emplace_back(menu->GetId(i), menu->IsSelectable(i));
        }
        SettledScreenshot("main_menu_" + pageName);
        CloseLists();
        return rows;
    }

    // Escape, as the user closes what an action left open (a menu, a list).
    void CloseLists()
    {
        for (int tries = 0; tries < 3; ++tries) {
            Screen* page = Shown();
            if (page == nullptr || (!page->MenuList() && !page->DialogList() && !page->SecondList()))
                return;
            Press(VK_ESCAPE);
        }
    }

    // The menu's key, then the action's row made current and Enter (on the
    // panel the driver does that in the main menu).
    void ChooseInMenu(int action)
    {
        if (panel()) {
            Press(MenuKey());
            return;
        }
        Press(MenuKey());
        MyListBox* menu = Shown()->MenuList();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->SelectById(action));
        Press(VK_RETURN);
    }

    // What the action left to see, as a finding; empty when it acted.
    std::string Acted(const ActionCase& c)
    {
        gui::PumpMessages(false);
        const bool acted = c.opens ? driver_.seen : c.after(*this);
        std::string finding;
        if (!acted) {
            finding = "action " + std::to_string(c.action) + " did nothing it shows; opened:";
            for (const std::string& name : driver_.opened)
                finding += " " + name;
        }
        if (driver_.pageStayed)
            finding += "; action " + std::to_string(c.action) + " opened a page that Escape does not leave";
        // What the action opened closes again by the user's Escape.
        CloseLists();
        if (Screen* page = Shown(); page && (page->MenuList() || page->DialogList() || page->SecondList()))
            finding += "; action " + std::to_string(c.action) + " left a list that Escape does not close";
        return finding;
    }

    ActionDriver driver_;
    kr7test::TempDir disc_;
    DataDiscSettings discSettings_;
    InstrumentGlobals globals_;
};

bool ListOpen(MainMenu& t, int id, bool second)
{
    Screen* page = t.Shown();
    if (page == nullptr)
        return false;
    if (id == 2)
        return page->MenuList() != nullptr && page->MenuList()->GetDlgCtrlID() == id;
    const MySelectDlg* list = second ? page->SecondList() : page->DialogList();
    return list != nullptr && list->GetDlgCtrlID() == id;
}

const std::vector<ActionCase>& Cases()
{
    static const std::vector<ActionCase> cases = {
        {1, true, opens<CGlobalSettingsDialog>(), nullptr},
        {2, true, opens<DisplayDlg>(), nullptr},
        {3, false, opens<KeyboardDlg>(), nullptr},
        {4, false, opens<LanguageDlg>(), nullptr},
        {5, false, opens<MyDialogBrightness>(), nullptr},
        {6, true, opens<CAppearanceDlg>(), nullptr},
        {7, true, nullptr, [](MainMenu& t) { return ListOpen(t, Screen::kProfileList, false); }},
        {8, true, opens<MyDialogNotices>(), nullptr},
        {9, true, opens<CDateTimeDialog>(), nullptr},
        {10, false, opens<ShortcutsDlg>(), nullptr},
        {11, true, nullptr, [](MainMenu& t) { return ListOpen(t, Screen::kSignalSourceList, false); }},
        {12, true, opens<CMeasSettingsDialog>(), nullptr},
        {13, true, opens<RunupGlobalsDlg>(), nullptr},
        {14, true, opens<ParamsNewDlgTemplate<InstrumentGlobalGraphProperties>>(), nullptr},
        {15, true, opens<SpeedCheckParamDlg>(), nullptr},
        {16, false, nullptr, [](MainMenu& t) { return ListOpen(t, 2, false); }},
        {17, false, nullptr, nullptr},
        {18, false, nullptr, nullptr},
        {19, false, nullptr, nullptr},
        {20, false, nullptr, nullptr},
        {21, false, nullptr, [](MainMenu& t) { return ListOpen(t, Screen::kUpdateList, true); }},
        {22, true, nullptr, nullptr},
        // The picture of the page asks for its name on the volume.
        {23, true, opens<CTextEditDlg>(), nullptr},
        {24, true, opens<AboutDlg>(), nullptr},
        {25, false, nullptr, nullptr},
        {26, true, opens<CMsgDlg>(), nullptr},
        {27, false, nullptr,
         [](MainMenu& t) {
             return kr7test::read_bytes(t.Disc() / "KR7analyser" / "Pump" / "Data_00001.bin") == "measured";
         }},
        {28, false, opens<CalculatorMenuDialog>(), nullptr},
        {29, false, nullptr, nullptr},
        {30, false, opens<ScreenModulStethoscope>(), nullptr},
        {31, false, nullptr, nullptr},
    };
    return cases;
}

// The actions a menu should list, in the order of the cases.
std::vector<std::pair<int, bool>> Expected(PageKind page, bool panel)
{
    std::vector<std::pair<int, bool>> out;
    for (const ActionCase& c : Cases())
        if (Offered(c.action, page, panel, true) && (panel || c.inSystemMenu))
            out.emplace_back(c.action, Choosable(c.action, page));
    return out;
}

std::vector<std::pair<int, bool>> Sorted(std::vector<std::pair<int, bool>> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The menu of main-menu actions lists what the page offers, and each
// offered action chosen there acts.
TEST_P(MainMenu, EveryOfferedActionOfTheMenuActsAndNoOtherIsListed)
{
    StartWindow();
    std::vector<std::string> findings;
    for (const PageKind kind : {PageKind::Launcher, PageKind::Calibration}) {
        Screen* page = OpenPage(kind);
        ASSERT_NE(page, nullptr);
        SCOPED_TRACE(sys::wide_to_utf8(page->GetName().str()));
        ASSERT_NE(MenuKey(), 0u) << "no key opens the menu";
        EXPECT_EQ(Sorted(Listed(kind == PageKind::Launcher ? "launcher" : "calibration")),
                  Sorted(Expected(kind, panel())));
        for (const ActionCase& c : Cases()) {
            if (!Offered(c.action, kind, panel(), true) || !Choosable(c.action, kind) ||
                !(panel() || c.inSystemMenu))
                continue;
            SCOPED_TRACE(c.action);
            driver_.Expect(c.action, c.opens);
            ChooseInMenu(c.action);
            const std::string finding = Acted(c);
            if (!finding.empty())
                findings.push_back(finding + " on " + sys::wide_to_utf8(page->GetName().str()));
            ASSERT_EQ(Shown(), page) << "action " << c.action << " left the page";
        }
    }
    EXPECT_EQ(findings, std::vector<std::string>{});
}

// The key of shortcut slot n (from 0) on the page.
int ShortcutKey(PageKind page, int slot)
{
    if (page != PageKind::Launcher)
        return softkey::kF9;
    return slot < 6 ? softkey::kF2 + slot : softkey::kF8 + (slot - 6);
}

// Every shortcut slot of the panel layout: unassigned, its key shows "."
// on the launcher and opens the assignment of that very slot, which offers
// the page's actions; assigned, the key shows its action's text and runs it
// where the page offers the action, and shows nothing where it does not.
TEST_P(MainMenu, EveryShortcutSlotRunsTheActionItShowsAndShowsNoOtherAction)
{
    if (!panel())
        GTEST_SKIP() << "the key-legend layouts have no shortcut keys";
    StartWindow();
    auto& table = GlobalSettings().shortcuts;
    std::vector<std::string> findings;
    const struct {
        PageKind page;
        std::vector<int> slots;
    } pages[] = {{PageKind::Launcher, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                 {PageKind::Ultrasound, {7}},
                 {PageKind::Greasing, {7}}};
    for (const auto& p : pages) {
        Screen* page = OpenPage(p.page);
        ASSERT_NE(page, nullptr);
        SCOPED_TRACE(sys::wide_to_utf8(page->GetName().str()));
        if (p.page == PageKind::Launcher) {
            table.fill(0);
            page->RefreshKeys();
            for (const int slot : p.slots) {
                SCOPED_TRACE(slot);
                const int key = ShortcutKey(p.page, slot);
                EXPECT_EQ(uitest::legend_of_entry(key, true), L".");
                driver_.Expect(0, opens<ShortcutsDlg>());
                Press(SoftKeys::VkOf(key));
                EXPECT_TRUE(driver_.seen);
                EXPECT_EQ(driver_.shortcutIndex, slot);
                std::vector<int> offered;
                for (int a = 0; a < 32; ++a)
                    if (a == 0 || Offered(a, p.page, true, false))
                        offered.push_back(a);
                std::sort(driver_.shortcutActions.begin(), driver_.shortcutActions.end());
                EXPECT_EQ(driver_.shortcutActions, offered);
            }
        }
        // The actions in turn, each on the next slot.
        size_t next = 0;
        for (const ActionCase& c : Cases()) {
            const int slot = p.slots[next++ % p.slots.size()];
            SCOPED_TRACE("action " + std::to_string(c.action) + " on slot " + std::to_string(slot));
            table.fill(0);
            table[static_cast<size_t>(slot)] = static_cast<uint32_t>(c.action);
            page->RefreshKeys();
            const int key = ShortcutKey(p.page, slot);
            if (!Offered(c.action, p.page, true, false)) {
                EXPECT_EQ(uitest::legend_of_entry(key, true), L"") << "an action not offered is shown";
                continue;
            }
            EXPECT_EQ(uitest::legend_of_entry(key, true), MainMenuActionText(c.action).str());
            driver_.Expect(c.action, c.opens);
            Press(SoftKeys::VkOf(key));
            const std::string finding = Acted(c);
            if (!finding.empty())
                findings.push_back(finding + " (slot " + std::to_string(slot) + ")");
            ASSERT_EQ(Shown(), page) << "action " << c.action << " left the page";
        }
    }
    EXPECT_EQ(findings, std::vector<std::string>{});
}

// Export All copies the projects to the data volume; where it cannot, a
// box says why: no volume on a machine that has none configured, or a
// volume whose module folder cannot be made.
TEST_P(MainMenu, ExportAllSaysInABoxWhyItWroteNothing)
{
    if (!panel())
        GTEST_SKIP() << "the key-legend layouts' system menu does not list Export All";
    StartWindow();
    constexpr int kExportAll = 27;

    // A file where the analyser's folder would go.
    fstest::put(Disc() / "KR7analyser", "not a folder");
    driver_.Expect(kExportAll, nullptr);
    Press(MenuKey());
    EXPECT_EQ(driver_.boxes.size(), 1u);
    EXPECT_FALSE(fs::is_directory(Disc() / "KR7analyser"));

    // A desktop without a volume: none named, none configured, none
    // mounted. Its data volume is the data folder, which holds every
    // project already: the box says so and nothing is touched.
    const fs::path project =
        fs::path(sys::wide_to_utf8(k7700::app_paths().data_dir)) / "KR7analyser" / "Plant";
    fstest::put(project / "script", "whole");
    unsetenv("KR7_DATA_DISC");
    data_disc_settings().discConfigured = false;
    const fs::path noVolumes = work_.path() / "volumes";
    fstest::put(noVolumes / "mountinfo", "");
    fs::create_directories(noVolumes / "by-label");
    k7700::VolumeSources none;
    none.mountInfo = (noVolumes / "mountinfo").wstring();
    none.byLabel = (noVolumes / "by-label").wstring();
    k7700::set_volume_sources(none);
    driver_.Expect(kExportAll, nullptr);
    Press(MenuKey());
    EXPECT_EQ(driver_.boxes, std::vector<std::wstring>{L"Every project is already in the data volume"});
    EXPECT_EQ(kr7test::read_bytes(project / "script"), "whole");
    k7700::set_volume_sources(k7700::VolumeSources{});
}

INSTANTIATE_TEST_SUITE_P(Layouts, MainMenu, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace

// The main menu offers a module's actions (the gallery, the cameras) only
// when the launcher offers that module; this program has no page for them.
TEST(MainMenuModules, TheMenuOffersWhatTheLauncherOffers)
{
    InstallModulPages();
    ASSERT_TRUE(page_facts().offersModule);
    EXPECT_TRUE(page_facts().offersModule(MODUL_ANALYZER));
    for (int32_t type : {MODUL_THERMO, MODUL_CAMERA, MODUL_GALERY})
        EXPECT_FALSE(page_facts().offersModule(type)) << type;
    ClearModulPages();
}
