// The shared trend time state and the window arithmetic of the trend graphs.

#include "graphs/axis/trendtime.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/base/filetimes.h"
#include "core/base/undef.h"

using k7700::operator<;
using k7700::operator>;
using k7700::operator<=;
using k7700::operator>=;
using k7700::operator-;
using k7700::operator+;

// Built on the first call and kept until the program ends. Callers get a reference, so a field set
// by one graph is seen by the others.
TrendTimeState& TrendTimeState::Instance()
{
    static TrendTimeState state;
    return state;
}

void TrendTimeState::ResetLiveWindow(double minutes)
{
    liveSpan = static_cast<int64_t>(minutes * 60.0 * k7700::kTicksPerSecond);
    // Both the stamps and their seconds go back to zero together. The mode, the cursor and the
    // history fields keep their values.
    liveStart = liveEnd = sys::FILETIME{};
    liveStartSec = liveEndSec = 0.0;
}

// The span goes into the data and the home fields alike. The window operations below read only
// dataStart, dataEnd and cursor, so zooming leaves the home window as it was.
void TrendTimeState::EnterHistory(const sys::FILETIME& first, const sys::FILETIME& last)
{
    mode = kTrendHistory;
    dataStart = homeStart = first;
    dataEnd = homeEnd = last;
    cursor = last;
}

namespace
{

// Moves the window back inside [lo, hi] keeping the width (the given one,
// or without one the window's own before each move), then cuts both ends.
void ClampWindow(sys::FILETIME& s, sys::FILETIME& e, const sys::FILETIME& lo, const sys::FILETIME& hi,
                 const int64_t* width)
{
    // With data 0..100, a window 90..130 becomes 60..100. A window 150 wide that ends past 100 is
    // first set to -50..100, then pushed to 0..150, and only the cut after both moves brings it to
    // 0..100.
    if (e > hi) {
        const int64_t w = width ? *width : e - s;
        e = hi;
        s = e + (-w);
    }
    if (s < lo) {
        const int64_t w = width ? *width : e - s;
        s = lo;
        e = s + w;
    }
    if (e > hi)
        e = hi;
    if (s < lo)
        s = lo;
}

} // namespace

void TrendTimeState::ClampTimeWindow(sys::FILETIME& s, sys::FILETIME& e, int64_t w) const
{
    ClampWindow(s, e, dataStart, dataEnd, &w);
}

void TrendTimeState::ClampTimeWindow(sys::FILETIME& s, sys::FILETIME& e) const
{
    ClampWindow(s, e, dataStart, dataEnd, nullptr);
}

void TrendTimeState::MoveTimeLeft(sys::FILETIME& s, sys::FILETIME& e) const
{
    // The width is taken before the ends move, so the clamp can restore it at the start of the
    // data: with data from 0, 5..55 shifts to -5..45 and comes back as 0..50.
    const int64_t w = e - s;
    s = s + (-(w / 5));
    e = e + (-(w / 5));
    ClampTimeWindow(s, e, w);
}

void TrendTimeState::MoveTimeRight(sys::FILETIME& s, sys::FILETIME& e) const
{
    const int64_t w = e - s;
    s = s + w / 5;
    e = e + w / 5;
    ClampTimeWindow(s, e, w);
}

void TrendTimeState::ZoomTimeIn(sys::FILETIME& s, sys::FILETIME& e) const
{
    // The floor of one second keeps repeated zooming from shrinking the window to nothing.
    const int64_t half = std::max<int64_t>((e - s) / 2, k7700::kTicksPerSecond);
    // The cursor becomes the middle of the new window unless the clamp shifts it. With the cursor
    // elsewhere, 0..40 becomes 10..30.
    if (cursor >= s && cursor <= e)
        s = cursor + (-(half / 2));
    else
        s = s + (half - half / 2);
    e = s + half;
    ClampTimeWindow(s, e, half);
}

void TrendTimeState::ZoomTimeOut(sys::FILETIME& s, sys::FILETIME& e) const
{
    const int64_t w = e - s;
    const sys::FILETIME anchor = cursor >= s && cursor <= e ? cursor : s;
    // One old width goes to each side of the anchor: 40..60 with the cursor at 50 becomes 30..70,
    // and with the cursor outside 20..60. Once the doubled width exceeds the data, the clamp
    // leaves the whole data span.
    s = anchor + (-w);
    e = s + 2 * w;
    ClampTimeWindow(s, e, 2 * w);
}

bool TrendTimeState::KeepTimeCursorVisible(sys::FILETIME& s, sys::FILETIME& e) const
{
    const int64_t w = e - s;
    // A cursor exactly on either end counts as visible. A cursor at 100 to the right of 0..30
    // gives 80..110; near the ends of the data the clamp may leave it closer to the edge than a
    // third.
    if (s > cursor) {
        s = cursor + (-(w / 3));
        e = s + w;
    } else if (e < cursor) {
        e = cursor + w / 3;
        s = e + (-w);
    } else {
        return false;
    }
    ClampTimeWindow(s, e, w);
    return true;
}

