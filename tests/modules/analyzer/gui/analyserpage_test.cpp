// The analyser page in the running instrument window, offscreen, driven by
// keys: opened from the launcher, projects created, walked, renamed, locked,
// copied, deleted, exported to a data-volume folder and imported back, each
// step checked on disc and on screen; the route, run-up and octave modes'
// differences; and the failures a user meets (a full disc, a read-only
// project folder, a damaged project script).
//
// With KR7_SCREENSHOTS=<folder> the journey writes PNGs of the project list
// and the item lists.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/iniconfig.h"
#include "app/modultable.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/datadisc.h"
#include "files/runupglobals.h"
#include "graphs/axis/trendtime.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "online/notesfile.h"
#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd.h"
#include "platform/sys/codepage.h"
#include "text/errortexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/dialogs/blockingwnd.h"
#include "ui/dialogs/longprocessdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/mydialognotes.h"
#include "ui/dialogs/mydialognotices.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/screenlauncher.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/softkeys.h"

#include "tests/modules/analyzer/gui/immutable_folder.h"
#include "tests/modules/analyzer/gui/project_tree.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_control.h"
#include "tests/support/save_faults.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"

#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::wstring ws(const CString& text)
{
    return text.GetString();
}

using analysertest::tree_on_disc;

class AnalyserPage : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        ExitFlags::Reset();
        setenv("KR7_DATA_DISC", disc_.path().c_str(), 1);
        k7700::InitPaths(fstest::W(work_.path()));
        const k7700::AppPaths& paths = k7700::app_paths();
        dataDir_ = fs::path(sys::wide_to_utf8(paths.data_dir));
        fs::create_directories(dataDir_);
        GlobalConfig().SetPaths(paths.settings_file, paths.profiles_dir);
        GlobalSettings().open.clear();
        GlobalSettings().useFlash = true;
        GlobalSettings().exportQuestion = false;
        data_disc_settings().useFlash = true;
        GlobalInstrument().SetBrand(0);
        layoutFile_ = work_.path() / "layout.cfg";
        fstest::put(layoutFile_, "[globals]\r\nfacelift=" + std::to_string(GetParam()) + "\r\n");
        fstest::put(power_.path() / "power_supply" / "AC" / "type", "Mains\n");
        fstest::put(power_.path() / "power_supply" / "AC" / "online", "1\n");
        InstallModulPages();
        MainDialogHost h;
        h.tickCount = [] { return uint64_t{120000}; };
        h.sleep = [](uint32_t) {};
        h.powerRoot = power_.path().string();
        h.batteryLevelsFile = fstest::W(work_.path() / "hw.ini");
        h.msgOk = [](const CString&, const CString&) {};
        h.askYesNo = [](const CString&) { return false; };
        h.discUsedPercent = [] { return 10; };
        h.processorCount = [] { return 8u; };
        h.processDataVolume = [] { return false; };
        h.calibrationDue = [] { return std::wstring(); };
        h.layoutFile = fstest::W(layoutFile_);
        dialog_ = std::make_unique<CKR7Dlg>(h);
        ASSERT_TRUE(dialog_->CreateMain());
        dialog_->ShowWindow(SW_SHOW);
        gui::PumpMessages(false);
    }
    void TearDown() override
    {
        dialog_.reset();
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        btn_windows().DestroyWindows();
        ClearModulPages();
        ExitFlags::Reset();
        GlobalSettings().exportQuestion = true;
        GlobalInstrument().SetBrand(0);
        unsetenv("KR7_DATA_DISC");
    }

    bool panel() const { return GetParam() >= 2; }
    ScreenModulAnalyser* page() const { return dynamic_cast<ScreenModulAnalyser*>(dialog_->Page()); }
    fs::path moduleDir(const char* folder = "KR7analyser") const { return dataDir_ / folder; }

    // A key typed on the keyboard: into the window that has the focus.
    void press(UINT vk)
    {
        CWnd* target = CWnd::GetFocus() ? CWnd::GetFocus() : dialog_.get();
        int qtKey = Qt::Key_unknown;
        switch (vk) {
        case VK_RETURN:
            qtKey = Qt::Key_Return;
            break;
        case VK_ESCAPE:
            qtKey = Qt::Key_Escape;
            break;
        case VK_UP:
            qtKey = Qt::Key_Up;
            break;
        case VK_DOWN:
            qtKey = Qt::Key_Down;
            break;
        case VK_LEFT:
            qtKey = Qt::Key_Left;
            break;
        case VK_RIGHT:
            qtKey = Qt::Key_Right;
            break;
        default:
            qtKey = Qt::Key_F1 + static_cast<int>(vk - VK_F1);
            break;
        }
        wndtest::qt_key(target, true, qtKey);
        wndtest::qt_key(target, false, qtKey);
        gui::PumpMessages(false);
        gui::PumpMessages(false);
    }

    // The launcher's icon of the module gets the focus, then Enter.
    void openFromLauncher(int32_t type)
    {
        auto* launcher = dynamic_cast<ScreenLauncher*>(dialog_->Launcher());
        ASSERT_NE(launcher, nullptr);
        int target = -1;
        for (int32_t t = 1, i = 0; t < kModulCount; ++t)
            if (ModulHasPage(t)) {
                if (t == type)
                    target = i;
                ++i;
            }
        ASSERT_GE(target, 0);
        for (int tries = 0; launcher->FocusedIndex() != target && tries < 40; ++tries)
            press(VK_RIGHT);
        ASSERT_EQ(launcher->FocusedIndex(), target);
        press(VK_RETURN);
        ASSERT_NE(page(), nullptr);
    }

    std::vector<std::wstring> rows() const
    {
        std::vector<std::wstring> out;
        if (MySelectDlg* list = page()->SecondList())
            for (int i = 0; i < list->Count(); ++i)
                out.push_back(list->Cell(i)->GetText().str());
        return out;
    }
    // "text|mark|value" of each row.
    std::vector<std::wstring> rowDetails() const
    {
        std::vector<std::wstring> out;
        if (MySelectDlg* list = page()->SecondList())
            for (int i = 0; i < list->Count(); ++i) {
                const MyListBoxCell* row = list->Row(i);
                out.push_back(ws(row->label) + L"|" + ws(row->mark) + L"|" + ws(row->valueText));
            }
        return out;
    }
    int listId() const { return page()->SecondList() ? page()->SecondList()->GetDlgCtrlID() : 0; }
    std::wstring listTitle() const
    {
        MySelectDlg* list = page()->SecondList();
        return list && list->hint ? ws(*list->hint) : std::wstring();
    }
    std::wstring title() const
    {
        const CString* text = page()->KeyStrip1().GetTextRef(0, CMyStatusBar::kLeft);
        return text ? ws(*text) : std::wstring();
    }
    // The caption of the key that opens the set menu and of the Escape key
    // of the open list, as the legend or the panel shows them.
    std::wstring menuKeyText() const
    {
        if (panel())
            return ws(SoftKeys::GetKeyText(softkey::kF8));
        const SoftKeyEntry& e = NormalKeyLegend().Entry(KeyLegend::kF5Key, 0);
        return ws(e.textRef ? *e.textRef : e.text);
    }
    std::wstring escapeKeyText() const
    {
        MySelectDlg* list = page()->SecondList();
        if (panel())
            return list && list->escapeText ? ws(*list->escapeText) : std::wstring();
        const SoftKeyEntry& e = NormalKeyLegend().Entry(KeyLegend::kEscapeKey, 0);
        return ws(e.textRef ? *e.textRef : e.text);
    }
    void select(const wchar_t* text)
    {
        MySelectDlg* list = page()->SecondList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->SetCurSel(list->FindByText(text), true)) << ws(CString(text));
    }
    // Down to the row by keys.
    void walkTo(const wchar_t* text)
    {
        MySelectDlg* list = page()->SecondList();
        ASSERT_NE(list, nullptr);
        const int target = list->FindByText(text);
        ASSERT_GE(target, 0);
        for (int tries = 0; list->CurIndex() != target && tries < list->Count() + 1; ++tries)
            press(VK_DOWN);
        ASSERT_EQ(list->CurIndex(), target);
    }

    // Opens menu 1 with its key; the rows as (number, enabled).
    std::vector<std::pair<int, bool>> openMenu()
    {
        press(panel() ? SoftKeys::VkOf(softkey::kF8) : VK_F5);
        std::vector<std::pair<int, bool>> out;
        if (MyListBox* menu = page()->MenuList())
            for (int i = 0; i < menu->Count(); ++i)
                out.push_back({menu->GetId(i), menu->IsSelectable(i)});
        return out;
    }
    // Chooses the entry of menu 1 while `script` answers the dialogs it
    // opens; the texts of the message boxes go to boxes_.
    void choose(int value, uitest::DialogScript& script)
    {
        if (page()->MenuList() == nullptr)
            openMenu();
        MyListBox* menu = page()->MenuList();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->SelectById(value)) << value;
        script.start();
        press(VK_RETURN);
        // A waiting step of the script looks again on a timer: run the loop
        // until the script has gone through.
        EXPECT_TRUE(wndtest::pump_until([&] { return script.finished(); }, std::chrono::seconds(20)))
            << "menu entry " << value;
    }
    void choose(int value)
    {
        uitest::DialogScript none;
        choose(value, none);
    }
    // New items of the item list, one after the other, by their names.
    void addItems(std::initializer_list<const wchar_t*> names)
    {
        for (const wchar_t* name : names) {
            uitest::DialogScript script;
            typeName(script, name);
            openMenu();
            choose(ScreenModulAnalyser::kNewItem, script);
        }
    }

    // Script steps: the name entry answered with `name` (empty: cancelled).
    void typeName(uitest::DialogScript& script, const std::wstring& name)
    {
        script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; });
        if (name.empty()) {
            script.key(VK_ESCAPE);
            return;
        }
        script.then([name] {
            for (wchar_t c : name)
                CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
        });
        script.key(VK_RETURN);
    }
    // A message box: its texts recorded, then the key (Enter: Yes or OK).
    void answer(uitest::DialogScript& script, UINT vk = VK_RETURN)
    {
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this] {
                auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                boxes_.push_back(box->MainText().str());
                details_.push_back(box->DetailText().str());
            })
            .key(vk);
    }

    void screenshot(const std::string& name)
    {
        uitest::save_screenshot(gui::compose_window_image(dialog_.get()),
                                "analyser_" + std::to_string(GetParam()) + "_" + name);
    }

    wndtest::ManualTimers timers_;
    kr7test::TempDir work_;
    kr7test::TempDir power_;
    kr7test::TempDir disc_;
    fs::path dataDir_;
    fs::path layoutFile_;
    MainLogCapture log_;
    kr7test::RecordingControl control_;
    CWinApp app_{L"kr7 test"};
    std::unique_ptr<CKR7Dlg> dialog_;
    std::vector<std::wstring> boxes_;
    std::vector<std::wstring> details_; // the boxes' second lines, in step
    std::wstring offered_;
};

