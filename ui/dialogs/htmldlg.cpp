/*
 * Runs a modal page around an embedded browser window. OnInitDialog labels the keys, creates the
 * browser and starts a short timer, and OnTimer then loads the address. PreTranslateMessage sees
 * key presses before they are dispatched and turns function keys into browser calls. Labels and
 * actions are kept in two separate places, each split by SoftKeyPanelActive, so a key changed in
 * one must be changed in the other.
 */
#include "ui/dialogs/htmldlg.h"

#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"

#include <utility>

namespace
{

constexpr UINT_PTR kLoadTimer = 1;

} // namespace

HtmlDlg::~HtmlDlg()
{
    // The browser is a child of this window and a member of this object, so it is taken down
    // first, then the dialog.
    if (browser_.m_hWnd)
        browser_.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

bool HtmlDlg::OnInitDialog()
{
    MyDialog::OnInitDialog();
    // The same key differs between the two layouts: F2 is the content key on the soft-key panel
    // but page up on the key legend.
    if (SoftKeyPanelActive()) {
        for (int key : {softkey::kEnter, softkey::kEscape, softkey::kHome, softkey::kUp, softkey::kDown,
                        softkey::kLeft, softkey::kRight, softkey::kTab, softkey::kBackspace})
            SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF2, lang::Buttons::Content(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF3, lang::Buttons::Tab(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF4, lang::Buttons::Back(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF5, lang::Buttons::Forward(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF6, lang::Buttons::PageUp(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF7, lang::Buttons::PageDown(), true, nullptr, nullptr);
        SoftKeys::RefreshButtons();
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.Init(1);
        legend.SetKeyText(KeyLegend::kEnterKey, SharedKeyPicture(sharedkey::kOk), lang::Buttons::Ok(), 1, 0);
        legend.SetKeyText(KeyLegend::kEscapeKey, SharedKeyPicture(sharedkey::kClose), lang::Buttons::Close(),
                          1, 0);
        for (const auto& [key, picture] :
             {std::pair{KeyLegend::kUpKey, sharedkey::kUp}, std::pair{KeyLegend::kDownKey, sharedkey::kDown},
              std::pair{KeyLegend::kLeftKey, sharedkey::kLeft},
              std::pair{KeyLegend::kRightKey, sharedkey::kRight}})
            legend.SetKeyText(key, SharedKeyPicture(picture), CString(), 1, 0);
        legend.SetKeyText(KeyLegend::kF2Key, nullptr, lang::Buttons::PageUp(), 1, 0);
        legend.SetKeyText(KeyLegend::kF3Key, nullptr, lang::Buttons::PageDown(), 1, 0);
        legend.SetKeyText(KeyLegend::kShiftKey, nullptr, lang::Buttons::Content(), 1, 0);
        legend.SetKeyText(KeyLegend::kTabKey, nullptr, lang::Buttons::Tab(), 1, 0);
        legend.RefreshPage(false);
    }
    const RECT page = DialogPageRect();
    const int top = DialogContentTop();
    const int width = page.right - page.left;
    const int height = page.bottom - top;
    // The dialog starts at the content top, not the page top: with a page from 0 to 480 and a
    // content top of 60 it is 420 high. The browser's rectangle is relative to the dialog and so
    // starts at 0, 0.
    SetWindowPos(nullptr, page.left, top, width, height, SWP_NOZORDER);
    browser_.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{0, 0, width, height}, this, kBrowserId);
    browser_.SetFocus();
    // Loading is left to the message loop, so OnInitDialog returns without waiting for the
    // document.
    SetTimer(kLoadTimer, 100);
    // By the usual dialog convention, false says that the focus was already set, here to the
    // browser.
    return false;
}

void HtmlDlg::OnTimer(UINT_PTR id)
{
    if (id != kLoadTimer) {
        MyDialog::OnTimer(id);
        return;
    }
    // Windows timers repeat; without this the document would be loaded again every 100 ms and the
    // user thrown back to its start.
    KillTimer(kLoadTimer);
    browser_.Navigate(address);
}

BOOL HtmlDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return CWnd::PreTranslateMessage(msg);
    const UINT vk = static_cast<UINT>(msg->wParam);
    // These keys are left to the base class and must be let through before the swallowing return
    // at the end.
    if (IsExtraFunctionKey(vk))
        return CWnd::PreTranslateMessage(msg);
    // Tested ahead of the layout switch, so Escape closes the dialog in both layouts.
    if (vk == VK_ESCAPE) {
        EndModalLoop(0);
        return TRUE;
    }
    // The function keys of the strip in use.
    if (SoftKeyPanelActive()) {
        switch (vk) {
        case VK_F2:
            browser_.Navigate(address);
            break;
        case VK_F3:
            browser_.NextLink();
            break;
        case VK_F4:
            browser_.GoBack();
            break;
        case VK_F5:
            browser_.GoForward();
            break;
        case VK_F6:
            browser_.PageUp();
            break;
        case VK_F7:
            browser_.PageDown();
            break;
        default:
            break;
        }
    } else {
        switch (vk) {
        case VK_F10:
            browser_.Navigate(address);
            break;
        case VK_F2:
            browser_.PageUp();
            break;
        case VK_F3:
            browser_.PageDown();
            break;
        default:
            break;
        }
    }
    // TRUE marks the key as handled, including keys that have no case above.
    return TRUE;
}
