// The message box: which key answers which bit in both key models, the
// labels it binds, the key notice to the main window, the count-down, its
// size and place, and the detail texts of the helpers.

#include "ui/dialogs/msgdlg.h"

#include "platform/gui/vkeys.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "text/langtexts.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using uitest::DialogScript;
using uitest::UiEnvironment;

// The value is negative, so it can't equal an answer, which is a positive bit. EndIfModal hands it
// over only if the key under test left the box open.
constexpr int kNotAnswered = -7;

// Runs for each layout in kLayouts, and panel() tells the test which key model it is under.
class MsgDlgTest : public uitest::KeyModelTest
{
  protected:
    // The answer to one key, or kNotAnswered.
    int Answer(uint32_t buttons, UINT vk)
    {
        CMsgDlg box(L"Question", buttons, 0, L"");
        DialogScript script;
        // The script is started before DoModal, which returns only once the box has ended. If the
        // key answers, the box is already over when the last step comes and the answer stands. If
        // not, that step ends it, so a dead key gives -7 and not a hang.
        script.key(vk).then([&box] { box.EndIfModal(kNotAnswered); }).start();
        return box.DoModal();
    }
};

// One row: the key model it belongs to, the button bits offered, the key pressed and the result
// DoModal must give.
struct AnswerCase {
    bool panel;
    uint32_t buttons;
    UINT vk;
    int answer;
};

TEST_P(MsgDlgTest, KeysAnswerWithTheirBits)
{
    // The answer is the bit itself, not a key index. For example 0xC is 8 | 4: on the panel F2 and
    // Enter return 8, while F3, Escape and Home return 4. On the legend only Enter and Escape
    // reach those two.
    const AnswerCase cases[] = {
        // No buttons: a single OK, which Enter, Escape and Home answer too.
        {true, 0, VK_F2, 0x20},
        {true, 0, VK_RETURN, 0x20},
        {true, 0, VK_ESCAPE, 0x20},
        {true, 0, VK_HOME, 0x20},
        {false, 0, VK_RETURN, 0x20},
        {false, 0, VK_ESCAPE, kNotAnswered},
        // Yes and No.
        {true, 0xC, VK_F2, 8},
        {true, 0xC, VK_RETURN, 8},
        {true, 0xC, VK_F3, 4},
        {true, 0xC, VK_ESCAPE, 4},
        {true, 0xC, VK_HOME, 4},
        {true, 0xC, VK_F4, kNotAnswered},
        {false, 0xC, VK_RETURN, 8},
        {false, 0xC, VK_ESCAPE, 4},
        {false, 0xC, VK_F2, kNotAnswered},
        {false, 0xC, VK_F3, kNotAnswered},
        // Of two bits on one key the later binding wins.
        {true, 0x28, VK_F2, 8},
        {true, 0x28, VK_RETURN, 8},
        {false, 0x28, VK_RETURN, 8},
        // A single answer on F3 answers Escape and Home, not Enter.
        {true, 0x100, VK_ESCAPE, 0x100},
        {true, 0x100, VK_HOME, 0x100},
        {true, 0x100, VK_RETURN, kNotAnswered},
        // Yes, Cancel and a caller's F4.
        {true, 0x80009, VK_F4, 0x80000},
        {true, 0x80009, VK_F3, 1},
        {false, 0x80009, VK_LEFT, 0x80000},
        // The second Cancel: F4 on the panel, F2 on the legend.
        {true, 0x200000, VK_F4, 0x200000},
        {false, 0x200000, VK_F2, 0x200000},
        {true, 0x2000, VK_F5, 0x2000},
        {false, 0x2000, VK_RIGHT, 0x2000},
        // The unused bit is never offered, and it is not "no buttons".
        {true, 0x40, VK_F2, kNotAnswered},
        {true, 0x40, VK_RETURN, kNotAnswered},
        // Keys outside the map do nothing.
        {true, 0x20, VK_DOWN, kNotAnswered},
        {false, 0x20, VK_DOWN, kNotAnswered},
    };
    for (const AnswerCase& c : cases) {
        // An instance of the test has one key model, so rows for the other are passed over.
        if (c.panel != panel())
            continue;
        SCOPED_TRACE(testing::Message() << std::hex << c.buttons << " key " << c.vk);
        EXPECT_EQ(Answer(c.buttons, c.vk), c.answer);
    }
}

