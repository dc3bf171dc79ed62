/*
 * Turns curve values into pixel geometry (polylines, stick tops, a filled outline, column maxima)
 * and spectrogram values into colours. Each builder empties its output, walks lines first..last in
 * order and gets its coordinates from AxisPixel; in the polyline builders a missing one ends the
 * stroke. PixelStrokes keeps points and counts in step, and those builders must finish with End,
 * directly or through Break, so that a lone last point is dropped. Crowded columns are reduced by
 * comparing a line's x with the column being gathered. Pixel y grows downwards, so std::min finds
 * the highest point.
 */
#include "graphs/axis/curvestrokes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/base/clampround.h"
#include "core/base/undef.h"
#include "graphs/axis/axis.h"

void PixelStrokes::Clear()
{
    points.clear();
    counts.clear();
    open = false;
}

void PixelStrokes::Begin()
{
    // Closing first removes an open stroke of fewer than two points, so two Begin calls in a row
    // leave one zero count and not two.
    End();
    counts.push_back(0);
    open = true;
}

void PixelStrokes::Add(int x, int y)
{
    // An open stroke guarantees the entry that counts.back() needs below.
    if (!open)
        Begin();
    points.push_back(PixelPoint{x, y});
    ++counts.back();
}

void PixelStrokes::End()
{
    if (!open)
        return;
    open = false;
    // A stroke of 0 or 1 point is taken back from both vectors. The sum of counts must equal the
    // number of points, or every later stroke would be read from a shifted position.
    if (counts.back() < 2) {
        points.resize(points.size() - static_cast<size_t>(counts.back()));
        counts.pop_back();
    }
}

namespace
{

bool IsPresent(double value)
{
    return std::isfinite(value) && k7700::is_defined(value);
}

// The pixels of line i, false when either is missing.
bool LinePixels(const Axe& abscissa, const Axe& ordinate, const double* values, int i, int& x, int& y)
{
    // The line number itself is the abscissa value. The tests stop at the first failure, so x may
    // be written although the result is false; use x and y only on true.
    return IsPresent(values[i]) && AxisPixel(abscissa, i, x) && AxisPixel(ordinate, values[i], y);
}

// Gathers the points of a curve column by column: per pixel column the
// stroke runs from where it entered the column down to the column's top,
// then to its bottom, then to its last point, then on to the next column.
class ColumnStrokeBuilder
{
  public:
    explicit ColumnStrokeBuilder(PixelStrokes& out) : out_(out) {}

    // Only the point that enters a column is output at once. Further points at the same x just
    // move the extremes and the last y, until another x finishes the column.
    void Add(int x, int y)
    {
        if (inColumn_ && x == column_) {
            top_ = std::min(top_, y);
            bottom_ = std::max(bottom_, y);
            lastY_ = y;
            return;
        }
        if (inColumn_)
            FinishColumn();
        out_.Add(x, y);
        inColumn_ = true;
        column_ = x;
        top_ = bottom_ = lastY_ = drawnY_ = y;
    }
    // A missing point: the column is finished and the stroke ends.
    void Break()
    {
        // Must come before End: the pending points belong to this stroke, and adding them
        // afterwards would open a new one.
        if (inColumn_)
            FinishColumn();
        inColumn_ = false;
        out_.End();
    }

  private:
    // Outputs what the entry point left out, at most three points, and skips a y where the stroke
    // already stands. Rows 50, 20, 80, 60 of one column give 50 on entry, then 20, 80 and 60 here;
    // rows 20, 80, 80 give 20 on entry and only 80 here.
    void FinishColumn()
    {
        if (top_ != drawnY_)
            out_.Add(column_, top_);
        if (bottom_ != top_)
            out_.Add(column_, bottom_);
        if (lastY_ != bottom_)
            out_.Add(column_, lastY_);
    }

