/*
 * Writes numbers as display text under set rules for digits, signs and exponents. FormatNumberTo
 * picks decimals and exponent from the size of the value; the graph texts, the pointer forms with
 * 3, 5 or 6 digits and ToString<double> call it with different settings. Other formatters use a
 * fixed count of decimals, convert into the user's unit or round first. The returning forms create
 * a CString and hand it to the form that fills the caller's text, so a rule is kept in one place.
 * Precision, phase range and unit factors are fetched during the call, so a changed setting shows
 * in the next text.
 */
#include "text/numberformat.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "text/formatdetail.h"
#include "text/formatsettings.h"

using fmtdetail::Fixed;
using fmtdetail::TrimAll;
using fmtdetail::TrimOne;

// The static is built on the first call, so the text is ready even if another static object asks
// for it while the program starts. The reference stays valid after the return.
const CString& MissingValueText()
{
    static const CString text(L"???");
    return text;
}

const CString& UnknownValueText()
{
    static const CString text(L"???");
    return text;
}

namespace
{

// A float holding FLT_MAX widens to exactly this double, so comparing with == in FormatNumberTo is
// reliable.
constexpr double kLargestFloat = static_cast<double>(FLT_MAX);

// Trailing zeros, then one point: only when there are decimals to trim.
void TrimDecimals(CString& text, int decimals)
{
    // Without decimals the zeros belong to the number: "100" would shrink to "1".
    if (decimals <= 0)
        return;
    // The zeros must go before the point, because the point is at the end only after that: "2.00"
    // becomes "2." and then "2", while "1.50" stops at "1.5".
    TrimAll(text, L'0');
    TrimOne(text, L'.');
}

// value / 10^exponent. Beyond 1e300 the power is no normal double (10^-324
// is 0), so the division goes in two steps there.
double ScaleDown(double value, int exponent)
{
    if (std::abs(exponent) > 300) {
        // The two parts add up to the exponent again even when it is odd: 303 splits into 151 and
        // 152, -324 into -162 and -162.
        const int half = exponent / 2;
        return value / std::pow(10.0, half) / std::pow(10.0, exponent - half);
    }
    return value / std::pow(10.0, exponent);
}

} // namespace

// The magnitude alone decides the layout; the signed value is what gets printed. The digits limit
// the decimals but never cut integer digits: 1234.6 with 3 digits gives 1235, not 1230.
void FormatNumberTo(CString& out, double value, int digits, bool trimZeros, bool engineeringSmall,
                    bool extraSmallDigits, bool forceSign)
{
    const wchar_t* format = forceSign ? L"%+.*f" : L"%.*f";
    // Has to come before the logarithm: log10(0) is minus infinity, which has no int value. With 3
    // digits zero reads 0.00, or 0 when trimmed.
    if (value == 0.0) {
        // Zero is never trimmed: trimZeros asks for no decimals at all.
        out.Format(format, trimZeros ? 0 : digits - 1, value);
        return;
    }
    const double magnitude = std::fabs(value);
    // NaN needs its own test because every comparison with it is false. Infinity is caught by the
    // DBL_MAX limit. FLT_MAX is matched by equality only, so larger doubles are still written as
    // numbers.
    if (std::isnan(value) || magnitude >= DBL_MAX || magnitude == kLargestFloat) {
        out = k7700::no_value_text();
        return;
    }

    // e: decimal exponent of the leading digit; exponent: the one shown (0 or
    // a multiple of three, leaving one to three integer digits); decimals:
    // what remains of the significant digits after the integer digits.
    const int e = static_cast<int>(std::floor(std::log10(magnitude)));
    // These starting values hold for 0.1 to below 1, and for smaller values whose flag is off:
    // 0.1234 with 3 digits gives 0.123, but 0.00012 without engineeringSmall gives 0.000.
    int exponent = 0;
    int decimals = digits;
    // One to seven integer digits, written without exponent: 12.345 with 3 digits has e = 1, so
    // one decimal is left and the text is 12.3.
    if (e >= 0 && e <= 6) {
        decimals = digits - e - 1;
    } else if (e > 6 || (e <= -4 && engineeringSmall)) {
        // The remainder of a negative number is negative in C++, so 3 is added and the remainder
        // taken again. For 0.00012, e is -4 and r becomes 2: the exponent is -6 and 3 digits give
        // 120e-06.
        const int r = ((e % 3) + 3) % 3; // integer digits of the mantissa - 1
        exponent = e - r;
        decimals = digits - 1 - r;
    } else if (e == -2 && extraSmallDigits) {
        // The added decimals make up for the zeros after the point, which are not significant:
        // with 3 digits 0.01234 gives 0.0123, and in the next branch 0.001234 gives 0.00123.
        decimals = digits + 1;
    } else if (e == -3 && extraSmallDigits) {
        decimals = digits + 2;
    }
    // Formatting treats a negative precision as if none were given and would write six decimals.
    if (decimals < 0)
        decimals = 0;

    if (exponent == 0) {
        out.Format(format, decimals, value);
        if (trimZeros)
            TrimDecimals(out, decimals);
        return;
    }
    // The precision stays as chosen even when rounding carries into a new
    // digit (999990000 with 3 digits gives 1000e+06).
    CString mantissa;
    mantissa.Format(format, decimals, ScaleDown(value, exponent));
    // Trimming is done before the exponent is attached; on the joined text it would eat the zero
    // of "e+30".
    if (trimZeros)
        TrimDecimals(mantissa, decimals);
    // The exponent has a sign and at least two digits: 12345678 with 3 digits gives 12.3e+06.
    out.Format(L"%se%+03d", mantissa, exponent);
}

