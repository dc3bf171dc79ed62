// The key tables of the program's pages in the running window, in the three
// layouts: on every page the launcher opens, every key that acts says what
// it does and every legend shown does something when its key is pressed;
// the back key leaves every page, Escape does what the page shows for it.
// On the project lists the list's menu key opens the menu its legend names.
//
// With KR7_SCREENSHOTS=<folder> the tests write PNGs of each state.

#include "engine/sources/boardtable.h"
#include "files/moduleglobals.h"
#include "modules/advbalancer/advprojectmanager.h"
#include "modules/analyzer/recordrundemo.h"
#include "modules/balancer/projectbalancer.h"
#include "modules/calculator/gui/calculatordialog.h"
#include "modules/calculator/gui/unitslayer.h"
#include "modules/owx/owx_project.h"
#include "modules/owx/owxmodel.h"
#include "modules/owx/testprojects.h"
#include "modules/wavanimation/gui/screenmodulwavanimation.h"
#include "modules/wavanimation/gui/wavanimationdialog.h"
#include "text/langtexts.h"
#include "ui/dialogs/menudialog.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenlauncher.h"
#include "ui/pages/screenmodul.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mystatusbar.h"

#include "tests/modules/modulwindow.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/plate_model.h"
#include "tests/ui/key_table.h"
#include "tests/ui/text_check.h"

#include <QImage>
#include <QTimer>

#include <fstream>
#include <functional>

namespace
{

using modultest::ModulWindow;
const std::vector<std::string> kNone;

// Cancels every modal dialog that opens while it lives, as the dialog's
// Cancel would, and counts them: a key that opens a dialog did something.
// `seen` runs on each dialog, drawn, before it is cancelled.
class DialogsCancelled
{
  public:
    explicit DialogsCancelled(std::function<void()> seen = nullptr) : seen_(std::move(seen))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (CWnd* modal = gui::current_modal_window()) {
                if (take && take(modal))
                    return;
                ++opened;
                if (seen_) {
                    gui::PumpMessages(false);
                    seen_();
                }
                modal->EndModalLoop(answer);
            }
        });
        timer_.start();
    }
    int opened = 0;
    // What the dialogs are ended with.
    int answer = IDCANCEL;
    // A dialog for which it answers true is left open for someone else.
    std::function<bool(CWnd*)> take;

  private:
    std::function<void()> seen_;
    QTimer timer_;
};

// What the window shows and the page is doing, to tell whether a key did
// anything.
struct PageView {
    Screen* page = nullptr;
    std::vector<std::wstring> shown;   // per function key, the legend of an enabled key
    std::vector<const void*> pictures; // per function key, its picture
    bool listOpen = false;
    bool measuring = false;
    int context = 0;
    QImage image;

    bool SameAs(const PageView& other, bool byImage) const
    {
        return page == other.page && shown == other.shown && pictures == other.pictures &&
               listOpen == other.listOpen && measuring == other.measuring && context == other.context &&
               (!byImage || image == other.image);
    }
};

