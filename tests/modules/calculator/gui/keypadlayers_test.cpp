// The calculator menu, its dialog and the two keypads, driven from the main
// menu of a page by hardware keys and taps.

#include "tests/modules/calculator/gui/calc_journey.h"

#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using calctest::CalcJourney;
using uitest::DialogScript;

// The second calculator is chosen by id 2, so the final check tells a remembered entry from a
// reset one: a menu that started afresh would show id 1 again, as it does on opening.
TEST_F(CalcJourney, MenuOpensOnStandardAndEscapeInCalculatorReturnsToTheSameEntry)
{
    // The steps only run inside Run(), and they write to these locals by reference, so the locals
    // must outlive that call and can be judged only after it.
    DialogScript script;
    int firstSelected = 0, afterCalculator = 0;
    bool calculatorOpen = false, backInMenu = false;
    OpenMenu(script);
    script.then([&] { firstSelected = Menu()->List().GetCurId(); })
        .then([] { ASSERT_TRUE(Menu()->List().SelectById(2)); })
        .key(VK_RETURN)
        .then([&] { calculatorOpen = Layer<ScienCalculatorLayer>() != nullptr; })
        .key(VK_ESCAPE)
        .then([&] {
            // The null check keeps a missing menu from being dereferenced in the step; the failure
            // then shows up in the expectation on backInMenu.
            backInMenu = Menu() != nullptr;
            if (backInMenu)
                afterCalculator = Menu()->List().GetCurId();
        })
        .key(VK_ESCAPE);
    Run(script);
    EXPECT_EQ(firstSelected, 1);
    EXPECT_TRUE(calculatorOpen);
    EXPECT_TRUE(backInMenu);
    EXPECT_EQ(afterCalculator, 2);
    // The second Escape goes to the menu, so no modal window may be left for the next test.
    EXPECT_EQ(gui::current_modal_window(), nullptr);
}

TEST_F(CalcJourney, MenuListsTheCalculatorsInTwoColumnsWithHeadersNotSelectable)
{
    DialogScript script;
    // One tuple per cell: id, column, row, selectable. Headers carry id 0 and sit in row 0 of
    // their column, and the row count starts again in the second column. Ids 1 to 3 stand under
    // the first header and 5 to 8 under the second; there is no cell with id 4.
    std::vector<std::tuple<int, uint32_t, uint32_t, bool>> cells;
    OpenMenu(script);
    script
        .then([&] {
            const MyCellBox& l = Menu()->List();
            for (int i = 0; i < l.Count(); ++i)
                cells.emplace_back(l.Cell(i)->id, l.Cell(i)->firstColumn, l.Cell(i)->firstRow,
                                   l.IsSelectable(i));
        })
        .key(VK_ESCAPE);
    Run(script);
    const std::vector<std::tuple<int, uint32_t, uint32_t, bool>> expected = {
        {0, 0, 0, false}, {1, 0, 1, true}, {2, 0, 2, true}, {3, 0, 3, true}, {0, 1, 0, false},
        {5, 1, 1, true},  {6, 1, 2, true}, {7, 1, 3, true}, {8, 1, 4, true},
    };
    EXPECT_EQ(cells, expected);
}

TEST_F(CalcJourney, HomeInCalculatorEndsItAndAsksTheMainWindowToLeave)
{
    DialogScript script;
    bool menuGone = false;
    OpenCalculator(script, 1);
    // Dialog() is null once the calculator's dialog has ended, and it is sampled before the Escape
    // so that Home alone accounts for the result.
    script.key(VK_HOME).then([&] { menuGone = Dialog() == nullptr; }).key(VK_ESCAPE);
    Run(script);
    EXPECT_TRUE(menuGone);
    // Whatever is still queued has to be dispatched before the recorded messages are read, or a
    // posted WM_LEAVE_IF_IDLE could be missed.
    gui::PumpMessages(false);
    const auto& got = env->main()->appMessages;
    EXPECT_NE(std::find(got.begin(), got.end(), WM_LEAVE_IF_IDLE), got.end());
}

// With the key legend the dialog framework's Enter and Escape end the
// calculator; the layer gets no hardware keys.
class CalcLegend : public uitest::KeyModelTest
{
};

