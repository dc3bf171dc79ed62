/*
 * Places text cells in a grid, works out the edges of its columns and rows from the cells' sizes,
 * and draws each cell into its rectangle. The placing calls move a cursor and record each cell's
 * first and end column and row; Layout turns these into the offset lists that GetSize and Draw
 * read. Layout therefore has to run after the cells are added and before drawing.
 */
#include "ui/widgets/table.h"

#include <algorithm>

#include "ui/widgets/textfit.h"

namespace Tools
{

TableSpaceCell::TableSpaceCell(const CString& text, CFont* font, int percent)
    : text_(text), font_(font), percent_(percent)
{
}

CSize TableSpaceCell::GetSize()
{
    CSize size = MeasureText(font_, text_);
    // Integer arithmetic: at 50 percent a text 15 pixels high gives 750 / 100 = 7.
    size.cy = percent_ * size.cy / 100;
    return size;
}

TableStrCell::TableStrCell(const CString& text, CFont* font, UINT format, COLORREF colour)
    : text_(text), font_(font), format_(format), colour_(colour)
{
}

CSize TableStrCell::GetSize()
{
    return MeasureText(font_, text_);
}

void TableStrCell::Draw(CDC* dc, int left, int top, int right, int bottom)
{
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(colour_);
    CFont* oldFont = font_ ? dc->SelectObject(font_) : nullptr;
    RECT rect{left, top, right, bottom};
    dc->DrawText(std::wstring(text_), &rect, format_);
    if (oldFont)
        dc->SelectObject(oldFont);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

// The range covers at least one column and one row, which Layout relies on. NewRow does not skip
// columns that a taller cell above still covers; a null cell moves the cursor past them.
void Table::AddSpan(std::shared_ptr<TableCell> cell, int columns, int rows)
{
    const int endColumn = column_ + std::max(columns, 1);
    const int endRow = row_ + std::max(rows, 1);
    if (cell)
        cells_.push_back({column_, row_, endColumn, endRow, std::move(cell)});
    columnCount_ = std::max(columnCount_, endColumn);
    rowCount_ = std::max(rowCount_, endRow);
    column_ = endColumn;
}

void Table::NewRow()
{
    ++row_;
    column_ = 0;
}

void Table::Clear()
{
    cells_.clear();
    columnOffsets_.clear();
    rowOffsets_.clear();
    columnCount_ = rowCount_ = column_ = row_ = 0;
}

void Table::Layout()
{
    std::vector<CSize> sizes;
    sizes.reserve(cells_.size());
    for (const Placement& p : cells_)
        sizes.push_back(p.cell->GetSize());
    // The edges along one direction: each the largest of the edge before it
    // and the first edge of every cell ending there plus the cell's extent.
    const auto edges = [&](std::vector<int>& out, int count, int Placement::*first, int Placement::*end,
                           LONG SIZE::*extent) {
        out.assign(static_cast<size_t>(count) + 1, 0);
        for (int i = 1; i <= count; ++i) {
            int edge = out[i - 1];
            // The first edge lies before i, so it is already final. With cells 30 and 20 wide in
            // columns 0 and 1 and one 70 wide across both, the last edge is max(30 + 20, 0 + 70) =
            // 70.
            for (size_t k = 0; k < cells_.size(); ++k)
                if (cells_[k].*end == i)
                    edge = std::max(edge, out[cells_[k].*first] + static_cast<int>(sizes[k].*extent));
            out[i] = edge;
        }
    };
    edges(columnOffsets_, columnCount_, &Placement::column, &Placement::endColumn, &SIZE::cx);
    edges(rowOffsets_, rowCount_, &Placement::row, &Placement::endRow, &SIZE::cy);
}

CSize Table::GetSize()
{
    return CSize(columnOffsets_.empty() ? 0 : columnOffsets_.back(),
                 rowOffsets_.empty() ? 0 : rowOffsets_.back());
}

void Table::Draw(CDC* dc, int x, int y)
{
    // Cells placed after the last Layout have no edges yet.
    const auto columns = static_cast<int>(columnOffsets_.size());
    const auto rows = static_cast<int>(rowOffsets_.size());
    for (const Placement& p : cells_) {
        // Each list holds one entry more than its count, so an end equal to the count is still a
        // valid index.
        if (p.endColumn >= columns || p.endRow >= rows)
            continue;
        p.cell->Draw(dc, x + columnOffsets_[p.column], y + rowOffsets_[p.row],
                     x + columnOffsets_[p.endColumn], y + rowOffsets_[p.endRow]);
    }
}

} // namespace Tools
