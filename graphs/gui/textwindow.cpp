/*
 * Draws the texts of small windows and fits them to the space they have. Storing a CString asks
 * for a redraw, and Draw then fills the background, adds the frame and shrinks or cuts the text. A
 * row passes its settings on to three such windows and measures their texts for the caller, who
 * places them. The plain surface leaves Draw empty and lends its back buffer to the owner between
 * two calls instead.
 */
#include "graphs/gui/textwindow.h"

#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

namespace
{

// Indexes of the font table: 10 and 12 points.
constexpr int kFont10pt = 2;
constexpr int kFont12pt = 4;

CBrush* background_brush(CBrush* own)
{
    return own != nullptr ? own : &theme().graph.backgroundBrush;
}

void draw_panel_frame(CDC& dc, CRgn& region)
{
    dc.FrameRgn(&region, &theme().graph.graphNotSelectedBrush, kPanelFrame, kPanelFrame);
}

RECT shrunk(RECT r, int by)
{
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
    return r;
}

} // namespace

// ------------------------------------------------------------ CGraphDisplay

CGraphDisplay::CGraphDisplay() : textColour(theme().graph.cursor), font(theme().normalFonts.Get(kFont12pt)) {}

void CGraphDisplay::SetText(const CString& newText)
{
    text = newText;
    Redraw();
}

void CGraphDisplay::SetText(const wchar_t* newText)
{
    text = newText != nullptr ? CString(newText) : CString();
}

void CGraphDisplay::SetTextIfChanged(const CString& newText)
{
    if (newText == text)
        return;
    SetText(newText);
}

int CGraphDisplay::GetHeightForLines(int n) const
{
    // Adds the margin twice because Draw takes it off at the top and the bottom: two lines of a
    // 15-pixel font need 2 * 15 + 2 * 6 = 42.
    return n * GetFontHeight(font) + 2 * kPanelMargin;
}

void CGraphDisplay::Layout(int, int)
{
    // The fit depends on the window size, so a new size needs a new drawing; Draw reads
    // clientRect, not the arguments.
    Redraw();
}

void CGraphDisplay::Draw(CDC* dc)
{
    dc->FillRect(&clientRect, background_brush(background));
    if (framed)
        draw_panel_frame(*dc, region);
    dc->SetTextColor(textColour);
    dc->SetBkMode(TRANSPARENT);
    RECT r = framed ? shrunk(clientRect, kPanelMargin) : clientRect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    CFont* previous = dc->SelectObject(font);
    CString shown = text;
    if (fitByFont) {
        const CSize size = MeasureText(dc, shown);
        if (size.cx > w || size.cy > h) {
            bool found = false;
            CFont* fitting = theme().normalFonts.FindFitting(dc, w, h, shown, &found);
            if (found)
                dc->SelectObject(fitting);
            else
                shown = L"-";
        }
    } else {
        const CSize size = FitTextToWidth(dc, shown, w, false);
        if (size.cx > w || size.cy > h) {
            // The first attempt may have cut the text, so the 10-point attempt starts again from
            // the whole one.
            shown = text;
            dc->SelectObject(theme().normalFonts.Get(kFont10pt));
            FitTextToWidth(dc, shown, w, false);
        }
    }
    dc->DrawText(shown, &r, drawFlags);
    dc->SelectObject(previous);
}

// ------------------------------------------------------------ ValueRow

void ValueRow::Create(CWnd* parent, const CString& nameText, const CString& unitText)
{
    const RECT none{0, 0, 0, 0};
    name.framed = value.framed = unit.framed = false;
    name.drawFlags = DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
    value.fitByFont = true;
    // On the row of its name and unit, ending where the unit begins.
    value.drawFlags = DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
    unit.drawFlags = DT_SINGLELINE | DT_VCENTER;
    name.Create(parent, none, static_cast<UINT>(-1));
    value.Create(parent, none, static_cast<UINT>(-1));
    unit.Create(parent, none, static_cast<UINT>(-1));
    name.SetText(nameText);
    // The leading blank keeps the unit apart from the value, which is right-aligned up to it;
    // UnitExtent counts it too.
    unit.SetText(L" " + unitText);
}

void ValueRow::SetColour(COLORREF colour)
{
    name.textColour = value.textColour = unit.textColour = colour;
}

void ValueRow::SetFont(CFont* font)
{
    name.font = value.font = unit.font = font;
}

void ValueRow::SetValue(const CString& valueText)
{
    // SetColour and SetFont only store, so the name and unit are redrawn here to take on such
    // changes together with the value.
    name.Redraw();
    unit.Redraw();
    value.SetText(valueText);
}

void ValueRow::SetValueIfChanged(const CString& valueText)
{
    value.SetTextIfChanged(valueText);
}

CSize ValueRow::NameExtent(CDC* dc) const
{
    // Measured in the font selected in dc, not in name.font, so the caller selects the right font
    // first.
    return dc->GetTextExtent(name.text);
}

CSize ValueRow::UnitExtent(CDC* dc) const
{
    return dc->GetTextExtent(unit.text);
}

CSize ValueRow::SampleExtent(CDC* dc, int n)
{
    // n = 3 measures "000."; a negative n counts as 0 and leaves just the point.
    return dc->GetTextExtent(std::wstring(static_cast<size_t>(std::max(n, 0)), L'0') + L".");
}

void ValueRow::Move(int x0, int x1, int x2, int x3, int top, int bottom)
{
    name.MoveWindow(x0, top, x1 - x0, bottom - top, FALSE);
    value.MoveWindow(x1, top, x2 - x1, bottom - top, FALSE);
    unit.MoveWindow(x2, top, x3 - x2, bottom - top, FALSE);
}

// ------------------------------------------------------------ CGraphPlain

CDC& CGraphPlain::BeginDraw()
{
    memDC.FillRect(&clientRect, &theme().graph.backgroundBrush);
    if (framed)
        draw_panel_frame(memDC, region);
    return memDC;
}

void CGraphPlain::EndDraw()
{
    InvalidateRect(nullptr, FALSE);
}

RECT CGraphPlain::InnerRect() const
{
    // Takes off only the 3 pixels of the frame, not the 6 of the text panels: a width of 100
    // leaves 94.
    return framed ? shrunk(clientRect, kPanelFrame) : clientRect;
}