TEST_P(CalcLegend, EnterEndsTheCalculatorWithOneAndEscapeWithTwo)
{
    // The pictures must exist before the dialog is built, because the step below compares the
    // Cancel entry's picture with the shared one.
    CreateSharedKeyPictures();
    // The results are the Windows dialog codes: Enter gives IDOK, which is 1, and Escape gives
    // IDCANCEL, which is 2.
    for (const auto& [vk, result] :
         {std::pair<UINT, int>{VK_RETURN, 1}, std::pair<UINT, int>{VK_ESCAPE, 2}}) {
        // The dialog is given a pointer to the layer, so the layer is declared first and, as
        // locals die in reverse order, is destroyed last.
        StdCalculatorLayer layer;
        CalculatorDialog dialog(&layer);
        DialogScript script;
        std::wstring shown;
        // The script is started before DoModal(), because that call does not return until the
        // dialog has ended and nothing could feed it keys afterwards.
        script.key(VK_NUMPAD4)
            .then([&] {
                shown = layer.MainDisplay().Caption().GetString();
                const SoftKeyEntry* cancel = &EditKeyLegend().Entry(KeyLegend::kEscapeKey, 0);
                // Cancel shows the menu dialogs' picture for it.
                EXPECT_NE(cancel->picture, nullptr);
                // Comparing pointers asks for the very same shared picture, not merely one that
                // looks like it.
                EXPECT_EQ(cancel->picture, SharedKeyPicture(sharedkey::kClose));
                EXPECT_EQ(cancel->text.str(), lang::Buttons::Cancel());
            })
            .key(vk)
            .start();
        EXPECT_EQ(dialog.DoModal(), result);
        // Had the 4 reached the layer, the main display would read "4" here.
        EXPECT_EQ(shown, L"");
    }
}

INSTANTIATE_TEST_SUITE_P(KeyLegend, CalcLegend, testing::Values(1));

// Keys are pressed in the given order; main and upper are the captions expected on the two
// displays after the last one.
struct KeySequence {
    const char* name;
    std::vector<UINT> keys;
    std::wstring main;
    std::wstring upper;
};

TEST_F(CalcJourney, StandardKeypadEvaluatesWhatTheNumberKeysType)
{
    // Enter moves the expression with "=" to the upper display and leaves the result in the main
    // one. The backspace case types 42, drops the 2 and goes on as 4*3, giving 12. The typing case
    // has no Enter, so the expression stays in the main display and the upper one is empty. A
    // division by zero puts the word "Error" where the result would be, while the upper display
    // still gets "1/0=".
    const std::vector<KeySequence> cases = {
        {"sum", {VK_NUMPAD1, VK_NUMPAD2, VK_ADD, VK_NUMPAD3, VK_RETURN}, L"15", L"12+3="},
        {"product", {VK_NUMPAD7, VK_MULTIPLY, VK_NUMPAD8, VK_RETURN}, L"56", L"7*8="},
        {"decimal",
         {VK_NUMPAD1, VK_DECIMAL, VK_NUMPAD5, VK_MULTIPLY, VK_NUMPAD4, VK_RETURN},
         L"6",
         L"1.5*4="},
        {"quotient", {VK_NUMPAD9, VK_DIVIDE, VK_NUMPAD4, VK_RETURN}, L"2.25", L"9/4="},
        {"negative", {VK_NUMPAD2, VK_SUBTRACT, VK_NUMPAD5, VK_RETURN}, L"-3", L"2-5="},
        {"backspace", {VK_NUMPAD4, VK_NUMPAD2, VK_BACK, VK_MULTIPLY, VK_NUMPAD3, VK_RETURN}, L"12", L"4*3="},
        {"typing", {VK_NUMPAD4, VK_ADD, VK_NUMPAD2}, L"4+2", L""},
        {"division by zero", {VK_NUMPAD1, VK_DIVIDE, VK_NUMPAD0, VK_RETURN}, L"Error", L"1/0="},
    };
    for (const KeySequence& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        std::wstring main, upper;
        OpenCalculator(script, 1);
        for (UINT k : c.keys)
            script.key(k);
        // Three Escapes unwind each case: the first clears the text, the second closes the now
        // empty calculator, the third closes the menu. A case that left the main display empty
        // would need only two.
        script
            .then([&] {
                auto* layer = Layer<StdCalculatorLayer>();
                // ASSERT_NE returns from this lambda alone, so the Escape steps behind it still
                // run and close the dialogs.
                ASSERT_NE(layer, nullptr);
                main = layer->MainDisplay().Caption().GetString();
                upper = layer->UpperDisplay().Caption().GetString();
            })
            .key(VK_ESCAPE)
            .key(VK_ESCAPE)
            .key(VK_ESCAPE);
        Run(script);
        EXPECT_EQ(main, c.main);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(gui::current_modal_window(), nullptr);
    }
}

