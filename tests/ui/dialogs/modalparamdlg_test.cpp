// The parameter-dialog base driven by keys: choosing a value, the cursor
// kept on the edited row, saving and cancelling, the single-row dialog,
// typed values with their checks, and the row states of a dialog that edits
// several items at once.

#include "ui/dialogs/modalparamdlg.h"

#include "core/base/units.h"
#include "dsp/parameditstates.h"
#include "platform/gui/vkeys.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/softkeys.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::DialogScript;
using uitest::UiEnvironment;

struct Settings {
    uint8_t mode = 0;
    uint32_t lines = 400;
    int32_t gain = 2;
};

// Mode: a choice row (off, on); Lines: a typed row; Gain: choices of one
// byte each for a four-byte field, and "user".
class SettingsDlg : public ModalParamDlg
{
  public:
    Settings copy;
    bool onlyMode = false;

  protected:
    void BuildRows() override
    {
        AddRow(L"Mode", copy.mode ? L"On" : L"Off", 10, &copy.mode, &copy.mode, 1);
        if (onlyMode)
            return;
        AddRow(L"Lines", FormatRowValue(20, UnsignedToText(copy.lines)), 20, &copy.lines, &copy.lines, 4);
        // Shown only while the mode is on, above the gain row.
        if (copy.mode)
            AddRow(L"Extra", L"-", 25, nullptr, nullptr, 0, CString(), CString(), 0, 0);
        AddRow(L"Gain", UnsignedToText(static_cast<uint32_t>(copy.gain)), 30, &copy.gain, &copy.gain, 4);
    }
    void FillChoices(int id) override
    {
        if (id == 10) {
            const uint8_t off = 0, on = 1;
            Submenu()->AddRow(CString(), L"Off", 0, nullptr, &off, 1);
            Submenu()->AddRow(CString(), L"On", 0, nullptr, &on, 1);
        } else if (id == 30) {
            for (uint8_t g : {1, 2, 5})
                Submenu()->AddRow(CString(), UnsignedToText(g), 0, nullptr, &g, 1);
            Submenu()->AddRow(CString(), L"user", 1, nullptr, nullptr, 0);
        }
    }
    bool IsTextRow(int id) override { return id == 20; }
    bool SetTextValue(const CString& text, int id) override
    {
        if (id == 20)
            return StoreUnsignedInRange(copy.lines, L"Lines", text, 0, 600);
        if (id == 30) {
            uint32_t v = 0;
            if (!StoreUnsignedInRange(v, L"Gain", text, 1, 100))
                return false;
            copy.gain = static_cast<int32_t>(v);
        }
        return true;
    }
    void ApplyChoice() override { StoreChoiceValue(); }
};

class ParamDlgTest : public testing::Test
{
  protected:
    void TearDown() override { ParamTextEntry() = nullptr; }
    UiEnvironment env{0};
    SettingsDlg dlg;
    DialogScript script;
    std::function<bool()> ListOpen()
    {
        return [this] { return dlg.Submenu() != nullptr; };
    }
};

TEST_F(ParamDlgTest, AChoiceIsStoredAndLeftSaves)
{
    int chosenAtOpen = -1, rowAfter = -1;
    bool closeInside = true;
    script.then([&] { closeInside = env.main()->IsCloseCommandEnabled(); })
        .key(VK_RIGHT)
        .when(ListOpen())
        .then([&] { chosenAtOpen = dlg.Submenu()->CurIndex(); })
        .key(VK_DOWN)
        .key(VK_RETURN)
        .then([&] { rowAfter = dlg.GetCurId(); })
        .key(VK_LEFT)
        .start();
    EXPECT_TRUE(dlg.DoModal(false));
    EXPECT_EQ(chosenAtOpen, 0);
    EXPECT_EQ(dlg.copy.mode, 1);
    // The cursor stays on the edited row.
    EXPECT_EQ(rowAfter, 10);
    // The program could not be closed while the dialog ran.
    EXPECT_FALSE(closeInside);
    EXPECT_TRUE(env.main()->IsCloseCommandEnabled());
}

