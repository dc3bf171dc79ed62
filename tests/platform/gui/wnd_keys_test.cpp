// Keys: virtual-key codes from Qt, the focus window, the repeat bit,
// characters, and pre-translation that consumes a key.

#include "wnd_fixture.h"

using namespace wndtest;

namespace
{

struct KeyCase {
    int qtKey;
    Qt::KeyboardModifiers mods;
    // 0 is expected for a key that has no virtual-key code of its own, as for Key_Exclam in the
    // table.
    UINT vk;
    bool extended;
};

class VirtualKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(VirtualKeys, QtKeyMapsToWindowsCode)
{
    const KeyCase c = GetParam();
    // The modifiers are part of the lookup: Key_7 gives '7' alone but VK_NUMPAD7 with
    // KeypadModifier.
    const gui::KeyInfo k = gui::vk_from_qt(c.qtKey, static_cast<int>(c.mods));
    EXPECT_EQ(k.vk, c.vk);
    EXPECT_EQ(k.extended, c.extended);
}

// The function keys run on without a gap, so F2 at 0x71 puts F13 at 0x71 + 11 = 124 and F24 at
// 0x71 + 22 = 135. The extended flag is expected for the arrows, the navigation keys and the
// keypad's Enter, which shares 0x0D with Return and differs from it only by that flag.
INSTANTIATE_TEST_SUITE_P(
    Table, VirtualKeys,
    ::testing::Values(
        KeyCase{Qt::Key_F1, Qt::NoModifier, VK_F1, false}, KeyCase{Qt::Key_F2, Qt::NoModifier, 0x71, false},
        KeyCase{Qt::Key_F10, Qt::NoModifier, 0x79, false}, KeyCase{Qt::Key_F13, Qt::NoModifier, 124, false},
        KeyCase{Qt::Key_F24, Qt::NoModifier, 135, false}, KeyCase{Qt::Key_Left, Qt::NoModifier, 0x25, true},
        KeyCase{Qt::Key_Up, Qt::NoModifier, 0x26, true}, KeyCase{Qt::Key_Right, Qt::NoModifier, 0x27, true},
        KeyCase{Qt::Key_Down, Qt::NoModifier, 0x28, true},
        KeyCase{Qt::Key_Return, Qt::NoModifier, 0x0D, false},
        KeyCase{Qt::Key_Enter, Qt::KeypadModifier, 0x0D, true},
        KeyCase{Qt::Key_Escape, Qt::NoModifier, 0x1B, false},
        KeyCase{Qt::Key_Tab, Qt::NoModifier, 0x09, false},
        KeyCase{Qt::Key_Backtab, Qt::ShiftModifier, 0x09, false},
        KeyCase{Qt::Key_Home, Qt::NoModifier, 0x24, true}, KeyCase{Qt::Key_End, Qt::NoModifier, 0x23, true},
        KeyCase{Qt::Key_Backspace, Qt::NoModifier, 0x08, false},
        KeyCase{Qt::Key_Delete, Qt::NoModifier, 0x2E, true},
        KeyCase{Qt::Key_PageUp, Qt::NoModifier, 0x21, true},
        KeyCase{Qt::Key_PageDown, Qt::NoModifier, 0x22, true},
        KeyCase{Qt::Key_Space, Qt::NoModifier, 0x20, false}, KeyCase{Qt::Key_B, Qt::NoModifier, 'B', false},
        KeyCase{Qt::Key_Z, Qt::ShiftModifier, 'Z', false}, KeyCase{Qt::Key_7, Qt::NoModifier, '7', false},
        KeyCase{Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD7, false},
        KeyCase{Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS, false},
        KeyCase{Qt::Key_Exclam, Qt::ShiftModifier, 0, false}));

TEST(KeyLParam, RepeatCountScanCodeAndStateBits)
{
    // Tab pressed once: repeat 1, scan code 15.
    EXPECT_EQ(gui::key_lparam(VK_TAB, true, false, 1, false, false), 0xF0001);
    // The arguments are key, down, repeat, count, extended and Alt. The count fills the low 16
    // bits, so 3 comes back unchanged under the mask.
    const LPARAM repeat = gui::key_lparam(VK_DOWN, true, true, 3, true, false);
    EXPECT_EQ(repeat & 0xFFFF, 3);
    EXPECT_TRUE(repeat & KF_REPEAT_BIT);
    EXPECT_TRUE(repeat & KF_EXTENDED_BIT);
    EXPECT_FALSE(repeat & KF_UP_BIT);
    // A release carries the repeat bit as well as the up bit even though repeat is passed as
    // false, because the key was down before it.
    const LPARAM up = gui::key_lparam(VK_F2, false, false, 1, false, false);
    EXPECT_EQ(up & (KF_REPEAT_BIT | KF_UP_BIT), KF_REPEAT_BIT | KF_UP_BIT);
    // The scan code sits in bits 16 to 23, above the repeat count.
    EXPECT_EQ((up >> 16) & 0xFF, 0x3C);
    EXPECT_TRUE(gui::key_lparam('X', true, false, 1, false, true) & KF_ALTDOWN_BIT);
}

class Keys : public ::testing::Test
{
  protected:
    // Declared before the windows so that it is destroyed after them: their destructors call
    // DestroyWindow, whose handlers may still write to the log.
    Log log;
    LogWnd top{"top", &log};
    LogWnd child{"child", &log};
    LogWnd other{"other", &log};

