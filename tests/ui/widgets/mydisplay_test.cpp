// The edit field: keypad typing with its time-outs on a manual clock, in
// both key models, the focus notifications and number parsing.

#include "ui/widgets/mydisplay.h"

#include "platform/gui/vkeys.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/softkeys.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{

using uitest::UiEnvironment;

// Each helper posts its message or moves the clock and then pumps the queue, so the field has
// handled the event before the next check reads it. Only references are kept, so the field and the
// timer source must outlive this object.
class Typing
{
  public:
    Typing(MyDisplay& field, gui::ManualTimerSource& clock) : field_(field), clock_(clock) {}
    // The flags travel as the message's lParam. Bit 30 (0x40000000) is the previous-key-state bit
    // of WM_KEYDOWN, which Windows sets on auto-repeat.
    void down(UINT vk, LPARAM flags = 0)
    {
        field_.PostMessage(WM_KEYDOWN, vk, flags);
        gui::PumpMessages(false);
    }
    void up(UINT vk)
    {
        field_.PostMessage(WM_KEYUP, vk, 0);
        gui::PumpMessages(false);
    }
    void tap(UINT vk)
    {
        down(vk);
        up(vk);
    }
    void wait(uint64_t ms)
    {
        clock_.advance(ms);
        gui::PumpMessages(false);
    }
    std::wstring text() const { return field_.WindowText(); }
    // Start and end of the selection. A character still being cycled is selected, as {0, 1}; once
    // it is fixed both numbers are equal, as {1, 1}, with the caret behind it.
    std::pair<int, int> selection() const
    {
        int a, b;
        field_.GetSel(a, b);
        return {a, b};
    }

  private:
    MyDisplay& field_;
    gui::ManualTimerSource& clock_;
};

// Panel layouts: the soft-key table with upper, lower and digit layouts.
class PanelTyping : public testing::Test
{
  protected:
    // The environment comes first because the field takes its main window as parent, and the
    // layouts are in place before the field can receive a key.
    void SetUp() override
    {
        env_ = std::make_unique<UiEnvironment>(2);
        SoftKeys::BuildPanel();
        SoftKeys::SetLayout(nullptr, true, true, true, false, false);
        field.Setup(env_->main(), &theme().fontList, RGB(0, 0, 0), &focused, &normal, 0, -1, 300, 200, 300,
                    40, false, false);
        field.SetFocus();
    }
    // The field is a member and would otherwise outlive the parent window that env_.reset() takes
    // away, so its window is destroyed explicitly and first.
    void TearDown() override
    {
        field.DestroyWindow();
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        env_.reset();
    }
    // Declared before the other members, so the manual clock exists before SetUp creates a window
    // and goes only after all of them.
    wndtest::ManualTimers timers;
    std::unique_ptr<UiEnvironment> env_;
    CBrush focused{RGB(255, 255, 160)};
    CBrush normal{RGB(200, 200, 200)};
    MyDisplay field;
    Typing keys{field, timers.source};
};

// A non-zero vk is a full tap, down and up, and then ms is ignored.
struct Step {
    UINT vk; // 0: wait `ms`
    uint64_t ms;
};
// The text alone cannot show whether the last character is fixed; the expected selection does
// that.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::wstring text;
    std::pair<int, int> selection;
};

class PanelSequences : public PanelTyping, public testing::WithParamInterface<Sequence>
{
};

TEST_P(PanelSequences, TypeTheExpectedText)
{
    for (const Step& s : GetParam().steps) {
        if (s.vk)
            keys.tap(s.vk);
        else
            keys.wait(s.ms);
    }
    EXPECT_EQ(keys.text(), GetParam().text);
    EXPECT_EQ(keys.selection(), GetParam().selection);
}

