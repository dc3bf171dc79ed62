/*
 * Turns stored setting values, balance grades and sensor names into display text. A setting value
 * picks a function from a static table through TableText, and that function supplies the word in
 * the user's language. The macro writes two overloads per name, one that fills a CString and one
 * that returns it; functions with a special rule for null, a data type or a permission are written
 * out by hand. Sensor names are built in steps: SensorNameOrUndefText calls SensorNameText, which
 * asks TriaxPrefix whether the word "triax" still has to be added.
 */
#include "text/enumtexts.h"

#include <algorithm>
#include <cfloat>
#include <cwctype>

#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "text/formatdetail.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/textencoding.h"

using fmtdetail::TableText;
using fmtdetail::TextFn;

namespace
{

namespace M = lang::MeasDlg;
namespace G = lang::GraphPropertiesDlg;
namespace D = lang::GlobalDlg;

} // namespace

// Both forms of a text read from a table of language texts by the value.
#define K7700_ENUM_TABLE(Name, ...)                                                                          \
    void Name(CString& out, const int32_t* value)                                                            \
    {                                                                                                        \
        static constexpr TextFn table[] = {__VA_ARGS__};                                                     \
        TableText(out, value, table);                                                                        \
    }                                                                                                        \
    CString Name(const int32_t* value)                                                                       \
    {                                                                                                        \
        CString out;                                                                                         \
        Name(out, value);                                                                                    \
        return out;                                                                                          \
    }

// An entry's position is the stored value it names, counted from 0: WindowText gives the flat-top
// word for 4 and the hanning word for 0. A new word therefore belongs at the end of its list,
// since inserting one earlier would rename the values after it. Both overloads come from the one
// line, and the header needs a matching K7700_ENUM_TEXT line.
K7700_ENUM_TABLE(AveragingTypeText, &M::AvgTypeLinear, &M::AvgTypePeakHold, &M::AvgTypeExponential)
K7700_ENUM_TABLE(StatAveragingTypeText, &M::AvgTypeLinear, &M::AvgTypeMaximum, &M::AvgTypeMinimum,
                 &M::AvgTypeMedian)
K7700_ENUM_TABLE(WindowText, &M::WinHanning, &M::WinRectangular, &M::WinTransient, &M::WinExponential,
                 &M::WinFlatTop)
K7700_ENUM_TABLE(ScaleText, &G::ScaleMax, &G::ScaleAuto, &G::ScaleFix)
K7700_ENUM_TABLE(GraphCursorText, &G::CursorTypeSingle, &G::CursorTypeHarm, &G::CursorTypeSideband,
                 &G::CursorTypeDelta)
K7700_ENUM_TABLE(TimeCursorText, &G::CursorTypeSingle, &G::CursorTypePeriodic, &G::CursorTypeDelta)
K7700_ENUM_TABLE(ApsViewText, &G::ApsViewSingle, &G::ApsViewAps_t, &G::ApsViewAp_s, &G::ApsViewAd_s,
                 &G::ApsViewPolar, &G::ApsView3D)
K7700_ENUM_TABLE(OrbitOrOrdersViewText, &G::OrbitViewOrbit, &M::DataTypeOrders)
K7700_ENUM_TABLE(FrespViewText, &G::FrespViewAmplPhase, &G::FrespViewRealImag, &G::FrespViewNyquist,
                 &G::FrespViewAmpl, &G::FrespViewPhase, &G::FrespViewCoh, &G::FrespViewTime,
                 &G::FrespViewAmplitudes)
K7700_ENUM_TABLE(PhaseShiftViewText, &G::PhaseShiftViewLinear, &G::PhaseShiftViewPolar)
K7700_ENUM_TABLE(SpecViewText, &G::SpecViewAmplitude, &G::SpecViewWaterfall, &G::SpecViewFlat,
                 &G::SpecViewPhase)
K7700_ENUM_TABLE(SpecViewShortText, &G::SpecViewAmplitude, &G::SpecViewTime, &G::SpecViewPhase)
K7700_ENUM_TABLE(DisplayModeText, &G::DisplayValue, &G::DisplayTrend)
K7700_ENUM_TABLE(TimeViewText, &G::TimeViewLinear, &G::TimeViewCircular)
K7700_ENUM_TABLE(RecPlaySpeedText, &D::RecPlaySpeedFast, &D::RecPlaySpeedRealTime)
K7700_ENUM_TABLE(RecPlayStartText, &D::RecAnalysisStartContinue, &D::RecAnalysisStartBegin,
                 &D::RecAnalysisStartAgain, &D::RecAnalysisStartAsk)
K7700_ENUM_TABLE(RouteStartButtonText, &D::RouteSTARTButtonStart, &D::RouteSTARTButtonStartNext)
K7700_ENUM_TABLE(UnitsSystemText, &D::UnitsMetric, &D::UnitsImperial, &D::UnitsBoth)

#undef K7700_ENUM_TABLE

void AveragingTypeExText(CString& out, const int32_t* value, bool timeSynchronousAllowed)
{
    // The null test comes first so that *value is not read through a null pointer; null then gets
    // its text from TableText like any value without a word. Only 3 while not allowed skips the
    // table: 2 reads as exponential either way.
    if (value == nullptr || timeSynchronousAllowed || *value != 3) {
        static constexpr TextFn table[] = {&M::AvgTypeLinear, &M::AvgTypePeakHold, &M::AvgTypeExponential,
                                           &M::AvgTypeTimeSynchro};
        TableText(out, value, table);
        return;
    }
    out = M::AvgTypeLinear();
}

CString AveragingTypeExText(const int32_t* value, bool timeSynchronousAllowed)
{
    CString out;
    AveragingTypeExText(out, value, timeSynchronousAllowed);
    return out;
}

