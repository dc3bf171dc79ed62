/*
 * Measures and draws rows of cells. Draw asks ColumnWidths for the widths on each call, so changes
 * to the rows or the DC's font take effect at the next drawing.
 */
#include "ui/widgets/texttable.h"

#include <algorithm>

std::vector<int> TextTable::ColumnWidths(CDC& dc) const
{
    const int unit = dc.GetTextExtent(L"M", 1).cx;
    size_t columns = 0;
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    std::vector<int> widths(columns, 0);
    for (size_t k = 0; k < columns; ++k) {
        if (k < minWidths.size())
            widths[k] = minWidths[k] * unit;
        for (const auto& row : rows)
            if (k < row.size() && !row[k].IsEmpty())
                widths[k] = std::max(
                    widths[k], static_cast<int>(dc.GetTextExtent(row[k].GetString(), row[k].GetLength()).cx));
    }
    return widths;
}

void TextTable::Draw(CDC& dc, const RECT& rect) const
{
    const int lineHeight = dc.GetTextExtent(L"M", 1).cy;
    const std::vector<int> widths = ColumnWidths(dc);
    int y = rect.top;
    for (const auto& row : rows) {
        int right = rect.right;
        // Cells are laid from the last to the first. With widths 30, 20 and 40 and a right edge of
        // 200 they span 160 to 200, 140 to 160 and 110 to 140.
        for (size_t k = row.size(); k-- > 0;) {
            RECT cell{right - widths[k], y, right, y + lineHeight};
            const UINT format = k < formats.size() ? static_cast<UINT>(formats[k]) : DT_LEFT;
            dc.DrawText(row[k].GetString(), row[k].GetLength(), &cell, format | DT_SINGLELINE);
            right -= widths[k];
        }
        y += lineHeight;
    }
}
