#pragma once
// The key legend of the key-legend layouts: what the fifteen side buttons
// show. A legend has up to three pages of fifteen entries and shows its
// current page; it binds no handlers (pages react to the keys themselves).
// Two legends exist: the normal one that pages fill, and the edit one that
// text entry uses while an edit field has the keys; BtnKeyboardSwitcher
// switches between them.

#include "platform/gui/wintypes.h"
#include "ui/widgets/softkeyentry.h"

#include <cstdint>

class BtnWindows;
class MemoryPicture;

class KeyLegend
{
  public:
    static constexpr int kKeys = 15;
    static constexpr int kMaxPages = 3;
    static constexpr int kTypingKeys = 10;
    // The legend index of F10, Tab, Escape, F2 to F7 and the arrows.
    static constexpr int kShiftKey = 0, kTabKey = 1, kEscapeKey = 2, kF2Key = 3, kF3Key = 4, kF5Key = 5,
                         kF6Key = 6, kF7Key = 7;
    static constexpr int kRightKey = 10, kLeftKey = 11, kEnterKey = 12, kDownKey = 13, kUpKey = 14;

    // The button window, page count 0, current page 0.
    void Attach(BtnWindows* buttons);
    // `pageCount` pages of disabled (InitEnabled: enabled) keys.
    void Init(int pageCount);
    void InitEnabled(int pageCount);
    // Default entries in the medium key font; arrows (or all keys with
    // `repeatAll`) repeat.
    void ClearPage(int page, int enabled, bool repeatAll);
    // Ignored for the current page or one at or beyond the page count.
    void SetCurrentPage(int page);
    // Active legend only: the buttons take the current page (only where
    // different when `compare`).
    void RefreshPage(bool compare);
    void RefreshKey(int key, int page);
    // Active legend only: every button lays its text out anew in the current
    // page's text and font, after the fonts changed.
    void RefreshTexts();

    void SetKeyText(int key, MemoryPicture* picture, const CString& text, int enabled, int page);
    void SetKey(int key, MemoryPicture* picture, const CString* text, int enabled, int page);
    void SetKeyEnabled(int key, int enabled, int page);
    void SetKeyIcon(int key, MemoryPicture* picture, int page);
    void SetKeyTextRef(int key, const CString* text, int page);
    // After the shared key pictures were made anew: Up, Down, Left and Right
    // of page 0 show the current arrow pictures and no text (the normal
    // legend only; each key only when it differs).
    void UpdateIcons();

    // One page for a dialog: the arrows with the given enabled flags, Enter
    // with "OK" and Escape with "Cancel".
    void SetDialogKeys(bool left, bool right, bool up, bool down);
    // The key frame of text entry on `pageCount` pages, the last one being
    // the cursor page.
    void SetEditKeys(int tabEnabled, bool cursorArrows, int pageCount);
    // Upper (and lower) letter pages and the cursor page.
    void SetTextEditLayout(int tabEnabled, const CString* excluded, bool cursorArrows, bool withLowerPage);
    // A digit page and the cursor page.
    void SetNumericEditLayout(int tabEnabled, bool dotColon);
    void BuildAlphabetKeys(const CString* excluded);
    void BuildNumberKeys(bool dotColon);
    // The typing keys of `page` show `keys` (upper keys on page 0).
    void ApplyAlphabetTexts(int page, const AlphabetKey* keys);

    BtnWindows* GetButtons() const { return buttons; }
    bool IsActive() const;
    // Copies page count, current page, button window and every entry.
    void CopyPagesTo(KeyLegend* other) const;
    const SoftKeyEntry& Entry(int key, int page) const { return pages[page][key]; }

    // The digit of a typing key, 12 for any other key.
    static int KeyIndexOfVk(UINT vk);
    // The legend index of the typing key of `digit`.
    static int KeyOfDigit(int digit);
    // Whether the side button of the key is enabled; true without a button.
    static bool IsKeyEnabled(UINT vk);
    // The ten alphabet keys, the last page index and the current page of
    // the active legend.
    static const AlphabetKey* UpperKeys();
    static const AlphabetKey* LowerKeys();
    static int LastPageIndex();
    static int CurrentPage();

    int32_t pageCount = 0;
    BtnWindows* buttons = nullptr;
    SoftKeyEntry pages[kMaxPages][kKeys];
    AlphabetKey upperKeys[kTypingKeys];
    AlphabetKey lowerKeys[kTypingKeys];
    int32_t currentPage = 0;

  private:
    void Show(int key);
};

KeyLegend& NormalKeyLegend();
KeyLegend& EditKeyLegend();
bool EditKeyLegendActive();
KeyLegend* ActiveKeyLegend();
// With two or more pages the active legend shows its next page, wrapping.
void NextLegendPage();
bool IsArrowKey(UINT vk);

// Gives text entry the edit legend and the previous legend back afterwards;
// switchers nest.
class BtnKeyboardSwitcher
{
  public:
    BtnKeyboardSwitcher() = default;
    virtual ~BtnKeyboardSwitcher() = default;
    void Activate();
    void Restore();

  private:
    uint8_t wasActive_ = 0;
    KeyLegend saved_;
};
