// The smart widgets: sizes as percentages of the client area, what a tap
// edits and runs, typed numbers through their checkers, and choices from a
// list.

#include "ui/widgets/smart.h"

#include "core/base/undef.h"
#include "core/base/units.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/wnddc.h"
#include "text/langtexts.h"
#include "ui/widgets/gdiresources.h"

#include "tests/ui/ui_fixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using uitest::UiEnvironment;

// Drives the smart widgets as windows in the test environment and replaces their number and list
// dialogs by two hooks. The fixture scripts what a user would type or choose (typed, choose) and
// records what the dialogs were given (prompts, initialTexts, listRows, preselected). A test sets
// the script, calls EditSelf or sends mouse messages, then compares value, caption and record. The
// hooks are shared by the widgets of the process, so the constructor installs them and the
// destructor clears them. Tests on drawing read pixels from the composed window image, and the
// tests on limits from other entries call the checkers directly.
class SmartTest : public testing::Test
{
  protected:
    SmartTest() : env(0)
    {
        // Takes the next text of typed as the user's input; with typed empty it returns false,
        // which stands for a cancelled dialog. Prompt and initial text are recorded before that
        // decision, so a cancelled dialog leaves its record too.
        smart::NumberEditHook() = [this](const CString& prompt, CString& text) {
            prompts.push_back(prompt.str());
            initialTexts.push_back(text.str());
            if (typed.empty())
                return false;
            // Copied into the CString before the erase, because c_str() points into the element
            // that the erase removes.
            text = CString(typed.front().c_str());
            typed.erase(typed.begin());
            return true;
        };
        // The index comes in as the row to open on and goes out as the choice. It is overwritten
        // even on a cancel, when choose is -1, so a widget has to look at the return value before
        // it uses the index.
        smart::ListChooseHook() = [this](const CString&, const std::vector<CString>& rows, int& index) {
            listRows = rows;
            preselected = index;
            index = choose;
            return choose >= 0;
        };
    }
    ~SmartTest() override
    {
        // Both hooks hold a lambda that captured this fixture, so leaving them set would let a
        // later widget call into a destroyed object.
        smart::NumberEditHook() = nullptr;
        smart::ListChooseHook() = nullptr;
    }

    // The points are in client coordinates of the button. Both messages are handled inside
    // SendMessage; the pumping afterwards lets anything they posted run before the caller checks
    // the result.
    static void Click(CWnd& wnd, int downX, int downY, int upX, int upY)
    {
        wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(downX, downY));
        wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(upX, upY));
        gui::PumpMessages(false);
    }

    // Declared first, so it is destroyed after the records below.
    UiEnvironment env;
    std::vector<std::wstring> typed, prompts, initialTexts;
    std::vector<CString> listRows;
    int preselected = -1;
    // A negative value makes the list hook answer as cancelled, so a test that expects a choice
    // has to set a row first.
    int choose = -1;
};

// The client area is 100 by 60, so the percentages count from 60: a border of 10 % is 6 pixels and
// a margin of 5 % is 3. The text rectangle therefore lies 9 pixels inside each edge, which gives
// 9, 9, 91, 51.
TEST_F(SmartTest, BorderAndMarginArePercentsOfTheSmallerSide)
{
    smart::Display box;
    smart::Style style;
    style.borderWidth = 10.0f;
    style.textMargin = 5.0f;
    style.borderColor = RGB(255, 0, 0);
    style.background = RGB(0, 0, 255);
    ASSERT_TRUE(box.Create(env.main(), RECT{10, 10, 110, 70}, style, CString()));
    EXPECT_EQ(box.BorderWidth(), 6);
    const RECT text = box.CalcRect();
    EXPECT_EQ(text.left, 9);
    EXPECT_EQ(text.top, 9);
    EXPECT_EQ(text.right, 91);
    EXPECT_EQ(text.bottom, 51);
    // Halves round away from zero: 2.5 % of 60 is 1.5 pixels.
    EXPECT_EQ(box.PercentToPixels(2.5f), 2);
    box.UpdateWindow();
    const QImage image = gui::compose_window_image(&box);
    // A border of 6 pixels covers columns 0 to 5, so columns 5 and 6 are the two sides of its
    // edge. Row 30 is half way down, clear of the upper and lower borders. The mask drops the
    // alpha byte.
    EXPECT_EQ(image.pixel(5, 30) & 0xFFFFFF, 0xFF0000u); // the border
    EXPECT_EQ(image.pixel(6, 30) & 0xFFFFFF, 0x0000FFu); // the inside
}