TEST_P(AnalyserPage, JourneyThroughTheProjectListAndTheTree)
{
    openFromLauncher(MODUL_ANALYZER);
    ScreenModulAnalyser* p = page();
    EXPECT_EQ(CurrentScreen(), p);
    EXPECT_TRUE(fs::is_directory(moduleDir()));
    EXPECT_EQ(listId(), ScreenModulProject::kProjectList);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(listTitle(), L"Project List");
    EXPECT_EQ(title(), L"");
    EXPECT_EQ(menuKeyText(), L"Set");
    EXPECT_EQ(escapeKeyText(), L"Main\nScreen");

    // An analyser project starts at one of three levels, or as a bump
    // test; with no project only the new ones can be chosen.
    const std::vector<std::pair<int, bool>> emptyMenu = openMenu();
    EXPECT_EQ(emptyMenu, (std::vector<std::pair<int, bool>>{{2, true},
                                                            {3, true},
                                                            {4, true},
                                                            {56, true},
                                                            {5, false},
                                                            {6, false},
                                                            {7, false},
                                                            {8, false},
                                                            {10, false},
                                                            {11, false},
                                                            {15, false}}));
    // A level-2 project, named with the offered name.
    {
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this] {
                offered_ = ws(dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText());
            })
            .key(VK_RETURN);
        choose(ScreenModulAnalyser::kNewLevel2, script);
    }
    EXPECT_EQ(offered_, L"Analyzer01");
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Analyzer01"});
    EXPECT_EQ(rowDetails(), std::vector<std::wstring>{L"Analyzer01||L2"});
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Analyzer01"), std::vector<std::wstring>{L"Analyzer01"});
    // The data disc carries the change mark of the new project.
    EXPECT_TRUE(fs::exists(disc_.path() / "KR7analyser" / "Analyzer01" / "script.kr7"));

    // Enter opens it: an empty machine list.
    press(VK_RETURN);
    EXPECT_EQ(p->GetName(), CString(L"Analyzer01"));
    EXPECT_EQ(listId(), ScreenModulAnalyser::kItemList);
    EXPECT_EQ(listTitle(), L"L1 List");
    EXPECT_EQ(title(), L"Analyzer01");
    EXPECT_EQ(escapeKeyText(), L"Close\nProject");

    // Two machines, the second after the first.
    for (const wchar_t* name : {L"Motor", L"Fan"}) {
        uitest::DialogScript script;
        typeName(script, name);
        openMenu();
        choose(ScreenModulAnalyser::kNewItem, script);
    }
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Motor", L"Fan"}));
    EXPECT_EQ(page()->SecondList()->GetCurText(), CString(L"Fan"));
    // A name the tree refuses (a path separator) asks again; nothing added.
    {
        uitest::DialogScript script;
        typeName(script, L"a/b");
        answer(script);
        typeName(script, L"");
        openMenu();
        choose(ScreenModulAnalyser::kNewItem, script);
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], ErrorCodeText(k7700::kProjectInvalidName).str());
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Analyzer01"),
              (std::vector<std::wstring>{L"Analyzer01", L"  Motor", L"  Fan"}));

    // Down the tree by keys: Motor's empty set list, a point in it.
    walkTo(L"Motor");
    press(VK_RETURN);
    EXPECT_EQ(listTitle(), L"Set List");
    EXPECT_EQ(title(), L"Analyzer01/Motor");
    EXPECT_EQ(escapeKeyText(), L"Back");
    {
        uitest::DialogScript script;
        typeName(script, L"Bearing");
        openMenu();
        choose(ScreenModulAnalyser::kNewItem, script);
    }
    EXPECT_EQ(rowDetails(), std::vector<std::wstring>{L"Bearing||0ch"});
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Analyzer01"),
              (std::vector<std::wstring>{L"Analyzer01", L"  Motor", L"    Bearing", L"  Fan"}));
    screenshot("set_list");
    // The point opens as its set: the graph window, no list.
    press(VK_RETURN);
    EXPECT_EQ(page()->SecondList(), nullptr);
    EXPECT_NE(page()->GraphWnd(), nullptr);
    EXPECT_EQ(title(), L"Analyzer01/Motor/Bearing");
    // Escape goes up one level each time, the left item selected.
    press(VK_ESCAPE);
    EXPECT_EQ(listTitle(), L"Set List");
    EXPECT_EQ(page()->SecondList()->GetCurText(), CString(L"Bearing"));
    press(VK_ESCAPE);
    EXPECT_EQ(listTitle(), L"L1 List");
    EXPECT_EQ(page()->SecondList()->GetCurText(), CString(L"Motor"));
    screenshot("machine_list");

    // Rename and delete a machine.
    walkTo(L"Fan");
    {
        uitest::DialogScript script;
        typeName(script, L"Blower");
        openMenu();
        choose(ScreenModulAnalyser::kItemRename, script);
    }
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Motor", L"Blower"}));
    {
        uitest::DialogScript script;
        answer(script);
        openMenu();
        choose(ScreenModulAnalyser::kItemDelete, script);
    }
    EXPECT_EQ(boxes_.back(), L"Delete Blower?");
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Motor"});
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Analyzer01"),
              (std::vector<std::wstring>{L"Analyzer01", L"  Motor", L"    Bearing"}));

    // Escape at the top closes the project: the list, on its row.
    press(VK_ESCAPE);
    EXPECT_EQ(listId(), ScreenModulProject::kProjectList);
    EXPECT_EQ(p->GetName(), CString());
    EXPECT_EQ(page()->SecondList()->GetCurText(), CString(L"Analyzer01"));
    EXPECT_EQ(title(), L"");
    screenshot("project_list");

    // Rename the project.
    {
        uitest::DialogScript script;
        typeName(script, L"Pump");
        openMenu();
        choose(ScreenModulAnalyser::kProjectRename, script);
    }
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Pump"});
    EXPECT_FALSE(fs::exists(moduleDir() / "Analyzer01"));
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Pump"),
              (std::vector<std::wstring>{L"Analyzer01", L"  Motor", L"    Bearing"}));

    // Lock (offered to the OEM instruments) and unlock.
    GlobalInstrument().SetBrand(2);
    std::vector<std::pair<int, bool>> menu = openMenu();
    EXPECT_NE(std::find(menu.begin(), menu.end(), std::pair<int, bool>{49, true}), menu.end());
    {
        uitest::DialogScript script;
        typeName(script, ScreenModulAnalyser::kLockConfirmation);
        choose(ScreenModulAnalyser::kLock, script);
    }
    EXPECT_TRUE(k7700::ProjectAnalyser::IsLocked(moduleDir().wstring(), L"Pump"));
    EXPECT_EQ(rowDetails(), std::vector<std::wstring>{L"Pump||L2, locked"});
    screenshot("project_list_locked");
    // A locked project can be neither renamed nor deleted; Unlock replaces
    // Lock.
    menu = openMenu();
    for (const auto& [value, enabled] : menu) {
        if (value == 6 || value == 7 || value == 11) {
            EXPECT_FALSE(enabled) << value;
        }
        EXPECT_NE(value, 49);
    }
    {
        uitest::DialogScript script;
        typeName(script, ScreenModulAnalyser::kLockConfirmation);
        choose(ScreenModulAnalyser::kUnlock, script);
    }
    EXPECT_FALSE(k7700::ProjectAnalyser::IsLocked(moduleDir().wstring(), L"Pump"));
    EXPECT_EQ(rowDetails(), std::vector<std::wstring>{L"Pump||L2"});

    // Copy with the offered name, then delete the copy. The entry asks in
    // the words of the copied project's level (an L2).
    std::wstring copyPrompt;
    {
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this, &copyPrompt] {
                auto* entry = dynamic_cast<CTextEditDlg*>(gui::current_modal_window());
                offered_ = ws(entry->GetText());
                CString prompt;
                entry->PromptLabel().GetWindowText(prompt);
                copyPrompt = prompt.str();
            })
            .key(VK_RETURN);
        openMenu();
        choose(ScreenModulAnalyser::kProjectCopy, script);
    }
    EXPECT_EQ(copyPrompt, L"Enter the L2 name.");
    EXPECT_EQ(offered_, L"Pump_copy01");
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Pump", L"Pump_copy01"}));
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Pump_copy01"), tree_on_disc(moduleDir(), L"Pump"));
    select(L"Pump_copy01");
    {
        uitest::DialogScript script;
        answer(script);
        openMenu();
        choose(ScreenModulAnalyser::kProjectDelete, script);
    }
    EXPECT_EQ(boxes_.back(), L"Delete Pump_copy01?");
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Pump"});
    EXPECT_FALSE(fs::exists(moduleDir() / "Pump_copy01"));

    // Export to the data volume: the project without the change mark.
    select(L"Pump");
    openMenu();
    choose(ScreenModulAnalyser::kProjectExport);
    const fs::path onDisc = disc_.path() / "KR7analyser" / "Pump";
    EXPECT_EQ(kr7test::read_bytes(onDisc / "script"), kr7test::read_bytes(moduleDir() / "Pump" / "script"));
    EXPECT_FALSE(fs::exists(onDisc / "script.kr7"));

    // The instrument's copy changes; the PC sends the exported one back
    // ("script.qlx"), and the next opening of the module imports it.
    press(VK_RETURN);
    {
        uitest::DialogScript script;
        typeName(script, L"Gearbox");
        openMenu();
        choose(ScreenModulAnalyser::kNewItem, script);
    }
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Motor", L"Gearbox"}));
    kr7test::write_bytes(onDisc / "script.qlx", "");
    press(panel() ? VK_ESCAPE : VK_F9); // close the project
    EXPECT_EQ(listId(), ScreenModulProject::kProjectList);
    press(VK_ESCAPE); // leave the page
    ASSERT_NE(dialog_->Launcher(), nullptr);
    openFromLauncher(MODUL_ANALYZER);
    EXPECT_FALSE(fs::exists(onDisc / "script.qlx"));
    EXPECT_FALSE(fs::exists(moduleDir() / "Pump" / "script.qlx"));
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Pump"),
              (std::vector<std::wstring>{L"Analyzer01", L"  Motor", L"    Bearing"}));
    EXPECT_EQ(log_.Count("To import: Pump"), 1);
}

