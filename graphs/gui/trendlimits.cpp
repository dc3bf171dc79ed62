/*
 * Turns a limits checker's judgement of values into the pens, brushes and badges used for drawing.
 * SetChecker and SetEntries store bare pointers, so the checker and both arrays must stay alive
 * and in place while the drawing calls use them.
 */
#include "graphs/gui/trendlimits.h"

#include <algorithm>

void TrendLimitsDrawing::SetEntries(const double* seconds, const double* speeds, int count)
{
    seconds_ = seconds;
    speeds_ = speeds;
    // Null seconds force the count to 0, which keeps PointBrush away from the array.
    count_ = seconds != nullptr ? std::max(count, 0) : 0;
}

std::vector<TrendLimitsStyle::Line> TrendLimitsDrawing::LimitLines() const
{
    std::vector<Line> lines;
    if (checker_ == nullptr)
        return lines;
    for (const k7700::LimitBorder& border : checker_->GetBorders())
        if (border.level != nullptr)
            lines.push_back(Line{border.value, Pen(border.level->colour)});
    return lines;
}

CBrush* TrendLimitsDrawing::PointBrush(double x, double y) const
{
    if (checker_ == nullptr)
        return nullptr;
    double speed = 0.0;
    if (speeds_ != nullptr && count_ > 0) {
        const double* end = seconds_ + count_;
        // Only an exact match takes its speed: with seconds 1, 2, 3, x = 2 gives index 1, while x
        // = 2.5 finds 3 and stays at speed 0.
        const double* at = std::lower_bound(seconds_, end, x);
        if (at != end && *at == x)
            speed = speeds_[at - seconds_];
    }
    const k7700::LimitBand band = checker_->Evaluate(y, speed);
    return band.level != nullptr ? Brush(band.level->colour) : nullptr;
}

ValueBadge TrendLimitsDrawing::Badge(const k7700::LimitBand& band) const
{
    ValueBadge badge;
    if (band.level == nullptr)
        return badge;
    badge.brush = Brush(band.level->colour);
    badge.text = band.range;
    badge.secondText = band.label;
    badge.letter = band.zoneLetter;
    return badge;
}

CPen* TrendLimitsDrawing::Pen(uint32_t colour) const
{
    auto& pen = pens_[colour];
    // Nothing is removed from the map, so a returned pointer stays valid as long as this object
    // lives.
    if (!pen)
        pen = std::make_unique<CPen>(PS_SOLID, 1, static_cast<COLORREF>(colour));
    return pen.get();
}

CBrush* TrendLimitsDrawing::Brush(uint32_t colour) const
{
    auto& brush = brushes_[colour];
    if (!brush) {
        brush = std::make_unique<CBrush>();
        brush->CreateSolidBrush(static_cast<COLORREF>(colour));
    }
    return brush.get();
}
