/*
 * Puts a concrete page under the Screen framework, so that tests can steer its decisions and see
 * its calls. Flags set by a test answer the framework's questions, while counters and vectors keep
 * what it called and with which values. Menu 4 choices and list results are noted first and then
 * handed on to Screen, whose own handling still runs. The fixture at the end creates the page on
 * the main window of the base fixture, passes keys to it and removes it before that window goes.
 */
#pragma once
// A page for the tests of the page framework: three pop-up menus with a few
// rows each, a main-key set that can offer key contexts, and a record of
// what reached the page.

#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/screen.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/softkeys.h"

#include "dialog_script.h"

#include <string>
#include <vector>

namespace uitest
{

class TestPage : public Screen
{
  public:
    // One choice as it arrived. For the lists, the first field holds the list's id instead of a
    // menu number.
    struct Chosen {
        int menu, index, value;
        std::wstring text;
    };

    // Destroys the window while this class is still whole, so calls made during the destruction
    // still reach the overrides and their counters. Without a window there is nothing to do.
    ~TestPage() override
    {
        if (m_hWnd)
            DestroyWindow();
    }

    void Initialize() override { ++initialized; }
    void Cleanup(int) override { ++cleanups; }
    CString GetName() override { return L"test"; }
    bool IsMeasuring() override { return measuring; }
    bool CanLeave() override { return canLeave; }
    // Derived from the same flag as IsMeasuring, so the two answers cannot contradict each other.
    bool IsIdle() override { return !measuring; }
    bool IsShortcut11Available() override { return shortcut11; }
    bool IsShortcut21Available() override { return shortcut21; }

    // An open menu takes precedence over a list, and a list over the page's own keys, which depend
    // on the key context.
    void FillKeys() override
    {
        if (MenuList()) {
            SetMenuKeys();
        } else if (DialogList() || SecondList()) {
            SetDialogKeys(false);
        } else if (GetKeyContext() == 0) {
            SoftKeys::SetKeyText(0, L"Start", true, nullptr, &enterKey);
            // The entries are context numbers, not positions: {2, 1} puts "Context 2" on key 1 and
            // "Context 1" on key 2. Each number also indexes contextKeys, so it must be valid
            // there. From the sixth entry on, the menu keys set below overwrite the texts.
            for (size_t i = 0; i < offeredContexts.size(); ++i)
                SoftKeys::SetKeyText(1 + static_cast<int>(i),
                                     L"Context " + std::to_wstring(offeredContexts[i]), true, nullptr,
                                     contextKeys[static_cast<size_t>(offeredContexts[i])].get());
        } else {
            SoftKeys::SetKeyText(0, L"In context " + std::to_wstring(GetKeyContext()), true, nullptr, &f2Key);
        }
        // Also true while a menu is open, so the four menu keys stay beside the menu's own keys
        // and go only when a list is open.
        if (!DialogList() && !SecondList()) {
            SoftKeys::SetKeyText(6, lang::Menu::Sensors(), true, nullptr, &menuKey1);
            SoftKeys::SetKeyText(7, L"Two\nlines", true, nullptr, &menuKey2);
            SoftKeys::SetKeyText(8, L"Menu 3", true, nullptr, &menuKey3);
            SoftKeys::SetKeyText(9, L"Menu", true, nullptr, &menuKey4);
        }
    }
    // The same choice between menu, list and page for the older key legend, which knows no
    // contexts here. The arrow keys get empty texts.
    void FillKeysOld() override
    {
        if (MenuList())
            SetListKeysOld();
        else if (DialogList() || SecondList())
            SetDialogKeysOld();
        else {
            KeyLegend& legend = NormalKeyLegend();
            legend.SetKeyText(KeyLegend::kEnterKey, nullptr, L"Start", 1, 0);
            for (int key :
                 {KeyLegend::kLeftKey, KeyLegend::kRightKey, KeyLegend::kUpKey, KeyLegend::kDownKey})
                legend.SetKeyText(key, nullptr, CString(), 1, 0);
        }
    }
    void UpdateTitle() override
    {
        ++titles;
        KeyStrip1().SetText(title, 0, CMyStatusBar::kLeft);
        ShowListHint();
    }

