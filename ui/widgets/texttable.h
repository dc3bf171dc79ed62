#pragma once
// A few rows of short texts drawn as a small table: each column as wide as
// its widest text (and at least its minimum in widths of "M"), the columns
// stacked from the right edge of the rectangle leftwards, one line per row.
// Drawn with the DC's current font and colours; rows are never clipped at
// the rectangle's bottom.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

#include <vector>

class TextTable
{
  public:
    std::vector<std::vector<CString>> rows;
    // Horizontal alignment per column as DrawText takes it: DT_LEFT,
    // DT_CENTER or DT_RIGHT.
    std::vector<int> formats;
    // Minimum column widths in widths of "M".
    std::vector<int> minWidths;

    void SetFormats(int first, int second, int third) { formats = {first, second, third}; }
    void SetMinWidths(int first, int second, int third) { minWidths = {first, second, third}; }
    void AddRow(const CString& first, const CString& second, const CString& third)
    {
        rows.push_back({first, second, third});
    }

    // The column widths in the DC's font.
    std::vector<int> ColumnWidths(CDC& dc) const;
    void Draw(CDC& dc, const RECT& rect) const;
};
