/*
 * Implements CString, a wide string addressed with int indexes, on top of the standard string s_.
 * Editing methods change s_ itself, while extracting methods such as Mid and Tokenize return new
 * strings. Case changes and white-space tests go through one cached locale object, with small
 * built-in tables as the fallback. The relational operators that take a raw pointer run through
 * Compare, and the + operators build on +=. In constructing, appending and comparing, a null
 * pointer counts as empty text.
 */
#include "platform/sys/cstring.h"

#include "platform/sys/codepage.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <stdexcept>
#include <wctype.h>

namespace
{

// Character classes and case come from a UTF-8 locale object of their own,
// so they do not change with the process locale.
locale_t ctype_locale()
{
    // Created once, on the first call, and kept for the life of the process. It is null when
    // neither spelling of the locale exists; callers then use their own fallback.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

// Latin-1 and Latin Extended-A case pairs, for a system without the locale.
wchar_t latin_upper(wchar_t c)
{
    // 0xDF lies outside the range and 0xF7 is the division sign, so neither changes; 0xE9 becomes
    // 0xC9.
    if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<wchar_t>(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    // In these blocks the capital has the even code: 0x101 becomes 0x100.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return static_cast<wchar_t>(c & ~1);
    // Here the capital has the odd code: 0x13A becomes 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : static_cast<wchar_t>(c - 1);
    return c;
}

wchar_t latin_lower(wchar_t c)
{
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<wchar_t>(c + 0x20);
    if (c == 0x178)
        return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return static_cast<wchar_t>(c | 1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? static_cast<wchar_t>(c + 1) : c;
    return c;
}

bool is_space(wchar_t c)
{
    const locale_t loc = ctype_locale();
    if (loc)
        return iswspace_l(static_cast<wint_t>(c), loc) != 0;
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

int sign_of(int v)
{
    return (v > 0) - (v < 0);
}

const wchar_t* or_empty(const wchar_t* p)
{
    return p ? p : L"";
}

} // namespace

// Maps one character to one character, so changing case never changes the length of a text.
wchar_t sys::to_upper(wchar_t c)
{
    const locale_t loc = ctype_locale();
    return loc ? static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), loc)) : latin_upper(c);
}

wchar_t sys::to_lower(wchar_t c)
{
    const locale_t loc = ctype_locale();
    return loc ? static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc)) : latin_lower(c);
}

CString::CString(const wchar_t* text) : s_(or_empty(text)) {}

// `text` must hold at least `length` characters; null characters among them are copied too. A null
// pointer or a length of zero or less gives an empty string.
CString::CString(const wchar_t* text, int length)
{
    if (text && length > 0)
        s_.assign(text, static_cast<size_t>(length));
}

CString::CString(wchar_t ch, int count)
{
    if (count > 0)
        s_.assign(static_cast<size_t>(count), ch);
}

CString::CString(const char* utf8)
{
    if (utf8)
        s_ = sys::utf8_to_wide(utf8);
}

// The text is built in full before s_ is replaced, so an argument may point into this string.
void CString::FormatV(const wchar_t* format, va_list args)
{
    s_ = sys::wvformat(format, args);
}

void CString::AppendFormatV(const wchar_t* format, va_list args)
{
    s_ += sys::wvformat(format, args);
}

// The index may equal the length, which reads the terminating null; SetAt refuses that position.
wchar_t CString::GetAt(int index) const
{
    if (index < 0 || index > GetLength())
        throw std::out_of_range("CString::GetAt");
    return s_.c_str()[index];
}

void CString::SetAt(int index, wchar_t ch)
{
    if (index < 0 || index >= GetLength())
        throw std::out_of_range("CString::SetAt");
    s_[static_cast<size_t>(index)] = ch;
}

