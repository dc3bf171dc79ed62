#pragma once
// A small table of texts (rows x columns) that a graph fills with read-out
// values and draws into its window: a frame around the table and every
// cell's text centred in its column. The table hangs from the right edge of
// the rectangle it is drawn into and shows as many rows as fit there.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

#include <cstdint>
#include <vector>

class TextGrid
{
  public:
    TextGrid() = default;

    // Empty cells, every column 40 pixels wide.
    void Create(int rows, int columns, CFont* font);
    // More rows than allocated: all cells empty; otherwise the remaining
    // rows keep their texts.
    void SetRowCount(int rows);
    void SetAllColumnWidths(int width);
    void SetColumnWidth(int column, int width);
    // Ignored outside the table. With fitWidth the column widens to the
    // text's width in the grid's font + 5 pixels (it never shrinks here).
    void SetCell(const CString& text, int row, int column, bool fitWidth);
    // The rows drawn: none when fewer than 2 fit into the rectangle.
    int Draw(CDC& dc, const RECT& rect);
    void Clear();

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int ColumnWidth(int column) const;
    int TotalWidth() const;
    const CString& Cell(int row, int column) const;
    // Where the grid was last drawn and its row height then.
    const RECT& Frame() const { return frame_; }
    int RowHeight() const { return rowHeight_; }

    // Set and cleared by the owner: the cells must be filled again.
    bool dirty = true;

  private:
    int allocatedRows_ = 0;
    int rows_ = 0;
    int columns_ = 0;
    std::vector<int32_t> columnWidths_;
    int rowHeight_ = 0;
    std::vector<CString> cells_;
    RECT frame_{};
    CFont* font_ = nullptr; // not owned
};
