/*
 * Converts durations between colon-separated text, separate parts and a 32-bit millisecond count.
 * Parsing adds up the rounded parts in a double and clamps once at the end. Printing splits the
 * count by integer division, so fractions of a second are dropped, not rounded.
 */
#include "core/base/timespanms.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace
{

std::wstring two_or_three(int a, int b, int c, bool three)
{
    wchar_t text[40];
    if (three)
        std::swprintf(text, 40, L"%02d:%02d:%02d", a, b, c);
    else
        std::swprintf(text, 40, L"%02d:%02d", a, b);
    return text;
}

} // namespace

TimeSpanMs TimeSpanMs::FromText(const std::wstring& text)
{
    static const double kFactors[3] = {3600000.0, 60000.0, 1000.0};
    double total = 0;
    size_t at = 0;
    // After a trailing colon `at` equals the size; the piece is then empty and adds nothing.
    for (int part = 0; part < 3 && at <= text.size(); ++part) {
        const size_t colon = text.find(L':', at);
        const std::wstring piece =
            text.substr(at, colon == std::wstring::npos ? std::wstring::npos : colon - at);
        wchar_t* end = nullptr;
        const double value = std::wcstod(piece.c_str(), &end);
        if (end != piece.c_str() && std::isfinite(value))
            total += std::round(value * kFactors[part]);
        if (colon == std::wstring::npos)
            break;
        at = colon + 1;
    }
    TimeSpanMs span;
    // Capping before the cast keeps it in range: "2000:0:0" totals 7200000000 and is stored as
    // 4294967295.
    if (total > 0)
        span.ms = total >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(total);
    return span;
}

TimeSpanMs TimeSpanMs::FromParts(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t milliseconds)
{
    return TimeSpanMs{milliseconds + hours * 3600000u + minutes * 60000u + seconds * 1000u};
}

std::wstring TimeSpanMs::Format(bool omitZeroHours, bool omitZeroSeconds) const
{
    const int hours = static_cast<int>(ms / 3600000u);
    const int minutes = static_cast<int>(ms % 3600000u / 60000u);
    const int seconds = static_cast<int>(ms % 60000u / 1000u);
    // Tested before the hours, so with both flags set 300000 ms gives "00:05" as hours and
    // minutes, not "05:00".
    if (omitZeroSeconds && seconds == 0)
        return two_or_three(hours, minutes, 0, false);
    if (omitZeroHours && hours == 0)
        return two_or_three(minutes, seconds, 0, false);
    return two_or_three(hours, minutes, seconds, true);
}

std::wstring DurationText(uint32_t milliseconds)
{
    const TimeSpanMs span{milliseconds};
    return span.Format(true, false);
}
