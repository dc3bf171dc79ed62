/*
 * Decides how a frequency limit is shown, which values it offers and which it refuses. CheckTyped
 * lets a permitted zero through first, then, for upper limits, tests the band, and last tests
 * either the numeric range or the exact list; it accepts by returning and refuses by throwing. The
 * concrete classes steer this shared logic through their virtual limits, lists and flags, so an
 * edit to one of those can change validation as well as the choices offered. Upper and lower
 * limits meet through a callback registered in the ParamDstFmax constructor. Info texts are
 * rebuilt on each call from the current value or from a source function.
 */
#include "model/param/paramfreq.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "core/base/freqtables.h"
#include "core/base/unitconv.h"
#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

// Exact comparison is enough because the lists hold whole numbers that a float stores exactly:
// 3200 matches, 3200.5 does not. NaN equals nothing, so it is never found.
bool in_list(const std::vector<float>& list, float value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The shared correction of the range classes: 0 gives the default, any other
// value is rounded up onto the frequency ladder and kept when the parameter
// accepts it.
float corrected_range(const ParamDstFmax& param, float value)
{
    if (value == 0.0f)
        return param.GetDefault();
    float rounded = 0.0f;
    int fs = 0;
    // The rounded value and fs come back through the pointers; fs is not used here. A value that
    // cannot be placed on the ladder gives the default rather than an error.
    if (!normalize_fmax(&value, &rounded, &fs))
        return param.GetDefault();
    // Rounding can land on a step the class does not offer. ParamDstRangeEnv has no 1000 in its
    // list, for example, so a rounded 1000 gives its default of 1600.
    return param.IsValidTyped(rounded) ? rounded : param.GetDefault();
}

} // namespace

// ---------------------------------------------------------------- ParamDstFilterFreq

ParamDstFilterFreq::ParamDstFilterFreq(float* destination, const DisplayPrecision& displayPrecision,
                                       const FreqDisplayUnit& displayUnit, bool zeroAsNumberFlag)
    : ParamDstFreqTempl<float>(destination, displayPrecision, displayUnit), zeroAsNumber(zeroAsNumberFlag)
{
}

CString& ParamDstFilterFreq::ValueToText(CString& out, const float& value) const
{
    // The limits quoted in CheckTyped's messages pass through here too, so they are worded like
    // the value itself.
    if (value == 0.0f && !zeroAsNumber)
        return param_word_text(out, ParamWord::FminNone);
    return ParamDstFreqTempl<float>::ValueToText(out, value);
}

CString& ParamDstFilterFreq::GetValueTextEx(CString& out) const
{
    // The qualified call goes past the override above, which would turn 0 into a word of the
    // current language.
    return ParamDstFreqTempl<float>::ValueToText(out, *dst);
}

// ---------------------------------------------------------------- lower limits

ParamDstFmin::ParamDstFmin(float* destination, const DisplayPrecision& displayPrecision,
                           const FreqDisplayUnit& displayUnit, bool zeroAsNumberFlag,
                           std::shared_ptr<ParamDstTemplate<Unit>> unit)
    : ParamDstFilterFreq(destination, displayPrecision, displayUnit, zeroAsNumberFlag),
      unitParam(std::move(unit))
{
}

// The flag passed on is the same one that makes CheckTyped test the range instead of the list, so
// the offer and the check stay in step.
VariableList ParamDstFmin::GetAllowedValues() const
{
    return values_list<float>(GetList(), AllowsUserValue());
}

void ParamDstFmin::CheckTyped(const float& value) const
{
    // This must come before the range test. ParamDstHighpass has a minimum of 1, so its permitted
    // 0 would otherwise be refused as too small, as 0.5 is.
    if (AllowsZero() && value == 0.0f)
        return;
    CString text;
    if (AllowsUserValue()) {
        if (value < GetMin())
            throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, GetMin()));
        if (value > GetMax())
            throw Exceptions::MustBeLessOrEq(this, ValueToText(text, GetMax()));
        // NaN passes both comparisons above as false and would be accepted without this test.
        if (value != value) // NaN compares with nothing
            throw Exceptions::InvalidValue(this);
        return;
    }
    if (!in_list(GetList(), value))
        throw Exceptions::InvalidValue(this);
}

