/*
 * Turns numbers into text, trims the text and converts values within fixed limits, with no state
 * kept between calls.
 */
#include "text/formatdetail.h"

#include <cmath>
#include <limits>

namespace fmtdetail
{

CString Fixed(double value, int decimals)
{
    CString text;
    text.Format(L"%.*f", decimals, value);
    return text;
}

// Zeros go before points: 120.000 becomes "120." and then "120". The point shields the zeros of
// the whole part; a text of "120" without one would shrink to "12".
void TrimAll(CString& text, wchar_t ch)
{
    int length = text.GetLength();
    while (length > 0 && text[length - 1] == ch)
        --length;
    if (length != text.GetLength())
        text = text.Left(length);
}

void TrimOne(CString& text, wchar_t ch)
{
    const int length = text.GetLength();
    if (length > 0 && text[length - 1] == ch)
        text = text.Left(length - 1);
}

int32_t TruncToInt(double value)
{
    // NaN fails both range tests below, so it has to leave here; casting it or an out-of-range
    // value is undefined.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

CString Lower(const std::wstring& text)
{
    CString copy(text);
    copy.MakeLower();
    return copy;
}

wchar_t LetterFrom(int32_t n)
{
    // Character codes are 16 bits in the stored texts.
    return static_cast<wchar_t>(static_cast<uint16_t>(L'A' + static_cast<uint16_t>(n)));
}

} // namespace fmtdetail
