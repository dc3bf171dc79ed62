#pragma once
// Small wide-string operations of the utility layer: formatting, joining,
// splitting, cutting out pieces between markers and a few character tests.
// None keeps state or logs; arguments that break the rules noted below throw
// std::invalid_argument.

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/sys/cstring.h"
#include "platform/sys/guid.h"

namespace utils
{

// The formatted text (wide printf with the Windows meaning); a null format
// throws.
template <typename... Args> CString Format(const wchar_t* format, Args&&... args)
{
    if (format == nullptr)
        throw std::invalid_argument("null format");
    CString text;
    text.Format(format, std::forward<Args>(args)...);
    return text;
}

// One blank between two non-empty parts.
CString JoinWords(const CString& a, const CString& b);
CString JoinWords(const CString& a, const CString& b, const CString& c);
// The separator only when both parts are non-empty.
CString JoinWithSeparator(const CString& separator, const CString& a, const CString& b);
CString JoinAll(const std::vector<CString>& list, const CString& separator);
// The pieces between separators, empty pieces included; an empty separator
// throws.
std::vector<CString> Split(const CString& text, const CString& separator);
// Consecutive pieces of n characters; a shorter remainder is dropped; n
// below 1 throws.
std::vector<CString> SplitFixed(const CString& text, int n);
// The characters after the first start marker up to the first end marker
// after it; empty when either is missing or null.
CString TextBetween(const CString& text, const wchar_t* start, const wchar_t* end);
// After the last occurrence of the character; the whole text without one.
CString TextAfterLast(const CString& text, wchar_t ch);
bool StartsWith(const CString& text, const wchar_t* prefix);
// The last occurrence of the character is the last character; true for an
// empty text.
bool EndsWithChar(const CString& text, wchar_t ch);
CString EnsureTrailingColon(const CString& text);
int CountChar(const CString& text, wchar_t ch);
// Every string of the list occurs in the text; a null one fails.
bool ContainsAll(const CString& text, const std::vector<const wchar_t*>& parts);
void RemoveChars(CString& text, const wchar_t* characters);
CString WithoutChar(const CString& text, wchar_t ch);
// The registry form, braces included.
CString GuidToString(const sys::GUID& guid);

} // namespace utils