// A project of the older format is converted when the user agrees, then
// listed and selected but not opened; choosing it again opens it.
TEST_P(AnalyserPage, AnOlderProjectIsConvertedOnRequestAndOpenedWhenChosenAgain)
{
    fs::create_directories(moduleDir());
    fs::copy(kr7test::fixture("project/old/plant"), moduleDir() / "plant", fs::copy_options::recursive);
    const std::string older = kr7test::read_bytes(moduleDir() / "plant" / "script");
    openFromLauncher(MODUL_ANALYZER);
    const auto enter = [this](UINT answerKey) {
        select(L"plant");
        uitest::DialogScript script;
        answer(script, answerKey);
        script.start();
        press(VK_RETURN);
        EXPECT_TRUE(
            wndtest::pump_until([&] { return script.finished() && gui::current_modal_window() == nullptr; },
                                std::chrono::seconds(20)));
    };
    enter(VK_ESCAPE); // No
    ASSERT_EQ(boxes_, std::vector<std::wstring>{lang::Messages::Convert()});
    EXPECT_FALSE(page()->IsProjectOpen());
    EXPECT_EQ(kr7test::read_bytes(moduleDir() / "plant" / "script"), older);

    enter(VK_RETURN); // Yes
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_FALSE(page()->IsProjectOpen());
    EXPECT_NE(kr7test::read_bytes(moduleDir() / "plant" / "script"), older);
    EXPECT_EQ(listId(), ScreenModulProject::kProjectList);
    EXPECT_EQ(page()->SecondList()->GetCurText(), CString(L"plant"));
    press(VK_RETURN);
    EXPECT_TRUE(page()->IsProjectOpen());
    EXPECT_EQ(boxes_.size(), 2u);
}