// Walks the allowed values of the unit parameter and stops at the first unit with a positive
// relation to the current one. The text does not depend on which unit matched, so one match is
// enough.
CString& ParamDstFmin::GetInfoText(CString& out) const
{
    out = CString();
    if (*dst != 0.0f || !unitParam)
        return out;
    const Unit& current = unitParam->GetValue();
    for (const auto& entry : unitParam->GetAllowedValues()) {
        const Unit* listed = variable_value<Unit>(*entry);
        // Entries that hold no Unit give a null pointer and must be skipped before the relation is
        // asked for.
        if (listed == nullptr || unit_relation(listed, &current) <= 0)
            continue;
        CString number;
        CString unitText;
        // The fixed 1 Hz goes through ValueToText to follow the display unit and precision. Being
        // non-zero, it cannot turn into the word for "none".
        ValueToText(number, 1.0f);
        GetUnitText(unitText);
        out = number + L" " + unitText + L" (integrator)";
        return out;
    }
    return out;
}

CString& ParamDstFmin::GetKey(CString& out) const
{
    return out = L"Bmin";
}

CString& ParamDstHighpass::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Fmin);
}

// The entries are suggestions: CheckTyped uses the range 1 to 75000 for this class, so 5 is
// accepted although it is not listed. The list is static because callers receive a reference to
// it.
const std::vector<float>& ParamDstHighpass::GetList() const
{
    static const std::vector<float> list{0.0f, 1.0f, 2.0f, 10.0f};
    return list;
}

CString& ParamDstHighpassZokt::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Fmin);
}

const std::vector<float>& ParamDstHighpassZokt::GetList() const
{
    static const std::vector<float> list{500.0f};
    return list;
}

CString& ParamDstHighpassEnv::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::DemodFmin);
}

const std::vector<float>& ParamDstHighpassEnv::GetList() const
{
    static const std::vector<float> list{500.0f, 5000.0f};
    return list;
}

CString& ParamDstHighpassVfdBearing::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Fmin);
}

const std::vector<float>& ParamDstHighpassVfdBearing::GetList() const
{
    static const std::vector<float> list{0.0f, 500.0f};
    return list;
}

CString& ParamDstAccFmin::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Accfmin);
}

const std::vector<float>& ParamDstAccFmin::GetList() const
{
    static const std::vector<float> list{500.0f, 5000.0f};
    return list;
}

CString& ParamDstVelFmin::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Velfmin);
}

// Both ends of the list equal the class limits 1 and 10. Values between them, such as 5, pass,
// while 0 is refused as below the minimum.
const std::vector<float>& ParamDstVelFmin::GetList() const
{
    static const std::vector<float> list{1.0f, 2.0f, 10.0f};
    return list;
}

// ---------------------------------------------------------------- upper limits

ParamDstFmax::ParamDstFmax(float* destination, const DisplayPrecision& displayPrecision,
                           const FreqDisplayUnit& displayUnit, bool zeroAsNumberFlag,
                           std::shared_ptr<ParamDstTemplate<float>> lower)
    : ParamDstFilterFreq(destination, displayPrecision, displayUnit, zeroAsNumberFlag),
      lowerParam(std::move(lower))
{
    if (lowerParam) {
        // Guarded: the lower limit may outlive this parameter.
        lowerParam->AddMayChangeCallback(
            [this](const float& newLower, const float&) { return VetoLower(newLower); }, LifeToken());
    }
}

// Compares the proposed lower limit with the upper limit stored at that moment, and either throws
// or returns true. With an upper limit of 1000, a lower limit of 999 passes and 1000 is refused.
// Moving a band from 10-1000 to 2000-5000 therefore needs the upper limit raised first.
bool ParamDstFmax::VetoLower(float newLower) const
{
    const float upper = *dst;
    if (upper != 0.0f && newLower != 0.0f && upper <= newLower) {
        CString name;
        // The exception is raised for the lower parameter, since that is the one being changed;
        // the name of this upper limit takes the place of the number.
        throw Exceptions::MustBeLess(lowerParam.get(), GetName(name));
    }
    return true;
}

VariableList ParamDstFmax::GetAllowedValues() const
{
    return values_list<float>(GetList(), AllowsUserValue());
}

