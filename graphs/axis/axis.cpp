/*
 * Maps measured values to axis coordinates and on to pixels, and keeps a zoom window on the full
 * range. A changed setting leads to Reset, which shows the full range again, or to Update, which
 * carries the window along; both discard the transforms and rebuild them. BuildTransforms has to
 * run before BuildPixelTransforms, which builds on its value transform and the window. The window
 * is held in axis coordinates: values after the base transform, or levels on a decibel scale.
 * Label layouts are reused until the transforms are cleared, and their texts go to the live
 * AxisLog objects.
 */
#include "graphs/axis/axis.h"
#include "graphs/axis/axislog.h"

#include "graphs/axis/rangeclamp.h"

#include <cmath>
#include <cstdlib>

#include "core/base/clampround.h"
#include "core/base/undef.h"
#include "graphs/axis/ticks.h"
#include "graphs/axis/valuescreator.h"
#include "text/numberformat.h"

using k7700::is_undef;

namespace
{

// A range end beyond the float range, or NaN, is not taken.
bool IsUsableEnd(double x)
{
    // The comparison is false for NaN, so NaN needs no test of its own.
    return std::fabs(x) < static_cast<double>(FLT_MAX);
}

} // namespace

Axe::Axe()
{
    // Conversions such as ValueToPixel use the transform pointers without a null check, so the
    // transforms must exist from construction on.
    Update();
}

Axe::~Axe()
{
    // The logs key their entries by this address, which a later axis could reuse.
    axis_log_forget(this);
    ClearTransforms();
}

template <typename T> T* Axe::Own(std::unique_ptr<T> transform)
{
    // The raw pointer stays good while the vector grows, since only the owning pointer moves; it
    // ends with transforms_.clear().
    T* raw = transform.get();
    transforms_.push_back(std::move(transform));
    return raw;
}

// ------------------------------------------------------------------ setters

void Axe::SetScale(int kind, bool valuesInDecibel)
{
    // Values that are already levels must not pass through a second logarithm, so a decibel scale
    // becomes a linear one and decibelData_ keeps the fact for the range and the label style.
    if (valuesInDecibel) {
        decibelData_ = kind == kScaleDecibel;
        if (kind == kScaleDecibel)
            kind = kScaleLinear;
    } else {
        decibelData_ = false;
    }
    if (kind == scale_)
        return;
    scale_ = kind;
    Reset();
}

void Axe::SetRangeMode(int mode)
{
    // As in the other setters, an unchanged value returns early; otherwise Reset would throw away
    // the user's zoom for nothing.
    if (mode == rangeMode_)
        return;
    rangeMode_ = mode;
    Reset();
}

void Axe::SetNiceRange(bool on)
{
    if (on == niceRange_)
        return;
    niceRange_ = on;
    Reset();
}

void Axe::SetRoundFixedMax(bool on)
{
    if (on == roundFixedMax_)
        return;
    roundFixedMax_ = on;
    Reset();
}

void Axe::SetAnchorZero(bool on)
{
    if (on == anchorZero_)
        return;
    anchorZero_ = on;
    Reset();
}

void Axe::SetZoomable(bool on)
{
    if (on == zoomable_)
        return;
    zoomable_ = on;
    Reset();
}

void Axe::SetPhase(bool on)
{
    if (on == phase_)
        return;
    phase_ = on;
    Reset();
}

void Axe::SetDecibelSpan(double span)
{
    if (span == decibelSpan_)
        return;
    decibelSpan_ = span;
    Reset();
}

void Axe::SetReference(double value)
{
    if (value == reference_)
        return;
    reference_ = value;
    Reset();
}

void Axe::SetMaxValue(double value)
{
    if (value == maxValue_)
        return;
    maxValue_ = value;
    Reset();
}

void Axe::SetScaleFactor(double factor)
{
    if (factor == scaleFactor_)
        return;
    scaleFactor_ = factor;
    // Update instead of Reset: the new factor moves the full range, and a zoomed window is carried
    // along with it.
    Update();
}

void Axe::SetScaleOffset(double offset)
{
    if (offset == scaleOffset_)
        return;
    scaleOffset_ = offset;
    Update();
}