class PageKeys : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        // No data volume to import from or export to.
        GlobalSettings().useFlash = false;
        GlobalSettings().exportQuestion = false;
    }

    ScreenLauncher* Launcher() { return dynamic_cast<ScreenLauncher*>(dialog_->Launcher()); }
    // The modules of the launcher's icons, in their order.
    std::vector<int32_t> LauncherModules()
    {
        std::vector<int32_t> types;
        if (ScreenLauncher* launcher = Launcher())
            for (const auto& icon : launcher->Icons())
                types.push_back(icon->GetDlgCtrlID());
        return types;
    }
    // The arrows to the module's icon, then Enter, as a user opens it
    // (`script` runs in the dialogs the page opens on its way); the page
    // opened, or null.
    Screen* OpenFromLauncher(int32_t type, uitest::DialogScript* script = nullptr)
    {
        const std::vector<int32_t> types = LauncherModules();
        const auto at = std::find(types.begin(), types.end(), type);
        if (at == types.end())
            return nullptr;
        const int target = static_cast<int>(at - types.begin());
        for (int steps = 0; Launcher() != nullptr && Launcher()->FocusedIndex() != target && steps < 60;
             ++steps)
            Press(VK_RIGHT);
        if (Launcher() == nullptr || Launcher()->FocusedIndex() != target)
            return nullptr;
        if (script != nullptr)
            script->start();
        Press(VK_RETURN);
        gui::PumpMessages(false);
        return dialog_->Page();
    }
    // The launcher again, whatever the page was doing.
    void BackToLauncher()
    {
        for (int tries = 0; tries < 5 && Launcher() == nullptr; ++tries) {
            Screen* page = dialog_->Page();
            if (page == nullptr)
                break;
            if (page->MenuList() || page->DialogList() || page->SecondList()) {
                page->CloseDialogs();
            } else if (page->IsMeasuring()) {
                if (auto* modul = dynamic_cast<ScreenModul*>(page))
                    modul->StopMeas();
                RunUntil([this] { return dialog_->Page() == nullptr || !dialog_->Page()->IsMeasuring(); });
            } else if (!page->Leave()) {
                dialog_->PostMessage(WM_SWITCH_SCREEN, 0, 0);
            }
            gui::PumpMessages(false);
        }
        ASSERT_NE(Launcher(), nullptr);
    }
    // The legend of a key that is shown enabled (the panel keeps a text
    // and its enabled state until the page binds the key again).
    std::wstring Shown(int key) const
    {
        const bool enabled =
            panel() ? SoftKeys::IsKeyEnabledAt(key) : uitest::entry_of(key, false).enabled != 0;
        return enabled ? uitest::entry_of(key, panel()).DisplayText().str() : std::wstring();
    }
    PageView View()
    {
        PageView v;
        v.page = dialog_->Page();
        for (int k : uitest::function_key_entries(panel())) {
            v.shown.push_back(Shown(k));
            v.pictures.push_back(uitest::entry_of(k, panel()).picture);
        }
        if (v.page != nullptr) {
            v.listOpen = v.page->MenuList() || v.page->DialogList() || v.page->SecondList();
            v.measuring = v.page->IsMeasuring();
            v.context = v.page->GetKeyContext();
        }
        gui::PumpMessages(false);
        v.image = gui::compose_window_image(dialog_.get());
        return v;
    }
    static std::string Named(Screen* page, int32_t type)
    {
        return std::to_string(type) + " " + sys::wide_to_utf8(page->GetName().str());
    }
};

TEST_P(PageKeys, AProjectListsMenuKeyShowsItsLegendAndOpensItsMenu)
{
    StartWindow();
    for (const int32_t type : {MODUL_RECORDER, MODUL_BALANCER, MODUL_OWX, MODUL_WAVANIMATION}) {
        SCOPED_TRACE(type);
        Screen* page = SwitchTo<Screen>(type);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->SecondList() != nullptr || page->DialogList() != nullptr);
        EXPECT_EQ(uitest::silent_keys(panel()), kNone);
        // The list says what it lists.
        std::vector<std::wstring> titles;
        for (int item = 0; item <= page->KeyStrip1().GetLastItem(); ++item)
            if (const CString* text = page->KeyStrip1().GetTextRef(item, CMyStatusBar::kLeft))
                titles.push_back(text->str());
        titles.push_back(page->KeyStrip2().overlayText.str()); // the panel's second strip
        EXPECT_NE(std::find(titles.begin(), titles.end(), lang::MenuProject::ProjectList()), titles.end());
        const UINT menu = uitest::key_showing(lang::Menu::Project(), panel());
        ASSERT_NE(menu, 0u);
        Press(menu);
        ASSERT_NE(page->MenuList(), nullptr);
        EXPECT_GT(page->MenuList()->Count(), 0);
        SettledScreenshot("list_menu_" + std::to_string(type));
        Press(VK_ESCAPE);
        EXPECT_EQ(page->MenuList(), nullptr);
        EXPECT_EQ(uitest::silent_keys(panel()), kNone);
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, 0);
        gui::PumpMessages(false);
    }
}

// The enabled keys of the legend's page (its current one by default) that
// show neither a picture nor a text, by legend index.
std::vector<int> BlankKeys(const KeyLegend& legend, int page = -1)
{
    std::vector<int> blank;
    for (int k = 0; k < KeyLegend::kKeys; ++k) {
        const SoftKeyEntry& e = legend.Entry(k, page < 0 ? legend.currentPage : page);
        if (e.enabled != 0 && (e.picture == nullptr || e.picture->IsEmpty()) && e.DisplayText().IsEmpty())
            blank.push_back(k);
    }
    return blank;
}