    PixelStrokes& out_;
    bool inColumn_ = false;
    int column_ = 0;
    int top_ = 0;
    int bottom_ = 0;
    int lastY_ = 0;
    int drawnY_ = 0;
};

} // namespace

// Writes pixel only on success. The second test catches a present value that the axis maps to no
// pixel, so ClampRound gets finite numbers only.
bool AxisPixel(const Axe& axis, double value, int& pixel)
{
    if (!IsPresent(value))
        return false;
    const double p = axis.valueToPixel()->ApplyForward(value);
    if (!IsPresent(p))
        return false;
    pixel = ClampRound(p);
    return true;
}

bool IsDenseCurve(int first, int last, int plotWidth, int perColumn)
{
    return static_cast<long long>(last) - first > static_cast<long long>(perColumn) * plotWidth;
}

void BuildLineStrokes(const Axe& abscissa, const Axe& ordinate, const double* values, int first, int last,
                      int plotWidth, PixelStrokes& out)
{
    out.Clear();
    if (values == nullptr || last < first)
        return;
    if (!IsDenseCurve(first, last, plotWidth, 4)) {
        for (int i = first; i <= last; ++i) {
            int x = 0;
            int y = 0;
            if (LinePixels(abscissa, ordinate, values, i, x, y))
                out.Add(x, y);
            else
                out.End();
        }
        out.End();
        return;
    }
    ColumnStrokeBuilder columns(out);
    for (int i = first; i <= last; ++i) {
        int x = 0;
        int y = 0;
        if (LinePixels(abscissa, ordinate, values, i, x, y))
            columns.Add(x, y);
        else
            columns.Break();
    }
    // The last column is still pending here; without this its top, bottom and last point would be
    // lost.
    columns.Break();
}

void BuildDenseXYStrokes(const Axe& abscissa, const Axe& ordinate, const double* xs, const double* ys,
                         int first, int last, PixelStrokes& out)
{
    out.Clear();
    if (xs == nullptr || ys == nullptr)
        return;
    // There is no density test: where each column holds a single point, the builder passes the
    // points through as a plain polyline.
    ColumnStrokeBuilder columns(out);
    for (int i = first; i <= last; ++i) {
        int x = 0;
        int y = 0;
        if (AxisPixel(abscissa, xs[i], x) && AxisPixel(ordinate, ys[i], y))
            columns.Add(x, y);
        else
            columns.Break();
    }
    columns.Break();
}

void BuildPeakStrokes(const Axe& abscissa, const Axe& ordinate, const double* values, int first, int last,
                      PixelStrokes& out)
{
    out.Clear();
    if (values == nullptr)
        return;
    bool inColumn = false;
    int column = 0;
    int top = 0;
    for (int i = first; i <= last; ++i) {
        int x = 0;
        int y = 0;
        if (!LinePixels(abscissa, ordinate, values, i, x, y)) {
            // A gap inside a column splits it: the peak so far ends the old stroke, and lines
            // after the gap start a new stroke at the same x.
            if (inColumn)
                out.Add(column, top);
            inColumn = false;
            out.End();
            continue;
        }
        if (inColumn && x == column) {
            top = std::min(top, y);
            continue;
        }
        // A peak is known only once x changes, so each point is output one column late. At the
        // start and after a gap nothing is pending, and only the stroke is opened.
        if (inColumn)
            out.Add(column, top);
        else
            out.Begin();
        inColumn = true;
        column = x;
        top = y;
    }
    if (inColumn)
        out.Add(column, top);
    out.End();
}

void BuildStickTops(const Axe& abscissa, const Axe& ordinate, const double* values, int first, int last,
                    int plotWidth, std::vector<PixelPoint>& out)
{
    out.clear();
    if (values == nullptr)
        return;
    const bool dense = IsDenseCurve(first, last, plotWidth, 4);
    for (int i = first; i <= last; ++i) {
        int x = 0;
        int y = 0;
        if (!LinePixels(abscissa, ordinate, values, i, x, y))
            continue;
        // Sticks stand alone, so a missing line does not end a column here: lines with the same x
        // on both sides of it share one stick.
        if (dense && !out.empty() && out.back().x == x)
            out.back().y = std::min(out.back().y, y);
        else
            out.push_back(PixelPoint{x, y});
    }
}

