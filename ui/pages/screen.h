#pragma once
// The base of every full-screen page: a child window of the main dialog that
// covers the page rectangle, owns two key strips at its top, up to three
// overlay lists (the pop-up menu, the dialog list and the second list) and
// the key callbacks that the soft-key table runs. The main dialog routes
// every hardware key to the current page (HandleKey); in the key-legend
// layouts the page dispatches the key itself, in the panel layouts the
// soft-key table runs the bound callback. After every key the page rebuilds
// its keys and its title.
//
// The current page is the newest page whose window exists; pages register
// themselves when their window is created and leave when it is destroyed.
// User-interface thread only.

#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/mystatusbar.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CGraph;
class CGraphWnd;
class LayerWndRecPreview;
class MyListBox;
namespace k7700
{
struct MeasPointSettings;
} // namespace k7700
class AnimationKeyTarget;
class MySelectDlg;
struct SignalSourceChoice;

constexpr UINT WM_SWITCH_SCREEN = 0x800A;
constexpr UINT WM_SAVE_PICTURE = 0x8025;
// Asks the main window to apply the touchscreen setting.
constexpr UINT WM_APPLY_TOUCHSCREEN = 0x8021;

// What the information dialog's service function asks of the page when the
// dialog closes.
struct AboutOutcome {
    bool reinstallBoardFile = false; // reinstall the factory board file
    bool testBoardFile = false;      // use the test board file
};

// One entry of the main-menu list of a page: the action, whether the page
// lists it at all and whether it can be chosen.
struct MainMenuItem {
    int32_t action = 0;
    bool offered = true;
    bool enabled = true;
};

class Screen : public CWnd
{
  public:
    static constexpr int kContextCount = 7;
    // Control IDs of the page's own lists.
    static constexpr int kSignalSourceList = 5;
    static constexpr int kProfileList = 6;
    // Control ID of the update-file list (a second list).
    static constexpr int kUpdateList = 1;

    Screen();
    ~Screen() override;

    // ---- lifecycle
    // Prepares the keys and creates the page window over the page rectangle.
    bool Create(CWnd* parent);
    // Runs the page as a modal page above the current one; the window is
    // destroyed afterwards.
    void RunModal();
    virtual void OnOpened() {}
    virtual void Initialize() = 0;
    virtual bool CanLeave() { return true; }
    virtual void Cleanup(int code) = 0;
    virtual CString GetName() = 0;
    virtual bool IsMeasuring() { return false; }
    virtual bool HasCurrentData() { return false; }
    virtual bool IsIdle() { return false; }
    // The keyboard focus is on this page or one of its windows.
    virtual bool HasFocus() const;
    bool IsModal() const { return modal_; }

    // ---- keys
    // The main dialog's entry for a key-down message.
    void HandleKey(UINT vk, LPARAM flags);
    // The page's own routing (key-legend layouts): true when the key was
    // used or swallowed.
    bool ProcessKey(UINT vk, LPARAM flags);
    void RefreshKeys();
    virtual void SetKeyContext(int context);
    int GetKeyContext() const { return keyContext_; }
    void NextKeyContext();
    bool ContextAvailable(int context) const { return contextAvailable_[static_cast<size_t>(context)]; }
    // Passed presses of the held arrow key, the first one included.
    int RepeatCount() const { return repeatCount_; }

    virtual int GetKeyStripRows() { return 2; }
    virtual void BuildKeyStrip() {}
    virtual void FillKeys() = 0;
    virtual void FillKeysOld() = 0;
    virtual void UpdateTitle() = 0;

    // The keys of a page that shows one graph (may be null: its keys are
    // then disabled) in key context `context`; with `windowFirst` F4 opens
    // the spectral-window keys, else F4 the segment keys and F5 (unless
    // `noWindowKey`) the spectral-window keys. With a record preview F2
    // opens its keys (context 1).
    void SetGraphKeys(CGraph* graph, LayerWndRecPreview* preview, int context, bool windowFirst,
                      bool noWindowKey);
    // The same for a graph window of several graphs: the selection of the
    // graph, its cursor or the stored trend on the arrows, and in context 3
    // the graph position, segment, trend and Z keys. Nothing without window.
    void SetGraphWndKeys(CGraphWnd* window, int context, bool withEscape);
    // The record preview's keys (context 1): cursor, channel, volume and
    // mute. A preview makes the overlay active and highlighted until the
    // page binds other keys.
    void SetPreviewKeys(LayerWndRecPreview* preview);
    // The keys of the 3-D animation view by mode: 0 the main keys, 1 the
    // camera, 2 speed and scale. Nothing without view.
    void SetAnimationKeys(AnimationKeyTarget* view, int mode);
    // The page's record preview; none in the base.
    virtual LayerWndRecPreview* GetRecordPreview() { return nullptr; }

