/*
 * Lays text labels along a pixel line, keeps neighbours apart and formats their numbers. Begin has
 * to succeed first, since it stores the measurer, the pixel ends and the spacing that the other
 * steps read. A caller then fills `current` and calls Place, which either adds it to the list and
 * shrinks the free space held in reservedLow and reservedHigh, or parks it when it sticks out over
 * an end. PlaceEndLabels then uses the parked labels, and SetPrecision must run before
 * FormatLabelValue.
 */
#include "graphs/axis/axislabels.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/base/undef.h"
#include "graphs/axis/valuescreator.h"
#include "text/numberformat.h"

AxeLabels::AxeLabels() : lastMin(DBL_MAX) {}

AxeLabels::~AxeLabels() = default;

bool AxeLabels::Begin(TextMeasurer& measurer, int start, int end, double lo, double hi)
{
    list.clear();
    // A range that is empty, reversed or not finite has no labels.
    if (start == end || !(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi))
        return false;
    dc = &measurer;
    startPixel = start;
    endPixel = end;
    ascending = start < end;
    lastMin = lo;
    lastMax = hi;
    gap = ascending ? 5 : 0;
    const TextExtent probe = dc->Measure(L"88888");
    probeWidth = probe.cx;
    // Labels side by side need the probe's width, stacked ones one and a half text heights: a
    // height of 12 gives 18. The minimum of 1 also keeps LabelPlaces from dividing by zero.
    textHeight = probe.cy;
    // A measurer that gives no extent still leaves a usable spacing.
    pitch = std::max(1, ascending ? probeWidth : textHeight * 3 / 2);
    lowEnd = AxeLabel();
    highEnd = AxeLabel();
    reservedLow = startPixel;
    reservedHigh = endPixel;
    upward = true;
    current.emphasis = false;
    return true;
}

bool AxeLabels::IsUnchanged(int start, int end, double lo, double hi, int generator) const
{
    return start == startPixel && end == endPixel && lo == lastMin && hi == lastMax && generator == mode;
}

void AxeLabels::Invalidate()
{
    // DBL_MAX matches no ordinary range start, so IsUnchanged answers false until the next Begin.
    lastMin = DBL_MAX;
    list.clear();
}

void AxeLabels::ResetAttempt()
{
    lowEnd = AxeLabel();
    highEnd = AxeLabel();
    reservedLow = startPixel;
    reservedHigh = endPixel;
    upward = true;
    list.clear();
}

int AxeLabels::LabelPlaces() const
{
    return std::abs(endPixel - startPixel) / pitch;
}

int AxeLabels::CurrentExtent()
{
    if (!ascending)
        return textHeight;
    return dc != nullptr ? dc->Measure(current.text).cx : 0;
}

bool AxeLabels::Place(bool clampEnds, bool lenient)
{
    const int p = current.position;
    const int extent = CurrentExtent();
    const int minPixel = std::min(startPixel, endPixel);
    const int maxPixel = std::max(startPixel, endPixel);
    if (!ascending)
        lenient = false;
    // The low pixels of a vertical axis carry the high values.
    AxeLabel& lowSideSlot = ascending ? lowEnd : highEnd;
    AxeLabel& highSideSlot = ascending ? highEnd : lowEnd;

    int freeLow;
    int freeHigh;
    // An upward sweep is bounded by the labels behind it and the far axis end, a downward one by
    // the mirrored pair. On a vertical axis reservedLow starts at the largest pixel and falls as
    // labels are added.
    if (ascending) {
        freeLow = upward ? reservedLow : minPixel;
        freeHigh = upward ? maxPixel : reservedHigh;
    } else {
        freeLow = upward ? minPixel : reservedHigh;
        freeHigh = upward ? reservedLow : maxPixel;
    }

    if (p < minPixel || p > maxPixel)
        return true; // the value lies outside the axis: dropped
    int s = p - extent / 2;
    current.start = s;
    int e = s + extent;

    // Each slot holds one label. A second one for the same end makes Place return false, as if it
    // had not fitted.
    auto park = [this](AxeLabel& slot) {
        if (!slot.text.IsEmpty())
            return false;
        slot = current;
        return true;
    };
    if (!lenient && s < minPixel) {
        if (!clampEnds)
            return park(lowSideSlot);
        s = minPixel;
        e = s + extent;
    }
    if (e > maxPixel) {
        if (!clampEnds)
            return park(highSideSlot);
        if (keepInside) {
            s = maxPixel - extent;
            e = maxPixel;
        }
    }

    const bool fits = (lenient || s >= freeLow) && (!keepInside || s + extent <= freeHigh);
    if (!fits)
        return false;

    // The side being swept moves on past the new label, while the other reserve only tightens. On
    // a horizontal axis 0 to 100 with gap 5, a text 20 wide at 50 covers 40 to 60, so reservedLow
    // becomes 65 and reservedHigh 35. The next label upward fits at 75 but not at 70.
    if (ascending) {
        if (upward) {
            reservedLow = e + gap;
            reservedHigh = std::min(reservedHigh, s - gap);
        } else {
            reservedHigh = s - gap;
            reservedLow = std::max(reservedLow, e + gap);
        }
    } else {
        if (upward) {
            reservedLow = s - gap;
            reservedHigh = std::max(reservedHigh, e + gap);
        } else {
            reservedHigh = e + gap;
            reservedLow = std::min(reservedLow, s - gap);
        }
    }
    current.start = s;
    list.push_back(current);
    return true;
}