// In the key-legend layouts every enabled key of an open list, of its menu
// and of the text entry the menu opens shows what it is: its picture (the
// arrows, "start" on Enter, "stop" on Escape) or its text.
TEST_P(PageKeys, NoEnabledKeyOfAListAMenuOrATextEntryIsBlank)
{
    if (panel())
        GTEST_SKIP() << "the soft-key panel shows no key pictures";
    // The program's own key pictures, as it ships them.
    struct ShippedPictures {
        explicit ShippedPictures(const fs::path& work) : work_(work)
        {
            const fs::path assets =
                fs::path(std::string(KR7_FIXTURES_DIR) + "/../../assets").lexically_normal();
            setenv("KR7_ASSETS", assets.c_str(), 1);
            k7700::InitPaths(fstest::W(work_));
        }
        ~ShippedPictures()
        {
            unsetenv("KR7_ASSETS");
            k7700::InitPaths(fstest::W(work_));
        }
        fs::path work_;
    } shipped(work_.path());
    StartWindow();
    Screen* page = SwitchTo<Screen>(MODUL_RECORDER);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->SecondList() != nullptr || page->DialogList() != nullptr);
    EXPECT_EQ(BlankKeys(NormalKeyLegend()), std::vector<int>{});
    SettledScreenshot("blank_keys_list");

    const UINT menu = uitest::key_showing(lang::Menu::Project(), false);
    ASSERT_NE(menu, 0u);
    Press(menu);
    ASSERT_NE(page->MenuList(), nullptr);
    EXPECT_EQ(BlankKeys(NormalKeyLegend()), std::vector<int>{});
    SettledScreenshot("blank_keys_menu");

    // The menu's first row, "New", asks for the project's name; every page
    // of the entry's legend is looked at.
    std::vector<std::string> findings;
    int entries = 0;
    DialogsCancelled dialogs([&] {
        if (dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) == nullptr)
            return;
        ++entries;
        uitest::save_screenshot(gui::compose_window_image(gui::current_modal_window()),
                                "blank_keys_entry_" + std::to_string(GetParam()));
        const KeyLegend& legend = EditKeyLegend();
        for (int p = 0; p < legend.pageCount; ++p)
            for (int k : BlankKeys(legend, p))
                findings.push_back("page " + std::to_string(p) + ": key " + std::to_string(k) + " is blank");
    });
    ASSERT_EQ(page->MenuList()->CurIndex(), 0);
    Press(VK_RETURN);
    gui::PumpMessages(false);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(findings, std::vector<std::string>{});
}

// Keys whose action leaves nothing to see on the page as it opens, each for
// its reason.
bool ActsUnseen(int32_t type, const std::wstring& legend)
{
    // A list of one page.
    if (legend == lang::Buttons::PageUp() || legend == lang::Buttons::PageDown())
        return true;
    const std::pair<int32_t, std::wstring> kinds[] = {
        {MODUL_STETHOSCOPE, L"AC 1"},                  // the channel that plays already
        {MODUL_MCSA, lang::MCA::Rotor()},              // the view shown already
        {MODUL_MCSA, lang::Graph::Cursor()},           // graphs with no data show no cursor
        {MODUL_ULTRASOUND, lang::Stethoscope::Mute()}, // the test machine has no mixer
    };
    return std::find(std::begin(kinds), std::end(kinds), std::make_pair(type, legend)) != std::end(kinds);
}

// Every page the launcher opens: each key that acts shows what it does,
// each legend shown enabled has its action, and pressing it does something
// a user sees (a dialog, another page, a list, other keys, a measurement
// or a changed picture).
TEST_P(PageKeys, EveryLegendOfEveryPageActsAndEveryActingKeyHasItsLegend)
{
    StartWindow();
    DialogsCancelled dialogs;
    std::vector<std::string> findings;
    const std::vector<int> keys = uitest::function_key_entries(panel());
    for (const int32_t type : LauncherModules()) {
        SCOPED_TRACE(type);
        Screen* page = OpenFromLauncher(type);
        if (page == nullptr) {
            findings.push_back(std::to_string(type) + ": its icon opens no page");
            BackToLauncher();
            continue;
        }
        const std::string name = Named(page, type);
        SettledScreenshot("page_keys_" + std::to_string(type));
        for (int k : keys) {
            const bool acts = uitest::entry_acts(k, panel());
            const std::wstring shown = Shown(k);
            if (acts && !uitest::entry_labelled(k, panel()))
                findings.push_back(name + ": key " + std::to_string(k) + " acts without a legend");
            if (!acts && !shown.empty())
                findings.push_back(name + ": key " + std::to_string(k) + " shows \"" +
                                   sys::wide_to_utf8(shown) + "\" and has no action");
        }
        // Pages that change by themselves (level bars, clocks) are judged
        // without their picture.
        const bool steady = View().image == View().image;
        for (size_t i = 0; i < keys.size(); ++i) {
            const int k = keys[i];
            if (dialog_->Page() == nullptr && OpenFromLauncher(type) == nullptr)
                break;
            const PageView before = View();
            if (before.shown[i].empty() || !uitest::entry_acts(k, panel()))
                continue;
            const int dialogsBefore = dialogs.opened;
            Press(uitest::entry_vk(k, panel()));
            const PageView after = View();
            if (dialogs.opened != dialogsBefore || !before.SameAs(after, steady) ||
                ActsUnseen(type, before.shown[i])) {
                BackToLauncher();
                continue;
            }
            findings.push_back(name + ": \"" + sys::wide_to_utf8(before.shown[i]) + "\" (key " +
                               std::to_string(k) + ") does nothing");
        }
        BackToLauncher();
    }
    EXPECT_EQ(findings, std::vector<std::string>{});
}