void Axe::SetZoomOut(double factor)
{
    if (factor == zoomOut_)
        return;
    zoomOut_ = factor;
    Update();
}

void Axe::SetPixels(int start, int end)
{
    if (start == pixelStart_ && end == pixelEnd_)
        return;
    pixelStart_ = start;
    pixelEnd_ = end;
    Update();
}

void Axe::SetPixelShift(int shift)
{
    if (shift == pixelShift_)
        return;
    pixelShift_ = shift;
    Update();
}

// ------------------------------------------------------------------- ranges

void Axe::SetFixedRange(double lo, double hi)
{
    if (!IsUsableEnd(lo) || !IsUsableEnd(hi))
        return;
    // Added before the comparison, because fixedMax_ already contains the offset from the earlier
    // call.
    hi += fixedMaxOffset_;
    if (lo == fixedMin_ && hi == fixedMax_)
        return;
    // A range of no width cannot be spread over pixels. With no maximum offset, 0 to 0 becomes -1
    // to 1, and 200 to 200 becomes 198 to 202.
    if (lo == hi) {
        if (hi == 0) {
            lo = -1;
            hi = 1;
        } else {
            const double margin = std::fabs(hi) / 100;
            lo -= margin;
            hi += margin;
        }
    }
    fixedMin_ = lo;
    fixedMax_ = hi;
    // In the other modes the new ends are just stored; they take effect when the mode changes to
    // fixed.
    if (rangeMode_ == kRangeFixed)
        Update();
}

void Axe::SetCurrentRange(double curMin, double curMax, double accMin, double accMax)
{
    if (!is_undef(accMin))
        dataMin_ = accMin;
    if (!is_undef(accMax))
        dataMax_ = accMax;
    if (!IsUsableEnd(curMin) || !IsUsableEnd(curMax))
        return;
    if (curMin != currentMin_ || curMax != currentMax_) {
        currentMin_ = curMin;
        currentMax_ = curMax;
        // The accumulated range is widened here too, so it covers the current range even if the
        // caller gave no accumulated ends.
        if (curMin < dataMin_)
            dataMin_ = curMin;
        if (curMax > dataMax_)
            dataMax_ = curMax;
        if (rangeMode_ == kRangeAccumulated || rangeMode_ == kRangeCurrent)
            Update();
    }
    // With relative levels the current maximum is the reference. This stands outside the change
    // test above, so a reference set differently in between is corrected even if the range is the
    // same.
    if (relativeDecibel_ && reference_ != curMax) {
        reference_ = curMax;
        Reset();
    }
}

void Axe::ResetDataRange()
{
    // The ends are reversed extremes, so the next changed range in SetCurrentRange replaces both
    // by comparison.
    dataMin_ = DBL_MAX;
    dataMax_ = -DBL_MAX;
}

void Axe::SetIndexRange(int first, int last)
{
    // The fields are set directly, not through their setters, so that the transforms are rebuilt
    // once, by the Reset at the end.
    scaleFactor_ = 1.0;
    scaleOffset_ = 0.0;
    rangeMode_ = kRangeFixed;
    scale_ = kScaleLinear;
    phase_ = false;
    pixelShift_ = 1;
    // Each index takes a cell one unit wide, so the higher end lies one past its index: 0 to 9
    // gives the range 0 to 10, and 9 to 0 gives 10 down to 0. Equal indices take the second
    // branch, so 5 and 5 give 6 down to 5.
    if (first < last) {
        fixedMin_ = first;
        fixedMax_ = static_cast<double>(last) + 1;
    } else {
        fixedMin_ = static_cast<double>(first) + 1;
        fixedMax_ = last;
    }
    Reset();
}

double Axe::GetReference() const
{
    // The base transform ends with the unit factor, and an absolute reference has it divided out
    // again. A relative reference is a measured maximum and keeps the factor, so that it matches
    // the values it is compared with. BuildTransforms calls this after setting baseTransform_,
    // since the result depends on it.
    double r = baseTransform_ != nullptr ? baseTransform_->ApplyForward(reference_) : reference_;
    if (!relativeDecibel_)
        r /= unitFactor_;
    return r;
}

CString Axe::ReferenceText() const
{
    CString text = displayUnitText_;
    text += L" / ";
    text += FormatNumber(GetReference(), 3, true, true, true, false);
    return text;
}