// Enter after the 5 leaves a result rather than half-typed input, which shows that Escape clears a
// finished calculation as well before it will close anything.
TEST_F(CalcJourney, EscapeClearsTypedTextFirstAndClosesOnlyAnEmptyCalculator)
{
    DialogScript script;
    std::wstring afterFirst;
    bool openAfterFirst = false, closedAfterSecond = false;
    OpenCalculator(script, 1);
    script.key(VK_NUMPAD5)
        .key(VK_RETURN)
        .key(VK_ESCAPE)
        .then([&] {
            openAfterFirst = Dialog() != nullptr;
            if (openAfterFirst)
                afterFirst = Layer<StdCalculatorLayer>()->MainDisplay().Caption().GetString();
        })
        .key(VK_ESCAPE)
        .then([&] { closedAfterSecond = Dialog() == nullptr && Menu() != nullptr; })
        .key(VK_ESCAPE);
    Run(script);
    EXPECT_TRUE(openAfterFirst);
    EXPECT_EQ(afterFirst, L"");
    EXPECT_TRUE(closedAfterSecond);
}

// Each label is the caption that Tap() looks a key up by, so it must match the keypad's text
// exactly, including the Unicode signs.
struct TapSequence {
    const char* name;
    std::vector<std::wstring> labels;
    std::wstring main;
};

TEST_F(CalcJourney, ScientificKeypadTapsEvaluateFunctionsAndConstants)
{
    // Functions such as sin, log and the root are tapped before their argument and need no closing
    // parenthesis before "=", while the square and the reciprocal follow theirs. The sine case
    // relies on the calculator opening in degrees: sin 30 is 0.5. The radians case first taps DEG,
    // which switches to radians, so cos of pi is -1. Pi itself appears with ten significant
    // digits.
    const std::vector<TapSequence> cases = {
        {"square", {L"2", L"x\u00B2", L"="}, L"4"},
        {"sine in degrees", {L"sin", L"3", L"0", L"="}, L"0.5"},
        {"square root", {L"\u221A", L"1", L"6", L"="}, L"4"},
        {"power", {L"2", L"^", L"1", L"0", L"="}, L"1024"},
        {"decimal log", {L"log", L"1", L"0", L"0", L"0", L"="}, L"3"},
        {"pi", {L"\u03C0", L"="}, L"3.141592654"},
        {"reciprocal", {L"8", L"x\u207B\u00B9", L"="}, L"0.125"},
        {"parentheses", {L"(", L"1", L"+", L"2", L")", L"*", L"3", L"="}, L"9"},
        {"exponent", {L"1", L"E", L"3", L"+", L"1", L"="}, L"1001"},
        {"radians", {L"DEG", L"cos", L"\u03C0", L"="}, L"-1"},
        {"ans", {L"6", L"=", L"ANS", L"*", L"7", L"="}, L"42"},
    };
    for (const TapSequence& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        std::wstring main;
        OpenCalculator(script, 2);
        // The label is copied into the step, since the step runs in Run(), when this loop is long
        // over.
        for (const std::wstring& label : c.labels)
            script.then([label] { Tap(CString(label)); });
        // The scientific layer answers to the standard layer's type too, so the same lookup serves
        // both keypads.
        script.then([&] { main = Layer<StdCalculatorLayer>()->MainDisplay().Caption().GetString(); })
            .key(VK_ESCAPE)
            .key(VK_ESCAPE)
            .key(VK_ESCAPE);
        Run(script);
        EXPECT_EQ(main, c.main);
    }
}

