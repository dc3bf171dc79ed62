#pragma once
// The data volume's windows in the running program: the "Disconnect USB
// Cable." box while a lookup waits for the volume (it closes by itself once
// the volume is back), and the progress dialog around every long transfer
// to or from it (copies, conversions, imports, deletions), which runs the
// transfer on the dialog's worker while the page stays responsive. The main
// window installs them when it starts and removes them when it goes.

#include "files/datadisc.h"

class DataDiscWindows final : public DataDiscUi
{
  public:
    bool AskDisconnectUsb(bool offerCancel) override;
    int RunLongProcess(k7700::LongProcess& process, k7700::ILongProcessListener& listener,
                       const std::wstring& title, bool waitForUsb) override;
};

// The program's one set; installed with set_data_disc_ui.
DataDiscWindows& ProgramDataDiscWindows();