    // Ready-made key sets for the lists.
    void SetListKeysOld();
    void SetDialogKeysOld();
    void SetMenuKeys();
    void SetDialogKeys(bool clearBottom);
    // The keys of an open list, where one is: a menu's (SetMenuKeys), a
    // dialog's or the second list's (SetDialogKeys without clearing the
    // bottom row); true when a list is open and its keys are set. The Old
    // form does the same with SetListKeysOld and SetDialogKeysOld.
    bool SetOpenListKeys();
    bool SetOpenListKeysOld();
    int ShowListHint();
    bool DialogListHasRight() const;
    CString GetShortcutText(int n) const;
    bool IsShortcutUsable(int n);

    // Key operations; the base answers false unless noted.
    virtual bool OnKeyMenu1();
    virtual bool OnKeyMenu2();
    virtual bool OnKeyMenu3();
    virtual bool OnKeyMenu4();
    // Leaves the page; always true.
    virtual bool OnKeyBack();
    virtual bool OnKeyEnter() { return false; }
    virtual bool OnKeyEscape() { return false; }
    virtual bool OnKeyTab() { return false; }
    virtual bool OnKeyF2() { return false; }
    virtual bool OnKeyF3() { return false; }
    virtual bool OnKeyF10() { return false; }
    virtual bool OnSoftKey1() { return false; }
    virtual bool OnSoftKey2() { return false; }
    virtual bool OnSoftKey3() { return false; }
    virtual bool OnDialog2KeyF2() { return false; }
    virtual bool OnDialog2KeyF3() { return false; }
    virtual bool OnDialogKeyF2() { return false; }
    // Deletes the profile of the current row of the profile list; false for
    // other lists.
    virtual bool OnDialogKeyF3();
    virtual bool OnDialog2KeyRight() { return false; }
    // The properties of the record or WAV file of the current row of the
    // signal-source list; false for any other list.
    virtual bool OnDialogKeyRight();
    virtual bool OnKey(UINT vk);
    virtual bool OnKeySpace() { return false; }
    virtual bool OnKeyB() { return false; }
    virtual bool PressLeft();
    virtual bool PressRight();
    virtual bool PressUp();
    virtual bool PressDown();
    // False while measuring or when the page cannot be left.
    virtual bool Leave();
    virtual bool LeaveAndClose();
    void LeaveIfIdle();

    // ---- menus and lists
    virtual void FillMenu1(MyListBox*) {}
    // The sensors menu: the inputs of the instrument and the settling
    // prolongation.
    virtual void FillMenu2(MyListBox* list);
    virtual void FillMenu3(MyListBox*) {}
    // The system menu of the key-legend layouts.
    virtual void FillMenu4(MyListBox* list);
    virtual void OnMenu1Item(int, int, CString&) {}
    virtual void OnMenu2Item(int index, int value, CString& text);
    virtual void OnMenu3Item(int, int, CString&) {}
    // The editors of the sensors menu: one input (a channel missing now is
    // skipped) or every input of a kind over its first one, where only the
    // rows the user changed reach every input.
    void EditAcChannel(int channel);
    void EditDcChannel(int channel);
    void EditTacho(int modul);
    void EditAllAc();
    void EditAllBearings();
    void EditAllIso();
    void EditAllDc();
    void EditAllTacho();
    // Runs a main-menu action; false when the page refused it.
    virtual bool OnMenu4Item(int index, int action, CString& text);
    void RunProfilesList();
    void FillProfileList();
    CString CreateProfile();
    bool DeleteProfile(const CString& name);
    // Runs the update file chosen on the update-file list.
    virtual void OnDialog2Result(WPARAM code, LPARAM id, int value, int index, CString& text);
    virtual void OnDialogResult(WPARAM code, LPARAM id, int value, int index, CString& text);
    bool OpenMenuList(int left, int right, int menu, int softKey);
    bool OpenDialogList(int id);
    bool OpenSecondList(int id);
    void CloseMenu(bool showTop);
    void CloseDialogList(bool showTop);
    void CloseSecondDialog(bool showTop);
    void CloseDialogs();
    void ShowTopWindow();
    // Fits the open list to its rows, shows its hint, brings it forward.
    void ShowOpenList();
    void FindInOpenList();
    void FindInList(MySelectDlg* list);
    MyListBox* MenuList() const { return menuList_.get(); }
    MySelectDlg* DialogList() const { return dialogList_.get(); }
    MySelectDlg* SecondList() const { return secondList_.get(); }
    const CString& StatusText() const { return statusText_; }
    void SetStatusText(const CString& text) { statusText_ = text; }