// Every page the launcher opens, every state its keys lead to and every
// dialog they open on the way, in each layout, drawn as a user reads it: the
// screenshots' check finds no character that no installed font holds (it
// would show as an empty box) and no axis with fewer than two labels. The
// other legibility findings of these states are written beside the
// pictures; the pages' own tests judge their layout.
TEST_P(PageKeys, EveryPageAndDialogHasAFontForEveryCharacterAndAScaleOnEveryAxis)
{
    fontsAndScalesOnly_ = true;
    StartWindow();
    SettledScreenshot("tour_launcher");
    int32_t current = 0;
    int shown = 0;
    DialogsCancelled dialogs(
        [&] { Screenshot("tour_dialog_" + std::to_string(current) + "_" + std::to_string(shown++)); });
    const std::vector<int> keys = uitest::function_key_entries(panel());
    for (const int32_t type : LauncherModules()) {
        SCOPED_TRACE(type);
        current = type;
        Screen* page = OpenFromLauncher(type);
        ASSERT_NE(page, nullptr);
        SettledScreenshot("tour_page_" + std::to_string(type));
        for (size_t i = 0; i < keys.size(); ++i) {
            const int k = keys[i];
            if (dialog_->Page() == nullptr && OpenFromLauncher(type) == nullptr)
                break;
            if (View().shown[i].empty() || !uitest::entry_acts(k, panel()))
                continue;
            Press(uitest::entry_vk(k, panel()));
            SettledScreenshot("tour_page_" + std::to_string(type) + "_key" + std::to_string(k));
            BackToLauncher();
        }
        BackToLauncher();
    }
}

// The back key leaves every page for the launcher, which gives the page's
// icon the focus again: F9 "Main Screen" in the key-legend layouts, Escape
// in the panel layout; where the panel's Escape has another job (on the
// calibration page it only stops a measurement) Home, which every idle
// page leaves free, goes back.
TEST_P(PageKeys, TheBackKeyLeavesEveryPageForItsIcon)
{
    StartWindow();
    DialogsCancelled dialogs;
    const std::vector<int32_t> escapeStays = {MODUL_CALIB};
    const std::vector<int32_t> types = LauncherModules();
    for (size_t icon = 0; icon < types.size(); ++icon) {
        const int32_t type = types[icon];
        SCOPED_TRACE(type);
        Screen* page = OpenFromLauncher(type);
        ASSERT_NE(page, nullptr);
        const std::string name = Named(page, type);
        if (!panel()) {
            EXPECT_EQ(uitest::legend_of_entry(9, false), lang::Menu::MainScreen());
            Press(VK_F9);
        } else if (std::find(escapeStays.begin(), escapeStays.end(), type) == escapeStays.end()) {
            Press(VK_ESCAPE);
        } else {
            Press(VK_ESCAPE);
            EXPECT_EQ(dialog_->Page(), page) << "Escape left the page";
            EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(softkey::kHome));
            Press(VK_HOME);
        }
        gui::PumpMessages(false);
        ASSERT_NE(Launcher(), nullptr) << "the back key left " << name << " open";
        EXPECT_EQ(Launcher()->FocusedIndex(), static_cast<int>(icon));
    }
}

// The settings forms that pages open first: the rows name the unit of the
// frequencies they show, and each form's title is shown above it.
TEST_P(PageKeys, SettingsFormsShowTheirTitleAndTheirRowsWithUnits)
{
    StartWindow();
    const auto oneLine = [](std::wstring text) {
        std::replace(text.begin(), text.end(), L'\n', L' ');
        return text;
    };
    const struct {
        int32_t type;
        std::wstring title;
        std::vector<std::wstring> rows;
    } cases[] = {
        {MODUL_MEROL, lang::Merol::Settings(), {L"Vel fmin [Hz]", L"Acc fmin [Hz]"}},
        {MODUL_BUMPTEST, lang::BumpTest::BumpTestSettings(), {L"Band fmin [Hz]", L"Range [Hz]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::wstring> rows, titles;
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<ModalParamDlg*>(gui::current_modal_window()) != nullptr; },
                    "the settings form");
        script.then([&] {
            auto* form = dynamic_cast<ModalParamDlg*>(gui::current_modal_window());
            for (int i = 0; i < form->Count(); ++i)
                rows.push_back(form->Row(i)->label.str());
            Screen* page = dialog_->Page();
            for (int item = 0; page != nullptr && item <= page->KeyStrip1().GetLastItem(); ++item)
                if (const CString* text = page->KeyStrip1().GetTextRef(item, CMyStatusBar::kLeft))
                    titles.push_back(oneLine(text->str()));
            if (page != nullptr)
                titles.push_back(oneLine(page->KeyStrip2().overlayText.str()));
            Screenshot("settings_form_" + std::to_string(c.type));
        });
        script.key(VK_ESCAPE);
        ASSERT_NE(OpenFromLauncher(c.type, &script), nullptr);
        EXPECT_TRUE(script.finished());
        EXPECT_NE(std::find(titles.begin(), titles.end(), oneLine(c.title)), titles.end());
        for (const std::wstring& row : c.rows)
            EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << sys::wide_to_utf8(row);
        BackToLauncher();
    }
}

