/*
 * Converts between clock texts and a 32-bit count of milliseconds. Parse collects the fields,
 * weights them by position and stores the sum; ToText drops the part below a second and hands the
 * rest to ClockText. The two setters differ at the limit: FromParts wraps modulo 2^32, Parse
 * throws.
 */
#include "text/timespan.h"

#include <limits>
#include <vector>

#include "text/counttexts.h"

CString ClockText(uint64_t seconds, bool hideHoursWhenZero, bool hideSecondsWhenZero)
{
    const unsigned long long hours = seconds / 3600;
    const unsigned minutes = static_cast<unsigned>(seconds / 60 % 60);
    const unsigned secs = static_cast<unsigned>(seconds % 60);
    CString text;
    // Tested first, so it wins when both flags apply: 300 seconds gives "00:05" in hours and
    // minutes, but 65 seconds gives "01:05" in minutes and seconds.
    if (hideSecondsWhenZero && secs == 0)
        text.Format(L"%02llu:%02u", hours, minutes);
    else if (hideHoursWhenZero && hours == 0)
        text.Format(L"%02u:%02u", minutes, secs);
    else
        text.Format(L"%02llu:%02u:%02u", hours, minutes, secs);
    return text;
}

void TimeSpan::FromParts(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t milliseconds)
{
    ms_ = milliseconds + hours * 3600000u + minutes * 60000u + seconds * 1000u;
}

namespace
{

bool IsBlank(wchar_t ch)
{
    return ch == L' ' || ch == L'\t';
}

constexpr const char* kClockExpected = "a clock time (hours:minutes:seconds) below 1193 hours";

} // namespace

void TimeSpan::Parse(const CString& text)
{
    const std::wstring& s = text.str();
    std::vector<uint64_t> fields;
    size_t pos = 0;
    while (true) {
        while (pos < s.size() && IsBlank(s[pos]))
            ++pos;
        uint64_t value = 0;
        size_t digits = 0;
        for (; pos < s.size() && s[pos] >= L'0' && s[pos] <= L'9'; ++pos, ++digits) {
            value = value * 10 + static_cast<uint64_t>(s[pos] - L'0');
            // Checked after each digit, so a long run of digits cannot overflow the 64-bit value.
            if (value > std::numeric_limits<uint32_t>::max())
                throw NumberTextError(text, kClockExpected);
        }
        if (digits == 0)
            throw NumberTextError(text, kClockExpected);
        while (pos < s.size() && IsBlank(s[pos]))
            ++pos;
        fields.push_back(value);
        if (pos == s.size())
            break;
        if (s[pos] != L':' || fields.size() == 3)
            throw NumberTextError(text, kClockExpected);
        ++pos;
    }
    static constexpr uint64_t kFieldMs[] = {3600000, 60000, 1000};
    uint64_t total = 0;
    // The first field is always hours: "90" means 90 hours. Minutes and seconds may exceed 59, so
    // "0:90" gives 5400000, the same as "1:30".
    for (size_t i = 0; i < fields.size(); ++i)
        total += fields[i] * kFieldMs[i];
    // "1193:02:47" gives 4294967000 and fits; one second more is refused. ms_ is set only after
    // this test.
    if (total > std::numeric_limits<uint32_t>::max())
        throw NumberTextError(text, kClockExpected);
    ms_ = static_cast<uint32_t>(total);
}

CString TimeSpan::ToText(bool hideHoursWhenZero, bool hideSecondsWhenZero) const
{
    return ClockText(ms_ / 1000, hideHoursWhenZero, hideSecondsWhenZero);
}
