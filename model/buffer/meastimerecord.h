#pragma once
// The time range of the running measurement, one for the process: the
// modules hand it the time their data begin and the time of every reading
// they start, and clear it when they stop. Whoever wants to know how far
// the measurement has come (the time a page shows) activates it; while it is
// not active the modules' calls change nothing.
//
// Threads: the modules' loop threads write, the page reads; one lock.

#include <cstdint>
#include <mutex>

class MeasTimeRecord
{
  public:
    static MeasTimeRecord& Global();

    // Activating starts with an empty range; deactivating forgets it.
    void SetActive(bool active);
    bool IsActive() const;
    // A module's data begin at `time` (FILETIME, 100 ns); `finite`: its
    // source replays a record that ends by itself.
    void SetStart(uint64_t time, bool finite);
    // A reading started at `time`.
    void SetCurrent(uint64_t time);
    // The modules stopped: the range is empty again (it stays active).
    void Clear();

    struct Range {
        bool valid = false;
        uint64_t start = 0; // the earliest time handed in
        uint64_t end = 0;   // the latest
        bool finite = false;
    };
    Range Get() const;

  private:
    void Extend(uint64_t time);

    mutable std::mutex lock_;
    bool active_ = false;
    Range range_;
};
