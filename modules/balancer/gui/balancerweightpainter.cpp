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
    const double theta = (startAngle_ + angle) * kWeightDegToRad;
    const double dy = r * std::sin(theta);
    return POINT{centre_.x + static_cast<int>(std::lround(r * std::cos(theta))),
                 centre_.y + static_cast<int>(std::lround(clockwise_ ? dy : -dy))};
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
    const SIZE label = label_extent(dc, L"-360\u00B0");
    s_ = static_cast<int>(std::ceil(std::hypot(label.cx, label.cy)));
    h_ = label.cy;
    {
        CFont* old = dc->SelectObject(&theme().fontLarge);
        halfFont_ = label_extent(dc, L"Ag").cy / 2;
        dc->SelectObject(old);
    }
    const RECT inner{rect.left + s_, rect.top + 2 * h_, rect.right - s_, rect.bottom - (s_ + h_)};
    centre_ = POINT{(inner.left + inner.right) / 2, (inner.top + inner.bottom) / 2};
    radius_ = std::max(0, static_cast<int>(std::min(inner.right - inner.left, inner.bottom - inner.top)) / 2);
    if (rotation == kRotationUnknown)
        clockwise_ = false;
    else
        clockwise_ = (against && rotation == 1) || (!against && rotation == 0);
    startAngle_ = clockwise_ ? -90.0 : 90.0;
    symbolHalf_ = h_ / 2;
    innerRadius_ = radius_ / 10;
    weightRadius_ = std::max(0, radius_ - static_cast<int>(std::ceil(M_SQRT2 * symbolHalf_)) - 2);
    labelRadius_ = radius_ + s_ / 2;
    arrowRadius_ = radius_ + 2 * (s_ / 2);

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
    const COLORREF ink = theme().Colour(23);
    utils::DrawCircle(dc, ink, 2.0f, centre_, radius_, false);
    utils::DrawCircle(dc, ink, 2.0f, centre_, innerRadius_, false);
}

