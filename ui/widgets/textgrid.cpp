/*
 * Holds a grid of texts with a width for each column and draws it as a framed table against the
 * right edge of a rectangle. Create sets the size and font and has to come before the cells and
 * widths are filled, since it discards both. The cells lie row after row in one list, and Draw
 * shows as many rows from the top as the height allows.
 */
#include "ui/widgets/textgrid.h"

#include <algorithm>
#include <numeric>

void TextGrid::Create(int rows, int columns, CFont* font)
{
    Clear();
    allocatedRows_ = rows_ = std::max(rows, 0);
    columns_ = std::max(columns, 0);
    font_ = font;
    cells_.assign(static_cast<size_t>(allocatedRows_) * static_cast<size_t>(columns_), CString());
    columnWidths_.assign(static_cast<size_t>(columns_), 40);
}

void TextGrid::SetRowCount(int rows)
{
    rows = std::max(rows, 0);
    if (rows > allocatedRows_) {
        allocatedRows_ = rows;
        // Growing past the allocated rows empties all the cells, so they have to be filled again.
        // Shrinking only hides rows; their texts are back when the count rises within the
        // allocation. Column widths stay in both cases.
        cells_.assign(static_cast<size_t>(allocatedRows_) * static_cast<size_t>(columns_), CString());
    }
    rows_ = rows;
}

void TextGrid::SetAllColumnWidths(int width)
{
    std::fill(columnWidths_.begin(), columnWidths_.end(), width);
}

void TextGrid::SetColumnWidth(int column, int width)
{
    if (column >= 0 && column < columns_)
        columnWidths_[static_cast<size_t>(column)] = width;
}

int TextGrid::ColumnWidth(int column) const
{
    return column >= 0 && column < columns_ ? columnWidths_[static_cast<size_t>(column)] : 0;
}

int TextGrid::TotalWidth() const
{
    return std::accumulate(columnWidths_.begin(), columnWidths_.end(), 0);
}

const CString& TextGrid::Cell(int row, int column) const
{
    // The result is a reference, so the text returned for an index out of range has to outlive the
    // call.
    static const CString empty;
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return empty;
    return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

void TextGrid::SetCell(const CString& text, int row, int column, bool fitWidth)
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return;
    cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)] = text;
    if (!fitWidth)
        return;
    CDC screen;
    screen.CreateScreenDC();
    if (font_)
        screen.SelectObject(font_);
    const int width = static_cast<int>(screen.GetTextExtent(text.str()).cx) + 5;
    int& current = columnWidths_[static_cast<size_t>(column)];
    // Fitting only widens a column: a text 60 pixels wide turns the initial 40 into 65, and a
    // later one of 30 leaves it there.
    current = std::max(current, width);
}

int TextGrid::Draw(CDC& dc, const RECT& rect)
{
    frame_ = rect;
    CFont* oldFont = font_ ? dc.SelectObject(font_) : nullptr;
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    TEXTMETRIC tm{};
    rowHeight_ = dc.GetTextMetrics(&tm) ? tm.tmHeight : 0;
    // The right edge stays and the left one follows from the column widths, so a wide grid can
    // start left of the given rectangle.
    frame_.left = frame_.right - TotalWidth();

    int shown = rows_;
    const int height = rect.bottom - rect.top;
    // Only whole rows count: 10 rows of 16 pixels in a height of 100 give 100 / 16 = 6.
    if (rowHeight_ > 0 && rowHeight_ * rows_ > height)
        shown = std::max(height, 0) / rowHeight_;
    if (rowHeight_ <= 0)
        shown = 0;
    // With fewer than two rows neither frame nor text is drawn. Otherwise the frame's bottom is
    // pulled to the last row shown.
    if (shown >= 2) {
        frame_.bottom = frame_.top + rowHeight_ * shown;
        dc.Rectangle(&frame_);
        for (int r = 0; r < shown; ++r) {
            RECT cell{frame_.left, frame_.top + r * rowHeight_, frame_.left,
                      frame_.top + (r + 1) * rowHeight_};
            for (int c = 0; c < columns_; ++c) {
                cell.right = cell.left + columnWidths_[static_cast<size_t>(c)];
                RECT textRect = cell;
                dc.DrawText(Cell(r, c).str(), &textRect, DT_CENTER | DT_VCENTER | DT_NOPREFIX);
                cell.left = cell.right;
            }
        }
    }
    dc.SetBkMode(oldMode);
    if (oldFont)
        dc.SelectObject(oldFont);
    return shown;
}

void TextGrid::Clear()
{
    cells_.clear();
    columnWidths_.clear();
    allocatedRows_ = rows_ = columns_ = 0;
}
