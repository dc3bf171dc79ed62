#pragma once
// What the page framework takes from the main dialog and from dialogs that
// other parts of the program provide: the facts the main dialog finds at
// start-up, the text-entry dialog, the shortcut assignment dialog, and the
// shortcut table of the settings. Without an installed dialog the page runs
// its own.

#include "platform/sys/cstring.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Facts about the system that decide which main-menu actions a page offers.
struct PageFacts {
    // The power-management library is loaded (brightness action).
    bool powerManagementLoaded = false;
    // "remote.bat" was found on the data volume at start-up.
    bool remoteScriptFound = false;
    // A user account named "Windows" exists.
    bool windowsAccount = false;
    // Whether the instrument offers a module type (17 gallery, 15 thermal
    // camera, 16 camera); none offered without it.
    std::function<bool(int moduleType)> offersModule;
};
PageFacts& page_facts();

class BatteryChecker;
class ClockBar;
class SystemPowerManagement;
class UsbManager;

// The devices of the main dialog that pages use; the application installs
// them (not owned). A missing one is a device the instrument lacks: the
// battery is never low, there is no power scheme, nothing is sent to the
// USB interface board.
struct PageDevices {
    BatteryChecker* battery = nullptr;
    SystemPowerManagement* power = nullptr;
    UsbManager* usb = nullptr;
    ClockBar* clock = nullptr;
    // Whether the key board has reported the USB link to the PC as
    // connected; none: never.
    std::function<bool()> usbConnected;
};
PageDevices& page_devices();

// The text-entry dialog in text mode: prompt, the text (initial, and the
// entered one after OK), at most `maxLength` characters, characters that
// cannot be typed. True when it ended with OK. RunTextEntry runs the text
// entry dialog unless another one is set.
using TextEntryDialog =
    std::function<bool(const CString& prompt, CString& text, int maxLength, const CString& excluded)>;
void SetTextEntryDialog(TextEntryDialog dialog);
bool RunTextEntry(const CString& prompt, CString& text, int maxLength, const CString& excluded);
// The same dialog in number mode (the installed dialog answers both);
// `hidden` shows bullets instead of the digits typed (passwords).
bool RunNumberEntry(const CString& prompt, CString& text, int maxLength, bool hidden = false);

// A replacement of the shortcut assignment dialog: edits a copy of the
// table with the page's (action, text) list, `preselect` the one shortcut to
// assign (-1 all). True when it ended with OK.
struct MainMenuActionEntry {
    int32_t action = 0;
    CString text;
};
using ShortcutsDialog = std::function<bool(std::vector<int32_t>& table,
                                           const std::vector<MainMenuActionEntry>& actions, int preselect)>;
void SetShortcutsDialog(ShortcutsDialog dialog);

// Entry n (0 to 8) of the shortcut table: the main-menu action of shortcut
// n + 1; 0 or less when it is not assigned or n is out of range.
int ShortcutEntry(int n);

// The help folder of the layout: "help" in the program folder, in the
// panel layouts "help2" (with the brand's sub-folder for the brand that has
// its own help pages).
std::wstring HelpFolder();
// Whether the help folder of the layout exists; tested on the first call
// only.
bool HelpFolderExists();
// Forgets the answer (for tests that build a new folder tree).
void ResetHelpFolderCache();
