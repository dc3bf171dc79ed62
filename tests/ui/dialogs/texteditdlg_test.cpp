// The text entry dialog driven by keys offscreen in both key models: what
// OK gives back in the text and number modes, the hidden field, Escape, Tab, the whole-text
// selection, the size from the prompt and the on-screen keyboard's life.

#include "ui/dialogs/texteditdlg.h"

#include "device/instrument/instrumentglobals.h"
#include "platform/gui/vkeys.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/myosk.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::DialogScript;
using uitest::KeyModelTest;

// Types `text` into the focus window as characters.
std::function<void()> type(const std::wstring& text)
{
    // The closure keeps its own copy of the text, since the script runs it after this call has
    // returned. The characters are posted, not sent, so they arrive only when the message loop
    // reaches them.
    return [text] {
        for (wchar_t c : text)
            CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
    };
}

using TextEditTest = KeyModelTest;

TEST_P(TextEditTest, OkGivesTheTypedTextTrimmedAtTheEnd)
{
    struct Case {
        int mode;
        const wchar_t* typed;
        const wchar_t* text;
        double value;
    };
    // Blanks at the front stay and those at the end go. In number mode the comma becomes a point,
    // so "1,5 " gives 1.5; with a colon the value is the part before it, 12 for 12:30. Text that
    // is no number is still given back, with the value 0.
    for (const Case c : {Case{CTextEditDlg::kText, L"  Pump 1,5  ", L"  Pump 1,5", 0.0},
                         Case{CTextEditDlg::kNumber, L"1,5 ", L"1.5", 1.5},
                         Case{CTextEditDlg::kNumberWithColon, L"12:30", L"12:30", 12.0},
                         Case{CTextEditDlg::kNumber, L"abc", L"abc", 0.0}}) {
        CTextEditDlg dlg(CString(L"Name"), CString(L"old"), 49, nullptr, c.mode);
        DialogScript script;
        script.then(type(c.typed)).key(VK_RETURN).start();
        // OK gives 1 even for text that is no number; Escape gives 2.
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_EQ(dlg.GetText().str(), c.text) << c.typed;
        EXPECT_DOUBLE_EQ(dlg.GetValue(), c.value) << c.typed;
    }
}

TEST_P(TextEditTest, AHiddenFieldShowsBulletsAndGivesWhatWasTyped)
{
    CTextEditDlg dlg(CString(L"Enter password"), CString(), 10, nullptr, CTextEditDlg::kNumber);
    dlg.hidden = true;
    std::wstring shown, held;
    DialogScript script;
    // The empty step lets the posted characters arrive before the field is read.
    script.then(type(L"8051"))
        .then([] {})
        .then([&] {
            shown = dlg.Edit().ShownText();
            held = dlg.Edit().WindowText();
        })
        .key(VK_RETURN)
        .start();
    EXPECT_EQ(dlg.DoModal(), 1);
    // One bullet for each of the four characters; only the shown text is masked, the window text
    // keeps the digits.
    EXPECT_EQ(shown, std::wstring(4, L'\u25CF'));
    EXPECT_EQ(held, L"8051");
    EXPECT_EQ(dlg.GetText().str(), L"8051");

    // An ordinary field shows its text.
    CTextEditDlg plain(CString(L"Value"), CString(), 10, nullptr, CTextEditDlg::kNumber);
    DialogScript plainScript;
    plainScript.then(type(L"8051"))
        .then([] {})
        .then([&] { shown = plain.Edit().ShownText(); })
        .key(VK_RETURN);
    plainScript.start();
    plain.DoModal();
    EXPECT_EQ(shown, L"8051");
}

TEST_P(TextEditTest, EscapeLeavesTheTextAndTabIsSwallowed)
{
    CTextEditDlg dlg(CString(L"Name"), CString(L"Motor"), 49, nullptr, CTextEditDlg::kText);
    bool editHadFocus = false;
    DialogScript script;
    // Focus is noted after Tab while the dialog is still open. The typed X has changed the field
    // by then, yet Escape must give back Motor.
    script.then(type(L"X"))
        .key(VK_TAB)
        .then([&] { editHadFocus = CWnd::GetFocus() == &dlg.Edit(); })
        .key(VK_ESCAPE)
        .start();
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_TRUE(editHadFocus);
    EXPECT_EQ(dlg.GetText().str(), L"Motor");
}

