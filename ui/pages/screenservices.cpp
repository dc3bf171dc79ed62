// Services every page offers: shortcuts, the picture of the page, the board
// channel set-up, the language switch and the reload of every text.

#include "ui/pages/screenservices.h"

#include "app/iniconfig.h"
#include "app/languagefiles.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "engine/sources/signalsourcehw.h"
#include "files/gui/saveimage.h"
#include "files/utilserror.h"
#include "platform/gui/app.h"
#include "platform/gui/picture.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/shortcutsdlg.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

#include <QImage>

namespace
{

// Empty until SetTextEntryDialog fills it, and an empty function means the built-in dialog runs.
// As a static inside a function it exists from its first use, so code that installs a dialog early
// does not depend on the order in which globals are built.
TextEntryDialog& text_entry()
{
    static TextEntryDialog dialog;
    return dialog;
}

// Empty until SetShortcutsDialog fills it; RunShortcutsDlg tests it before calling and otherwise
// runs its own dialog.
ShortcutsDialog& shortcuts_dialog()
{
    static ShortcutsDialog dialog;
    return dialog;
}

// The measuring boards themselves: each board module of the instrument
// whose sensors ask for other ICP supplies than its board was last given
// has its channel set-up sent by a source of its own, made for the send.
class HardwareBoardChannels : public BoardChannelService
{
  public:
    // ApplyBoardChannels asks this first, so the busy note appears only when there is something to
    // send.
    bool AnyDiffers() override { return AnyBoardChannelsDiffer(); }
    void SendChanged() override
    {
        Instrument& instrument = GlobalInstrument();
        // Only the modules that carry DC channels are visited. With 3 modules, 8 DC channels and 4
        // per module, dcModuls is 2 and the loop runs over modules 0 and 1. A perModul of 0 cannot
        // be divided by, so all modules are taken then.
        const uint32_t moduls = instrument.GetModulCount();
        const uint32_t perModul = instrument.GetDcPerModul();
        const uint32_t dcModuls = perModul == 0 ? moduls : instrument.GetDcChannelCount() / perModul;
        for (uint32_t m = 0; m < std::min(dcModuls, moduls); ++m) {
            ModulSettings* modul = instrument.GetModul(m);
            if (!BoardChannelsDiffer(modul))
                continue;
            // The source lives for one pass of the loop, so each board gets a fresh one. A failed
            // send is only logged and the loop goes on with the next board.
            SignalSourceHw source;
            if (!source.ApplyBoardChannels(modul))
                MainLog.LogFormat(0, L"board %u: the channel set-up was not sent", modul->boardNumber);
        }
    }
};

BoardChannelService& hardware_boards()
{
    static HardwareBoardChannels hardware;
    return hardware;
}

// Returns the pointer by reference so that SetBoardChannelService can exchange it. It starts at
// the hardware service and is never set to null.
BoardChannelService*& board_channels()
{
    static BoardChannelService* service = &hardware_boards();
    return service;
}

} // namespace

// One record for the whole process, handed out by reference: what is written here is what every
// page reads. Until then the flags are false and offersModule is empty, so it must be tested
// before it is called.
PageFacts& page_facts()
{
    static PageFacts facts;
    return facts;
}

// The pointers start as null and are tested at each use, as refresh_clock does. An installed
// device has to outlive the pages or be reset to null here.
PageDevices& page_devices()
{
    static PageDevices devices;
    return devices;
}

// Passing an empty function brings the built-in dialog back.
void SetTextEntryDialog(TextEntryDialog dialog)
{
    text_entry() = std::move(dialog);
}

bool RunTextEntry(const CString& prompt, CString& text, int maxLength, const CString& excluded)
{
    if (text_entry())
        return text_entry()(prompt, text, maxLength, excluded);
    CTextEditDlg dialog(prompt, text, maxLength, &excluded, CTextEditDlg::kText);
    // Only a result of 1 counts as OK; after any other result the caller's text keeps its old
    // value.
    if (dialog.DoModal() != 1)
        return false;
    text = dialog.GetText();
    return true;
}

bool RunNumberEntry(const CString& prompt, CString& text, int maxLength, bool hidden)
{
    // The installed dialog gets an empty set of excluded characters here; `hidden` acts on the
    // built-in dialog only.
    if (text_entry())
        return text_entry()(prompt, text, maxLength, CString());
    CTextEditDlg dialog(prompt, text, maxLength, nullptr, CTextEditDlg::kNumber);
    dialog.hidden = hidden;
    if (dialog.DoModal() == 0)
        return false;
    text = dialog.GetText();
    return true;
}

void SetShortcutsDialog(ShortcutsDialog dialog)
{
    shortcuts_dialog() = std::move(dialog);
}

// The service is not owned and must stay alive while it is installed. Null puts the hardware
// service back, which keeps the stored pointer valid.
void SetBoardChannelService(BoardChannelService* service)
{
    board_channels() = service != nullptr ? service : &hardware_boards();
}

int ShortcutEntry(int n)
{
    const auto& table = GlobalSettings().shortcuts;
    if (n < 0 || static_cast<size_t>(n) >= table.size())
        return 0;
    // The table holds unsigned values but actions are signed: a stored 0xFFFFFFFF comes back as
    // -1, which callers read as not assigned.
    return static_cast<int32_t>(table[static_cast<size_t>(n)]);
}