// --------------------------------------------------------------- transforms

void Axe::ClearTransforms()
{
    // These pointers refer to objects owned by transforms_ and would dangle after the clear. The
    // labels go too, because they were laid out for the old mapping.
    baseTransform_ = nullptr;
    decibelTransform_ = nullptr;
    valueTransform_ = nullptr;
    axisToPixel_ = nullptr;
    valueToPixel_ = nullptr;
    transforms_.clear();
    labels_.Invalidate();
}

void Axe::BuildTransforms()
{
    // A value runs through scale and offset, phase fold, squaring and unit
    // factor, in that order.
    Transform* chain = nullptr;
    // Each new transform takes the chain so far as its inner step, so the one made last is applied
    // last. Steps that would change nothing are left out.
    if (scaleFactor_ != 1.0 || scaleOffset_ != 0.0)
        chain = Own(std::make_unique<TransformLin2>(scaleFactor_, scaleOffset_));
    if (phase_)
        chain = Own(std::make_unique<TransformPhase>(chain));
    if (square_)
        chain = Own(std::make_unique<TransformSqr>(chain));
    if (unitFactor_ != 1.0)
        chain = Own(std::make_unique<TransformLin1>(unitFactor_, 0.0, chain));
    // An empty chain gets an identity, so later code can use baseTransform_ without a null check.
    baseTransform_ = chain != nullptr ? chain : Own(std::make_unique<TransformIdentity>());

    // Squared values are powers, which take 10 instead of 20 per decade: with reference 1, a value
    // of 10 squares to 100, and both ways give 20 dB.
    const double decibelFactor = square_ ? 10.0 : 20.0;
    const double ref = GetReference();
    // This one starts from values that have already passed the base transform, as AdjustRange
    // needs; the one below for the decibel scale starts from the raw value.
    decibelTransform_ = Own(std::make_unique<TransformLog1>(decibelFactor, ref));
    if (scale_ == kScaleDecibel)
        valueTransform_ = Own(std::make_unique<TransformLog1>(decibelFactor, ref, baseTransform_));
    else
        valueTransform_ = baseTransform_;

    double lo;
    double hi;
    if (rangeMode_ == kRangeAccumulated) {
        // As long as nothing has been accumulated, the current range serves instead.
        if (is_undef(dataMin_)) {
            lo = currentMin_;
            hi = currentMax_;
        } else {
            lo = dataMin_;
            hi = dataMax_;
        }
    } else if (rangeMode_ == kRangeCurrent) {
        lo = currentMin_;
        hi = currentMax_;
    } else {
        lo = fixedMin_;
        hi = fixedMax_;
    }
    // The ends pass the same base chain as the values but not the logarithm; on a decibel scale
    // AdjustRange turns them into levels.
    lo = baseTransform_->ApplyForward(lo);
    hi = baseTransform_->ApplyForward(hi);
    AdjustRange(lo, hi);
    fullMin_ = lo;
    fullMax_ = hi;
}

