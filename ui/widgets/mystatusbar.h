#pragma once
// The text strip of every page: rows one line high, each with a left, a
// centred and a right text and an optional child window between the left
// and right texts, plus one overlay text centred over the whole strip. Long
// left texts are shortened the way paths are. Every page owns two: key strip
// 1 (its status bar) and key strip 2 (messages, in the panel layouts only).

#include "platform/sys/cstring.h"
#include "ui/widgets/wnddoublebuffer.h"

#include <vector>

class CMyStatusBar : public CWndDoubleBuffer
{
  public:
    // Alignment codes.
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kCentre = 3;

    struct Row {
        RECT rect{0, 0, 0, 0};
        CString left, centre, right;
        CWnd* window = nullptr; // not owned
        HWND handle = nullptr;  // its handle, to notice a destroyed window
    };

    CMyStatusBar() = default;
    ~CMyStatusBar() override;

    using CWndDoubleBuffer::Create;
    // Rows from the top, each one text line of its font high; the window
    // starts hidden and disabled.
    BOOL Create(CWnd* parent, CFont* firstRowFont, CFont* font, int rows, int x, int y, int width);
    void SetText(const CString& text, int row, int align);
    // SetText with the left text shortened to fit beside the right text.
    void SetTextAndPaint(const CString& text, int row, int align);
    void SetRightText(const CString& text);
    void AppendText(const CString& text, int row, int align);
    void ClearItem(int row);
    void ClearAll();
    void ShowPopupText(const CString& text);
    int GetLastItem() const { return static_cast<int>(rows.size()) - 1; }
    void GetItemRect(int row, RECT* rect) const;
    const CString* GetTextRef(int row, int align) const;
    int GetTextWidth(int row, int align);
    int GetLeftTextEnd(int row);
    int GetRightTextStart(int row);
    void AttachWindow(CWnd* window, int row);
    void SetHideInSmallLayouts(bool hide) { hideInSmallLayouts = hide; }
    void SetBottomLine(bool on) { bottomLine = on; }
    void SetFirstRowFont(bool on) { firstRowFontFlag = on; }
    CFont* GetFont(int row, int align) const;

    // Shortens `left` (segments between "/" first, then its end) until left
    // + suffix fits `maxWidth` in the DC.
    static void FitText(CString& left, const CString& suffix, CDC* dc, int maxWidth);

    bool hideInSmallLayouts = false;
    bool bottomLine = true;
    std::vector<Row> rows;
    CString overlayText;
    CFont* firstRowFont = nullptr;
    CFont* font = nullptr;
    bool firstRowFontFlag = true;

  protected:
    void OnPaint() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    bool Hidden() const;
    // Stores the text of that alignment (line feeds blanked) and clears the
    // texts it replaces; other codes change nothing.
    static void Store(Row& r, const CString& text, int align);
    bool IsTooWide(const CString& text, int row);
    void FitChildWindow(int row);
    bool InRange(int row) const { return row >= 0 && row < static_cast<int>(rows.size()); }
    // Shows the bar unless it is hidden; the row, or null when hidden or out
    // of range.
    Row* ShowRow(int row);
    // After a row's text changed: clears the overlay of the first row, fits
    // the attached window and repaints.
    void RepaintRow(int row);
};

// The key strips of the current page.
void PublishKeyStrips(CMyStatusBar* strip1, CMyStatusBar* strip2);
// Panel layouts: the overlay of key strip 2; else the last row of strip 1.
void ShowStatusText(const CString& text);
void HideStatusPopup();