// The four modes share the page; each has its folder, titles, words and
// menu.
// Renaming keeps the name of an item the PC database program made and
// writes nothing for an unchanged name; a renamed project's copy on the
// data disc follows it; locking and unlocking run only once the
// confirmation number the prompt shows is typed.
TEST_P(AnalyserPage, RenamingAndLockingChangeOnlyWhatTheUserConfirmed)
{
    openFromLauncher(MODUL_ANALYZER);
    {
        uitest::DialogScript script;
        typeName(script, L"Plant");
        choose(ScreenModulAnalyser::kNewLevel2, script);
    }
    press(VK_RETURN);
    addItems({L"Motor", L"Fan"});
    const std::vector<std::wstring> tree = tree_on_disc(moduleDir(), L"Plant");

    walkTo(L"Fan");
    page()->Model().GetProject()->GetItem(page()->SecondList()->GetCurId())->cell_id = 7;
    std::wstring refusal;
    {
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&refusal] {
                auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                refusal = box->MainText().str() + L"|" + box->DetailText().str();
            })
            .key(VK_RETURN);
        openMenu();
        choose(ScreenModulAnalyser::kItemRename, script);
    }
    EXPECT_EQ(refusal, lang::Messages::CannotRenameItem() + L"|" + lang::Messages::CannotRenameQlxItems());
    // The offered name taken as it stands: no "exists", nothing changed.
    walkTo(L"Motor");
    {
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .key(VK_RETURN);
        openMenu();
        choose(ScreenModulAnalyser::kItemRename, script);
    }
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Motor", L"Fan"}));
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Plant"), tree);

    press(VK_ESCAPE);
    ASSERT_EQ(listId(), ScreenModulProject::kProjectList);
    ASSERT_TRUE(fs::exists(disc_.path() / "KR7analyser" / "Plant"));
    {
        uitest::DialogScript script;
        typeName(script, L"Works");
        openMenu();
        choose(ScreenModulAnalyser::kProjectRename, script);
    }
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Works"});
    EXPECT_TRUE(fs::exists(disc_.path() / "KR7analyser" / "Works"));
    EXPECT_FALSE(fs::exists(disc_.path() / "KR7analyser" / "Plant"));

    GlobalInstrument().SetBrand(2);
    struct Attempt {
        int entry;
        std::wstring typed;
        bool lockedAfter;
    };
    const Attempt attempts[] = {
        {ScreenModulAnalyser::kLock, L"", false},
        {ScreenModulAnalyser::kLock, L"111", false},
        {ScreenModulAnalyser::kLock, ScreenModulAnalyser::kLockConfirmation, true},
        {ScreenModulAnalyser::kUnlock, L"73", true},
        {ScreenModulAnalyser::kUnlock, ScreenModulAnalyser::kLockConfirmation, false},
    };
    for (const Attempt& a : attempts) {
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this] {
                CString prompt;
                dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->PromptLabel().GetWindowText(prompt);
                offered_ = prompt.str();
            });
        typeName(script, a.typed);
        openMenu();
        choose(a.entry, script);
        EXPECT_EQ(offered_, L"Enter " + std::wstring(ScreenModulAnalyser::kLockConfirmation));
        EXPECT_EQ(k7700::ProjectAnalyser::IsLocked(moduleDir().wstring(), L"Works"), a.lockedAfter)
            << a.entry << " " << sys::wide_to_utf8(a.typed);
    }
    EXPECT_TRUE(boxes_.empty());
}

// A renamed machine and point are written to the project's script at once
// and come back under their new names when the project is opened again.
TEST_P(AnalyserPage, RenamedItemsAreKeptInTheProjectFile)
{
    openFromLauncher(MODUL_ANALYZER);
    {
        uitest::DialogScript script;
        typeName(script, L"Plant");
        choose(ScreenModulAnalyser::kNewLevel2, script);
    }
    press(VK_RETURN);
    addItems({L"Motor", L"Fan"});
    walkTo(L"Motor");
    press(VK_RETURN);
    addItems({L"Bearing"});
    const auto rename = [this](const wchar_t* from, const wchar_t* to) {
        walkTo(from);
        uitest::DialogScript script;
        typeName(script, to);
        openMenu();
        choose(ScreenModulAnalyser::kItemRename, script);
    };
    rename(L"Bearing", L"Drive end");
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Drive end"});
    press(VK_ESCAPE);
    rename(L"Motor", L"Main motor");
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Main motor", L"Fan"}));
    const std::vector<std::wstring> renamed{L"Plant", L"  Main motor", L"    Drive end", L"  Fan"};
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Plant"), renamed);

    // Closed and opened again: the names are those of the file.
    press(VK_ESCAPE);
    ASSERT_EQ(listId(), ScreenModulProject::kProjectList);
    press(VK_RETURN);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Main motor", L"Fan"}));
    walkTo(L"Main motor");
    press(VK_RETURN);
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Drive end"});
    EXPECT_EQ(title(), L"Plant/Main motor");
    EXPECT_TRUE(boxes_.empty());
}

// A locked project cannot be written: renaming, deleting, clearing, its
// notes and its exports are not offered, and opening it (which writes)
// is refused with the reason; copying and unlocking stay offered. Nothing
// in its folder changes.
TEST_P(AnalyserPage, ALockedProjectIsNeitherChangedNorOpened)
{
    k7700::k7700_item root;
    k7700::k7700_item::MakeDefaultMeasPlace(root);
    root.SetName("Works", sys::CP_UTF8);
    ASSERT_EQ(k7700::ProjectAnalyser::CreateNew(moduleDir().wstring(), L"Works", root), 0);
    GlobalInstrument().SetBrand(2);
    openFromLauncher(MODUL_ANALYZER);
    {
        uitest::DialogScript script;
        typeName(script, ScreenModulAnalyser::kLockConfirmation);
        openMenu();
        choose(ScreenModulAnalyser::kLock, script);
    }
    ASSERT_TRUE(k7700::ProjectAnalyser::IsLocked(moduleDir().wstring(), L"Works"));
    const std::vector<std::wstring> tree = tree_on_disc(moduleDir(), L"Works");
    screenshot("locked_list");

    const std::vector<std::pair<int, bool>> menu = openMenu();
    const auto offered = [&menu](int value) {
        for (const auto& [v, enabled] : menu)
            if (v == value)
                return enabled ? 1 : 0;
        return -1; // not offered
    };
    struct Entry {
        int value;
        int state; // 1 enabled, 0 disabled, -1 not offered
    };
    for (const Entry& e :
         {Entry{ScreenModulAnalyser::kProjectCopy, 1}, Entry{ScreenModulAnalyser::kProjectRename, 0},
          Entry{ScreenModulAnalyser::kProjectDelete, 0}, Entry{ScreenModulAnalyser::kProjectNotices, 0},
          Entry{ScreenModulAnalyser::kProjectExport, 0}, Entry{ScreenModulAnalyser::kExportToRunup, 0},
          Entry{ScreenModulAnalyser::kUnlock, 1}, Entry{ScreenModulAnalyser::kLock, -1}})
        EXPECT_EQ(offered(e.value), e.state) << e.value;
    press(VK_ESCAPE);
    ASSERT_EQ(page()->MenuList(), nullptr);

    // Enter: the project stays closed and the reason is shown.
    std::wstring refusal;
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&refusal] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            refusal = box->MainText().str() + L"|" + box->DetailText().str();
        })
        .key(VK_RETURN);
    script.start();
    press(VK_RETURN);
    EXPECT_TRUE(wndtest::pump_until([&] { return script.finished(); }, std::chrono::seconds(20)));
    EXPECT_NE(refusal.find(ErrorCodeText(k7700::kProjectLocked).str()), std::wstring::npos)
        << sys::wide_to_utf8(refusal);
    EXPECT_EQ(page()->GetName(), CString());
    EXPECT_EQ(listId(), ScreenModulProject::kProjectList);
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Works"), tree);
    EXPECT_TRUE(k7700::ProjectAnalyser::IsLocked(moduleDir().wstring(), L"Works"));
}

