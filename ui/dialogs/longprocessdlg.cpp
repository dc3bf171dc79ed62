/*
 * Runs a long process on a worker thread while a modal dialog shows its progress and takes the
 * request to cancel. OnInitDialog starts Work, which reports through OnProgress by posting
 * messages to the window. PreTranslateMessage receives them on the GUI thread, draws the
 * percentage in ShowPercent and closes the dialog in Finish. The worker waits until each posted
 * percentage is drawn, so the GUI thread must keep handling messages while the worker runs.
 */
#include "ui/dialogs/longprocessdlg.h"

#include "core/fs/longprocess.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"

#include <algorithm>
#include <chrono>

namespace
{

UsbCommandPort* g_usb_port = nullptr;

constexpr int kUsbCommand = 2;
constexpr int kUsbCopySetup = 6;

} // namespace

void set_usb_command_port(UsbCommandPort* port)
{
    // Only the pointer is kept and nothing here deletes it, so the port must outlive its use by
    // the dialogs; null switches the USB steps off.
    g_usb_port = port;
}

UsbCommandPort* usb_command_port()
{
    return g_usb_port;
}

GuiLongProcessDlg::GuiLongProcessDlg(bool switchUsbSetup) : switchUsbSetup_(switchUsbSetup)
{
    sleep = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (switchUsbSetup_ && g_usb_port)
        g_usb_port->RegisterCmd(kUsbCommand, kUsbCopySetup);
}

GuiLongProcessDlg::~GuiLongProcessDlg()
{
    // Destroying a std::thread that is still joinable ends the program; after a normal run Finish
    // has already joined it.
    if (worker_.joinable())
        worker_.join();
    // Puts back the setup from the global settings that the constructor replaced for the duration
    // of the dialog.
    if (switchUsbSetup_ && g_usb_port)
        g_usb_port->RegisterCmd(kUsbCommand, GlobalSettings().extUsbDefSetup);
    if (m_hWnd)
        DestroyWindow();
}

void GuiLongProcessDlg::SetProcess(const CString& text, k7700::LongProcess* process)
{
    // Must be called before the dialog runs, as OnInitDialog starts the worker at once. The
    // process is not owned and must live until the worker has been joined.
    text_ = text;
    process_ = process;
}

void LayoutProgressDialog(MyDialog& dialog, CString& text, MyStaticDisplay& label, ProgresBar& bar)
{
    if (SoftKeyPanelActive()) {
        SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kHome, CString(), true, nullptr, nullptr);
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.Init(1);
        legend.SetKeyText(KeyLegend::kEscapeKey, SharedKeyPicture(sharedkey::kStop), lang::Buttons::Cancel(),
                          1, 0);
    }

    const DialogSkin skin = dialog_skin();
    const RECT page = DialogPageRect();
    const int pageW = page.right - page.left, pageH = page.bottom - page.top;
    const int maxW = pageW - 40;
    const int r = GetFontHeight(skin.font);
    const CSize fit = FitTextToWidth(skin.font, text, maxW, true);
    const int barH = 3 * r / 4, barW = maxW / 4;
    const int width = std::min(std::max<int>(barW, fit.cx) + 16, pageW);
    // The 29 is 8 above the label, 13 between label and bar and 8 below. On an 800 wide page with
    // a font height of 20 the bar is 190 by 15; a text of 300 by 25 gives a dialog of 316 by 69
    // with the bar at 46, 13 below the label's end at 33.
    const int height = fit.cy + barH + 29;
    dialog.MoveWindow(page.left + (pageW / 2 - width / 2), page.top + (pageH / 2 - height / 2), width,
                      height);

    label.Setup(nullptr, &dialog, skin.font, skin.text, dialog.backgroundBrush, 8, 8, width - 16, fit.cy,
                SS_LEFT, true);
    label.SetText(text);
    bar.Create(&dialog, width / 2 - barW / 2, height - barH - 8, width / 2 + barW / 2, height - 8,
               skin.progress, nullptr);
}

bool TakeProgressDialogKey(const MSG& msg, const std::function<void()>& askCancel)
{
    // F10 and Alt combinations arrive as WM_SYSKEYDOWN, so both messages are needed to hold back
    // the keyboard.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    const UINT vk = static_cast<UINT>(msg.wParam);
    if (IsExtraFunctionKey(vk))
        return false;
    if (vk == VK_ESCAPE || vk == VK_HOME)
        askCancel();
    return true;
}

bool GuiLongProcessDlg::OnInitDialog()
{
    LayoutProgressDialog(*this, text_, label_, bar_);

    // No percentage from 0 to 100 equals 101, so the first report is posted, even 0 %.
    lastPercent_ = 101;
    cancel = false;
    cancelConfirmed_ = false;
    error_.reset();
    resultCode_ = -1;
    hwnd_ = m_hWnd;
    // Started last, because the worker uses the fields reset above and posts to the stored window
    // handle.
    worker_ = std::thread([this] { Work(); });
    return true;
}