TEST_P(TextEditTest, CaretOutsideTheTextSelectsAllSoTheFirstKeyReplacesIt)
{
    struct Case {
        int caret;
        const wchar_t* result;
    };
    // Motor has five characters, so 2 gives MoXtor and 5, the end, appends. -1 and 99 lie outside
    // and select everything, so only X is left.
    for (const Case c : {Case{-1, L"X"}, Case{99, L"X"}, Case{2, L"MoXtor"}, Case{5, L"MotorX"}}) {
        CTextEditDlg dlg(CString(L"Name"), CString(L"Motor"), 49, nullptr, CTextEditDlg::kText);
        dlg.caretPosition = c.caret;
        DialogScript script;
        script.then(type(L"X")).key(VK_RETURN).start();
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_EQ(dlg.GetText().str(), c.result) << c.caret;
    }
}

TEST_P(TextEditTest, ShortPromptGivesThreeQuartersOfThePageAndALongOneWraps)
{
    const LayoutMetrics& lm = layout_metrics();
    const int pageWidth = lm.pageRect.right - lm.pageRect.left;
    RECT shortRect{}, longRect{};
    CString shortPromptShown, longPromptShown;
    {
        CTextEditDlg dlg(CString(L"Name"), CString(), 49, nullptr, CTextEditDlg::kText);
        DialogScript script;
        // Measured from a script step, while the dialog is up.
        script.then([&] { dlg.GetWindowRect(&shortRect); }).key(VK_ESCAPE).start();
        dlg.DoModal();
    }
    // 60 times 12 characters make a prompt of 720, too long for one line.
    std::wstring words;
    for (int i = 0; i < 60; ++i)
        words += L"measurement ";
    {
        CTextEditDlg dlg(CString(words.c_str()), CString(), 49, nullptr, CTextEditDlg::kText);
        DialogScript script;
        script.then([&] { dlg.GetWindowRect(&longRect); }).key(VK_ESCAPE).start();
        dlg.DoModal();
    }
    // A page 800 wide would give 616 here; the long prompt may take up to 776 and has to grow in
    // height instead.
    EXPECT_EQ(shortRect.right - shortRect.left, 3 * pageWidth / 4 + 16);
    EXPECT_LE(longRect.right - longRect.left, pageWidth - 40 + 16);
    EXPECT_GT(longRect.bottom - longRect.top, 2 * (shortRect.bottom - shortRect.top));
}

INSTANTIATE_TEST_SUITE_P(BothKeyModels, TextEditTest, testing::Values(1, 2));

TEST(TextEditOsk, TouchOperationBringsTheKeyboardAndBothEndsHideIt)
{
    // Set before the environment and the dialogs are made, so it already holds when the first one
    // opens.
    GlobalSettings().enableTouchscreen = true;
    uitest::UiEnvironment env(2);
    for (UINT endKey : {VK_RETURN, VK_ESCAPE}) {
        // Declared outside the block, so it outlives the dialog destroyed at the block's end.
        bool numericPad = false;
        {
            CTextEditDlg dlg(CString(L"Value"), CString(L"1"), 10, nullptr, CTextEditDlg::kNumber);
            DialogScript script;
            script
                .then([&] {
                    // Number mode must come up with the symbol keys and no lower keys; with no
                    // keyboard shown the pointer is null and the flag stays false.
                    MyOsk2* osk = ShownOsk();
                    numericPad = osk && osk->lowerKeys.empty() && osk->currentLayout == &osk->symbolKeys;
                })
                .key(endKey)
                .start();
            dlg.DoModal();
            if (endKey == VK_RETURN) {
                // Checked while the dialog object still exists, so OK itself must have hidden the
                // keyboard and not the destructor.
                EXPECT_EQ(ShownOsk(), nullptr) << "OK hides the keyboard";
            }
        }
        // Cancel leaves it to the dialog's end.
        EXPECT_EQ(ShownOsk(), nullptr) << endKey;
        EXPECT_TRUE(numericPad) << endKey;
    }
}

} // namespace
