// The edit control: replacing the selection under a length limit and the
// editing keys.

#include "platform/gui/edit.h"

#include "platform/gui/ctrlstyles.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/textlog.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd.h"

#include "wnd_fixture.h"

#include <gtest/gtest.h>

namespace
{

// Sends messages to edit controls and checks the text, the selection, what the parent is told and
// the pixels drawn. Each EditCase gives a starting text, limit and selection, then one message and
// the text and caret it must leave. The later tests cover the selection messages, the update
// notices, alignment and multi-line drawing. Those that look at pixels pump the messages first, so
// that the image shows the finished painting.
struct EditCase {
    const char* name;
    const wchar_t* text;
    int start, end;
    UINT message; // WM_CHAR or WM_KEYDOWN, or EM_REPLACESEL with `insert`
    UINT key;
    const wchar_t* insert;
    UINT limit;
    const wchar_t* expected;
    int caret;
};

// Empty, as it only ties the case type to the test; the windows are made anew in the test body for
// each case.
class EditKeys : public testing::TestWithParam<EditCase>
{
};

TEST_P(EditKeys, EditAtTheSelection)
{
    const EditCase& c = GetParam();
    wndtest::LogWnd parent("parent", nullptr);
    parent.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr, 0);
    CEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 290, 40}, &parent, 1);
    edit.SetWindowText(c.text);
    // A limit of 0 refuses nothing: char_at_caret grows "ab" to "axb" under it.
    edit.SetLimitText(c.limit);
    // Must follow SetWindowText, which puts the selection back to 0,0.
    edit.SetSel(c.start, c.end);
    // The replacing message carries a pointer to its text in lParam, the key messages their code
    // in wParam.
    if (c.message == EM_REPLACESEL)
        edit.SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(c.insert));
    else
        edit.SendMessage(c.message, c.key, 0);
    EXPECT_EQ(edit.WindowText(), c.expected);
    int a, b;
    edit.GetSel(a, b);
    // Both ends must be equal: whatever was selected before, each case ends with a bare caret.
    EXPECT_EQ(a, c.caret);
    EXPECT_EQ(b, c.caret);
}

// In char_replaces_selection the range 1 to 3 of "abcd" loses "bc" and gains "x", which gives
// "axd" with the caret at 2. In limit_cuts_insert the limit 4 leaves room for two more characters
// after "ab", so only "cd" of "cdef" goes in. In right_collapses the caret goes to the selection's
// end, 2, and not one step beyond it. The lambda makes test names from the case names, so these
// must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Edit, EditKeys,
    testing::Values(EditCase{"char_replaces_selection", L"abcd", 1, 3, WM_CHAR, L'x', nullptr, 0, L"axd", 2},
                    EditCase{"char_at_caret", L"ab", 1, 1, WM_CHAR, L'x', nullptr, 0, L"axb", 2},
                    EditCase{"limit_refuses", L"abc", 3, 3, WM_CHAR, L'x', nullptr, 3, L"abc", 3},
                    EditCase{"limit_cuts_insert", L"ab", 2, 2, EM_REPLACESEL, 0, L"cdef", 4, L"abcd", 4},
                    EditCase{"backspace", L"abc", 2, 2, WM_CHAR, L'\b', nullptr, 0, L"ac", 1},
                    EditCase{"backspace_at_start", L"abc", 0, 0, WM_CHAR, L'\b', nullptr, 0, L"abc", 0},
                    EditCase{"backspace_selection", L"abcd", 1, 3, WM_CHAR, L'\b', nullptr, 0, L"ad", 1},
                    EditCase{"delete", L"abc", 1, 1, WM_KEYDOWN, VK_DELETE, nullptr, 0, L"ac", 1},
                    EditCase{"delete_at_end", L"abc", 3, 3, WM_KEYDOWN, VK_DELETE, nullptr, 0, L"abc", 3},
                    EditCase{"left", L"abc", 2, 2, WM_KEYDOWN, VK_LEFT, nullptr, 0, L"abc", 1},
                    EditCase{"right_collapses", L"abc", 0, 2, WM_KEYDOWN, VK_RIGHT, nullptr, 0, L"abc", 2},
                    EditCase{"end", L"abc", 0, 0, WM_KEYDOWN, VK_END, nullptr, 0, L"abc", 3},
                    EditCase{"control_char_ignored", L"abc", 1, 1, WM_CHAR, L'\t', nullptr, 0, L"abc", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Edit, SelectionMessages)
{
    wndtest::LogWnd parent("parent", nullptr);
    parent.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr, 0);
    CEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 290, 40}, &parent, 1);
    edit.SetWindowText(L"hello");
    // An end of -1 stands for the end of the text, so "hello" is selected from 0 to 5.
    edit.SendMessage(EM_SETSEL, 0, -1);
    // 9 is none of the expected answers, so a value left unwritten would show.
    DWORD a = 9, b = 9;
    edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 5u);
    edit.SendMessage(EM_SETSEL, 4, 2); // a backward selection reads ordered
    edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 4u);
    // Replacing the text drops the old selection 2 to 4 and puts the caret at the start.
    edit.SetWindowText(L"new");
    edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
}

} // namespace