// A refusing check stops both later steps, and a button without a check counts as allowed. All
// callbacks append to one list, so a single comparison covers their order as well as a step that
// is missing or runs twice.
TEST_F(SmartTest, ATapRunsTheCheckThenTheListenerThenTheAfterEdit)
{
    struct Target {
        std::vector<std::string> calls;
        void Listen() { calls.push_back("listener"); }
    } target;
    // Lives outside the loop because the buttons get only its address.
    FtionVoid<Target> listener(&target, &Target::Listen);
    struct Case {
        const char* name;
        // Without hasCanEdit no check is installed, and canEdit then has no effect.
        bool hasCanEdit, canEdit;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"refused", true, false, {"can"}},
        {"allowed", true, true, {"can", "listener", "after"}},
        {"no check", false, false, {"listener", "after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target.calls.clear();
        // A new button for each case, so that the check set by one row cannot still be there in
        // the row without a check.
        smart::Button button;
        ASSERT_TRUE(button.Create(env.main(), RECT{0, 0, 50, 40}, smart::Style{}, CString(L"Go")));
        button.SetListener(&listener);
        if (c.hasCanEdit)
            button.SetCanEdit([&target, &c] {
                target.calls.push_back("can");
                return c.canEdit;
            });
        button.SetAfterEdit([&target] {
            target.calls.push_back("after");
            return true;
        });
        Click(button, 10, 10, 12, 12);
        EXPECT_EQ(target.calls, c.calls);
    }
}

// The button is 50 pixels wide, so a release at x = 80 is outside it. SendMessage delivers that
// release to the button all the same, and the button has to judge the position itself.
TEST_F(SmartTest, ReleasingOutsideDoesNotEditButRedrawsUnpressed)
{
    smart::Button button;
    smart::Style style;
    style.pressFeedback = true;
    style.background = RGB(0, 0, 0);
    style.pressedBackground = RGB(0, 255, 0);
    ASSERT_TRUE(button.Create(env.main(), RECT{0, 0, 50, 40}, style, CString()));
    int edits = 0;
    // Returns true on each run, since the count is at least 1 after the increment.
    button.SetAfterEdit([&edits] { return ++edits > 0; });
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    // Paints what the press invalidated while the button is still down, so that the image shows
    // the pressed background.
    button.UpdateWindow();
    EXPECT_EQ(gui::compose_window_image(&button).pixel(25, 20) & 0xFFFFFF, 0x00FF00u);
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(80, 10));
    button.UpdateWindow();
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(gui::compose_window_image(&button).pixel(25, 20) & 0xFFFFFF, 0x000000u);
}

