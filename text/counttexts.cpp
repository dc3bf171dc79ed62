/*
 * Turns numbers into display texts and reads edited texts back into numbers. The number writers
 * pass a fixed set of flags to FormatNumberTo and take the digit count from the format settings,
 * asked for at every call. The forms that return a text wrap the forms that fill one, so a change
 * belongs in the latter. In the other direction TextToFloat goes through LeadingNumber, while
 * TextToUShort scans its digits itself; both report an unusable text by throwing NumberTextError.
 */
#include "text/counttexts.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/textencoding.h"

void FormatNumberDefault(CString& out, double value)
{
    // One copy serves both fields, so the digit count and the small number flag come from the same
    // state of the settings.
    const FormatSettings settings = CurrentFormatSettings();
    FormatNumberTo(out, value, settings.precisionGraph, false, settings.smallNumVisible, false, false);
}

CString FormatNumberDefault(double value)
{
    CString text;
    FormatNumberDefault(text, value);
    return text;
}

void FormatNumberSigned(CString& out, double value, bool sign)
{
    const FormatSettings settings = CurrentFormatSettings();
    FormatNumberTo(out, value, settings.precisionGraph, true, settings.smallNumVisible, true, sign);
}

CString FormatNumberSigned(double value, bool sign)
{
    CString text;
    FormatNumberSigned(text, value, sign);
    return text;
}

void FormatNumberPlain(CString& out, double value)
{
    FormatNumberTo(out, value, CurrentFormatSettings().precisionGraph, true, true, true, false);
}

CString FormatNumberPlain(double value)
{
    CString text;
    FormatNumberPlain(text, value);
    return text;
}

void StatusNumberTrimmedText(CString& out, double value)
{
    FormatNumberTo(out, value, CurrentFormatSettings().precisionStatus, true, true, true, false);
}

void FormatFloatOrNone(CString& out, const float* value)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        FormatNumberTo(out, *value, CurrentFormatSettings().precisionParams, true, true, true, false);
}

CString FormatFloatOrNone(const float* value)
{
    CString text;
    FormatFloatOrNone(text, value);
    return text;
}

void FormatDoubleOrNone(CString& out, const double* value)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        FormatNumberTo(out, *value, CurrentFormatSettings().precisionParams, true, false, false, false);
}

CString FormatDoubleOrNone(const double* value)
{
    CString text;
    FormatDoubleOrNone(text, value);
    return text;
}

void CountUndefText(CString& out, int32_t value)
{
    // Only zero is replaced by the word; negative counts are written as numbers.
    if (value == 0)
        out = lang::MeasDlg::undef();
    else
        IntToText(out, value);
}

CString CountUndefText(int32_t value)
{
    CString text;
    CountUndefText(text, value);
    return text;
}

void CountUndefText(CString& out, const int32_t* value)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        CountUndefText(out, *value);
}

CString CountUndefText(const int32_t* value)
{
    CString text;
    CountUndefText(text, value);
    return text;
}

void UShortUndefText(CString& out, const uint16_t* value)
{
    // The null test has to come first, as the value is then widened to int32_t, where 65535 stays
    // positive.
    if (value == nullptr)
        out = MissingValueText();
    else
        CountUndefText(out, static_cast<int32_t>(*value));
}

CString UShortUndefText(const uint16_t* value)
{
    CString text;
    UShortUndefText(text, value);
    return text;
}

void SecondsText(CString& out, int32_t value)
{
    out.Format(L"%d s", value);
}

CString SecondsText(int32_t value)
{
    CString text;
    SecondsText(text, value);
    return text;
}

bool ToUtf8StdString(const CString& text, std::string& out)
{
    return k7700::to_multibyte(text.GetString(), 65001, out);
}

std::string ToUtf8StdString(const CString& text)
{
    // The success flag is dropped here; a caller that must notice a failed conversion needs the
    // into form.
    std::string narrow;
    ToUtf8StdString(text, narrow);
    return narrow;
}

bool CodedTextToWide(CString& out, const k7700::TextWithCodePage* coded)
{
    // This path returns false although out has been filled, so false does not mean that out is
    // unchanged.
    if (coded == nullptr) {
        out = MissingValueText();
        return false;
    }
    return MultiToWideInto(coded->text.c_str(), coded->codePage, out);
}

