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

class EmfPicture;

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
    // The step between `n` fixed positions around the circle: 360 / n.
    void SetPositionCount(int n) { positionStep_ = n > 0 ? 360.0 / n : 0.0; }
    double PositionStep() const { return positionStep_; }

    // `r` pixels from the centre at `theta` radians.
    POINT PolarToPoint(double r, double theta) const;
    // The point of a value (magnitude in value units).
    POINT ComplexToPoint(std::complex<double> z) const;
    // The same for a magnitude and an angle in degrees.
    POINT ValueToPoint(double magnitude, double angleDeg) const;
    // The rectangle of `text` (measured in the DC) centred half its diagonal
    // inside the circle of radius `r` at the angle; nothing is drawn.
    RECT LabelRectInside(CDC* dc, const CString& text, int r, double angleDeg) const;
    // The diagonal of "-360°" in the DC's font, rounded up: the room an
    // angle label takes whatever its direction.
    static int AngleLabelSize(CDC* dc);

    // The circle of radius `r` with the DC's pen and brush.
    void DrawCircle(CDC* dc, int r) const;
    // The arc of radius `r` from angle a1 to a2 the way the angles run
    // between them, with the DC's pen; nothing when its ends meet.
    void DrawArc(CDC* dc, int r, double a1, double a2) const;
    // A line across the circle of radius `r` at the angle, `h` pixels on
    // each side of it, with the DC's pen.
    void DrawRadialLine(CDC* dc, int r, double angleDeg, int h) const;
    // For each of `count` positions a pie of the circle of radius `r`, a
    // quarter of a step on each side of the position, with the DC's pen and
    // brush; sets the position step.
    void DrawPositionPies(CDC* dc, int r, int count);
    // The numbers of every `every`-th position (1-based, up to 350 degrees)
    // centred at radius `r`, each only where it meets no obstacle.
    void DrawPositionLabels(CDC* dc, int r, int every, const std::vector<RECT>& obstacles) const;
    // The picture in the square of `halfSize` around the point at `r` and
    // the angle, or an ellipse there with the DC's pen and brush when it
    // cannot be played; false for the ellipse.
    bool DrawPictureAt(CDC* dc, int r, double angleDeg, const EmfPicture* picture, int halfSize);
    // The same at fixed position `position` (1-based).
    bool DrawPictureAtPosition(CDC* dc, int r, int position, const EmfPicture* picture, int halfSize);
    // Where the last picture went.
    const RECT& LastRect() const { return lastRect_; }
    // The rectangles of the labels the layout with axes, the angle ticks
    // and the scale labels drew since the last layout: what a caller's own
    // labels keep clear of.
    const std::vector<RECT>& LabelRects() const { return labelRects_; }

    // Dashed rings, the solid outer circle, dashed diagonals and the axes.
    void DrawGrid(CDC* dc) const;
    // The values of the rings up the vertical axis, 0 at the centre, on a
    // white background, each beside an angle label DrawAngleTicks put in
    // its place; nothing for a maximum of 0.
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
    // "%d°" labels every `step` degrees centred at radius `r` in the DC's
    // font and background mode, each only where it meets no obstacle.
    void DrawAngleLabels(CDC* dc, int r, int step, const std::vector<RECT>& obstacles) const;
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
    // An arrow in the colour of the DC's pen pointing inwards to the circle
    // of radius `r` at the angle (degrees), its head half of `length` long;
    // the rectangle of a triangle with its tip there and its base `length`
    // further out, half as wide as long on each side (empty for no angle).
    RECT DrawInwardArrow(CDC* dc, int r, int length, double angleDeg) const;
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
    double angleOffset_ = 0.0;  // radians
    double positionStep_ = 0.0; // degrees
    RECT lastRect_{0, 0, 0, 0};
    // Where the diagram put its labels since the last layout (the axes',
    // the angle ticks', the scale's): the scale labels drawn after the
    // angle ticks keep clear of theirs.
    mutable std::vector<RECT> labelRects_;
};
