#pragma once
// Graph, status and parameter numbers with fixed digit settings, counts with
// a word for zero, a count of seconds, and the conversions between the texts
// of edited dialog rows and numbers or narrow texts.
//
// Returning and into forms as in text/numberformat.h; a value pointer that
// is null gives MissingValueText.

#include <cstdint>
#include <ios>
#include <string>

#include "core/base/exceptions.h"
#include "core/base/textconv.h"
#include "platform/sys/cstring.h"

// FormatNumber with "precision graph" digits, not trimmed, exponents for
// small values when "small num visible" is set.
CString FormatNumberDefault(double value);
void FormatNumberDefault(CString& out, double value);
// The same trimmed, with extra small digits, and a '+' when `sign` is set.
CString FormatNumberSigned(double value, bool sign);
void FormatNumberSigned(CString& out, double value, bool sign);
// The same without a sign, with an exponent for small values whatever the
// "small num visible" setting says.
CString FormatNumberPlain(double value);
void FormatNumberPlain(CString& out, double value);
// FormatNumber with "precision status" digits, trimmed, engineering and
// extra small digits.
void StatusNumberTrimmedText(CString& out, double value);
// FormatNumber with "precision params" digits, trimmed; the float form with
// engineering and extra small digits, the double form without.
CString FormatFloatOrNone(const float* value);
void FormatFloatOrNone(CString& out, const float* value);
CString FormatDoubleOrNone(const double* value);
void FormatDoubleOrNone(CString& out, const double* value);

// 0 gives MeasDlg.undef ("undef"), any other value "%d".
CString UShortUndefText(const uint16_t* value);
void UShortUndefText(CString& out, const uint16_t* value);
CString CountUndefText(int32_t value);
void CountUndefText(CString& out, int32_t value);
CString CountUndefText(const int32_t* value);
void CountUndefText(CString& out, const int32_t* value);
// "%d s".
CString SecondsText(int32_t value);
void SecondsText(CString& out, int32_t value);

// The UTF-8 form of a wide text; the into form reports the conversion's
// success.
std::string ToUtf8StdString(const CString& text);
bool ToUtf8StdString(const CString& text, std::string& out);
// A narrow text in its code page (0 meaning UTF-8) as wide text; null gives
// MissingValueText. The into form reports the conversion's success.
CString CodedTextToWide(const k7700::TextWithCodePage* coded);
bool CodedTextToWide(CString& out, const k7700::TextWithCodePage* coded);

// Thrown by the readers below for a text that is not a number of their kind.
// It is the standard stream failure, so code that expects a failed stream
// extraction catches it; and it is a text conversion error of the core, so
// a dialog that shows the messages of refused values shows it too. what()
// names the text and the numbers expected.
class NumberTextError : public std::ios_base::failure, public k7700::Exceptions::TextConversionError
{
  public:
    NumberTextError(const std::wstring& text, const char* expected);
    const std::wstring& Text() const { return text_; }

  private:
    std::wstring text_;
};

// The text as an unsigned 16-bit decimal number: leading white space and a
// '+' are allowed and reading stops at the first character that cannot
// continue the number. No digits, a minus sign or a value above 65535 throw
// NumberTextError.
uint16_t TextToUShort(const CString& text);
// TextToUShort divided by 2 (integer division), for values shown doubled.
uint16_t TextToHalfUShort(const CString& text);
// The leading decimal number of the text (as "%f" reads it); a text without
// one throws NumberTextError.
float TextToFloat(const CString& text);

// The leading decimal number of a text (leading white space skipped, reading
// stops at the first character that cannot continue it), or false when there
// is none. Shared by the readers of this folder.
bool LeadingNumber(const wchar_t* text, double& value);
