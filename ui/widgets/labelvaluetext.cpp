/*
 * Measures the label and a reference value when they are set, and adds the stored widths up in
 * Draw to place label, value and unit on one line.
 */
#include "ui/widgets/labelvaluetext.h"

#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>

LabelValueText::LabelValueText() : labelFont_(&theme().fontGraph), valueFont_(&theme().fontGraph) {}

void LabelValueText::SetLabel(const CString& text)
{
    if (text == label_)
        return;
    label_ = text;
    labelWidth_ = label_.IsEmpty() ? 0 : static_cast<int>(MeasureText(labelFont_, label_).cx);
}

void LabelValueText::SetValueWidth(const CString& reference)
{
    valueWidth_ = static_cast<int>(MeasureText(valueFont_, reference).cx);
}

void LabelValueText::SetFonts(CFont* labelFont, CFont* valueFont)
{
    labelFont_ = labelFont ? labelFont : &theme().fontGraph;
    valueFont_ = valueFont ? valueFont : &theme().fontGraph;
    // SetLabel returns early for an equal text, so the label is emptied first to force a
    // measurement in the new font.
    const CString label = label_;
    label_.Empty();
    labelWidth_ = 0;
    SetLabel(label);
}

void LabelValueText::Draw(CDC* dc, int x, int y, const CString& value) const
{
    if (!dc)
        return;
    const UINT oldAlign = dc->SetTextAlign(TA_BOTTOM | TA_LEFT);
    CFont* oldFont = dc->SelectObject(labelFont_);
    dc->TextOut(x, y, label_.GetString(), label_.GetLength());
    dc->SelectObject(valueFont_);
    const int w =
        std::max(valueWidth_, static_cast<int>(dc->GetTextExtent(value.GetString(), value.GetLength()).cx));
    // With x 10, label 40, column 30 and a value 24 wide, the value runs from 56 to 80 and the
    // unit starts at 80.
    const int end = x + labelWidth_ + w;
    dc->SetTextAlign(TA_BOTTOM | TA_RIGHT);
    dc->TextOut(end, y, value.GetString(), value.GetLength());
    dc->SetTextAlign(TA_BOTTOM | TA_LEFT);
    dc->TextOut(end, y, unit_.GetString(), unit_.GetLength());
    dc->SelectObject(oldFont);
    dc->SetTextAlign(oldAlign);
}