CString FormatNumber(double value, int digits, bool trimZeros, bool engineeringSmall, bool extraSmallDigits,
                     bool forceSign)
{
    CString text;
    FormatNumberTo(text, value, digits, trimZeros, engineeringSmall, extraSmallDigits, forceSign);
    return text;
}

void GraphNumberText(CString& out, double value)
{
    FormatNumberTo(out, value, CurrentFormatSettings().precisionGraph, true, true, true, false);
}

CString GraphNumberText(double value)
{
    CString text;
    GraphNumberText(text, value);
    return text;
}

void GraphNumberFullText(CString& out, double value)
{
    FormatNumberTo(out, value, CurrentFormatSettings().precisionGraph, false, true, true, false);
}

CString GraphNumberFullText(double value)
{
    CString text;
    GraphNumberFullText(text, value);
    return text;
}

// Scales the value so that the wanted digits stand before the point, rounds, and scales back. For
// 1234.5 with 3 digits the logarithm rounds up to 4, k is -1, 123.45 becomes 123, and dividing by
// 0.1 gives 1230.
void RoundedNumberText(CString& out, double value, int digits)
{
    if (value == 0.0) {
        out = L"0";
        return;
    }
    // Infinity and NaN have no usable logarithm, so they leave before k is computed, as zero does
    // above.
    if (!std::isfinite(value)) {
        out = k7700::no_value_text();
        return;
    }
    const int k = digits - static_cast<int>(std::ceil(std::log10(std::fabs(value))));
    const double scale = std::pow(10.0, k);
    // The scaled value is at most 10^digits, so up to 9 digits fit into 32 bits; 10 digits would
    // not.
    const int32_t rounded = fmtdetail::TruncToInt(std::round(value * scale));
    // The six decimals also limit small values: 0.00001234 with 3 digits gives 0.000012. They also
    // make sure there is a point, which stops the trimming before the integer digits.
    out = Fixed(rounded / scale, 6);
    TrimAll(out, L'0');
    TrimOne(out, L'.');
}

CString RoundedNumberText(double value, int digits)
{
    CString text;
    RoundedNumberText(text, value, digits);
    return text;
}

void ShortNumberText(CString& out, double value)
{
    RoundedNumberText(out, value, 3);
    // Looks at the first character only. 0.678 begins with '0' and a negative number with '-',
    // which sorts below '5', so both keep 3 digits. The second rounding starts from the value
    // again, not from the rounded text.
    if (!out.IsEmpty() && out[0] >= L'5')
        RoundedNumberText(out, value, 2);
}

CString ShortNumberText(double value)
{
    CString text;
    ShortNumberText(text, value);
    return text;
}

