#pragma once
// A duration in milliseconds that reads and writes texts of hours, minutes
// and seconds separated by colons, and the text of a measured duration.

#include <cstdint>
#include <string>

struct TimeSpanMs {
    uint32_t ms = 0;

    // Hours, minutes and seconds separated by ":"; each part a real number
    // (missing parts 0, parts after the third ignored), each times its
    // factor rounded to the nearest millisecond. "1:30" is 5400000 ms,
    // "0:0:2.5" 2500 ms, "0.5" half an hour. A part that is no number
    // counts 0; a negative total is 0.
    static TimeSpanMs FromText(const std::wstring& text);
    static TimeSpanMs FromParts(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t milliseconds);
    uint32_t Seconds() const { return ms / 1000; }
    // "%02d:%02d" (hours and minutes when the seconds are 0 and
    // `omitZeroSeconds`; minutes and seconds when the hours are 0 and
    // `omitZeroHours`), else "%02d:%02d:%02d".
    std::wstring Format(bool omitZeroHours, bool omitZeroSeconds) const;
};

// "%02d:%02d:%02d" when the hours are not 0, else "%02d:%02d" (minutes,
// seconds).
std::wstring DurationText(uint32_t milliseconds);