namespace
{

// A parent that keeps the text its edit has each time it is told of a change.
class UpdateParent : public CWnd
{
  public:
    // The high word of wParam is the notice and the low word the control's id. The text is read
    // while the notice is being handled, so the control must hold its new text before it sends it.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (HIWORD(wParam) != EN_UPDATE)
            return FALSE;
        auto* edit = CWnd::FromHandle(reinterpret_cast<HWND>(lParam));
        seen.push_back(std::to_wstring(LOWORD(wParam)) + L":" + edit->WindowText());
        return TRUE;
    }
    std::vector<std::wstring> seen;
};

TEST(Edit, EveryChangeOfTheTextIsToldToTheParent)
{
    UpdateParent parent;
    parent.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr, 0);
    CEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 290, 40}, &parent, 50);
    // Setting the text from code is told to the parent as well, not only typing.
    edit.SetWindowText(L"ab");
    edit.SendMessage(WM_CHAR, L'c', 0); // at the caret, which the new text put at the start
    edit.SendMessage(WM_CHAR, L'\b', 0);
    edit.SendMessage(WM_KEYDOWN, VK_LEFT, 0); // no change
    // Four steps but three entries, since moving the caret tells nothing. Each entry is the
    // control's id, 50, and the text at that moment; 'c' typed at the start of "ab" gives
    // "50:cab".
    EXPECT_EQ(parent.seen, (std::vector<std::wstring>{L"50:ab", L"50:cab", L"50:ab"}));
    parent.DestroyWindow();
}

TEST(Edit, TheRightStyleEndsTheTextAtTheRightEdge)
{
    struct Case {
        DWORD style;
        bool right;
    };
    const Case cases[] = {{ES_LEFT, false}, {ES_RIGHT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        CWnd parent;
        parent.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 60}, nullptr, 0);
        CEdit edit;
        edit.Create(WS_CHILD | WS_VISIBLE | c.style, RECT{10, 10, 290, 40}, &parent, 1);
        edit.SetWindowText(L"WW");
        gui::PumpMessages(false);
        const QImage image = gui::compose_window_image(&parent);
        // Both start outside the scanned area, so the first dark pixel replaces them and a right
        // of -1 means that no text was found.
        int left = 300, right = -1; // the black text's extent
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 290; ++x) {
                const QRgb p = image.pixel(x, y);
                // A threshold rather than pure black, so that dark smoothed edges of the letters
                // count too.
                if (qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        ASSERT_GE(right, 0);
        // The control covers columns 10 to 289. Text at the right must end past 280 and also start
        // past 200, which rules out text that merely stretches across the field.
        if (c.right) {
            EXPECT_GT(right, 280);
            EXPECT_GT(left, 200);
        } else {
            EXPECT_LT(left, 20);
            EXPECT_LT(right, 100);
        }
        parent.DestroyWindow();
    }
}

TEST(Edit, AMultiLineFieldDrawsEachLineOnARowOfItsOwn)
{
    CWnd parent;
    parent.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 120}, nullptr, 0);
    CEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, RECT{10, 10, 290, 110}, &parent, 1);
    // Set up before the pump, so that it is there when the repaint draws its texts.
    gui::DrawnTextLog log;
    edit.SetWindowText(L"Belt loose\r\nTension checked\r\n");
    // "Belt loose" takes offsets 0 to 9 and the line break 10 and 11, so the second line starts at
    // 12 and an end of 14 takes in "Te".
    edit.SetSel(0, 14); // over the line break into the second line
    edit.Invalidate();
    gui::PumpMessages(false);
    const std::vector<gui::DrawnText> texts = log.OfWindow(&parent);
    // The text ends with a line break, yet the empty line after it adds no drawn text.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, L"Belt loose");
    EXPECT_EQ(texts[1].text, L"Tension checked");
    EXPECT_EQ(texts[0].box.left(), texts[1].box.left());
    EXPECT_GE(texts[1].box.top(), texts[0].box.bottom());
    // The selection is inverted on both rows: white on black at the start
    // of each.
    const QImage image = gui::compose_window_image(&parent);
    for (const gui::DrawnText& t : texts) {
        SCOPED_TRACE(t.box.top());
        bool inverted = false;
        // The selected letters are white, so one column could miss the black behind them; the
        // first four are tried. A column must be dark at mid height and just under the top of the
        // box, because at mid height alone the dark could be a stroke of an ordinary letter.
        for (int x = t.box.left(); x < t.box.left() + 4 && !inverted; ++x)
            inverted =
                qRed(image.pixel(x, t.box.center().y())) < 50 && qRed(image.pixel(x, t.box.top() + 1)) < 50;
        EXPECT_TRUE(inverted);
    }
    parent.DestroyWindow();
}

} // namespace