// The rows build on each other: a refused text has to leave the value and caption of the last
// accepted one. After 5 is stored, typing 0 still shows 5, and after 0.001 each later row keeps
// 0.001. Reordering the rows therefore changes what they must expect.
TEST_F(SmartTest, TypedNumbersPassTheCheckersOrChangeNothing)
{
    smart::NumEntry<double> entry;
    ASSERT_TRUE(entry.Create(env.main(), RECT{0, 0, 60, 30}, smart::Style{}, CString()));
    entry.SetPrompt(L"Mass");
    entry.Checkers().Add(std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString()));
    // Both limits are exclusive, so 0 and 100 themselves are refused. The second argument is a
    // text for the limit: given here, it appears in the message instead of the number, while the
    // checker above has none and its message ends in 0.
    entry.Checkers().Add(std::make_unique<ValueCheckerHighLimitExcl<double>>(100.0, CString(L"the limit")));
    struct Case {
        const wchar_t* text;
        // Also the result expected from EditSelf.
        bool stored;
        double value;
        const wchar_t* caption;
        std::wstring message;
    };
    const std::wstring greater = lang::Messages::MustBeGreater();
    const std::wstring less = lang::Messages::MustBeLess();
    // The texts nan and -inf must bring the message for an invalid value, not that of a limit, so
    // they have to be refused before the checkers see them. A comparison alone could not be relied
    // on for nan, which is neither below nor above any number.
    const Case cases[] = {
        {L"5", true, 5.0, L"5", L""},
        {L"0", false, 5.0, L"5", greater + L" 0"},
        {L"0.001", true, 0.001, L"0.001", L""},
        {L"100", false, 0.001, L"0.001", less + L" the limit"},
        {L"nan", false, 0.001, L"0.001", lang::Messages::InvalidValue()},
        {L"-inf", false, 0.001, L"0.001", lang::Messages::InvalidValue()},
        {L"abc", false, 0.001, L"0.001", lang::Messages::InvalidValue()},
        {L"", false, 0.001, L"0.001", lang::Messages::InvalidValue()},
    };
    for (const Case& c : cases) {
        // Narrows the text character by character, which is enough for these ASCII inputs.
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        typed = {c.text};
        EXPECT_EQ(entry.EditSelf(), c.stored);
        EXPECT_EQ(entry.Value(), c.value);
        EXPECT_EQ(entry.Caption(), CString(c.caption));
        EXPECT_EQ(entry.LastError().str(), c.message);
    }
    // The dialog starts from the shown text and carries the prompt;
    // cancelling keeps everything.
    EXPECT_EQ(initialTexts.back(), L"0.001");
    EXPECT_EQ(prompts.back(), L"Mass");
    // The loop's last text has been used up, so typed is empty and the hook answers as a cancelled
    // dialog.
    EXPECT_FALSE(entry.EditSelf());
    EXPECT_EQ(entry.Value(), 0.001);

    smart::NumEntry<int> whole;
    ASSERT_TRUE(whole.Create(env.main(), RECT{0, 0, 60, 30}, smart::Style{}, CString()));
    typed = {L"007"};
    EXPECT_TRUE(whole.EditSelf());
    EXPECT_EQ(whole.Value(), 7);
    // The caption is made from the stored number and not from the typed text, so the leading zeros
    // are gone.
    EXPECT_EQ(whole.Caption(), CString(L"7"));
}

// The value 30 is the third choice, so the list has to open on row 2. The hook then answers row 1,
// which makes the value 20, and the caption comes from the same text function as the rows.
TEST_F(SmartTest, AChoiceOpensOnTheCurrentValueAndShowsTheChosenText)
{
    smart::SelectEntry<int> entry;
    ASSERT_TRUE(entry.Create(env.main(), RECT{0, 0, 60, 30}, smart::Style{}, CString()));
    entry.SetChoices({10, 20, 30, 40});
    entry.SetValueText([](const int& v) {
        CString text;
        text.Format(L"%d Hz", v);
        return text;
    });
    entry.SetValue(30);
    choose = 1;
    EXPECT_TRUE(entry.EditSelf());
    EXPECT_EQ(preselected, 2);
    EXPECT_EQ(listRows.size(), 4u);
    EXPECT_EQ(listRows[3], CString(L"40 Hz"));
    EXPECT_EQ(entry.Value(), 20);
    EXPECT_EQ(entry.Caption(), CString(L"20 Hz"));
    // Cancelled: value and caption stay.
    choose = -1;
    EXPECT_FALSE(entry.EditSelf());
    EXPECT_EQ(entry.Value(), 20);
    EXPECT_EQ(entry.Caption(), CString(L"20 Hz"));
    // Without choices there is nothing to open.
    smart::SelectEntry<int> empty;
    ASSERT_TRUE(empty.Create(env.main(), RECT{0, 0, 60, 30}, smart::Style{}, CString()));
    // A valid answer is ready, so a false result cannot come from a cancelled list.
    choose = 0;
    // The rows of the earlier list are still recorded; only after clearing them does an empty
    // listRows prove that the hook was not called.
    listRows.clear();
    EXPECT_FALSE(empty.EditSelf());
    EXPECT_TRUE(listRows.empty());
}

