// The modal dialog base: results of the keys in both key models, the
// tab-stop windows it disables and enables again, nesting, the key strip it
// saves, creation failure, blinking and what reaches edit controls.

#include "ui/dialogs/mydialog.h"

#include "platform/gui/ctrls.h"
#include "platform/gui/edit.h"
#include "platform/gui/vkeys.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/softkeys.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::DialogScript;
using uitest::UiEnvironment;

// A dialog that records what the base calls.
class ProbeDialog : public MyDialog
{
  public:
    // Returned from OnInitDialog, where true lets the base give the dialog the focus.
    bool takeFocus = true;
    // On the panel: Escape, Enter and Home enabled without actions, as
    // dialogs bind them.
    bool enableKeys = true;
    // Makes OnCreate return -1, which in Windows makes the creation of the window fail.
    bool failCreate = false;
    int okCalls = 0;
    int gotFocus = 0;
    // Keys that got through to the dialog window itself, as opposed to those handled on the way.
    std::vector<UINT> keysReceived;
    // Called last in OnInitDialog, so it can replace the key bindings made there.
    std::function<void(ProbeDialog&)> init;
    // Runs inside OnOK, while the dialog is still modal, so it can open a nested dialog.
    std::function<void()> okHook;

  protected:
    int OnCreate(LPCREATESTRUCT cs) override { return failCreate ? -1 : MyDialog::OnCreate(cs); }
    bool OnInitDialog() override
    {
        MoveWindow(100, 100, 200, 120);
        if (enableKeys && SoftKeyPanelActive())
            for (int key : {10, 15, 18})
                SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
        if (init)
            init(*this);
        return takeFocus;
    }
    // Does not end the dialog itself. Enter still gives result 1, so the base ends the run after
    // this returns.
    void OnOK() override
    {
        ++okCalls;
        if (okHook)
            okHook();
    }
    void OnGotFocus() override { ++gotFocus; }
    void OnKeyDown(UINT vk, UINT, UINT) override { keysReceived.push_back(vk); }
    // Windows sends F10 as a system key, so both kinds go into one list and neither can slip by.
    void OnSysKeyDown(UINT vk, UINT, UINT) override { keysReceived.push_back(vk); }
};

// A page: a tab-stop child of the main window.
class Page : public CWnd
{
  public:
    Page(CWnd* main, int x, DWORD extra = 0)
    {
        Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | extra, RECT{x, 0, x + 50, 50}, main, 7);
    }
    // Destroys the window while the object is still a Page, before the base destructor runs.
    ~Page() override { DestroyWindow(); }
};

class DialogTest : public uitest::KeyModelTest
{
  protected:
    // Runs the dialog with the keys, then, if it still runs, ends it with -7.
    int Run(ProbeDialog& dlg, std::vector<UINT> keys)
    {
        // The keys are added behind whatever steps the test has already put into the script. The
        // order is therefore the test's steps, the keys, then the forced end.
        for (UINT vk : keys)
            script.key(vk);
        // Has no effect if a key has already ended the dialog, so a result of -7 means that none
        // of them did.
        script.then([&dlg] { dlg.EndIfModal(-7); });
        script.start();
        return dlg.DoModal();
    }

    DialogScript script;
};

// One key and the result it must give in each key model.
struct KeyCase {
    UINT vk;
    int legendResult; // -7: the key does not end the dialog
    int panelResult;
};

TEST_P(DialogTest, KeysEndTheDialogAsTheKeyModelSays)
{
    // Enter gives 1 and Escape 2 in both models. Home cancels on the panel only, and the last
    // three keys leave the dialog running.
    const KeyCase cases[] = {
        {VK_RETURN, 1, 1}, {VK_ESCAPE, 2, 2}, {VK_HOME, -7, 2},
        {VK_F2, -7, -7},   {VK_UP, -7, -7},   {VK_F10, -7, -7},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.vk);
        ProbeDialog dlg;
        DialogScript keys;
        keys.key(c.vk).then([&dlg] { dlg.EndIfModal(-7); });
        keys.start();
        EXPECT_EQ(dlg.DoModal(), panel() ? c.panelResult : c.legendResult);
        // Only Enter goes through OnOK; Escape and Home end the dialog without it.
        EXPECT_EQ(dlg.okCalls, c.vk == VK_RETURN ? 1 : 0);
        // None of them reaches the dialog window itself.
        EXPECT_TRUE(dlg.keysReceived.empty());
        // Once DoModal has returned, the window is gone and the loop flag is cleared, though the
        // object lives on.
        EXPECT_FALSE(dlg.m_hWnd);
        EXPECT_FALSE(dlg.inModalLoop);
    }
}

