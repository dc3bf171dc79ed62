// The window-side utility functions: lock-key toggle state and the test for
// edit controls, on real windows of the window layer.

#include "graphs/gui/graphutils_gui.h"

#include "tests/platform/gui/wnd_fixture.h"

using namespace wndtest;

namespace
{

class GraphUtilsKeys : public ::testing::Test
{
  protected:
    Log log;
    LogWnd top{"top", &log};

    void SetUp() override
    {
        ASSERT_TRUE(top.Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, rect(0, 0, 100, 100), nullptr, 0));
        top.SetFocus();
        gui::PumpMessages(false);
    }

    void Key(bool down, int qtKey)
    {
        qt_key(&top, down, qtKey);
        gui::PumpMessages(false);
    }
};

TEST_F(GraphUtilsKeys, EachPressOfALockKeyFlipsItsToggleState)
{
    struct LockKey {
        int qtKey;
        int vk;
    };
    for (const LockKey& k : {LockKey{Qt::Key_CapsLock, VK_CAPITAL}, LockKey{Qt::Key_NumLock, VK_NUMLOCK}}) {
        const bool before = IsKeyToggled(k.vk);
        Key(true, k.qtKey);
        EXPECT_NE(IsKeyToggled(k.vk), before) << k.vk; // flips on the press
        Key(false, k.qtKey);
        EXPECT_NE(IsKeyToggled(k.vk), before) << k.vk; // the release keeps it
        Key(true, k.qtKey);
        // Held down and toggled back: the down bit alone is not "toggled".
        EXPECT_LT(GetKeyState(k.vk), 0);
        EXPECT_EQ(IsKeyToggled(k.vk), before) << k.vk;
        Key(false, k.qtKey);
        EXPECT_EQ(IsKeyToggled(k.vk), before) << k.vk;
    }
}

TEST_F(GraphUtilsKeys, KeysOutsideTheTableAreNeverToggled)
{
    EXPECT_FALSE(IsKeyToggled(-1));
    EXPECT_FALSE(IsKeyToggled(0x100));
}

struct ClassCase {
    const wchar_t* className;
    bool edit;
};

TEST(GraphUtilsWindows, OnlyTheEditClassIsAnEditWindow)
{
    const ClassCase cases[] = {
        {L"Edit", true},          {L"EDIT", false},  // case-sensitive
        {L"edit", false},         {L"Edit2", false}, // exactly "Edit"
        {L"EditEditEdit", false},                    // read as "EditEditE": still not "Edit"
        {L"Static", false},       {nullptr, false},  // the default window class
    };
    Log log;
    for (const ClassCase& c : cases) {
        LogWnd window{"w", &log};
        ASSERT_TRUE(window.Create(c.className, nullptr, WS_POPUP, rect(0, 0, 20, 20), nullptr, 0));
        EXPECT_EQ(IsEditWindow(&window), c.edit)
            << (c.className ? QString::fromWCharArray(c.className).toStdString() : "default");
    }
}

TEST(GraphUtilsWindows, NoWindowIsNoEditWindow)
{
    EXPECT_FALSE(IsEditWindow(nullptr));
    Log log;
    LogWnd window{"w", &log};
    EXPECT_FALSE(IsEditWindow(&window)); // not created
    ASSERT_TRUE(window.Create(L"Edit", nullptr, WS_POPUP, rect(0, 0, 20, 20), nullptr, 0));
    EXPECT_TRUE(IsEditWindow(&window));
    window.DestroyWindow();
    EXPECT_FALSE(IsEditWindow(&window)); // destroyed
}

} // namespace
