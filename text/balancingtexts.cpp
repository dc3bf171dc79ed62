/*
 * Turns the values of the balancing modules into display texts: error words, run and weight
 * numbers, setting codes, speeds and norms. The error texts share one table that pairs a bit with
 * its message and says whether a plane or a point is named before it. Setting codes index small
 * tables of text functions through TableText. Where a text has two forms, the returning one fills
 * a local string through the into form, so the wording is decided in one place.
 */
#include "text/balancingtexts.h"

#include <cfloat>
#include <cmath>

#include "core/base/textconv.h"
#include "text/formatdetail.h"
#include "text/langtexts.h"
#include "text/numberformat.h"

using fmtdetail::TableText;
using fmtdetail::TextFn;

namespace
{

enum class Prefix { None, Plane, Point };

// The text is held as a function, so the wording is fetched when a message is built and not when
// the table is initialised.
struct ErrorBit {
    uint32_t mask;
    TextFn text;
    Prefix prefix;
};

// In the order in which the list is built.
const ErrorBit kErrorBits[] = {
    {0x1, &lang::BalancerError::UndefVals, Prefix::Point},
    {0x2, &lang::BalancerError::Speed, Prefix::Point},
    {0x10, &lang::BalancerError::SpeedError, Prefix::Point},
    {0x4, &lang::BalancerError::TrialNotDefined, Prefix::Plane},
    {0x20, &lang::BalancerError::DynamicFactorError, Prefix::Point},
    {0x40, &lang::BalancerError::UnstableOrUndefPhase, Prefix::Point},
    {0x80, &lang::BalancerError::AmplitudeError, Prefix::Point},
    {0x8, &lang::BalancerError::TrialLowEffect, Prefix::Plane},
    {0x80000000u, &lang::Error::Unknown, Prefix::None},
};

} // namespace

std::vector<CString> BalancerErrorListText(int32_t errorWord)
{
    const auto word = static_cast<uint32_t>(errorWord);
    std::vector<CString> list;
    // The row order, not the bit value, orders the list: 0x18 gives the text of 0x10 first and
    // that of 0x8 second. A set bit without a row, such as 0x100, adds nothing.
    for (const ErrorBit& bit : kErrorBits) {
        if (word & bit.mask)
            list.emplace_back(bit.text());
    }
    return list;
}

// The plane index is 0-based and shown 1-based, so index 0 reads as plane 1. With a single plane
// the index is ignored.
void PlaneErrorText(CString& out, const CString& message, bool severalPlanes, int32_t plane)
{
    if (severalPlanes)
        out.Format(L"%s %d: %s", lang::Balancer::Plane().c_str(), plane + 1, message);
    else
        out = message;
}

CString PlaneErrorText(const CString& message, bool severalPlanes, int32_t plane)
{
    CString text;
    PlaneErrorText(text, message, severalPlanes, plane);
    return text;
}

void PointErrorText(CString& out, const CString& message, bool severalPlanes, int32_t point)
{
    if (severalPlanes)
        out.Format(L"%s %c: %s", lang::Balancer::Point().c_str(), fmtdetail::LetterFrom(point), message);
    else
        out = message;
}

CString PointErrorText(const CString& message, bool severalPlanes, int32_t point)
{
    CString text;
    PointErrorText(text, message, severalPlanes, point);
    return text;
}

// Expects a single bit, because the mask is compared for equality: 0x3 matches no row and ends in
// UnknownValueText, although 0x1 and 0x2 both have one.
CString BalancerErrorBitText(uint32_t bit, bool severalPlanes, int32_t index)
{
    for (const ErrorBit& row : kErrorBits) {
        // Skipping rows without a prefix keeps the sign bit out, so here it gives
        // UnknownValueText, while BalancerErrorListText does list its message.
        if (row.mask != bit || row.prefix == Prefix::None)
            continue;
        const CString message = row.text();
        return row.prefix == Prefix::Plane ? PlaneErrorText(message, severalPlanes, index)
                                           : PointErrorText(message, severalPlanes, index);
    }
    return UnknownValueText();
}

CString PercentValueText(double value)
{
    // The digits are chosen before rounding, so 0.999 still gets two decimals and shows as 1.00.
    // Negative values also fall below 1 and get two.
    return fmtdetail::Fixed(value, value < 1.0 ? 2 : 0);
}

// Runs count through in one sequence: 0 is the initial run, then come the trial runs, then the
// corrections. With two trial runs, runs 1 and 2 are trials 1 and 2, and run 3 is correction 1.
CString RunNameText(uint32_t run, uint32_t trialRuns)
{
    if (run == 0)
        return lang::Balancer::InitialRunx();
    CString text;
    if (run <= trialRuns) {
        // A lone trial run needs no number to tell it apart; correction runs are numbered even if
        // there is just one.
        if (trialRuns == 1)
            return lang::Balancer::TrialRunx();
        text.Format(L"%s %d", lang::Balancer::TrialRunx().c_str(), run);
    } else {
        text.Format(L"%s %d", lang::Balancer::CorrectionRunx().c_str(), run - trialRuns);
    }
    return text;
}

