#pragma once
// MyDisplay: the program's edit field. Besides ordinary editing it types
// with the instrument's keys like a telephone keypad: each of ten function
// keys carries a group of characters; a press types the first one (selected,
// still pending), further presses of the same key within a second replace it
// with the next one, and another key or a pause fixes it. The groups come
// from the key model in use: the soft-key table in the panel layouts, the
// key legend otherwise, behind MyDisplay::KeyboardInterface.
//
// The field tells its parent when it gains or loses the focus
// (WM_EDIT_FOCUS) and parses numbers from its text with '.' as the decimal
// point whatever the locale.

#include "platform/gui/edit.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/softkeyentry.h"

#include <cstdint>
#include <memory>

// wParam the field, lParam 0 focus gained, 1 focus lost.
constexpr UINT WM_EDIT_FOCUS = 0x800B;

class MyDisplay : public CEdit
{
  public:
    // Which keys type and what they type, for one key model.
    class KeyboardInterface
    {
      public:
        virtual ~KeyboardInterface() = default;
        virtual void NextLayout() = 0;
        virtual int LastLayoutIndex() = 0;
        virtual int CurrentLayout() = 0;
        // The ten typing keys of the layout; null when it has none.
        virtual const AlphabetKey* GetLayout(int layout) = 0;
        // The typing key (0..9) of a virtual key; anything else does not type.
        virtual int KeyIndex(UINT vk) = 0;
        // The key that switches layouts; 0 for none.
        virtual UINT SwitchKey() = 0;
        virtual bool IsKeyEnabled(UINT vk) = 0;
        // The layout types nothing (an editing layout).
        virtual bool IsPastLast(int layout) = 0;
        // The key the control should really receive.
        virtual UINT TranslateKey(int layout, UINT vk) = 0;
    };
    // The soft-key table.
    class KeyboardInterfaceNew;
    // The active key legend.
    class KeyboardInterfaceOld;

    // Timers: fixing the pending character, cycling a held key.
    static constexpr UINT_PTR kCommitTimer = 0;
    static constexpr UINT_PTR kHoldTimer = 1;
    static constexpr UINT kCommitMs = 1000;
    static constexpr UINT kHoldFirstMs = 2000;
    static constexpr UINT kHoldNextMs = 500;

    MyDisplay() = default;
    ~MyDisplay() override;

    // Chooses the key model by SoftKeyPanelActive(), stores colours and
    // flags and creates the edit (control id 1) at (x, y, x + cx, y + cy).
    void Setup(CWnd* parent, CFont* font, COLORREF textColour, CBrush* focused, CBrush* normal,
               DWORD extraStyle, int maxLength, int x, int y, int cx, int cy, bool multiLine,
               bool selectAllOnFocus);
    // Sets the text only when it differs.
    void SetTextSelect(const wchar_t* text);
    void SelectAll();
    // Multi-line fields only.
    void AppendLine(const CString& text);
    void NewLine();
    // The one number of the text; the largest finite double when the text
    // does not start with exactly one number.
    double GetDouble();
    bool GetInt(int* out);
    // Types with typing key `key` of layout `layout`.
    void TypeKey(int key, int layout);
    // Fixes a pending character: the caret to the end of the selection.
    void CommitPending();

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    COLORREF textColour = 0;
    CBrush* focusedBackground = nullptr;
    CBrush* normalBackground = nullptr;
    uint8_t modified = 0;
    int32_t maxLength = -1;
    uint8_t multiLine = 0;
    uint8_t selectAllOnFocus = 0;
    uint8_t focusByClick = 0;
    CFont* font = nullptr;
    int32_t keyHeld = 0;
    int32_t pendingKey = -1;
    int32_t cyclePosition = 0;
    std::unique_ptr<KeyboardInterface> keyboard;

  protected:
    void OnSetFocus(CWnd* oldFocus) override;
    void OnKillFocus(CWnd* newFocus) override;
    void OnChar(UINT ch, UINT repeatCount, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
};

class MyDisplay::KeyboardInterfaceNew : public MyDisplay::KeyboardInterface
{
  public:
    void NextLayout() override;
    int LastLayoutIndex() override;
    int CurrentLayout() override;
    const AlphabetKey* GetLayout(int layout) override;
    int KeyIndex(UINT vk) override;
    UINT SwitchKey() override;
    bool IsKeyEnabled(UINT vk) override;
    bool IsPastLast(int layout) override;
    UINT TranslateKey(int layout, UINT vk) override;
};

class MyDisplay::KeyboardInterfaceOld : public MyDisplay::KeyboardInterface
{
  public:
    void NextLayout() override;
    int LastLayoutIndex() override;
    int CurrentLayout() override;
    const AlphabetKey* GetLayout(int layout) override;
    int KeyIndex(UINT vk) override;
    UINT SwitchKey() override;
    bool IsKeyEnabled(UINT vk) override;
    bool IsPastLast(int layout) override;
    UINT TranslateKey(int layout, UINT vk) override;
};
