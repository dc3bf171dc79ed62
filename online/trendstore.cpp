/*
 * Keeps a time-ordered window of records in parallel arrays, where one index means the same entry
 * in times, x, speeds, marks and each row of values. Init sizes the arrays, Append opens an entry
 * at index count, and SetValue then fills its rows. Drop moves the remaining entries to the front,
 * either because Append found the store full or because Window scrolled past them. The stores take
 * their zero of time from a shared, locked origin unless Init was given one.
 */
#include "online/trendstore.h"

#include <algorithm>
#include <cfloat>

#include "core/base/filetimes.h"
#include "core/io/datarecordheader.h"

namespace k7700
{

namespace
{

bool is_defined_value(double v)
{
    // DBL_MAX stands for "no value". A NaN also fails this comparison, so neither reaches the
    // extremes.
    return v < DBL_MAX;
}

// Span added to the only entry's time so a one-entry window has a width.
constexpr int64_t kSingleEntrySpan = 10000; // 1 ms

} // namespace

// ------------------------------------------------------------ TrendOrigin

TrendOrigin::TrendOrigin()
{
    now_local(origin_);
}

TrendOrigin& TrendOrigin::Instance()
{
    static TrendOrigin instance;
    return instance;
}

void TrendOrigin::Take(const sys::FILETIME& time)
{
    std::lock_guard guard(lock_);
    // The first caller after a Release wins; later times are ignored, so the zero of the axes does
    // not move during a run.
    if (taken_)
        return;
    origin_ = time;
    taken_ = true;
}

void TrendOrigin::Release()
{
    std::lock_guard guard(lock_);
    // origin_ keeps its old value, which Get still returns until the next Take.
    taken_ = false;
}

sys::FILETIME TrendOrigin::Get()
{
    std::lock_guard guard(lock_);
    return origin_;
}

bool TrendOrigin::IsTaken()
{
    std::lock_guard guard(lock_);
    return taken_;
}

// ------------------------------------------------------------- TrendStore

void TrendStore::Init(uint32_t minimumKept, uint32_t capacityWanted, uint32_t rowCount)
{
    Destroy();
    origin_pending = true;
    rows = rowCount;
    if (rows == 0)
        return;
    minimum_kept = minimumKept;
    // Capacity must exceed minimum_kept, or a full store would drop nothing and Append would write
    // past the arrays. With 100 kept and 50 wanted it becomes 101.
    capacity = capacityWanted > minimumKept ? capacityWanted : minimumKept + 1;
    times.assign(capacity, sys::FILETIME{});
    x.assign(capacity, 0.0);
    speeds.assign(capacity, 0.0);
    values.assign(rows, std::vector<double>(capacity, 0.0));
    row_minimum.assign(rows, DBL_MAX);
    row_maximum.assign(rows, -DBL_MAX);
    count = 0;
    last = 0;
    ResetExtremes();
}

void TrendStore::Init(uint32_t minimumKept, uint32_t capacityWanted, uint32_t rowCount,
                      const sys::FILETIME& originTime)
{
    // Runs first, because it sets origin_pending again and Append would then replace the given
    // origin.
    Init(minimumKept, capacityWanted, rowCount);
    origin = originTime;
    origin_pending = false;
}

void TrendStore::Append(const DataRecordHeader& header)
{
    // A store made with no rows has no arrays.
    if (rows == 0 || capacity == 0)
        return;
    // With capacity 1000 and 800 kept, the append that finds 1000 entries drops the oldest 200 and
    // writes at index 800.
    if (count >= capacity)
        Drop(capacity - minimum_kept);
    // The origin is fetched at the first append, not in Init, so that a Take made in between still
    // counts. Later changes of the shared origin leave this store alone.
    if (origin_pending) {
        origin = TrendOrigin::Instance().Get();
        origin_pending = false;
    }
    const sys::FILETIME time = header.time;
    const double speed = header.speed;
    times[count] = time;
    x[count] = seconds_between(time, origin);
    speeds[count] = speed;
    if (!marks.empty())
        marks[count] = 0;
    if (is_defined_value(speed)) {
        speed_minimum = std::min(speed_minimum, speed);
        speed_maximum = std::max(speed_maximum, speed);
    }
    // SetValue writes to this index, and Drop does not adjust it. Set the row values right after
    // Append, before entries are moved again.
    last = count;
    ++count;
}

void TrendStore::SetValue(uint32_t row, double value)
{
    if (row >= rows || last >= capacity)
        return;
    values[row][last] = value;
    if (is_defined_value(value)) {
        row_minimum[row] = std::min(row_minimum[row], value);
        row_maximum[row] = std::max(row_maximum[row], value);
    }
}

void TrendStore::Drop(uint32_t n)
{
    if (n >= count) {
        count = 0;
    } else {
        auto shift = [n, this](auto& array) {
            // The ranges overlap, which a forward copy allows because the target lies before the
            // source.
            std::copy(array.begin() + n, array.begin() + count, array.begin());
        };
        shift(times);
        shift(x);
        shift(speeds);
        if (!marks.empty())
            shift(marks);
        for (auto& row : values)
            shift(row);
        count -= n;
    }
    // A dropped entry may have held a minimum or maximum, and only a new scan can find the next
    // one.
    RecomputeExtremes();
}

void TrendStore::AllocMarks()
{
    // Sized by capacity, so call it after Init, which clears the marks through Destroy.
    marks.assign(capacity, 0);
}

void TrendStore::MarkSaved(const sys::FILETIME& time)
{
    if (marks.empty())
        return;
    // Searches from the newest entry back, so of several entries with equal times only the latest
    // is marked.
    for (uint32_t i = count; i-- > 0;) {
        if (times[i] == time) {
            marks[i] = 1;
            return;
        }
    }
}

void TrendStore::Window(sys::FILETIME& from, sys::FILETIME& to, double& xFrom, double& xTo, int64_t span)
{
    if (count == 0)
        return;
    const sys::FILETIME newest = times[count - 1];
    if (span <= 0) {
        from = times[0];
        xFrom = x[0];
        if (count == 1) {
            to = from + kSingleEntrySpan;
            xTo = seconds_between(to, origin);
        } else {
            to = newest;
            xTo = x[count - 1];
        }
    } else if (to < newest) {
        // An xTo of 0 means there is no previous window, so the first one starts at the origin.
        if (xTo == 0.0) {
            from = origin;
            to = origin + span;
        }
        // The window advances by a third of its length until the newest
        // entry lies inside it; the number of steps is computed at once
        // (a window left far behind would otherwise loop for long), and a
        // span under three units still advances by one.
        if (to < newest) {
            const int64_t step = std::max<int64_t>(span / 3, 1);
            const int64_t behind = newest - to;
            // Rounds the distance up to whole steps. With span 90, to 90 and newest 190, step is
            // 30 and behind is 100, giving 4 steps: to becomes 210 and from 120.
            to += ((behind + step - 1) / step) * step;
        }
        from = to;
        from -= span;
        xFrom = seconds_between(from, origin);
        xTo = seconds_between(to, origin);
    }
    uint32_t older = 0;
    // Stops at the first entry inside the window, which relies on the times being in ascending
    // order.
    while (older < count && times[older] < from)
        ++older;
    if (older > 0)
        Drop(older);
}

void TrendStore::Destroy()
{
    times.clear();
    x.clear();
    speeds.clear();
    values.clear();
    row_minimum.clear();
    row_maximum.clear();
    marks.clear();
    text.clear();
    // rows keeps its value, so the zero capacity is what makes Append and SetValue return early on
    // a destroyed store.
    capacity = 0;
    count = 0;
    last = 0;
}

void TrendStore::ResetExtremes()
{
    speed_minimum = DBL_MAX;
    speed_maximum = -DBL_MAX;
    std::fill(row_minimum.begin(), row_minimum.end(), DBL_MAX);
    std::fill(row_maximum.begin(), row_maximum.end(), -DBL_MAX);
}

void TrendStore::RecomputeExtremes()
{
    ResetExtremes();
    for (uint32_t i = 0; i < count; ++i) {
        if (is_defined_value(speeds[i])) {
            speed_minimum = std::min(speed_minimum, speeds[i]);
            speed_maximum = std::max(speed_maximum, speeds[i]);
        }
        for (uint32_t r = 0; r < rows; ++r) {
            const double v = values[r][i];
            if (is_defined_value(v)) {
                row_minimum[r] = std::min(row_minimum[r], v);
                row_maximum[r] = std::max(row_maximum[r], v);
            }
        }
    }
}

} // namespace k7700