TEST_P(AnalyserPage, EachModuleHasItsFolderTitlesAndMenu)
{
    struct Mode {
        int32_t type;
        const char* folder;
        const wchar_t* listTitle;
        const wchar_t* offered;
        const wchar_t* level1Title; // the list of the new project; empty: its set
        std::vector<int> firstEntries;
        int exportEntry; // 0: none
    };
    const Mode modes[] = {
        {MODUL_ROUTE, "KR7route", L"Route List", L"Route01", L"Machine List", {1, 5}, 0},
        {MODUL_RUNUP, "KR7runup", L"Set List", L"Runup01", L"", {1, 5}, 14},
        {MODUL_OCTAVE, "KR7octave", L"Set List", L"Octave Analysis01", L"", {1, 5}, 0},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.folder);
        openFromLauncher(m.type);
        EXPECT_EQ(listTitle(), m.listTitle);
        EXPECT_TRUE(fs::is_directory(dataDir_ / m.folder));
        const std::vector<std::pair<int, bool>> menu = openMenu();
        ASSERT_GE(menu.size(), 2u);
        EXPECT_EQ(menu[0].first, m.firstEntries[0]);
        EXPECT_EQ(menu[1].first, m.firstEntries[1]);
        const bool hasExport = std::any_of(menu.begin(), menu.end(), [&](const auto& e) {
            return e.first == ScreenModulAnalyser::kExportToAnalyzer ||
                   e.first == ScreenModulAnalyser::kExportToRunup;
        });
        EXPECT_EQ(hasExport, m.exportEntry != 0);
        {
            uitest::DialogScript script;
            script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
                .then([this] {
                    offered_ = ws(dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText());
                })
                .key(VK_RETURN);
            choose(ScreenModulAnalyser::kNew, script);
        }
        EXPECT_EQ(offered_, m.offered);
        // No level word outside the analyser.
        EXPECT_EQ(rowDetails(), std::vector<std::wstring>{std::wstring(m.offered) + L"||" +
                                                          (m.type == MODUL_ROUTE ? L"\u2717" : L"")});
        press(VK_RETURN);
        EXPECT_EQ(listTitle(), m.level1Title);
        // A single-set project opens as its set.
        EXPECT_EQ(page()->GraphWnd() != nullptr, std::wstring(m.level1Title).empty());
        EXPECT_EQ(title(), m.offered);
        screenshot(std::string(m.folder) + "_opened");
        press(VK_ESCAPE); // close the project
        EXPECT_EQ(listId(), ScreenModulProject::kProjectList);
        press(VK_ESCAPE); // leave the page
        ASSERT_NE(dialog_->Launcher(), nullptr);
    }
}

// The run-up's trends count elapsed time while "trend axe" is 0 (relative)
// and show date and time with 1 (real time); the other modules always show
// date and time, whatever the run-up left behind.
TEST_P(AnalyserPage, OnlyTheRunupsTrendsCountElapsedTimeAsTrendAxeSays)
{
    const struct {
        int32_t type;
        int32_t trendAxe;
        bool elapsed;
    } cases[] = {
        {MODUL_RUNUP, 0, true},  {MODUL_ANALYZER, 0, false}, {MODUL_RUNUP, 1, false},  {MODUL_RUNUP, 0, true},
        {MODUL_ROUTE, 0, false}, {MODUL_RUNUP, 0, true},     {MODUL_OCTAVE, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " trend axe " + std::to_string(c.trendAxe));
        GlobalRunupSettings().trendAxe = c.trendAxe;
        openFromLauncher(c.type);
        EXPECT_EQ(TrendTimeState::Instance().elapsedAxis, c.elapsed);
        if (c.type == MODUL_RUNUP) {
            // The run-up settings changed while the page is open show at once.
            GlobalRunupSettings().trendAxe = 1 - c.trendAxe;
            page()->RefreshAll();
            EXPECT_EQ(TrendTimeState::Instance().elapsedAxis, !c.elapsed);
        }
        press(VK_ESCAPE); // leave the page
        ASSERT_NE(dialog_->Launcher(), nullptr);
    }
    GlobalRunupSettings().trendAxe = 0;
}

// The user's order of the project list lives in its order file; new
// projects follow the ordered ones, and "Sort Alphabetically" forgets the
// order.
TEST_P(AnalyserPage, TheProjectListKeepsTheUsersOrderUntilSortedAgain)
{
    for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"}) {
        k7700::k7700_item root;
        root.SetName(sys::wide_to_utf8(name).c_str(), sys::CP_UTF8);
        ASSERT_EQ(k7700::ProjectAnalyser::CreateNew(moduleDir().wstring(), name, root), 0);
    }
    const fs::path order = dataDir_ / "Sort" / "analyzer.txt";
    fs::create_directories(order.parent_path());
    kr7test::write_bytes(order, "Gamma\nAlpha\n");
    openFromLauncher(MODUL_ANALYZER);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Gamma", L"Alpha", L"Beta"}));
    const std::vector<std::pair<int, bool>> menu = openMenu();
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.back(), (std::pair<int, bool>{ScreenModulAnalyser::kSortAlphabetically, true}));
    choose(ScreenModulAnalyser::kSortAlphabetically);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}));
    EXPECT_FALSE(fs::exists(order));
    // Sorted, the entry is not offered; leaving the page writes no order.
    const std::vector<std::pair<int, bool>> sorted = openMenu();
    EXPECT_EQ(
        std::count_if(sorted.begin(), sorted.end(),
                      [](const auto& e) { return e.first == ScreenModulAnalyser::kSortAlphabetically; }),
        0);
    press(VK_ESCAPE); // the menu
    press(VK_ESCAPE); // the page
    ASSERT_NE(dialog_->Launcher(), nullptr);
    EXPECT_FALSE(fs::exists(order));
}