bool BalancerWeightPainter::Clear(const RECT& r) const
{
    const double dx =
        std::max({0L, static_cast<long>(r.left - centre_.x), static_cast<long>(centre_.x - r.right)});
    const double dy =
        std::max({0L, static_cast<long>(r.top - centre_.y), static_cast<long>(centre_.y - r.bottom)});
    const bool offRing = std::hypot(dx, dy) >= radius_ + 2;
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
    dc->SetBkMode(TRANSPARENT);
    for (int a = 0; a < 360; a += 30) {
        CString text;
        text.Format(L"%d\u00B0", a > 180 && !range360 ? a - 360 : a);
        RECT r = label_rect_at(PointAt(labelRadius_, a), label_extent(dc, text));
        // A label under the trial marker or its legend moves beside what
        // covers it (right, left, above or below, clear of the ring), or is
        // left out when no side is free.
        for (const RECT& o : occupied_) {
            if (!rects_meet(o, r))
                continue;
            const int width = r.right - r.left, height = r.bottom - r.top;
            const int middle = (r.left + r.right) / 2;
            const RECT sides[4] = {
                RECT{o.right + 2, r.top, o.right + 2 + width, r.bottom},
                RECT{o.left - 2 - width, r.top, o.left - 2, r.bottom},
                RECT{middle - width / 2, o.top - 2 - height, middle - width / 2 + width, o.top - 2},
                RECT{middle - width / 2, o.bottom + 2, middle - width / 2 + width, o.bottom + 2 + height}};
            const RECT* free = std::find_if(std::begin(sides), std::end(sides),
                                            [this](const RECT& side) { return Clear(side); });
            r = free != std::end(sides) ? *free : o;
            break;
        }
        if (Overlaps(r))
            continue;
        // Drawn after the lines, on a clear patch of the ground: the arc's
        // and the weight's ticks end at the labels and would run through
        // their glyphs.
        RECT draw = r;
        dc->FillSolidRect(&r, theme().Colour(2));
        dc->DrawText(text.GetString(), -1, &draw, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
    }
}

void BalancerWeightPainter::RotationArrow(CDC* dc)
{
    if (rotation_ != 0 && rotation_ != 1)
        return;
    // Rotation 0 turns clockwise on the screen when the angles run with it,
    // so its arrows follow the plot's sense then.
    const bool turnsClockwise = against_ ? !clockwise_ : clockwise_;
    const RECT ring{centre_.x - arrowRadius_, centre_.y - arrowRadius_, centre_.x + arrowRadius_,
                    centre_.y + arrowRadius_};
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
    RECT r{centre_.x - size.cx / 2, centre_.y + innerRadius_ + 2, centre_.x - size.cx / 2 + size.cx,
           centre_.y + innerRadius_ + 2 + size.cy};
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
    // A triangle outside the outer ring pointing at the trial position.
    const double tip = radius_ + 2;
    const double base = tip + h_;
    const double half = std::atan2(h_ / 2.0, base) / kWeightDegToRad;
    const POINT marker[3] = {PointAt(tip, trialAngle), PointAt(base, trialAngle - half),
                             PointAt(base, trialAngle + half)};
    dc->Polygon(marker, 3);
    RECT taken{std::min({marker[0].x, marker[1].x, marker[2].x}),
               std::min({marker[0].y, marker[1].y, marker[2].y}),
               std::max({marker[0].x, marker[1].x, marker[2].x}) + 1,
               std::max({marker[0].y, marker[1].y, marker[2].y}) + 1};
    occupied_.push_back(taken);

    // The legend line above the diagram, its baseline just above the
    // marker's reach (kept inside the drawing surface): the symbol, ": "
    // and the text.
    const CString text = CString(L": ") + lang::Balancer::TrialPosition().c_str();
    const SIZE size = label_extent(dc, text);
    const int top = std::max(static_cast<int>(rect.top), centre_.y - (radius_ + 2 + h_) - size.cy);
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

void BalancerWeightPainter::Symbol(CDC* dc, double r, double angle, bool trial) const
{
    if (!k7700::is_defined(angle))
        return;
    const POINT at = PointAt(r, angle);
    const RECT square{at.x - symbolHalf_, at.y - symbolHalf_, at.x + symbolHalf_, at.y + symbolHalf_};
    const EmfPicture* picture = trial ? trialPicture_.get() : weightPicture_.get();
    if (picture == nullptr || !picture->Draw(dc, square))
        utils::FillCircle(dc, kWeightRed, 255, at, symbolHalf_);
}

void BalancerWeightPainter::Arc(CDC* dc, double angle)
{
    CPen pen(PS_SOLID, 2, kWeightRed);
    CPen* oldPen = dc->SelectObject(&pen);
    // The arc as a polyline, a point per degree at most.
    const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(angle))));
    std::vector<POINT> points;
    points.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i)
        points.push_back(PointAt(radius_, angle * i / steps));
    dc->Polyline(points.data(), static_cast<int>(points.size()));
    const int tick = 2 * halfFont_;
    for (double a : {0.0, angle}) {
        const POINT ends[2] = {PointAt(radius_ - tick / 2.0, a), PointAt(radius_ + tick / 2.0, a)};
        dc->Polyline(ends, 2);
    }
    dc->SelectObject(oldPen);

    // "Arc" at half the angle just inside the ring (its whole box clear of
    // the ring's line), moved towards 0 while it covers the weight.
    const CString text = lang::Balancer::ArcShortcut().c_str();
    const SIZE size = label_extent(dc, text);
    const double inside = std::max(0.0, radius_ - 3 - std::hypot(size.cx, size.cy) / 2.0);
    const POINT weight = PointAt(weightRadius_, angle);
    const RECT symbol{weight.x - symbolHalf_, weight.y - symbolHalf_, weight.x + symbolHalf_,
                      weight.y + symbolHalf_};
    double at = angle / 2.0;
    RECT r = label_rect_at(PointAt(inside, at), size);
    for (int i = 0; i < 10 && rects_meet(r, symbol); ++i) {
        at += angle > 0.0 ? -5.0 : 5.0;
        r = label_rect_at(PointAt(inside, at), size);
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
    const double step = 360.0 / count;
    const COLORREF ink = theme().Colour(23);
    if (count <= 60) {
        // A sector of a quarter step on each side of every position.
        CPen pen(PS_SOLID, 2, ink);
        CPen* oldPen = dc->SelectObject(&pen);
        for (int k = 0; k < count; ++k) {
            const double a = k * step;
            std::vector<POINT> sector{centre_};
            for (int i = 0; i <= 8; ++i)
                sector.push_back(PointAt(radius_, a - step / 4.0 + step / 2.0 * i / 8.0));
            sector.push_back(centre_);
            dc->Polyline(sector.data(), static_cast<int>(sector.size()));
        }
        dc->SelectObject(oldPen);
        utils::DrawCircle(dc, ink, 2.0f, centre_, innerRadius_, false);
    } else {
        Circles(dc);
    }
    const int every = count / 20 + 1;
    dc->SetBkMode(TRANSPARENT);
    for (int k = 0; k < count && k * step <= 350.0; k += every) {
        CString text;
        text.Format(L"%d", k + 1);
        RECT r = label_rect_at(PointAt(labelRadius_, k * step), label_extent(dc, text));
        if (Overlaps(r))
            continue;
        dc->DrawText(text.GetString(), -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
    }
    RotationArrow(dc);
    for (int c : {component1, component2})
        if (c >= 1 && c <= count)
            Symbol(dc, weightRadius_, (c - 1) * step, false);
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
