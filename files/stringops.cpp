/*
 * Stateless text helpers that build new strings from their arguments; only RemoveChars changes its
 * argument in place. Word joining ends in JoinWithSeparator, which drops the separator beside an
 * empty part, while JoinAll and Split work by position and keep empty pieces.
 */
#include "files/stringops.h"

#include <algorithm>
#include <string>

namespace utils
{

CString JoinWords(const CString& a, const CString& b)
{
    return JoinWithSeparator(L" ", a, b);
}

CString JoinWords(const CString& a, const CString& b, const CString& c)
{
    return JoinWords(JoinWords(a, b), c);
}

CString JoinWithSeparator(const CString& separator, const CString& a, const CString& b)
{
    // With one part empty the sum is just the other part. This lets the three-part JoinWords chain
    // its calls: "a", "" and "c" give "a c" with a single blank.
    if (a.IsEmpty() || b.IsEmpty())
        return a + b;
    return a + separator + b;
}

CString JoinAll(const std::vector<CString>& list, const CString& separator)
{
    CString text;
    for (size_t i = 0; i < list.size(); ++i) {
        // Placed by index, not by content, so "a", "" and "c" with ";" give "a;;c".
        if (i > 0)
            text += separator;
        text += list[i];
    }
    return text;
}

std::vector<CString> Split(const CString& text, const CString& separator)
{
    if (separator.IsEmpty())
        throw std::invalid_argument("empty separator");
    const std::wstring& s = text.str();
    const std::wstring& sep = separator.str();
    std::vector<CString> pieces;
    size_t start = 0;
    // Equality is allowed so that a separator at the end yields a last empty piece: "a;" gives "a"
    // and "", and an empty text gives one empty piece. After the last piece start lies beyond the
    // size, since the separator is not empty.
    while (start <= s.size()) {
        size_t end = s.find(sep, start);
        if (end == std::wstring::npos)
            end = s.size();
        pieces.emplace_back(s.substr(start, end - start));
        start = end + sep.size();
    }
    return pieces;
}

std::vector<CString> SplitFixed(const CString& text, int n)
{
    if (n < 1)
        throw std::invalid_argument("piece length below 1");
    std::vector<CString> pieces;
    // "ABCDE" with n 2 gives "AB" and "CD"; at 4 one character is left and the loop ends.
    for (int at = 0; text.GetLength() - at >= n; at += n)
        pieces.push_back(text.Mid(at, n));
    return pieces;
}

CString TextBetween(const CString& text, const wchar_t* start, const wchar_t* end)
{
    if (start == nullptr || end == nullptr)
        return CString();
    const std::wstring& s = text.str();
    const size_t from = s.find(start);
    if (from == std::wstring::npos)
        return CString();
    // The end marker is searched only behind the start marker, so both may be the same: "x|a|b"
    // with "|" twice gives "a".
    const std::wstring after = s.substr(from + std::wstring(start).size());
    const size_t to = after.find(end);
    if (to == std::wstring::npos)
        return CString();
    return CString(after.substr(0, to));
}

CString TextAfterLast(const CString& text, wchar_t ch)
{
    const int at = text.ReverseFind(ch);
    return at < 0 ? text : text.Mid(at + 1);
}

bool StartsWith(const CString& text, const wchar_t* prefix)
{
    return prefix != nullptr && text.str().starts_with(prefix);
}

bool EndsWithChar(const CString& text, wchar_t ch)
{
    // A character that does not occur gives -1, which cannot equal the last index of a non-empty
    // text.
    return text.IsEmpty() || text.ReverseFind(ch) == text.GetLength() - 1;
}

CString EnsureTrailingColon(const CString& text)
{
    // The test for empty comes first because the index of the last character would be -1.
    if (text.IsEmpty() || text[text.GetLength() - 1] == L':')
        return text;
    return text + L':';
}

int CountChar(const CString& text, wchar_t ch)
{
    return static_cast<int>(std::count(text.str().begin(), text.str().end(), ch));
}

bool ContainsAll(const CString& text, const std::vector<const wchar_t*>& parts)
{
    // An empty list gives true, and an empty part is found in every text.
    return std::all_of(parts.begin(), parts.end(), [&](const wchar_t* part) {
        return part != nullptr && text.str().find(part) != std::wstring::npos;
    });
}

void RemoveChars(CString& text, const wchar_t* characters)
{
    if (characters == nullptr)
        return;
    for (const wchar_t* c = characters; *c != 0; ++c)
        text.Remove(*c);
}

CString WithoutChar(const CString& text, wchar_t ch)
{
    CString copy = text;
    copy.Remove(ch);
    return copy;
}

CString GuidToString(const sys::GUID& guid)
{
    wchar_t buffer[128] = {};
    sys::StringFromGUID2(guid, buffer, 128);
    return CString(buffer);
}

} // namespace utils