void AxeLabels::PlaceEndLabels(double lo, double hi)
{
    PlaceLowEnd(lo);
    PlaceHighEnd(hi);
}

void AxeLabels::PlaceLowEnd(double lo)
{
    // Going downward makes Place test the label against reservedHigh, the near edge of the labels
    // already placed.
    upward = false;
    if (!lowEnd.text.IsEmpty()) {
        current = lowEnd;
        Place(true, ascending);
        return;
    }
    // A horizontal axis gets an end label only from the slot. A vertical one writes the end value
    // itself, and the ignored result of Place means it is left out where it would collide.
    if (ascending)
        return;
    current.text = FormatLabelValue(lo);
    current.position = startPixel;
    current.emphasis = false;
    Place(true, false);
}

void AxeLabels::PlaceHighEnd(double hi)
{
    upward = true;
    if (!highEnd.text.IsEmpty()) {
        current = highEnd;
        Place(true, false);
        return;
    }
    if (ascending)
        return;
    current.text = FormatLabelValue(hi);
    current.position = endPixel;
    current.emphasis = false;
    Place(true, false);
}

void AxeLabels::Prune()
{
    const int low = std::min(startPixel, endPixel);
    const int high = std::max(startPixel, endPixel);
    std::erase_if(
        list, [low, high](const AxeLabel& label) { return label.position < low || label.position > high; });
}

CString AxeLabels::FormatLabelValue(double value) const
{
    if (useFormatNumber)
        return FormatNumber(value, 3, true, true, true, false);
    CString text;
    if (!engineering)
        text.Format(L"%.*f", decimals, value);
    else if (value != 0)
        text.Format(L"%.*f%s", decimals, value * mantissaScale, exponentText);
    else
        text = L"0";
    return text;
}

void AxeLabels::SetPrecision(double lo, double hi, double step)
{
    // Without a step there is nothing to derive decimals from, so FormatLabelValue takes its
    // FormatNumber branch, which it checks before `engineering`.
    if (step <= 0) {
        useFormatNumber = true;
        engineering = true;
        decimals = 0;
        return;
    }
    useFormatNumber = false;
    const double alo = std::fabs(lo);
    const double ahi = std::fabs(hi);
    const double m = std::max(alo, ahi);
    if (m >= 0.001 && m <= 1e8) {
        engineering = false;
        // A step of 0.25 needs 2 decimals. On a vertical axis an end of 1.234 may raise that to 3,
        // because each end can add at most one decimal to the count so far.
        decimals = Decimals(step, 6);
        if (!ascending) {
            // The end labels of a vertical axis show the ends themselves.
            if (alo > 0 && alo != step)
                decimals = std::max(decimals, Decimals(alo, decimals + 1));
            if (ahi > 0 && ahi != step && ahi != alo)
                decimals = std::max(decimals, Decimals(ahi, decimals + 1));
        }
        return;
    }
    engineering = true;
    // The exponent of the largest end, lowered to a multiple of three; a
    // range of zeros keeps exponent 0.
    int x = 0;
    if (m > 0 && std::isfinite(m)) {
        x = static_cast<int>(std::floor(std::log10(m)));
        // Floor instead of truncation keeps the mantissa at 1 or more for small values too: 0.0005
        // has exponent -4, lowered to -6, and prints as 500e-06. Likewise 250000000 goes from 8 to
        // 6 and prints as 250e+06.
        x = static_cast<int>(std::floor(x / 3.0)) * 3;
    }
    mantissaScale = 1.0 / std::pow(10.0, x);
    exponentText.Format(L"e%+03d", x);
    decimals = Decimals(step * mantissaScale, 2);
}

void AxeLabels::SetCreator(std::unique_ptr<AxeValuesCreator> newCreator)
{
    creator = std::move(newCreator);
}

double AxeLabels::ToAxis(double x) const
{
    if (creator == nullptr || k7700::is_undef(x))
        return x;
    return creator->ToAxis(x);
}

int Decimals(double x, int limit)
{
    if (limit < 0)
        limit = 0;
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, limit);
    // A number too long for the buffer counts as having no decimals; infinities and NaN end the
    // same way below, as their text has no point.
    if (result.ec != std::errc())
        return 0;
    const char* end = result.ptr;
    const char* point = std::find(static_cast<const char*>(buffer), end, '.');
    if (point == end)
        return 0;
    // Stops just after the point, so 5.000 yields 0 and 2.500 yields 1.
    while (end > point + 1 && end[-1] == '0')
        --end;
    return std::min(static_cast<int>(end - point - 1), limit);
}
