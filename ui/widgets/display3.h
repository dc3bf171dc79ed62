#pragma once
// One row of a form: a label, an editable value and a unit in square
// brackets. Rows are stacked by their owner and grouped into columns: all
// rows of a column share one width for label plus value, so that the values
// end and the units begin at the same x; a column starts right of the widest
// unit of the column to its left. A text that no longer fits lays its column
// out again, making the column's fonts smaller step by step when needed.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/mydisplay.h"
#include "ui/widgets/mystaticdisplay.h"

#include <cstdint>
#include <vector>

class Display3Column;

class Display3
{
  public:
    Display3() = default;
    virtual ~Display3();
    Display3(const Display3&) = delete;
    Display3& operator=(const Display3&) = delete;

    // Creates the three windows with zero size and joins `column` (none when
    // null). The unit is drawn in the theme's graph font.
    void Create(Display3Column* column, CWnd* parent, CFont* valueFont, CFont* labelFont, COLORREF colour,
                CBrush* focused, CBrush* background, const CString& label);

    // The row over [left, right) from `top` down; the next row's top.
    int PlaceBelow(int left, int right, int top, int height);
    // The row over [left, right) ending at `bottom`; the previous row's bottom.
    int PlaceAbove(int left, int right, int bottom, int height);
    int GetLeft() const { return rect_.left; }
    int GetRight() const { return rect_.right; }
    int GetTop() const { return rect_.top; }
    int GetBottom() const { return rect_.bottom; }
    const RECT& Rect() const { return rect_; }

    // Each relays out the column when the new text no longer fits its window.
    void SetLabel(const CString& text);
    void SetValueText(const CString& text);
    // Shown as "[unit]"; an empty unit stays empty.
    void SetUnit(const CString& unit);
    void Set(const CString& label, const CString& value, const CString& unit);
    void Clear();

    // Without a background label and unit are transparent; the value uses it
    // focused and unfocused.
    void SetColours(COLORREF colour, CBrush* background);
    void Enable(bool enable);
    void Show(int showCommand);
    // The value gets at least the width of six digits.
    void SetWideValue(bool wide) { wideValue_ = wide ? 1 : 0; }

    // "label value unit", the label without its trailing colons on request.
    CString GetFullText(bool stripColon) const;
    CString GetLabelText(bool stripColon) const;

    // The width the value's text needs in the value's font.
    int ValueWidthNeeded() const;
    // Moves the three windows for a common label-plus-value width.
    void LayOut(int width);
    // Moves the row's left edge to x (label and value zero wide, the unit
    // over the whole row).
    void MoveLeftTo(int x);

    MyStaticDisplay& Label() { return label_; }
    MyDisplay& Value() { return value_; }
    MyStaticDisplay& Unit() { return unit_; }
    Display3Column* Column() const { return column_; }

  private:
    void Place(const RECT& rect);
    void Relayout();
    bool LabelTooNarrow() const;
    bool ValueTooNarrow() const;
    bool UnitTooNarrow() const;

    MyStaticDisplay label_;
    MyDisplay value_;
    MyStaticDisplay unit_;
    Display3Column* column_ = nullptr;
    RECT rect_{0, 0, 0, 0};
    uint8_t wideValue_ = 1;
};

class Display3Column
{
  public:
    Display3Column() = default;

    // Rows that decide the common width and take part in font shrinking.
    std::vector<Display3*> rows;
    // Rows laid out with the common width but not measured.
    std::vector<Display3*> alignedRows;
    // Into the theme's normal-weight font table; only ever decreases.
    int32_t fontIndex = 29;
    // The common width of label plus value in pixels.
    int32_t width = 0;

    void SetLeftNeighbours(std::vector<Display3*> neighbours) { leftNeighbours_ = std::move(neighbours); }
    void SetNext(Display3Column* next) { next_ = next; }
    Display3Column* Next() const { return next_; }

    void Fit();
    // Fit on this column and every column after it along the chain.
    void FitChain();

  private:
    std::vector<Display3*> leftNeighbours_;
    Display3Column* next_ = nullptr;
};
