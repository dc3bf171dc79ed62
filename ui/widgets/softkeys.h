#pragma once
// The soft-key table and the on-screen key panel of the panel layouts: 19
// keys (F2..F11 on the left and bottom, Escape, the arrows, Enter, Backspace,
// Tab and Home on the right) that show what each key does now and run the
// bound callback when it is pressed. Pages, dialogs and graphs bind the keys
// through the table, save and restore it around modal dialogs (Push / Pop),
// and switch it to text-entry layouts in which the ten function keys type
// like a telephone keypad.
//
// The table is one global; all of it runs on the user-interface thread.
// Nothing of it is used in the key-legend layouts: callers test
// SoftKeyPanelActive() first.

#include "platform/gui/wnd.h"
#include "ui/widgets/softkeyentry.h"

#include <cstdint>
#include <map>
#include <vector>

class CMyButton;
class Ftion;
class MemoryPicture;
class MyStaticDisplay;

constexpr UINT WM_REFRESH_KEYS = 0x801E;
constexpr UINT WM_LEAVE_IF_IDLE = 0x8024;
// Asks the page to switch its keys to the context in wParam.
constexpr UINT WM_SET_KEY_CONTEXT = 0x8020;

// One side of the key panel: a rounded frame open toward the screen edge and
// separators between its keys.
class KeyboardPanel : public CWnd
{
  public:
    KeyboardPanel() = default;
    ~KeyboardPanel() override;
    // Borders between the keys, from 0, relative to the panel's top (left
    // and right panels) or left edge (bottom panel).
    std::vector<int> divisions;
    // 0 left, 1 bottom, 2 right.
    int32_t side = 0;

  protected:
    void OnPaint() override;
};

// The indexes of the 19 keys in the table, in the order of their virtual
// keys (SoftKeys::VkOf).
namespace softkey
{
constexpr int kF2 = 0, kF3 = 1, kF4 = 2, kF5 = 3, kF6 = 4, kF7 = 5, kF8 = 6, kF9 = 7, kF10 = 8, kF11 = 9,
              kEscape = 10, kUp = 11, kLeft = 12, kRight = 13, kDown = 14, kEnter = 15, kBackspace = 16,
              kTab = 17, kHome = 18;
} // namespace softkey

class SoftKeys
{
  public:
    static constexpr int kKeyCount = 19;
    static constexpr int kPairCount = 5;
    static constexpr int kTypingKeys = 10;

    // The virtual key of key index 0..18.
    static UINT VkOf(int key);

    // ---- the panel
    // Builds the panel windows, buttons, caption labels and pictures once
    // (layout types 2 and above), then Reset, then the panel is active.
    static void BuildPanel();
    // Destroys the panel's windows; the panel is no longer active.
    static void DestroyPanel();
    static RECT* GetBottomPanelRect(RECT* out);
    static CMyButton* Button(int key);
    static MyStaticDisplay* CaptionLabel(int pair);
    static KeyboardPanel* Panel(int side);

    // ---- the whole table
    // One layout of 19 disabled, blank keys in the medium key font, no
    // alphabet keys, no handlers, no captions.
    static void Reset();
    // Text-entry layouts in the order upper, lower, digits, blank (those
    // asked for); `excluded` characters are removed from the letter keys.
    static void SetLayout(const CString* excluded, bool numeric, bool upper, bool lower, bool blank,
                          bool dotColon = false);
    static void SetNumericLayout();
    // Saves the whole table and starts from Reset; Pop gives it back.
    static void Push();
    static void Pop();

    // ---- binding keys of the current layout
    static void SetKeyText(int key, const CString& text, bool enabled, MemoryPicture* picture,
                           Ftion* handler);
    static void SetKeyTextRef(int key, const CString* text, bool enabled, MemoryPicture* picture,
                              Ftion* handler);
    static void DisableKey(int key);
    static void SetKeyPair(int pair, const CString* caption, bool enabled1, MemoryPicture* picture1,
                           Ftion* handler1, bool enabled2, MemoryPicture* picture2, Ftion* handler2);
    // With the arrow pictures of the pair's panel: left and right (A), up
    // and down (B).
    static void SetKeyPairIconsA(int pair, const CString* caption, bool enabled1, Ftion* handler1,
                                 bool enabled2, Ftion* handler2);
    static void SetKeyPairIconsB(int pair, const CString* caption, bool enabled1, Ftion* handler1,
                                 bool enabled2, Ftion* handler2);
    // The handler map only; any virtual key, also one without a button.
    static void MapKey(UINT vk, bool enabled, Ftion* handler);
    static void MapKeyIndex(int key, bool enabled, Ftion* handler);
    static void ClearHandlers();
    static void ClearKeys();
    static void ClearCaptions();
    static void RefreshButtons();

    // ---- queries
    static CString GetKeyText(int key);
    static Ftion* GetHandler(UINT vk);
    static Ftion* GetHandlerAt(int key);
    // -1 for a virtual key that is none of the 19.
    static int IndexOfVk(UINT vk);
    // True for a virtual key that is none of the 19.
    static bool IsKeyEnabled(UINT vk);
    static bool IsKeyEnabledAt(int key);
    static int CurrentLayout();
    static int LayoutCount();
    static int AlphabetLayoutCount();
    // The ten typing keys of layout `layout` (empty when it has none).
    static const std::vector<AlphabetKey>& AlphabetKeys(int layout);
    // Current layout + 1, 0 after the last; buttons refreshed.
    static void NextLayout();
    static const CString& Caption(int pair);
    static const SoftKeyEntry& Entry(int key);

    // ---- dispatch
    // Runs the key's handler: true when the key was consumed (handled, or
    // swallowed as disabled or as a skipped repeat), false without handler.
    static bool OnKey(UINT vk, LPARAM flags);
};

// 1 once the panel is built.
bool SoftKeyPanelActive();
// Auto-repeat steps that ran a handler since the key went down.
int SoftKeyRepeatCount();

// Send WM_REFRESH_KEYS / post WM_LEAVE_IF_IDLE to the main window; nothing
// and 0 unless the panel is active.
LRESULT RequestKeyRefresh();
LRESULT PostLeaveIfIdle();