void Axe::AdjustRange(double& lo, double& hi) const
{
    // A negative factor turns the ends round. The swap is tied to that case so that a range given
    // in reverse, as by SetIndexRange, keeps its direction.
    if (lo > hi && scaleFactor_ < 0)
        std::swap(lo, hi);

    const bool nice = rangeMode_ != kRangeFixed && niceRange_;
    // The values are levels already, so the bottom is found by subtraction: an unrounded top of -3
    // with a span of 60 starts at -63. A span of zero or less counts as 40.
    if (decibelData_) {
        if (nice)
            hi = RoundLevelUp(hi, static_cast<int>(decibelSpan_));
        lo = decibelSpan_ > 0 ? hi - decibelSpan_ : hi - 40;
        return;
    }

    if (scale_ == kScaleLog || scale_ == kScaleDecibel) {
        // A top at or below zero has no level: the reference stands in.
        if (!(hi > 0))
            hi = reference_;
        double level = decibelTransform_->Forward(hi);
        // Rounding works on the level for both scales. A log axis has values as its coordinates,
        // so the rounded level is converted back there.
        if (nice) {
            level = RoundLevelUp(level, static_cast<int>(decibelSpan_));
            if (scale_ == kScaleLog)
                hi = decibelTransform_->Inverse(level);
        }
        double lowLevel;
        if (decibelSpan_ > 0) {
            lowLevel = level - decibelSpan_;
            if (scale_ == kScaleLog)
                lo = decibelTransform_->Inverse(lowLevel);
        } else {
            if (lo <= 0) {
                // Decades down from 1 until below the top; a top at or
                // below zero has no decade under it and ends at 0.
                lo = baseTransform_->ApplyForward(1.0);
                // A top of 0.05 with a start of 1 goes over 0.1 to 0.01 and stops there, the first
                // decade below the top.
                while (lo >= hi && lo > 0)
                    lo /= 10;
            }
            lowLevel = decibelTransform_->Forward(lo);
        }
        // A decibel axis has levels as its coordinates, so both ends are replaced; on a log axis
        // lo and hi already hold values.
        if (scale_ == kScaleDecibel) {
            lo = lowLevel;
            hi = level;
        }
        return;
    }

    if (rangeMode_ == kRangeFixed) {
        if (roundFixedMax_)
            hi = RoundMaxUp(hi);
    } else if (niceRange_) {
        // The offset is taken out for anchoring and rounding and added back afterwards, so the
        // zero anchor ends up at the offset and not at axis zero.
        lo -= scaleOffset_;
        hi -= scaleOffset_;
        // One end is pinned to zero when the range lies on one side of it, else the range is made
        // symmetric: 2 to 5 becomes 0 to 5, and -3 to 5 becomes -5 to 5.
        if (anchorZero_) {
            if (lo >= 0) {
                lo = 0;
            } else if (hi <= 0) {
                hi = 0;
            } else {
                const double m = std::max(std::fabs(lo), std::fabs(hi));
                lo = -m;
                hi = m;
            }
        }
        NiceRange(lo, hi);
        // The limit comes after the rounding, which may have pushed the top above it. It is
        // compared without the offset.
        if (hi > maxValue_)
            hi = maxValue_;
        lo += scaleOffset_;
        hi += scaleOffset_;
    }
    if (zoomOut_ != 1.0) {
        // The range is stretched about its middle: 0 to 10 with a factor of 1.5 becomes -2.5 to
        // 12.5.
        const double middle = (lo + hi) / 2;
        const double half = std::fabs(hi - lo) * zoomOut_ / 2;
        lo = middle - half;
        hi = middle + half;
    }
}

void Axe::BuildPixelTransforms(double lo, double hi)
{
    const double p0 = pixelStart_ + pixelShift_;
    const double p1 = pixelEnd_ + pixelShift_;
    if (scale_ == kScaleLog) {
        const double decibelFactor = square_ ? 10.0 : 20.0;
        const double ref = GetReference();
        // The line to pixels is laid through levels, so equal ratios take equal distances: with 1
        // to 1000 on pixels 0 to 300, the value 10 falls on 100. Two chains share that line, one
        // starting from axis coordinates and one from raw values.
        TransformLog1* level = Own(std::make_unique<TransformLog1>(decibelFactor, ref));
        TransformLog1* levelOfValue =
            Own(std::make_unique<TransformLog1>(decibelFactor, ref, valueTransform_));
        const TransformLin3 line = TransformLin3::Through(level->Forward(lo), p0, level->Forward(hi), p1);
        axisToPixel_ = Own(std::make_unique<TransformLin3>(line.a, line.b, level));
        valueToPixel_ = Own(std::make_unique<TransformLin3>(line.a, line.b, levelOfValue));
        return;
    }
    // The window's ends fall on the two end pixels: 0 to 10 on pixels 100 to 300 puts 4 at 180.
    const TransformLin3 line = TransformLin3::Through(lo, p0, hi, p1);
    axisToPixel_ = Own(std::make_unique<TransformLin3>(line.a, line.b));
    valueToPixel_ = Own(std::make_unique<TransformLin3>(line.a, line.b, valueTransform_));
}

void Axe::Reset()
{
    ClearTransforms();
    BuildTransforms();
    windowMin_ = fullMin_;
    windowMax_ = fullMax_;
    BuildPixelTransforms(windowMin_, windowMax_);
}

