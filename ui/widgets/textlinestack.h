#pragma once
// A fixed number of one-line texts stacked one below the other, centred as a
// block on the vertical middle of a rectangle and drawn centred. The owner
// reads and writes the lines' texts directly.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

#include <memory>

class TextLineStack
{
  public:
    struct Line {
        RECT rect{0, 0, 0, 0};
        CString text;
    };

    // Drops every line and makes `count` new empty ones.
    void Resize(unsigned newCount);
    // Stacks the lines of `lineHeight` pixels round the middle of the area.
    void Layout(const RECT& area, int lineHeight);
    // Each text centred in its rectangle, in the DC's font and colours.
    void Draw(CDC& dc);

    unsigned count = 0;
    std::unique_ptr<Line[]> lines;
};