void BuildXYStrokes(const Axe& abscissa, const Axe& ordinate, const double* xs, const double* ys, int first,
                    int last, PixelStrokes& out)
{
    out.Clear();
    if (xs == nullptr || ys == nullptr)
        return;
    for (int i = first; i <= last; ++i) {
        int x = 0;
        int y = 0;
        if (!AxisPixel(abscissa, xs[i], x) || !AxisPixel(ordinate, ys[i], y)) {
            out.End();
            continue;
        }
        // The open test must come first. It guarantees that counts has an entry, and after a gap
        // it keeps the new stroke's first point from being compared with the end of the previous
        // stroke.
        if (out.open && out.counts.back() > 0 && out.points.back() == PixelPoint{x, y})
            continue;
        out.Add(x, y);
    }
    out.End();
}

void BuildMinMaxBandStrokes(const Axe& abscissa, const Axe& ordinate, const double* minValues,
                            const double* maxValues, int first, int last, int plotWidth, PixelStrokes& out)
{
    out.Clear();
    if (minValues == nullptr || maxValues == nullptr)
        return;
    // Each line gives two points here, and so does each reduced column.
    const bool dense = IsDenseCurve(first, last, plotWidth, 2);
    bool inColumn = false;
    int column = 0;
    int low = 0;  // pixel of the lowest minimum of the column
    int high = 0; // pixel of the highest maximum
    // Low goes before high as in the sparse form, so the connecting line runs from this column's
    // maximum to the next column's minimum.
    const auto finishColumn = [&] {
        out.Add(column, low);
        out.Add(column, high);
    };
    for (int i = first; i <= last; ++i) {
        int x = 0;
        int yMin = 0;
        int yMax = 0;
        if (!LinePixels(abscissa, ordinate, minValues, i, x, yMin) ||
            !AxisPixel(ordinate, maxValues[i], yMax)) {
            if (inColumn)
                finishColumn();
            inColumn = false;
            out.End();
            continue;
        }
        // In the sparse form inColumn stays false, so the column steps at a gap and after the loop
        // do nothing.
        if (!dense) {
            out.Add(x, yMin);
            out.Add(x, yMax);
            continue;
        }
        if (inColumn && x == column) {
            low = std::max(low, yMin);
            high = std::min(high, yMax);
            continue;
        }
        if (inColumn)
            finishColumn();
        inColumn = true;
        column = x;
        low = yMin;
        high = yMax;
    }
    if (inColumn)
        finishColumn();
    out.End();
}

void BuildSliceOutline(const Axe& abscissa, const Axe& ordinate, const double* values, int first, int last,
                       int left, int top, int right, int bottom, std::vector<PixelPoint>& out)
{
    out.clear();
    out.push_back(PixelPoint{left, bottom});
    if (values != nullptr) {
        // A value still at -DBL_MAX marks a column without a present value; it falls to the
        // bottom, as does a value the axis gives no pixel. With top 10 and bottom 200 a pixel of
        // -35 becomes 10. std::clamp requires top <= bottom.
        const auto heldY = [&](double value) {
            int y = bottom;
            if (value > -DBL_MAX && !AxisPixel(ordinate, value, y))
                y = bottom;
            return std::clamp(y, top, bottom);
        };
        bool inColumn = false;
        int column = 0;
        double largest = -DBL_MAX;
        for (int i = first; i <= last; ++i) {
            int x = 0;
            if (!AxisPixel(abscissa, i, x))
                continue;
            if (inColumn && x > column) {
                out.push_back(PixelPoint{column, heldY(largest)});
                largest = -DBL_MAX;
            }
            // The column is opened even when the value is missing, so the outline drops to the
            // bottom there instead of bridging the gap.
            inColumn = true;
            column = x;
            if (IsPresent(values[i]))
                largest = std::max(largest, values[i]);
        }
        if (inColumn)
            out.push_back(PixelPoint{column, heldY(largest)});
    }
    out.push_back(PixelPoint{right, bottom});
}

