#pragma once
// The process-wide count-down of the longest running measurement: while a
// long measurement runs the measuring page shows how many seconds remain.
// The engine resets it, every module offers its processors, the engine
// initialises it from the longest, the device threads update it once per
// block and the page's timer reads the remaining seconds.
//
// Threads: Reset, Consider and Init run before the devices start; Update
// and ClearCounting run on device threads; Remaining on the page's thread.
// `remaining` and `counting` are written and read under the lock.

#include <cstdint>
#include <mutex>

namespace SignalAnalysis
{
class DataProcessor;
}

class MeasCountDown
{
  public:
    static MeasCountDown& Global();

    // The two minimums of section "globals" ("minimal meas count down
    // graph" and "minimal meas count down global", seconds): shorter
    // measurements are not followed.
    void SetMinimums(int32_t graphSeconds, int32_t globalSeconds);
    // "minimal meas count down graph": from this record length on a
    // buffer shows the progress of its record.
    int32_t GraphMinimum() const { return minGraph_; }

    void Reset();
    // Follows the processor's master when its measurement is longer than
    // every one considered so far (ties keep the earlier one).
    void Consider(const SignalAnalysis::DataProcessor& processor);
    void Init();
    // From the followed processor: the readings still to take and how long
    // the current one has run (measured with the program's clock). While a
    // reading remains at least 1 s shows; once all are taken, 0.
    void Update();
    // The formula itself: `readings` still to take and `seconds` the
    // current time value (negative: time spent in the current reading).
    void Update(uint32_t readings, double seconds);
    void ClearCounting();

    int32_t Remaining() const;
    double Longest() const { return longest_; }
    double Last() const { return last_; }
    bool IsValid() const { return valid_; }
    const SignalAnalysis::DataProcessor* Source() const { return source_; }

  private:
    const SignalAnalysis::DataProcessor* source_ = nullptr;
    mutable std::mutex lock_; // guards remaining_
    int32_t remaining_ = 0;
    double longest_ = 0.0;
    double last_ = 0.0;
    bool counting_ = false;
    double first_ = 0.0;
    double period_ = 0.0;
    double offset_ = 0.0;
    bool valid_ = false;
    int32_t minGraph_ = 0;
    int32_t minGlobal_ = 0;
    // The reading count the clock runs from and when it last changed.
    int32_t lastAverages_ = -1;
    uint64_t changedAt_ = 0;
};
