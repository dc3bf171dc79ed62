/*
 * Writes numbers with a set number of decimals, frequency limits, text lists and octave band
 * numbers. Most numbers pass through Fixed, and through FixedTrimmed where trailing zeros are
 * unwanted. FminValueText scales a frequency by FrequencyUnitFactor, and BandText and BminText
 * build their labelled limits from it with FrequencyUnitLabel. OctaveBandNumberText either rounds
 * to a preferred number first or hands the value on to ShortNumberText. StatusNumberText takes its
 * precision from the current format settings.
 */
#include "text/fixedformat.h"

#include <cfloat>
#include <cmath>

#include "core/base/freqtables.h"
#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "text/formatdetail.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"

using fmtdetail::Fixed;
using fmtdetail::TrimAll;
using fmtdetail::TrimOne;

namespace
{

// Values from here up stand for no value in FormatFixed3 and FormatFixed4. A float holding FLT_MAX
// converts to double exactly and so meets the limit, as does positive infinity.
constexpr double kLargestFloat = static_cast<double>(FLT_MAX);

// "%.*f" with trailing zeros and then trailing points removed.
CString FixedTrimmed(double value, int decimals)
{
    // Needs at least one decimal, because the point is what stops the removal of zeros: 100 with
    // one decimal goes from "100.0" through "100." to "100", but without decimals it would end as
    // "1".
    CString text = Fixed(value, decimals);
    TrimAll(text, L'0');
    TrimAll(text, L'.');
    return text;
}

} // namespace

CString Fixed3Text(double value)
{
    return Fixed(value, 3);
}

CString Fixed6Text(double value)
{
    return Fixed(value, 6);
}

CString IntValueText(int32_t value)
{
    return IntToText(value);
}

void TwoDecimalsOrDashText(CString& out, double value)
{
    if (k7700::is_undef(value))
        out = k7700::no_value_text();
    else
        out = Fixed(value, 2);
}

CString TwoDecimalsOrDashText(double value)
{
    CString text;
    TwoDecimalsOrDashText(text, value);
    return text;
}

void FormatFixed4(CString& out, double value)
{
    // 1.25 gives "1.25" and 3 gives "3"; 0.00004 rounds to "0.0000" and ends as "0".
    out = value >= kLargestFloat ? k7700::no_value_text() : FixedTrimmed(value, 4);
}

CString FormatFixed4(double value)
{
    CString text;
    FormatFixed4(text, value);
    return text;
}

void FormatFixed3(CString& out, double value)
{
    out = value >= kLargestFloat ? k7700::no_value_text() : FixedTrimmed(value, 3);
}

CString FormatFixed3(double value)
{
    CString text;
    FormatFixed3(text, value);
    return text;
}

void Double4Text(CString& out, const double* value)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        FormatNumberTo(out, *value, 4, true, true, true, false);
}

CString Double4Text(const double* value)
{
    CString text;
    Double4Text(text, value);
    return text;
}

void StatusNumberText(CString& out, double value)
{
    // One copy of the settings supplies both the precision and the small-number switch for this
    // call.
    const FormatSettings settings = CurrentFormatSettings();
    FormatNumberTo(out, value, settings.precisionStatus, false, settings.smallNumVisible, false, false);
}

CString StatusNumberText(double value)
{
    CString text;
    StatusNumberText(text, value);
    return text;
}

CString DecimalsText(double value, int decimals, bool trim)
{
    if (!trim)
        return Fixed(value, decimals);
    // Trimming raises a count of 0 or less to 1 to protect the zeros of whole numbers. As a
    // result, 2.46 with 0 decimals gives "2.5" when trimmed but "2" when not.
    return FixedTrimmed(value, decimals > 0 ? decimals : 1);
}

void FactorText(CString& out, double value)
{
    // The sign is dropped: -2.5 gives "2.5x".
    out = FixedTrimmed(std::fabs(value), 3);
    out += L'x';
}

CString FactorText(double value)
{
    CString text;
    FactorText(text, value);
    return text;
}