void Axe::Update()
{
    ClearTransforms();
    // Kept now because BuildTransforms overwrites the full range, and the window can be carried
    // over only by comparing old and new.
    const double oldMin = fullMin_;
    const double oldMax = fullMax_;
    // A window showing the full range keeps showing it after the rebuild, taken over exactly and
    // free of rounding from the carry below.
    if (windowMin_ == fullMin_ && windowMax_ == fullMax_) {
        BuildTransforms();
        windowMin_ = fullMin_;
        windowMax_ = fullMax_;
    } else {
        BuildTransforms();
        // An unchanged full range leaves the window as it is. If 0 to 10 becomes 0 to 100, a
        // window of 2 to 4 becomes 20 to 40.
        if (fullMin_ != oldMin || fullMax_ != oldMax) {
            // The window keeps its place relative to the full range.
            const TransformLin3 carry = TransformLin3::Through(oldMin, fullMin_, oldMax, fullMax_);
            windowMin_ = carry.a * windowMin_ + carry.b;
            windowMax_ = carry.a * windowMax_ + carry.b;
        }
    }
    BuildPixelTransforms(windowMin_, windowMax_);
}

// ------------------------------------------------------------------- window

void Axe::Clamp(double& lo, double& hi) const
{
    ClampKeepingWidth(lo, hi, fullMin_, fullMax_);
}

void Axe::SetWindow(double lo, double hi)
{
    windowMin_ = lo;
    windowMax_ = hi;
    Clamp(windowMin_, windowMax_);
    Update();
}

void Axe::MoveDown()
{
    if (!(windowMin_ > fullMin_))
        return;
    // One step is a fifth of the visible width: a window of 20 to 30 moves to 18 to 28, unless the
    // full range ends sooner.
    const double shift = (windowMax_ - windowMin_) / 5;
    windowMin_ -= shift;
    windowMax_ -= shift;
    Clamp(windowMin_, windowMax_);
    Update();
}

void Axe::MoveUp()
{
    if (!(windowMax_ < fullMax_))
        return;
    const double shift = (windowMax_ - windowMin_) / 5;
    windowMin_ += shift;
    windowMax_ += shift;
    Clamp(windowMin_, windowMax_);
    Update();
}

double Axe::ZoomAnchor() const
{
    // Zooming normally goes around the middle. On a linear scale, an end at zero that is both the
    // full range's and the window's is held instead, so the baseline stays in view; on the other
    // scales the bottom is held while the window touches it.
    const double middle = (windowMin_ + windowMax_) / 2;
    if (scale_ == kScaleLinear) {
        if (fullMin_ == 0 && windowMin_ == 0)
            return windowMin_;
        if (fullMax_ == 0 && windowMax_ == 0)
            return windowMax_;
        return middle;
    }
    return windowMin_ == fullMin_ ? windowMin_ : middle;
}

bool Axe::WindowInsideFull() const
{
    return windowMin_ > fullMin_ || windowMax_ < fullMax_;
}

void Axe::ZoomAround(double anchor, double half, bool undoWhenStuck)
{
    double lo = anchor - half;
    double hi = anchor + half;
    Clamp(lo, hi);
    // The trial repeats what ZoomOut would do around the same anchor: the full new width on each
    // side, then the clamp. If that gives the same window again, zooming out could not undo this
    // step, so it is dropped before the window changes.
    if (undoWhenStuck) {
        const double width = hi - lo;
        double testLo = anchor - width;
        double testHi = anchor + width;
        Clamp(testLo, testHi);
        if (testLo == lo && testHi == hi)
            return;
    }
    windowMin_ = lo;
    windowMax_ = hi;
    Update();
}

void Axe::ZoomIn()
{
    if (!PixelsValid())
        return;
    const double anchor = ZoomAnchor();
    // A quarter of the width on each side halves the window: 40 to 60 around 50 becomes 45 to 55.
    ZoomAround(anchor, (windowMax_ - windowMin_) / 4, true);
}

void Axe::ZoomOut()
{
    if (!zoomable_ || !WindowInsideFull())
        return;
    const double anchor = ZoomAnchor();
    // The whole width on each side doubles the window, and the clamp keeps it on the full range.
    ZoomAround(anchor, windowMax_ - windowMin_, false);
}