TEST_F(CalcJourney, MemoryKeysFollowResultAndStoredValue)
{
    // A snapshot of the three memory keys' enabled states and the memory display's caption, taken
    // between taps and judged after the script.
    struct Seen {
        bool ms, mr, mc;
        std::wstring memory;
    };
    std::vector<Seen> seen;
    auto look = [&seen] {
        auto* l = Layer<ScienCalculatorLayer>();
        seen.push_back({l->FindKey(L"MS")->IsEnabled(), l->FindKey(L"MR")->IsEnabled(),
                        l->FindKey(L"MC")->IsEnabled(), l->MemoryDisplay().Caption().GetString()});
    };
    DialogScript script;
    OpenCalculator(script, 2);
    script.then(look)
        .then([] { Tap(L"7"); })
        .then(look)
        .then([] { Tap(L"="); })
        .then(look)
        .then([] { Tap(L"MS"); })
        .then(look)
        .then([] { Tap(L"C"); })
        .then([] { Tap(L"MR"); })
        .then([] { Tap(L"="); })
        .then(look)
        .then([] { Tap(L"MC"); })
        .then(look)
        .key(VK_ESCAPE)
        .key(VK_ESCAPE)
        .key(VK_ESCAPE);
    Run(script);
    // This must be an ASSERT: with fewer snapshots the indexing below would run past the end of
    // the vector.
    ASSERT_EQ(seen.size(), 6u);
    // Nothing typed, typing, a result, stored, recalled and evaluated, cleared.
    EXPECT_FALSE(seen[0].ms || seen[0].mr || seen[0].mc);
    EXPECT_FALSE(seen[1].ms || seen[1].mr);
    // MS needs a finished result: typing 7 is not enough, "=" enables it, and storing the value
    // disables it again.
    EXPECT_TRUE(seen[2].ms);
    EXPECT_FALSE(seen[2].mr);
    EXPECT_FALSE(seen[3].ms);
    EXPECT_TRUE(seen[3].mr && seen[3].mc);
    // Looking for the digit alone leaves the display free to put other text around the stored
    // value.
    EXPECT_NE(seen[3].memory.find(L"7"), std::wstring::npos);
    EXPECT_TRUE(seen[4].mr);
    EXPECT_FALSE(seen[5].mr || seen[5].mc);
    EXPECT_EQ(seen[5].memory, L"");
}

TEST_F(CalcJourney, AngleKeyChangesOnlyItsOwnLabel)
{
    std::vector<std::wstring> labels;
    std::wstring mainBefore, mainAfter;
    DialogScript script;
    OpenCalculator(script, 2);
    auto label = [&labels] {
        labels.push_back(Layer<ScienCalculatorLayer>()->AngleKey()->GetCaption().GetString());
    };
    // The key is found by its current caption, so each tap names the one the previous tap should
    // have left: DEG, then RAD, then GRAD, which leads back to DEG.
    script.then([] { Tap(L"9"); })
        .then([&] { mainBefore = Layer<StdCalculatorLayer>()->MainDisplay().Caption().GetString(); })
        .then(label)
        .then([] { Tap(L"DEG"); })
        .then(label)
        .then([] { Tap(L"RAD"); })
        .then(label)
        .then([] { Tap(L"GRAD"); })
        .then(label)
        .then([&] { mainAfter = Layer<StdCalculatorLayer>()->MainDisplay().Caption().GetString(); })
        .key(VK_ESCAPE)
        .key(VK_ESCAPE)
        .key(VK_ESCAPE);
    Run(script);
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"DEG", L"RAD", L"GRAD", L"DEG"}));
    EXPECT_EQ(mainBefore, L"9");
    EXPECT_EQ(mainAfter, L"9");
}

