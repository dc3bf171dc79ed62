/*
 * Maps magnitudes and angles onto a round plot and draws its grid, ticks, labels, arrows, dots and
 * pictures. Layout or LayoutWithAxes comes first: they set the centre, the radius and the pixels
 * per unit, which PolarToPoint and its callers combine with the angle offset and turning sense to
 * get screen points. LayoutWithAxes, DrawAngleTicks and DrawScaleLabels leave the rectangles of
 * their labels in labelRects_, so the scale labels go after the ticks in order to step aside for
 * them. Text is measured in the font the DC holds at that moment, so a caller selects its font
 * before the call.
 */
#include "ui/widgets/polardiagram.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "graphs/axis/axislabels.h"
#include "platform/gui/gdiplus.h"
#include "text/fixedformat.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/emfpicture.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr double kDegToRad = M_PI / 180.0;

// Halves go away from zero, so offsets to either side of the centre stay mirror images: 2.5 gives
// 3 and -2.5 gives -3.
int round_away(double v)
{
    return static_cast<int>(std::lround(v));
}

// DBL_MAX is itself a finite number, so it needs a test of its own beside the one for infinities
// and NaN.
bool has_value(double v)
{
    return v != DBL_MAX && std::isfinite(v);
}

SIZE text_size(CDC* dc, const CString& text)
{
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT makes this call measure and draw nothing. The flags for a single line and no
    // prefix match those of the drawing calls, so that an ampersand counts the same in both.
    dc->DrawText(text.GetString(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The far edges are the near ones plus the full size, so an odd size loses no pixel to the
// halving: a width of 7 around x = 100 runs from 97 to 104.
RECT centred_rect(POINT p, SIZE s)
{
    return RECT{p.x - s.cx / 2, p.y - s.cy / 2, p.x - s.cx / 2 + s.cx, p.y - s.cy / 2 + s.cy};
}

// A label centred on its point; returns the rectangle it takes.
RECT draw_centred(CDC* dc, const CString& text, POINT p)
{
    RECT r = centred_rect(p, text_size(dc, text));
    dc->DrawText(text.GetString(), -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
    return r;
}

bool meets_any(const RECT& r, const std::vector<RECT>& obstacles)
{
    return std::any_of(obstacles.begin(), obstacles.end(), [&](const RECT& o) {
        // The comparisons are strict, so rectangles that merely share an edge do not meet: one
        // ending at x = 50 is clear of one starting at 50.
        return r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom;
    });
}

// A label centred on its point, left out where it would cover an obstacle.
void draw_clear_of(CDC* dc, const CString& text, POINT p, const std::vector<RECT>& obstacles)
{
    RECT r = centred_rect(p, text_size(dc, text));
    if (meets_any(r, obstacles))
        return;
    dc->DrawText(text.GetString(), -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
}

} // namespace

void PolarDiagram::Layout(const RECT& area, double maximum, int margin, int left, int right, int top,
                          int bottom, bool innerScale)
{
    area_ = area;
    plot_ = RECT{area.left + margin + left, area.top + margin + top, area.right - margin - right,
                 area.bottom - margin - bottom};
    cx_ = (plot_.left + plot_.right) / 2;
    cy_ = (plot_.top + plot_.bottom) / 2;
    // Insets larger than the area would give a negative size; the radius then becomes 0 and the
    // diagram shrinks to its centre.
    radius_ = std::max(0, static_cast<int>(std::min(plot_.right - plot_.left, plot_.bottom - plot_.top)) / 2);
    // A radius of 100 gives a scale radius of 80: the maximum then lies on the 80 pixel ring and
    // the rest is left outside the scale.
    scaleRadius_ = innerScale ? radius_ * 4 / 5 : radius_;
    // Rectangles from an earlier layout no longer match what is drawn and would push new labels
    // aside for nothing.
    labelRects_.clear();
    labelMargin_ = margin;
    maximum_ = maximum;
    // A maximum of 0 or less has no usable scale. With 0 here all finite values fall on the centre
    // and nothing is divided by zero.
    scale_ = maximum > 0.0 ? scaleRadius_ / maximum : 0.0;
}

void PolarDiagram::LayoutWithAxes(CDC* dc, const RECT& area, double maximum, const CString& cornerText,
                                  bool use270)
{
    // Selected before anything is measured, since the room for the labels depends on this font.
    CFont* oldFont = dc->SelectObject(&theme().fontSmall);
    const CString labels[4] = {L"0\u00B0", L"90\u00B0", L"180\u00B0", use270 ? L"270\u00B0" : L"-90\u00B0"};
    const int t = text_size(dc, labels[0]).cy;
    // The labels stand kLabelGap pixels off the circle: the plot leaves
    // room for that too, so that none runs out of the area.
    constexpr int kLabelGap = 2;
    const int c = std::max({text_size(dc, labels[2]).cx, text_size(dc, labels[0]).cx, t}) + kLabelGap;
    area_ = area;
    plot_ = RECT{area.left + c, area.top + c, area.right - c, area.bottom - c};
    cx_ = (plot_.left + plot_.right) / 2;
    cy_ = (plot_.top + plot_.bottom) / 2;
    radius_ = scaleRadius_ =
        std::max(0, static_cast<int>(std::min(plot_.right - plot_.left, plot_.bottom - plot_.top)) / 2);
    labelRects_.clear();
    // What the label room has left after the gap and one text height. With labels at most 24 wide
    // and 13 high, c is 26 and the margin 11. DrawGrid extends its axes and diagonals by it, so it
    // must be set before the grid is drawn.
    labelMargin_ = c - kLabelGap - t;
    maximum_ = maximum;
    scale_ = maximum > 0.0 ? radius_ / maximum : 0.0;
    DrawGrid(dc);

    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(theme().Colour(23));
    // Each label just outside the circle in the direction of its angle, so
    // the labels follow the angle offset and the turning sense.
    const double labelAngles[4] = {0.0, 90.0, 180.0, use270 ? 270.0 : -90.0};
    for (int i = 0; i < 4; ++i) {
        const SIZE s = text_size(dc, labels[i]);
        // Half the longer side plus the gap keeps the label off the circle in whichever direction
        // it lies. With radius 100 and a label of 24 by 13, its centre is at 114 and, on the
        // horizontal axis, its near edge at 102.
        const double r = radius_ + std::max(s.cx, s.cy) / 2.0 + kLabelGap;
        const POINT at = PolarToPoint(r, labelAngles[i] * kDegToRad);
        labelRects_.push_back(draw_centred(dc, labels[i], at));
    }
    if (maximum > 0.0 && !cornerText.IsEmpty()) {
        // The largest bold font up to the sixth that fits the corner above
        // the circle and right of its centre.
        const int index = theme().boldFonts.FindFitting(dc, area.right - cx_ - 4,
                                                        cy_ - area.top - radius_ - 4, cornerText, 5);
        // A negative index falls back to the first bold font, so the corner text is still drawn.
        CFont* before = dc->SelectObject(theme().boldFonts.Get(std::max(index, 0)));
        const SIZE s = text_size(dc, cornerText);
        RECT r{area.right - 1 - s.cx, area.top + 1, area.right - 1, area.top + 1 + s.cy};
        dc->DrawText(cornerText.GetString(), -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT);
        dc->SelectObject(before);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

// Affects points computed from now on. Labels already drawn and their stored rectangles do not
// turn with it, so it belongs before LayoutWithAxes.
void PolarDiagram::SetAngleOffset(double degrees)
{
    angleOffset_ = degrees * kDegToRad;
}

// Screen y grows downwards, so subtracting the sine turns counter-clockwise and adding it
// clockwise. Around (200, 200) with no offset, r = 100 at 90 degrees is (200, 100), or (200, 300)
// when clockwise. The offset is added before the sense is applied, so it turns the same way as the
// angles: an offset of 90 degrees puts angle 0 at the top, or at the bottom when clockwise.
POINT PolarDiagram::PolarToPoint(double r, double theta) const
{
    const double phi = angleOffset_ + theta;
    const int x = cx_ + round_away(r * std::cos(phi));
    const int dy = round_away(r * std::sin(phi));
    return POINT{x, clockwise_ ? cy_ + dy : cy_ - dy};
}

POINT PolarDiagram::ComplexToPoint(std::complex<double> z) const
{
    return PolarToPoint(std::abs(z) * scale_, std::atan2(z.imag(), z.real()));
}

// Nothing is clamped: a magnitude above the maximum lands outside the scale radius. With a maximum
// of 20 on 80 pixels the scale is 4, so 10 lies 40 pixels out. Missing values must be sorted out
// by the caller.
POINT PolarDiagram::ValueToPoint(double magnitude, double angleDeg) const
{
    return PolarToPoint(magnitude * scale_, angleDeg * kDegToRad);
}

RECT PolarDiagram::LabelRectInside(CDC* dc, const CString& text, int r, double angleDeg) const
{
    const SIZE s = text_size(dc, text);
    // No corner is further from the text's centre than half the diagonal, so moving in by that
    // much keeps the whole text within the circle at any angle. A text of 24 by 10 has a diagonal
    // of 26 and moves in by 13.
    const int inset = static_cast<int>(std::ceil(std::hypot(s.cx, s.cy) / 2.0));
    return centred_rect(PolarToPoint(r - inset, angleDeg * kDegToRad), s);
}

int PolarDiagram::AngleLabelSize(CDC* dc)
{
    const SIZE s = text_size(dc, L"-360\u00B0");
    return static_cast<int>(std::ceil(std::hypot(s.cx, s.cy)));
}

void PolarDiagram::DrawCircle(CDC* dc, int r) const
{
    dc->Ellipse(cx_ - r, cy_ - r, cx_ + r, cy_ + r);
}

void PolarDiagram::DrawArc(CDC* dc, int r, double a1, double a2) const
{
    const POINT from = PolarToPoint(r, a1 * kDegToRad);
    const POINT to = PolarToPoint(r, a2 * kDegToRad);
    // GDI takes equal end points as a full ellipse, so a tiny arc would otherwise become a whole
    // circle. A span of 360 degrees ends here too and draws nothing.
    if (from.x == to.x && from.y == to.y)
        return;
    // The DC's arcs run counter-clockwise on the screen: growing angles do
    // so when the diagram turns counter-clockwise.
    const RECT square{cx_ - r, cy_ - r, cx_ + r, cy_ + r};
    // From 0 to 90 the points go in as they are when the diagram turns counter-clockwise and
    // swapped when it turns clockwise; from 90 to 0 it is the reverse. The short quarter is drawn
    // in all four cases.
    if ((a1 < a2) != clockwise_)
        dc->Arc(&square, from, to);
    else
        dc->Arc(&square, to, from);
}

void PolarDiagram::DrawRadialLine(CDC* dc, int r, double angleDeg, int h) const
{
    const double theta = angleDeg * kDegToRad;
    const POINT ends[2] = {PolarToPoint(r + h, theta), PolarToPoint(r - h, theta)};
    dc->Polyline(ends, 2);
}

void PolarDiagram::DrawPositionPies(CDC* dc, int r, int count)
{
    // The step stays set after the pies, and DrawPositionLabels and DrawPictureAtPosition place
    // their items by it. A count below 1 sets it to 0.
    SetPositionCount(count);
    if (count < 1)
        return;
    const RECT square{cx_ - r, cy_ - r, cx_ + r, cy_ + r};
    for (int k = 0; k < count; ++k) {
        const double a = k * positionStep_;
        // A quarter step to each side leaves gaps as wide as the pies: 8 positions are 45 degrees
        // apart, and the first pie runs from -11.25 to 11.25.
        const POINT low = PolarToPoint(r, (a - positionStep_ / 4.0) * kDegToRad);
        const POINT high = PolarToPoint(r, (a + positionStep_ / 4.0) * kDegToRad);
        // Pie runs counter-clockwise from its first point to its second, so a clockwise diagram
        // swaps them; otherwise the pie would cover the rest of the circle.
        if (clockwise_)
            dc->Pie(&square, high, low);
        else
            dc->Pie(&square, low, high);
    }
}

void PolarDiagram::DrawPositionLabels(CDC* dc, int r, int every, const std::vector<RECT>& obstacles) const
{
    // With a step or an `every` of 0 the angle below would never grow and the loop never end.
    if (every < 1 || !(positionStep_ > 0.0))
        return;
    // The limit stops short of 360 degrees, where a number would land on position 1 again. With 8
    // positions and every = 2 the numbers are 1, 3, 5 and 7.
    for (int k = 0; k * positionStep_ <= 350.0; k += every) {
        CString text;
        text.Format(L"%d", k + 1);
        draw_clear_of(dc, text, PolarToPoint(r, k * positionStep_ * kDegToRad), obstacles);
    }
}

bool PolarDiagram::DrawPictureAt(CDC* dc, int r, double angleDeg, const EmfPicture* picture, int halfSize)
{
    const POINT at = PolarToPoint(r, angleDeg * kDegToRad);
    // Stored before drawing, so LastRect holds the square whether the picture or the ellipse fills
    // it.
    lastRect_ = RECT{at.x - halfSize, at.y - halfSize, at.x + halfSize, at.y + halfSize};
    if (picture != nullptr && picture->Draw(dc, lastRect_))
        return true;
    dc->Ellipse(&lastRect_);
    return false;
}

bool PolarDiagram::DrawPictureAtPosition(CDC* dc, int r, int position, const EmfPicture* picture,
                                         int halfSize)
{
    // Position 1 lies at angle 0. The step must have been set before, by SetPositionCount or
    // DrawPositionPies; while it is 0, all positions fall on angle 0.
    return DrawPictureAt(dc, r, (position - 1) * positionStep_, picture, halfSize);
}

void PolarDiagram::DrawGrid(CDC* dc) const
{
    const int n = RingCount();
    const POINT centre{cx_, cy_};
    // The rings lie at quarters of the maximum either way. With radius 100 and an inner scale
    // there are five steps and rings at 20, 40, 60 and 80, the last being the maximum; without it
    // they are at 25, 50 and 75, and the outer circle is the maximum.
    for (int i = 1; i < n; ++i)
        utils::DrawCircle(dc, theme().Colour(24), 1.0f, centre, i * radius_ / n, true);
    utils::DrawCircle(dc, theme().Colour(23), 2.0f, centre, radius_, false);
    // Horizontal and vertical reach of a diagonal: radius 100 gives 70, plus the margin. Diagonals
    // and axes are fixed to the screen and do not follow the angle offset.
    const int d = static_cast<int>(radius_ * std::cos(M_PI / 4)) + labelMargin_;
    utils::DrawDashedLine(dc, theme().Colour(24), 255, 0.5f, POINT{cx_ - d, cy_ + d},
                          POINT{cx_ + d, cy_ - d});
    utils::DrawDashedLine(dc, theme().Colour(24), 255, 0.5f, POINT{cx_ - d, cy_ - d},
                          POINT{cx_ + d, cy_ + d});
    const int e = radius_ + labelMargin_;
    utils::DrawLine(dc, theme().Colour(23), 255, 0.5f, POINT{cx_, cy_ - e}, POINT{cx_, cy_ + e});
    utils::DrawLine(dc, theme().Colour(23), 255, 0.5f, POINT{cx_ - e, cy_}, POINT{cx_ + e, cy_});
}

void PolarDiagram::DrawScaleLabels(CDC* dc) const
{
    if (!(maximum_ > 0.0))
        return;
    CFont* oldFont = dc->SelectObject(&theme().fontSmall);
    const int oldMode = dc->SetBkMode(OPAQUE);
    const COLORREF oldBk = dc->SetBkColor(theme().Colour(2));
    const COLORREF oldText = dc->SetTextColor(theme().Colour(23));
    // Five labels with an inner scale, the last one the maximum itself; otherwise four, ending at
    // three quarters of it. A maximum of 10 gives 0, 2.5, 5 and 7.5, then 10 only with the inner
    // scale.
    const int n = RingCount();
    const double step = maximum_ * 0.25;
    std::vector<RECT> labels;
    // Up the vertical axis, one label on each ring from the centre: the
    // value's text with its left edge beside the axis, its bottom on the
    // ring. Where an angle label drawn before stands there (the one on the
    // axis, inside a small circle), the value moves right beside it, on
    // its ring still.
    for (int i = 0; i < n; ++i) {
        const CString text = ScaleLabelText(step, i);
        const SIZE s = text_size(dc, text);
        const int bottom = cy_ - scaleRadius_ * i / 4;
        RECT r{cx_ + 1, bottom - s.cy, cx_ + 1 + s.cx, bottom};
        // A moved rectangle is compared with the labels still to come, so a second one in its new
        // place pushes it on further.
        for (const RECT& label : labelRects_)
            if (meets_any(r, {label}))
                r = RECT{label.right + 2, r.top, label.right + 2 + s.cx, r.bottom};
        dc->DrawText(text.GetString(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
        labels.push_back(r);
    }
    // Added only after the loop, so the scale's own labels are not obstacles to one another.
    labelRects_.insert(labelRects_.end(), labels.begin(), labels.end());
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBk);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

CString PolarDiagram::ScaleLabelText(double step, int i)
{
    const double value = i * step;
    if (step < 0.01)
        return FormatNumber(value, 3, true, true, true, false);
    // The decimals are derived from the step and not from the single value, so that all labels of
    // one scale are held to the same precision.
    return DecimalsText(value, Decimals(step, 4), true);
}

void PolarDiagram::DrawVectorDot(CDC* dc, double magnitude, double angleDeg, COLORREF colour) const
{
    // Tested before the mapping, which would scale DBL_MAX like a real magnitude and then round it
    // to an int.
    if (!has_value(magnitude) || !has_value(angleDeg))
        return;
    utils::FillCircle(dc, colour, 255, ValueToPoint(magnitude, angleDeg), 5);
}

void PolarDiagram::DrawPointCloud(CDC* dc, const std::vector<double>& magnitudes,
                                  const std::vector<double>& angles) const
{
    const int width = area_.right - area_.left, height = area_.bottom - area_.top;
    if (dc == nullptr || width <= 0 || height <= 0)
        return;
    Gdiplus::Bitmap layer(width, height, Gdiplus::PixelFormat32bppARGB);
    {
        // The inner block ends the life of this Graphics before the bitmap is drawn, so that its
        // output is complete and the bitmap is free to be read.
        Gdiplus::Graphics g(&layer);
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        Gdiplus::SolidBrush green(Gdiplus::Color(0xFF, 0x00, 0x80, 0x00));
        const size_t count = std::min(magnitudes.size(), angles.size());
        for (size_t i = 0; i < count; ++i) {
            if (!has_value(magnitudes[i]) || !has_value(angles[i]))
                continue;
            const POINT at = ValueToPoint(magnitudes[i], angles[i]);
            // The layer starts at the area's corner, the dots at their
            // places in the DC.
            g.FillEllipse(&green, at.x - area_.left - 3, at.y - area_.top - 3, 6, 6);
        }
    }
    // The whole cloud at half opacity: overlapping dots do not darken.
    Gdiplus::ColorMatrix half{};
    // Starts from the identity, which leaves the colours as they are; an all-zero matrix would
    // turn them black and clear. Then only the alpha entry is halved.
    for (int i = 0; i < 5; ++i)
        half.m[i][i] = 1.0f;
    half.m[3][3] = 0.5f;
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&half);
    Gdiplus::Graphics target(dc);
    target.DrawImage(&layer, Gdiplus::Rect(area_.left, area_.top, width, height), 0, 0, width, height,
                     Gdiplus::UnitPixel, &attributes);
}

void PolarDiagram::DrawVectorArrow(CDC* dc, double magnitude, double angleDeg, COLORREF colour) const
{
    if (!has_value(magnitude) || !has_value(angleDeg))
        return;
    utils::DrawLineArrows(dc, colour, 2.0f, POINT{cx_, cy_}, ValueToPoint(magnitude, angleDeg), 4.0f, 0.0f);
}

RECT PolarDiagram::DrawInwardArrow(CDC* dc, int r, int length, double angleDeg) const
{
    if (!has_value(angleDeg))
        return RECT{0, 0, 0, 0};
    const double theta = angleDeg * kDegToRad;
    const POINT tip = PolarToPoint(r, theta);
    // The visible arrow covers just the inner half of `length`: for r = 100 and length 20 it runs
    // from 110 to 100. The rectangle returned below reaches out to 120.
    utils::DrawLineArrows(dc, utils::GetPenColor(dc), 1.0f, PolarToPoint(r + length / 2.0, theta), tip,
                          length / 2.0f, 0.0f);
    // The base's ends: `length` out, half of it to either side.
    const double outward = r + length;
    // The base ends are found in polar form. For r = 100 and length 20 they lie 10 pixels either
    // side of the point at 120, which is a radius of about 120.4 and about 4.8 degrees each way.
    const double half = std::atan2(length / 2.0, outward);
    const POINT a = PolarToPoint(std::hypot(outward, length / 2.0), theta - half);
    const POINT b = PolarToPoint(std::hypot(outward, length / 2.0), theta + half);
    // Right and bottom edges of a RECT are exclusive, so one is added to take in the outermost
    // pixels.
    return RECT{std::min({tip.x, a.x, b.x}), std::min({tip.y, a.y, b.y}), std::max({tip.x, a.x, b.x}) + 1,
                std::max({tip.y, a.y, b.y}) + 1};
}

// Unless the phase range is 1, 270 becomes -90 and 190 becomes -170, while 180 itself stays
// positive.
CString PolarDiagram::AngleLabelText(int c)
{
    CString text;
    text.Format(L"%d\u00B0", c > 180 && CurrentFormatSettings().phaseRange != 1 ? c - 360 : c);
    return text;
}

void PolarDiagram::DrawAngleTicks(CDC* dc) const
{
    CFont* oldFont = dc->SelectObject(&theme().fontSmall);
    const int oldMode = dc->SetBkMode(OPAQUE);
    const COLORREF oldBk = dc->SetBkColor(theme().Colour(2));
    const COLORREF oldText = dc->SetTextColor(theme().Colour(23));
    for (int c = 0; c < 360; c += 10) {
        const double theta = c * kDegToRad;
        // With radius 160 and a margin of 5, a plain tick runs from 150 to 160 and one at a
        // multiple of 30 from 145 to 165.
        int inner = radius_ - radius_ / 16;
        int outer = radius_;
        if (c % 30 == 0) {
            inner -= labelMargin_;
            outer += labelMargin_;
        }
        // The axes are the ticks of the quarters.
        if (c % 90 != 0)
            utils::DrawLine(dc, theme().Colour(23), 255, 0.5f, PolarToPoint(inner, theta),
                            PolarToPoint(outer, theta));
        // Drawn after its tick, so the opaque background of the text covers the part of the line
        // beneath it. The quarters get a label here although they have no tick.
        if (c % 30 == 0) {
            labelRects_.push_back(
                draw_centred(dc, AngleLabelText(c), PolarToPoint(radius_ - radius_ / 10, theta)));
        }
    }
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBk);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void PolarDiagram::DrawAngleLabels(CDC* dc, int r, int step, const std::vector<RECT>& obstacles) const
{
    // A step of 0 would keep the loop at angle 0 for ever.
    if (step < 1)
        return;
    for (int c = 0; c < 360; c += step)
        draw_clear_of(dc, AngleLabelText(c), PolarToPoint(r, c * kDegToRad), obstacles);
}

// Uses the font and text colour of the DC. The rectangle is not added to labelRects_, so later
// labels do not avoid this one.
void PolarDiagram::DrawLabelAt(CDC* dc, const CString& text, int r, double angleDeg) const
{
    if (!has_value(angleDeg))
        return;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    draw_centred(dc, text, PolarToPoint(r, angleDeg * kDegToRad));
    dc->SetBkMode(oldMode);
}

void PolarDiagram::DrawTitle(CDC* dc, const CString& text) const
{
    const SIZE s = text_size(dc, text);
    // The upper end of the vertical axis as DrawGrid draws it, so the title stands on top of the
    // axis.
    const int bottom = cy_ - radius_ - labelMargin_;
    RECT r{cx_ - s.cx / 2, bottom - s.cy, cx_ - s.cx / 2 + s.cx, bottom};
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text.GetString(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(oldMode);
}