// A tap on a row: in a read-only dialog nothing happens (the dialog stays);
// otherwise an open choice list closes first and the row tapped becomes
// the current one.
// A tap on a row: in a read-only dialog nothing happens (the dialog stays);
// otherwise the press closes an open choice list and makes the row tapped
// the current one, and the release opens that row as Enter does.
TEST_F(ParamDlgTest, ATapIsIgnoredReadOnlyAndOtherwiseClosesTheOpenList)
{
    const auto at = [this](int row) {
        const RECT r = dlg.GetCellRect(row);
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    bool open = false;
    dlg.readOnly = 1;
    script
        .then([&] {
            dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(0));
            dlg.SendMessage(WM_LBUTTONUP, 0, at(0));
        })
        .then([&] { open = dlg.IsWindow(); })
        .then([this] { dlg.EndModalLoop(2); })
        .start();
    dlg.DoModal(false);
    EXPECT_TRUE(open) << "a tap on a read-only dialog closed it";

    dlg.readOnly = 0;
    bool listClosed = false, gainListOpened = false;
    int current = -1;
    DialogScript second;
    second.key(VK_RIGHT)
        .when(ListOpen())
        .then([&] { dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(2)); })
        .then([&] {
            listClosed = dlg.Submenu() == nullptr;
            current = dlg.GetCurId();
            dlg.SendMessage(WM_LBUTTONUP, 0, at(2));
        })
        .then([&] { gainListOpened = dlg.Submenu() != nullptr && dlg.Submenu()->Count() == 4; })
        .key(VK_ESCAPE)
        .when([this] { return dlg.Submenu() == nullptr; })
        .key(VK_ESCAPE)
        .start();
    dlg.DoModal(false);
    EXPECT_TRUE(listClosed);
    EXPECT_EQ(current, 30);
    EXPECT_TRUE(gainListOpened);
}

TEST_F(ParamDlgTest, EscapeDiscardsAndTheCursorStaysOnTheEditedRow)
{
    int id = -1;
    script.key(VK_DOWN)
        .key(VK_DOWN)
        .key(VK_RIGHT)
        .when(ListOpen())
        .key(VK_DOWN)
        .key(VK_RETURN)
        .when([&] { return dlg.Submenu() == nullptr; })
        .then([&] { id = dlg.GetCurId(); })
        .key(VK_ESCAPE)
        .start();
    EXPECT_FALSE(dlg.DoModal(true));
    EXPECT_EQ(id, 30);
    // The copy changed; the caller throws it away.
    EXPECT_EQ(dlg.copy.gain, 5);
}

TEST_F(ParamDlgTest, TheListOpensOnTheCurrentValueOrUser)
{
    struct Case {
        int32_t gain;
        int entry;
    };
    for (const Case c : {Case{5, 2}, Case{1, 0}, Case{0x105, 2}, Case{7, 3}}) {
        SCOPED_TRACE(c.gain);
        SettingsDlg d;
        d.copy.gain = c.gain;
        int entry = -1;
        DialogScript s;
        s.key(VK_DOWN)
            .key(VK_DOWN)
            .key(VK_RIGHT)
            .when([&] { return d.Submenu() != nullptr; })
            .then([&] { entry = d.Submenu()->CurIndex(); })
            .key(VK_LEFT)
            .key(VK_ESCAPE)
            .start();
        EXPECT_FALSE(d.DoModal(false));
        // One byte of the four is compared: 0x105 matches 5.
        EXPECT_EQ(entry, c.entry);
    }
}

TEST_F(ParamDlgTest, ASingleRowOpensItsListAtOnce)
{
    struct Case {
        UINT key;
        bool dialogStillRuns;
    };
    // Escape in the list ends the dialog; Left only closes the list.
    for (const Case c : {Case{VK_ESCAPE, false}, Case{VK_LEFT, true}}) {
        SCOPED_TRACE(c.key);
        SettingsDlg d;
        d.onlyMode = true;
        bool openAtStart = false, running = false;
        DialogScript s;
        s.then([&] { openAtStart = d.Submenu() != nullptr; })
            .key(c.key)
            .when([&] { return d.Submenu() == nullptr || !d.ContinueModal(); })
            .then([&] {
                running = d.m_hWnd && d.ContinueModal();
                if (running)
                    d.EndModalLoop(-7);
            })
            .start();
        EXPECT_FALSE(d.DoModal(false));
        EXPECT_TRUE(openAtStart);
        EXPECT_EQ(running, c.dialogStillRuns);
    }
}

// One unit row: m, m/s and m/s² offered by their value bytes, then "user".
class UnitDlg : public ModalParamDlg
{
  public:
    k7700::Unit unit;

  protected:
    void BuildRows() override { AddRow(L"Unit", L"-", 40, &unit, &unit, sizeof(unit)); }
    void FillChoices(int) override
    {
        for (const k7700::Unit& u : {k7700::Unit(k7700::UNIT_M, 0), k7700::Unit(k7700::UNIT_M_S, 0),
                                     k7700::Unit(k7700::UNIT_M_S2, 0)})
            AddChoice<k7700::Unit>(L"unit", u);
        AddUserChoice();
    }
    void SelectCurrentChoice(int) override { SelectUnitChoice(unit); }
};