namespace
{

// One row per length unit with its own number of decimals. The prefix belongs to the key, since
// four rows share UNIT_M and differ only in it.
struct LengthDecimals {
    k7700::Unit unit;
    int decimals;
};
const LengthDecimals kLengthDecimals[] = {
    {{k7700::UNIT_M, 5}, 0},  // mm
    {{k7700::UNIT_M, 10}, 1}, // cm
    {{k7700::UNIT_M, 9}, 2},  // dm
    {{k7700::UNIT_M, k7700::kNoPrefix}, 3},
    {{k7700::UNIT_MIL, k7700::kNoPrefix}, 0},
    {{k7700::UNIT_IN, k7700::kNoPrefix}, 1},
    {{k7700::UNIT_FOOT, k7700::kNoPrefix}, 2},
    {{k7700::UNIT_YARD, k7700::kNoPrefix}, 3},
};

} // namespace

CString LengthValueText(double value, const k7700::Unit& unit)
{
    // The value is taken to be in the given unit already and is not converted: 12.34 gives "12"
    // for mm and "12.3" for cm. A unit without a row goes to UnitDecimalsText.
    for (const LengthDecimals& row : kLengthDecimals) {
        if (unit == row.unit)
            return Fixed(value, row.decimals);
    }
    return UnitDecimalsText(value, unit);
}

void FminValueText(CString& out, double value, bool always)
{
    // Exactly 0 means that no limit is set and gives the word for none; `always` makes it a plain
    // "0" instead.
    if (!always && value == 0.0) {
        out = lang::MeasDlg::FminNone();
        return;
    }
    // The factor is applied before rounding to one decimal. With a factor of 60, 2.5 becomes
    // "150.0" and then "150". The zeros must go first, so that the decimal sign, point or comma,
    // stands at the end for the last two steps.
    out = Fixed(value * FrequencyUnitFactor(), 1);
    TrimAll(out, L'0');
    TrimOne(out, L'.');
    TrimOne(out, L',');
}

CString FminValueText(double value, bool always)
{
    CString text;
    FminValueText(text, value, always);
    return text;
}

void FminValueText(CString& out, const float* value, bool always)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        FminValueText(out, static_cast<double>(*value), always);
}

CString FminValueText(const float* value, bool always)
{
    CString text;
    FminValueText(text, value, always);
    return text;
}

CString BandText(const float* low, const float* high, int32_t sampleRate, bool rangeForm)
{
    const bool hasLow = low != nullptr && *low > 0.0f;
    bool hasHigh = high != nullptr && *high != 0.0f;
    double upper = hasHigh ? *high : 0.0;
    // The range form falls back to the highest frequency for the sample rate, so it always has an
    // upper limit and never reaches the two branches without one.
    if (rangeForm && !hasHigh) {
        upper = k7700::fmax_for_fs(sampleRate);
        hasHigh = true;
    }
    const CString label = rangeForm ? L"R:" : L"B:";
    const CString unit = FrequencyUnitLabel();

    CString text;
    if (hasHigh) {
        // The lower limit is written with `always` set, so 0 reads "0" here and not as the word
        // for none; a null one reads as MissingValueText. With limits 10 and 1000, a rate of 2560
        // and a factor of 1, the band form gives " B:10-1000" and " FS:2560", each followed by the
        // unit.
        text += L" " + label + FminValueText(low, true) + L"-" + FminValueText(upper, false) + unit;
    } else if (hasLow) {
        text += L" Bmin:" + FminValueText(low, true) + unit;
    } else {
        text += L" " + label + CString(lang::MeasDlg::FminNone());
    }
    if (!rangeForm)
        text += L" FS:" + FminValueText(static_cast<double>(sampleRate), false) + unit;
    return text;
}

CString BminText(const float* zoktBmin, const float* demodBmin)
{
    // The pointer decides, not the value: a zoktBmin of 0 still wins over demodBmin and gives the
    // word for none. When both are null the text is empty, without the label.
    const float* limit = zoktBmin != nullptr ? zoktBmin : demodBmin;
    if (limit == nullptr)
        return CString();
    if (*limit > 0.0f)
        return L"Bmin:" + FminValueText(limit, true) + CString(FrequencyUnitLabel()) + L" ";
    return L"Bmin:" + CString(lang::MeasDlg::FminNone()) + L" ";
}

bool IsCentredZoom(uint8_t zoomFactor, uint8_t fullSpectrum)
{
    return zoomFactor != 0 && fullSpectrum == 0;
}