TEST_F(SmartTest, AValueFollowsItsUnitAndLimitsComeFromOtherEntries)
{
    using k7700::units::m;
    using k7700::units::mm;
    // Builds both halves of an entry and sets its unit last, when the choices and the listener are
    // in place. A failed ASSERT_TRUE leaves only this lambda, not the test that called it.
    auto make = [this](smart::ValueEntry<double>& entry, const k7700::Unit& unit) {
        ASSERT_TRUE(entry.number.Create(env.main(), RECT{0, 0, 60, 30}, smart::Style{}, CString()));
        ASSERT_TRUE(entry.unit.Create(env.main(), RECT{60, 0, 120, 30}, smart::Style{}, CString()));
        entry.unit.SetChoices({mm, m});
        // The entry's unit part keeps the address of a member of the same entry, so an entry must
        // stay where it is once it has been set up.
        entry.unit.SetListener(&entry.unitChanged);
        entry.SetUnit(unit);
    };
    smart::ValueEntry<double> length, lower, upper;
    make(length, mm);
    make(lower, m);
    make(upper, m);
    // Given in metres, shown in millimetres; no value shows nothing.
    length.ShowValue(1.5, m);
    EXPECT_EQ(length.number.Caption(), CString(L"1500"));
    length.ShowValue(k7700::undef_value(), m);
    EXPECT_EQ(length.number.Caption(), CString());
    // A new unit shows the same length in it.
    length.ShowValue(1500.0, k7700::Unit());
    // Row 1 of the choices is m. The choice runs the unit's listener, which rewrites the 1500 mm
    // shown before as 1.5.
    choose = 1;
    EXPECT_TRUE(length.unit.EditSelf());
    EXPECT_EQ(length.unit.Caption(), CString(L"m"));
    EXPECT_EQ(length.number.Caption(), CString(L"1.5"));

    // Limits read from the other entries, in the owner's unit (mm here).
    smart::ValueEntry<double> owner;
    make(owner, mm);
    lower.ShowValue(2.0, k7700::Unit());
    upper.ShowValue(3.0, k7700::Unit());
    struct Case {
        const char* name;
        std::unique_ptr<ValueChecker<double>> checker;
        double value;
        bool passes;
    };
    // Filled with push_back because a Case owns its checker through a unique_ptr, and a vector can
    // only copy from an initializer list.
    std::vector<Case> cases;
    // The inner checker supplies the kind of comparison, while its own limit of 0 is replaced by
    // the entry's value in the owner's unit. Here 2 m becomes 2000, so 1500 fails although it is
    // above 0, and 2500 in the next case passes.
    cases.push_back({"above 2 m",
                     std::make_unique<smart::ValueEntryComparator<double>>(
                         &lower, &owner, std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString())),
                     1500.0, false});
    cases.push_back({"above 2 m",
                     std::make_unique<smart::ValueEntryComparator<double>>(
                         &lower, &owner, std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString())),
                     2500.0, true});
    // The sum of 2 m and 3 m is 5000 mm. 4900 lies below it, and 5000 itself is refused because
    // the limit is exclusive.
    cases.push_back(
        {"below 2 + 3 m",
         std::make_unique<smart::ValueEntryComparatorAdd<double>>(
             &lower, &upper, &owner, std::make_unique<ValueCheckerHighLimitExcl<double>>(0.0, CString())),
         4900.0, true});
    cases.push_back(
        {"below 2 + 3 m",
         std::make_unique<smart::ValueEntryComparatorAdd<double>>(
             &lower, &upper, &owner, std::make_unique<ValueCheckerHighLimitExcl<double>>(0.0, CString())),
         5000.0, false});
    // The difference is -1000 mm, so -999 passes and -1000 does not. With the inner limit of 0
    // still in force, -999 would fail as well.
    cases.push_back(
        {"above 2 - 3 m",
         std::make_unique<smart::ValueEntryComparatorSub<double>>(
             &lower, &upper, &owner, std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString())),
         -999.0, true});
    cases.push_back(
        {"above 2 - 3 m",
         std::make_unique<smart::ValueEntryComparatorSub<double>>(
             &lower, &upper, &owner, std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString())),
         -1000.0, false});
    for (Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.value);
        bool passed = true;
        // A checker reports a refusal by throwing and returns normally otherwise. Only
        // ValueCheckerException counts as a refusal; a different exception would leave the loop
        // and fail the test.
        try {
            c.checker->Check(c.value);
        } catch (const ValueCheckerException&) {
            passed = false;
        }
        EXPECT_EQ(passed, c.passes);
    }
    // The message names the limit in the owner's unit.
    smart::ValueEntryComparator<double> above(
        &lower, &owner, std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString()));
    // Caught by hand because the message is examined too; ADD_FAILURE covers the case that nothing
    // is thrown.
    try {
        above.Check(1.0);
        ADD_FAILURE() << "1 mm passed a limit of 2 m";
    } catch (const ValueCheckerException& e) {
        EXPECT_EQ(e.Message().str(), std::wstring(lang::Messages::MustBeGreater()) + L" 2000");
    }
    // A limit entry that shows no number lets every value pass.
    lower.ShowValue(k7700::undef_value(), k7700::Unit());
    // The same checker refused 1 mm a moment ago. It reads the limit entry at each Check, so a
    // change in that entry takes effect without building a new checker.
    EXPECT_NO_THROW(above.Check(1.0));

    // One of two limit entries empty: the sum takes the other one alone, the
    // difference its first entry alone and nothing without its first.
    smart::ValueEntry<double> empty;
    make(empty, m);
    // The checks are all upper limits, and upper shows 3 m, or 3000 mm in the owner's unit. Where
    // no limit must remain the value is 1e9: it would fail against 0 or 3000, so passing shows
    // that an empty entry is not simply read as zero.
    const struct {
        const char* name;
        const smart::ValueEntry<double>* first;
        const smart::ValueEntry<double>* second;
        bool sum;
        double value;
        bool passes;
    } missing[] = {
        {"3 m + nothing, below", &upper, &empty, true, 2900.0, true},
        {"3 m + nothing, below", &upper, &empty, true, 3000.0, false},
        {"nothing + 3 m, below", &empty, &upper, true, 3000.0, false},
        {"nothing + nothing", &empty, &empty, true, 1e9, true},
        {"3 m - nothing, below", &upper, &empty, false, 3000.0, false},
        {"3 m - nothing, below", &upper, &empty, false, 2900.0, true},
        {"nothing - 3 m", &empty, &upper, false, 1e9, true},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.value);
        std::unique_ptr<ValueChecker<double>> checker;
        // Made anew in each round, because the comparator takes ownership of it.
        auto inner = std::make_unique<ValueCheckerHighLimitExcl<double>>(0.0, CString());
        if (c.sum)
            checker = std::make_unique<smart::ValueEntryComparatorAdd<double>>(c.first, c.second, &owner,
                                                                               std::move(inner));
        else
            checker = std::make_unique<smart::ValueEntryComparatorSub<double>>(c.first, c.second, &owner,
                                                                               std::move(inner));
        bool passed = true;
        try {
            checker->Check(c.value);
        } catch (const ValueCheckerException&) {
            passed = false;
        }
        EXPECT_EQ(passed, c.passes);
    }
    // A limit in a unit that does not convert is no limit, not an error.
    smart::ValueEntry<double> volts;
    make(volts, k7700::units::V);
    volts.ShowValue(1.0, k7700::Unit());
    smart::ValueEntryComparator<double> foreign(
        &volts, &owner, std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString()));
    // 0.5 is below 1, so it would be refused if the 1 V were compared as a bare number.
    EXPECT_NO_THROW(foreign.Check(0.5));
}

