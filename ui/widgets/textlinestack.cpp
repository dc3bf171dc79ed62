/*
 * Keeps a block of text lines: Resize makes them, Layout gives each its rectangle, and Draw uses
 * those rectangles, so Layout has to run again after Resize.
 */
#include "ui/widgets/textlinestack.h"

void TextLineStack::Resize(unsigned newCount)
{
    lines.reset();
    count = newCount;
    if (count)
        lines = std::make_unique<Line[]>(count);
}

void TextLineStack::Layout(const RECT& area, int lineHeight)
{
    if (count == 0)
        return;
    const int n = static_cast<int>(count);
    // For an area from 0 to 100 and three lines of 20, y is 50 - 30 = 20.
    const int y = (area.top + area.bottom) / 2 - (n * lineHeight) / 2;
    for (int i = 0; i < n; ++i)
        lines[static_cast<unsigned>(i)].rect =
            RECT{area.left, y + i * lineHeight, area.right, y + (i + 1) * lineHeight};
}

void TextLineStack::Draw(CDC& dc)
{
    for (unsigned i = 0; i < count; ++i)
        dc.DrawText(lines[i].text.str(), &lines[i].rect,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