void ParamDstFmax::CheckTyped(const float& value) const
{
    if (AllowsZero() && value == 0.0f)
        return;
    // The band is tested before range and list, so a value that breaks both rules is reported
    // against the lower limit. The pointer is null for parameters without a band, such as
    // ParamDstLowpassOrdSpec.
    if (lowerParam && value != 0.0f) {
        const float lower = lowerParam->GetValue();
        if (lower != 0.0f && value <= lower) {
            CString name;
            throw Exceptions::MustBeGreater(this, lowerParam->GetName(name));
        }
    }
    CString text;
    // Two flags lead to the range test, so a class can accept values between its list entries
    // without offering free entry. ParamDstRangeTolerateUser does this: it takes 3000, which
    // ParamDstRange refuses because the list has no such entry.
    if (AllowsUserValue() || ChecksRange()) {
        if (value < GetMin())
            throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, GetMin()));
        if (value > GetMax())
            throw Exceptions::MustBeLessOrEq(this, ValueToText(text, GetMax()));
        if (value != value) // NaN compares with nothing
            throw Exceptions::InvalidValue(this);
        return;
    }
    if (!in_list(GetList(), value))
        throw Exceptions::InvalidValue(this);
}

ParamDstLowpass::ParamDstLowpass(float* destination, const DisplayPrecision& displayPrecision,
                                 const FreqDisplayUnit& displayUnit, bool zeroAsNumberFlag,
                                 std::shared_ptr<ParamDstTemplate<float>> lower, bool userValueFlag)
    : ParamDstFmax(destination, displayPrecision, displayUnit, zeroAsNumberFlag, std::move(lower)),
      userValue(userValueFlag)
{
}

CString& ParamDstLowpass::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Fmax);
}

// With userValue set, the class range 25 to 90000 decides and 1500 is accepted, subject to the
// band; without it only the entries count and 1500 is refused.
const std::vector<float>& ParamDstLowpass::GetList() const
{
    static const std::vector<float> list{0.0f,    90000.0f, 25600.0f, 12800.0f, 6400.0f, 3200.0f, 1600.0f,
                                         1000.0f, 800.0f,   400.0f,   200.0f,   100.0f,  50.0f,   25.0f};
    return list;
}

ParamDstLowpassOrdSpec::ParamDstLowpassOrdSpec(float* destination, const DisplayPrecision& displayPrecision,
                                               const FreqDisplayUnit& displayUnit, bool zeroAsNumberFlag,
                                               const FreqDisplayUnit& speedDisplayUnit,
                                               const OrdSpecFmaxOptions& options)
    : ParamDstFmax(destination, displayPrecision, displayUnit, zeroAsNumberFlag, nullptr),
      speedUnit(speedDisplayUnit), lowSpeedSource(options.lowSpeedSource), listSelector(options.listSelector)
{
}

CString& ParamDstLowpassOrdSpec::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::FmaxNoBand);
}

// GetMax, GetAllowedValues and CheckTyped all come through here, so an unknown selector makes each
// of them throw as well. The default of 3200 appears in all three lists; keep it there when
// editing them, or the default would fail its own check.
const std::vector<float>& ParamDstLowpassOrdSpec::GetList() const
{
    static const std::map<int, std::vector<float>> lists{
        {0, {3200.0f, 1600.0f, 1000.0f, 800.0f, 400.0f, 200.0f, 100.0f, 50.0f, 25.0f}},
        {1, {6400.0f, 3200.0f, 1600.0f, 1000.0f, 800.0f, 400.0f, 200.0f, 100.0f, 50.0f, 25.0f}},
        {2,
         {90000.0f, 25600.0f, 12800.0f, 6400.0f, 3200.0f, 1600.0f, 1000.0f, 800.0f, 400.0f, 200.0f, 100.0f,
          50.0f, 25.0f}},
    };
    const auto found = lists.find(listSelector);
    if (found == lists.end())
        throw std::out_of_range("invalid map<K, T> key");
    return found->second;
}

// Relies on the lists being in descending order: selectors 0, 1 and 2 give 3200, 6400 and 90000.
float ParamDstLowpassOrdSpec::GetMax() const
{
    return GetList().front();
}

CString& ParamDstLowpassOrdSpec::GetInfoText(CString& out) const
{
    out = CString();
    if (!lowSpeedSource)
        return out;
    // The factor converts the source's speed to the display unit; with a factor of 60, a source
    // value of 0.5 is shown as 30.
    const double speed = lowSpeedSource() * speedUnit.factor;
    const CString unitText = speedUnit.text != nullptr ? *speedUnit.text : CString(L"???");
    // The lowest speed the range reaches, to two significant digits.
    DisplayPrecision twoDigits;
    twoDigits.digits = 2;
    CString number;
    format_with_precision(number, speed, twoDigits);
    out = param_word(ParamWord::LoSpeed).GetText() + L" = " + number + L" " + unitText;
    return out;
}

