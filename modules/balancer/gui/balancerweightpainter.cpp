#include "modules/balancer/gui/balancerweightpainter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/base/ampphase.h"
#include "core/base/undef.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrumentglobals.h"
#include "text/langtexts.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/emfpicture.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr double kWeightDegToRad = M_PI / 180.0;
constexpr COLORREF kWeightRed = RGB(220, 0, 0);

SIZE label_extent(CDC* dc, const CString& text)
{
    RECT r{0, 0, 0, 0};
    dc->DrawText(text.GetString(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT label_rect_at(POINT at, SIZE size)
{
    return RECT{at.x - size.cx / 2, at.y - size.cy / 2, at.x - size.cx / 2 + size.cx,
                at.y - size.cy / 2 + size.cy};
}

bool rects_meet(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

BalancerWeightPainter::BalancerWeightPainter() : pictureFolder_(k7700::app_paths().balancer_bmp_dir) {}

BalancerWeightPainter::BalancerWeightPainter(std::wstring pictureFolder)
    : pictureFolder_(std::move(pictureFolder))
{
}
BalancerWeightPainter::~BalancerWeightPainter() = default;

bool BalancerWeightPainter::WeightPictureLoaded() const
{
    return weightPicture_ && !weightPicture_->IsEmpty();
}

POINT BalancerWeightPainter::PointAt(double r, double angle) const
{
    return diagram_.PolarToPoint(r, angle * kWeightDegToRad);
}

void BalancerWeightPainter::Setup(CDC* dc, const RECT& rect, int rotation, bool against)
{
    rotation_ = rotation;
    against_ = against;
    area_ = rect;
    arrowDrawn_ = false;
    arcText_ = RECT{0, 0, 0, 0};
    occupied_.clear();
    dc->FillSolidRect(&rect, theme().Colour(2));
    dc->SelectObject(&theme().fontSmall);
    dc->SetTextColor(theme().Colour(23));
    s_ = PolarDiagram::AngleLabelSize(dc);
    h_ = label_extent(dc, L"-360\u00B0").cy;
    {
        CFont* old = dc->SelectObject(&theme().fontLarge);
        halfFont_ = label_extent(dc, L"Ag").cy / 2;
        dc->SelectObject(old);
    }
    // Room for the angle labels left, right and below, for the trial
    // legend above and for the rotation text below the rotation arrows.
    diagram_.Layout(rect, 100.0, 0, s_, s_, 2 * h_, s_ + h_, false);
    const bool clockwise =
        rotation != kRotationUnknown && ((against && rotation == 1) || (!against && rotation == 0));
    diagram_.SetClockwise(clockwise);
    // Angle 0 up in either sense.
    startAngle_ = clockwise ? -90.0 : 90.0;
    diagram_.SetAngleOffset(startAngle_);
    const int radius = diagram_.Radius();
    symbolHalf_ = h_ / 2;
    innerRadius_ = radius / 10;
    weightRadius_ = std::max(0, radius - static_cast<int>(std::ceil(M_SQRT2 * symbolHalf_)) - 2);
    labelRadius_ = radius + s_ / 2;
    arrowRadius_ = radius + 2 * (s_ / 2);

    if (!weightPicture_) {
        weightPicture_ = std::make_unique<EmfPicture>();
        weightPicture_->Load(k7700::join_path(pictureFolder_, L"mass.emf"));
    }
    if (!trialPicture_) {
        trialPicture_ = std::make_unique<EmfPicture>();
        trialPicture_->Load(k7700::join_path(pictureFolder_, L"mass-t.emf"));
    }
}

void BalancerWeightPainter::Circles(CDC* dc) const
{
    CPen pen(PS_SOLID, 2, theme().Colour(23));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    diagram_.DrawCircle(dc, diagram_.Radius());
    diagram_.DrawCircle(dc, innerRadius_);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

bool BalancerWeightPainter::Clear(const RECT& r) const
{
    const POINT centre = Centre();
    const double dx =
        std::max({0L, static_cast<long>(r.left - centre.x), static_cast<long>(centre.x - r.right)});
    const double dy =
        std::max({0L, static_cast<long>(r.top - centre.y), static_cast<long>(centre.y - r.bottom)});
    const bool offRing = std::hypot(dx, dy) >= OuterRadius() + 2;
    const bool inside =
        r.left >= area_.left && r.top >= area_.top && r.right <= area_.right && r.bottom <= area_.bottom;
    return offRing && inside && !Overlaps(r);
}

bool BalancerWeightPainter::Overlaps(const RECT& r) const
{
    return std::any_of(occupied_.begin(), occupied_.end(), [&](const RECT& o) { return rects_meet(o, r); });
}

void BalancerWeightPainter::AngleLabels(CDC* dc)
{
    const bool range360 = GlobalSettings().IsPhaseRange360();
    // Drawn after the lines, each on a clear patch of the ground: the arc's
    // and the weight's ticks end at the labels and would run through their
    // glyphs.
    const int oldMode = dc->SetBkMode(OPAQUE);
    const COLORREF oldBk = dc->SetBkColor(theme().Colour(2));
    // A label under the trial marker or its legend moves beside what covers
    // it (right, left, above or below, clear of the ring), or is left out
    // when no side is free; the diagram draws the others where they are.
    for (int a = 0; a < 360; a += 30) {
        CString text;
        text.Format(L"%d\u00B0", a > 180 && !range360 ? a - 360 : a);
        const RECT r = label_rect_at(PointAt(labelRadius_, a), label_extent(dc, text));
        const auto covering =
            std::find_if(occupied_.begin(), occupied_.end(), [&](const RECT& o) { return rects_meet(o, r); });
        if (covering == occupied_.end())
            continue;
        const RECT o = *covering;
        const int width = r.right - r.left, height = r.bottom - r.top;
        const int middle = (r.left + r.right) / 2;
        const RECT sides[4] = {
            RECT{o.right + 2, r.top, o.right + 2 + width, r.bottom},
            RECT{o.left - 2 - width, r.top, o.left - 2, r.bottom},
            RECT{middle - width / 2, o.top - 2 - height, middle - width / 2 + width, o.top - 2},
            RECT{middle - width / 2, o.bottom + 2, middle - width / 2 + width, o.bottom + 2 + height}};
        const RECT* free = std::find_if(std::begin(sides), std::end(sides),
                                        [this](const RECT& side) { return Clear(side); });
        if (free == std::end(sides))
            continue;
        RECT draw = *free;
        dc->DrawText(text.GetString(), -1, &draw, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
    }
    diagram_.DrawAngleLabels(dc, labelRadius_, 30, occupied_);
    dc->SetBkColor(oldBk);
    dc->SetBkMode(oldMode);
}

void BalancerWeightPainter::RotationArrow(CDC* dc)
{
    if (rotation_ != 0 && rotation_ != 1)
        return;
    // Rotation 0 turns clockwise on the screen when the angles run with it,
    // so its arrows follow the plot's sense then.
    const bool turnsClockwise = against_ ? !Clockwise() : Clockwise();
    const POINT centre = Centre();
    const RECT ring{centre.x - arrowRadius_, centre.y - arrowRadius_, centre.x + arrowRadius_,
                    centre.y + arrowRadius_};
    const COLORREF ink = theme().Colour(23);
    // Two arcs of 60 degrees, at the upper left and the lower right.
    for (float from : {-165.0f, 15.0f}) {
        if (turnsClockwise)
            utils::DrawArcArrows(dc, ink, 2.0f, ring, from, 60.0f, 4.0f, 0.0f);
        else
            utils::DrawArcArrows(dc, ink, 2.0f, ring, from + 60.0f, -60.0f, 4.0f, 0.0f);
    }
    const CString text = lang::BalancerBasicDlg::Rot().c_str();
    const SIZE size = label_extent(dc, text);
    RECT r{centre.x - size.cx / 2, centre.y + innerRadius_ + 2, centre.x - size.cx / 2 + size.cx,
           centre.y + innerRadius_ + 2 + size.cy};
    // The sectors of a component picture run through the centre: the text
    // stands on a clear patch of the ground over them.
    const RECT ground{r.left - 2, r.top, r.right + 2, r.bottom + 1};
    dc->FillSolidRect(&ground, theme().Colour(2));
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text.GetString(), -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER);
    arrowDrawn_ = true;
}

void BalancerWeightPainter::TrialLegend(CDC* dc, const RECT& rect, double trialAngle)
{
    occupied_.clear();
    if (!k7700::is_defined(trialAngle))
        return;
    const COLORREF ink = theme().Colour(23);
    CBrush brush(ink);
    CPen pen(PS_SOLID, 1, ink);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    // An arrow outside the outer ring pointing at the trial position.
    const RECT taken = diagram_.DrawInwardArrow(dc, OuterRadius() + 2, h_, trialAngle);
    occupied_.push_back(taken);

    // The legend line above the diagram, its baseline just above the
    // marker's reach (kept inside the drawing surface): the symbol, ": "
    // and the text.
    const CString text = CString(L": ") + lang::Balancer::TrialPosition().c_str();
    const SIZE size = label_extent(dc, text);
    const int top = std::max(static_cast<int>(rect.top), Centre().y - (OuterRadius() + 2 + h_) - size.cy);
    const int left = rect.left + h_;
    const RECT symbol{left, top + 2, left + h_ - 2, top + size.cy};
    if (trialPicture_ && !trialPicture_->IsEmpty()) {
        trialPicture_->Draw(dc, symbol);
    } else {
        const POINT small[3] = {POINT{(symbol.left + symbol.right) / 2, symbol.bottom},
                                POINT{symbol.left, symbol.top}, POINT{symbol.right, symbol.top}};
        dc->Polygon(small, 3);
    }
    RECT line{symbol.right + 1, top, symbol.right + 1 + size.cx, top + size.cy};
    // Over the rotation arrows, which may reach up to the legend's line.
    dc->FillSolidRect(&line, theme().Colour(2));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text.GetString(), -1, &line, DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(oldMode);
    occupied_.push_back(RECT{symbol.left, line.top, line.right, line.bottom});
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void BalancerWeightPainter::Symbol(CDC* dc, double r, double angle, bool trial)
{
    if (!k7700::is_defined(angle))
        return;
    // Without its picture a weight is a red disc.
    CBrush brush(kWeightRed);
    CPen pen(PS_SOLID, 1, kWeightRed);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    diagram_.DrawPictureAt(dc, static_cast<int>(r), angle, trial ? trialPicture_.get() : weightPicture_.get(),
                           symbolHalf_);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void BalancerWeightPainter::Arc(CDC* dc, double angle)
{
    const int radius = OuterRadius();
    CPen pen(PS_SOLID, 2, kWeightRed);
    CPen* oldPen = dc->SelectObject(&pen);
    diagram_.DrawArc(dc, radius, 0.0, angle);
    const int tick = 2 * halfFont_;
    diagram_.DrawRadialLine(dc, radius, 0.0, tick / 2);
    diagram_.DrawRadialLine(dc, radius, angle, tick / 2);
    dc->SelectObject(oldPen);

    // "Arc" at half the angle just inside the ring (its whole box clear of
    // the ring's line), moved towards 0 while it covers the weight.
    const CString text = lang::Balancer::ArcShortcut().c_str();
    const POINT weight = PointAt(weightRadius_, angle);
    const RECT symbol{weight.x - symbolHalf_, weight.y - symbolHalf_, weight.x + symbolHalf_,
                      weight.y + symbolHalf_};
    double at = angle / 2.0;
    RECT r = diagram_.LabelRectInside(dc, text, radius - 3, at);
    for (int i = 0; i < 10 && rects_meet(r, symbol); ++i) {
        at += angle > 0.0 ? -5.0 : 5.0;
        r = diagram_.LabelRectInside(dc, text, radius - 3, at);
    }
    const COLORREF oldColour = dc->SetTextColor(kWeightRed);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    RECT draw = r;
    dc->DrawText(text.GetString(), -1, &draw, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    arcText_ = r;
}

void BalancerWeightPainter::PaintWeight(CDC* dc, const RECT& rect, double angle, int rotation, bool against,
                                        double trialAngle, bool withArc)
{
    // The lines first, the texts over them.
    Setup(dc, rect, rotation, against);
    Circles(dc);
    RotationArrow(dc);
    TrialLegend(dc, rect, trialAngle);
    if (k7700::is_defined(angle)) {
        const double folded = k7700::normalize_angle_180(angle);
        if (withArc)
            Arc(dc, folded);
        Symbol(dc, weightRadius_, folded, false);
    }
    AngleLabels(dc);
}

void BalancerWeightPainter::PaintTwoWeights(CDC* dc, const RECT& rect, double angle1, double angle2,
                                            int rotation, bool against, double trialAngle)
{
    Setup(dc, rect, rotation, against);
    Circles(dc);
    RotationArrow(dc);
    TrialLegend(dc, rect, trialAngle);
    Symbol(dc, weightRadius_, angle1, false);
    Symbol(dc, weightRadius_, angle2, false);
    AngleLabels(dc);
}

void BalancerWeightPainter::PaintComponents(CDC* dc, const RECT& rect, int rotation, bool against,
                                            double trialAngle, int count, int component1, int component2)
{
    Setup(dc, rect, rotation, against);
    TrialLegend(dc, rect, trialAngle);
    if (count < 1) {
        Circles(dc);
        RotationArrow(dc);
        return;
    }
    if (count <= 60) {
        // A sector of a quarter step on each side of every position.
        CPen pen(PS_SOLID, 2, theme().Colour(23));
        CPen* oldPen = dc->SelectObject(&pen);
        CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
        diagram_.DrawPositionPies(dc, OuterRadius(), count);
        diagram_.DrawCircle(dc, innerRadius_);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    } else {
        diagram_.SetPositionCount(count);
        Circles(dc);
    }
    dc->SetBkMode(TRANSPARENT);
    diagram_.DrawPositionLabels(dc, labelRadius_, count / 20 + 1, occupied_);
    RotationArrow(dc);
    // The two positions the weight goes to, red discs without the picture.
    CBrush brush(kWeightRed);
    CPen pen(PS_SOLID, 1, kWeightRed);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    for (int c : {component1, component2})
        if (c >= 1 && c <= count)
            diagram_.DrawPictureAtPosition(dc, weightRadius_, c, weightPicture_.get(), symbolHalf_);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void BalancerWeightPainter::PaintSlidingBlocks(CDC* dc, const RECT& rect, const std::vector<double>& angles,
                                               int rotation, bool against)
{
    Setup(dc, rect, rotation, against);
    Circles(dc);
    RotationArrow(dc);
    for (double a : angles)
        Symbol(dc, weightRadius_, a, false);
    AngleLabels(dc);
}
