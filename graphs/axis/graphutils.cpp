/*
 * Collects independent helpers for graphs: repairing and converting date fields, small geometry,
 * disc usage, text splitting and a duration label. FormattedLabel is the one part with state:
 * SetDuration prepares the texts and the running format, SetValue fills that format, and ResetText
 * goes back to the plain text.
 */
#include "graphs/axis/graphutils.h"

#include <cmath>
#include <cwctype>

#include "core/base/ampphase.h"
#include "core/fs/filesystem.h"
#include "text/numberformat.h"

double NormalizeAngle180(double degrees)
{
    return k7700::normalize_angle_180(degrees);
}

// ----------------------------------------------------- date and time fields

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2: {
        // 2024 and 2000 are leap years, 1900 is not.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    default:
        return 30;
    }
}

// Repairs the fields in place and returns the hour. The month comes first because the day's limit
// depends on it: 31 April becomes 30 April. The year is taken as it is, and the fallback supplies
// only the month.
uint16_t ValidateDateTime(sys::SYSTEMTIME& record, const sys::SYSTEMTIME& fallback, bool hours24)
{
    if (record.wMonth == 0 || record.wMonth > 12)
        record.wMonth = fallback.wMonth;
    if (record.wDay == 0)
        record.wDay = 1;
    const int days = DaysInMonth(record.wYear, record.wMonth);
    if (record.wDay > days)
        record.wDay = static_cast<uint16_t>(days);
    if (hours24) {
        if (record.wHour > 23)
            record.wHour = 23;
    } else if (record.wHour == 0) {
        record.wHour = 1;
    } else if (record.wHour > 12) {
        record.wHour = 12;
    }
    if (record.wMinute > 59)
        record.wMinute = 59;
    if (record.wSecond > 59)
        record.wSecond = 59;
    return record.wHour;
}

void Hour24To12(sys::SYSTEMTIME& record, bool& pm)
{
    if (record.wHour > 23)
        record.wHour = 23;
    // Has to be read before the modulo, which loses the half of the day. Hour 0 becomes 12 am, 12
    // stays 12 pm and 13 becomes 1 pm.
    pm = record.wHour >= 12;
    record.wHour %= 12;
    if (record.wHour == 0)
        record.wHour = 12;
}

uint16_t Hour12To24(sys::SYSTEMTIME& record, bool pm)
{
    if (record.wHour > 12)
        record.wHour = 12;
    else if (record.wHour == 0)
        record.wHour = 1;
    // 12 am is hour 0 and 12 pm stays 12, so only 1 to 11 pm gain twelve hours.
    if (record.wHour == 12 && !pm)
        record.wHour = 0;
    else if (pm && record.wHour >= 1 && record.wHour <= 11)
        record.wHour = static_cast<uint16_t>(record.wHour + 12);
    return record.wHour;
}

// ---------------------------------------------------------------- geometry

int CenteredStart(int a, int b, int size)
{
    // Both halves are truncated separately: a = 10, b = 31, size = 4 gives 10 + 10 - 2 = 18.
    return (b - a) / 2 + a - size / 2;
}

void LinearCoefficients(double x1, double x2, double y1, double y2, double& slope, double& offset)
{
    // Equal x values would divide by zero; they give the constant line y1 instead.
    slope = x1 == x2 ? 0.0 : (y2 - y1) / (x2 - x1);
    offset = y1 - slope * x1;
}

// --------------------------------------------------------------- disc space

int UsedSpacePercent(const std::wstring& path)
{
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    if (!k7700::free_space(path, &freeBytes, &totalBytes) || totalBytes == 0)
        return 0;
    const double freePercent = static_cast<double>(freeBytes) * 100.0 / static_cast<double>(totalBytes);
    // Truncating the free share rounds the used one up: 33.7 percent free gives 67 used.
    return 100 - static_cast<int>(std::trunc(freePercent));
}

bool DiskSpaceGiB(const std::wstring& path, double& total, double& free, double& used, double& freePercent,
                  double& usedPercent)
{
    // Zeroed first, so a failed query leaves no old figures behind.
    total = free = used = freePercent = usedPercent = 0.0;
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    if (!k7700::free_space(path, &freeBytes, &totalBytes) || totalBytes == 0)
        return false;
    constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
    total = static_cast<double>(totalBytes) / kGiB;
    free = static_cast<double>(freeBytes) / kGiB;
    used = total - free;
    freePercent = free / total * 100.0;
    usedPercent = 100.0 - freePercent;
    return true;
}

// -------------------------------------------------------------------- text

void SplitText(const CString& text, const CString& separator, std::vector<CString>& list, bool keepEmpty)
{
    // Pieces are appended and the list is not cleared. An empty text adds nothing, even with
    // keepEmpty.
    if (text.IsEmpty())
        return;
    const std::wstring& s = text.str();
    const std::wstring& sep = separator.str();
    std::size_t from = 0;
    // An empty separator would be found again at the same place without end; the whole text is
    // then treated as the last piece.
    if (!sep.empty()) {
        for (std::size_t at = s.find(sep); at != std::wstring::npos; at = s.find(sep, from)) {
            if (at > from || keepEmpty)
                list.emplace_back(s.substr(from, at - from));
            from = at + sep.size();
        }
    }
    // Only the last piece loses its leading white space.
    std::size_t restStart = from;
    while (restStart < s.size() && std::iswspace(s[restStart]))
        ++restStart;
    if (restStart < s.size() || keepEmpty)
        list.emplace_back(s.substr(restStart));
}

// ---------------------------------------------------- the duration label

FormattedLabel::FormattedLabel()
{
    text_ = plainText_;
}

void FormattedLabel::SetDuration(double seconds)
{
    // The negated test also sends NaN here, before the logarithm.
    if (!(seconds > 0)) {
        valueText_.Empty();
        plainText_.Empty();
        runningFormat_.Empty();
    } else {
        valueText_ = GraphNumberText(seconds);
        plainText_.Format(L" T:%ss", valueText_);
        // Digits of the whole seconds: 1 below ten seconds (and below one).
        const double whole = std::floor(seconds);
        const int digits = whole < 1 ? 1 : static_cast<int>(std::floor(std::log10(whole))) + 1;
        // Builds a format for SetValue: 125 seconds have 3 digits and give " T:%3ds/%ss", so the
        // running number keeps its width as it grows.
        runningFormat_.Format(L" T:%%%dds/%%ss", digits);
    }
    text_ = plainText_;
    lastValue_ = -1;
}

bool FormattedLabel::SetValue(int n)
{
    // False tells the caller that the text is unchanged. The -1 set by SetDuration and ResetText
    // makes the next count from 0 up rebuild it.
    if (n == lastValue_)
        return false;
    lastValue_ = n;
    text_.Format(runningFormat_, n, valueText_);
    return true;
}

void FormattedLabel::ResetText()
{
    text_ = plainText_;
    lastValue_ = -1;
}
