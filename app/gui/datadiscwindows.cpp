#include "app/gui/datadiscwindows.h"

#include "core/fs/longprocess.h"
#include "text/langtexts.h"
#include "ui/dialogs/blockingwnd.h"
#include "ui/dialogs/longprocessdlg.h"

bool DataDiscWindows::AskDisconnectUsb(bool offerCancel)
{
    BlockingWnd box(CString(lang::Messages::DisconnectUsbCable().c_str()), offerCancel ? msgbtn::Cancel : 0);
    return box.DoModal() != static_cast<int>(msgbtn::Cancel);
}

int DataDiscWindows::RunLongProcess(k7700::LongProcess& process, k7700::ILongProcessListener&,
                                    const std::wstring& title, bool waitForUsb)
{
    // The dialog is the process's listener: its bar follows the counters
    // and its cancel flag is the one the process polls.
    GuiLongProcessDlg dialog(false);
    process.SetListener(&dialog);
    dialog.SetProcess(CString(title.c_str()), &process);
    dialog.SetWaitForUsb(waitForUsb);
    dialog.DoModal();
    process.SetListener(nullptr);
    return dialog.ResultCode();
}

DataDiscWindows& ProgramDataDiscWindows()
{
    static DataDiscWindows windows;
    return windows;
}
