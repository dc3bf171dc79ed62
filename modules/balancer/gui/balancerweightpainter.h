#pragma once
// The correction-weight picture of one plane: the rotor's outer and inner
// rings with angle labels, the weight symbols at their angles, the rotation
// arrows, the trial weight's position with its legend and, for a single
// weight, the arc to measure from the 0 mark. Angle 0 points up; angles run
// with the rotation or against it as the project counts them.

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/polardiagram.h"

class EmfPicture;

class BalancerWeightPainter
{
  public:
    // Rotation kinds: 0 and 1 the two senses (0 turns clockwise on the
    // screen when angles are counted with the rotation), 2 not known.
    static constexpr int kRotationUnknown = 2;

    // The weight pictures ("mass.emf", the trial weight's "mass-t.emf")
    // come from the balancer picture folder, or from `pictureFolder`.
    BalancerWeightPainter();
    explicit BalancerWeightPainter(std::wstring pictureFolder);
    ~BalancerWeightPainter();
    BalancerWeightPainter(const BalancerWeightPainter&) = delete;
    BalancerWeightPainter& operator=(const BalancerWeightPainter&) = delete;

    // Clears the rectangle and lays the rings out in it for the rotation
    // and the angle counting (`against`: angles counted against the
    // rotation); loads the two weight pictures.
    void Setup(CDC* dc, const RECT& rect, int rotation, bool against);
    // One weight at `angle`; the trial weight's position at `trialAngle`
    // (no value: none); with `withArc` the arc from 0 to the weight.
    void PaintWeight(CDC* dc, const RECT& rect, double angle, int rotation, bool against, double trialAngle,
                     bool withArc);
    // A weight split onto two angles.
    void PaintTwoWeights(CDC* dc, const RECT& rect, double angle1, double angle2, int rotation, bool against,
                         double trialAngle);
    // A weight split onto two of `count` fixed positions (1-based numbers).
    void PaintComponents(CDC* dc, const RECT& rect, int rotation, bool against, double trialAngle, int count,
                         int component1, int component2);
    // Sliding blocks at their angles.
    void PaintSlidingBlocks(CDC* dc, const RECT& rect, const std::vector<double>& angles, int rotation,
                            bool against);

    // The layout of the last Setup.
    bool Clockwise() const { return diagram_.Clockwise(); }
    double StartAngle() const { return startAngle_; }
    POINT Centre() const { return POINT{diagram_.CentreX(), diagram_.CentreY()}; }
    int OuterRadius() const { return diagram_.Radius(); }
    int WeightRadius() const { return weightRadius_; }
    int ArrowRadius() const { return arrowRadius_; }
    // The screen point `r` pixels from the centre at plot angle `angle`.
    POINT PointAt(double r, double angle) const;
    // What the last paint drew: whether the rotation arrows, where the
    // "Arc" text (empty when none) and whether the weight picture played.
    bool RotationArrowDrawn() const { return arrowDrawn_; }
    const RECT& ArcTextRect() const { return arcText_; }
    bool WeightPictureLoaded() const;
    // The label rectangles taken (the trial marker and its legend).
    const std::vector<RECT>& Occupied() const { return occupied_; }

  private:
    void TrialLegend(CDC* dc, const RECT& rect, double trialAngle);
    void Circles(CDC* dc) const;
    void AngleLabels(CDC* dc);
    void RotationArrow(CDC* dc);
    void Symbol(CDC* dc, double r, double angle, bool trial);
    void Arc(CDC* dc, double angle);
    bool Overlaps(const RECT& r) const;
    // A label box that keeps clear of the taken boxes and of the ring, within
    // the picture.
    bool Clear(const RECT& r) const;

    int rotation_ = kRotationUnknown;
    bool against_ = false;
    PolarDiagram diagram_;
    double startAngle_ = 90.0;
    int s_ = 0; // label size: the diagonal of "-360°"
    int h_ = 0; // text height
    int halfFont_ = 0;
    RECT area_{0, 0, 0, 0};
    int symbolHalf_ = 0;
    int innerRadius_ = 0;
    int labelRadius_ = 0;
    int arrowRadius_ = 0;
    int weightRadius_ = 0;
    std::wstring pictureFolder_;
    std::unique_ptr<EmfPicture> trialPicture_;
    std::unique_ptr<EmfPicture> weightPicture_;
    std::vector<RECT> occupied_;
    bool arrowDrawn_ = false;
    RECT arcText_{0, 0, 0, 0};
};
