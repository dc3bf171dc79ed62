/*
 * Paces an unattended run by timer ticks and adds up how long the measurements take. A tick uses
 * up one second of delay, asks the page for a step or, once the point is done, has the page leave
 * it. The page reports back through MeasStarted and PointMeasured, which open and close the
 * timing. A start time of zero means that no measurement is open.
 */
#include "modules/analyzer/sequencetest.h"

#include "core/log/logger.h"
#include "platform/sys/wintime.h"

namespace
{

constexpr uint64_t kSequenceTicksPerSecond = 10000000;
constexpr uint64_t kSequenceTicksPerMinute = 60 * kSequenceTicksPerSecond;
constexpr uint64_t kSequenceTicksPerHour = 60 * kSequenceTicksPerMinute;

// The level of the lines written only with a detailed log.
constexpr int32_t kDetailLevel = 1;

} // namespace

uint64_t SystemClockNow()
{
    sys::FILETIME now{};
    sys::GetSystemTimeAsFileTime(now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// 36050000000 ticks are 3605 s: one hour comes off, the 5 s left hold no whole minute, but the
// text is no longer empty, so the result is 1h0m5s. Fractions of a second are dropped.
std::wstring FormatDuration(uint64_t ticks)
{
    std::wstring text;
    const uint64_t hours = ticks / kSequenceTicksPerHour;
    if (hours > 0) {
        text += std::to_wstring(hours) + L"h";
        ticks -= hours * kSequenceTicksPerHour;
    }
    const uint64_t minutes = ticks / kSequenceTicksPerMinute;
    if (minutes > 0 || !text.empty()) {
        text += std::to_wstring(minutes) + L"m";
        ticks -= minutes * kSequenceTicksPerMinute;
    }
    return text + std::to_wstring(ticks / kSequenceTicksPerSecond) + L"s";
}

bool& TestFunctionsUnlocked()
{
    static bool unlocked = false;
    return unlocked;
}

SequenceTest::SequenceTest(Page& page, const Delays& delays, TestClock clock)
    : page_(page), delays_(delays), clock_(std::move(clock))
{
    MainLog.LogFormat(0, L"Test started");
    testStart_ = clock_();
}

void SequenceTest::Start()
{
    page_.StartTestTimer();
    page_.OpenSelected();
}

void SequenceTest::OnTimer()
{
    if (delay > 0) {
        --delay;
        return;
    }
    if (!pointDone) {
        page_.AutoTestStep();
        return;
    }
    // Cleared before the call, so that whatever the page sets while leaving the point stands.
    pointDone = false;
    page_.AutoTestLeavePoint();
}

std::wstring SequenceTest::GetDelayText() const
{
    if (delay == 0)
        return std::wstring();
    const std::wstring time = delay >= 60
                                  ? std::to_wstring(delay / 60) + L"m" + std::to_wstring(delay % 60) + L"s"
                                  : std::to_wstring(delay) + L"s";
    return L"test delay: " + time;
}

void SequenceTest::PointMeasured()
{
    pointDone = true;
    if (measStart_ != 0)
        MeasDone();
    delay = delays_.afterMeas;
}

void SequenceTest::MeasStarted()
{
    if (measStart_ == 0)
        measStart_ = clock_();
}

// Needs an open measurement, which the callers here check through measStart_. A clock that was set
// back gives a duration of 0 instead of wrapping round.
void SequenceTest::MeasDone()
{
    measEnd_ = clock_();
    const uint64_t d = measEnd_ > measStart_ ? measEnd_ - measStart_ : 0;
    measTotal_ += d;
    MainLog.LogFormat(0, L"Test meas duration: %s", FormatDuration(d).c_str());
    LogTotals();
    // Zero closes the timing, so a later PointMeasured or Finish does not count this measurement
    // again.
    measStart_ = measEnd_ = 0;
}

void SequenceTest::LogTotals()
{
    testEnd_ = clock_();
    const uint64_t total = testEnd_ > testStart_ ? testEnd_ - testStart_ : 0;
    MainLog.LogFormat(0, L"Test total duration: %s", FormatDuration(total).c_str());
    // A test that ends within its first tick has no share to give.
    const uint64_t share = total > 0 ? measTotal_ * 100 / total : 0;
    MainLog.LogFormat(kDetailLevel, L"Test total meas duration: %s %d%%", FormatDuration(measTotal_).c_str(),
                      static_cast<int>(share));
    MainLog.LogFormat(kDetailLevel, L"Test battery level: %d%%", static_cast<int>(page_.BatteryPercent()));
}

void SequenceTest::Finish()
{
    if (measStart_ != 0)
        MeasDone();
    MainLog.LogFormat(0, L"Test finished");
    LogTotals();
}