// A settings form opened from its page by its key stands over the page
// without leaving any of the page's texts cut beside it (half a meter's
// scale, the end of "No Data" or of the status line): no text of the
// picture is one that a window over it covers only in part.
TEST_P(PageKeys, ASettingsFormLeavesNoPageTextCutBesideIt)
{
    StartWindow();
    // Each page's settings are its third menu key: F7 on the key legend,
    // F10 on the panel.
    const int settingsKey = panel() ? softkey::kF10 : KeyLegend::kF7Key;
    const struct {
        int32_t type;
    } cases[] = {{MODUL_BUMPTEST}, {MODUL_UNGUO}, {MODUL_CALIB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        {
            // The form the page opens with is closed as it shows.
            DialogsCancelled opening;
            ASSERT_NE(OpenFromLauncher(c.type), nullptr);
            RunUntil([&] { return opening.opened > 0 && gui::current_modal_window() == nullptr; });
        }
        ASSERT_EQ(gui::current_modal_window(), nullptr);
        SettledScreenshot("settings_page_" + std::to_string(c.type));
        ASSERT_TRUE(uitest::entry_acts(settingsKey, panel()));
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<ModalParamDlg*>(gui::current_modal_window()) != nullptr; },
                    "the settings form");
        std::vector<std::string> cut;
        script.then([] {}).then([&] {
            Screenshot("settings_over_page_" + std::to_string(c.type));
            cut = uitest::cut_faults(drawn_.OfWindow(dialog_.get(), true));
            gui::current_modal_window()->EndModalLoop(IDCANCEL);
        });
        script.start();
        Press(uitest::entry_vk(settingsKey, panel()));
        ASSERT_TRUE(RunUntil([&] { return gui::current_modal_window() == nullptr; })) << "the form closed";
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
        BackToLauncher();
    }
}

// Arrows in the open menu until its cursor stands on the entry `id`: Down,
// and Right where Down no longer moves it (the next column).
void WalkMenuTo(uitest::DialogScript& s, int id)
{
    auto last = std::make_shared<int>(-1);
    s.when(
        [id, last] {
            auto* menu = dynamic_cast<MenuDialog*>(gui::current_modal_window());
            if (menu == nullptr)
                return false;
            const int at = menu->List().CurIndex();
            if (menu->List().GetCurId() == id)
                return true;
            uitest::DialogScript::press(at == *last ? VK_RIGHT : VK_DOWN);
            *last = at;
            return false;
        },
        "the menu's cursor on entry " + std::to_string(id));
}

// The calculator by keys alone where the main menu lists it (the panel
// layout; the system menu of the key-legend layouts does not): MENU, the
// arrows to "Calculator", Enter; the arrows to the units converter, Enter;
// a digit starts the "From" value, Enter takes it, and the "To" rows show
// it converted.
TEST_P(PageKeys, TheCalculatorIsReachedAndUsedByKeys)
{
    if (!panel())
        GTEST_SKIP() << "the key-legend layouts' system menu offers no calculator";
    StartWindow();
    ASSERT_NE(OpenFromLauncher(MODUL_STETHOSCOPE), nullptr);
    const UINT menu = uitest::key_showing(lang::MenuGlobals::MENU(), true);
    ASSERT_NE(menu, 0u);
    constexpr int kCalculator = 28, kUnitsConverter = 3;
    std::wstring from, to;
    RunDialog(menu, [&](uitest::DialogScript& s) {
        WalkMenuTo(s, kCalculator);
        s.key(VK_RETURN);
        s.when([] { return dynamic_cast<CalculatorMenuDialog*>(gui::current_modal_window()) != nullptr; },
               "the calculator menu");
        WalkMenuTo(s, kUnitsConverter);
        s.key(VK_RETURN);
        s.when([] { return dynamic_cast<CalculatorDialog*>(gui::current_modal_window()) != nullptr; },
               "the units converter");
        s.key('2');
        s.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; },
               "the number entry");
        s.key('5').key(VK_RETURN);
        s.when([] { return dynamic_cast<CalculatorDialog*>(gui::current_modal_window()) != nullptr; },
               "the units converter again");
        s.then([&] {
            auto* units = dynamic_cast<UnitsLayer*>(
                dynamic_cast<CalculatorDialog*>(gui::current_modal_window())->Layer());
            ASSERT_NE(units, nullptr);
            from = units->FromRow().number.Caption().str();
            to = units->ToRow(0).number.Caption().str();
            Screenshot("calculator_units_by_keys");
        });
        s.key(VK_ESCAPE);
        s.when([] { return dynamic_cast<CalculatorMenuDialog*>(gui::current_modal_window()) != nullptr; },
               "the calculator menu again");
        s.key(VK_ESCAPE);
    });
    EXPECT_EQ(from, L"25");
    EXPECT_FALSE(to.empty());
    EXPECT_NE(to, L"25");
}