// The project list shows the folders that hold a project: a new one, one
// of the older format, one whose save was cut short after its script went
// aside (only the previous version left, which opening restores). The
// folders the user keeps beside them (a folder with a document, an empty
// one, one named with a line break, a link to a folder outside) are not
// rows, and the listing leaves them as they were.
TEST_P(AnalyserPage, TheProjectListShowsOnlyProjectsAndLeavesTheUsersFoldersAlone)
{
    for (const wchar_t* name : {L"Alpha", L"Rescued"}) {
        k7700::k7700_item root;
        root.SetName(sys::wide_to_utf8(name).c_str(), sys::CP_UTF8);
        ASSERT_EQ(k7700::ProjectAnalyser::CreateNew(moduleDir().wstring(), name, root), 0);
    }
    fs::rename(moduleDir() / "Rescued" / "script", moduleDir() / "Rescued" / "script.backup");
    fs::copy(kr7test::fixture("project/old/plant"), moduleDir() / "plant", fs::copy_options::recursive);
    fstest::put(moduleDir() / "MyNotes" / "thesis.doc", "the user's thesis");
    fs::create_directories(moduleDir() / "Empty");
    fstest::put(moduleDir() / "Line\nBreak" / "notes.txt", "the user's notes");
    kr7test::TempDir outside;
    fstest::put(outside.path() / "photo.jpg", "a photo");
    fs::create_directory_symlink(outside.path(), moduleDir() / "Photos");
    const auto users = [&] {
        std::map<std::string, std::string> all = fstest::tree_of(outside.path());
        for (const char* name : {"MyNotes", "Empty", "Line\nBreak"}) {
            if (fs::is_directory(moduleDir() / name))
                all[std::string(name) + "/"] = "";
            for (const auto& [rel, bytes] : fstest::tree_of(moduleDir() / name))
                all[std::string(name) + "/" + rel] = bytes;
        }
        all["Photos"] = fs::read_symlink(moduleDir() / "Photos").string();
        return all;
    };
    const std::map<std::string, std::string> before = users();
    ASSERT_EQ(before.size(), 7u);

    openFromLauncher(MODUL_ANALYZER);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Alpha", L"plant", L"Rescued"}));
    // The project left with its previous version only opens from it.
    select(L"Rescued");
    uitest::DialogScript script;
    answer(script);
    script.start();
    press(VK_RETURN);
    EXPECT_TRUE(
        wndtest::pump_until([&] { return script.finished() && gui::current_modal_window() == nullptr; },
                            std::chrono::seconds(20)))
        << "the box of the project read from its previous version";
    EXPECT_EQ(boxes_, std::vector<std::wstring>{lang::Messages::LoadingBackup()});
    EXPECT_TRUE(page()->IsProjectOpen());
    EXPECT_TRUE(fs::is_regular_file(moduleDir() / "Rescued" / "script"));
    press(VK_ESCAPE); // close the project
    ASSERT_EQ(listId(), ScreenModulProject::kProjectList);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Alpha", L"plant", L"Rescued"}));
    press(VK_ESCAPE); // leave the page
    EXPECT_EQ(users(), before);
}

// "Export to runup" copies the chosen analyser projects into the run-up
// module as sets without measured data; the analyser keeps its own.
TEST_P(AnalyserPage, ExportToRunupCopiesTheProjectsTree)
{
    k7700::k7700_item root;
    k7700::k7700_item::MakeDefaultMeasPlace(root);
    root.SetName("Bearing", sys::CP_UTF8);
    ASSERT_EQ(k7700::ProjectAnalyser::CreateNew(moduleDir().wstring(), L"Bearing", root), 0);
    openFromLauncher(MODUL_ANALYZER);
    EXPECT_EQ(rowDetails(), std::vector<std::wstring>{L"Bearing||S"});
    // The progress dialog polls its job on its timer, which runs on the
    // test's clock.
    bool shown = false;
    uitest::DialogScript script;
    script.when([this, &shown] {
        if (gui::current_modal_window() == nullptr)
            return shown;
        shown = true;
        timers_.source.advance(100);
        return false;
    });
    openMenu();
    choose(ScreenModulAnalyser::kExportToRunup, script);
    EXPECT_EQ(tree_on_disc(dataDir_ / "KR7runup", L"Bearing"), std::vector<std::wstring>{L"    Bearing"});
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Bearing"), std::vector<std::wstring>{L"    Bearing"});
}

// With the export question on, closing a changed project asks whether to
// copy it to the data volume: No leaves the change mark there, Yes copies
// the project over it.
TEST_P(AnalyserPage, ClosingAChangedProjectAsksForTheExport)
{
    GlobalSettings().exportQuestion = true;
    openFromLauncher(MODUL_ANALYZER);
    {
        uitest::DialogScript script;
        typeName(script, L"Plant");
        openMenu();
        choose(ScreenModulAnalyser::kNewLevel2, script);
    }
    const fs::path onDisc = disc_.path() / "KR7analyser" / "Plant";
    struct Answer {
        UINT key;
        const wchar_t* machine;
        bool marked;
    };
    for (const Answer& a : {Answer{VK_ESCAPE, L"Motor", true}, Answer{VK_RETURN, L"Fan", false}}) {
        press(VK_RETURN); // open
        {
            uitest::DialogScript script;
            typeName(script, a.machine);
            openMenu();
            choose(ScreenModulAnalyser::kNewItem, script);
        }
        boxes_.clear();
        // The question comes after the busy note of the closing, whose
        // message drain a waiting dialog script would keep busy: a timer
        // answers it instead.
        QTimer answering;
        const CMsgDlg* answered = nullptr;
        QObject::connect(&answering, &QTimer::timeout, [this, &answered, &a] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            if (box == nullptr || box == answered)
                return;
            answered = box;
            boxes_.push_back(box->MainText().str());
            uitest::DialogScript::press(a.key);
        });
        answering.start(10);
        press(panel() ? VK_ESCAPE : VK_F9);
        answering.stop();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], L"Export Plant to KR7_DISC?");
        EXPECT_EQ(listId(), ScreenModulProject::kProjectList);
        EXPECT_EQ(fs::exists(onDisc / "script.kr7"), a.marked);
        EXPECT_EQ(fs::exists(onDisc / "script"), !a.marked);
    }
    EXPECT_EQ(tree_on_disc(onDisc.parent_path(), L"Plant"),
              (std::vector<std::wstring>{L"Plant", L"  Motor", L"  Fan"}));
}

// A route exported to the disc loses its not-on-disc mark.
TEST_P(AnalyserPage, ARoutesDiscMarkFollowsTheExport)
{
    ASSERT_EQ(k7700::ProjectAnalyser::CreateNew((dataDir_ / "KR7route").wstring(), L"Line A",
                                                [] {
                                                    k7700::k7700_item root;
                                                    root.SetName("Line A", sys::CP_UTF8);
                                                    return root;
                                                }()),
              0);
    openFromLauncher(MODUL_ROUTE);
    EXPECT_EQ(rowDetails(), std::vector<std::wstring>{L"Line A||\u2717"});
    openMenu();
    choose(ScreenModulAnalyser::kProjectExport);
    EXPECT_EQ(rowDetails(), std::vector<std::wstring>{L"Line A||"});
    EXPECT_TRUE(fs::exists(disc_.path() / "KR7route" / "Line A" / "script"));
}

// At a machine (and at a point) the running speed is typed from menu 1 and
// kept for what is on screen; "Cancel speed" comes with it and clears it.
// The project's top level offers neither.
TEST_P(AnalyserPage, TheRunningSpeedIsEnteredAndCancelledFromMenuOne)
{
    openFromLauncher(MODUL_ANALYZER);
    {
        uitest::DialogScript script;
        typeName(script, L"Plant");
        choose(ScreenModulAnalyser::kNewLevel2, script);
    }
    press(VK_RETURN);
    {
        uitest::DialogScript script;
        typeName(script, L"Motor");
        openMenu();
        choose(ScreenModulAnalyser::kNewItem, script);
    }
    const auto speedEntries = [this] {
        std::vector<std::wstring> out;
        openMenu();
        if (MyListBox* menu = page()->MenuList())
            for (int i = 0; i < menu->Count(); ++i)
                if (menu->GetId(i) == ScreenModulAnalyser::kEnterSpeed ||
                    menu->GetId(i) == ScreenModulAnalyser::kCancelSpeed)
                    out.push_back(ws(menu->Row(i)->label));
        press(VK_ESCAPE);
        return out;
    };
    EXPECT_TRUE(speedEntries().empty());
    walkTo(L"Motor");
    press(VK_RETURN);
    ASSERT_EQ(listTitle(), L"Set List");
    EXPECT_EQ(speedEntries(), std::vector<std::wstring>{L"Enter speed"});

    const std::wstring typed = L"1500";
    {
        uitest::DialogScript script;
        typeName(script, typed);
        openMenu();
        choose(ScreenModulAnalyser::kEnterSpeed, script);
    }
    const k7700::ValueWithUnit entered = page()->Model().GetSpeedInfo().GetEnteredSpeed();
    EXPECT_DOUBLE_EQ(entered.GetValue(), 1500.0);
    EXPECT_TRUE(entered.GetUnit() == SpeedUnit());
    EXPECT_EQ(speedEntries(), (std::vector<std::wstring>{L"Enter speed", L"Cancel speed"}));

    openMenu();
    choose(ScreenModulAnalyser::kCancelSpeed);
    EXPECT_FALSE(page()->Model().GetSpeedInfo().HasEnteredSpeed());
    EXPECT_EQ(speedEntries(), std::vector<std::wstring>{L"Enter speed"});
}

