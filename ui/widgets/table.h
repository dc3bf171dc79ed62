#pragma once
// A grid of text cells that lays itself out and draws itself: the read-out
// tables that graphs draw over their plots.
//
// Cells are placed at a cursor, one column by one row or over a span, and
// the cursor moves on to the right of each placement; NewRow starts the
// next row at column 0. Layout asks every cell for its size: the right edge
// of column i is the largest of the edge before it and the first edge of
// every cell ending at column i plus that cell's width (rows the same with
// heights), so a spanning cell widens only its last column, and only when
// the columns it spans are too narrow.

#include <memory>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

namespace Tools
{

class TableCell
{
  public:
    virtual ~TableCell() = default;
    // Width and height in pixels.
    virtual CSize GetSize() = 0;
    virtual void Draw(CDC* dc, int left, int top, int right, int bottom) = 0;
};

// A spacer the size of a text in a font, its height scaled to `percent`.
class TableSpaceCell : public TableCell
{
  public:
    // The font is not owned.
    TableSpaceCell(const CString& text, CFont* font, int percent);
    CSize GetSize() override;
    void Draw(CDC*, int, int, int, int) override {}

  private:
    CString text_;
    CFont* font_;
    int percent_;
};

// A text drawn on a transparent background in a font and colour, placed in
// the cell's rectangle by a DrawText format.
class TableStrCell : public TableCell
{
  public:
    // The font is not owned.
    TableStrCell(const CString& text, CFont* font, UINT format, COLORREF colour);
    CSize GetSize() override;
    void Draw(CDC* dc, int left, int top, int right, int bottom) override;

  private:
    CString text_;
    CFont* font_;
    UINT format_;
    COLORREF colour_;
};

class Table
{
  public:
    virtual ~Table() = default;
    // (last column offset, last row offset) after Layout; 0 for a part
    // without offsets.
    virtual CSize GetSize();
    // Draws every cell into its rectangle, offset by (x, y).
    virtual void Draw(CDC* dc, int x, int y);

    // At the cursor, one column by one row.
    void Add(std::shared_ptr<TableCell> cell) { AddSpan(std::move(cell), 1, 1); }
    // At the cursor over the given columns and rows. A null cell only moves
    // the cursor and the counts.
    void AddSpan(std::shared_ptr<TableCell> cell, int columns, int rows);
    void NewRow();
    void Clear();
    bool IsEmpty() const { return cells_.empty(); }
    int GetRowCount() const { return rowCount_; }
    int GetColumnCount() const { return columnCount_; }
    void Layout();
    // Edges after Layout: entry i is the left (top) edge of column (row) i.
    const std::vector<int>& ColumnOffsets() const { return columnOffsets_; }
    const std::vector<int>& RowOffsets() const { return rowOffsets_; }

  private:
    struct Placement {
        int column, row, endColumn, endRow;
        std::shared_ptr<TableCell> cell;
    };

    std::vector<Placement> cells_;
    std::vector<int> columnOffsets_;
    std::vector<int> rowOffsets_;
    int columnCount_ = 0;
    int rowCount_ = 0;
    int column_ = 0;
    int row_ = 0;
};

} // namespace Tools
