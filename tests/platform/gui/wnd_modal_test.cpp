// Nested modal loops.

#include "wnd_fixture.h"

using namespace wndtest;

namespace
{

// Two unowned popups are ready before each test: owner is handed to the dialogs as their owner or
// parent, while other has no tie to them and shows how far a loop's disabling reaches.
class Modal : public ::testing::Test
{
  protected:
    // Declared before the windows that hold its address, so it is destroyed after them and can
    // still take what they log while going away.
    Log log;
    LogWnd owner{"owner", &log};
    LogWnd other{"other", &log};

    void SetUp() override
    {
        ASSERT_TRUE(owner.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 200, 200), nullptr, 0));
        ASSERT_TRUE(
            other.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(300, 0, 400, 100), nullptr, 0));
        log.clear();
    }
};

TEST_F(Modal, LoopEndsWithItsCodeAndReEnablesTheOwner)
{
    LogWnd dlg("dlg", &log);
    ASSERT_TRUE(dlg.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(20, 20, 120, 120), &owner, 0));
    EXPECT_EQ(dlg.GetOwner(), &owner);
    // Both flags start at the value the checks below reject, so a handler that never ran would
    // fail the test.
    bool ownerEnabledInside = true;
    bool otherEnabledInside = true;
    dlg.onApp = [&](UINT, WPARAM wp, LPARAM) {
        ownerEnabledInside = owner.IsWindowEnabled();
        otherEnabledInside = other.IsWindowEnabled();
        EXPECT_TRUE(dlg.ContinueModal());
        dlg.EndModalLoop(static_cast<int>(wp));
        EXPECT_FALSE(dlg.ContinueModal());
    };
    // Posted before the loop starts, the message waits in the queue until the loop dispatches it.
    // The 42 travels as WPARAM into onApp, from there to EndModalLoop, and comes back as the
    // result of RunModalLoop.
    dlg.PostMessage(WM_APP + 1, 42);
    EXPECT_EQ(dlg.RunModalLoop(), 42);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_FALSE(otherEnabledInside);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_TRUE(other.IsWindowEnabled());
    EXPECT_EQ(gui::current_modal_window(), nullptr);
}

TEST_F(Modal, NestedLoopsEndInnermostFirst)
{
    LogWnd outer("outer", &log);
    LogWnd inner("inner", &log);
    ASSERT_TRUE(outer.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 50, 50), &owner, 0));
    int innerResult = 0;
    outer.onApp = [&](UINT m, WPARAM, LPARAM) {
        if (m != WM_APP + 1)
            return;
        ASSERT_TRUE(inner.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 20, 20), &outer, 0));
        // Posting before inner.onApp is set is fine, because the message is delivered only once
        // inner.RunModalLoop below pumps the queue.
        inner.PostMessage(WM_APP + 2, 0);
        // Ending the outer loop from the inner one takes effect when the
        // inner loop has returned.
        inner.onApp = [&](UINT, WPARAM, LPARAM) {
            EXPECT_EQ(gui::current_modal_window(), &inner);
            EXPECT_FALSE(outer.IsWindowEnabled()); // the outer dialog is an other window now
            // Each window keeps its own code: the inner loop returns 7 first, and the outer one
            // returns 5 after this handler has unwound.
            outer.EndModalLoop(5);
            inner.EndModalLoop(7);
        };
        innerResult = inner.RunModalLoop();
        EXPECT_TRUE(outer.IsWindowEnabled());
        EXPECT_FALSE(owner.IsWindowEnabled()); // still under the outer loop
        inner.DestroyWindow();
    };
    outer.PostMessage(WM_APP + 1, 0);
    EXPECT_EQ(outer.RunModalLoop(), 5);
    EXPECT_EQ(innerResult, 7);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(Modal, AlreadyDisabledWindowStaysDisabled)
{
    // A loop may enable again only what it disabled itself, so a window disabled beforehand must
    // come out still disabled.
    other.EnableWindow(FALSE);
    LogWnd dlg("dlg", &log);
    ASSERT_TRUE(dlg.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 10, 10), &owner, 0));
    dlg.PostMessage(WM_APP, 0);
    dlg.onApp = [&](UINT, WPARAM, LPARAM) { dlg.EndModalLoop(1); };
    EXPECT_EQ(dlg.RunModalLoop(), 1);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_FALSE(other.IsWindowEnabled());
}