    void SetUp() override
    {
        ASSERT_TRUE(top.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 100, 100), nullptr, 0));
        ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect(0, 0, 50, 50), &top, 1));
        ASSERT_TRUE(other.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect(50, 0, 90, 50), &top, 2));
        child.SetFocus();
        gui::PumpMessages(false);
        // Only the shared log is emptied. The windows' received lists are not, and tests count
        // their entries exactly, so nothing above may leave a key, mouse, timer or private message
        // in them.
        log.clear();
    }
};

TEST_F(Keys, KeyReachesTheFocusWindowWhereverQtDeliveredIt)
{
    qt_key(&other, true, Qt::Key_F2); // Qt's receiver does not matter
    qt_key(&other, false, Qt::Key_F2);
    gui::PumpMessages(false);
    // Two entries and no more: F2 types nothing, so no WM_CHAR comes between the press and the
    // release.
    ASSERT_EQ(child.received.size(), 2u);
    EXPECT_EQ(child.received[0].message, WM_KEYDOWN);
    EXPECT_EQ(child.received[0].wParam, VK_F2);
    EXPECT_FALSE(child.received[0].lParam & KF_REPEAT_BIT);
    EXPECT_EQ(child.received[1].message, WM_KEYUP);
    EXPECT_TRUE(child.received[1].lParam & KF_UP_BIT);
    EXPECT_TRUE(other.received.empty());
}

