/*
 * Builds a form row from three child windows and keeps the rows of a column aligned. Placing a row
 * records its rectangle but leaves label and value zero wide; their real positions come from the
 * column's Fit, which measures the rows, lowers the font if needed and hands one common width to
 * each row's LayOut. The text setters start this path themselves when a new text overflows its
 * window, and then refit the columns further along the chain.
 */
#include "ui/widgets/display3.h"

#include "platform/gui/ctrlstyles.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/wndutils.h"

#include <algorithm>

namespace
{

int text_width(CFont* font, const CString& text)
{
    return text.IsEmpty() ? 0 : MeasureText(font, text).cx;
}

CString strip_colons(CString text)
{
    int end = text.GetLength();
    while (end > 0 && text[end - 1] == L':')
        --end;
    return text.Left(end);
}

} // namespace

Display3::~Display3()
{
    label_.DestroyWindow();
    value_.DestroyWindow();
    unit_.DestroyWindow();
}

void Display3::Create(Display3Column* column, CWnd* parent, CFont* valueFont, CFont* labelFont,
                      COLORREF colour, CBrush* focused, CBrush* background, const CString& label)
{
    label_.Setup(nullptr, parent, labelFont, colour, background, 0, 0, 0, 0, SS_LEFTNOWORDWRAP, true);
    label_.SetText(label);
    value_.Setup(parent, valueFont, colour, focused, background, ES_RIGHT, 0, 0, 0, 0, 0, false, true);
    unit_.Setup(nullptr, parent, &theme().fontGraph, colour, background, 0, 0, 0, 0, SS_LEFTNOWORDWRAP, true);
    column_ = column;
    // The column keeps a plain pointer, so the row must outlive any later Fit of that column.
    if (column_)
        column_->rows.push_back(this);
}

void Display3::Place(const RECT& rect)
{
    rect_ = rect;
    const int height = rect.bottom - rect.top;
    // At zero width a label or value that receives a new text counts as too narrow, so the first
    // such setter after placing triggers a layout.
    label_.MoveWindow(rect.left, rect.top, 0, height);
    value_.MoveWindow(rect.left, rect.top, 0, height);
    unit_.MoveWindow(rect.left, rect.top, rect.right - rect.left, height);
}

int Display3::PlaceBelow(int left, int right, int top, int height)
{
    Place(RECT{left, top, right, top + height});
    return top + height;
}

int Display3::PlaceAbove(int left, int right, int bottom, int height)
{
    Place(RECT{left, bottom - height, right, bottom});
    return bottom - height;
}

// The right edge stays. This undoes the last LayOut, which the caller has to repeat afterwards, as
// Fit does.
void Display3::MoveLeftTo(int x)
{
    RECT r = rect_;
    r.left = x;
    Place(r);
}

int Display3::ValueWidthNeeded() const
{
    CFont* font = value_.GetFont();
    const int digit = text_width(font, L"8");
    // One digit is kept as reserve. With digits 8 pixels wide, "123" needs 24 + 8 = 32, which the
    // wide setting raises to 48.
    int width = text_width(font, GetWindowTextOf(&value_)) + digit;
    if (wideValue_ && width < 6 * digit)
        width = 6 * digit;
    return width;
}

// Label and value share a top taken from the value's font; the unit is centred by its own. With
// left 10, a label of 40 and width 100, the value spans 50 to 110 and the unit starts at 110.
void Display3::LayOut(int width)
{
    const RECT& r = rect_;
    const int middle = r.top + (r.bottom - r.top) / 2;
    const int valueTop = middle - GetFontHeight(value_.GetFont()) / 2;
    const int unitTop = middle - GetFontHeight(unit_.GetFont()) / 2;
    const int labelWidth = text_width(label_.GetFont(), label_.text);
    label_.MoveWindow(r.left, valueTop, labelWidth, r.bottom - valueTop);
    value_.MoveWindow(r.left + labelWidth, valueTop, width - labelWidth, r.bottom - valueTop);
    unit_.MoveWindow(r.left + width, unitTop, text_width(unit_.GetFont(), unit_.text), r.bottom - unitTop);
}

bool Display3::LabelTooNarrow() const
{
    return GetClientWidth(&label_) < text_width(label_.GetFont(), label_.text);
}

bool Display3::ValueTooNarrow() const
{
    return GetClientWidth(&value_) < ValueWidthNeeded();
}

bool Display3::UnitTooNarrow() const
{
    return GetClientWidth(&unit_) < text_width(unit_.GetFont(), unit_.text);
}

void Display3::Relayout()
{
    if (column_ == nullptr)
        return;
    column_->Fit();
    if (column_->Next())
        column_->Next()->FitChain();
}