// The groups seen here are A, B, C, 2 on F4 and D, E, F, 3 on F5, so five presses of F4 come back
// to A. In left_then_type, A is fixed with the caret at 1, Left moves it to 0, G goes in before A,
// and the pause leaves the caret at 1 in "GA".
INSTANTIATE_TEST_SUITE_P(
    MyDisplay, PanelSequences,
    testing::Values(
        // Three quick presses of F5 (D, E, F, 3): F, still selected...
        Sequence{"same_key_cycles", {{VK_F5, 0}, {VK_F5, 0}, {VK_F5, 0}}, L"F", {0, 1}},
        // ...and fixed a second after the release.
        Sequence{"pause_commits", {{VK_F5, 0}, {VK_F5, 0}, {VK_F5, 0}, {0, 1000}}, L"F", {1, 1}},
        Sequence{"other_key_commits", {{VK_F5, 0}, {VK_F6, 0}}, L"DG", {1, 2}},
        Sequence{"after_the_pause_starts_anew", {{VK_F5, 0}, {0, 1000}, {VK_F5, 0}}, L"DD", {1, 2}},
        Sequence{"wraps_round", {{VK_F4, 0}, {VK_F4, 0}, {VK_F4, 0}, {VK_F4, 0}, {VK_F4, 0}}, L"A", {0, 1}},
        // Tab switches to the lower-case layout, twice to the digits, whose
        // keys type at once.
        Sequence{"tab_lower_case", {{VK_TAB, 0}, {VK_F4, 0}}, L"a", {0, 1}},
        Sequence{"digits_type_at_once", {{VK_TAB, 0}, {VK_TAB, 0}, {VK_F4, 0}, {VK_F4, 0}}, L"22", {2, 2}},
        Sequence{"digit_zero_cycles", {{VK_TAB, 0}, {VK_TAB, 0}, {VK_F2, 0}, {VK_F2, 0}}, L".", {0, 1}},
        // Backspace is an editing key: it drops the pending state and edits.
        Sequence{
            "backspace_edits", {{VK_F4, 0}, {0, 1000}, {VK_F5, 0}, {0, 1000}, {VK_BACK, 0}}, L"A", {1, 1}},
        Sequence{
            "left_then_type", {{VK_F4, 0}, {0, 1000}, {VK_LEFT, 0}, {VK_F6, 0}, {0, 1000}}, L"GA", {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTyping, HoldingAKeyCyclesItsGroup)
{
    keys.down(VK_F5);
    EXPECT_EQ(keys.text(), L"D");
    keys.down(VK_F5, 0x40000000); // the key's own auto-repeat does nothing
    // F6 was not held before, yet with the repeat bit set it neither types G nor fixes the pending
    // D.
    keys.down(VK_F6, 0x40000000);
    EXPECT_EQ(keys.text(), L"D");
    std::vector<std::wstring> seen;
    // The first step comes 2000 ms after the press and the following ones 500 ms apart: D at 1999,
    // E at 2000, F at 2500, 3 at 3000 and D again at 3500.
    keys.wait(1999);
    seen.push_back(keys.text());
    for (int i = 0; i < 4; ++i) {
        keys.wait(i == 0 ? 1 : 500);
        seen.push_back(keys.text());
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"D", L"E", L"F", L"3", L"D"}));
    // The release starts the one-second pause: at 999 ms the D is still selected, at 1000 ms it is
    // fixed.
    keys.up(VK_F5);
    keys.wait(999);
    EXPECT_EQ(keys.selection(), (std::pair<int, int>{0, 1}));
    keys.wait(1);
    EXPECT_EQ(keys.selection(), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(keys.text(), L"D");
}

TEST_F(PanelTyping, DisabledKeysAndSingleLayouts)
{
    // Entry 3 of the table is the one F5 reaches. SetNumericLayout further down replaces the
    // disabled entry too, so F5 types again.
    SoftKeys::SetKeyText(3, CString(L"off"), false, nullptr, nullptr);
    keys.tap(VK_F5);
    EXPECT_EQ(keys.text(), L"");
    // One layout: Tab switches nothing and the digits stay.
    SoftKeys::SetNumericLayout();
    keys.tap(VK_TAB);
    EXPECT_EQ(SoftKeys::CurrentLayout(), 0);
    keys.tap(VK_F5);
    EXPECT_EQ(keys.text(), L"3");
}

TEST_F(PanelTyping, FocusIsReportedAndDrawn)
{
    wndtest::LogWnd parent("parent", nullptr);
    parent.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{10, 300, 410, 400}, env_->main(), 5);
    MyDisplay inner;
    inner.Setup(&parent, &theme().fontList, RGB(0, 0, 0), &focused, &normal, 0, 8, 10, 10, 200, 40, false,
                true);
    inner.SetWindowText(L"12345");
    inner.SetFocus();
    gui::PumpMessages(false);
    int a, b;
    inner.GetSel(a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(0, 5)); // selected on focus
    // The sample lies at (195, 35) inside the 200 by 40 field, near its lower right corner and
    // away from the text, so it shows the background brush.
    EXPECT_EQ(uitest::pixel_of(env_->Screen(), 10 + 10 + 195, 300 + 10 + 35), RGB(255, 255, 160));
    field.SetFocus();
    gui::PumpMessages(false);
    EXPECT_EQ(uitest::pixel_of(env_->Screen(), 10 + 10 + 195, 300 + 10 + 35), RGB(200, 200, 200));
    // The notification carries the field's address in wParam; lParam is 0 when the field gains the
    // focus and 1 when it loses it.
    const std::vector<MSG> notes = parent.messages(WM_EDIT_FOCUS);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].wParam, reinterpret_cast<WPARAM>(&inner));
    EXPECT_EQ(notes[0].lParam, 0);
    EXPECT_EQ(notes[1].lParam, 1);
    // The limit holds for typed characters too.
    inner.SetSel(5, 5);
    // Five of the eight places are taken, so 6, 7 and 8 go in and the 9 is dropped.
    inner.ReplaceSel(L"6789");
    EXPECT_EQ(inner.WindowText(), L"12345678");
}

