#pragma once
// The on-screen keyboard of touch operation: a child window across the lower
// part of the page that never takes the focus. A tap posts the key's
// messages to whatever window has the keyboard focus (WM_KEYDOWN/WM_KEYUP
// for code keys, WM_CHAR for characters), so the keyboard knows nothing of
// its client. The full keyboard has a lower-case, an upper-case and a
// symbols layout whose letter rows come from the language texts; the numeric
// pad serves number entry. A character key held for 500 ms opens a pop-up of
// its alternatives, from which the user slides to the wanted character.
//
// At most one keyboard exists: ShowOsk makes it, HideOsk destroys it.
// User-interface thread only.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"

#include <cstdint>
#include <memory>
#include <vector>

class FontTable;
class MyOsk2;

// One key of a layout; widths are in hundredths of a standard key.
class MyOskKey
{
  public:
    explicit MyOskKey(int32_t width) : width(width) {}
    virtual ~MyOskKey() = default;

    virtual bool IsRowEnd() const { return false; }
    virtual void OnPress(MyOsk2& keyboard);
    virtual void OnRelease(MyOsk2& keyboard);
    // The hold time ran out while the key is pressed.
    virtual void OnHold(MyOsk2& keyboard);
    // Drawn highlighted.
    virtual bool IsActive(const MyOsk2& keyboard) const;
    // Lowers `fontIndex` until the key's caption(s) fit the key.
    virtual void FitFont(CDC& dc, const FontTable& fonts, int& fontIndex) const;
    virtual void Draw(CDC& dc, const MyOsk2& keyboard) const;

    int32_t width = 0;
    // Keyboard client coordinates; all zero until laid out.
    RECT rect{0, 0, 0, 0};

  protected:
    // The key cap with `caption`, lit when IsActive.
    void DrawCap(CDC& dc, const MyOsk2& keyboard, const CString& caption) const;
    // Lowers `fontIndex` until `text` fits the key.
    void FitText(CDC& dc, const FontTable& fonts, int& fontIndex, const CString& text) const;
};

// Sends a virtual key: Back, Enter, Escape, space, Delete, the arrows.
class MyOskCodeKey : public MyOskKey
{
  public:
    MyOskCodeKey(int32_t width, uint16_t vk, const CString& caption)
        : MyOskKey(width), vk(vk), caption(caption)
    {
    }
    void OnPress(MyOsk2& keyboard) override;
    void OnRelease(MyOsk2& keyboard) override;
    void OnHold(MyOsk2& keyboard) override;
    bool IsActive(const MyOsk2& keyboard) const override;
    void FitFont(CDC& dc, const FontTable& fonts, int& fontIndex) const override;
    void Draw(CDC& dc, const MyOsk2& keyboard) const override;

    uint16_t vk;
    CString caption;

  private:
    // Enter or Escape while the keyboard sends them only at release.
    bool Deferred(const MyOsk2& keyboard) const;
};

// Types its first character; the rest are alternatives for the pop-up.
class MyOskSymbolsKey : public MyOskKey
{
  public:
    MyOskSymbolsKey(int32_t width, const CString& characters) : MyOskKey(width), characters(characters) {}
    void OnPress(MyOsk2& keyboard) override;
    void OnRelease(MyOsk2& keyboard) override;
    void OnHold(MyOsk2& keyboard) override;
    bool IsActive(const MyOsk2& keyboard) const override;
    void FitFont(CDC& dc, const FontTable& fonts, int& fontIndex) const override;
    void Draw(CDC& dc, const MyOsk2& keyboard) const override;

    CString characters;
};

// Cycles the shift state: off, once, locked.
class MyOskShiftKey : public MyOskKey
{
  public:
    MyOskShiftKey() : MyOskKey(100) {}
    void OnPress(MyOsk2& keyboard) override;
    void OnRelease(MyOsk2& keyboard) override;
    bool IsActive(const MyOsk2& keyboard) const override;
    void FitFont(CDC& dc, const FontTable& fonts, int& fontIndex) const override;
    void Draw(CDC& dc, const MyOsk2& keyboard) const override;
};

// Switches between the letters and the symbols.
class MyOskNumKey : public MyOskKey
{
  public:
    MyOskNumKey() : MyOskKey(100) {}
    void OnPress(MyOsk2& keyboard) override;
    void OnRelease(MyOsk2& keyboard) override;
    bool IsActive(const MyOsk2& keyboard) const override;
    void FitFont(CDC& dc, const FontTable& fonts, int& fontIndex) const override;
    void Draw(CDC& dc, const MyOsk2& keyboard) const override;
};

// A blank cap that does nothing.
class MyOskEmptyKey : public MyOskKey
{
  public:
    explicit MyOskEmptyKey(int32_t width) : MyOskKey(width) {}
    void Draw(CDC& dc, const MyOsk2& keyboard) const override;
};

// Closes a row.
class MyOskRowSeparator : public MyOskKey
{
  public:
    MyOskRowSeparator() : MyOskKey(0) {}
    bool IsRowEnd() const override { return true; }
};

// The alternatives of a held character key, around the key.
class MyOskPopup : public CWnd
{
  public:
    struct Entry {
        wchar_t character = 0;
        RECT rect{0, 0, 0, 0};
    };

    explicit MyOskPopup(MyOsk2& owner) : owner_(owner) {}
    ~MyOskPopup() override;

    // Builds the entries for `key` and creates the window over them.
    void Open(const MyOskSymbolsKey& key);

    const std::vector<Entry>& Entries() const { return entries_; }
    const Entry* Hovered() const { return hovered_; }

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnPaint() override;

  private:
    std::vector<Entry> entries_;
    Entry* hovered_ = nullptr;
    MyOsk2& owner_;
    // The window's top-left corner in the main window's client coordinates.
    POINT origin_{0, 0};
};

class MyOsk2 : public CWnd
{
  public:
    using Layout = std::vector<std::unique_ptr<MyOskKey>>;
    static constexpr UINT_PTR kHoldTimer = 1;
    static constexpr UINT kHoldMs = 500;
    static constexpr UINT kRepeatMs = 90;

    // The full keyboard from the language texts, or the numeric pad (with
    // ':' in place of "-e" when `colonKey`); no window yet.
    MyOsk2(bool numeric, bool colonKey);
    ~MyOsk2() override;

    // Shift 3 or more and symbols 2 or more become 0; the current layout
    // follows the state.
    void SetState(int shift, int symbols);

    int32_t shift = 0;
    int32_t symbols = 0;
    CFont* keyFont = nullptr;
    Layout lowerKeys, upperKeys, symbolKeys;
    Layout* currentLayout = nullptr;
    MyOskKey* pressedKey = nullptr;
    std::unique_ptr<MyOskPopup> popup;
    uint8_t enterOnRelease = 1;
    uint8_t escapeOnRelease = 1;

    // ---- used by the keys
    // Posts to the window with the keyboard focus (nothing without one).
    static void PostToFocus(UINT message, WPARAM wParam);
    // A typed character ends a one-shot shift.
    void ConsumeShift();
    // Opens the alternatives of `key`, replacing any pop-up there was.
    void OpenPopup(const MyOskSymbolsKey& key);
    // The pop-up has typed (or not) and closed its window.
    void PopupClosed();

  protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
};

// Shows the keyboard (the numeric pad when `numeric`) when touch operation
// is on (layout type 2 or above and "enable touchscreen"), unless one is
// shown already.
void ShowOsk(bool numeric, bool enterOnRelease, bool colonKey = false);
// Destroys the keyboard when one is shown, then updates the main window.
void HideOsk();
// The keyboard shown now, or null.
MyOsk2* ShownOsk();