void ReduceColumnsToMax(const Axe& abscissa, const double* values, int first, int last,
                        std::vector<ColumnValue>& out)
{
    out.clear();
    if (values == nullptr)
        return;
    for (int i = first; i <= last; ++i) {
        int x = 0;
        if (!IsPresent(values[i]) || !AxisPixel(abscissa, i, x))
            continue;
        // Values are compared, not pixels, so no ordinate is needed. The last entry of out is the
        // column being gathered.
        if (!out.empty() && out.back().x == x)
            out.back().value = std::max(out.back().value, values[i]);
        else
            out.push_back(ColumnValue{x, values[i]});
    }
}

// ------------------------------------------------------ the spectrogram colours

int SpectrogramColourIndex(double value, double reference, double rangeDb)
{
    if (!IsPresent(value) || value <= 0 || !IsPresent(reference) || reference <= 0)
        return 0;
    const double level = 20 * std::log10(value / reference);
    // The negated comparison also takes a NaN range into this branch, and the division below never
    // sees zero.
    if (!(rangeDb > 0) || !IsPresent(rangeDb))
        return level >= 0 ? 255 : 0;
    // Maps -rangeDb..0 dB onto 0..256. With reference 1 and a range of 80, the value 0.01 lies at
    // -40 dB and gives 256 - 40 * 256 / 80 = 128. The reference itself gives 256 and is held at
    // 255.
    const double index = 256 + level * 256 / rangeDb;
    // Both ends are tested before the cast, since converting a double outside the range of int is
    // undefined; an extreme ratio can make the level infinite.
    if (!(index > 0))
        return 0;
    if (index >= 255)
        return 255;
    return static_cast<int>(index);
}

namespace
{

// The table's rows must ascend by index and run from 0 to 255, because the palette search stops at
// the first row that is not below the index.
struct PaletteRow {
    int index;
    int r, g, b;
};

// The rows the palette runs through; the colours between are interpolated.
constexpr PaletteRow kPaletteRows[] = {
    {0, 0, 0, 0},       {32, 0, 0, 112},    {64, 35, 0, 150},    {128, 170, 1, 148},
    {160, 225, 91, 35}, {192, 249, 161, 0}, {224, 255, 214, 68}, {255, 255, 255, 255},
};

} // namespace

uint32_t SpectrogramPaletteRgb(int index)
{
    index = std::clamp(index, 0, 255);
    const PaletteRow* lo = &kPaletteRows[0];
    const PaletteRow* hi = lo;
    for (const PaletteRow& row : kPaletteRows) {
        hi = &row;
        if (row.index >= index)
            break;
        lo = &row;
    }
    const auto mix = [&](int a, int b) {
        // Index 0 stops at the first row with lo and hi the same, where the interpolation would
        // divide by zero.
        if (hi->index == lo->index)
            return b;
        // Index 48 lies between rows 32 and 64: red is 0 + 35 * 16 / 32 = 17 and blue 112 + 38 *
        // 16 / 32 = 131. Multiplying before dividing keeps the integer fraction.
        return a + (b - a) * (index - lo->index) / (hi->index - lo->index);
    };
    const uint32_t r = static_cast<uint32_t>(mix(lo->r, hi->r));
    const uint32_t g = static_cast<uint32_t>(mix(lo->g, hi->g));
    const uint32_t b = static_cast<uint32_t>(mix(lo->b, hi->b));
    return (r << 16) | (g << 8) | b;
}