// Notes from menu 1: of the project on the project list, of a machine on
// its list and of the open set's point. Each is written into the project's
// "notices" folder under the item's id; a project's changed notes lead to
// the export question, an item's mark the open project changed.
TEST_P(AnalyserPage, NoticesOfTheProjectAnItemAndTheSetAreWrittenUnderTheirIds)
{
    // The notes dialog on no notes opens the editor: the first factory
    // note is taken, the editor and the notes dialog are left saving.
    const auto addFactoryNote = [this](uitest::DialogScript& script) {
        script.when([] { return dynamic_cast<MyDialogNotices*>(gui::current_modal_window()) != nullptr; });
        if (panel())
            script.key(VK_F2).key(VK_ESCAPE).key(VK_ESCAPE);
        else
            script.key(VK_F5).key(VK_RETURN).key(VK_RETURN);
    };
    const fs::path project = moduleDir() / "Plant";
    const auto fileOf = [&project](int32_t id) {
        return fs::path(sys::wide_to_utf8(k7700::notices_file_in(fstest::W(project / "notices"), id)));
    };
    const auto notesOf = [&fileOf](int32_t id) {
        k7700::NotesReader reader;
        k7700::NoteList notes;
        if (!reader.Read(fstest::W(fileOf(id)), notes))
            return std::vector<std::string>{};
        std::vector<std::string> texts;
        for (const k7700::Note& n : notes)
            texts.push_back(n.text);
        return texts;
    };
    const auto offered = [this](int value) {
        const std::vector<std::pair<int, bool>> menu = openMenu();
        press(VK_ESCAPE);
        for (const auto& entry : menu)
            if (entry.first == value)
                return entry.second ? 1 : 0;
        return -1; // not in the menu
    };

    openFromLauncher(MODUL_ANALYZER);
    EXPECT_EQ(offered(ScreenModulAnalyser::kProjectNotices), 0); // no rows
    {
        uitest::DialogScript script;
        typeName(script, L"Plant");
        choose(ScreenModulAnalyser::kNewLevel2, script);
    }
    k7700::k7700_item root;
    ASSERT_TRUE(k7700::ProjectAnalyser::ReadRootItem(fstest::W(project), root));
    EXPECT_EQ(offered(ScreenModulAnalyser::kProjectNotices), 1);
    {
        // The export question follows the busy note of the list's rebuild,
        // whose message drain a waiting script would keep busy: a timer
        // answers it with No.
        QTimer answering;
        const CMsgDlg* answered = nullptr;
        QObject::connect(&answering, &QTimer::timeout, [this, &answered] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            if (box == nullptr || box == answered)
                return;
            answered = box;
            boxes_.push_back(box->MainText().str());
            uitest::DialogScript::press(VK_ESCAPE);
        });
        answering.start(10);
        uitest::DialogScript script;
        addFactoryNote(script);
        openMenu();
        choose(ScreenModulAnalyser::kProjectNotices, script);
    }
    EXPECT_EQ(notesOf(root.id), std::vector<std::string>{"Machine is not running"});
    EXPECT_EQ(boxes_, std::vector<std::wstring>{L"Export Plant to KR7_DISC?"});
    EXPECT_EQ(listId(), ScreenModulProject::kProjectList);
    EXPECT_EQ(page()->SecondList()->GetCurText(), CString(L"Plant"));

    // The machine list: two machines, the notes of the first.
    press(VK_RETURN);
    addItems({L"Motor", L"Fan"});
    EXPECT_TRUE(page()->SecondList()->Row(0)->labelSuffix.IsEmpty());
    // Opened again: unchanged until the notes change.
    press(panel() ? VK_ESCAPE : VK_F9);
    ASSERT_EQ(listId(), ScreenModulProject::kProjectList);
    press(VK_RETURN);
    walkTo(L"Motor");
    const int32_t motor = page()->SecondList()->GetCurId();
    EXPECT_FALSE(page()->Model().IsProjectChanged());
    openMenu();
    screenshot("item_menu_notices");
    press(VK_ESCAPE);
    {
        uitest::DialogScript script;
        addFactoryNote(script);
        openMenu();
        choose(ScreenModulAnalyser::kItemNotices, script);
    }
    EXPECT_EQ(notesOf(motor), std::vector<std::string>{"Machine is not running"});
    EXPECT_TRUE(page()->Model().IsProjectChanged());
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Motor", L"Fan"}));
    EXPECT_EQ(page()->SecondList()->GetCurText(), CString(L"Motor"));
    // Only the machine with notes carries the notes mark.
    EXPECT_EQ(page()->SecondList()->Row(0)->labelSuffix, CString(L" ") + ScreenModulAnalyser::kNotesMark);
    EXPECT_TRUE(page()->SecondList()->Row(1)->labelSuffix.IsEmpty());
    screenshot("item_list_notes_mark");
    // Leaving the notes unchanged writes nothing.
    {
        const auto written = fs::last_write_time(fileOf(motor));
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<MyDialogNotes*>(gui::current_modal_window()) != nullptr; })
            .key(panel() ? VK_ESCAPE : VK_RETURN);
        openMenu();
        choose(ScreenModulAnalyser::kItemNotices, script);
        EXPECT_EQ(fs::last_write_time(fileOf(motor)), written);
    }
    EXPECT_EQ(notesOf(motor), std::vector<std::string>{"Machine is not running"});

    // The notes of the set's point.
    press(VK_RETURN);
    {
        uitest::DialogScript script;
        typeName(script, L"Bearing");
        openMenu();
        choose(ScreenModulAnalyser::kNewItem, script);
    }
    const int32_t bearing = page()->SecondList()->GetCurId();
    press(VK_RETURN);
    ASSERT_NE(page()->GraphWnd(), nullptr);
    EXPECT_EQ(offered(ScreenModulAnalyser::kSetNotices), 1);
    {
        uitest::DialogScript script;
        addFactoryNote(script);
        openMenu();
        choose(ScreenModulAnalyser::kSetNotices, script);
    }
    EXPECT_EQ(notesOf(bearing), std::vector<std::string>{"Machine is not running"});
    EXPECT_EQ(notesOf(motor), std::vector<std::string>{"Machine is not running"});
}