    // ---- main menu
    void GetMainMenuItems(std::vector<MainMenuItem>& items, bool forMainMenu);
    bool IsShortcutAvailable(int action, bool forMainMenu);
    virtual bool IsShortcut7Available() { return true; }
    virtual bool IsShortcut11Available() { return true; }
    virtual bool IsShortcut12Available() { return true; }
    virtual bool IsShortcut14Available() { return true; }
    virtual bool IsShortcut21Available() { return false; }
    virtual bool IsShortcut31Available() { return false; }
    virtual bool HasMeasList() { return false; }
    virtual void OnMainMenuClosed() {}

    // ---- refresh after settings changes
    virtual void RefreshData() {}
    virtual void RefreshAll() {}
    virtual void RefreshGraph() {}
    virtual void RebuildGraph() {}

    // ---- sensors of a measurement
    // Compares the sensors of the measuring point's used channels with the
    // instrument's; when they differ, or a channel is used for the first
    // time, shows them (unless the page has a measurement list), installs
    // them and sends the set-up to the boards. *shown tells whether that
    // happened. The DC channels that carry the gaps of the used probes are
    // added to `usedDc`, so the caller learns them too.
    void CheckUsedSensors(const k7700::MeasPointSettings& point, const std::set<uint8_t>& usedAc,
                          std::set<uint8_t>& usedDc, bool* shown);

    // ---- page services
    // Re-sends the channel set-up to every board whose set-up changed.
    int ApplyBoardChannels();
    // Switches between "ENG" and "CZE" when the other language's file exists.
    void ToggleLanguage();
    // Loads the language files again and redraws every text.
    void ReloadTexts();
    virtual void OnShortcut1() { RunShortcut(0); }
    virtual void OnShortcut2() { RunShortcut(1); }
    virtual void OnShortcut3() { RunShortcut(2); }
    virtual void OnShortcut4() { RunShortcut(3); }
    virtual void OnShortcut5() { RunShortcut(4); }
    virtual void OnShortcut6() { RunShortcut(5); }
    virtual void OnShortcut7() { RunShortcut(6); }
    virtual void OnShortcut8() { RunShortcut(7); }
    virtual void OnShortcut9() { RunShortcut(8); }
    void RunShortcut(unsigned n);
    void RunShortcutsDlg(int n);
    virtual bool SavesOwnPicture() { return false; }
    virtual void BeforeScreenshot() {}
    virtual void AfterScreenshot() {}
    virtual void SaveScreenshot();

    // ---- signal sources
    // The list of every source there is now, the current one selected.
    void SelectSignalSource();
    // One row of `value` per entry of the folder, sorted.
    void AddFolderRows(const std::wstring& folder, int value);
    // A page that measures from the boards alone takes the modules over:
    // the user's sources are kept and closed. Leaving the page gives them
    // back (logged as the source in use), unless a source was chosen on the
    // page, which then stands.
    void TakeOverSignalSources();
    void GiveBackSignalSources();

    // ---- measurement templates
    // Writes the measurement templates to their file in the template
    // folder; a failure is shown and the list stays as it is.
    void SaveMeasTemplates();

    // ---- system actions
    // The update files of the update folder as the second list.
    void ShowUpdateList();
    // A driver or interface-board file of the update folder becomes what
    // the application starts when it ends; the program then ends.
    void RunUpdateCommand(const CString& fileName);
    // Asks, then ends the program with power off or log off.
    void PowerOff(bool logOff);
    // Starts "remote.bat" of the data volume's root, when there is one.
    void RunRemoteControl();
    // True when what was asked for must not start: the battery is low and
    // the user cancelled (or, without `ask`, was told).
    bool CheckBattery(bool ask);
    void ToggleMute();
    void VolumeStepUp();
    void VolumeStepDown();
    // The volume key's caption: "Volume" with the volume (0 to 150), or
    // with "overload" while the output clips. In words: no installed font
    // holds a speaker symbol, which would show as an empty box.
    static CString VolumeText();
    // The volume alone (0 to 150), or "overload" while the output clips.
    static CString VolumeValueText();
    // After the global settings changed: channels, colours, texts, the
    // page's refreshes and the display turn-off time.
    void ApplySettingsChange();
    // The help pages of the layout and language.
    void ShowHelp();
    // Sends a typed configuration number to the USB interface board.
    void SetupExtUsbInterface();
    // Copies the projects of the data folder to the data volume, asking for
    // a configured volume that is missing; a missing volume or a failed copy
    // is said in a box.
    void ExportAll();