CString SamplingText(const int32_t* value)
{
    // Null has to be caught before TableText, which has a different text for it.
    if (value == nullptr)
        return UnknownValueText();
    static constexpr TextFn table[] = {&M::SamplingStandard, &M::SamplingFast};
    CString out;
    TableText(out, value, table);
    return out;
}

CString XAxisUnitText(const int32_t* value)
{
    // Same order as in SamplingText: the null test decides the text before the table is asked.
    if (value == nullptr)
        return UnknownValueText();
    static constexpr TextFn table[] = {&G::timeunit, &G::degrees};
    CString out;
    TableText(out, value, table);
    return out;
}

void OrbitViewText(CString& out, int32_t dataType, const int32_t* value)
{
    // The tables differ only in their first entry, so views 1 and 2 read the same for every data
    // type. A view added to one table has to be added to the other at the same position.
    if (dataType == 16) {
        static constexpr TextFn table[] = {&G::CenterLineViewCenterline, &G::OrbitViewAB, &G::OrbitViewXY};
        TableText(out, value, table);
    } else {
        static constexpr TextFn table[] = {&G::OrbitViewOrbit, &G::OrbitViewAB, &G::OrbitViewXY};
        TableText(out, value, table);
    }
}

CString OrbitViewText(int32_t dataType, const int32_t* value)
{
    CString out;
    OrbitViewText(out, dataType, value);
    return out;
}

// Passes the address of its own parameter, which lives until the call returns, so the null branch
// of the pointer form cannot be taken. A literal 0 selects this overload as the exact match and
// means wired, not a null pointer.
CString SensorConnectionText(int32_t value)
{
    return SensorConnectionText(&value);
}

CString SensorConnectionText(const int32_t* value)
{
    // Null reads as UnknownValueText here, the same as a value outside the table.
    if (value == nullptr)
        return UnknownValueText();
    static constexpr TextFn table[] = {&lang::SensorDlg::wired, &lang::SensorDlg::wireless};
    CString out;
    TableText(out, value, table);
    return out;
}

CString CorrectionModeText(const uint8_t* value)
{
    if (value == nullptr)
        return UnknownValueText();
    // The value is a single byte, unlike the other settings: 0 add, 1 remove, 2 sliding blocks.
    static constexpr TextFn table[] = {&lang::BalancerBasicDlg::add, &lang::BalancerBasicDlg::remove,
                                       &lang::BalancerBasicDlg::slidingBlocks};
    CString out;
    TableText(out, value, table);
    return out;
}

void TrendLengthText(CString& out, const int32_t* value)
{
    // The null test must precede both reads of *value. Only 0 has a word; any other number is
    // written as it stands without a range check, so 15 gives "15".
    if (value == nullptr)
        out = MissingValueText();
    else if (*value == 0)
        out = lang::RunupGlobals::TrendLengthMinutesAuto();
    else
        out.Format(L"%d", *value);
}

CString TrendLengthText(const int32_t* value)
{
    CString out;
    TrendLengthText(out, value);
    return out;
}

void BalanceGradeText(CString& out, const double* grade)
{
    if (grade == nullptr) {
        out = MissingValueText();
        return;
    }
    // Zero, negative grades and positive ones too small for a normal double count as no value, so
    // the formatting below starts from a positive number.
    if (*grade < DBL_MIN || k7700::is_undef(*grade)) {
        out = k7700::no_value_text();
        return;
    }
    // The one decimal guarantees a point at which the removal of zeros stops: 40 becomes "40.0",
    // then "40.", then "40", while 2.5 stays "2.5". Formatting without decimals would turn 40 into
    // "4", and trimming the point before the zeros would leave "40.".
    CString number = fmtdetail::Fixed(*grade, 1);
    fmtdetail::TrimAll(number, L'0');
    fmtdetail::TrimOne(number, L'.');
    out = CString(L"G ") + number;
}

CString BalanceGradeText(const double* grade)
{
    CString out;
    BalanceGradeText(out, grade);
    return out;
}

CString TriaxPrefix(const std::wstring& name)
{
    // The search runs on a lower-case copy, so the name itself is not changed. "Triax 100" gives
    // an empty prefix, "Probe" gives "triax " with its closing blank.
    std::wstring lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t ch) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch))); });
    return lower.find(L"triax") == std::wstring::npos ? CString(L"triax ") : CString();
}

CString SensorNameText(const char* name, int32_t axis)
{
    // A null name is treated as an empty one; 65001 is the code page number of UTF-8.
    CString text = MultiToWide(name != nullptr ? name : "", 65001);
    if (text.IsEmpty())
        return text;
    // Indexed by axis - 1, so the order A, B, X, Y, Z is tied to the axis numbers 1 to 5. For
    // "Probe", axis 2 gives "Probe B" and axis 4 "Probe triax Y"; "Triax probe" with axis 4 gives
    // "Triax probe Y". Any other axis, such as 0 or 6, leaves the name alone.
    static const wchar_t* const letters[] = {L"A", L"B", L"X", L"Y", L"Z"};
    if (axis == 1 || axis == 2) {
        text += CString(L" ") + letters[axis - 1];
    } else if (axis >= 3 && axis <= 5) {
        text += L" ";
        text += TriaxPrefix(text.str()) + letters[axis - 1];
    }
    return text;
}

CString SensorNameOrUndefText(const char* name, int32_t axis)
{
    CString text = SensorNameText(name, axis);
    // Testing the finished text is enough because SensorNameText returns before adding an axis to
    // an empty name: axis 3 without a name gives the undef word, not " triax X".
    if (text.IsEmpty())
        text = lang::MeasDlg::undef();
    return text;
}