namespace
{

// Decimals by unit; kSignedPhase marks the phase in degrees.
constexpr int kSignedPhase = -1;
// One row of the lookup in UnitDecimalsText. The decimals are a count for Fixed, or kSignedPhase,
// which is negative so that it cannot be mistaken for a count.
struct UnitDecimals {
    k7700::Unit unit;
    int decimals;
};
// These three go into the prefix place of a k7700::Unit, so they must agree with the numbering
// used there.
constexpr int kMilli = 5;
constexpr int kMicro = 6;
constexpr int kKilo = 3;
// Rows of the same unit differ by prefix: UNIT_M has 3 decimals with kMilli and 1 with kMicro.
// Without a prefix it has no row and is written by GraphNumberFullText.
const UnitDecimals kUnitDecimals[] = {
    {{k7700::UNIT_G, k7700::kNoPrefix}, 2},
    {{k7700::UNIT_M_S2, k7700::kNoPrefix}, 1},
    {{k7700::UNIT_M_S, kMilli}, 1},
    {{k7700::UNIT_IPS, k7700::kNoPrefix}, 3},
    {{k7700::UNIT_M, kMilli}, 3},
    {{k7700::UNIT_M, kMicro}, 1},
    {{k7700::UNIT_MIL, k7700::kNoPrefix}, 2},
    {{k7700::UNIT_IN, k7700::kNoPrefix}, 1},
    {{k7700::UNIT_DEGREE, k7700::kNoPrefix}, kSignedPhase},
    {{k7700::UNIT_GRAM, k7700::kNoPrefix}, 1},
    {{k7700::UNIT_GRAM, kKilo}, 3},
    {{k7700::UNIT_OUNCE, k7700::kNoPrefix}, 3},
    {{k7700::UNIT_HZ, k7700::kNoPrefix}, 1},
    {{k7700::UNIT_CPS, k7700::kNoPrefix}, 1},
    {{k7700::UNIT_RPM, k7700::kNoPrefix}, 0},
    {{k7700::UNIT_CPM, k7700::kNoPrefix}, 0},
};

} // namespace

void UnitDecimalsText(CString& out, double value, const k7700::Unit& unit)
{
    if (k7700::is_undef(value)) {
        out = k7700::no_value_text();
        return;
    }
    for (const UnitDecimals& row : kUnitDecimals) {
        if (!(unit == row.unit))
            continue;
        // The marker is handled here and must not reach Fixed as a count of decimals.
        if (row.decimals == kSignedPhase)
            FormatSignedOneDecimal(out, value);
        else
            out = Fixed(value, row.decimals);
        return;
    }
    GraphNumberFullText(out, value);
}

CString UnitDecimalsText(double value, const k7700::Unit& unit)
{
    CString text;
    UnitDecimalsText(text, value, unit);
    return text;
}

void FormatSignedOneDecimal(CString& out, double value)
{
    if (k7700::is_undef(value)) {
        out = k7700::no_value_text();
        return;
    }
    // One correction only: the value is taken to lie within one turn.
    if (CurrentFormatSettings().phaseRange == 1) {
        // Range 0 to 360: -90 is written as +270.0.
        if (value < 0.0)
            value += 360.0;
    } else if (value > 180.0) {
        // Range -180 to 180: 270 is written as -90.0, while exactly 180 stays +180.0.
        value -= 360.0;
    }
    out.Format(L"%+.1f", value);
}

CString FormatSignedOneDecimal(double value)
{
    CString text;
    FormatSignedOneDecimal(text, value);
    return text;
}

void AngleText(CString& out, double value)
{
    // Written as an inside test so that NaN, which fails both comparisons, ends in the no-value
    // text.
    if (value >= -360.0 && value <= 360.0)
        out = Fixed(value, 1);
    else
        out = k7700::no_value_text();
}

CString AngleText(double value)
{
    CString text;
    AngleText(text, value);
    return text;
}

void TwoDecimalsText(CString& out, double value)
{
    if (value >= kLargestFloat)
        out = k7700::no_value_text();
    else
        out = Fixed(value, 2);
}

CString TwoDecimalsText(double value)
{
    CString text;
    TwoDecimalsText(text, value);
    return text;
}

void PositiveValueText(CString& out, double value, int decimals)
{
    if (value <= 0.0)
        out = k7700::no_value_text();
    else
        out = Fixed(value, decimals);
}

CString PositiveValueText(double value, int decimals)
{
    CString text;
    PositiveValueText(text, value, decimals);
    return text;
}

namespace
{

// Shared by the frequency and the speed texts, which differ only in the factor they pass.
void UnitValueText(CString& out, const float* value, double factor)
{
    if (value == nullptr) {
        out = MissingValueText();
        return;
    }
    // A factor of exactly 1 leaves the value in hertz, where two decimals matter. After a
    // conversion whole numbers are enough: 25 with a factor of 60 gives 1500.
    if (factor == 1.0)
        out = Fixed(*value, 2);
    else
        out = Fixed(*value * factor, 0);
}

} // namespace

void FrequencyUnitValueText(CString& out, const float* value)
{
    UnitValueText(out, value, FrequencyUnitFactor());
}

CString FrequencyUnitValueText(const float* value)
{
    CString text;
    FrequencyUnitValueText(text, value);
    return text;
}

void SpeedUnitValueText(CString& out, const float* value)
{
    UnitValueText(out, value, SpeedUnitFactor());
}

