#pragma once
// Numbers as display text: FormatNumber (significant digits, exponents in
// steps of three, trailing zeros trimmed, the no-value text for the no-value
// marker) and the fixed-format number texts that stand around it, with the
// constant texts of every formatter, and ToString.
//
// Every formatter has two forms: one returns a new text, the other (taking
// the out text first) writes into the caller's text, replacing its content.
// Formatters report no errors: a value pointer that is null gives
// MissingValueText, a no-value marker or a value out of range the no-value
// text.

#include <cstdint>

#include "core/base/units.h"
#include "platform/sys/cstring.h"

// k7700::no_value_text() ("-", core/base/textconv.h): a number holds the
// no-value marker or lies outside its formatter's range.
// "???": a formatter that takes its value by pointer was given none.
const CString& MissingValueText();
// "???": an enumeration value has no text of its own (another constant than
// MissingValueText, with the same characters).
const CString& UnknownValueText();

// `digits` significant digits (1 or more). trimZeros drops trailing zeros
// (and then the point) when there are decimals; engineeringSmall writes
// values below 1e-3 with an exponent; extraSmallDigits gives values below
// 0.1 one or two more decimals; forceSign writes a '+' for positive values.
// Values from 1e7 on get an exponent that is a multiple of three. The
// no-value marker (also negated) and infinities give NoValueText, and so
// does NaN.
CString FormatNumber(double value, int digits, bool trimZeros, bool engineeringSmall, bool extraSmallDigits,
                     bool forceSign);
void FormatNumberTo(CString& out, double value, int digits, bool trimZeros, bool engineeringSmall,
                    bool extraSmallDigits, bool forceSign);

// FormatNumber with "precision graph" digits, engineering and extra digits
// for small values; trimmed, or (Full) not trimmed.
CString GraphNumberText(double value);
void GraphNumberText(CString& out, double value);
CString GraphNumberFullText(double value);
void GraphNumberFullText(CString& out, double value);

// The value rounded to `digits` significant digits and written with six
// decimals at most, trailing zeros and the point removed: 1234.5 with 3
// digits gives 1230. Zero gives 0; a value that is not finite NoValueText.
void RoundedNumberText(CString& out, double value, int digits);
CString RoundedNumberText(double value, int digits);
// RoundedNumberText with 3 digits, or with 2 when the text starts with a
// digit from 5 to 9: 523.4 gives 520, 123.4 gives 123.
void ShortNumberText(CString& out, double value);
CString ShortNumberText(double value);

// Decimals chosen by the unit (mm/s one, g two, RPM none ...); a phase in
// degrees as FormatSignedOneDecimal; any other unit GraphNumberFullText.
// NoValueText for the no-value marker.
CString UnitDecimalsText(double value, const k7700::Unit& unit);
void UnitDecimalsText(CString& out, double value, const k7700::Unit& unit);

// A phase in degrees mapped once into the global phase range and written
// "%+.1f"; NoValueText for the no-value marker.
CString FormatSignedOneDecimal(double value);
void FormatSignedOneDecimal(CString& out, double value);
// "%.1f" from -360 to 360 inclusive, else NoValueText.
CString AngleText(double value);
void AngleText(CString& out, double value);
// "%.2f"; NoValueText from the largest float on (a signed comparison).
CString TwoDecimalsText(double value);
void TwoDecimalsText(CString& out, double value);
// "-" for 0 or less, else "%.*f" with the given decimals.
CString PositiveValueText(double value, int decimals);
void PositiveValueText(CString& out, double value, int decimals);

// A frequency (Hz) in the user's frequency unit, or a speed (Hz) in the
// user's speed unit: "%.2f" when the unit is hertz (factor 1), else "%.0f"
// of the converted value.
CString FrequencyUnitValueText(const float* value);
void FrequencyUnitValueText(CString& out, const float* value);
CString SpeedUnitValueText(const float* value);
void SpeedUnitValueText(CString& out, const float* value);
// "-" for 0 or less, else as SpeedUnitValueText.
CString PositiveSpeedText(float value);
void PositiveSpeedText(CString& out, float value);

// "%d".
CString IntToText(int32_t value);
void IntToText(CString& out, int32_t value);

// Number texts of values passed by pointer (null: MissingValueText).
CString IntPtrText(const int32_t* value); // "%d"
void IntPtrText(CString& out, const int32_t* value);
CString DoubledUShortText(const uint16_t* value); // "%d" of twice the value
void DoubledUShortText(CString& out, const uint16_t* value);
CString PercentPtrText(const uint8_t* value); // "%d%%"
void PercentPtrText(CString& out, const uint8_t* value);
// The value truncated, then toward zero to a multiple of 5 (17.9 gives 15,
// -7.9 gives -5); NaN and values beyond the int range give NoValueText.
CString FiveStepText(const float* value);
void FiveStepText(CString& out, const float* value);
// "%.3f", trailing zeros and then one point removed.
CString ThreeDecimalsText(const float* value);
void ThreeDecimalsText(CString& out, const float* value);
// FormatNumber with 6 digits, trimmed, without exponents for small values.
CString Float6Text(const float* value);
void Float6Text(CString& out, const float* value);
// FormatNumber with 5 digits, trimmed, engineering and extra small digits.
CString Float5Text(const float* value);
void Float5Text(CString& out, const float* value);
CString Double5Text(const double* value);
void Double5Text(CString& out, const double* value);
// FormatNumber with 3 digits, trimmed, engineering and extra small digits.
CString Double3Text(const double* value);
void Double3Text(CString& out, const double* value);

// Numbers written into the caller's text.
template <typename T> void ToString(CString& out, T value);
// The decimal text.
template <> void ToString<int>(CString& out, int value);
// Three significant digits, trailing zeros trimmed, an engineering exponent
// for small values (FormatNumber with 3 digits, trimmed, engineering and
// extra small digits).
template <> void ToString<double>(CString& out, double value);