TEST_F(PanelTyping, NumbersAreReadWithAFullStop)
{
    // Reading stops at the first character that cannot continue the number, so "1,5" gives 1 and a
    // unit after the number does no harm. Text that does not begin with a number gives DBL_MAX.
    const struct {
        const wchar_t* text;
        double value;
    } doubles[] = {{L"1,5", 1.0},     {L" 2.5e3", 2500.0}, {L"-0.25", -0.25}, {L"+7", 7.0},
                   {L"abc", DBL_MAX}, {L"", DBL_MAX},      {L"1.5 kHz", 1.5}};
    for (const auto& c : doubles) {
        field.SetWindowText(c.text);
        // Set before each read, so the check below proves that GetDouble clears it.
        field.modified = 1;
        EXPECT_EQ(field.GetDouble(), c.value) << std::string(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(field.modified, 0);
    }
    int v = 0;
    field.SetWindowText(L"42x");
    EXPECT_TRUE(field.GetInt(&v));
    EXPECT_EQ(v, 42);
    field.SetWindowText(L"x42");
    EXPECT_FALSE(field.GetInt(&v));
    // A failed read leaves the caller's variable alone: 42 is still the value from the successful
    // call.
    EXPECT_EQ(v, 42);
}

// Key-legend layouts: the edit legend with upper, lower and cursor pages.
TEST(MyDisplayLegend, CursorPageEditsWithTheArrowKeys)
{
    wndtest::ManualTimers timers;
    UiEnvironment env(0);
    btn_windows().Create(env.main());
    NormalKeyLegend().Attach(&btn_windows());
    NormalKeyLegend().InitEnabled(1);
    BtnKeyboardSwitcher switcher;
    switcher.Activate();
    EditKeyLegend().SetTextEditLayout(1, nullptr, true, true);
    {
        // The block ends the field's life, and that of its brush, before the legend and its
        // windows are taken down.
        CBrush brush(RGB(255, 255, 255));
        MyDisplay field;
        field.Setup(env.main(), &theme().fontList, RGB(0, 0, 0), &brush, &brush, 0, -1, 200, 200, 300, 40,
                    false, false);
        field.SetFocus();
        Typing keys(field, timers.source);
        // In this key model A sits on F3, where the panel layouts have it on F4.
        keys.tap(VK_F3); // digit 2: A
        keys.wait(1000);
        keys.tap(VK_F10); // lower case
        keys.tap(VK_F3);
        keys.tap(VK_F3); // b
        keys.wait(1000);
        EXPECT_EQ(keys.text(), L"Ab");
        keys.tap(VK_UP); // Backspace on a letter page
        EXPECT_EQ(keys.text(), L"A");
        keys.tap(VK_DOWN); // digit 0 on a letter page
        keys.wait(1000);
        EXPECT_EQ(keys.text(), L"A0");
        // F10 steps through the pages: upper case is 0, lower case 1 and the cursor page 2. Up is
        // Backspace on the letter pages as well, but Down changes from digit 0 to Delete.
        keys.tap(VK_F10); // the cursor page
        EXPECT_EQ(ActiveKeyLegend()->currentPage, 2);
        // From "A0" with the caret at 2, two steps left reach 0 and Delete removes the A. One step
        // right puts the caret behind the 0, which Backspace then removes.
        keys.tap(VK_LEFT);
        keys.tap(VK_LEFT);
        keys.tap(VK_DOWN); // Delete
        EXPECT_EQ(keys.text(), L"0");
        keys.tap(VK_RIGHT);
        keys.tap(VK_UP); // Backspace
        EXPECT_EQ(keys.text(), L"");
        field.DestroyWindow();
    }
    switcher.Restore();
    btn_windows().DestroyWindows();
}

} // namespace