CString SpeedUnitValueText(const float* value)
{
    CString text;
    SpeedUnitValueText(text, value);
    return text;
}

void PositiveSpeedText(CString& out, float value)
{
    // The address passed on is that of this function's own parameter, which lives until the call
    // has returned; it must not be stored.
    if (value <= 0.0f)
        out = k7700::no_value_text();
    else
        SpeedUnitValueText(out, &value);
}

CString PositiveSpeedText(float value)
{
    CString text;
    PositiveSpeedText(text, value);
    return text;
}

void IntToText(CString& out, int32_t value)
{
    out.Format(L"%d", value);
}

CString IntToText(int32_t value)
{
    CString text;
    IntToText(text, value);
    return text;
}

void IntPtrText(CString& out, const int32_t* value)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        IntToText(out, *value);
}

CString IntPtrText(const int32_t* value)
{
    CString text;
    IntPtrText(text, value);
    return text;
}

void DoubledUShortText(CString& out, const uint16_t* value)
{
    // Widened before doubling, so the largest input, 65535, gives 131070 without overflow.
    if (value == nullptr)
        out = MissingValueText();
    else
        IntToText(out, 2 * static_cast<int32_t>(*value));
}

CString DoubledUShortText(const uint16_t* value)
{
    CString text;
    DoubledUShortText(text, value);
    return text;
}

void PercentPtrText(CString& out, const uint8_t* value)
{
    // The byte is widened to int to match %d, and the doubled percent sign prints one. Values are
    // not capped at 100.
    if (value == nullptr)
        out = MissingValueText();
    else
        out.Format(L"%d%%", static_cast<int>(*value));
}

CString PercentPtrText(const uint8_t* value)
{
    CString text;
    PercentPtrText(text, value);
    return text;
}

void FiveStepText(CString& out, const float* value)
{
    if (value == nullptr) {
        out = MissingValueText();
        return;
    }
    // Converting NaN or a value beyond the int range to int is undefined;
    // such a value has no step to show.
    const double v = *value;
    if (!(v > -2147483648.0 && v < 2147483648.0)) {
        out = k7700::no_value_text();
        return;
    }
    const int32_t whole = static_cast<int32_t>(v);
    // Integer division drops the rest: 17 / 5 is 3, and times 5 gives 15. Values between -5 and 5
    // therefore give 0.
    IntToText(out, whole / 5 * 5);
}

CString FiveStepText(const float* value)
{
    CString text;
    FiveStepText(text, value);
    return text;
}

void ThreeDecimalsText(CString& out, const float* value)
{
    if (value == nullptr) {
        out = MissingValueText();
        return;
    }
    // Three decimals are always written first, so trimming stops at the point: 1500 becomes
    // "1500.000" and then 1500, and 0.0004 becomes 0.
    out = Fixed(*value, 3);
    TrimAll(out, L'0');
    TrimOne(out, L'.');
}

CString ThreeDecimalsText(const float* value)
{
    CString text;
    ThreeDecimalsText(text, value);
    return text;
}

namespace
{

// One flag drives both small-value rules of FormatNumberTo. For 0.00123456, Float6Text (flag off)
// gives 0.001235 with six decimals, and Float5Text (flag on) gives 0.0012346 with seven.
template <typename T> void NumberOrMissing(CString& out, const T* value, int digits, bool engineering)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        FormatNumberTo(out, static_cast<double>(*value), digits, true, engineering, engineering, false);
}

} // namespace

void Float6Text(CString& out, const float* value)
{
    NumberOrMissing(out, value, 6, false);
}

CString Float6Text(const float* value)
{
    CString text;
    Float6Text(text, value);
    return text;
}

void Float5Text(CString& out, const float* value)
{
    NumberOrMissing(out, value, 5, true);
}

CString Float5Text(const float* value)
{
    CString text;
    Float5Text(text, value);
    return text;
}

void Double5Text(CString& out, const double* value)
{
    NumberOrMissing(out, value, 5, true);
}

CString Double5Text(const double* value)
{
    CString text;
    Double5Text(text, value);
    return text;
}

void Double3Text(CString& out, const double* value)
{
    NumberOrMissing(out, value, 3, true);
}

CString Double3Text(const double* value)
{
    CString text;
    Double3Text(text, value);
    return text;
}

template <> void ToString<int>(CString& out, int value)
{
    out = CString(std::to_wstring(value));
}

template <> void ToString<double>(CString& out, double value)
{
    // The limit of 3 digits acts on decimals and mantissa only: 0.0005 gives 500e-06, but 1234567
    // is written in full.
    FormatNumberTo(out, value, 3, true, true, true, false);
}
