#pragma once
// Small helpers shared by the formatter files of this folder; not for use
// elsewhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/sys/cstring.h"
#include "text/numberformat.h"

namespace fmtdetail
{

// "%.*f" of the value ('.' as the decimal point).
CString Fixed(double value, int decimals);
// Removes every trailing `ch`.
void TrimAll(CString& text, wchar_t ch);
// Removes one trailing `ch`, when there is one.
void TrimOne(CString& text, wchar_t ch);
// The value truncated toward zero, limited to the int range; NaN gives 0.
int32_t TruncToInt(double value);
// A copy of a text in lower case.
CString Lower(const std::wstring& text);
// 'A' + n as a one-character text, n taken modulo 65536 as a 16-bit
// character code would be.
wchar_t LetterFrom(int32_t n);

// A language text, read when the formatter runs.
using TextFn = const std::wstring& (*)();

// The text of table[value] for a value passed by pointer: null gives
// MissingValueText; a value outside the table (compared unsigned, so
// negative values too) or a row without a text gives UnknownValueText.
template <typename T, std::size_t N> void TableText(CString& out, const T* value, const TextFn (&table)[N])
{
    static_assert(std::is_integral_v<T>);
    if (value == nullptr) {
        out = MissingValueText();
        return;
    }
    const auto index = static_cast<std::make_unsigned_t<T>>(*value);
    if (index >= N || table[index] == nullptr)
        out = UnknownValueText();
    else
        out = table[index]();
}

} // namespace fmtdetail
