#pragma once
// The dialog that runs one long file process (copying, deleting, importing,
// converting) on a worker thread while it shows a message and a progress
// bar. Escape or Home asks whether to cancel; a confirmed cancel sets the
// process's cancel flag, which the process polls. When the process ends the
// dialog shows its error, if any, and closes.
//
// The worker never touches a window: it posts each new percent to the
// dialog and waits until the bar shows it, and posts one message when it is
// done. The dialog cannot end before that message, so the process always
// runs to its end (or its own cancellation) before DoModal returns.

#include "core/fs/filesystem.h"
#include "platform/sys/cstring.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/progresbar.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace k7700
{
class LongProcess;
}
namespace utils
{
class UtilsError;
}

// The USB manager as the dialog uses it; the device side installs its own.
class UsbCommandPort
{
  public:
    virtual ~UsbCommandPort() = default;
    // A command is still pending.
    virtual bool IsBusy() = 0;
    virtual void RegisterCmd(int command, int argument) = 0;
};
// Not owned; null (the default) means no USB manager: nothing to wait for.
void set_usb_command_port(UsbCommandPort* port);
UsbCommandPort* usb_command_port();

// The worker's message to the dialog when the process has ended.
constexpr UINT WM_LONG_PROCESS_DONE = 0x8019;
// Its message with a new percent (wParam).
constexpr UINT WM_LONG_PROCESS_PROGRESS = 0x801A;

// What the progress dialogs share when they open: the key strip offers
// only Cancel (on Escape), the text (wrapped in place) fits the page width less 40
// pixels at the top, the bar (a quarter of that width, three quarters of a
// text row high) sits 8 pixels above the bottom, and the dialog is centred
// in the page.
void LayoutProgressDialog(MyDialog& dialog, CString& text, MyStaticDisplay& label, ProgresBar& bar);
// The keys of a progress dialog: every key-down but F13 to F24 is the
// dialog's; Escape and Home call `askCancel`, the others are swallowed.
// True when the message was such a key.
bool TakeProgressDialogKey(const MSG& msg, const std::function<void()>& askCancel);

class GuiLongProcessDlg : public MyDialog, public k7700::ILongProcessListener
{
  public:
    // With `switchUsbSetup` the USB manager is switched for the copy (command
    // 2, argument 6) and back to the configured set-up afterwards.
    explicit GuiLongProcessDlg(bool switchUsbSetup);
    ~GuiLongProcessDlg() override;

    // The message shown and the process to run (not owned).
    void SetProcess(const CString& text, k7700::LongProcess* process);
    void SetWaitForUsb(bool wait) { waitForUsb_ = wait; }

    // DoModal: 0 when the process ended by itself (finished or failed), 2
    // when the user confirmed the cancel question.

    // Worker thread: the counters changed.
    void OnProgress() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The worker's pauses (before it starts, while the USB manager is busy,
    // before it reports the end); tests make them instant.
    std::function<void(unsigned ms)> sleep;

    const ProgresBar& Bar() const { return bar_; }
    CMsgDlg& Question() { return question_; }
    const std::shared_ptr<utils::UtilsError>& Error() const { return error_; }
    // The process's result code once DoModal has returned; -1 when it never
    // ran (cancelled while waiting for the USB manager).
    int ResultCode() const { return resultCode_; }

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

  private:
    void Work();
    void AskCancel();
    void Finish();
    void ShowPercent(int percent);

    bool switchUsbSetup_;
    k7700::LongProcess* process_ = nullptr;
    CString text_;
    MyStaticDisplay label_;
    ProgresBar bar_;
    CMsgDlg question_;
    bool waitForUsb_ = true;
    // Worker thread only (set before it starts).
    int lastPercent_ = 101;
    // Written by the worker before it posts its end, read after.
    std::shared_ptr<utils::UtilsError> error_;
    int resultCode_ = -1;
    std::thread worker_;
    HWND hwnd_ = nullptr; // the window the worker posts to
    bool cancelConfirmed_ = false;

    // The hand-over of a percent: the worker waits until the bar shows it.
    std::mutex shownLock_;
    std::condition_variable shownSignal_;
    bool shown_ = true; // protected by shownLock_
};
