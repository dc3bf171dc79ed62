#pragma once
// The launcher: the main screen from which the measurement modules are
// opened. One icon per module of the module table it is given (less those
// that "icons.json" of the data directory hides), laid out in a grid over
// the skin's background and split into pages when they do not fit; arrows,
// Tab and F10, the soft keys and touch (page dots, swiping) move between
// icons and pages, and Enter or a double click asks the main dialog to open
// the module (WM_SWITCH_SCREEN with the module type). A few service
// functions hang on key chords: the settings export to the data volume, the
// volume's "OnButton*" command files, the mouse cursor, the remote-control
// script and leaving without a system shutdown.

#include "platform/gui/gdi.h"
#include "ui/pages/screen.h"
#include "ui/widgets/icon.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/picture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The module type of the icon that had the focus when the last launcher was
// destroyed; 0 for none.
extern int LastLauncherModul;

// The skin's module picture (index into Skin::kModuleNames) of a module type.
int LauncherModulPicture(uint32_t modulType);

// Whether "icons.json" hides the module of that key: its member "hidden"
// holds the key with a value that converts to true. A missing file, bad
// JSON or a value that does not convert (a text, an array) hides nothing.
bool IsModulHidden(const std::wstring& iconsFile, const std::string& modulKey);

class ScreenLauncher : public Screen
{
  public:
    // `moduls`: the module types offered, in their order. `iconsFile`: the
    // "icons.json" to read; empty means the one of the data directory.
    explicit ScreenLauncher(std::vector<uint32_t> moduls, std::wstring iconsFile = {});
    ~ScreenLauncher() override;

    // The launcher's own keys at once: the page left before it may have
    // left its legends on the buttons.
    void OnOpened() override;
    void Initialize() override {}
    void Cleanup(int) override {}
    CString GetName() override { return CString(); }
    int GetKeyStripRows() override { return 1; }
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;

    bool OnKeyMenu1() override;
    bool OnKeyMenu2() override;
    bool OnKeyMenu3() override;
    bool OnKeyMenu4() override;
    bool OnKeyBack() override;
    bool OnKeyEnter() override;
    bool OnKeyEscape() override { return true; }
    bool OnKeyTab() override;
    bool OnKeyF3() override;
    bool OnKeyF10() override;
    bool OnKey(UINT vk) override;
    bool IsShortcut21Available() override { return true; }
    void OnShortcut1() override;
    void OnShortcut7() override;
    void OnShortcut8() override;
    void OnShortcut9() override;

    // The focus is on the launcher itself or one of its icons.
    bool HasFocus() const override;
    void OpenFocusedModul();
    unsigned ShowPage(unsigned index);
    unsigned CurrentPage() const;
    void GoToPage(unsigned page);
    void ExportConfig();
    void RunButtonScripts();
    void ToggleCursor();

    // What the layout made of the page.
    unsigned Columns() const { return columns_; }
    unsigned Rows() const { return rows_; }
    unsigned Pages() const { return pages_; }
    unsigned IconsPerPage() const { return perPage_; }
    unsigned FirstShown() const { return firstShown_; }
    bool MultiRow() const { return multiRow_; }
    const std::vector<std::unique_ptr<Icon>>& Icons() const { return icons_; }
    const std::vector<RECT>& PageDots() const { return dots_; }
    const std::vector<RECT>& DotHitAreas() const { return dotHits_; }
    const RECT& DotStrip() const { return dotStrip_; }
    // The index of the icon with the focus; -1 when none has it.
    int FocusedIndex() const;

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSetFocus(CWnd* oldFocus) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

  private:
    class ClickEvent : public MyEvent
    {
      public:
        explicit ClickEvent(ScreenLauncher* launcher) : launcher_(launcher) {}
        void operator()() override { launcher_->OpenFocusedModul(); }

      private:
        ScreenLauncher* launcher_;
    };

    void CreateIcons();
    // Whether a client point lies on an icon of the page shown.
    bool OnShownIcon(int x, int y) const;
    void LayoutIcons();
    void FocusIcon(unsigned index);
    // The chords, from the key state at this moment.
    static bool ServiceKeyHeld();
    static bool FullChordHeld();
    void TerminatingShortcut();
    // LastLauncherModul from the focus, once, before the window goes.
    void RememberFocusedModul();

    std::vector<uint32_t> moduls_;
    std::wstring iconsFile_;
    std::vector<std::wstring> captions_; // one per icon, what the icons show
    Picture background_;
    MemBitmap backgroundBitmap_;
    Picture unselectedFrame_, selectedFrame_;
    unsigned columns_ = 3, rows_ = 4, pages_ = 0, perPage_ = 12;
    bool multiRow_ = true;
    RECT dotStrip_{0, 0, 0, 0};
    std::vector<RECT> dots_;
    std::vector<RECT> dotHits_;
    bool dragging_ = false;
    int lastX_ = 0, lastY_ = 0;
    unsigned firstShown_ = 0;
    std::vector<std::unique_ptr<Icon>> icons_;
    std::unique_ptr<ClickEvent> clickEvent_;
    bool focusRemembered_ = false;
};