TEST_P(DialogTest, ExtraFunctionKeysReachTheirWindow)
{
    ProbeDialog dlg;
    // Unlike F2 or F10 in the test above, these two are passed on to the window, in the order
    // pressed, and do not end the dialog.
    EXPECT_EQ(Run(dlg, {VK_F13, VK_F24}), -7);
    EXPECT_EQ(dlg.keysReceived, (std::vector<UINT>{VK_F13, VK_F24}));
}

TEST_P(DialogTest, OtherTabStopWindowsAreDisabledOnlyWhileItRuns)
{
    Page a(env_->main(), 0), b(env_->main(), 60), off(env_->main(), 120);
    // Disabled before the run, this page shows whether the dialog enables only what it has
    // disabled itself.
    off.EnableWindow(FALSE);
    ProbeDialog dlg;
    // Each flag starts as the opposite of what is expected, so a step that never runs fails the
    // test.
    bool aInside = true, bInside = true, dialogEnabled = false;
    script.then([&] {
        aInside = a.IsWindowEnabled();
        bInside = b.IsWindowEnabled();
        dialogEnabled = dlg.IsWindowEnabled() && dlg.IsWindowVisible();
    });
    EXPECT_EQ(Run(dlg, {VK_ESCAPE}), 2);
    EXPECT_FALSE(aInside);
    EXPECT_FALSE(bInside);
    EXPECT_TRUE(dialogEnabled);
    EXPECT_TRUE(a.IsWindowEnabled());
    EXPECT_TRUE(b.IsWindowEnabled());
    EXPECT_FALSE(off.IsWindowEnabled());
}

TEST_P(DialogTest, ADisabledParentIsEnabledDuringTheRunAndDisabledAfter)
{
    // The dialog's parent is the main window. In Windows a child of a disabled window gets no
    // mouse or keyboard input, so the parent has to be enabled for the run and then put back.
    env_->main()->EnableWindow(FALSE);
    ProbeDialog dlg;
    bool inside = false;
    script.then([&] { inside = env_->main()->IsWindowEnabled(); });
    EXPECT_EQ(Run(dlg, {VK_RETURN}), 1);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(env_->main()->IsWindowEnabled());
}

// The program cannot be closed while a dialog runs: the main window's close
// command is grayed for the run, nested runs included, and given back after.
TEST_P(DialogTest, TheMainWindowsCloseCommandIsGrayedWhileItRuns)
{
    CWnd* main = env_->main();
    ProbeDialog outer;
    bool inOuter = true, inInner = true, afterInner = true;
    script.then([&] {
        inOuter = main->IsCloseCommandEnabled();
        ProbeDialog inner;
        uitest::DialogScript nested;
        nested.then([&] { inInner = main->IsCloseCommandEnabled(); }).key(VK_ESCAPE).start();
        // The inner run takes place within one step of the outer script, whose Escape comes only
        // after this returns.
        inner.DoModal();
        // The inner dialog found the command already grayed, so its end must leave it so. Only the
        // end of the outer one gives it back.
        afterInner = main->IsCloseCommandEnabled();
    });
    EXPECT_EQ(Run(outer, {VK_ESCAPE}), 2);
    EXPECT_FALSE(inOuter);
    EXPECT_FALSE(inInner);
    EXPECT_FALSE(afterInner);
    EXPECT_TRUE(main->IsCloseCommandEnabled());
}

TEST_P(DialogTest, FocusOnlyWhenInitSaysSo)
{
    for (bool take : {true, false}) {
        ProbeDialog dlg;
        dlg.takeFocus = take;
        bool focused = false;
        // The focus is looked at during the run, and the count of OnGotFocus calls below must
        // agree with it: one or none.
        script.then([&] { focused = CWnd::GetFocus() == &dlg; });
        EXPECT_EQ(Run(dlg, {}), -7);
        EXPECT_EQ(focused, take);
        EXPECT_EQ(dlg.gotFocus, take ? 1 : 0);
    }
}