TEST_P(MsgDlgTest, KeysShowTheAnswerLabels)
{
    // The pictures have to exist before the box binds its keys, because the test compares picture
    // pointers at the end.
    CreateSharedKeyPictures();
    const CString mine(L"Mine");
    CMsgDlg box(L"Save?", 0x1 | 0x8 | 0x40000, 0, L"");
    // The box is given the address of the label, so the string is declared before the box and
    // outlives it.
    box.f5Label = &mine;
    std::vector<CString> labels;
    std::vector<MemoryPicture*> pictures;
    DialogScript script;
    // The labels are read from inside the run, while the box's own keys are on the strip. Panel
    // keys 0 to 3 are F2 to F5, and the legend keys are listed in the matching order, so one
    // expected list serves both.
    script.then([&] {
        if (panel()) {
            for (int k = 0; k < 4; ++k)
                labels.push_back(SoftKeys::GetKeyText(k));
        } else {
            for (int k :
                 {KeyLegend::kEnterKey, KeyLegend::kEscapeKey, KeyLegend::kLeftKey, KeyLegend::kRightKey}) {
                labels.push_back(btn_windows().buttons[k].entry.DisplayText());
                pictures.push_back(btn_windows().buttons[k].entry.picture);
            }
        }
    });
    script.key(VK_ESCAPE).start();
    // Escape gives the Cancel bit, 1, although the box also offers Yes and a caller's answer.
    EXPECT_EQ(box.DoModal(), 1);
    // The third label is empty because none of the three bits offered belongs to F4 or Left.
    EXPECT_EQ(labels, (std::vector<CString>{L"Yes", L"Cancel", L"", L"Mine"}));
    // On the legend Yes and Cancel carry the Enter and Escape pictures; a
    // caller's own answer has none.
    if (!panel()) {
        // If the picture were null, the comparison below could pass with keys that carry no
        // picture at all.
        ASSERT_NE(SharedKeyPicture(sharedkey::kStart), nullptr);
        EXPECT_EQ(pictures,
                  (std::vector<MemoryPicture*>{SharedKeyPicture(sharedkey::kStart),
                                               SharedKeyPicture(sharedkey::kStop), nullptr, nullptr}));
    }
    FreeSharedKeyPictures();
}

TEST_P(MsgDlgTest, EveryKeyTellsTheMainWindowOnce)
{
    CMsgDlg box(L"Question", 0xC, 0, L"");
    DialogScript script;
    script.key(VK_DOWN).key(VK_F7).key(VK_F13).key(VK_RETURN).start();
    EXPECT_EQ(box.DoModal(), 8);
    // Handles messages still queued when the box closed, so that a late notice is counted too.
    gui::PumpMessages(false);
    const auto& got = env_->main()->appMessages;
    // Down, F7 and Enter; F13 is not the box's.
    EXPECT_EQ(std::count(got.begin(), got.end(), WM_USER_KEY), 3);
}

TEST_P(MsgDlgTest, CountDownEndsTheBox)
{
    // Time moves only through advance(), so the test neither waits nor depends on the speed of the
    // machine.
    wndtest::ManualTimers timers;
    CMsgDlg box(L"Restarting", 0x20, 0, L"");
    box.SetCountDown(3);
    std::vector<std::wstring> shown;
    DialogScript script;
    auto look = [&] { shown.push_back(box.CountDownLabel().WindowText()); };
    // The label is read before each step of one second: 3 s, 2 s, 1 s. The third second ends the
    // box with 0x400000, so no "0 s" is seen. The final EndIfModal matters only if the count-down
    // fails to end the box.
    script.then(look)
        .then([&] { timers.source.advance(1000); })
        .then(look)
        .then([&] { timers.source.advance(1000); })
        .then(look)
        .then([&] { timers.source.advance(1000); })
        .then([&] { box.EndIfModal(kNotAnswered); })
        .start();
    EXPECT_EQ(box.DoModal(), 0x400000);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"3 s", L"2 s", L"1 s"}));
}

