#pragma once
// CString: the program's wide text class, a thin layer over std::wstring with
// the members of the Windows string class that the program uses. Positions
// and counts are int, as there; a position that is not found is -1.

#include "platform/sys/wformat.h"

#include <cstdarg>
#include <string>
#include <type_traits>
#include <utility>

namespace sys
{
// Case mapping for the whole of Unicode, independent of the process locale
// (Latin-1 and Latin Extended-A when the C.UTF-8 locale is missing).
wchar_t to_upper(wchar_t c);
wchar_t to_lower(wchar_t c);
} // namespace sys

class CString
{
  public:
    CString() = default;
    CString(const wchar_t* text);             // null gives an empty text
    CString(const wchar_t* text, int length); // the first `length` characters
    CString(wchar_t ch, int count = 1);
    CString(const char* utf8); // null gives an empty text
    CString(const std::wstring& text) : s_(text) {}
    CString(std::wstring&& text) : s_(std::move(text)) {}

    operator const wchar_t*() const { return s_.c_str(); }
    operator const std::wstring&() const { return s_; }
    const wchar_t* GetString() const { return s_.c_str(); }
    const std::wstring& str() const { return s_; }

    // Replaces the content with the formatted text (wide printf with the
    // Windows meaning, see sys::wformat). A CString argument is passed as its
    // text, as the Windows class allows; any other class object is refused
    // at compile time (pass std::wstring as .c_str()).
    template <typename... Args> void Format(const wchar_t* format, Args&&... args)
    {
        check_format_args<Args...>();
        s_ = sys::wformat(format, pass_arg(std::forward<Args>(args))...);
    }
    template <typename... Args> void AppendFormat(const wchar_t* format, Args&&... args)
    {
        check_format_args<Args...>();
        s_ += sys::wformat(format, pass_arg(std::forward<Args>(args))...);
    }
    void FormatV(const wchar_t* format, va_list args);
    void AppendFormatV(const wchar_t* format, va_list args);

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // Index 0 to GetLength() (the end mark reads as 0); any other index
    // throws std::out_of_range.
    wchar_t GetAt(int index) const;
    // Index 0 to GetLength() - 1; any other index throws std::out_of_range.
    void SetAt(int index, wchar_t ch);
    wchar_t operator[](int index) const { return GetAt(index); }

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* chars) const;
    // The next token after `pos` that none of `delims` holds; leading
    // delimiters are skipped. At the end it returns an empty text and sets
    // pos to -1.
    CString Tokenize(const wchar_t* delims, int& pos) const;

    CString& Trim();
    CString& Trim(wchar_t ch);
    CString& Trim(const wchar_t* chars);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* chars);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* chars);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    int Replace(wchar_t old_ch, wchar_t new_ch);
    int Replace(const wchar_t* old_text, const wchar_t* new_text);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* text);
    int Delete(int index, int count = 1);

    int Compare(const wchar_t* other) const;
    int CompareNoCase(const wchar_t* other) const;

    CString SpanIncluding(const wchar_t* chars) const;
    CString SpanExcluding(const wchar_t* chars) const;

    // A writable buffer of at least `min_length` characters (plus the end
    // mark) holding the text. ReleaseBuffer ends the write: -1 takes the
    // length up to the first NUL, otherwise the length given.
    wchar_t* GetBuffer(int min_length = 0);
    void ReleaseBuffer(int new_length = -1);

    CString& operator+=(const CString& other);
    CString& operator+=(const wchar_t* other);
    CString& operator+=(wchar_t ch);

  private:
    template <typename... Args> static constexpr void check_format_args()
    {
        static_assert((format_arg_ok<Args>() && ...),
                      "only numbers, pointers and CString can be passed to a printf format");
    }
    template <typename T> static constexpr bool format_arg_ok()
    {
        using D = std::decay_t<T>;
        return std::is_arithmetic_v<D> || std::is_enum_v<D> || std::is_pointer_v<D> ||
               std::is_null_pointer_v<D> || std::is_same_v<D, CString>;
    }
    static const wchar_t* pass_arg(const CString& s) { return s.GetString(); }
    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, CString>) static T&& pass_arg(T&& value)
    {
        return std::forward<T>(value);
    }

    std::wstring s_;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const wchar_t* b);
CString operator+(const wchar_t* a, const CString& b);
CString operator+(const CString& a, wchar_t b);
CString operator+(wchar_t a, const CString& b);

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const wchar_t* b);
bool operator==(const wchar_t* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const wchar_t* b);
bool operator!=(const wchar_t* a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, const wchar_t* b);
bool operator<(const wchar_t* a, const CString& b);
