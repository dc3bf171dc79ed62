#pragma once
// The calculators reached as a user reaches them: a page on the soft-key
// panel, the main menu's Calculator entry, then the calculator menu. Steps
// press keys or tap the layer's drawn keys.

#include "app/gui/windowhooks.h"
#include "core/fs/apppaths.h"
#include "modules/calculator/gui/calculatordialog.h"
#include "modules/calculator/gui/keypadlayers.h"
#include "platform/gui/msg.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "ui/dialogs/menudialog.h"
#include "ui/dialogs/smarteditors.h"
#include "ui/widgets/softkeys.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/test_page.h"
#include "tests/ui/ui_fixture.h"

#include "kr7_test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace calctest
{

constexpr int kCalculatorAction = 28;

class CalcJourney : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The layers' pictures from the tree's picture folder.
        auto& paths = const_cast<k7700::AppPaths&>(k7700::app_paths());
        savedPictures_ = paths.bmp_dir;
        paths.bmp_dir = std::filesystem::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp")
                            .lexically_normal()
                            .wstring();
        env = std::make_unique<uitest::UiEnvironment>(2);
        SoftKeys::BuildPanel();
        InstallWindowHooks();
        InstallSmartEditors();
        page = std::make_unique<uitest::TestPage>();
        ASSERT_TRUE(page->Create(env->main()));
        page->RefreshKeys();
    }
    void TearDown() override
    {
        page.reset();
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        env.reset();
        const_cast<k7700::AppPaths&>(k7700::app_paths()).bmp_dir = savedPictures_;
    }

    // Main menu, Calculator, then the calculator of `id` in the menu.
    void OpenCalculator(uitest::DialogScript& script, int id)
    {
        OpenMenu(script);
        script.then([id] { ASSERT_TRUE(Menu()->List().SelectById(id)); }).key(VK_RETURN).then([] {
            ASSERT_NE(Dialog(), nullptr);
        });
    }
    void OpenMenu(uitest::DialogScript& script)
    {
        script
            .then([] {
                auto* main = dynamic_cast<MainMenuDialog*>(gui::current_modal_window());
                ASSERT_NE(main, nullptr);
                ASSERT_TRUE(main->List().SelectById(kCalculatorAction));
            })
            .key(VK_RETURN)
            .then([] { ASSERT_NE(Menu(), nullptr); });
    }
    // Runs the page's main menu with the queued steps.
    void Run(uitest::DialogScript& script)
    {
        script.start();
        page->HandleKey(VK_F11, 0);
        EXPECT_TRUE(script.finished());
    }

    static CalculatorMenuDialog* Menu()
    {
        return dynamic_cast<CalculatorMenuDialog*>(gui::current_modal_window());
    }
    static CalculatorDialog* Dialog() { return dynamic_cast<CalculatorDialog*>(gui::current_modal_window()); }
    template <typename L> static L* Layer()
    {
        CalculatorDialog* d = Dialog();
        return d ? dynamic_cast<L*>(d->Layer()) : nullptr;
    }

    // A tap (press and release) in the middle of the key with this label.
    static void Tap(const CString& label)
    {
        auto* layer = Layer<StdCalculatorLayer>();
        ASSERT_NE(layer, nullptr);
        const LayerKey* key = layer->FindKey(label);
        ASSERT_NE(key, nullptr);
        const LPARAM at = MAKELPARAM((key->GetRect().left + key->GetRect().right) / 2,
                                     (key->GetRect().top + key->GetRect().bottom) / 2);
        layer->SendMessage(WM_LBUTTONDOWN, 0, at);
        layer->SendMessage(WM_LBUTTONUP, 0, at);
    }

    // A tap in the middle of a widget, as the pointer gives it.
    static void TapWidget(CWnd* wnd)
    {
        RECT r{};
        wnd->GetClientRect(&r);
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        wnd->PostMessage(WM_LBUTTONDOWN, 0, at);
        wnd->PostMessage(WM_LBUTTONUP, 0, at);
    }
    // Types `text` over the open number dialog's text and confirms it.
    static void TypeOver(const std::wstring& text)
    {
        for (int i = 0; i < 24; ++i)
            uitest::DialogScript::press(VK_BACK);
        for (wchar_t c : text)
            CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
        uitest::DialogScript::press(VK_RETURN);
    }
    static void TypeOver(const std::string& text) { TypeOver(std::wstring(text.begin(), text.end())); }

    std::unique_ptr<uitest::UiEnvironment> env;
    std::unique_ptr<uitest::TestPage> page;
    std::wstring savedPictures_;
};

} // namespace calctest