// The legend of the keys a user sees that act now: the fifteen side keys of
// the key-legend layouts; on the panel its function keys, and the right
// column (Escape, the arrows, Enter...) only where the layout shows it.
std::vector<std::pair<UINT, std::wstring>> VisibleLegends(bool panel)
{
    std::vector<std::pair<UINT, std::wstring>> out;
    const int last = !panel                                   ? KeyLegend::kUpKey
                     : layout_metrics().rightButtonsWidth > 0 ? softkey::kHome
                                                              : softkey::kF11;
    for (int k = 0; k <= last; ++k)
        if (uitest::entry_acts(k, panel))
            out.emplace_back(uitest::entry_vk(k, panel), uitest::entry_of(k, panel).DisplayText().str());
    return out;
}

// The key whose legend's first line is `word`; 0 when no key a user sees
// offers it.
UINT KeyOffering(const std::wstring& word, bool panel)
{
    for (const auto& [vk, text] : VisibleLegends(panel))
        if (text.substr(0, text.find(L'\n')) == word)
            return vk;
    return 0;
}

std::string LegendsText(bool panel)
{
    std::string out;
    for (const auto& [vk, text] : VisibleLegends(panel)) {
        std::wstring one = text;
        std::replace(one.begin(), one.end(), L'\n', L' ');
        out += " [" + sys::wide_to_utf8(one) + "]";
    }
    return out;
}

enum class Source { Record, Board };

// What the measuring pages open on, as a user has left it: a point of each
// analyser kind measuring the demo record's channels, a project of the
// balancer, the advanced balancer, the deflection shapes and the waveform
// animation.
void MakeProjects()
{
    const k7700::AppPaths& paths = k7700::app_paths();
    const auto folder = [](const std::wstring& path) {
        std::filesystem::create_directories(sys::wide_to_utf8(path));
    };
    for (const std::wstring& analyser :
         {paths.analyser_dir, paths.route_dir, paths.runup_dir, paths.octave_dir}) {
        int32_t point = 0;
        folder(analyser);
        ASSERT_EQ(recordrundemo::MakeProject(analyser, L"RecordRunDemo", point), 0);
    }
    folder(paths.balancer_dir);
    ASSERT_EQ(k7700::ProjectBalancer::CreateProject(paths.balancer_dir, L"Fan", k7700::BalancerRecord{}), 0);
    k7700::ProjectBalancer fan;
    ASSERT_EQ(fan.Load(paths.balancer_dir, L"Fan"), 0);
    ASSERT_TRUE(fan.AppendRun());
    ASSERT_EQ(fan.Save(), 0);
    k7700::AdvBalancerProjectManager advanced(&GlobalSettings().balancer);
    advanced.root = k7700::join_path(paths.data_dir, k7700::AdvBalancerProjectManager::kFolder);
    folder(advanced.root);
    ASSERT_EQ(advanced.CreateProject(L"Rotor"), 0);
    owx::Project scratch;
    k7700::MeasPointSettings point;
    owx::GenerateTestProjects(scratch, k7700::join_path(paths.work_dir, L"KR7owx"), scratch.GetDefinition(),
                              point, [](const std::exception& e) { ADD_FAILURE() << e.what(); });
    // The plate as the model of the first one.
    std::ofstream(sys::wide_to_utf8(k7700::join_path(paths.work_dir, L"KR7owx/Test Aps/mesh")))
        << owx::ModelToJson(kr7test::plate_model()).toStyledString();
    // A beam of two points, each with one direction along z, as the model
    // the waveform animation's project takes.
    owx::Model beam;
    beam.vertices = {{"a", 0, 0, 0}, {"b", 1, 0, 0}};
    beam.edges = {{"a", "b"}};
    beam.directions = {{1, "a", 0.0, 1.5707963267948966}, {2, "b", 0.0, 1.5707963267948966}};
    folder(k7700::GetModelsDir());
    std::ofstream(sys::wide_to_utf8(k7700::join_path(k7700::GetModelsDir(), L"beam.model")))
        << owx::ModelToJson(beam).toStyledString();
    WavAnimationProjects animations;
    animations.root = k7700::join_path(paths.work_dir, ScreenModulWavAnimation::kFolder);
    folder(animations.root);
    ASSERT_EQ(animations.CreateProject(L"Shaft"), 0);
}

