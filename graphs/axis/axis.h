#pragma once
// One axis of a graph: the range of the values shown on it, the visible
// window (the zoomed part of that range), the chain of transforms from a
// measured value to an axis coordinate and from an axis coordinate to a
// pixel, its unit texts and its label list.
//
// An axis coordinate is the value after the value transform: on a linear or
// logarithmic axis the measured value in the display unit, on a decibel
// axis the level in dB. The window, the full range and the label values are
// axis coordinates.
//
// Every change of a setting goes through Reset (window back to the full
// range) or Update (the window kept where it is relative to the full range),
// so the transforms and pixel mappings always match the fields; after every
// zoom and move the window lies inside the full range.

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/filetimes.h"
#include "core/base/units.h"
#include "dsp/valuetransform.h"
#include "graphs/axis/axislabels.h"
#include "graphs/axis/textmeasurer.h"
#include "platform/sys/cstring.h"

class Axe;
struct AxisMeasurement;
struct AxisDisplayParams;

// Receives the windows that a drag or a wheel turn proposes for an axis and
// decides what they mean for the graph (linked axes, the line window, a
// trend's time window).
class AxeFeedbackI
{
  public:
    virtual ~AxeFeedbackI() = default;
    virtual void SetAxisWindow(Axe* axis, double low, double high) = 0;
};

enum AxeScale : int { kScaleLinear = 0, kScaleLog = 1, kScaleDecibel = 2 };
enum AxeRangeMode : int { kRangeAccumulated = 0, kRangeCurrent = 1, kRangeFixed = 2 };

class Axe
{
  public:
    Axe();
    ~Axe();
    Axe(const Axe&) = delete;
    Axe& operator=(const Axe&) = delete;

    // ---- settings (each does nothing when the value is unchanged)
    // kind 0 linear, 1 logarithmic, 2 decibel. With valuesInDecibel the
    // values are levels already: kind 2 then means a linear scale under the
    // decibel range rules.
    void SetScale(int kind, bool valuesInDecibel);
    void SetRangeMode(int mode);
    void SetNiceRange(bool on);
    void SetRoundFixedMax(bool on);
    void SetAnchorZero(bool on);
    void SetZoomable(bool on);
    void SetPhase(bool on);
    void SetDecibelSpan(double span);
    void SetReference(double value);
    void SetMaxValue(double value);
    void SetScaleFactor(double factor);
    void SetScaleOffset(double offset);
    void SetZoomOut(double factor);
    void SetPixels(int start, int end);
    void SetPixelShift(int shift);
    void SetLabelStyle(int style) { labelStyle_ = style; }
    void SetFixedMaxOffset(double offset) { fixedMaxOffset_ = offset; }
    void SetFeedback(AxeFeedbackI* feedback) { feedback_ = feedback; }

    // ---- ranges
    // Ignored when an end is not below FLT_MAX in magnitude (or is NaN).
    // fixedMaxOffset is added to hi; an empty range is widened.
    void SetFixedRange(double lo, double hi);
    // The current data range, and (when not the no-value mark) replacements
    // for the accumulated range.
    void SetCurrentRange(double curMin, double curMax, double accMin = DBL_MAX, double accMax = DBL_MAX);
    void ResetDataRange();
    // A fixed linear range of record indices first .. last + 1.
    void SetIndexRange(int first, int last);

    // The decibel reference in axis units (without the detection factor
    // unless the reference follows the current maximum).
    double GetReference() const;
    // The display unit, " / " and the reference with 3 significant digits.
    CString ReferenceText() const;

    // ---- window
    void SetWindow(double lo, double hi);
    void MoveDown();
    void MoveUp();
    void ZoomIn();
    void ZoomOut();
    void ZoomInAt(double value);
    void ZoomOutAt(double value);
    void ScrollToValue(double value);
    void BeginDrag();
    void DragPixels(int fromPixel, int toPixel);
    void WheelZoom(int pixel, double factor);
    // Zoomable, and the full range maps onto finite pixels.
    bool PixelsValid() const;

    // ---- labels
    void DrawLabels(TextMeasurer& dc);
    void DrawDateLabels(TextMeasurer& dc, const sys::FILETIME& baseTime);
    void DrawSecondLabels(TextMeasurer& dc);

    // ---- conversions
    int ValueToPixel(double value) const;
    double ValueFromAxis(double coordinate) const;

    // ---- settings from a measurement (graphs/axis/axissettings.h)
    void ApplyDisplaySettings(AxisMeasurement descriptor, AxisDisplayParams params);
    void ApplyTrendSettings(AxisMeasurement descriptor, AxisDisplayParams params);
    void ApplyPlainSettings(AxisMeasurement descriptor, AxisDisplayParams params);

    // ---- reading
    const Transform* baseTransform() const { return baseTransform_; }
    const TransformLog1* decibelTransform() const { return decibelTransform_; }
    const Transform* valueTransform() const { return valueTransform_; }
    const TransformLin3* axisToPixel() const { return axisToPixel_; }
    const TransformLin3* valueToPixel() const { return valueToPixel_; }
    AxeLabels& labels() { return labels_; }
    const AxeLabels& labels() const { return labels_; }
    AxeFeedbackI* feedback() const { return feedback_; }

