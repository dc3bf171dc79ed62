/*
 * Turns a pixel position in a plot into a data index, and for sliced plots a depth too. The curve
 * and slice searches project their candidates to pixels and keep the smallest squared distance in
 * a Nearest that lives for one call, while the others invert the abscissa at the pointer's column.
 * The searches write the index when a candidate wins, so a caller must look at the result before
 * using it. Finders over a 3D window set a depth before projecting and reset the axis offsets once
 * at the end, so these const methods do change the window while they run.
 */
#include "graphs/gui/cursorfinders.h"

#include <climits>
#include <cmath>

#include "core/base/undef.h"
#include "graphs/gui/signalwindow.h"

namespace
{

bool IsPresent(double v)
{
    return std::isfinite(v) && k7700::is_defined(v);
}

// The root is left out because only the order of distances matters: offsets of 3 and 4 give 25.
// The products are formed in long long, since 50000 pixels squared no longer fits in 32 bits.
long long Distance(const POINT& a, const POINT& b)
{
    const long long dx = a.x - b.x;
    const long long dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The abscissa value at a pixel column.
double AbscissaValueAt(const Axe& abscissa, int x)
{
    return abscissa.ValueFromAxis(abscissa.axisToPixel()->ApplyInverse(x));
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3; a bare cast would cut 2.9 down to 2.
int RoundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

// Keeps the nearest candidate; the first of equals wins.
struct Nearest {
    long long best = LLONG_MAX;
    bool Offer(const POINT& pt, const POINT& candidate)
    {
        const long long d = Distance(pt, candidate);
        // Starting from LLONG_MAX lets the first candidate win, and >= makes a later equal one
        // lose.
        if (d >= best)
            return false;
        best = d;
        return true;
    }
    bool found() const { return best != LLONG_MAX; }
};

} // namespace

bool Pt2Cursor1D::FindCursor(const POINT& pt, int& index) const
{
    const CRect& plot = window_->plotRect;
    // Above or below the plot the row says nothing about the curve, so the column alone decides.
    // This index is neither limited to first_..last_ nor checked for a present value, and it is
    // given even without values. The rows top and bottom themselves count as inside.
    if (pt.y < plot.top || pt.y > plot.bottom) {
        index = RoundHalfAway(AbscissaValueAt(window_->abscissa, pt.x));
        return true;
    }
    if (values_ == nullptr)
        return false;
    Nearest nearest;
    for (int i = first_; i <= last_; ++i) {
        if (!IsPresent(values_[i]))
            continue;
        if (nearest.Offer(pt, window_->DataToPixel(i, values_[i])))
            index = i;
    }
    return nearest.found();
}

bool Pt2Cursor2D::FindCursor(const POINT& pt, int& index) const
{
    if (xs_ == nullptr || ys_ == nullptr)
        return false;
    Nearest nearest;
    for (int i = first_; i <= last_; ++i) {
        if (!IsPresent(xs_[i]) || !IsPresent(ys_[i]))
            continue;
        if (nearest.Offer(pt, window_->DataToPixel(xs_[i], ys_[i])))
            index = i;
    }
    return nearest.found();
}

bool Pt2Cursor2D::Drew(int index) const
{
    // The range test must come before the array reads, as any index may be passed in.
    return xs_ != nullptr && ys_ != nullptr && index >= first_ && index <= last_ && IsPresent(xs_[index]) &&
           IsPresent(ys_[index]);
}

bool Pt2CursorOctBars::FindCursor(const POINT& pt, int& index) const
{
    // Floor matches bars that begin at their index: 3.9 is still bar 3, and -0.2 gives -1 where a
    // cast would give bar 0. The index is not limited to existing bars.
    index = static_cast<int>(std::floor(AbscissaValueAt(*abscissa_, pt.x)));
    return true;
}

bool Pt2CursorProporcional::FindCursor(const POINT& pt, int& index) const
{
    index = RoundHalfAway(AbscissaValueAt(*abscissa_, pt.x));
    return true;
}

double SliceSeconds(const std::vector<double>* times, std::size_t k, double depth)
{
    return times != nullptr && k < times->size() ? (*times)[k] : depth;
}

bool Pt2Cursor2Flat::FindCursorInSlice(const POINT& pt, int& index, double& depth) const
{
    // Set before the early return, so that a failed search also leaves a defined depth.
    depth = -1.0;
    if (depths_ == nullptr || depths_->empty())
        return false;
    Nearest nearest;
    for (size_t k = 0; k < depths_->size(); ++k) {
        const double sliceDepth = (*depths_)[k];
        for (int i = first_; i <= last_; ++i) {
            // The slice's layout depth places the candidate, while the reported depth may be its
            // time. Slices are scanned outermost, so on a tie the earlier slice wins.
            if (nearest.Offer(pt, window_->DataToPixel(i, sliceDepth))) {
                index = i;
                depth = SliceSeconds(times_, k, sliceDepth);
            }
        }
    }
    return nearest.found();
}

bool Pt2Cursor3D::FindCursor(const POINT& pt, int& index) const
{
    if (window_ == nullptr || xs_ == nullptr || ys_ == nullptr || zs_ == nullptr)
        return false;
    Nearest nearest;
    bool found = false;
    for (int i = first_; i <= last_; ++i) {
        if (!IsPresent(xs_[i]) || !IsPresent(ys_[i]) || !IsPresent(zs_[i]))
            continue;
        // The depth has to be set before projecting, because here it can differ from point to
        // point.
        window_->SetDepth(zs_[i]);
        if (nearest.Offer(pt, window_->SliceDataToPixel(xs_[i], ys_[i]))) {
            index = i;
            found = true;
        }
    }
    window_->ResetAxisOffsets();
    return found;
}

bool Pt2Cursor2Cascade::FindCursorInSlice(const POINT& pt, int& index, double& depth) const
{
    depth = -1.0;
    // One Nearest serves the slices and the extra series, so an extra point must be strictly
    // nearer than the best slice point. It then replaces the index, while depth keeps the value
    // from the slices, or -1.
    Nearest nearest;
    bool compared = false;
    if (slices_ != nullptr && depths_ != nullptr) {
        // Slices and depths are paired by position, so the shorter vector ends the scan.
        for (size_t k = 0; k < slices_->size() && k < depths_->size(); ++k) {
            const double* values = (*slices_)[k];
            if (values == nullptr)
                continue;
            window_->SetDepth((*depths_)[k]);
            for (int i = first_; i <= last_; ++i) {
                if (!IsPresent(values[i]))
                    continue;
                compared = true;
                if (nearest.Offer(pt, window_->SliceDataToPixel(i, values[i]))) {
                    index = i;
                    depth = SliceSeconds(times_, k, (*depths_)[k]);
                }
            }
        }
    }
    if (extraValues_ != nullptr) {
        window_->SetDepth(extraDepth_);
        for (int i = first_; i <= last_; ++i) {
            if (!IsPresent(extraValues_[i]))
                continue;
            compared = true;
            if (nearest.Offer(pt, window_->SliceDataToPixel(i, extraValues_[i])))
                index = i;
        }
    }
    // Reached whether or not something was found, so the last depth set does not stay on the
    // window.
    window_->ResetAxisOffsets();
    return compared;
}