    // ---- settings dialogs: each runs over a copy of its settings record
    // and, after Save, copies it back, applies what changed and saves it.
    void RunGlobalSettingsDlg();
    void RunAppearanceDlg();
    void RunDisplayDlg();
    void RunKeyboardDlg();
    void RunLanguageDlg();
    void RunDateTimeDlg();
    void RunTriggerSettingsDlg();
    void RunRunupGlobalsDlg();
    void RunGraphPropertiesDlg();
    void RunSpeedCheckDlg();
    // The brightness dialog: each step sets the backlight at once.
    void RunBrightnessDlg();
    // The information dialog, then what its service function asked for.
    void RunAboutDlg();
    // The information dialog that RunAboutDlg runs. It belongs to the
    // application above the pages, which installs it at start-up; without
    // it the menu action does nothing.
    static void InstallAboutDialog(std::function<AboutOutcome()> run);
    // The calculator menu (main-menu action 28). It belongs to a module
    // above the pages, which the application installs at start-up; without
    // it the menu action does nothing.
    static void InstallCalculator(std::function<void()> run);
    void RunCalculator();
    // The stethoscope page (main-menu action 30), run as a modal page above
    // this one until it is left. It belongs to a module above the pages,
    // which the application installs at start-up; without it the menu
    // action does nothing.
    static void InstallStethoscope(std::function<std::unique_ptr<Screen>()> make);
    void RunStethoscope();

    CMyStatusBar& KeyStrip1() { return strip1_; }
    CMyStatusBar& KeyStrip2() { return strip2_; }

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnNcDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnMenuMessage(WPARAM code, LPARAM id);
    LRESULT OnDialogMessage(WPARAM code, LPARAM id);
    // Makes the chosen (or the marked) row of the signal-source list the
    // source.
    void OnSignalSourceResult(int value, const CString& text);
    // Creates an empty selection list over the page's content area.
    std::unique_ptr<MySelectDlg> NewSelectList(int id);
    // The open selection list: the dialog list, else the second list.
    MySelectDlg* OpenList() const;
    void SetContext0() { keyContext_ = 0; }
    template <int N> void SetContextN() { keyContext_ = N; }

    bool modal_ = false;
    // Whether the last FillKeys bound the preview keys, and the preview they
    // were bound to (never dereferenced: GetRecordPreview gives the live one).
    bool previewKeysBound_ = false;
    LayerWndRecPreview* boundPreview_ = nullptr;
    std::array<bool, kContextCount> contextAvailable_{true, false, false, false, false, false, false};
    bool anyContextKey_ = false;
    int32_t repeatSkip_ = 0, repeatCount_ = 1;
    int32_t keyContext_ = 0;
    CString statusText_;
    std::unique_ptr<MyListBox> menuList_;
    std::unique_ptr<MySelectDlg> secondList_;
    std::unique_ptr<MySelectDlg> dialogList_;
    CMyStatusBar strip1_, strip2_;
    std::shared_ptr<SignalSourceChoice> keptSources_; // TakeOverSignalSources

  public:
    // The page's callbacks, bound to this page.
    FtionBool<Screen> menuKey1, menuKey2, menuKey3, menuKey4, backKey, enterKey, escapeKey, tabKey, f2Key,
        f3Key, f10Key, softKey1, softKey2, softKey3, dialog2F2Key, dialog2F3Key, dialogF2Key, dialogF3Key,
        dialog2RightKey, dialogRightKey, spaceKey, leftKey, rightKey, upKey, downKey, leaveKey,
        leaveAndCloseKey;
    FtionVoid<Screen> nextContextKey, findKey, volumeUpKey, volumeDownKey, muteKey;
    // contextKeys[k] sets key context k; shortcutKeys[n] runs shortcut n + 1.
    std::array<std::unique_ptr<FtionVoid<Screen>>, kContextCount> contextKeys;
    std::array<std::unique_ptr<FtionVoid<Screen>>, 9> shortcutKeys;
};

// What a page asks of the measuring boards when their channel set-up may
// have changed; the boards themselves unless a test installs another.
class BoardChannelService
{
  public:
    virtual ~BoardChannelService() = default;
    // Whether any board's channel set-up differs from what it was last sent.
    virtual bool AnyDiffers() = 0;
    // Sends the set-up to every board whose set-up differs.
    virtual void SendChanged() = 0;
};
// Null puts the measuring boards' own service back (the program's).
void SetBoardChannelService(BoardChannelService* service);

// Whether a graph offers the spectral-window key context: it has window
// limits, has a buffer, and the view is live.
bool GraphOffersWindowKeys(CGraph* graph);

// The measurement templates, read from their file on the first call (the
// built-in ones when it holds none).
void LoadMeasTemplates();
// Whether a template shows this name, or stores it (as UTF-8).
bool HasMeasTemplate(const CString& name);

// The page that receives keys and main-dialog messages; null when none.
Screen* CurrentScreen();
// Every page whose window exists, oldest first.
const std::deque<Screen*>& ScreenStack();
// The content top below the key strips (and below key strip 1 alone), in
// main-dialog client coordinates.
int ScreenContentTop();
int ScreenContentTop1();