TEST_F(Keys, AutoRepeatSetsTheRepeatBitAndDropsQtsReleases)
{
    // Four Qt events go in and three messages come out. Qt reports a held key as release and press
    // pairs marked autoRepeat; the marked press becomes a second WM_KEYDOWN, while the marked
    // release must vanish or the key would seem to be let go.
    qt_key(&top, true, Qt::Key_Down);
    qt_key(&top, false, Qt::Key_Down, QString(), Qt::NoModifier, true); // Qt's repeat pair
    qt_key(&top, true, Qt::Key_Down, QString(), Qt::NoModifier, true);
    qt_key(&top, false, Qt::Key_Down);
    gui::PumpMessages(false);
    const auto downs = child.messages(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_FALSE(downs[0].lParam & KF_REPEAT_BIT);
    EXPECT_TRUE(downs[1].lParam & KF_REPEAT_BIT);
    EXPECT_EQ(child.messages(WM_KEYUP).size(), 1u);
}

TEST_F(Keys, TypingKeyIsFollowedByItsCharacter)
{
    qt_key(&top, true, Qt::Key_A, "a");
    qt_key(&top, true, Qt::Key_Return, "\r");
    gui::PumpMessages(false);
    // Both presses are queued before the pump runs, yet 'a' arrives ahead of the Return key-down.
    // The character therefore has to go in front of input that is already waiting, not at the end
    // of the queue.
    ASSERT_EQ(child.received.size(), 4u);
    EXPECT_EQ(child.received[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(child.received[1].message, WM_CHAR);
    EXPECT_EQ(child.received[1].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(child.received[2].wParam, VK_RETURN);
    EXPECT_EQ(child.received[3].message, WM_CHAR);
    EXPECT_EQ(child.received[3].wParam, static_cast<WPARAM>('\r'));
}

TEST_F(Keys, PostedKeyDownIsTranslatedLikeATypedOne)
{
    // The on-screen buttons post key-downs to the focus window.
    child.PostMessage(WM_KEYDOWN, 'K', 0);
    // The lParam is bit 30 alone, which the last check reads back as KF_REPEAT_BIT.
    child.PostMessage(WM_KEYDOWN, VK_F5, 0x40000000);
    gui::PumpMessages(false);
    ASSERT_EQ(child.received.size(), 3u);
    EXPECT_EQ(child.received[1].message, WM_CHAR);
    // A posted key-down brings no text from Qt, so the character has to come from the key code:
    // 'K' without Shift gives 'k'. VK_F5 gives none, which makes three messages in all.
    EXPECT_EQ(child.received[1].wParam, static_cast<WPARAM>('k'));
    EXPECT_EQ(child.received[2].wParam, VK_F5);
    EXPECT_TRUE(child.received[2].lParam & KF_REPEAT_BIT);
}

// F10 counts as a system key even without Alt. With Alt the key code stays the plain 'X', and
// KF_ALTDOWN_BIT in lParam tells that Alt was held.
TEST_F(Keys, F10AndAltKeysAreSystemKeys)
{
    qt_key(&top, true, Qt::Key_F10);
    qt_key(&top, true, Qt::Key_X, "x", Qt::AltModifier);
    gui::PumpMessages(false);
    const auto sys = child.messages(WM_SYSKEYDOWN);
    ASSERT_EQ(sys.size(), 2u);
    EXPECT_EQ(sys[0].wParam, VK_F10);
    EXPECT_EQ(sys[1].wParam, static_cast<WPARAM>('X'));
    EXPECT_TRUE(sys[1].lParam & KF_ALTDOWN_BIT);
    EXPECT_TRUE(child.messages(WM_KEYDOWN).empty());
}

TEST_F(Keys, WithoutFocusKeysGoToTheTopLevelWindowAsSystemKeys)
{
    ::SetFocus(nullptr);
    // Qt hands the key to the child, but with no focus window it is the top-level window that
    // receives it.
    qt_key(&child, true, Qt::Key_F3);
    gui::PumpMessages(false);
    ASSERT_EQ(top.messages(WM_SYSKEYDOWN).size(), 1u);
    EXPECT_EQ(top.messages(WM_SYSKEYDOWN)[0].wParam, VK_F3);
}

TEST_F(Keys, ConsumedKeyIsNotDeliveredAndMakesNoCharacter)
{
    // The filter sits on the parent, so a key meant for the child can be consumed further up the
    // chain.
    top.preTranslate = [](MSG* m) { return m->message == WM_KEYDOWN && m->wParam == 'Q' ? TRUE : FALSE; };
    qt_key(&top, true, Qt::Key_Q, "q");
    qt_key(&top, true, Qt::Key_W, "w");
    gui::PumpMessages(false);
    // LogWnd writes the message and wParam in hex: 100 is WM_KEYDOWN and 51 is 'Q'.
    EXPECT_EQ(std::count(log.begin(), log.end(), "top:consumed 100 51"), 1);
    // Q reached nobody; W came once with one character.
    ASSERT_EQ(child.received.size(), 2u);
    EXPECT_EQ(child.received[0].wParam, static_cast<WPARAM>('W'));
    EXPECT_EQ(child.received[1].message, WM_CHAR);
    // Seeing a message in pre-translation is not receiving it: W passed through the parent's
    // filter but only the child's WindowProc got it.
    EXPECT_TRUE(top.messages(WM_KEYDOWN).empty());
    // The chain saw each message once: child first, then its parent.
    EXPECT_EQ(child.preTranslated, 3); // Q down, W down, its WM_CHAR
    // The same three as the child, since the child let each one pass. The counter rises before the
    // filter is asked, so the consumed Q is included.
    EXPECT_EQ(top.preTranslated, 3);
}

TEST_F(Keys, FocusWindowConsumingStopsTheChainAtOnce)
{
    child.preTranslate = [](MSG* m) { return m->message == WM_KEYDOWN ? TRUE : FALSE; };
    qt_key(&top, true, Qt::Key_F4);
    gui::PumpMessages(false);
    // The chain runs from the focus window upwards, so a TRUE from the child means that its parent
    // is never asked.
    EXPECT_EQ(top.preTranslated, 0);
    EXPECT_TRUE(child.received.empty());
}

TEST_F(Keys, KeyStateFollowsTheKeysTaken)
{
    qt_key(&top, true, Qt::Key_F6);
    // A negative value means the key is down. GetAsyncKeyState changes as soon as the Qt event
    // comes in, GetKeyState only when the pump takes the message from the queue.
    EXPECT_LT(GetAsyncKeyState(VK_F6), 0);
    EXPECT_GE(GetKeyState(VK_F6), 0); // not taken from the queue yet
    gui::PumpMessages(false);
    EXPECT_LT(GetKeyState(VK_F6), 0);
    qt_key(&top, false, Qt::Key_F6);
    gui::PumpMessages(false);
    EXPECT_GE(GetKeyState(VK_F6), 0);
    EXPECT_GE(GetAsyncKeyState(VK_F6), 0);
}

TEST_F(Keys, FocusChangesSendKillThenSetAndRespectEnabling)
{
    // SetFocus returns the window that had the focus before. Both handlers run inside the call, so
    // the log is complete without a pump.
    EXPECT_EQ(other.SetFocus(), &child);
    EXPECT_EQ(log, (Log{"child:killfocus", "other:setfocus"}));
    EXPECT_EQ(CWnd::GetFocus(), &other);
    log.clear();
    EXPECT_EQ(other.SetFocus(), &other); // no change, no messages
    EXPECT_EQ(log, (Log{}));

    child.EnableWindow(FALSE);
    // A refused request returns null and leaves the focus where it was.
    EXPECT_EQ(child.SetFocus(), nullptr);
    EXPECT_EQ(CWnd::GetFocus(), &other);
    top.EnableWindow(FALSE); // a disabled ancestor refuses the focus too
    // Enabling the child is not enough while its parent is still disabled.
    child.EnableWindow(TRUE);
    EXPECT_EQ(child.SetFocus(), nullptr);
    top.EnableWindow(TRUE);
    log.clear();

    other.EnableWindow(FALSE); // a disabled window loses the focus
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
    // Only the first entry is checked because the enable handler logs too. That it is a killfocus
    // also shows that the focus stayed with this window while its parent was disabled above.
    EXPECT_EQ(log.front(), "other:killfocus");
}

TEST_F(Keys, HidingOrDestroyingTheFocusWindowGivesTheFocusToItsParent)
{
    child.ShowWindow(SW_HIDE);
    EXPECT_EQ(CWnd::GetFocus(), &top);
    other.SetFocus();
    other.DestroyWindow();
    EXPECT_EQ(CWnd::GetFocus(), &top);
    // There is no parent left to take the focus, so it ends as null.
    top.DestroyWindow();
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
}

} // namespace