void Axe::ZoomInAt(double value)
{
    // Zero and negative values have no logarithm, so on a log or decibel scale they fall back to
    // the usual anchor, as an undefined value does.
    if (is_undef(value) || (scale_ != kScaleLinear && value <= 0)) {
        ZoomIn();
        return;
    }
    if (!PixelsValid())
        return;
    const double anchor = valueTransform_->ApplyForward(value);
    // The value is the centre of the new window before the clamp; it does not keep its former
    // pixel.
    ZoomAround(anchor, (windowMax_ - windowMin_) / 4, true);
}

void Axe::ZoomOutAt(double value)
{
    if (is_undef(value) || (scale_ != kScaleLinear && value <= 0)) {
        ZoomOut();
        return;
    }
    if (!zoomable_ || !WindowInsideFull())
        return;
    const double anchor = valueTransform_->ApplyForward(value);
    ZoomAround(anchor, windowMax_ - windowMin_, false);
}

void Axe::ScrollToValue(double value)
{
    if (is_undef(value))
        return;
    if (scale_ != kScaleLinear && value <= 0) {
        Update();
        return;
    }
    const double c = valueTransform_->ApplyForward(value);
    // A value in view leaves the window alone; otherwise the window is centred on it at the same
    // width, so 0 to 10 with a value of 30 becomes 25 to 35, then clamped.
    if (c < windowMin_ || c > windowMax_) {
        const double w = windowMax_ - windowMin_;
        windowMin_ = c - w / 2;
        windowMax_ = c + w / 2;
    }
    Clamp(windowMin_, windowMax_);
    Update();
}

void Axe::BeginDrag()
{
    // DragPixels adds its shift to this saved window and not to the current one, so this must be
    // called once before the drag, with fromPixel staying the drag's start.
    savedWindowMin_ = windowMin_;
    savedWindowMax_ = windowMax_;
}

void Axe::DragPixels(int fromPixel, int toPixel)
{
    if (feedback_ == nullptr)
        return;
    // Both pixels are inverted with the same mapping. On a linear scale their difference depends
    // on the window's width and not on its position, so it stays right while the window moves.
    const double shift = axisToPixel_->ApplyInverse(fromPixel) - axisToPixel_->ApplyInverse(toPixel);
    feedback_->SetAxisWindow(this, savedWindowMin_ + shift, savedWindowMax_ + shift);
}

void Axe::WheelZoom(int pixel, double factor)
{
    // The negated comparison also turns away NaN, and a factor of 0 would divide by zero below.
    if (feedback_ == nullptr || !(factor > 0))
        return;
    // The ends as drawn: in a waterfall slice's plane the axis is shifted,
    // and the value under the pointer must stay where it is.
    const double lowPixel = pixel - (pixel - (pixelShift_ + pixelStart_)) / factor;
    // With the axis on pixels 0 to 400, the pointer at 100 and a factor of 2, the part from 50 to
    // 250 becomes the new window, and the pointer still lies a quarter of the way along.
    const double highPixel = pixel + ((pixelShift_ + pixelEnd_) - pixel) / factor;
    feedback_->SetAxisWindow(this, axisToPixel_->ApplyInverse(lowPixel),
                             axisToPixel_->ApplyInverse(highPixel));
}

bool Axe::PixelsValid() const
{
    if (!zoomable_)
        return false;
    // The full range takes more pixels the narrower the window is: 500 pixels zoomed 200 times
    // span 100000. Once an end passes that limit, further zooming in is refused, which keeps pixel
    // positions within a workable range.
    const int a = ClampRound(axisToPixel_->ApplyForward(fullMin_));
    const int b = ClampRound(axisToPixel_->ApplyForward(fullMax_));
    return a >= -100000 && a <= 100000 && b >= -100000 && b <= 100000;
}

// ------------------------------------------------------------------- labels

void Axe::DrawLabels(TextMeasurer& dc)
{
    LayOutLabels(dc);
    LogLabels();
}