    double maxValue() const { return maxValue_; }
    int scale() const { return scale_; }
    int rangeMode() const { return rangeMode_; }
    int labelStyle() const { return labelStyle_; }
    bool niceRange() const { return niceRange_; }
    bool roundFixedMax() const { return roundFixedMax_; }
    bool anchorZero() const { return anchorZero_; }
    bool zoomable() const { return zoomable_; }
    bool phase() const { return phase_; }
    bool square() const { return square_; }
    bool relativeDecibel() const { return relativeDecibel_; }
    bool decibelData() const { return decibelData_; }
    double scaleFactor() const { return scaleFactor_; }
    double scaleOffset() const { return scaleOffset_; }
    int integrations() const { return integrations_; }
    double zoomOut() const { return zoomOut_; }
    double reference() const { return reference_; }
    double decibelSpan() const { return decibelSpan_; }
    double unitFactor() const { return unitFactor_; }
    double densityFactor() const { return densityFactor_; }
    int pixelShift() const { return pixelShift_; }
    int pixelStart() const { return pixelStart_; }
    int pixelEnd() const { return pixelEnd_; }
    double currentMin() const { return currentMin_; }
    double currentMax() const { return currentMax_; }
    double dataMin() const { return dataMin_; }
    double dataMax() const { return dataMax_; }
    double fixedMin() const { return fixedMin_; }
    double fixedMax() const { return fixedMax_; }
    double windowMin() const { return windowMin_; }
    double windowMax() const { return windowMax_; }
    double fullMin() const { return fullMin_; }
    double fullMax() const { return fullMax_; }
    double fixedMaxOffset() const { return fixedMaxOffset_; }
    const k7700::Unit& measuredUnit() const { return measuredUnit_; }
    const k7700::Unit& displayUnit() const { return displayUnit_; }
    const CString& measuredUnitText() const { return measuredUnitText_; }
    const CString& displayUnitText() const { return displayUnitText_; }
    const CString& titleText() const { return titleText_; }

  private:
    void LayOutLabels(TextMeasurer& dc);
    // Hands the labels just laid out to a live axis log (tests).
    void LogLabels() const;
    void Reset();
    void Update();
    void ClearTransforms();
    void BuildTransforms();
    void BuildPixelTransforms(double lo, double hi);
    void AdjustRange(double& lo, double& hi) const;
    // The window clamped into the full range, keeping its width where it can.
    void Clamp(double& lo, double& hi) const;
    double ZoomAnchor() const;
    // The window anchor +- half, clamped; with undoWhenStuck the zoom is
    // dropped when doubling it again would not change it.
    void ZoomAround(double anchor, double half, bool undoWhenStuck);
    bool WindowInsideFull() const;
    template <typename T> T* Own(std::unique_ptr<T> transform);

    double maxValue_ = DBL_MAX;
    AxeFeedbackI* feedback_ = nullptr; // not owned
    int scale_ = kScaleLinear;
    int rangeMode_ = kRangeFixed;
    int labelStyle_ = kStylePlain;
    bool niceRange_ = true;
    bool roundFixedMax_ = false;
    bool anchorZero_ = true;
    bool zoomable_ = true;
    bool phase_ = false;
    bool square_ = false;
    bool relativeDecibel_ = false;
    bool decibelData_ = false;
    double scaleFactor_ = 1.0;
    double scaleOffset_ = 0.0;
    int integrations_ = 0;
    double zoomOut_ = 1.0;
    double reference_ = 1.0;   // in measured units
    double decibelSpan_ = 0.0; // 0: 40 dB
    double unitFactor_ = 1.0;
    double densityFactor_ = 1.0;
    int pixelShift_ = 0;
    int pixelStart_ = 0;
    int pixelEnd_ = 1;
    double currentMin_ = 0.0;
    double currentMax_ = 0.9;
    double dataMin_ = DBL_MAX;
    double dataMax_ = -DBL_MAX;
    double fixedMin_ = 0.0;
    double fixedMax_ = 0.9;
    double windowMin_ = 0.0;
    double windowMax_ = 0.9;
    double fullMin_ = 0.0;
    double fullMax_ = 0.9;
    double savedWindowMin_ = 0.0;
    double savedWindowMax_ = 0.9;
    double fixedMaxOffset_ = 0.0;

    // Point into transforms_, which owns every transform built for the axis.
    Transform* baseTransform_ = nullptr;
    TransformLog1* decibelTransform_ = nullptr;
    Transform* valueTransform_ = nullptr;
    TransformLin3* axisToPixel_ = nullptr;
    TransformLin3* valueToPixel_ = nullptr;
    std::vector<std::unique_ptr<Transform>> transforms_;

    k7700::Unit measuredUnit_;
    k7700::Unit displayUnit_;
    CString measuredUnitText_;
    CString displayUnitText_;
    CString titleText_;
    AxeLabels labels_;
};