void TextListText(CString& out, const std::vector<CString>* list)
{
    if (list == nullptr) {
        out = MissingValueText();
        return;
    }
    // The output is cleared before the list is read, so it must not be an element of that list.
    // Line feeds stand only between items: "a" and "b" give "a\nb", and an empty list gives an
    // empty text.
    out.Empty();
    for (size_t i = 0; i < list->size(); ++i) {
        if (i > 0)
            out += L'\n';
        out += (*list)[i];
    }
}

CString TextListText(const std::vector<CString>* list)
{
    CString text;
    TextListText(text, list);
    return text;
}

void TabbedListText(CString& out, const std::vector<CString>* list)
{
    if (list == nullptr) {
        out = MissingValueText();
        return;
    }
    out.Empty();
    // Unlike TextListText, the last item also ends with a line feed.
    for (const CString& item : *list)
        out += L"\t" + item + L"\n";
}

namespace
{

// The R80 series of preferred numbers: eighty mantissas per decade.
constexpr double kR80[80] = {
    1.00, 1.03, 1.06, 1.09, 1.12, 1.15, 1.18, 1.22, 1.25, 1.28, 1.32, 1.36, 1.40, 1.45, 1.50, 1.55,
    1.60, 1.65, 1.70, 1.75, 1.80, 1.85, 1.90, 1.95, 2.00, 2.06, 2.12, 2.18, 2.24, 2.30, 2.36, 2.43,
    2.50, 2.58, 2.65, 2.72, 2.80, 2.90, 3.00, 3.07, 3.15, 3.25, 3.35, 3.45, 3.55, 3.65, 3.75, 3.87,
    4.00, 4.12, 4.25, 4.37, 4.50, 4.62, 4.75, 4.87, 5.00, 5.15, 5.30, 5.45, 5.60, 5.80, 6.00, 6.15,
    6.30, 6.50, 6.70, 6.90, 7.10, 7.30, 7.50, 7.75, 8.00, 8.25, 8.50, 8.75, 9.00, 9.25, 9.50, 9.75,
};

} // namespace

double RoundToPreferredNumber(double x, int bandsPerOctave)
{
    // Zero, negative numbers, NaN and infinity have no usable logarithm and are returned
    // unchanged; the negated comparison is what catches NaN.
    if (!(x > 0) || !std::isfinite(x))
        return x;
    // The stride thins out the eighty mantissas: 3 bands per octave use every eighth one, ten per
    // decade, and 12 use every second. Counts of 2 or less also get 8, and above 24 the division
    // gives 0, which would keep the loop from advancing.
    int stride = bandsPerOctave > 2 ? 24 / bandsPerOctave : 8;
    if (stride < 1)
        stride = 1; // finer than the R80 series: every entry
    // Splits x into a power of ten and a mantissa from 1 up to 10: 1234 is 1000 times 1.234.
    const double b = std::pow(10.0, std::floor(std::log10(x)));
    const double m = x / b;
    double lower = kR80[0];
    // The start of the next decade serves as upper neighbour when no visited mantissa is larger.
    // With stride 8 the last one is 8.00, so 9.2 rounds to 10.
    double upper = 10.0;
    for (int i = 0; i < 80; i += stride) {
        if (kR80[i] <= m) {
            lower = kR80[i];
        } else {
            upper = kR80[i];
            break;
        }
    }
    // The nearer neighbour by plain difference wins, and a tie goes up. For 1234 with stride 8 the
    // neighbours are 1.00 and 1.25; 0.016 is less than 0.234, so the result is 1250.
    const double chosen = (m - lower < upper - m) ? lower : upper;
    return chosen * b;
}

void OctaveBandNumberText(CString& out, double x, int bandsPerOctave)
{
    // Odd counts, such as 1 and 3, show preferred numbers, so 1234 with 3 bands reads "1250". Even
    // counts keep the value unrounded by the series and leave its form to ShortNumberText.
    if (bandsPerOctave % 2 != 0)
        FormatFixed4(out, RoundToPreferredNumber(x, bandsPerOctave));
    else
        ShortNumberText(out, x);
}

CString OctaveBandNumberText(double x, int bandsPerOctave)
{
    CString out;
    OctaveBandNumberText(out, x, bandsPerOctave);
    return out;
}