void Display3::SetLabel(const CString& text)
{
    if (text == label_.text)
        return;
    label_.SetText(text);
    if (LabelTooNarrow())
        Relayout();
}

void Display3::SetValueText(const CString& text)
{
    // Compared with the window's text, not with a stored copy, because the user may have edited
    // it.
    if (text == CString(GetWindowTextOf(&value_)))
        return;
    value_.SetTextSelect(text);
    if (ValueTooNarrow())
        Relayout();
}

void Display3::SetUnit(const CString& unit)
{
    CString shown;
    if (!unit.IsEmpty())
        shown.Format(L"[%s]", unit.GetString());
    unit_.SetText(shown);
    if (UnitTooNarrow())
        Relayout();
}

// The texts are written before the single Relayout, so changing several of them costs one fit, not
// three.
void Display3::Set(const CString& label, const CString& value, const CString& unit)
{
    bool grown = false;
    if (label != label_.text) {
        label_.SetText(label);
        grown = LabelTooNarrow();
    }
    if (value != CString(GetWindowTextOf(&value_))) {
        value_.SetTextSelect(value);
        grown = grown || ValueTooNarrow();
    }
    CString shown;
    if (!unit.IsEmpty())
        shown.Format(L"[%s]", unit.GetString());
    unit_.SetText(shown);
    grown = grown || UnitTooNarrow();
    if (grown)
        Relayout();
}

void Display3::Clear()
{
    label_.SetText(L"");
    value_.SetTextSelect(L"");
    unit_.SetText(L"");
}

void Display3::SetColours(COLORREF colour, CBrush* background)
{
    for (MyStaticDisplay* part : {&label_, &unit_}) {
        part->textColor = colour;
        part->background = background;
        part->transparent = background == nullptr ? 1 : 0;
        part->Invalidate();
    }
    value_.textColour = colour;
    value_.focusedBackground = background;
    value_.normalBackground = background;
    value_.Invalidate();
}

void Display3::Enable(bool enable)
{
    label_.EnableWindow(enable);
    value_.EnableWindow(enable);
    unit_.EnableWindow(enable);
}

void Display3::Show(int showCommand)
{
    label_.ShowWindow(showCommand);
    value_.ShowWindow(showCommand);
    unit_.ShowWindow(showCommand);
}

CString Display3::GetLabelText(bool stripColon) const
{
    return stripColon ? strip_colons(label_.text) : label_.text;
}

CString Display3::GetFullText(bool stripColon) const
{
    CString text;
    text.Format(L"%s %s %s", GetLabelText(stripColon).GetString(),
                CString(GetWindowTextOf(&value_)).GetString(), unit_.text.GetString());
    return text;
}

void Display3Column::Fit()
{
    if (rows.empty())
        return;
    // The neighbours must have been fitted already: until then their unit windows span the whole
    // row and would push this column to that row's end.
    if (!leftNeighbours_.empty()) {
        int x = 0;
        for (Display3* row : leftNeighbours_)
            x = std::max(x, GetNormalRight(&row->Unit()));
        for (auto* list : {&rows, &alignedRows})
            for (Display3* row : *list)
                if (row->GetLeft() != x)
                    row->MoveLeftTo(x);
    }
    // Each pass tests the current fonts and, on failure, sets the next lower table entry in labels
    // and values; units keep theirs. The fonts given to Create are tested first, so from index 29
    // the first table entry used is 28. At index 0 the loop stops even if a row still does not
    // fit.
    for (;;) {
        bool fits = true;
        width = 0;
        for (Display3* row : rows) {
            if (GetClientHeight(&row->Value()) < GetFontHeight(row->Value().GetFont())) {
                fits = false;
                break;
            }
            width = std::max(width,
                             text_width(row->Label().GetFont(), row->Label().text) + row->ValueWidthNeeded());
        }
        // Checked in a second round because each unit starts at the common width, which is known
        // only after the rows are measured.
        if (fits)
            for (Display3* row : rows)
                if (row->GetRight() - row->GetLeft() <
                    width + text_width(row->Unit().GetFont(), row->Unit().text))
                    fits = false;
        if (fits || fontIndex == 0)
            break;
        --fontIndex;
        CFont* font = theme().normalFonts.Get(fontIndex);
        for (Display3* row : rows) {
            row->Label().SetFont(font, TRUE);
            row->Value().font = font;
            row->Value().SetFont(font, TRUE);
        }
    }
    for (auto* list : {&rows, &alignedRows})
        for (Display3* row : *list)
            row->LayOut(width);
}

// The order matters, as each Fit may read unit edges set by the one before. The chain has to end
// in null; a ring would never finish.
void Display3Column::FitChain()
{
    for (Display3Column* column = this; column != nullptr; column = column->Next())
        column->Fit();
}