TrendCursorRecord TrendRecordAt(const sys::FILETIME* times, int count, const sys::FILETIME& time)
{
    TrendCursorRecord r;
    r.after = std::max(count, 0);
    if (times == nullptr || count <= 0)
        return r;
    const sys::FILETIME* end = times + count;
    // Binary search for the first entry not earlier than the time, which is why the stamps must
    // ascend. For 10, 20, 30 the time 25 gives before 1 and after 2, the time 5 gives -1 and 0,
    // and the time 40 gives 2 and 3.
    const sys::FILETIME* it = std::lower_bound(
        times, end, time, [](const sys::FILETIME& a, const sys::FILETIME& b) { return a < b; });
    const int at = static_cast<int>(it - times);
    // Not earlier and not later means equal. Among equal stamps this is the first one.
    if (it != end && !(time < *it)) {
        r.exact = true;
        r.index = at;
        r.before = at - 1;
        r.after = at + 1;
        return r;
    }
    r.before = at - 1;
    r.after = at;
    return r;
}

namespace
{

// The neighbour nearer to the time, the later one on a tie; -1 when the
// time lies outside the entries.
int NearerNeighbour(const TrendCursorRecord& r, const sys::FILETIME* times, int count,
                    const sys::FILETIME& time)
{
    if (r.after < r.before || r.before < 0 || r.after >= count)
        return -1;
    // The strict comparison sends a tie to the later entry: between 10 and 20, the time 15 picks
    // 20.
    return time - times[r.before] < times[r.after] - time ? r.before : r.after;
}

} // namespace

TrendCursorValue TrendValueAtCursor(const TrendTimeState& state, const double* values,
                                    const sys::FILETIME* times, int count)
{
    if (values == nullptr || times == nullptr || count <= 0)
        return {DBL_MAX, DBL_MAX};
    if (state.mode == kTrendLive)
        return {values[count - 1], values[count - 1]};
    const TrendCursorRecord r = TrendRecordAt(times, count, state.cursor);
    if (r.exact)
        return {values[r.index], values[r.index]};
    const int near = NearerNeighbour(r, times, count, state.cursor);
    // The test of near has to come first: outside the entries, before is -1 or after is count, and
    // neither may index the row. A gap on either side gives no value, even when the nearer
    // neighbour has one.
    if (near < 0 || k7700::is_undef(values[r.before]) || k7700::is_undef(values[r.after]))
        return {DBL_MAX, DBL_MAX};
    return {DBL_MAX, values[near]};
}

int TrendIndexAtCursor(const TrendTimeState& state, const sys::FILETIME* times, int count)
{
    if (times == nullptr || count <= 0)
        return -1;
    if (state.mode == kTrendLive)
        return count - 1;
    const TrendCursorRecord r = TrendRecordAt(times, count, state.cursor);
    if (r.exact)
        return r.index;
    // Both ends are settled here because NearerNeighbour answers -1 outside the entries.
    if (r.before < 0)
        return 0;
    if (r.after >= count)
        return count - 1;
    return NearerNeighbour(r, times, count, state.cursor);
}

void TrendVisibleIndices(const double* seconds, int count, double startSec, double endSec, int& first,
                         int& last)
{
    first = last = 0;
    if (seconds == nullptr || count < 2)
        return;
    // Stays at the last entry when no earlier one reaches startSec, just as last stays 0 when no
    // later one lies at or before endSec.
    first = count - 1;
    for (int i = 0; i < count - 1; ++i)
        if (seconds[i] >= startSec) {
            first = i;
            break;
        }
    for (int j = count - 1; j > 0; --j)
        if (seconds[j] <= endSec) {
            last = j;
            break;
        }
    // Widening also repairs a window that falls between two entries. For seconds 0, 10, 20, 30 and
    // the window 12..18, first is 2 and last is 1; after this step they are 1 and 2, the pair
    // around the window.
    if (first > 0)
        --first;
    if (last < count - 1)
        ++last;
}

TrendStatistics ComputeTrendStatistics(const double* values, int count)
{
    TrendStatistics st{0, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX};
    if (values == nullptr)
        return st;
    double sum = 0.0;
    // Local extremes, so that the DBL_MAX marks in the result survive when no entry holds a value.
    double lo = DBL_MAX;
    double hi = -DBL_MAX;
    for (int i = 0; i < count; ++i) {
        if (!k7700::is_defined(values[i]))
            continue;
        ++st.count;
        sum += values[i];
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    if (st.count == 0)
        return st;
    // The deviation needs the finished mean, hence a second pass over the same entries. For 2, 4
    // and 6 the mean is 4 and the squares add up to 8, so the deviation is the root of 8/3, about
    // 1.63.
    st.mean = sum / st.count;
    double squares = 0.0;
    for (int i = 0; i < count; ++i)
        if (k7700::is_defined(values[i]))
            squares += (values[i] - st.mean) * (values[i] - st.mean);
    st.deviation = std::sqrt(squares / st.count);
    st.minimum = lo;
    st.maximum = hi;
    return st;
}

double PercentOfMean(double value, double mean)
{
    if (!k7700::is_defined(value) || !k7700::is_defined(mean) || mean == 0.0)
        return DBL_MAX;
    // Dividing by the size of the mean keeps the sign of the value: -5 against a mean of -20 gives
    // -25.
    return value / std::fabs(mean) * 100.0;
}