void Axe::LayOutLabels(TextMeasurer& dc)
{
    // A creator replaces the built-in layouts and is asked anew on each call, without the
    // IsUnchanged test.
    if (AxeValuesCreator* creator = labels_.GetCreator()) {
        labels_.list = creator->CreateLabels(dc, *this, windowMin_, windowMax_);
        labels_.mode = kLabelsByCreator;
        return;
    }
    if (scale_ == kScaleDecibel) {
        // The test here compares pixels, window and label mode. Other changes, such as a new
        // scale, reach the stored labels through ClearTransforms, which invalidates them.
        if (!labels_.IsUnchanged(pixelStart_, pixelEnd_, windowMin_, windowMax_, kLabelsLinear))
            labels_.DrawLinear(dc, pixelStart_, pixelEnd_, windowMin_, windowMax_, kStyleDecibel);
    } else if (scale_ == kScaleLog) {
        if (!labels_.IsUnchanged(pixelStart_, pixelEnd_, windowMin_, windowMax_, kLabelsLog))
            labels_.DrawLog(dc, pixelStart_, pixelEnd_, windowMin_, windowMax_, *axisToPixel_);
    } else if (labelStyle_ == kStyleOrders) {
        if (!labels_.IsUnchanged(pixelStart_, pixelEnd_, windowMin_, windowMax_, kLabelsOrders))
            labels_.DrawOrders(dc, pixelStart_, pixelEnd_, windowMin_, windowMax_);
    } else {
        if (!labels_.IsUnchanged(pixelStart_, pixelEnd_, windowMin_, windowMax_, kLabelsLinear))
            labels_.DrawLinear(dc, pixelStart_, pixelEnd_, windowMin_, windowMax_,
                               decibelData_ ? kStyleDecibel : labelStyle_);
    }
}

void Axe::DrawDateLabels(TextMeasurer& dc, const sys::FILETIME& baseTime)
{
    if (!labels_.IsUnchanged(pixelStart_, pixelEnd_, windowMin_, windowMax_, kLabelsDates))
        labels_.DrawDates(dc, pixelStart_, pixelEnd_, windowMin_, windowMax_, baseTime);
    LogLabels();
}

void Axe::DrawSecondLabels(TextMeasurer& dc)
{
    if (!labels_.IsUnchanged(pixelStart_, pixelEnd_, windowMin_, windowMax_, kLabelsSeconds))
        labels_.DrawSeconds(dc, pixelStart_, pixelEnd_, windowMin_, windowMax_);
    LogLabels();
}

void Axe::LogLabels() const
{
    // Checked first so that the label texts are not copied when no log is there to take them.
    if (!axis_log_live())
        return;
    std::vector<std::wstring> texts;
    texts.reserve(labels_.list.size());
    for (const AxeLabel& label : labels_.list)
        texts.push_back(label.text.str());
    axis_log_laid_out(this, pixelStart_, pixelEnd_, texts);
}

// -------------------------------------------------------------- conversions

int Axe::ValueToPixel(double value) const
{
    return valueToPixel_->ApplyForwardRounded(value);
}

double Axe::ValueFromAxis(double coordinate) const
{
    return valueTransform_->ApplyInverse(coordinate);
}

// ------------------------------------------------------------------ the log

namespace
{

std::vector<AxisLog*>& live_axis_logs()
{
    // Created on first use, so an AxisLog that is itself a static object finds the list ready. The
    // list holds plain addresses and owns none of the logs.
    static std::vector<AxisLog*> logs;
    return logs;
}

} // namespace

AxisLog::AxisLog()
{
    live_axis_logs().push_back(this);
}

AxisLog::~AxisLog()
{
    std::erase(live_axis_logs(), this);
}

bool axis_log_live()
{
    return !live_axis_logs().empty();
}

void axis_log_laid_out(const Axe* axis, int pixelStart, int pixelEnd, const std::vector<std::wstring>& labels)
{
    // Length and direction are stored apart: pixels 300 to 100 give a length of 200 and a reversed
    // flag of true. The entry replaces the axis's earlier one, so a log shows the latest layout.
    for (AxisLog* log : live_axis_logs())
        log->axes[axis] = LaidOutAxis{std::abs(pixelEnd - pixelStart), pixelStart > pixelEnd, labels};
}

void axis_log_forget(const Axe* axis)
{
    // Erasing an axis that was never laid out does nothing, so the destructor can call this
    // without a check.
    for (AxisLog* log : live_axis_logs())
        log->axes.erase(axis);
}
