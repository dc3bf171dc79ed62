// The keyboard test over the running instrument window, fed with the
// window layer's key events as the keyboard sends them.

#include "modules/calibration/gui/keyboardtest.h"

#include "calib_window.h"

#include <QString>

namespace
{

using calibtest::CalibWindow;

class KeyboardTestDialog : public CalibWindow
{
  protected:
    // A Qt key event at the window with the focus.
    void key(bool down, int qtKey)
    {
        CWnd* target = CWnd::GetFocus() ? CWnd::GetFocus() : &dialog;
        wndtest::qt_key(target, down, qtKey);
    }
    std::wstring drawn()
    {
        dialog.UpdateWindow();
        return dialog.Drawn().str();
    }

    KeyboardTest dialog;
};

TEST_F(KeyboardTestDialog, ShowsTheLastFiveHeldKeysUntilEscape)
{
    start();
    std::vector<std::wstring> seen;
    std::vector<std::vector<UINT>> held;
    uitest::DialogScript script;
    script.when([&] { return gui::current_modal_window() == &dialog; }).then([&] {
        seen.push_back(drawn());
        screenshot("keyboard_test_idle");
    });
    // Six keys held: F2, F3, then the arrows; F2 again changes nothing.
    for (int k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_F2})
        script.then([this, k] { key(true, k); }).then([] {});
    script.then([&] {
        held.push_back(dialog.Keys());
        seen.push_back(drawn());
        screenshot("keyboard_test_keys");
    });
    // F13 keeps its normal function and never shows.
    script.then([this] { key(true, Qt::Key_F13); }).then([this] { key(false, Qt::Key_F13); }).then([&] {
        held.push_back(dialog.Keys());
    });
    // Releasing Down takes it out.
    script.then([this] { key(false, Qt::Key_Down); }).then([&] {
        held.push_back(dialog.Keys());
        seen.push_back(drawn());
    });
    script.then([this] { key(true, Qt::Key_Escape); });
    script.start();
    EXPECT_EQ(dialog.DoModal(), 2);
    ASSERT_TRUE(script.finished());

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], KeyboardTest::kHint);
    // Decimal codes in the key-legend layout: F3, Up, Down, Left, Right.
    EXPECT_EQ(seen[1], L"114\n38\n40\n37\n39");
    EXPECT_EQ(seen[2], L"113\n114\n38\n37\n39");
    ASSERT_EQ(held.size(), 3u);
    const std::vector<UINT> six = {VK_F2, VK_F3, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT};
    EXPECT_EQ(held[0], six);
    EXPECT_EQ(held[1], six);
    EXPECT_EQ(held[2], (std::vector<UINT>{VK_F2, VK_F3, VK_UP, VK_LEFT, VK_RIGHT}));
    for (int k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Escape})
        key(false, k);
}

TEST_F(KeyboardTestDialog, AKeyWhoseReleaseWasLostGoesAtTheNextPaint)
{
    start();
    std::vector<std::wstring> seen;
    uitest::DialogScript script;
    script.when([&] { return gui::current_modal_window() == &dialog; })
        .then([this] { key(true, Qt::Key_F5); })
        .then([] {})
        .then([&] { seen.push_back(drawn()); })
        // The release reaches another window: the dialog never sees it.
        .then([this] { wndtest::qt_key(dialog_.get(), false, Qt::Key_F5); })
        .then([&] {
            dialog.Invalidate();
            seen.push_back(drawn());
        })
        .then([this] { key(true, Qt::Key_Escape); });
    script.start();
    EXPECT_EQ(dialog.DoModal(), 2);
    key(false, Qt::Key_Escape);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], L"116");
    EXPECT_EQ(seen[1], KeyboardTest::kHint);
    EXPECT_TRUE(dialog.Keys().empty());
}

} // namespace