TEST_F(Modal, ChildWindowLoopDisablesNothing)
{
    LogWnd panel("panel", &log);
    // WS_CHILD is what differs from the dialogs above: the loop of a child leaves its parent
    // enabled.
    ASSERT_TRUE(panel.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect(0, 0, 10, 10), &owner, 1));
    bool ownerEnabled = false;
    panel.onApp = [&](UINT, WPARAM, LPARAM) {
        ownerEnabled = owner.IsWindowEnabled();
        panel.EndModalLoop(2);
    };
    panel.PostMessage(WM_APP, 0);
    EXPECT_EQ(panel.RunModalLoop(), 2);
    EXPECT_TRUE(ownerEnabled);
}

TEST_F(Modal, KeysAndTimersKeepRunningInsideTheLoop)
{
    ManualTimers timers;
    LogWnd dlg("dlg", &log);
    ASSERT_TRUE(dlg.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect(0, 0, 10, 10), &owner, 1));
    // The key is fed in through owner below, but the focus decides that it goes to dlg.
    dlg.SetFocus();
    owner.SetTimer(4, 100);
    // Returning TRUE consumes the key before dispatch, so dlg gets neither WM_KEYDOWN nor a
    // WM_CHAR made from it.
    dlg.preTranslate = [&](MSG* m) {
        if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN) {
            dlg.EndModalLoop(IDOK);
            return TRUE;
        }
        return FALSE;
    };
    dlg.onApp = [&](UINT, WPARAM, LPARAM) {
        // Manual time moves only here. One full period of 100 makes owner's timer 4 due while the
        // loop is running.
        timers.source.advance(100);
        qt_key(&owner, true, Qt::Key_Return, "\r");
    };
    dlg.PostMessage(WM_APP, 0);
    EXPECT_EQ(dlg.RunModalLoop(), IDOK);
    EXPECT_NE(std::find(log.begin(), log.end(), "owner:timer 4"), log.end());
    EXPECT_TRUE(dlg.messages(WM_KEYDOWN).empty());
    EXPECT_TRUE(dlg.messages(WM_CHAR).empty());
}

TEST_F(Modal, DestroyingTheWindowEndsItsLoop)
{
    auto* dlg = new LogWnd("dlg", &log);
    ASSERT_TRUE(dlg->Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 10, 10), &owner, 0));
    dlg->onApp = [&](UINT, WPARAM, LPARAM) { dlg->DestroyWindow(); };
    dlg->PostMessage(WM_APP, 0);
    // Nobody calls EndModalLoop here, so -1 stands for a loop that ended because its window went
    // away.
    EXPECT_EQ(dlg->RunModalLoop(), -1);
    EXPECT_TRUE(owner.IsWindowEnabled());
    delete dlg;
}

TEST_F(Modal, DeletingTheObjectInsideItsLoopIsSafe)
{
    auto* dlg = new LogWnd("dlg", &log);
    ASSERT_TRUE(dlg->Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 10, 10), &owner, 0));
    // The deletion runs from owner's handler, since dlg's own onApp would be destroyed while
    // executing. RunModalLoop is still on the stack at that point and must return without touching
    // the object again.
    owner.onApp = [&](UINT, WPARAM, LPARAM) { delete dlg; };
    owner.PostMessage(WM_APP, 0);
    EXPECT_EQ(dlg->RunModalLoop(), -1);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(Modal, EndBeforeTheLoopRunsIsNotLost)
{
    // Ending while the window is being shown at the start of the loop.
    struct Ender : CWnd {
        void OnShowWindow(BOOL, UINT) override { EndModalLoop(9); }
    } ender;
    // Created without WS_VISIBLE, so that MLF_SHOWONIDLE has to show it and thereby calls
    // OnShowWindow. No message is posted, so a forgotten end would leave the loop waiting.
    ASSERT_TRUE(ender.Create(nullptr, nullptr, WS_POPUP, rect(0, 0, 10, 10), &owner, 0));
    EXPECT_EQ(ender.RunModalLoop(MLF_SHOWONIDLE), 9);
    EXPECT_TRUE(ender.IsWindowVisible());
}

} // namespace
