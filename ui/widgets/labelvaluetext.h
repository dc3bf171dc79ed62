#pragma once
// One labelled value line: the label, the number right-aligned in a value
// column and the unit right after it, on one baseline. The label and the
// value have their own fonts; the value column is at least as wide as a
// reference text ("999"), so numbers of that width line up, and a wider
// number pushes the unit to the right instead of running into it.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

class LabelValueText
{
  public:
    // Both fonts start as the theme's graph font.
    LabelValueText();

    void SetUnit(const CString& text) { unit_ = text; }
    // A new label is measured in the label font.
    void SetLabel(const CString& text);
    // The value column: at least the width of `reference` in the value font.
    void SetValueWidth(const CString& reference);
    // Fonts other than the default; the label is measured again.
    void SetFonts(CFont* labelFont, CFont* valueFont);
    // The label at (x, y), the value ending at x + label width + value
    // column, the unit after it; y is the bottom of the text. The device
    // context's text alignment is left as it was.
    void Draw(CDC* dc, int x, int y, const CString& value) const;

    const CString& Label() const { return label_; }
    const CString& Unit() const { return unit_; }
    int LabelWidth() const { return labelWidth_; }
    int ValueWidth() const { return valueWidth_; }

  private:
    CString label_, unit_;
    int labelWidth_ = 0;
    int valueWidth_ = 0;
    CFont* labelFont_;
    CFont* valueFont_;
};