CString CorrectionWeightName(uint32_t index, uint32_t first)
{
    // This test must come before the subtraction below, which is unsigned and would wrap for an
    // index under first. With first 3, index 3 is weight 1 and index 5 is weight 3.
    if (index < first)
        return L"???";
    CString text;
    text.Format(L"%s %d", lang::Balancer::CorrectionWeightx().c_str(), index - first + 1);
    return text;
}

void LookSideText(CString& out, const int32_t* value)
{
    static const TextFn table[] = {&lang::BalancerBasicDlg::LookRight, &lang::BalancerBasicDlg::LookLeft};
    TableText(out, value, table);
}

CString LookSideText(const int32_t* value)
{
    CString text;
    LookSideText(text, value);
    return text;
}

void RotationSenseText(CString& out, const int32_t* value)
{
    static const TextFn table[] = {&lang::BalancerBasicDlg::RotationCW, &lang::BalancerBasicDlg::RotationCCW,
                                   &lang::BalancerBasicDlg::RotationUndef};
    TableText(out, value, table);
}

CString RotationSenseText(const int32_t* value)
{
    CString text;
    RotationSenseText(text, value);
    return text;
}

void RotorImageText(CString& out, const int32_t* value)
{
    // The position in the table is the stored rotor kind, so entries must not be moved or dropped.
    // Several kinds share a text, which means the kind cannot be recovered from it.
    static const TextFn table[] = {
        &lang::BalancerBasicDlg::ImageIntermediateRotor, // 0
        &lang::BalancerBasicDlg::ImageOverhungRotor,     // 1
        &lang::BalancerBasicDlg::ImageIntermediateRotor, // 2
        &lang::BalancerBasicDlg::ImageOutsideRotors,     // 3
        &lang::BalancerBasicDlg::ImageUndef,             // 4
        &lang::BalancerBasicDlg::ImageUndef,             // 5
        &lang::BalancerBasicDlg::ImageOverhungRotor,     // 6
    };
    TableText(out, value, table);
}

CString RotorImageText(const int32_t* value)
{
    CString text;
    RotorImageText(text, value);
    return text;
}

void MeasModeText(CString& out, const int32_t* value)
{
    static const TextFn table[] = {&lang::BalancerBasicDlg::MeasmodeOnlineMeter,
                                   &lang::BalancerBasicDlg::MeasmodeSingle};
    TableText(out, value, table);
}

CString MeasModeText(const int32_t* value)
{
    CString text;
    MeasModeText(text, value);
    return text;
}

void ComponentCountText(CString& out, const uint8_t* value)
{
    if (value == nullptr)
        out = MissingValueText();
    else if (*value <= 2)
        out = lang::BalancerBasicDlg::ComponentsNone();
    else
        out.Format(L"%d", static_cast<int>(*value));
}

CString ComponentCountText(const uint8_t* value)
{
    CString text;
    ComponentCountText(text, value);
    return text;
}

void ComponentsText(CString& out, const uint8_t* value)
{
    // Only 0 differs from ComponentCountText; null is passed on so that it still gives
    // MissingValueText.
    if (value != nullptr && *value == 0)
        out = lang::BalancerBasicDlg::ComponentsAsPlane1();
    else
        ComponentCountText(out, value);
}

CString ComponentsText(const uint8_t* value)
{
    CString text;
    ComponentsText(text, value);
    return text;
}

void OneOrTwoText(CString& out, int32_t value)
{
    if (value == 1)
        out = L"1";
    else if (value == 2)
        out = L"2";
    else
        out = UnknownValueText();
}

CString OneOrTwoText(int32_t value)
{
    CString text;
    OneOrTwoText(text, value);
    return text;
}

namespace
{

// Shared by the dash and the operating speed texts, which differ only in the words used when there
// is no positive value.
void PositiveOr(CString& out, double value, const std::wstring& otherwise)
{
    // DBL_MIN is the smallest positive normal double, so zero, negative and subnormal values take
    // the substitute. NaN fails the comparison and goes on to the number formatter.
    if (value < DBL_MIN)
        out = otherwise;
    else
        FormatNumberTo(out, value, 3, true, true, true, false);
}

} // namespace

void PositiveOrDashText(CString& out, double value)
{
    PositiveOr(out, value, k7700::no_value_text().str());
}

CString PositiveOrDashText(double value)
{
    CString text;
    PositiveOrDashText(text, value);
    return text;
}

void OperatingSpeedText(CString& out, double value)
{
    PositiveOr(out, value, lang::BalancerRotorDlg::sameasbalancingspeed());
}

CString OperatingSpeedText(double value)
{
    CString text;
    OperatingSpeedText(text, value);
    return text;
}

CString NormSymbolText(int32_t norm)
{
    if (norm == 0)
        return L"L2";
    if (norm == 1)
        return L"L\u221E";
    return L"L?";
}

// Differs from NormSymbolText only for norm 1, which is spelled in plain ASCII here instead of
// with the infinity sign.
CString NormNameText(int32_t norm)
{
    if (norm == 0)
        return L"L2";
    if (norm == 1)
        return L"Linf";
    return L"L?";
}

CString HalfDecimalText(float value)
{
    // The test looks at the unrounded value: 2.0 gives 2 and 2.5 gives 2.5, but 2.96 is not whole
    // and gives 3.0.
    return fmtdetail::Fixed(value, value == std::trunc(value) ? 0 : 1);
}
