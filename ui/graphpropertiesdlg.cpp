/*
 * Shows cursor positions and the cursor distance as X values while keeping them as data indexes.
 * Init copies the opener's values and remembers its axes and band tables by pointer; BuildRows
 * turns the indexes into text, and SetTextValue turns a typed text back into an index within the
 * data range. The opener collects the results through the getters, with cursorWriteBack_ telling
 * it whether the first cursor position counts. Typed text is not refused: what cannot be read
 * counts as 0 and is then limited like any other number.
 */
#include "ui/graphpropertiesdlg.h"

#include "core/base/helpers.h"
#include "core/buffer/databuffer.h"
#include "core/celltype/datacelltype.h"
#include "graphs/axis/axis.h"
#include "graphs/gui/graph.h"
#include "text/fixedformat.h"
#include "text/langtexts.h"

#include <algorithm>
#include <cmath>
#include <ios>

namespace
{

// The leading decimal number of a typed text; a text without one reads as 0.
double leading_number(const CString& text)
{
    try {
        return ParseDouble(text.str());
    } catch (const std::ios_base::failure&) {
        return 0.0;
    }
}

// The nearest integer, halves away from zero, saturated to the int range.
int nearest_index(double value)
{
    // NaN fails the comparison and ends up at INT32_MIN like minus infinity, which the clamp in
    // SetTextValue then turns into the first index.
    if (!std::isfinite(value))
        return value > 0 ? INT32_MAX : INT32_MIN;
    const double r = std::round(value);
    // The limits are tested before the cast, because converting a double outside the int range is
    // undefined in C++.
    if (r >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (r <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int>(r);
}

// An X value back to its index through the axis's value transform.
double index_of(const Axe& axis, double value)
{
    const Transform* t = axis.valueTransform();
    return t ? t->ApplyInverse(value) : value;
}

CString label_with_unit(const std::wstring& label, const CString& unit)
{
    CString s;
    s.Format(L"%s [%s]", label.c_str(), unit.GetString());
    return s;
}

} // namespace

void GraphPropertiesDlg::Init(k7700::DataBuffer* buffer, const GraphPropertiesInput& in)
{
    buffer_ = buffer;
    // The buffer's current type takes precedence over the type of its item. The fallback points
    // into the buffer itself, so the buffer has to outlive the use of descriptor_.
    descriptor_ = buffer ? (buffer->currentType ? buffer->currentType : &buffer->item.typeParam) : nullptr;
    channel_ = 0;
    if (descriptor_)
        descriptor_->GetChannelByIndex(0, channel_);

    trendDisplay_ = in.trendDisplay;
    maximumAllowed_ = in.maximumAllowed;
    statisticsAllowed_ = in.statisticsAllowed;
    runup_ = in.runup;

    if (buffer)
        params_ = buffer->item.options;

    cursorIndex_ = in.cursorIndex;
    dataFirst_ = in.dataFirst;
    dataLast_ = in.dataLast;
    deltaCount_ = std::max(in.deltaCount, 0);
    dataSpan_ = in.dataSpan;
    xUnitText_ = in.xUnitText;
    // Axes, band centres and band labels are kept as pointers, so the opener's objects must stay
    // alive while the dialog runs. A null table gets the count 0, which lets the later code test
    // the count alone.
    xAxis_ = in.xAxis;
    bandCentres_ = in.bandCentres;
    bandCentreCount_ = in.bandCentres ? in.bandCentreCount : 0;
    bandLabels_ = in.bandLabels;
    bandLabelCount_ = in.bandLabels ? in.bandLabelCount : 0;
    secondCursorIndex_ = in.secondCursorIndex;
    secondDataFirst_ = in.secondDataFirst;
    secondDataLast_ = in.secondDataLast;
    secondXUnitText_ = in.secondXUnitText;
    secondXAxis_ = in.secondXAxis;

    rangeResetPending_ = in.rangeResetPending;
    // With a range reset pending the cursor is not written back, unless the user types a position:
    // SetTextValue then sets the flag again.
    cursorWriteBack_ = !in.rangeResetPending;
}

int GraphPropertiesDlg::FindNearestIndex(const double* centres, int count, double value)
{
    if (centres == nullptr || count <= 0)
        return -1;
    const double* end = centres + count;
    // The binary search needs ascending centres and gives the first one not below value. With
    // centres 10, 20 and 40, the value 30 lies between 20 and 40 at equal distance and gives index
    // 1, while 31 gives index 2.
    const double* upper = std::lower_bound(centres, end, value);
    if (upper == centres)
        return 0;
    if (upper == end)
        return count - 1;
    const double* lower = upper - 1;
    // Between two centres the nearer one, the lower one on a tie.
    return static_cast<int>((value - *lower <= *upper - value ? lower : upper) - centres);
}

CString GraphPropertiesDlg::IndexText(const Axe& axis, double index)
{
    return FormatFixed4(CGraph::AxisValue(axis, index));
}

bool GraphPropertiesDlg::DeltaInUse() const
{
    // The spectrum cursor kinds sideband and delta, the other graphs'
    // cursor kinds periodic and delta, measure a distance.
    return params_.mode64 == 2 || params_.mode64 == 3 || params_.mode68 == 1 || params_.mode68 == 2;
}

void GraphPropertiesDlg::BuildRows()
{
    const std::wstring cursorLabel = lang::GraphPropertiesDlg::CursorPosition();
    if (bandLabelCount_ > 0) {
        // A cursor index outside the labels shows the first label instead of reading past the
        // table.
        const int i = cursorIndex_ >= 0 && cursorIndex_ < bandLabelCount_ ? cursorIndex_ : 0;
        AddRow(label_with_unit(cursorLabel, xUnitText_), bandLabels_[i], kRowCursor, &cursorIndex_,
               &cursorIndex_, 4);
    } else if (xAxis_) {
        AddRow(label_with_unit(cursorLabel, xUnitText_), IndexText(*xAxis_, cursorIndex_), kRowCursor,
               &cursorIndex_, &cursorIndex_, 4);
    }
    if (secondXAxis_)
        AddRow(label_with_unit(cursorLabel, secondXUnitText_), IndexText(*secondXAxis_, secondCursorIndex_),
               kRowSecondCursor, &secondCursorIndex_, &secondCursorIndex_, 4);
    if (xAxis_) {
        // Taking the difference of two axis values removes the axis offset: with 5.0 at index 0
        // and 5.5 at index 1, a count of 4 shows as 2.0. The first interval stands for all of
        // them.
        const double step = CGraph::AxisValue(*xAxis_, 1.0) - CGraph::AxisValue(*xAxis_, 0.0);
        AddRow(label_with_unit(lang::Graph::DeltaX(), xUnitText_), FormatFixed4(deltaCount_ * step),
               kRowDeltaX, &deltaCount_, &deltaCount_, 4, CString(), CString(), 0, DeltaInUse() ? 1 : 0);
    }
}

bool GraphPropertiesDlg::SetTextValue(const CString& text, int id)
{
    const double number = leading_number(text);
    switch (id) {
    case kRowCursor: {
        cursorWriteBack_ = 1;
        int index = 0;
        // Band centres take precedence over the axis. On an axis whose transform gives 0.5 per
        // index, a typed 12.3 becomes 24.6 and then index 25.
        if (bandCentreCount_ > 0)
            index = FindNearestIndex(bandCentres_, bandCentreCount_, number);
        else if (xAxis_)
            index = nearest_index(index_of(*xAxis_, number));
        else
            return true;
        // The inner max keeps the bounds in order for an empty range: with first 0 and last -1 the
        // result is 0, whereas std::clamp with crossed bounds is undefined.
        cursorIndex_ = std::clamp(index, dataFirst_, std::max(dataFirst_, dataLast_));
        return true;
    }
    case kRowSecondCursor:
        if (secondXAxis_) {
            const int index = nearest_index(index_of(*secondXAxis_, number));
            secondCursorIndex_ =
                std::clamp(index, secondDataFirst_, std::max(secondDataFirst_, secondDataLast_));
        }
        return true;
    case kRowDeltaX:
        if (xAxis_) {
            // Signs are dropped on both sides, so a falling axis or a typed minus gives the same
            // distance: -3 with a step of 0.5 makes 6.
            const double step = std::fabs(CGraph::AxisValue(*xAxis_, 1.0) - CGraph::AxisValue(*xAxis_, 0.0));
            // A step that cannot divide leaves the smallest distance.
            const int count = step > 0.0 ? nearest_index(std::fabs(number) / step) : 1;
            // The lower bound is applied last, so the distance is at least 1 even when dataSpan_
            // is 0.
            deltaCount_ = std::max(1, std::min(count, dataSpan_));
        }
        return true;
    default:
        return true;
    }
}