// The running program asks for a missing disc with the "Disconnect USB
// Cable." box and copies behind the progress dialog: the box stays until the
// disc is there, then the copy runs on the dialog's worker while the page's
// loop goes on, and the dialog closes by itself.
TEST_P(AnalyserPage, ADiscExportWaitsForTheDiscAndCopiesBehindTheProgressDialog)
{
    ASSERT_EQ(k7700::ProjectAnalyser::CreateNew(moduleDir().wstring(), L"Fan",
                                                [] {
                                                    k7700::k7700_item root;
                                                    root.SetName("Fan", sys::CP_UTF8);
                                                    return root;
                                                }()),
              0);
    openFromLauncher(MODUL_ANALYZER);
    // The PC holds the disc now.
    const fs::path later = disc_.path() / "later";
    setenv("KR7_DATA_DISC", later.c_str(), 1);
    std::vector<std::wstring> shown;
    bool progressShown = false;
    bool copiedWhileShown = false;
    const fs::path copied = later / "KR7analyser" / "Fan" / "script";
    {
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<BlockingWnd*>(gui::current_modal_window()) != nullptr; })
            .then([&] {
                shown.push_back(dynamic_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str());
                screenshot("disc_missing");
                fs::create_directories(later);
            })
            .key(VK_RETURN)
            .when([] { return dynamic_cast<GuiLongProcessDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&] {
                progressShown = true;
                screenshot("disc_export_progress");
            })
            .when([&] {
                copiedWhileShown = fs::exists(copied);
                return copiedWhileShown ||
                       dynamic_cast<GuiLongProcessDlg*>(gui::current_modal_window()) == nullptr;
            });
        openMenu();
        choose(ScreenModulAnalyser::kProjectExport, script);
    }
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Disconnect USB Cable."});
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(copiedWhileShown);
    EXPECT_EQ(kr7test::read_bytes(copied), kr7test::read_bytes(moduleDir() / "Fan" / "script"));
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Fan"});
}

// A disc that runs full while the tree is saved: the user is told, the
// script on disc and the list stay as they were.
TEST_P(AnalyserPage, AFullDiscRefusesANewMachineAndLosesNothing)
{
    openFromLauncher(MODUL_ANALYZER);
    {
        uitest::DialogScript script;
        typeName(script, L"Plant");
        openMenu();
        choose(ScreenModulAnalyser::kNewLevel2, script);
    }
    press(VK_RETURN);
    const std::string before = kr7test::read_bytes(moduleDir() / "Plant" / "script");
    {
        kr7test::FullDisc full(0);
        uitest::DialogScript script;
        typeName(script, L"Motor");
        answer(script);
        openMenu();
        choose(ScreenModulAnalyser::kNewItem, script);
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], lang::Messages::CannotAddItem());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(kr7test::read_bytes(moduleDir() / "Plant" / "script"), before);
    // With room again the same name goes in.
    {
        uitest::DialogScript script;
        typeName(script, L"Motor");
        openMenu();
        choose(ScreenModulAnalyser::kNewItem, script);
    }
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Motor"});
    EXPECT_EQ(tree_on_disc(moduleDir(), L"Plant"), (std::vector<std::wstring>{L"Plant", L"  Motor"}));
}

// A write-protected project folder: renaming a machine is refused with the
// reason and undone; a write-protected module folder takes no new project.
TEST_P(AnalyserPage, AReadOnlyFolderRefusesChangesAndKeepsTheTree)
{
    openFromLauncher(MODUL_ANALYZER);
    {
        uitest::DialogScript script;
        typeName(script, L"Plant");
        openMenu();
        choose(ScreenModulAnalyser::kNewLevel2, script);
    }
    press(VK_RETURN);
    {
        uitest::DialogScript script;
        typeName(script, L"Motor");
        openMenu();
        choose(ScreenModulAnalyser::kNewItem, script);
    }
    const std::string before = kr7test::read_bytes(moduleDir() / "Plant" / "script");
    {
        ImmutableFolder protect(moduleDir() / "Plant");
        if (!protect.ok())
            GTEST_SKIP() << "the file system cannot write-protect a folder";
        uitest::DialogScript script;
        typeName(script, L"Drive");
        answer(script);
        openMenu();
        choose(ScreenModulAnalyser::kItemRename, script);
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], lang::Messages::CannotRenameItem());
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Motor"});
    EXPECT_EQ(kr7test::read_bytes(moduleDir() / "Plant" / "script"), before);

    press(VK_ESCAPE);
    ASSERT_EQ(listId(), ScreenModulProject::kProjectList);
    {
        ImmutableFolder protect(moduleDir());
        ASSERT_TRUE(protect.ok());
        uitest::DialogScript script;
        typeName(script, L"Second");
        answer(script);
        typeName(script, L"");
        openMenu();
        choose(ScreenModulAnalyser::kNewSet, script);
    }
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_FALSE(boxes_[1].empty());
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"Plant"});
    EXPECT_FALSE(fs::exists(moduleDir() / "Second"));
}

// A damaged script: a script cut inside its header opens from its backup
// (the page says so and names the damaged one kept beside it, each damage
// under a name of its own); a script of an unknown version is refused with
// its reason and left as it is.
TEST_P(AnalyserPage, ADamagedScriptIsRescuedOrRefusedAndNothingMoreIsLost)
{
    openFromLauncher(MODUL_ANALYZER);
    {
        uitest::DialogScript script;
        typeName(script, L"Plant");
        openMenu();
        choose(ScreenModulAnalyser::kNewLevel2, script);
    }
    press(VK_RETURN);
    addItems({L"Motor", L"Fan"});
    press(VK_ESCAPE);
    ASSERT_EQ(listId(), ScreenModulProject::kProjectList);
    const fs::path folder = moduleDir() / "Plant";
    const std::string good = kr7test::read_bytes(folder / "script");
    ASSERT_GT(good.size(), 20u);

    struct Damage {
        const char* what;
        std::string bytes;
        bool opens;
        std::vector<std::wstring> rows; // the item list, or the project list
        std::wstring box;               // of a project that opens
        const char* keptAs;             // the damaged copy the box names
    };
    const Damage damages[] = {
        // The previous version ("Motor" alone) loads in its place.
        {"cut inside its header",
         good.substr(0, 5),
         true,
         {L"Motor"},
         lang::Messages::LoadingBackup(),
         "script.damaged"},
        // The last item ("Fan") cut short, and no previous version left (the
        // rescue above took it): the items before the cut load, and the page
        // says the script is damaged.
        {"cut inside its last item",
         good.substr(0, good.size() - 3),
         true,
         {L"Motor"},
         lang::InterfaceError::CorruptedData(),
         "script.damaged1"},
        {"unknown version",
         std::string("\x09\0\0\0\0\0\0\0", 8) + good.substr(8),
         false,
         {L"Plant"},
         L"",
         ""},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        boxes_.clear();
        details_.clear();
        kr7test::write_bytes(folder / "script", d.bytes);
        select(L"Plant");
        uitest::DialogScript script;
        answer(script);
        script.start();
        press(VK_RETURN);
        ASSERT_TRUE(script.finished());
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_FALSE(boxes_[0].empty());
        EXPECT_EQ(page()->GetName(), d.opens ? CString(L"Plant") : CString());
        EXPECT_EQ(rows(), d.rows);
        if (d.opens) {
            EXPECT_EQ(boxes_[0], d.box);
            ASSERT_EQ(details_.size(), 1u);
            EXPECT_EQ(fs::path(details_[0]), folder / d.keptAs);
            EXPECT_EQ(kr7test::read_bytes(folder / d.keptAs), d.bytes);
            // The damage kept first stays as it was.
            EXPECT_EQ(kr7test::read_bytes(folder / "script.damaged"), damages[0].bytes);
            press(VK_ESCAPE);
            ASSERT_EQ(listId(), ScreenModulProject::kProjectList);
        } else {
            // Refused: "Cannot open" with the project's name, the reason below.
            EXPECT_EQ(boxes_[0], lang::Messages::CannotOpen() + L" (Plant)");
            ASSERT_EQ(details_.size(), 1u);
            EXPECT_NE(details_[0].find(ErrorCodeText(k7700::kProjectOtherVersion).str()), std::wstring::npos)
                << sys::wide_to_utf8(details_[0]);
            EXPECT_EQ(kr7test::read_bytes(folder / "script"), d.bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserPage, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