    void FillMenu1(MyListBox* list) override
    {
        // The slot is the menu number less one.
        ++menuFills[0];
        // Values start at 10 so they differ from the row indexes: Beta has index 1 and value 11,
        // and a mix-up of the two shows in a test.
        for (int i = 0; i < 3; ++i)
            list->AddTextRow(menuRows[i], 10 + i, true);
    }
    void FillMenu2(MyListBox* list) override
    {
        ++menuFills[1];
        list->AddTextRow(L"Only", 20, true);
    }
    void FillMenu4(MyListBox* list) override
    {
        ++menuFills[3];
        list->AddTextRow(L"Settings", 40, true);
    }
    void OnMenu1Item(int index, int value, CString& text) override
    {
        chosen.push_back({1, index, value, text});
    }
    void OnMenu2Item(int index, int value, CString& text) override
    {
        chosen.push_back({2, index, value, text});
    }
    void OnMenu3Item(int index, int value, CString& text) override
    {
        chosen.push_back({3, index, value, text});
    }
    // Unlike the other three menus, the base class also handles the choice and decides the result.
    bool OnMenu4Item(int index, int action, CString& text) override
    {
        chosen.push_back({4, index, action, text});
        return Screen::OnMenu4Item(index, action, text);
    }
    void OnDialogResult(WPARAM code, LPARAM id, int value, int index, CString& text) override
    {
        // Noted before the base class runs, because it receives the text by reference and could
        // change it.
        results.push_back({static_cast<int>(id), index, value, text});
        lastCode = static_cast<int>(code);
        Screen::OnDialogResult(code, id, value, index, text);
    }
    void OnDialog2Result(WPARAM code, LPARAM id, int value, int index, CString& text) override
    {
        // Kept apart from the first list's results, though both share lastCode, which holds the
        // code of whichever came last.
        results2.push_back({static_cast<int>(id), index, value, text});
        lastCode = static_cast<int>(code);
        Screen::OnDialog2Result(code, id, value, index, text);
    }

    bool OnKey(UINT vk) override
    {
        keys.push_back(vk);
        return true;
    }
    bool OnKeyEnter() override
    {
        // Noted in either case; enterResult only sets what the framework is told about the key.
        keys.push_back(VK_RETURN);
        return enterResult;
    }
    bool OnDialogKeyRight() override
    {
        ++dialogRights;
        return true;
    }
    void RefreshAll() override { ++refreshAlls; }
    void RefreshGraph() override { ++graphRefreshes; }

    // A selection list of `rows` rows (ids 1, 2, ...) as the dialog list.
    MySelectDlg* OpenTestList(int rows, int id = 3)
    {
        OpenDialogList(id);
        // Row ids count from 1 and indexes from 0, so "Row 3" has index 2 and id 3.
        for (int i = 0; i < rows; ++i)
            DialogList()->AddRowFrom(L"Row " + std::to_wstring(i + 1), i + 1);
        DialogList()->enterEnabled = 1;
        DialogList()->escapeEnabled = 1;
        // Shown only after the rows and the enabled keys are set.
        ShowOpenList();
        return DialogList();
    }

    int initialized = 0, cleanups = 0, titles = 0, dialogRights = 0, refreshAlls = 0, lastCode = 0;
    int graphRefreshes = 0;
    int menuFills[4] = {};
    bool measuring = false, canLeave = true, enterResult = false, shortcut11 = true, shortcut21 = false;
    // Read when the keys are filled, so a change shows only after the next refresh.
    std::vector<int> offeredContexts;
    std::vector<UINT> keys;
    std::vector<Chosen> chosen, results, results2;
    CString title = L"Test page";
    const wchar_t* menuRows[3] = {L"Alpha", L"Beta", L"Gamma"};
};

// The layout fixture with a test page on the main window.
class PageTest : public KeyModelTest
{
  protected:
    void SetUp() override
    {
        // The base fixture must run first, since it provides the main window the page is created
        // on.
        KeyModelTest::SetUp();
        page = std::make_unique<TestPage>();
        ASSERT_TRUE(page->Create(env_->main()));
        page->RefreshKeys();
        page->UpdateTitle();
    }
    void TearDown() override
    {
        // The page's window stands on the base fixture's main window and has to go before it.
        page.reset();
        KeyModelTest::TearDown();
    }
    // A key as the main dialog passes it on.
    void Press(UINT vk, LPARAM flags = 0)
    {
        page->HandleKey(vk, flags);
        gui::PumpMessages(false);
    }
    // Bit 30 of a key message's lParam, which Windows sets when the key was already down, as for a
    // held key that repeats.
    static constexpr LPARAM kRepeat = 0x40000000;

    std::unique_ptr<TestPage> page;
};

} // namespace uitest
