#pragma once
// CEdit: the edit control of the window layer. It keeps its text (the
// window text), a selection [start, end) whose end is the caret, and a length
// limit; characters (WM_CHAR) replace the selection, Backspace and Delete
// remove, the arrows, Home and End move the caret. It paints its text in the
// window's font with the colours its parent answers to WM_CTLCOLOREDIT (or
// the control itself, as WM_REFLECT_BASE + WM_CTLCOLOREDIT), the selection
// inverted (a password field paints bullets). Every change of the text is told to the parent (EN_UPDATE).

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"

constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;

// Sent to the parent as WM_COMMAND (id and code in wParam, the control in
// lParam) after every change of the text.
constexpr WORD EN_UPDATE = 0x0400;

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_MULTILINE = 0x0004;
// Shows a bullet for each character; the text itself is unchanged.
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;

class CEdit : public CWnd
{
  public:
    CEdit() = default;
    ~CEdit() override;

    using CWnd::Create;
    // Window class "Edit".
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    // Replaces the selection; the caret follows the inserted text. Text
    // beyond the limit is cut off.
    void ReplaceSel(const wchar_t* text, BOOL canUndo = FALSE);
    // 0 = no limit.
    void SetLimitText(UINT max);
    // What the control paints: the text, or as many bullets with
    // ES_PASSWORD.
    std::wstring ShownText() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnPaint() override;
    void OnChar(UINT ch, UINT repeatCount, UINT flags) override;
    void OnKeyDown(UINT vk, UINT repeatCount, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;

  private:
    void NotifyUpdate();
    void PaintLines(CDC& dc, const std::wstring& text, int x0, int y0, int height, int a, int b);

    int start_ = 0;
    int end_ = 0;
    UINT limit_ = 0;
};
