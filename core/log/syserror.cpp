/*
 * Fetches the system's message for an error code and offers a few small text edits. Every error
 * text comes from GetWinErrorText, which trims the system's message at the end. CauseText adds the
 * rule that success has no text, and GetLastErrorText goes through it with the calling thread's
 * last error. The edits share no state: some change the caller's string in place, the others
 * return a new one.
 */
#include "core/log/syserror.h"

#include "platform/sys/cstring.h"
#include "platform/sys/winerror.h"

#include <algorithm>
#include <locale.h>
#include <wctype.h>

namespace
{

// A mark at position 0 is left alone, so the cut never leaves an empty text: "ab.c.d" becomes
// "ab", while ".ab.c" stays whole because only the first mark is looked at.
void CutAtFirst(std::wstring& text, wchar_t mark)
{
    const auto pos = text.find(mark);
    if (pos != std::wstring::npos && pos >= 1)
        text.erase(pos);
}

} // namespace

std::wstring GetWinErrorText(uint32_t code)
{
    std::wstring text = sys::system_error_text(code);
    const auto last = text.find_last_not_of(L" \t\r\n\f\v");
    // With nothing but white space, find_last_not_of gives npos and the text is erased from 0.
    // Otherwise the cut is one past the last character kept: "Denied.\r\n" has its last at 6 and
    // is erased from 7.
    text.erase(last == std::wstring::npos ? 0 : last + 1);
    return text;
}

std::wstring FormatSystemMessage(uint32_t code)
{
    return GetWinErrorText(code);
}

std::wstring CauseText(uint32_t code)
{
    return code != sys::ERROR_SUCCESS ? GetWinErrorText(code) : std::wstring();
}

std::wstring GetLastErrorText()
{
    // The last error is read as the argument, before any text is built, since later system calls
    // may replace it.
    return CauseText(sys::GetLastError());
}

// Dropping the carriage return makes a "\r\n" pair one blank, not two. A lone carriage return
// vanishes and joins its neighbours: "a\rb" gives "ab".
std::wstring ReplaceNewlines(const std::wstring& source)
{
    std::wstring result;
    result.reserve(source.size());
    for (const wchar_t c : source) {
        if (c == L'\n')
            result += L' ';
        else if (c != L'\r')
            result += c;
    }
    return result;
}

void UppercasePrefix(std::wstring& text, int n)
{
    // A negative n is caught before the cast, which would turn it into a huge count and upper-case
    // the whole text.
    const std::size_t count = n <= 0 ? 0 : std::min(text.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < count; ++i)
        text[i] = sys::to_upper(text[i]);
}

void CutAtFirstDot(std::wstring& text)
{
    CutAtFirst(text, L'.');
}

void CutAtFirstUnderscore(std::wstring& text)
{
    CutAtFirst(text, L'_');
}

std::string NthToken(const std::string& text, const std::string& delimiters, int index)
{
    if (index < 0)
        return {};
    std::size_t pos = 0;
    // Each pass skips delimiters and then spans one token. For "a,,b" with "," and index 1, pass 0
    // spans 0 to 1 and pass 1 starts at 3, giving "b". The loop ends by a return: either the token
    // is found or no text but delimiters is left.
    for (int i = 0;; ++i) {
        const auto start = text.find_first_not_of(delimiters, pos);
        if (start == std::string::npos)
            return {};
        auto end = text.find_first_of(delimiters, start);
        if (end == std::string::npos)
            end = text.size();
        if (i == index)
            return text.substr(start, end - start);
        pos = end;
    }
}
