// The find dialogs driven by keys offscreen in both key models: typing the
// beginning of a row, the not-found warning, the arrows, a tap on a row, an
// empty list, and the bearing search over a database file.

#include "ui/dialogs/dlgfind.h"

#include "modules/conditions/bearingdb.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/cellbox.h"

#include "tests/support/fixtures.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::DialogScript;
using uitest::KeyModelTest;

std::function<void()> type(const std::wstring& text)
{
    return [text] {
        for (wchar_t c : text)
            CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
    };
}

// A source list with rows that the dialog offers.
struct Source {
    explicit Source(std::initializer_list<const wchar_t*> rows)
    {
        for (const wchar_t* r : rows)
            list.AddTextRow(CString(r), 0, true);
    }
    MyListBox list;
};

// The bearing search reads the database under a busy note whose end drops
// queued keys and runs posted messages: the script starts once the dialog
// is up.
class ScriptedFindBear : public DlgFindBear
{
  public:
    using DlgFindBear::DlgFindBear;
    DialogScript* script = nullptr;

  protected:
    bool OnInitDialog() override
    {
        const bool focus = DlgFindBear::OnInitDialog();
        if (script)
            script->start();
        return focus;
    }
};

class FindTest : public KeyModelTest
{
  protected:
    // Whether the dialog's current row and warning are as expected.
    static std::function<void()> look(DlgFind& dlg, CString& row, bool& warned)
    {
        return [&dlg, &row, &warned] {
            row = dlg.List().GetCurText();
            warned = dlg.NotFoundLabel().IsWindowVisible() != FALSE;
        };
    }
};

TEST_P(FindTest, TypingJumpsToTheFirstRowThatBeginsWithIt)
{
    Source source{L"AB12", L"AB34X", L"CD1"};
    struct Case {
        const wchar_t* typed;
        const wchar_t* row;
        bool warned;
    };
    for (const Case c :
         {Case{L"AB3", L"AB34X", false}, Case{L"ab3", L"AB34X", false}, Case{L"AB35", L"AB34X", true},
          Case{L"c", L"CD1", false}, Case{L"", L"AB12", false}}) {
        DlgFindFromSelect dlg(&source.list);
        CString row;
        bool warned = false;
        DialogScript script;
        script.then(type(c.typed)).key(VK_SHIFT).then(look(dlg, row, warned)).key(VK_ESCAPE).start();
        EXPECT_EQ(dlg.DoModal(), 2);
        EXPECT_EQ(row, CString(c.row)) << c.typed;
        EXPECT_EQ(warned, c.warned) << c.typed;
    }
}

TEST_P(FindTest, EnterIsRefusedWhileNothingMatchesAndATapStillChooses)
{
    Source source{L"AB12", L"AB34X"};
    {
        DlgFindFromSelect dlg(&source.list);
        bool boxShown = false;
        DialogScript script;
        script.then(type(L"AB35"))
            .key(VK_RETURN)
            .then([&] { boxShown = dynamic_cast<CMsgDlg*>(CWnd::GetFocus()) != nullptr; })
            .key(VK_RETURN) // closes the message box
            .then([&] {
                const_cast<DlgFind&>(static_cast<const DlgFind&>(dlg)).PostMessage(WM_LIST_NOTIFY, 1, 1);
            })
            .start();
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_TRUE(boxShown);
        EXPECT_EQ(dlg.Result(), CString(L"AB34X"));
    }
    {
        DlgFindFromSelect dlg(&source.list);
        DialogScript script;
        script.then(type(L"ab1")).key(VK_RETURN).start();
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_EQ(dlg.Result(), CString(L"AB12"));
    }
}

TEST_P(FindTest, ArrowsClearTheTypedTextAndTheWarning)
{
    Source source{L"AB12", L"AB34X", L"CD1"};
    DlgFindFromSelect dlg(&source.list);
    CString row;
    bool warned = true;
    DialogScript script;
    script.then(type(L"AB35"));
    if (!panel())
        script.key(VK_F10); // the legend's second page, where F3 is the Down arrow
    script.key(panel() ? VK_DOWN : VK_F3).then(look(dlg, row, warned)).key(VK_RETURN).start();
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_FALSE(warned);
    EXPECT_EQ(dlg.Edit().WindowText(), L"");
    EXPECT_EQ(dlg.Result(), CString(L"CD1"));
}

TEST_P(FindTest, AnEmptySourceEndsWithAnEmptyResult)
{
    Source source{};
    DlgFindFromSelect dlg(&source.list);
    DialogScript script;
    script.key(VK_RETURN).start();
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.Result(), CString());
}

TEST_P(FindTest, BearingSearchGivesTheDatabaseRecordOrNoBearing)
{
    kr7test::TempDir dir;
    const std::wstring path = sys::utf8_to_wide((dir / "bdx01.kr7").string());
    k7700::BearingDatabase database;
    database.records.resize(2);
    database.records[0].SetName(L"6205");
    database.records[0].balls = 9;
    database.records[1].SetName(L"6206-2RS");
    database.records[1].balls = 10;
    ASSERT_TRUE(database.Write(path));
    k7700::BearDtbReader reader(path);

    k7700::Bearing current;
    current.data.SetName(L"6206");
    struct Case {
        const wchar_t* typed;
        int source;
        double balls;
    };
    for (const Case c : {Case{L"", k7700::BEARING_DATABASE, 10}, Case{L"6205", k7700::BEARING_DATABASE, 9}}) {
        ScriptedFindBear dlg(current, reader);
        DialogScript script;
        script.then(type(c.typed)).key(VK_RETURN);
        dlg.script = &script;
        ASSERT_EQ(dlg.DoModal(), 1);
        k7700::Bearing chosen;
        dlg.GetResult(chosen);
        EXPECT_EQ(chosen.source, c.source) << c.typed;
        EXPECT_EQ(chosen.data.balls, c.balls) << c.typed;
    }

    // A database that cannot be read: the error box, an empty list, and no
    // bearing for the empty result.
    k7700::BearDtbReader missing(sys::utf8_to_wide((dir / "none.kr7").string()));
    ScriptedFindBear dlg(current, missing);
    CString error;
    DialogScript boxScript;
    boxScript.when([] { return dynamic_cast<CMsgDlg*>(CWnd::GetFocus()) != nullptr; })
        .then([&] { error = dynamic_cast<CMsgDlg*>(CWnd::GetFocus())->MainText(); })
        .key(VK_RETURN)
        .start();
    DialogScript script;
    script.key(VK_RETURN);
    dlg.script = &script;
    ASSERT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(error.Find(L"Bearing database error ("), 0) << error.str();
    k7700::Bearing chosen = current;
    dlg.GetResult(chosen);
    EXPECT_EQ(chosen.source, k7700::BEARING_NONE);
}

INSTANTIATE_TEST_SUITE_P(BothKeyModels, FindTest, testing::Values(1, 2));

} // namespace