CString& ParamDstRangeEnv::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Range);
}

// Keep this in descending order, because GetMin takes the last entry (25) and GetMax the first
// (6400). It must also contain 1600, the default that GetCorrected falls back to.
const std::vector<float>& ParamDstRangeEnv::GetList() const
{
    static const std::vector<float> list{6400.0f, 3200.0f, 1600.0f, 800.0f, 400.0f,
                                         200.0f,  100.0f,  50.0f,   25.0f};
    return list;
}

float ParamDstRangeEnv::GetMin() const
{
    return GetList().back();
}

float ParamDstRangeEnv::GetMax() const
{
    return GetList().front();
}

float ParamDstRangeEnv::GetCorrected(const float& value) const
{
    return corrected_range(*this, value);
}

ParamDstFmaxWithFs::ParamDstFmaxWithFs(float* destination, const DisplayPrecision& displayPrecision,
                                       const FreqDisplayUnit& displayUnit, bool zeroAsNumberFlag,
                                       std::shared_ptr<ParamDstTemplate<float>> lower, FsSource source)
    : ParamDstFmax(destination, displayPrecision, displayUnit, zeroAsNumberFlag, std::move(lower)),
      fsSource(std::move(source))
{
}

// The source is asked on each call, so the text follows the current setup. The integer becomes a
// float for ValueToText, which is exact up to 16777216.
CString& ParamDstFmaxWithFs::GetInfoText(CString& out) const
{
    out = CString();
    if (!fsSource)
        return out;
    CString number;
    CString unitText;
    ValueToText(number, static_cast<float>(fsSource()));
    GetUnitText(unitText);
    out = CString(L"fs = ") + number + L" " + unitText;
    return out;
}

ParamDstLowpassEnv::ParamDstLowpassEnv(float* destination, const DisplayPrecision& displayPrecision,
                                       const FreqDisplayUnit& displayUnit, bool zeroAsNumberFlag,
                                       std::shared_ptr<ParamDstTemplate<float>> lower, bool userValueFlag,
                                       FsSource source)
    : ParamDstFmaxWithFs(destination, displayPrecision, displayUnit, zeroAsNumberFlag, std::move(lower),
                         std::move(source)),
      userValue(userValueFlag)
{
}

CString& ParamDstLowpassEnv::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::DemodFmax);
}

// Without userValue the lowest choice is 1600, although GetMin is 25; a value such as 1000 needs
// userValue and a lower limit beneath it.
const std::vector<float>& ParamDstLowpassEnv::GetList() const
{
    static const std::vector<float> list{90000.0f, 25600.0f, 16000.0f, 12800.0f, 6400.0f, 3200.0f, 1600.0f};
    return list;
}

CString& ParamDstLowpassVfdBearing::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Fmax);
}

// Suggestions only, as this class checks the range 25 to 25600: 5000 passes unlisted. The leading
// 0 is accepted by the zero test, not by the range.
const std::vector<float>& ParamDstLowpassVfdBearing::GetList() const
{
    static const std::vector<float> list{0.0f,   25600.0f, 12800.0f, 6400.0f, 3200.0f, 1600.0f, 1000.0f,
                                         800.0f, 400.0f,   200.0f,   100.0f,  50.0f,   25.0f};
    return list;
}

CString& ParamDstRange::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Range);
}

// The descending order matters here too, as GetMin and GetMax read the two ends. Unlike the list
// of ParamDstLowpass, this one has neither 0 nor 1000.
const std::vector<float>& ParamDstRange::GetList() const
{
    static const std::vector<float> list{90000.0f, 25600.0f, 12800.0f, 6400.0f, 3200.0f, 1600.0f,
                                         800.0f,   400.0f,   200.0f,   100.0f,  50.0f,   25.0f};
    return list;
}

float ParamDstRange::GetMin() const
{
    return GetList().back();
}

float ParamDstRange::GetMax() const
{
    return GetList().front();
}

// A 0 becomes the default 1600 even in ParamDstRangeTolerateUser, which would accept 0 as a value.
float ParamDstRange::GetCorrected(const float& value) const
{
    return corrected_range(*this, value);
}

} // namespace k7700