// The index goes in as the largest font to try and comes back as the one that fits. Wide and
// narrow are both 60 pixels high, so only their widths, 400 and 60, can make the results differ.
TEST_F(SmartTest, CaptionFontsShrinkUntilTheCaptionFits)
{
    FontTable table;
    table.Create(L"Arial", 400);
    smart::Display wide, narrow, hidden;
    ASSERT_TRUE(wide.Create(env.main(), RECT{0, 0, 400, 60}, smart::Style{}, CString(L"Amplitude")));
    ASSERT_TRUE(narrow.Create(env.main(), RECT{0, 60, 60, 120}, smart::Style{}, CString(L"Amplitude")));
    smart::Style hiddenStyle;
    hiddenStyle.captionHidden = 1;
    ASSERT_TRUE(hidden.Create(env.main(), RECT{0, 120, 10, 130}, hiddenStyle, CString(L"Amplitude")));
    CClientDC dc(&wide);
    int wideIndex = FontTable::kCount - 1;
    wide.FitCaptionFont(&dc, table, wideIndex);
    int narrowIndex = FontTable::kCount - 1;
    narrow.FitCaptionFont(&dc, table, narrowIndex);
    // Being below wideIndex also leaves room for the lookup of narrowIndex + 1 further down.
    EXPECT_LT(narrowIndex, wideIndex);
    EXPECT_GE(narrowIndex, 0);
    // The caption fits in the font found, and not in the next larger one.
    CFont* old = dc.SelectObject(table.Get(narrowIndex));
    const RECT r = narrow.CalcRect();
    EXPECT_LE(dc.GetTextExtent(L"Amplitude").cx, r.right - r.left);
    dc.SelectObject(table.Get(narrowIndex + 1));
    const CSize larger = dc.GetTextExtent(L"Amplitude");
    // One direction that overflows is enough to rule a font out.
    EXPECT_TRUE(larger.cx > r.right - r.left || larger.cy > r.bottom - r.top);
    // Puts the DC's former font back, since a GDI font must not be destroyed while it is selected.
    dc.SelectObject(old);
    // Has to come back unchanged although the box is only 10 by 10: a hidden caption needs no
    // room.
    int hiddenIndex = 12;
    hidden.FitCaptionFont(&dc, table, hiddenIndex);
    EXPECT_EQ(hiddenIndex, 12);
    // FitFont takes the fitting font for a sample text.
    narrow.FitFont(table, CString(L"Amplitude"));
    EXPECT_EQ(narrow.GetStyle().font, table.Get(narrowIndex));
    table.Destroy();
}

