// The selection dialogs driven by keys offscreen in both key models: the
// rows a range gives, the chosen index, the manual-entry row, cancelling and
// an empty list.

#include "ui/dialogs/dlgselect.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/widgets/listbox.h"

#include "platform/gui/vkeys.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using uitest::DialogScript;
using uitest::KeyModelTest;

// Drives the selection dialog by keys and reads the outcome from two places: DoModal returns 1 for
// a choice and 2 for Escape, and selectedIndex holds the entry row before the loop and the chosen
// row after it. The dialog makes its rows from a range of values and a function that turns one
// value into text. MySelectDlg is tested without a modal loop, by adding rows and reading them
// back.
CString IntText(const int& value)
{
    CString text;
    text.Format(L"%d rpm", value);
    return text;
}

using IntSelect = DlgSelectValue<const int*, CString (*)(const int&)>;

using SelectTest = KeyModelTest;

TEST_P(SelectTest, TheChosenRowIsTheResultAndEscapeKeepsTheEntryIndex)
{
    const int values[] = {750, 1500, 3000};
    struct Case {
        int entry;
        std::vector<UINT> keys;
        int result;
        int index;
    };
    // From entry 0 two Downs reach row 2. In the last case Down has moved the cursor to row 2 as
    // well, but Escape does not take the cursor over, so the index stays 1.
    const Case cases[] = {
        {0, {VK_DOWN, VK_DOWN, VK_RETURN}, 1, 2},
        {1, {VK_UP, VK_RETURN}, 1, 0},
        {2, {VK_RETURN}, 1, 2},
        {7, {VK_RETURN}, 1, 0}, // an entry index outside the rows: the first row
        {1, {VK_DOWN, VK_ESCAPE}, 2, 1},
    };
    for (const Case& c : cases) {
        IntSelect dlg(CString(L"Speed"), values, values + 3, &IntText);
        // Set before DoModal, because it is the row the dialog opens on.
        dlg.selectedIndex = c.entry;
        DialogScript script;
        for (UINT vk : c.keys)
            script.key(vk);
        script.start();
        EXPECT_EQ(dlg.DoModal(), c.result) << c.entry;
        EXPECT_EQ(dlg.selectedIndex, c.index) << c.entry;
    }
}

TEST_P(SelectTest, ManualEntryIsTheLastRowAndAnEmptyListChoosesNothing)
{
    const int values[] = {750, 1500};
    {
        IntSelect dlg(CString(L"Speed"), values, values + 2, &IntText, true);
        std::vector<CString> rows;
        DialogScript script;
        script
            .then([&] {
                for (int i = 0; i < dlg.List().Count(); ++i)
                    rows.push_back(dlg.List().Cell(i)->GetText());
            })
            .key(VK_DOWN)
            .key(VK_DOWN)
            .key(VK_RETURN)
            .start();
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_EQ(rows, (std::vector<CString>{L"750 rpm", L"1500 rpm", L"Manual Entry"}));
        // Two Downs from row 0 pass both values and land on row 2, the manual entry.
        EXPECT_EQ(dlg.selectedIndex, dlg.ManualEntryIndex());
    }
    {
        IntSelect dlg(CString(L"Speed"), values, values, &IntText, true);
        DialogScript script;
        script.key(VK_RETURN).start();
        EXPECT_EQ(dlg.DoModal(), 1);
        // With no values the manual entry is the only row, so its index is 0 and Enter can take
        // it.
        EXPECT_EQ(dlg.selectedIndex, 0);
    }
    {
        // No rows at all: Enter does not end the dialog with a row that does
        // not exist.
        IntSelect dlg(CString(L"Speed"), values, values, &IntText, false);
        dlg.selectedIndex = 3;
        bool open = false;
        DialogScript script;
        // The step after Enter runs while the loop is still going if Enter was refused; Escape is
        // then needed to leave it.
        script.key(VK_RETURN).then([&] { open = dlg.inModalLoop; }).key(VK_ESCAPE).start();
        EXPECT_EQ(dlg.DoModal(), 2);
        EXPECT_TRUE(open);
        // The index comes back as it was set even though no such row exists, so a caller has to
        // look at DoModal's result before using it.
        EXPECT_EQ(dlg.selectedIndex, 3);
    }
}

TEST_P(SelectTest, ALongCaptionWrapsAndTheListStartsBelowIt)
{
    const int values[] = {1, 2, 3};
    std::wstring words;
    for (int i = 0; i < 40; ++i)
        words += L"candidate ";
    RECT shortList{}, longList{};
    for (const bool longCaption : {false, true}) {
        IntSelect dlg(CString(longCaption ? words.c_str() : L"Speed"), values, values + 3, &IntText);
        // Chooses which rectangle the script step fills, so both positions are still there to
        // compare after the dialogs are gone.
        RECT& r = longCaption ? longList : shortList;
        DialogScript script;
        script
            .then([&] {
                dlg.List().GetWindowRect(&r);
                dlg.ScreenToClient(&r);
            })
            .key(VK_ESCAPE)
            .start();
        dlg.DoModal();
    }
    EXPECT_GT(longList.top, shortList.top + 20);
}

INSTANTIATE_TEST_SUITE_P(BothKeyModels, SelectTest, testing::Values(1, 2));

} // namespace

// A list of texts becomes one row each, sorted (case aside) when asked, the
// caller's texts sorted with them; a row added with its texts keeps them.
TEST(MySelectDlgRows, TextsBecomeSortedRowsAndARowKeepsItsTexts)
{
    uitest::UiEnvironment env(0);
    MySelectDlg list;
    std::vector<std::wstring> texts{L"beta", L"Alpha", L"gamma", L"alpha"};
    list.AddRowsFromTexts(texts, true);
    const std::vector<std::wstring> sorted{L"Alpha", L"alpha", L"beta", L"gamma"};
    // The caller's own vector is reordered, not a copy. Alpha and alpha are equal when case is
    // ignored and keep the order they came in.
    EXPECT_EQ(texts, sorted);
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.Row(i)->label.str(), sorted[static_cast<size_t>(i)]);

    std::vector<std::wstring> unsorted{L"b", L"A"};
    list.AddRowsFromTexts(unsorted, false);
    EXPECT_EQ(unsorted, (std::vector<std::wstring>{L"b", L"A"}));
    // Rows are appended: the sorted texts keep rows 0 to 3, b becomes 4 and A 5, which puts Fan at
    // row 6 below.
    EXPECT_EQ(list.Row(4)->label.str(), L"b");

    const CString mark(L"!"), subText(L"14.03.2025"), corner(L"Hz"), suffix(L" (2)");
    list.AddRowFrom(CString(L"Fan"), 7, &mark, &subText, &corner, &suffix);
    const MyListBoxCell* row = list.Row(6);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mark.str(), L"!");
    EXPECT_EQ(row->subText.str(), L"14.03.2025");
    EXPECT_EQ(row->corner.str(), L"Hz");
    EXPECT_EQ(row->labelSuffix.str(), L" (2)");
    EXPECT_TRUE(row->valueText.IsEmpty());
}