TEST(ParamDlgUnitChoice, TheListOpensOnTheEntryOfTheUnit)
{
    UiEnvironment env(0);
    k7700::Unit userUnit;
    userUnit.SetUser(L"rpm");
    // A standard unit with leftover name bytes is still that unit.
    k7700::Unit leftovers(k7700::UNIT_M_S2, 0);
    leftovers.name[0] = 'x';
    struct Case {
        const char* name;
        k7700::Unit unit;
        int entry;
    };
    const Case cases[] = {
        {"first entry", k7700::Unit(k7700::UNIT_M, 0), 0},
        {"second entry", k7700::Unit(k7700::UNIT_M_S, 0), 1},
        {"leftover name bytes", leftovers, 2},
        {"user-defined unit", userUnit, 3},
        {"unit not offered", k7700::Unit(k7700::UNIT_IN, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitDlg d;
        d.unit = c.unit;
        int entry = -1;
        DialogScript s;
        // The single row opens its list at once.
        s.when([&] { return d.Submenu() != nullptr; })
            .then([&] { entry = d.Submenu()->CurIndex(); })
            .key(VK_ESCAPE)
            .start();
        EXPECT_FALSE(d.DoModal(false));
        EXPECT_EQ(entry, c.entry);
    }
}

// A list of names from which F3 deletes the highlighted one; the row shows
// how many are left.
class NamesDlg : public ModalParamDlg
{
  public:
    std::vector<CString> names{L"alpha", L"beta", L"gamma"};
    uint32_t chosen = 0;
    int rebuilds = 0;

  protected:
    void BuildRows() override
    {
        ++rebuilds;
        AddRow(L"Names", UnsignedToText(static_cast<uint32_t>(names.size())), 50, &chosen, &chosen, 4);
        AddRow(L"Other", L"-", 60, nullptr, nullptr, 0);
    }
    void FillChoices(int) override
    {
        for (uint32_t i = 0; i < names.size(); ++i)
            AddChoice<uint32_t>(names[i], i);
    }
    void OnSubmenuEvent() override
    {
        names.erase(names.begin() + Submenu()->CurIndex());
        ReopenSubmenu();
    }
};

TEST(ParamDlgReopen, DeletingAnEntryRebuildsTheRowsAndOpensTheListAgain)
{
    UiEnvironment env(0);
    NamesDlg d;
    int rebuildsBefore = 0;
    int entriesAfter = -1, rowAfter = -1;
    CString valueAfter;
    DialogScript s;
    s.key(VK_RIGHT)
        .when([&] { return d.Submenu() != nullptr; })
        .then([&] { rebuildsBefore = d.rebuilds; })
        .key(VK_DOWN)
        .key(VK_F3)
        .when([&] { return d.Submenu() != nullptr && d.Submenu()->Count() == 2; })
        .then([&] {
            entriesAfter = d.Submenu()->Count();
            rowAfter = d.GetCurId();
            valueAfter = d.GetRowValueText(d.CurIndex());
        })
        .key(VK_ESCAPE)
        .key(VK_ESCAPE)
        .start();
    d.DoModal(false);
    EXPECT_EQ(entriesAfter, 2);
    EXPECT_EQ(rowAfter, 50);
    EXPECT_EQ(valueAfter, CString(L"2"));
    EXPECT_GT(d.rebuilds, rebuildsBefore);
    ASSERT_EQ(d.names.size(), 2u);
    EXPECT_EQ(d.names[1], CString(L"gamma"));
}

TEST_F(ParamDlgTest, TypedValuesAreCheckedAndOnlyStoredValuesMarkTheRow)
{
    // Rows 0-39 as over several channels: all agree but row 20.
    ParamEditStates states;
    states.Resize(40);
    for (uint32_t id = 0; id < 40; ++id)
        states.Merge(id, id != 20);
    dlg.editStates = &states;
    std::vector<CString> typed = {L"601", L"abc", L"600"};
    size_t next = 0;
    std::vector<TextEntryRequest> asked;
    ParamTextEntry() = [&](const TextEntryRequest& r, CString& out) {
        asked.push_back(r);
        out = typed[next++];
        return true;
    };
    std::vector<std::wstring> errors;
    CString shownBefore;
    auto closeError = [&] {
        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
        ASSERT_NE(box, nullptr);
        errors.push_back(box->DetailText().str());
        DialogScript::press(VK_RETURN);
    };
    auto editLines = [&] { DialogScript::press(VK_RIGHT); };
    script.key(VK_DOWN)
        .then([&] { shownBefore = dlg.GetRowValueText(1); })
        .then(editLines)
        .when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then(closeError)
        .when([&] { return gui::current_modal_window() == &dlg; })
        .then([&] { EXPECT_TRUE(states.IsDifferent(20)); })
        .then(editLines)
        .when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then(closeError)
        .when([&] { return gui::current_modal_window() == &dlg; })
        .then([&] { EXPECT_TRUE(states.IsDifferent(20)); })
        .then(editLines)
        .key(VK_LEFT)
        .start();
    EXPECT_TRUE(dlg.DoModal(false));
    EXPECT_EQ(shownBefore.str(), L"    ");
    EXPECT_EQ(errors, (std::vector<std::wstring>{L"Lines: must be less than 600", L"Lines: invalid value"}));
    EXPECT_EQ(dlg.copy.lines, 600u);
    EXPECT_TRUE(states.IsEdited(20));
    EXPECT_FALSE(states.IsEdited(19));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].prompt, CString(L"Lines"));
    // A value that differs among the items offers no initial text.
    EXPECT_TRUE(asked[0].initial.IsEmpty());
}

