#pragma once
// How the axis arithmetic measures label texts without knowing a window: the
// drawing side implements this over its device context (the extent of a text
// in the font selected for the axis); tests use a fixed-width measurer.

#include "platform/sys/cstring.h"

struct TextExtent {
    int cx = 0; // width in pixels
    int cy = 0; // height in pixels
};

class TextMeasurer
{
  public:
    virtual ~TextMeasurer() = default;
    // The extent of one line of text in the current font.
    virtual TextExtent Measure(const CString& text) = 0;
};