TEST_P(MsgDlgTest, LongTextsWrapWithinThePage)
{
    const RECT page = layout_metrics().pageRect;
    const int pageW = page.right - page.left;
    CString text;
    // Forty times five characters give a run of 200 without a space, to force the text to wrap.
    for (int i = 0; i < 40; ++i)
        text += L"word_";
    text += L"end of a long question";
    struct Case {
        int top;
    };
    // A top of 0 asks for a box centred on the page; another value is used as its upper edge.
    for (int top : {0, 5000}) {
        CMsgDlg box(text, 0x20, top, L"detail line");
        CRect placed;
        DialogScript script;
        // The box is measured while its window exists. Its rectangle is turned into client
        // coordinates of the main window, the ones the page rectangle and top are compared in.
        script.then([&] {
            box.GetWindowRect(&placed);
            env_->main()->ScreenToClient(&placed);
        });
        script.key(VK_RETURN).start();
        box.DoModal();
        EXPECT_LE(placed.Width(), pageW);
        EXPECT_NE(box.MainText().Find(L'\n'), -1);
        // Halving whole numbers can shift the centre by one: a box 101 high on a page from 0 to
        // 400 may lie from 149 to 250, whose centre comes out as 199, not 200.
        if (top)
            EXPECT_EQ(placed.top, top);
        else
            EXPECT_NEAR((placed.top + placed.bottom) / 2, (page.top + page.bottom) / 2, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(MsgDlg, MsgDlgTest, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

// The detail texts the helpers build.
TEST(MsgDlgHelpers, DetailTexts)
{
    UiEnvironment env(0);
    struct Case {
        const char* name;
        std::function<void()> run;
        std::wstring text, detail;
    };
    // The detail names the limit, not the rejected value: "0" against "1" gives "must be greater
    // than 1". An empty or null name, or an empty limit, leaves the detail empty.
    const Case cases[] = {
        {"invalid", [] { MsgDlgInvalidValue(L"Gain", L"x"); }, L"Error", L"Gain: invalid value"},
        {"invalid_no_name", [] { MsgDlgInvalidValue(L"", L"x"); }, L"Error", L""},
        {"greater", [] { MsgDlgMustBeGreater(L"Gain", L"0", L"1"); }, L"Error",
         L"Gain: must be greater than 1"},
        {"less_or_eq", [] { MsgDlgMustBeLessOrEq(L"Lines", L"9", L"8"); }, L"Error",
         L"Lines: must be less or equal to 8"},
        {"less_no_limit", [] { MsgDlgMustBeLess(L"Gain", L"5", L""); }, L"Error", L""},
        {"greater_or_eq_null", [] { MsgDlgMustBeGreaterOrEq(nullptr, L"5", L"6"); }, L"Error", L""},
        {"joined",
         [] {
             MsgDlgOkJoined(L"Done", {L"a", L"b", L"c"});
         },
         L"Done", L"a\nb\nc"},
        {"delete", [] { MsgDlgAskDelete(L"Pump 3"); }, L"Delete Pump 3?", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring text, detail;
        DialogScript script;
        script.then([&] {
            // The helpers make the box themselves, so the test finds it through the current modal
            // window. A failed assertion leaves just this step; Enter still follows and closes the
            // box.
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            ASSERT_NE(box, nullptr);
            text = box->MainText().str();
            detail = box->DetailText().str();
        });
        script.key(VK_RETURN).start();
        c.run();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(detail, c.detail);
    }
}

TEST(MsgDlgHelpers, AnswersOfTheQuestionHelpers)
{
    UiEnvironment env(2);
    SoftKeys::BuildPanel();
    DialogScript script;
    bool deleted = false;
    uint32_t yesNoCancel = 0;
    script.key(VK_F2).start();
    deleted = MsgDlgAskDelete(L"A");
    // Each helper blocks until its box is answered, so each gets its own script, started just
    // before the call.
    DialogScript second;
    second.key(VK_F4).start();
    yesNoCancel = MsgDlgYesNoCancel(L"Save?");
    EXPECT_TRUE(deleted);
    // The helper returns the raw bit, here the one F4 answers with, and not a yes or no.
    EXPECT_EQ(yesNoCancel, 0x80000u);
    // The panel's state is static and would otherwise carry over into the next test.
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
}

} // namespace