TEST_F(CalcJourney, HeldBackspaceRepeatsUntilThePointerLeavesIt)
{
    std::vector<std::wstring> texts;
    DialogScript script;
    OpenCalculator(script, 1);
    auto text = [&texts] {
        texts.push_back(Layer<StdCalculatorLayer>()->MainDisplay().Caption().GetString());
    };
    // Packs the middle of a key, moved dx pixels sideways, into the LPARAM of a mouse message: x
    // in the low word, y in the high word.
    auto centre = [](const wchar_t* label, int dx) {
        const LayerKey* k = Layer<StdCalculatorLayer>()->FindKey(label);
        return MAKELPARAM((k->GetRect().left + k->GetRect().right) / 2 + dx,
                          (k->GetRect().top + k->GetRect().bottom) / 2);
    };
    for (UINT k : {VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5})
        script.key(k);
    // Backspace acts on the press, not the release: 12345 is already 1234 at the first reading.
    // Sending the timer message by hand then gives one repeat, 123, without waiting for real time
    // to pass.
    script.then([&] { Layer<StdCalculatorLayer>()->SendMessage(WM_LBUTTONDOWN, 0, centre(L"\u232B", 0)); })
        .then(text)
        .then([] { Layer<StdCalculatorLayer>()->SendMessage(WM_TIMER, StdCalculatorLayer::kRepeatTimer, 0); })
        .then(text)
        .then([&] {
            auto* l = Layer<StdCalculatorLayer>();
            const LayerKey* k = l->FindKey(L"\u232B");
            // The pointer moves off the key, five pixels left of it and five below, with the
            // button still held. The timer message that follows must leave 123 alone.
            l->SendMessage(WM_MOUSEMOVE, MK_LBUTTON,
                           MAKELPARAM(k->GetRect().left - 5, k->GetRect().bottom + 5));
            l->SendMessage(WM_TIMER, StdCalculatorLayer::kRepeatTimer, 0);
        })
        .then(text)
        .then([&] { Layer<StdCalculatorLayer>()->SendMessage(WM_LBUTTONUP, 0, centre(L"\u232B", 0)); })
        .then(text)
        // A digit released off its key types nothing; moved back on, it does.
        .then([&] {
            auto* l = Layer<StdCalculatorLayer>();
            const LayerKey* k = l->FindKey(L"7");
            l->SendMessage(WM_LBUTTONDOWN, 0, centre(L"7", 0));
            l->SendMessage(WM_MOUSEMOVE, MK_LBUTTON,
                           MAKELPARAM(k->GetRect().right + 3, k->GetRect().top + 2));
            l->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(k->GetRect().right + 3, k->GetRect().top + 2));
        })
        .then(text)
        .then([&] {
            auto* l = Layer<StdCalculatorLayer>();
            const LayerKey* k = l->FindKey(L"8");
            l->SendMessage(WM_LBUTTONDOWN, 0, centre(L"8", 0));
            l->SendMessage(WM_MOUSEMOVE, MK_LBUTTON,
                           MAKELPARAM(k->GetRect().right + 3, k->GetRect().top + 2));
            // Back on the key, one pixel beside its centre, before the release; this is what
            // separates the 8, which is typed, from the 7 above, which is not.
            l->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, centre(L"8", 1));
            l->SendMessage(WM_LBUTTONUP, 0, centre(L"8", 1));
        })
        .then(text)
        .key(VK_ESCAPE)
        .key(VK_ESCAPE)
        .key(VK_ESCAPE);
    Run(script);
    // In order: press, one repeat, a repeat with the pointer off the key, the release, the 7
    // released off its key, and the 8 released on its key.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"1234", L"123", L"123", L"123", L"123", L"1238"}));
}

TEST_F(CalcJourney, KeypadPicturesInBothLayouts)
{
    for (int id : {1, 2}) {
        DialogScript script;
        OpenCalculator(script, id);
        script.then([] { Tap(L"1"); })
            .then([] { Tap(L"2"); })
            .then([] { Tap(L"+"); })
            .then([] { Tap(L"3"); })
            .then([] { Tap(L"="); })
            .then([this, id] {
                uitest::save_screenshot(env->Screen(),
                                        id == 1 ? "calculator_standard" : "calculator_scientific");
                // Every key lies inside the layer and no two keys overlap.
                auto* l = Layer<StdCalculatorLayer>();
                RECT client{};
                l->GetClientRect(&client);
                const auto& keys = l->Keys();
                for (size_t i = 0; i < keys.size(); ++i) {
                    const RECT& a = keys[i]->GetRect();
                    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= client.right &&
                                a.bottom <= client.bottom);
                    EXPECT_LT(a.left, a.right);
                    // Starting at i + 1 visits each pair once. The strict comparisons allow keys
                    // to touch: one ending at x = 40 and another starting at 40 do not overlap.
                    for (size_t j = i + 1; j < keys.size(); ++j) {
                        const RECT& b = keys[j]->GetRect();
                        EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom &&
                                     b.top < a.bottom);
                    }
                }
            })
            .key(VK_ESCAPE)
            .key(VK_ESCAPE)
            .key(VK_ESCAPE);
        Run(script);
    }
}

} // namespace
