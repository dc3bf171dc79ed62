#pragma once
// The round diagram of the balancing pictures: a circle with rings, axes and
// angle labels on which vectors, weights and labels are drawn. It maps a
// magnitude and an angle to a point of the screen with a chosen direction of
// angle 0 and a chosen turning sense. Values of DBL_MAX (no value) are
// skipped.

#include <complex>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

class PolarDiagram
{
  public:
    // Area and plot = `area`; the plot shrunk by margin + inset on each
    // side; the scale radius 4/5 of the radius with `innerScale`.
    void Layout(const RECT& area, double maximum, int margin, int left, int right, int top, int bottom,
                bool innerScale);
    // The layout with the four axis labels outside the circle, the grid,
    // the labels and (for a positive maximum) the corner text.
    void LayoutWithAxes(CDC* dc, const RECT& area, double maximum, const CString& cornerText, bool use270);

    void SetAngleOffset(double degrees);
    void SetClockwise(bool clockwise) { clockwise_ = clockwise; }
    bool Clockwise() const { return clockwise_; }

    // `r` pixels from the centre at `theta` radians.
    POINT PolarToPoint(double r, double theta) const;
    // The point of a value (magnitude in value units).
    POINT ComplexToPoint(std::complex<double> z) const;
    // The same for a magnitude and an angle in degrees.
    POINT ValueToPoint(double magnitude, double angleDeg) const;

    // Dashed rings, the solid outer circle, dashed diagonals and the axes.
    void DrawGrid(CDC* dc) const;
    // The values of the rings up the vertical axis, 0 at the centre, on a
    // white background; nothing for a maximum of 0.
    void DrawScaleLabels(CDC* dc) const;
    // The text of scale label i for a step of a quarter of the maximum: three
    // significant digits for steps below 0.01, else the decimals the step
    // needs (at most four), trailing zeros cut.
    static CString ScaleLabelText(double step, int i);
    // Ticks every 10 degrees on the outer circle (longer every 30, none on
    // the axes) and "%d°" labels every 30 degrees inside it, on a white
    // background; above 180 degrees minus 360 unless the phase range is
    // 0..360.
    void DrawAngleTicks(CDC* dc) const;
    // The label of angle `c` (whole degrees, 0..359) as the angle labels show it.
    static CString AngleLabelText(int c);
    // A filled dot of diameter 10 at the value; nothing for no value.
    void DrawVectorDot(CDC* dc, double magnitude, double angleDeg, COLORREF colour) const;
    // Green dots of diameter 6 at the pairs of magnitude and angle (degrees;
    // up to the shorter list, pairs with no value skipped), drawn smoothed
    // on a clear layer of the area and laid over the picture at half
    // opacity over the area.
    void DrawPointCloud(CDC* dc, const std::vector<double>& magnitudes,
                        const std::vector<double>& angles) const;
    // A line from the centre to the value with an arrow head at the value.
    void DrawVectorArrow(CDC* dc, double magnitude, double angleDeg, COLORREF colour) const;
    // An arrow of `length` pixels pointing inwards to the circle of radius
    // `r` at the angle (degrees).
    void DrawInwardArrow(CDC* dc, int r, int length, double angleDeg, COLORREF colour) const;
    // A text centred on the point at `r` pixels and the angle (degrees).
    void DrawLabelAt(CDC* dc, const CString& text, int r, double angleDeg) const;
    void DrawTitle(CDC* dc, const CString& text) const;

    int CentreX() const { return cx_; }
    int CentreY() const { return cy_; }
    int Radius() const { return radius_; }
    int ScaleRadius() const { return scaleRadius_; }
    double Maximum() const { return maximum_; }
    double Scale() const { return scale_; }

  private:
    int RingCount() const { return radius_ > scaleRadius_ ? 5 : 4; }

    RECT area_{};
    RECT plot_{};
    int cx_ = 0, cy_ = 0;
    int labelMargin_ = 0;
    int scaleRadius_ = 0;
    int radius_ = 0;
    double maximum_ = 0.0;
    double scale_ = 0.0;
    bool clockwise_ = false;
    double angleOffset_ = 0.0; // radians
};
