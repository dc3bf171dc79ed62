/*
 * Formats system and file times as fixed-width text and does small jobs on CString texts and
 * lists. File times pass through to_system_time first, so one that cannot be converted prints as
 * zeros instead of failing. The slashed forms share stamp_text, while WriteFileTime builds its own
 * dashed form. SplitString appends to the caller's vector and does the cutting for both SplitLines
 * and LinesToMultiString.
 */
#include "core/base/stamptext.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "platform/sys/codepage.h"

namespace
{

std::string stamp_text(const sys::SYSTEMTIME& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

sys::SYSTEMTIME to_system_time(const sys::FILETIME& time)
{
    sys::SYSTEMTIME st;
    // Nothing is assumed about the record after a failed conversion; the zeroed one gives
    // 0000/00/00 00:00:00.000.
    if (!sys::FileTimeToSystemTime(time, st))
        st = sys::SYSTEMTIME{};
    return st;
}

} // namespace

CString SystemTimeToText(const sys::SYSTEMTIME& time)
{
    return CString(stamp_text(time).c_str());
}

std::string SystemTimeToTextA(const sys::SYSTEMTIME& time)
{
    return stamp_text(time);
}

CString FileTimeToTextUtc(const sys::FILETIME& time)
{
    return SystemTimeToText(to_system_time(time));
}

std::string FileTimeToTextA(const sys::FILETIME& time)
{
    return SystemTimeToTextA(to_system_time(time));
}

void WriteFileTime(std::ostream& out, const sys::FILETIME& time)
{
    const sys::SYSTEMTIME t = to_system_time(time);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    out << text;
}

void WriteBracketedText(std::ostream& out, const std::pair<CString, CString>& texts)
{
    out << sys::wide_to_utf8(texts.second.str());
    if (!texts.first.IsEmpty())
        out << '[' << sys::wide_to_utf8(texts.first.str()) << ']';
}

void AppendWithSeparator(CString& text, const CString& piece)
{
    if (!text.IsEmpty())
        text += L'\n';
    text += piece;
}

int CountNumericDigits(const CString& text)
{
    // "-12.50 mm" gives 4: the sign and the point are passed over and the blank ends the run.
    int digits = 0;
    for (const wchar_t c : text.str()) {
        if (c >= L'0' && c <= L'9')
            ++digits;
        else if (c != L'+' && c != L'-' && c != L'.')
            break;
    }
    return digits;
}

void SortStrings(std::vector<CString>& texts)
{
    std::sort(texts.begin(), texts.end(),
              [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
}

bool IsStrictlySorted(const std::vector<CString>& texts)
{
    for (std::size_t i = 1; i < texts.size(); ++i) {
        // Equality fails too, so a false result after SortStrings means that two texts differ at
        // most in letter case.
        if (texts[i].CompareNoCase(texts[i - 1]) <= 0)
            return false;
    }
    return true;
}

void SplitString(const CString& text, const wchar_t* separators, std::vector<CString>& pieces)
{
    const std::wstring& s = text.str();
    const std::wstring_view seps = separators ? separators : L"";
    std::size_t start = 0;
    // Runs one step past the last character so that the end of the text closes the final piece as
    // a separator would. "a,,b" split at "," adds "a" at i = 1, nothing at i = 2 and "b" at i = 4.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && seps.find(s[i]) == std::wstring_view::npos)
            continue;
        if (i > start)
            pieces.emplace_back(s.substr(start, i - start));
        start = i + 1;
    }
}

void SplitLines(const CString& text, std::vector<CString>& lines)
{
    SplitString(text, L"\n", lines);
    // Empty pieces were dropped before this trimming, so a line of blanks stays in the list as an
    // empty text.
    for (CString& line : lines)
        line.Trim();
}

std::vector<uint8_t> LinesToMultiString(const CString& text)
{
    std::vector<CString> lines;
    // Dropping empty lines matters here, because an empty entry would read as the end of the list.
    // "a\nb" gives the bytes 61 00 00 00 62 00 00 00 00 00.
    SplitString(text, L"\n", lines);
    std::string bytes;
    for (const CString& line : lines) {
        bytes += sys::wide_to_utf16le(line.str());
        bytes.append(2, '\0');
    }
    bytes.append(2, '\0');
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool ContainsNewline(const CString& text)
{
    return text.Find(L'\n') >= 0;
}

CString QuoteText(const CString& text)
{
    return L"\"" + text + L"\"";
}
