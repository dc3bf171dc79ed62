// The busy note: its size and place, its progress steps, the main window's
// state around it, and the input thrown away at its end.

#include "ui/dialogs/notifywnd.h"

#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/progresbar.h"
#include "ui/widgets/textfit.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

// Gives the window's rectangle in client coordinates of the main window, so that it can be
// compared with the page rectangle.
CRect placed(CWnd* w)
{
    CRect r;
    w->GetWindowRect(&r);
    AfxGetMainWnd()->ScreenToClient(&r);
    return r;
}

// The width is the text's width plus a quarter, at least a fifth of the page and at most the whole
// page. On a page 640 wide, a text of 200 gives 250 and a text of 40 gives the minimum of 128. The
// height is three font heights, or four with a progress bar.
TEST(NotifyWnd, SizeAndPlace)
{
    UiEnvironment env(0);
    const RECT page = layout_metrics().pageRect;
    const int pageW = page.right - page.left;
    CFont* font = dialog_skin().font;
    const int r = GetFontHeight(font);
    // Multiplied before dividing: 101 gives 505 / 4 = 126, while dividing first would give 125 and
    // miss the exact width. An empty text is measured as this device text.
    const int initW = MeasureText(font, CString(lang::DeviceMsg::Init())).cx * 5 / 4;
    CString wide;
    for (int i = 0; i < 60; ++i)
        wide += L"Saving ";
    struct Case {
        const char* name;
        CString text;
        bool corner, progress;
        int width, height;
    };
    const Case cases[] = {
        {"short_text_minimum", L"Hi", false, false,
         std::max(pageW / 5, MeasureText(font, CString(L"Hi")).cx * 5 / 4), 3 * r},
        {"empty_as_device_init", L"", false, true, std::max(pageW / 5, initW), 4 * r},
        {"wider_than_the_page", wide, true, false, pageW, 3 * r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNotifyWnd note(c.text, c.corner, c.progress);
        const CRect at = placed(&note);
        EXPECT_EQ(at.Width(), c.width);
        EXPECT_EQ(at.Height(), c.height);
        EXPECT_EQ(note.Bar() != nullptr, c.progress);
        EXPECT_FALSE(note.IsWindowEnabled());
        if (c.corner) {
            EXPECT_EQ(at.right, page.right);
            EXPECT_EQ(at.bottom, page.bottom);
        } else {
            // Centring halves whole numbers, so the middle may be off by one.
            EXPECT_NEAR(at.CenterPoint().x, (page.left + page.right) / 2, 1);
        }
    }
}

TEST(NotifyWnd, ProgressTextOnlyWithABar)
{
    UiEnvironment env(2);
    CNotifyWnd with(L"Copying", false, true), without(L"Copying", false, false);
    with.SetProgressText(42);
    without.SetProgressText(42);
    EXPECT_EQ(with.Bar()->text, CString(L"42%"));
    EXPECT_EQ(without.Bar(), nullptr);
}

TEST(BusyNote, MainWindowStateAroundTheNote)
{
    UiEnvironment env(0);
    CWnd* main = env.main();
    // The note must give back the state it found, not simply enable the window; a window disabled
    // beforehand stays disabled.
    for (bool enabledBefore : {true, false}) {
        SCOPED_TRACE(enabledBefore);
        main->EnableWindow(enabledBefore);
        {
            BusyNote busy(L"");
            EXPECT_FALSE(main->IsWindowEnabled());
            // An empty text disables the main window without showing a note; `Show()` creates one
            // later.
            EXPECT_EQ(busy.Note(), nullptr);
            // A second phase keeps the state saved at the start.
            busy.Show(L"Loading...", false, false, 0, 0);
            EXPECT_NE(busy.Note(), nullptr);
            EXPECT_FALSE(main->IsWindowEnabled());
        }
        EXPECT_EQ(main->IsWindowEnabled() != FALSE, enabledBefore);
    }
}

TEST(BusyNote, StepsRaiseThePercent)
{
    UiEnvironment env(0);
    struct Case {
        int first, last, steps, percent;
    };
    // One percent takes (last - first) / 100 steps, but at least one. A range of 1000 needs 10
    // steps, so 9 give 0 and 25 give 2. A range of 50 would need 0 and is raised to 1, so 3 steps
    // give 3, as in the empty range.
    const Case cases[] = {
        {0, 1000, 9, 0}, {0, 1000, 10, 1}, {0, 1000, 25, 2}, {5, 55, 3, 3}, {0, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " x" << c.steps);
        BusyNote busy(L"Converting", false, true, c.first, c.last);
        for (int i = 0; i < c.steps; ++i)
            busy.Step();
        EXPECT_EQ(busy.Percent(), c.percent);
        if (c.percent > 0) {
            CString expected;
            expected.Format(L"%d%%", c.percent);
            EXPECT_EQ(busy.Note()->Bar()->text, expected);
        }
    }
}

// A page that counts what reaches it.
class CountingPage : public CWnd
{
  public:
    explicit CountingPage(CWnd* main)
    {
        Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, main, 3);
    }
    ~CountingPage() override { DestroyWindow(); }
    int keys = 0, clicks = 0, app = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Both kinds count as keys, because a key press can also arrive as a translated character.
        if (message == WM_KEYDOWN || message == WM_CHAR)
            ++keys;
        else if (message == WM_LBUTTONDOWN)
            ++clicks;
        else if (message == WM_APP + 3)
            ++app;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(BusyNote, InputDuringTheWaitIsDroppedOtherMessagesRun)
{
    UiEnvironment env(0);
    CountingPage page(env.main());
    {
        BusyNote busy(L"Saving...");
        page.PostMessage(WM_KEYDOWN, 'A', 0);
        page.PostMessage(WM_LBUTTONDOWN, 0, 0);
        page.PostMessage(WM_APP + 3, 0, 0);
    }
    // The input was queued while the note existed and is dropped when it is destroyed. Pumping
    // afterwards delivers whatever is left, so a key or click that survived would be counted here.
    gui::PumpMessages(false);
    EXPECT_EQ(page.keys, 0);
    EXPECT_EQ(page.clicks, 0);
    EXPECT_EQ(page.app, 1);
}

} // namespace
