#pragma once
// A duration held as an unsigned 32-bit count of milliseconds (at most about
// 1193 hours), with the clock texts the dialogs show and read.

#include <cstdint>

#include "platform/sys/cstring.h"

// "%02d:%02d" of hours and minutes when hideSecondsWhenZero is set and the
// seconds part is 0; "%02d:%02d" of minutes and seconds when
// hideHoursWhenZero is set and the hours are 0; else "%02d:%02d:%02d".
// Hours are not wrapped at 24.
CString ClockText(uint64_t seconds, bool hideHoursWhenZero, bool hideSecondsWhenZero);

class TimeSpan
{
  public:
    TimeSpan() = default;
    explicit TimeSpan(uint32_t milliseconds) : ms_(milliseconds) {}

    // ms + h x 3600000 + m x 60000 + s x 1000 in unsigned 32-bit arithmetic.
    void FromParts(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t milliseconds);
    // Reads "h", "h:m" or "h:m:s" (whole numbers, blanks around the fields
    // allowed). Any other text, or a span beyond the 32-bit count, throws
    // NumberTextError (text/counttexts.h) and leaves the span as it was.
    void Parse(const CString& text);
    // ClockText of the whole seconds.
    CString ToText(bool hideHoursWhenZero, bool hideSecondsWhenZero) const;

    uint32_t Milliseconds() const { return ms_; }

  private:
    uint32_t ms_ = 0;
};