// ---- shortcuts --------------------------------------------------------------

void Screen::RunShortcut(unsigned n)
{
    if (n >= GlobalSettings().shortcuts.size())
        return;
    const int action = ShortcutEntry(static_cast<int>(n));
    // An unassigned shortcut opens the assignment for just this entry. The action chosen there is
    // not run at once; that takes another press.
    if (action == 0) {
        ShowStatusText(lang::MenuGlobals::Shortcuts());
        RunShortcutsDlg(static_cast<int>(n));
        HideStatusPopup();
        return;
    }
    CString text;
    OnMenu4Item(0, action, text);
}

void Screen::RunShortcutsDlg(int n)
{
    // Only actions this page offers can be assigned, so the list depends on the page from which
    // the dialog is opened.
    std::vector<MainMenuItem> items;
    GetMainMenuItems(items, false);
    std::vector<MainMenuActionEntry> actions;
    for (const MainMenuItem& item : items)
        if (item.offered)
            actions.push_back(MainMenuActionEntry{item.action, SingleLineText(item.action)});
    auto& table = GlobalSettings().shortcuts;
    // The dialog edits a signed copy, so cancelling leaves both the table and the settings file
    // untouched. The cast back further down restores the same bits, for example -1 to 0xFFFFFFFF.
    std::vector<int32_t> copy(table.begin(), table.end());
    if (shortcuts_dialog()) {
        if (!shortcuts_dialog()(copy, actions, n))
            return;
    } else {
        ShortcutsDlg dialog;
        dialog.table = copy;
        dialog.actions = actions;
        dialog.index = n;
        if (!dialog.DoModal(false))
            return;
        copy = dialog.table;
    }
    // Both sizes bound the loop because an installed dialog may return a vector of another length;
    // table entries without a counterpart keep their value.
    for (size_t i = 0; i < table.size() && i < copy.size(); ++i)
        table[i] = static_cast<uint32_t>(copy[i]);
    GlobalConfig().SaveShortcuts();
}

// ---- the picture of the page --------------------------------------------------

void Screen::SaveScreenshot()
{
    BeforeScreenshot();
    if (SavesOwnPicture()) {
        MainLog.Log(0, L"PrintScreen: Start begin");
        MainLog.Log(0, L"PrintScreen error: NOT IMPLEMENTED for thid version");
        return;
    }
    // The page as it is on the screen: its own pixels with the visible
    // windows on it (key strips, lists, graphs).
    const QImage shown = gui::compose_window_image(this);
    CImage picture;
    // If the picture cannot be created, saving is skipped but AfterScreenshot still runs.
    if (picture.Create(shown.width(), shown.height(), 24)) {
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                // QRgb keeps red in the high colour byte and RGB() packs it in the lowest, so the
                // channels are repacked one by one: opaque red 0xFFFF0000 becomes 0x000000FF. The
                // alpha value is dropped.
                const QRgb p = shown.pixel(x, y);
                picture.SetPixel(x, y, RGB(qRed(p), qGreen(p), qBlue(p)));
            }
        // Errors are caught here so that AfterScreenshot still follows a failed save.
        try {
            utils::SaveImage(picture, L".png");
        } catch (const utils::UtilsError& error) {
            error.Show();
        } catch (const std::exception& error) {
            MainLog.LogFormat(0, L"Screen::SaveScreenshot: %hs", error.what());
        }
    }
    AfterScreenshot();
}

// ---- boards -----------------------------------------------------------------

int Screen::ApplyBoardChannels()
{
    BoardChannelService* service = board_channels();
    if (!service || !service->AnyDiffers())
        return 0;
    {
        // The inner block ends the note's life as soon as the sending is over. The 1 returned
        // afterwards says that a send was attempted, not that each board took it.
        BusyNote note(lang::Messages::IcpPowering());
        service->SendChanged();
    }
    return 1;
}

// ---- language -----------------------------------------------------------------

void Screen::ToggleLanguage()
{
    std::wstring& code = GlobalSettings().language;
    // Any language other than English switches to English, and English switches to Czech. From a
    // third language the first call gives ENG and the next CZE, so this switch does not lead back
    // to it.
    const std::wstring next = code != L"ENG" ? L"ENG" : L"CZE";
    // Without the language file nothing changes: the code, the texts and the stored settings stay
    // as they are.
    if (!k7700::exists(LanguageFilePath(k7700::app_paths().lang_dir, next)))
        return;
    // The code is set before the reload because ReloadTexts is not told which language to load.
    code = next;
    ReloadTexts();
    RefreshAll();
    GlobalConfig().SaveGlobals();
}

// The files are loaded first, since the keys, the legend and the repaint after them have to pick
// up the new texts.
void Screen::ReloadTexts()
{
    LoadLanguageFiles(true);
    if (SoftKeyPanelActive())
        SoftKeys::ClearKeys();
    RefreshKeys();
    NormalKeyLegend().RefreshPage(false);
    // The fonts may have changed in place: lay the legend's texts out anew.
    NormalKeyLegend().RefreshTexts();
    SetBtnLabelFont(&theme().fontKeySmall);
    if (CWnd* main = AfxGetMainWnd())
        main->Invalidate(TRUE);
    Invalidate(TRUE);
}