// On the soft-key panel F2 in the choice list saves and closes the dialog:
// an offered entry is taken first; on "user" nothing is typed and the rows'
// values are saved as they stand.
TEST(ParamDlgPanel, F2InTheChoiceListSavesAndCloses)
{
    struct Case {
        int downs; // from the current 2 in the gain list (1, 2, 5, user)
        int32_t gain;
    };
    for (const Case c : {Case{1, 5}, Case{2, 2}}) {
        SCOPED_TRACE(c.downs);
        UiEnvironment env(2);
        SoftKeys::BuildPanel();
        bool editorAsked = false;
        ParamTextEntry() = [&](const TextEntryRequest&, CString&) {
            editorAsked = true;
            return false;
        };
        SettingsDlg d;
        DialogScript s;
        s.key(VK_DOWN).key(VK_DOWN).key(VK_RIGHT).when([&] { return d.Submenu() != nullptr; });
        for (int i = 0; i < c.downs; ++i)
            s.key(VK_DOWN);
        bool stillRunning = false;
        s.key(VK_F2)
            .then([] {}) // the list's notification of F2 runs first
            .then([&] {
                stillRunning = d.m_hWnd && d.ContinueModal();
                if (stillRunning)
                    d.EndModalLoop(-7);
            })
            .start();
        EXPECT_TRUE(d.DoModal(false));
        EXPECT_FALSE(stillRunning);
        EXPECT_EQ(d.copy.gain, c.gain);
        EXPECT_FALSE(editorAsked);
        ParamTextEntry() = nullptr;
        SoftKeys::DestroyPanel();
    }
}

// In the panel layouts a dialog at the left hides the page's row lists while
// it runs and shows them again afterwards; at the right, or in the
// key-legend layouts, they stay in view (disabled while the dialog runs).
TEST(ParamDlgPlacement, ADialogAtTheLeftOfThePanelLayoutHidesThePagesLists)
{
    struct Case {
        int layout;
        bool atRight;
        bool hiddenWhileOpen;
    };
    for (const Case c : {Case{2, false, true}, Case{2, true, false}, Case{0, false, false}}) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " at right " << c.atRight);
        UiEnvironment env(c.layout);
        MyListBox pageList;
        MyListBox::Placement p;
        p.minX = 0;
        p.maxX = 400;
        p.minY = 0;
        p.maxY = 300;
        p.left = 300;
        p.right = 400;
        p.top = 0;
        p.bottom = 100;
        ASSERT_TRUE(pageList.CreateList(p, env.main(), env.main(), 5));
        pageList.AddTextRow(L"Pump", 1, true);
        pageList.ShowWindow(SW_SHOW);
        SettingsDlg d;
        bool visible = true, enabled = true;
        DialogScript s;
        s.then([&] {
             visible = pageList.IsWindowVisible() != FALSE;
             enabled = pageList.IsWindowEnabled() != FALSE;
         })
            .key(VK_ESCAPE)
            .start();
        EXPECT_FALSE(d.DoModal(c.atRight));
        EXPECT_EQ(visible, !c.hiddenWhileOpen);
        if (!c.hiddenWhileOpen)
            EXPECT_FALSE(enabled);
        EXPECT_TRUE(pageList.IsWindowVisible());
        EXPECT_TRUE(pageList.IsWindowEnabled());
    }
}

TEST(StoreUnsignedInRange, LimitsAreIncluded)
{
    UiEnvironment env(0);
    struct Case {
        const wchar_t* text;
        bool stored;
        uint32_t value;
    };
    for (const Case c : {Case{L"0", true, 0}, Case{L"600", true, 600}, Case{L" 12ab", true, 12},
                         Case{L"601", false, 7}, Case{L"x1", false, 7}, Case{L"99999999999", false, 7}}) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text).size());
        uint32_t target = 7;
        DialogScript s;
        s.key(VK_RETURN).start();
        EXPECT_EQ(StoreUnsignedInRange(target, L"Off time", c.text, 0, 600), c.stored);
        EXPECT_EQ(target, c.value);
    }
}

} // namespace
