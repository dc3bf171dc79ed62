#pragma once
// Trend stores: the window of the most recent records of a data buffer, each
// with its time stamp, its time in seconds since a common origin, the
// record's speed and one value per row (a row is one quantity of the buffer).
// Running minima and maxima let graphs scale without scanning; when the store
// is full it drops its oldest entries in one block, so appending moves data
// only once every (capacity - minimum kept) appends.
//
// All stores of a running measurement share one time origin, the
// process-wide `TrendOrigin`, so their time axes line up.
//
// A value is defined when it is below DBL_MAX; running minima start at
// DBL_MAX and maxima at -DBL_MAX.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "platform/sys/sync.h"
#include "platform/sys/wintime.h"

namespace k7700
{

struct DataRecordHeader;

// The time origin of the trends of a measurement: taken by the first data of
// a run, released when a new measurement begins.
class TrendOrigin
{
  public:
    // The process-wide instance; its origin is the local time when it was
    // first asked for.
    static TrendOrigin& Instance();

    // Sets the origin unless it has been taken since the last release.
    void Take(const sys::FILETIME& time);
    // The next Take sets the origin again.
    void Release();
    sys::FILETIME Get();
    bool IsTaken();

  private:
    TrendOrigin();

    sys::CriticalSection lock_; // guards taken_ and origin_
    bool taken_ = false;
    sys::FILETIME origin_;
};

// A trend store has no lock of its own: the data buffer that owns it holds
// its own lock around every use.
class TrendStore
{
  public:
    // Sets origin_pending and the row count; with rows 0 the store stays
    // empty and takes no appends. Otherwise capacity becomes at least
    // minimumKept + 1 and all arrays are made anew.
    void Init(uint32_t minimumKept, uint32_t capacityWanted, uint32_t rowCount);
    // The same with a fixed origin (a store filled from stored records).
    void Init(uint32_t minimumKept, uint32_t capacityWanted, uint32_t rowCount,
              const sys::FILETIME& originTime);

    // One entry from a record header (its time and speed). A full store
    // first drops capacity - minimum_kept entries.
    void Append(const DataRecordHeader& header);
    // The value of `row` for the newest entry.
    void SetValue(uint32_t row, double value);
    // Removes the n oldest entries and recomputes the extremes.
    void Drop(uint32_t n);
    // Count 0; arrays and extremes stay.
    void Clear() { count = 0; }
    void AllocMarks();
    // Marks the newest entry with that time as saved.
    void MarkSaved(const sys::FILETIME& time);
    // The window a graph shows (`to` and `xTo` carry the previous window in
    // and the new one out); drops the entries that scrolled out of it.
    // `span` in 100-ns units; 0 or less shows everything.
    void Window(sys::FILETIME& from, sys::FILETIME& to, double& xFrom, double& xTo, int64_t span);
    void Destroy();

    bool origin_pending = true;
    sys::FILETIME origin;
    uint32_t rows = 0;
    uint32_t minimum_kept = 0;
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t last = 0; // index of the newest entry

    std::vector<sys::FILETIME> times;
    std::vector<double> x; // seconds from origin
    std::vector<double> speeds;
    double speed_minimum = 0.0;
    double speed_maximum = 0.0;
    std::vector<std::vector<double>> values; // rows x capacity
    std::vector<double> row_minimum;
    std::vector<double> row_maximum;
    std::vector<uint8_t> marks; // empty until AllocMarks; 1: saved
    std::string text;
    // The unit of the values (a record trend: the cell's unit when it is
    // rebuilt; none until then).
    Unit unit;

  private:
    void ResetExtremes();
    void RecomputeExtremes();
};

} // namespace k7700