TEST_P(DialogTest, CreationFailureCancelsAndLeavesTheKeyStripAsItWas)
{
    // Puts a label on the page's own key strip, so that a dialog which fails to open can be seen
    // to leave it alone.
    if (panel())
        SoftKeys::SetKeyText(0, CString(L"Page key"), true, nullptr, nullptr);
    else
        NormalKeyLegend().SetKeyText(KeyLegend::kF2Key, nullptr, CString(L"Page key"), 1, 0);
    ProbeDialog dlg;
    dlg.failCreate = true;
    bool initRan = false;
    dlg.init = [&](ProbeDialog&) { initRan = true; };
    // Failure gives the same result as Escape, 2. No script is needed, since a dialog without a
    // window must return by itself.
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_FALSE(initRan);
    EXPECT_FALSE(dlg.m_hWnd);
    if (panel()) {
        EXPECT_EQ(SoftKeys::GetKeyText(0), CString(L"Page key"));
    } else {
        EXPECT_FALSE(EditKeyLegendActive());
        EXPECT_EQ(btn_windows().buttons[KeyLegend::kF2Key].entry.DisplayText(), CString(L"Page key"));
    }
}

TEST_P(DialogTest, KeysOnlyReachEditControls)
{
    ProbeDialog dlg;
    CEdit edit;
    CStatic label;
    // The controls are made here because they need the dialog's window as their parent.
    dlg.init = [&](ProbeDialog& d) {
        edit.Create(WS_CHILD | WS_VISIBLE, RECT{5, 5, 150, 30}, &d, 2);
        label.Create(L"label", WS_CHILD | WS_VISIBLE, RECT{5, 40, 150, 60}, &d, 3);
    };
    script.then([&] { edit.SetFocus(); })
        .then([&] {
            // Posted, not sent, so that both characters pass through the dialog's message loop. A
            // sent message would go straight to the window procedure and bypass it.
            edit.PostMessage(WM_CHAR, L'a', 0);
            label.PostMessage(WM_CHAR, L'b', 0);
        })
        .key(VK_LEFT);
    std::wstring typed, labelText;
    // Read after a further key step, by which time the posted characters have been handled. Left
    // moves the caret but leaves the text as it is.
    script.then([&] {
        typed = edit.WindowText();
        labelText = label.WindowText();
    });
    EXPECT_EQ(Run(dlg, {}), -7);
    EXPECT_EQ(typed, L"a");
    EXPECT_EQ(labelText, L"label");
}

TEST_P(DialogTest, NestedDialogsSaveTheKeyStripOncePerLevel)
{
    Page page(env_->main(), 0);
    ProbeDialog outer, inner;
    // Writes the same key the shown helper reads: key 0 on the panel, F2 on the legend.
    auto bind = [this](const wchar_t* text) {
        if (panel())
            SoftKeys::SetKeyText(0, CString(text), true, nullptr, nullptr);
        else
            EditKeyLegend().SetKeyText(KeyLegend::kF2Key, nullptr, CString(text), 1, 0);
    };
    auto shown = [this] {
        return panel() ? SoftKeys::GetKeyText(0)
                       : btn_windows().buttons[KeyLegend::kF2Key].entry.DisplayText();
    };
    // Three labels follow one another on the same key, Page, Outer and Inner, so the text shown
    // tells whose strip is in place.
    bind(L"Page");
    outer.init = [&](ProbeDialog&) { bind(L"Outer"); };
    inner.init = [&](ProbeDialog&) { bind(L"Inner"); };
    int innerResult = 0;
    bool outerEnabledInside = true, pageEnabledInside = true;
    CString insideInner, afterInner;
    bool outerFocusedAfterInner = false;
    // Enter in the outer dialog opens the inner one, then ends the outer.
    outer.okHook = [&] {
        // The outer script is still in the middle of its Enter step, so the inner dialog gets a
        // script of its own.
        DialogScript innerKeys;
        innerKeys.then([&] {
            outerEnabledInside = outer.IsWindowEnabled();
            pageEnabledInside = page.IsWindowEnabled();
            insideInner = shown();
        });
        innerKeys.key(VK_ESCAPE);
        innerKeys.start();
        // Blocks inside the outer dialog's OnOK. Escape ends the inner one with 2, the hook then
        // notes strip and focus, and only after it returns does the outer dialog end with 1.
        innerResult = inner.DoModal();
        afterInner = shown();
        outerFocusedAfterInner = CWnd::GetFocus() == &outer;
    };
    script.key(VK_RETURN);
    script.start();
    EXPECT_EQ(outer.DoModal(), 1);
    EXPECT_EQ(innerResult, 2);
    // The keys came back to the outer dialog.
    EXPECT_TRUE(outerFocusedAfterInner);
    // To the inner dialog the outer one is one more window to disable, just like the page.
    EXPECT_FALSE(outerEnabledInside);
    EXPECT_FALSE(pageEnabledInside);
    EXPECT_EQ(insideInner, CString(L"Inner"));
    // The inner level gives back the strip it found, the outer dialog's, and not the page's.
    EXPECT_EQ(afterInner, CString(L"Outer"));
    EXPECT_TRUE(page.IsWindowEnabled());
    if (panel())
        EXPECT_EQ(shown(), CString(L"Page"));
    else
        EXPECT_FALSE(EditKeyLegendActive());
}

