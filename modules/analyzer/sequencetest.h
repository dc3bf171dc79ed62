#pragma once
// The endurance test of measurement sequences: the analyser page walks
// through the measuring points of its open project on its own, measures
// each, waits the configured delays after a measurement, a point, a machine
// and a whole pass, and starts again at the first machine. The test object
// counts the delays down once a second (the page's timer calls OnTimer),
// decides when the page steps or moves on, and writes the durations and the
// battery level to the main log.
//
// Times come from a clock that tests can drive; the delays are read from
// section "TEST" of the settings by the page.

#include <cstdint>
#include <functional>
#include <string>

// 100-ns units since 1601 (a FILETIME as one number).
using TestClock = std::function<uint64_t()>;
// The system's time.
uint64_t SystemClockNow();

// "1h2m5s", "1h0m5s", "7s": hours and minutes only when there are any
// (minutes also after hours).
std::wstring FormatDuration(uint64_t ticks);

// The switch of the test functions (off at program start).
bool& TestFunctionsUnlocked();

class SequenceTest
{
  public:
    // What the test asks of its page.
    class Page
    {
      public:
        virtual ~Page() = default;
        // The page's one-second timer.
        virtual void StartTestTimer() = 0;
        // Opens the selected entry of the page's list (nothing when no list
        // is shown).
        virtual void OpenSelected() = 0;
        // One step: open, measure, or find the point measured.
        virtual void AutoTestStep() = 0;
        // Leaves the measured point and selects the next entry.
        virtual void AutoTestLeavePoint() = 0;
        // The battery level in percent.
        virtual int32_t BatteryPercent() = 0;
    };

    struct Delays {
        uint32_t afterMeas = 5;
        uint32_t afterPoint = 60;
        uint32_t afterMachine = 900;
        uint32_t afterRoute = 2700;
    };

    // Logs "Test started" and takes the start time.
    SequenceTest(Page& page, const Delays& delays, TestClock clock = SystemClockNow);
    SequenceTest(const SequenceTest&) = delete;
    SequenceTest& operator=(const SequenceTest&) = delete;

    // The page's timer, then the page opens its selected entry.
    void Start();
    // One second: a running delay counts down; else a step, or the advance
    // when the point is done.
    void OnTimer();
    // "test delay: 1m0s" while a delay runs; empty without one.
    std::wstring GetDelayText() const;
    // The page found the point measured: the measurement's time is logged
    // (when one was started) and the delay after a measurement begins.
    void PointMeasured();
    // The page started a measurement: its start time unless one is open.
    void MeasStarted();
    // Closes the running measurement's timing and logs it with the totals.
    void MeasDone();
    void LogTotals();
    // The end of the test: an open measurement is closed, "Test finished"
    // and the totals are logged.
    void Finish();

    const Delays& GetDelays() const { return delays_; }
    // Seconds still to wait; the page sets it when it moves on.
    uint32_t delay = 0;
    bool pointDone = false;
    uint64_t MeasStart() const { return measStart_; }

  private:
    Page& page_;
    Delays delays_;
    TestClock clock_;
    uint64_t testStart_ = 0;
    uint64_t testEnd_ = 0;
    uint64_t measStart_ = 0;
    uint64_t measEnd_ = 0;
    uint64_t measTotal_ = 0;
};