CString CodedTextToWide(const k7700::TextWithCodePage* coded)
{
    CString text;
    CodedTextToWide(text, coded);
    return text;
}

namespace
{

// The expected part must read on after "is not": the text abc with "a number" gives "abc" is not a
// number, the quotes included.
std::string WhatOf(const std::wstring& text, const char* expected)
{
    return "\"" + ToUtf8(text) + "\" is not " + expected;
}

// A fixed set that does not depend on the locale, as iswspace would; a no-break space is not
// skipped.
bool IsBlank(wchar_t ch)
{
    return ch == L' ' || ch == L'\t' || ch == L'\n' || ch == L'\r' || ch == L'\v' || ch == L'\f';
}

// Only ASCII digits pass, which lets the readers narrow a digit to char or subtract L'0' without
// loss.
bool IsDigit(wchar_t ch)
{
    return ch >= L'0' && ch <= L'9';
}

} // namespace

NumberTextError::NumberTextError(const std::wstring& text, const char* expected)
    : std::ios_base::failure(WhatOf(text, expected)), text_(text)
{
}

// Writes value only when it returns true. The accepted characters are collected in number and
// parsed in one go: "12.5 mm" gives 12.5, and "-.5e" gives -0.5 because the unfinished exponent is
// left out.
bool LeadingNumber(const wchar_t* text, double& value)
{
    if (text == nullptr)
        return false;
    const wchar_t* p = text;
    while (IsBlank(*p))
        ++p;
    // The longest prefix of the form [sign] digits [. digits] [e [sign] digits]
    // with at least one digit before the exponent, as ASCII for from_chars.
    std::string number;
    // from_chars takes a leading minus but no plus, so a '+' is stepped over without being copied.
    if (*p == L'-')
        number += '-';
    if (*p == L'+' || *p == L'-')
        ++p;
    bool digits = false;
    for (; IsDigit(*p); ++p, digits = true)
        number += static_cast<char>(*p);
    if (*p == L'.') {
        number += '.';
        for (++p; IsDigit(*p); ++p, digits = true)
            number += static_cast<char>(*p);
    }
    // The flag covers both sides of the point: "5." and ".5" pass, while "." and "-" are refused.
    if (!digits)
        return false;
    if (*p == L'e' || *p == L'E') {
        // The exponent is gathered aside and joined only once a digit has followed, so "3e+" still
        // reads as 3.
        const wchar_t* q = p + 1;
        std::string exponent = "e";
        if (*q == L'+' || *q == L'-')
            exponent += static_cast<char>(*q++);
        if (IsDigit(*q)) {
            for (; IsDigit(*q); ++q)
                exponent += static_cast<char>(*q);
            number += exponent;
        }
    }
    double parsed = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
    // from_chars leaves parsed untouched in this case, so without the second reading 1e999 would
    // come out as 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the double range: the C library's reading (infinity or zero
        // with the number's sign), in the C locale so '.' is the point.
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
        parsed = strtod_l(number.c_str(), nullptr, c_locale);
    } else if (result.ec != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

uint16_t TextToUShort(const CString& text)
{
    const wchar_t* p = text.GetString();
    while (IsBlank(*p))
        ++p;
    if (*p == L'+')
        ++p;
    if (!IsDigit(*p))
        throw NumberTextError(text, "a whole number from 0 to 65535");
    uint32_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + static_cast<uint32_t>(*p - L'0');
        // Testing after each digit keeps value at 65535 or less before the next multiplication.
        // The largest intermediate result is 655359, so a long run of digits cannot wrap the 32
        // bits.
        if (value > 65535)
            throw NumberTextError(text, "a whole number from 0 to 65535");
    }
    return static_cast<uint16_t>(value);
}

uint16_t TextToHalfUShort(const CString& text)
{
    // An odd number loses its half: "7" gives 3. The largest result is 32767.
    return static_cast<uint16_t>(TextToUShort(text) / 2);
}

float TextToFloat(const CString& text)
{
    double value = 0.0;
    if (!LeadingNumber(text.GetString(), value))
        throw NumberTextError(text, "a number");
    // Refuses what a float cannot hold before the cast, which is undefined for such values. It
    // also catches the infinity LeadingNumber returns for 1e999; 1e39 is a plain double but fails
    // here too.
    if (std::fabs(value) > std::numeric_limits<float>::max())
        throw NumberTextError(text, "a number within the range of a float");
    return static_cast<float>(value);
}