CString CString::Left(int count) const
{
    // Without this test a negative count, cast to size_t, would become huge and return the whole
    // text.
    if (count <= 0)
        return CString();
    return CString(s_.substr(0, static_cast<size_t>(count)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (count <= 0 || first >= GetLength())
        return CString();
    return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    // Also keeps the subtraction below from wrapping under zero.
    if (count >= GetLength())
        return *this;
    return CString(s_.substr(s_.size() - static_cast<size_t>(count)));
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t at = s_.find(ch, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const wchar_t* sub, int start) const
{
    // The start may equal the length here, so an empty `sub` is found at the very end, while the
    // search for a single character returns -1 there.
    if (sub == nullptr || start < 0 || start > GetLength())
        return -1;
    const size_t at = s_.find(sub, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const
{
    const size_t at = s_.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const wchar_t* chars) const
{
    if (chars == nullptr)
        return -1;
    const size_t at = s_.find_first_of(chars);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

// Start with pos at 0 and repeat until pos is -1. Leading and repeated delimiters are skipped, so
// no token is empty. With "a,,b" and ",", the first call returns "a" and sets pos to 2; the second
// skips to index 3, returns "b" and sets pos to 5; the third finds pos beyond the length and sets
// it to -1.
CString CString::Tokenize(const wchar_t* delims, int& pos) const
{
    const int length = GetLength();
    if (pos < 0 || pos >= length) {
        pos = -1;
        return CString();
    }
    if (delims == nullptr || *delims == L'\0') {
        // No delimiters: the rest is the one token. The position moves to the
        // end so that the next call ends the walk.
        CString rest = Mid(pos);
        pos = length;
        return rest;
    }
    const size_t from = s_.find_first_not_of(delims, static_cast<size_t>(pos));
    if (from == std::wstring::npos) {
        pos = -1;
        return CString();
    }
    size_t until = s_.find_first_of(delims, from);
    if (until == std::wstring::npos)
        until = s_.size();
    pos = static_cast<int>(until) + 1;
    return CString(s_.substr(from, until - from));
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}
CString& CString::Trim(wchar_t ch)
{
    return TrimRight(ch).TrimLeft(ch);
}
CString& CString::Trim(const wchar_t* chars)
{
    return TrimRight(chars).TrimLeft(chars);
}

CString& CString::TrimLeft()
{
    const auto first = std::find_if_not(s_.begin(), s_.end(), is_space);
    s_.erase(s_.begin(), first);
    return *this;
}

CString& CString::TrimLeft(wchar_t ch)
{
    const size_t first = s_.find_first_not_of(ch);
    s_.erase(0, first == std::wstring::npos ? s_.size() : first);
    return *this;
}

CString& CString::TrimLeft(const wchar_t* chars)
{
    if (chars == nullptr || *chars == L'\0')
        return *this;
    const size_t first = s_.find_first_not_of(chars);
    s_.erase(0, first == std::wstring::npos ? s_.size() : first);
    return *this;
}

CString& CString::TrimRight()
{
    const auto last = std::find_if_not(s_.rbegin(), s_.rend(), is_space);
    // last.base() is the position just after the last character kept: for "ab" followed by two
    // spaces it is 2, so only the spaces go.
    s_.erase(last.base(), s_.end());
    return *this;
}

CString& CString::TrimRight(wchar_t ch)
{
    const size_t last = s_.find_last_not_of(ch);
    s_.erase(last == std::wstring::npos ? 0 : last + 1);
    return *this;
}

CString& CString::TrimRight(const wchar_t* chars)
{
    if (chars == nullptr || *chars == L'\0')
        return *this;
    const size_t last = s_.find_last_not_of(chars);
    s_.erase(last == std::wstring::npos ? 0 : last + 1);
    return *this;
}

CString& CString::MakeUpper()
{
    std::transform(s_.begin(), s_.end(), s_.begin(), sys::to_upper);
    return *this;
}

CString& CString::MakeLower()
{
    std::transform(s_.begin(), s_.end(), s_.begin(), sys::to_lower);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(s_.begin(), s_.end());
    return *this;
}

int CString::Replace(wchar_t old_ch, wchar_t new_ch)
{
    int count = 0;
    for (wchar_t& c : s_) {
        if (c == old_ch) {
            c = new_ch;
            ++count;
        }
    }
    return count;
}

// Scans from left to right and does not search inserted text again: replacing "aa" with "b" in
// "aaa" gives "ba" and returns 1. A null new_text deletes the matches.
int CString::Replace(const wchar_t* old_text, const wchar_t* new_text)
{
    if (old_text == nullptr || *old_text == L'\0')
        return 0;
    // Copies, since either text may point into this one.
    const std::wstring from(old_text);
    const std::wstring to(or_empty(new_text));
    std::wstring result;
    int count = 0;
    size_t pos = 0;
    for (size_t at; (at = s_.find(from, pos)) != std::wstring::npos; pos = at + from.size()) {
        result.append(s_, pos, at - pos);
        result += to;
        ++count;
    }
    if (count == 0)
        return 0;
    result.append(s_, pos, std::wstring::npos);
    s_ = std::move(result);
    return count;
}

int CString::Remove(wchar_t ch)
{
    const size_t before = s_.size();
    s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
    return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, wchar_t ch)
{
    // An index out of range moves to the nearest end: inserting at 99 in "ab" appends.
    index = std::clamp(index, 0, GetLength());
    s_.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* text)
{
    if (text == nullptr)
        return GetLength();
    index = std::clamp(index, 0, GetLength());
    // The temporary copy allows `text` to point into this string.
    s_.insert(static_cast<size_t>(index), std::wstring(text));
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    // erase would throw for an index past the end; a count that is too large just deletes up to
    // the end.
    if (count > 0 && index < GetLength())
        s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

int CString::Compare(const wchar_t* other) const
{
    return sign_of(std::wcscmp(s_.c_str(), or_empty(other)));
}

// Orders by lower-case codes, so '_' (0x5F) sorts before 'A', which is compared as 0x61. The walk
// goes on only while both characters match and are not null, so neither pointer runs past its
// terminator.
int CString::CompareNoCase(const wchar_t* other) const
{
    const wchar_t* a = s_.c_str();
    const wchar_t* b = or_empty(other);
    for (;; ++a, ++b) {
        const wchar_t ca = sys::to_lower(*a);
        const wchar_t cb = sys::to_lower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == L'\0')
            return 0;
    }
}

CString CString::SpanIncluding(const wchar_t* chars) const
{
    if (chars == nullptr)
        return CString();
    return Left(static_cast<int>(std::wcsspn(s_.c_str(), chars)));
}

CString CString::SpanExcluding(const wchar_t* chars) const
{
    // A null set excludes nothing, so the whole text is returned; SpanIncluding returns an empty
    // string for null.
    if (chars == nullptr)
        return *this;
    return Left(static_cast<int>(std::wcscspn(s_.c_str(), chars)));
}

// Makes room for at least min_length characters by lengthening the text with nulls, which count as
// text until ReleaseBuffer cuts them off. The pointer holds only until the string is next resized.
wchar_t* CString::GetBuffer(int min_length)
{
    if (min_length > GetLength())
        s_.resize(static_cast<size_t>(min_length));
    return s_.data();
}

void CString::ReleaseBuffer(int new_length)
{
    if (new_length < 0) {
        // A negative length keeps the text up to its first null; if the caller filled the whole
        // buffer, the string's own terminator ends the count.
        s_.resize(std::wcslen(s_.c_str()));
        return;
    }
    // A length beyond the current one is ignored, so the text never grows here.
    if (new_length < GetLength())
        s_.resize(static_cast<size_t>(new_length));
}

CString& CString::operator+=(const CString& other)
{
    s_ += other.s_;
    return *this;
}

CString& CString::operator+=(const wchar_t* other)
{
    s_ += or_empty(other);
    return *this;
}

CString& CString::operator+=(wchar_t ch)
{
    s_ += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const wchar_t* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const wchar_t* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, wchar_t b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(wchar_t a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

bool operator==(const CString& a, const CString& b)
{
    // Compares the full length, embedded nulls included; the overloads that take a pointer stop at
    // the first null.
    return a.str() == b.str();
}
bool operator==(const CString& a, const wchar_t* b)
{
    return a.Compare(b) == 0;
}
bool operator==(const wchar_t* a, const CString& b)
{
    return b.Compare(a) == 0;
}
bool operator!=(const CString& a, const CString& b)
{
    return !(a == b);
}
bool operator!=(const CString& a, const wchar_t* b)
{
    return !(a == b);
}
bool operator!=(const wchar_t* a, const CString& b)
{
    return !(a == b);
}
bool operator<(const CString& a, const CString& b)
{
    return a.str() < b.str();
}
bool operator<(const CString& a, const wchar_t* b)
{
    return a.Compare(b) < 0;
}
bool operator<(const wchar_t* a, const CString& b)
{
    // The operands are swapped, so a < b holds when b compares greater.
    return b.Compare(a) > 0;
}
