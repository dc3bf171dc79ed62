#pragma once
// The application's life: its start-up, the choice between the update
// hand-off, the batch run of one record and the interactive instrument, and
// its exit (restart, log-off, update hand-off or power-off).
//
// The parts of the start-up that other subsystems or later work provide (the
// record run, the main window, the FTDI driver, the serial-port registry,
// the start-up volume) come in as function objects; a missing one is a step
// not taken. Without a main window the interactive steps and the exit steps
// are not taken either: the program ends after the shared start-up.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commandline.h"

namespace sys
{
class SingleInstance;
}

// Exit requests that screens set before they close the main window.
struct ExitFlags {
    static inline std::atomic<bool> ShutdownBlocked{false}; // power-off and restart are only logged
    static inline std::atomic<bool> RestartRequested{false};
    static inline std::atomic<bool> LogOffRequested{false};
    // This machine is the instrument ("instrument" of the layout file's
    // section "globals", read at the start-up): only then do the program's
    // end, the idle count-down and a critical battery power the machine off
    // or restart it. Anywhere else they end the program and the machine
    // stays on.
    static inline std::atomic<bool> MachineIsInstrument{false};
    // The main window took the shutdown step itself (the idle count-down, a
    // critical battery): the program's end takes no exit step after it.
    static inline std::atomic<bool> ShutdownTaken{false};
    static void Reset();
};

// The update to hand over to when the application ends (main thread only).
struct PendingUpdate {
    static inline std::wstring Program;
    static inline std::wstring Parameters; // blank-separated arguments
    // The arguments one by one; when set, they are passed as they are
    // (paths with blanks stay one argument) and Parameters is only logged
    // and read for the version.
    static inline std::vector<std::wstring> Arguments;
    static inline std::wstring ScriptArgument;
    static void Reset();
};

// The "instrument" key of the layout file's section "globals"; false when
// the file or the key is missing.
bool ReadInstrumentSetting(const std::wstring& layoutFile);

struct StartupServices {
    std::wstring versionText;
    // The boot-loader check; empty: CheckUpdatePending on the system's USB
    // devices.
    std::function<bool()> checkUpdatePending;
    std::function<void()> loadFtdiDriver;
    std::function<void()> unloadFtdiDriver;
    // The board discovery of the interactive instrument, after the driver:
    // gives the instrument its boards and modules.
    std::function<void()> discoverBoards;
    // Touches the desktop's sound settings: interactive runs only.
    std::function<void()> setStartupVolume;
    std::function<void()> createSerialPorts;
    std::function<void()> destroySerialPorts;
    // The batch run of the command line's record into its project; returns
    // the run's result code, which becomes the exit code.
    std::function<int32_t(const KR7CCommandLineInfo&)> runBatch;
    // Runs the main window modally until it closes.
    std::function<void()> runMainDialog;
    // Shown when a second interactive instance starts (text, caption).
    std::function<void(const std::wstring&, const std::wstring&)> showError;
    // Power management of the display, for updates to old versions.
    std::function<bool()> powerManagementLoaded;
    std::function<void(int32_t)> setDisplayTurnoffMinutes;
};

class KR7App
{
  public:
    explicit KR7App(StartupServices services);

    // Parses the command line, runs InitInstance and returns ExitInstance.
    int32_t Run(int argc, const char* const* argv);
    void InitInstance(const KR7CCommandLineInfo& commandLine, const std::wstring& rawCommandLine);
    int32_t ExitInstance() const { return exitCode_; }

  private:
    // False, with a message on stderr, when the work folder cannot be used.
    bool PrepareFoldersAndLog(const KR7CCommandLineInfo& commandLine);
    void RunBatch(const KR7CCommandLineInfo& commandLine);
    // `lock`: the single-instance lock, taken by InitInstance.
    void RunInteractive(std::unique_ptr<sys::SingleInstance> lock);
    void UpdateHandOff();

    StartupServices services_;
    int32_t exitCode_ = 0;
};

// The command line's record path of the interactive run, which the
// instrument's signal-source set-up plays instead of everything else.
const std::wstring& CommandLineRecordPath();

// The name of the lock that a batch run holds on its project folder: the
// same for every spelling of the folder's path.
std::string ProjectLockName(const std::wstring& projectPath);

// Logs "System shutdown"; when ExitFlags::ShutdownBlocked is set, or the
// machine is not the instrument (ExitFlags::MachineIsInstrument), logs why
// the machine stays on and returns false; otherwise asks the system to
// restart (reboot) or power off, true when the request was made.
bool SystemShutdown(bool reboot);

// The version of an update's parameters: the text after the first "ver" up
// to the following ".up" (or the end). True when it is digits only, its
// first two digit pairs read 2 and below 83: an update to such a version
// needs the display turn-off restored.
bool UpdateNeedsDisplayRestore(const std::wstring& parameters);

// True when a USB device below `usbDevices` (a folder of device folders with
// "product" and "manufacturer" files, /sys/bus/usb/devices on the machine)
// is in boot-loader mode: its product or manufacturer, upper-cased and
// without blanks, holds "STM32BOOTLOADER". Every device is logged.
bool CheckUpdatePending(const std::string& usbDevices = "/sys/bus/usb/devices");
