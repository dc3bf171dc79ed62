#pragma once
// Small display windows that pages place themselves: a framed panel that
// shows one text (shrinking or cutting it until it fits), a row of three
// such panels (name, value, unit), and an empty framed surface its owner
// draws on.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/wnddoublebuffer.h"

// Width of the frame of the panels, and the margin kept inside it.
constexpr int kPanelFrame = 3;
constexpr int kPanelMargin = 6;

class CGraphDisplay : public CWndDoubleBuffer
{
  public:
    CGraphDisplay();

    void SetText(const CString& newText);
    // Only stores the text (null: the empty text).
    void SetText(const wchar_t* newText);
    // Stores and redraws only when the text differs.
    void SetTextIfChanged(const CString& newText);
    // The window height that shows n lines of `font` inside the frame.
    int GetHeightForLines(int n) const;

    void Layout(int cx, int cy) override;
    void Draw(CDC* dc) override;

    // Users set these directly after construction.
    CString text;
    // When the text does not fit: true picks a smaller font of the font
    // table ("-" when none fits); false cuts it, then tries the 10-point font.
    bool fitByFont = false;
    bool framed = true;
    COLORREF textColour;
    CFont* font;
    CBrush* background = nullptr; // null: the graph background
    UINT drawFlags = DT_VCENTER;
};

// Name, value and unit side by side; the value shrinks its font to fit.
class ValueRow
{
  public:
    void Create(CWnd* parent, const CString& nameText, const CString& unitText);
    void SetColour(COLORREF colour);
    void SetFont(CFont* font);
    void SetValue(const CString& valueText);
    void SetValueIfChanged(const CString& valueText);
    CSize NameExtent(CDC* dc) const;
    CSize UnitExtent(CDC* dc) const;
    // The extent of n digits "0" and a ".".
    static CSize SampleExtent(CDC* dc, int n);
    // Places the three panels between the x edges, without repainting.
    void Move(int x0, int x1, int x2, int x3, int top, int bottom);

    CGraphDisplay name;
    CGraphDisplay value;
    CGraphDisplay unit;
};

// An empty framed surface: the owner draws between BeginDraw and EndDraw.
class CGraphPlain : public CWndDoubleBuffer
{
  public:
    // Fills the back buffer, draws the frame; the DC to draw on.
    CDC& BeginDraw();
    // Shows the back buffer.
    void EndDraw();
    // The client rectangle inside the frame.
    RECT InnerRect() const;

    void Layout(int, int) override {}
    void Draw(CDC*) override {}

    bool framed = true;
};