void GuiLongProcessDlg::Work()
{
    sleep(100);
    // Polls the port every 100 ms; a confirmed cancel ends the wait and also skips the process
    // below.
    if (waitForUsb_ && g_usb_port)
        while (g_usb_port->IsBusy() && !cancel)
            sleep(100);
    if (!cancel && process_) {
        process_->SetListener(this);
        const int code = process_->Run();
        resultCode_ = code;
        // A cancelled run makes no error object, so Finish shows no message for it.
        if (code != k7700::kResultCancelled)
            error_ = utils::MakeError(code);
        // The process's own text goes ahead of the general text for the code.
        if (error_)
            error_->PushFront(process_->GetResultText());
        const k7700::FsError& where = process_->GetError();
        if (where.IsSet())
            MainLog.LogFormat(0, L"Error func %hs line %d msg %s errcode %d %s", where.function.c_str(),
                              where.line, where.paths.c_str(), static_cast<int>(where.error),
                              FormatSystemMessage(where.error).c_str());
    }
    sleep(500);
    // The last thing the worker does with the dialog.
    ::PostMessage(hwnd_, WM_LONG_PROCESS_DONE, 0, 0);
}

void GuiLongProcessDlg::OnProgress()
{
    if (total.load() == 0) {
        // Without a total there is no percentage. A later 0 % then equals the stored value and is
        // not posted.
        lastPercent_ = 0;
        return;
    }
    const int percent = Percent();
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    std::unique_lock<std::mutex> lock(shownLock_);
    // Cleared under the lock before posting. If it were cleared afterwards, the GUI thread could
    // already have set it, and the wait below would miss that answer.
    shown_ = false;
    // If posting fails nobody will signal, so waiting would block the worker for good.
    if (!::PostMessage(hwnd_, WM_LONG_PROCESS_PROGRESS, static_cast<WPARAM>(percent), 0))
        return;
    // The wait releases the lock, which lets ShowPercent set the flag; the predicate also covers
    // spurious wakeups.
    shownSignal_.wait(lock, [this] { return shown_; });
}

void GuiLongProcessDlg::ShowPercent(int percent)
{
    CString label;
    label.Format(L"%d%%", percent);
    bar_.SetPos(percent, label);
    // Paints at once, so the percentage is on screen before the worker is released.
    bar_.UpdateWindow();
    {
        std::lock_guard<std::mutex> lock(shownLock_);
        shown_ = true;
    }
    shownSignal_.notify_all();
}

void GuiLongProcessDlg::OnDestroy()
{
    // A progress report that can no longer be shown must not hold the
    // worker.
    {
        std::lock_guard<std::mutex> lock(shownLock_);
        shown_ = true;
    }
    shownSignal_.notify_all();
    MyDialog::OnDestroy();
}

void GuiLongProcessDlg::AskCancel()
{
    CString text;
    text.Format(L"%s?", lang::Buttons::Cancel().c_str());
    WINDOWPLACEMENT wp;
    GetWindowPlacement(&wp);
    question_.Set(text, msgbtn::Yes | msgbtn::No, wp.rcNormalPosition.bottom, CString());
    // The process keeps running while the question is open; only Yes sets the flag that asks it to
    // stop.
    if (question_.DoModal() == static_cast<int>(msgbtn::Yes)) {
        cancelConfirmed_ = true;
        cancel = true;
    }
}

void GuiLongProcessDlg::Finish()
{
    // The done message is the worker's last step, so this join is short, and the error can then be
    // read without a lock.
    if (worker_.joinable())
        worker_.join();
    if (error_) {
        ShowWindow(SW_HIDE);
        error_->Show();
    }
    // A confirmed cancel gives 2 even if the process had finished by then. A question closed by
    // the end of the process counts as No and gives 0.
    EndModalLoop(cancelConfirmed_ ? 2 : 0);
}

BOOL GuiLongProcessDlg::PreTranslateMessage(MSG* msg)
{
    if (TakeProgressDialogKey(*msg, [this] { AskCancel(); }))
        return TRUE;
    if (msg->hwnd == m_hWnd && msg->message == WM_LONG_PROCESS_PROGRESS) {
        ShowPercent(static_cast<int>(msg->wParam));
        return TRUE;
    }
    if (msg->hwnd == m_hWnd && msg->message == WM_LONG_PROCESS_DONE) {
        // Finishing now would end the outer loop while AskCancel is still inside the question's
        // loop.
        if (question_.inModalLoop) {
            // Close the question as if No was pressed; the end is handled
            // once its loop has returned.
            question_.EndIfModal(static_cast<int>(msgbtn::No));
            PostMessage(WM_LONG_PROCESS_DONE, 0, 0);
            return TRUE;
        }
        Finish();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}