// A picture keeps its proportions, centred; without stretch a small one keeps
// its size; an unreadable picture draws nothing.
TEST_F(SmartTest, APictureIsFittedKeepingItsProportions)
{
    Gdiplus::Bitmap wide(200, 100);
    Gdiplus::Bitmap small(40, 20);
    Gdiplus::Bitmap missing(L"/nonexistent/picture.png");
    struct Case {
        Gdiplus::Bitmap* image;
        bool stretch;
        RECT client;
        RECT expected;
    };
    // The wide picture in 400 by 400 is limited by the width: doubled to 400 by 200, it starts at
    // y = 100. The small one in 400 by 100 is limited by the height: five times larger it is 200
    // by 100 and starts at x = 100; without stretch it stays 40 by 20 at 180, 40. Stretch governs
    // only enlarging, so the wide picture is still halved to fit 100 by 100 without it.
    const Case cases[] = {
        {&wide, true, RECT{0, 0, 400, 400}, RECT{0, 100, 400, 300}},
        {&wide, true, RECT{0, 0, 100, 100}, RECT{0, 25, 100, 75}},
        {&small, true, RECT{0, 0, 400, 100}, RECT{100, 0, 300, 100}},
        {&small, false, RECT{0, 0, 400, 100}, RECT{180, 40, 220, 60}},
        {&wide, false, RECT{0, 0, 100, 100}, RECT{0, 25, 100, 75}},
        {&missing, true, RECT{0, 0, 400, 400}, RECT{}},
        {nullptr, true, RECT{0, 0, 400, 400}, RECT{}},
    };
    for (const Case& c : cases) {
        smart::ImageBox box;
        ASSERT_TRUE(box.Create(env.main(), c.client, c.image, c.stretch));
        const RECT r = box.ImageRect(c.client);
        // RECT has no comparison of its own; vectors bring one and also print their numbers when
        // the test fails.
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << (c.image ? c.image->GetWidth() : 0) << " stretch " << c.stretch;
    }
}

} // namespace