// Every page of the launcher that measures, with the demo record (no board:
// the program plays the record of its recorder folder) and with the
// simulated board: before a measurement a key a user sees offers START, and
// pressed it starts the measurement; while it runs a key offers STOP, and
// pressed it ends it. Pages that cannot measure from a record refuse the
// start with a box; pages that do not measure are listed with the reason.
TEST_P(PageKeys, EveryMeasuringPageOffersStartBeforeAndStopDuringAMeasurement)
{
    // The pages' own tests judge the layout of what they draw; here only a
    // character without a font or an axis without a scale fails.
    fontsAndScalesOnly_ = true;
    struct Row {
        int32_t type;
        // Empty: the page measures with this source. Otherwise why it
        // cannot: its START is still offered, but not pressed here.
        const char* notWithRecord;
        const char* notWithBoard;
        // Enter presses that take the page from its opening to what it
        // measures (a project list: the project, the machine, the point).
        int enters;
        // START asks whether the data already there may be overwritten: Yes.
        bool overwrites = false;
        // The list the Enter presses end on is where the page starts: its
        // OK key is START and measures the chosen row (the route's points).
        bool listStarts = false;
    };
    const Row rows[] = {
        {MODUL_ANALYZER, "", "", 3},
        {MODUL_ROUTE, "", "", 2, false, true},
        {MODUL_RUNUP, "", "", 3},
        {MODUL_OCTAVE, "", "", 3},
        {MODUL_BUMPTEST, "", "", 0},
        {MODUL_RECORDER, "the recorder records the board only", "", 1, true},
        {MODUL_STETHOSCOPE, "", "", 0},
        {MODUL_ULTRASOUND, "the ultrasound listens to the board only", "", 0},
        {MODUL_UNGUO, "", "", 0},
        {MODUL_MEROL, "", "", 0},
        {MODUL_MCSA, "", "", 0},
        {MODUL_BALANCER, "", "", 1},
        {MODUL_ADVBALANCER, "", "", 1},
        {MODUL_OWX, "", "", 1},
        {MODUL_WAVANIMATION, "", "", 1},
        {MODUL_CALIB, "calibration measures the board's inputs only", "", 0},
        {MODUL_TESTS, "the self-tests test the board only", "", 0},
    };
    std::vector<std::string> findings;
    for (const Source source : {Source::Record, Source::Board}) {
        const std::string sourceName = source == Source::Record ? "record" : "board";
        std::unique_ptr<BoardSimControl> sim;
        if (source == Source::Board) {
            dialog_.reset();
            modultest::end_window_test();
            program_.reset();
            sim = std::make_unique<BoardSimControl>();
            sim->reset(1);
            sim->setPace(1);
            BoardTable::Clear();
            program_ = std::make_unique<modultest::ProgramStart>(work_.path(), KR7_BOARDSIM_PATH);
        } else {
            const k7700::AppPaths& paths = k7700::app_paths();
            std::filesystem::create_directories(modultest::generator_folder());
            std::filesystem::create_directories(sys::wide_to_utf8(paths.recorder_dir));
            ASSERT_EQ(recordrundemo::MakeRecord(sys::utf8_to_wide(modultest::generator_folder().string()),
                                                paths.recorder_dir, L"RecordRunDemo", 4.0),
                      0);
            ASSERT_NO_FATAL_FAILURE(MakeProjects());
        }
        StartWindow();
        // Current clamps on the motor-current page's channels, as its
        // sensor settings give them.
        for (k7700::Sensor& clamp : GlobalModuleSettings().mca.sensors)
            clamp.unit = k7700::units::A;
        for (const Row& row : rows) {
            const char* reason = source == Source::Record ? row.notWithRecord : row.notWithBoard;
            SCOPED_TRACE(std::to_string(row.type) + " " + sourceName);
            DialogsCancelled dialogs;
            // The new animation project's settings, which come up as it
            // opens: the beam as its model.
            std::unique_ptr<uitest::DialogScript> settings;
            int ticksAfter = 0; // the script's last key is still to come
            dialogs.take = [&settings, &ticksAfter](CWnd* modal) {
                if (dynamic_cast<WavAnimationDialog*>(modal) == nullptr)
                    return false;
                if (!settings) {
                    settings = std::make_unique<uitest::DialogScript>();
                    settings->key(VK_RIGHT);
                    settings->then([] {})
                        .then([] {
                            dynamic_cast<WavAnimationDialog*>(gui::current_modal_window())
                                ->Submenu()
                                ->SetCurSel(0, true);
                        })
                        .key(VK_RETURN);
                    settings->key(VK_LEFT);
                    settings->start();
                }
                // The dialog is the script's until its last key has closed
                // it (given a second); one that stays is cancelled.
                return !settings->finished() || ++ticksAfter < 100;
            };
            Screen* page = OpenFromLauncher(row.type);
            ASSERT_NE(page, nullptr);
            for (int i = 0; i < row.enters; ++i)
                Press(panel() ? SoftKeys::VkOf(softkey::kEnter) : VK_RETURN);
            const std::string name = sourceName + " " + Named(dialog_->Page(), row.type);
            const std::string shot = "startstop_" + sourceName + "_" + std::to_string(row.type);
            SettledScreenshot(shot + "_before");
            // START is offered also where the source cannot be measured:
            // pressed, it says why (the tests of those pages show it).
            UINT start = KeyOffering(lang::Buttons::Start(), panel());
            if (row.listStarts) {
                const MySelectDlg* list = dialog_->Page()->SecondList();
                const bool offered = list != nullptr && list->okText != nullptr &&
                                     list->okText->str() == lang::Buttons::Start();
                start = offered ? (panel() ? SoftKeys::VkOf(softkey::kEnter) : VK_RETURN) : 0;
            }
            if (start == 0)
                findings.push_back(name + ": no START before a measurement:" + LegendsText(panel()));
            if (start == 0 || *reason != '\0') {
                BackToLauncher();
                continue;
            }
            // The key as the main window takes it from the queue, and the
            // keys that leaves before the window handles what the
            // measurement posts (a record plays through at once).
            const size_t logBefore = log_.Text().size();
            MSG down{};
            down.message = WM_KEYDOWN;
            down.wParam = start;
            if (row.overwrites)
                dialogs.answer = msgbtn::Yes;
            dialog_->PreTranslateMessage(&down);
            // The list's choice reaches the page as a message of its own.
            // The messages are taken one at a time until the page measures:
            // a whole pass of the loop could also run the measurement,
            // which a record plays through at once, to its end.
            if (row.listStarts) {
                MSG queued{};
                while ((dialog_->Page() == nullptr || !dialog_->Page()->IsMeasuring()) &&
                       PeekMessage(&queued, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&queued);
                    DispatchMessage(&queued);
                }
            }
            dialogs.answer = IDCANCEL;
            Screen* measuring = dialog_->Page();
            if (measuring == nullptr || !measuring->IsMeasuring()) {
                // What the main log says since the key: a refusal, or a
                // measurement that has ended already.
                const std::string said = log_.Text().substr(logBefore);
                findings.push_back(name + ": START did not start a measurement; the log since:\n" +
                                   said.substr(said.size() > 1500 ? said.size() - 1500 : 0));
            } else {
                const UINT stop = KeyOffering(lang::Buttons::Stop(), panel());
                if (KeyOffering(lang::Buttons::Start(), panel()) != 0)
                    findings.push_back(name +
                                       ": START still offered during a measurement:" + LegendsText(panel()));
                // The picture once the window has drawn what the key left (a
                // record may have played through by then); with the board,
                // with the device's box while it starts up, when it shows one.
                if (source == Source::Board)
                    wndtest::pump_until(
                        [this] {
                            const MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
                            return dialog_->Page() == nullptr || !dialog_->Page()->IsMeasuring() ||
                                   (gui != nullptr && std::find(gui->Visible().begin(), gui->Visible().end(),
                                                                true) != gui->Visible().end());
                        },
                        std::chrono::seconds(2));
                gui::PumpMessages(false);
                const bool still = dialog_->Page() != nullptr && dialog_->Page()->IsMeasuring();
                Screenshot(shot + (still ? "_during" : "_ended"));
                if (stop == 0) {
                    findings.push_back(name + ": no STOP during a measurement:" + LegendsText(panel()));
                } else if (still) {
                    Press(stop);
                    if (!RunUntil(
                            [this] { return dialog_->Page() == nullptr || !dialog_->Page()->IsMeasuring(); }))
                        findings.push_back(name + ": STOP did not end the measurement");
                }
            }
            BackToLauncher();
        }
    }
    EXPECT_EQ(findings, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Layouts, PageKeys, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