TEST_P(DialogTest, BlinksOnlyWithBothTimes)
{
    wndtest::ManualTimers timers;
    // With 100 and 50 the dialog is visible at 0, hidden at 100 and visible again at 150. With a
    // hide time of 0 it does not blink and stays visible at all three looks.
    for (uint32_t hide : {50u, 0u}) {
        ProbeDialog dlg;
        dlg.showTime = 100;
        dlg.hideTime = hide;
        std::vector<bool> visible;
        auto look = [&] { visible.push_back(dlg.IsWindowVisible() != FALSE); };
        script.then(look)
            .then([&] { timers.source.advance(100); })
            .then(look)
            .then([&] { timers.source.advance(50); })
            .then(look);
        EXPECT_EQ(Run(dlg, {}), -7);
        if (hide)
            EXPECT_EQ(visible, (std::vector<bool>{true, false, true}));
        else
            EXPECT_EQ(visible, (std::vector<bool>{true, true, true}));
    }
}

INSTANTIATE_TEST_SUITE_P(MyDialog, DialogTest, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

// On the panel a disabled Enter or Escape is swallowed.
TEST(MyDialogPanel, DisabledKeysDoNothing)
{
    UiEnvironment env(2);
    SoftKeys::BuildPanel();
    ProbeDialog dlg;
    // Leaves keys 10, 15 and 18 unbound, so the panel does not count them as enabled.
    dlg.enableKeys = false;
    DialogScript script;
    // Any of the three keys could end the dialog if it were enabled. The result of -7 shows that
    // the last step had to.
    script.key(VK_RETURN).key(VK_ESCAPE).key(VK_HOME).then([&] { dlg.EndIfModal(-7); }).start();
    EXPECT_EQ(dlg.DoModal(), -7);
    EXPECT_EQ(dlg.okCalls, 0);
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
}

// On the panel an Enter bound to a key action runs the action instead.
TEST(MyDialogPanel, EnterWithAnActionRunsItInstead)
{
    UiEnvironment env(2);
    SoftKeys::BuildPanel();
    struct Hit {
        int n = 0;
        void Run() { ++n; }
    } hit;
    // The key is given a pointer to this action, so it is declared before the dialog and outlives
    // the run.
    FtionVoid<Hit> action(&hit, &Hit::Run);
    ProbeDialog dlg;
    // Replaces the binding of key 15 without an action that OnInitDialog has just made. Enter then
    // raises hit.n to 1, OnOK is not called and the dialog runs on until the script ends it.
    dlg.init = [&](ProbeDialog&) { SoftKeys::SetKeyText(15, CString(), true, nullptr, &action); };
    DialogScript script;
    script.key(VK_RETURN).then([&] { dlg.EndIfModal(-7); }).start();
    EXPECT_EQ(dlg.DoModal(), -7);
    EXPECT_EQ(hit.n, 1);
    EXPECT_EQ(dlg.okCalls, 0);
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
}

} // namespace
