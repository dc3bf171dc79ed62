#include "model/param/paramfreqmisc.h"

#include <array>
#include <limits>

#include "core/base/textconv.h"
#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"

namespace k7700
{

// ---------------------------------------------------------------- centre frequency

ParamDstCenterFreq::ParamDstCenterFreq(float* destination, const DisplayPrecision& displayPrecision,
                                       const FreqDisplayUnit& displayUnit, std::function<double()> nearest)
    : ParamDstFreqTempl<float>(destination, displayPrecision, displayUnit), nearestSource(std::move(nearest))
{
}

CString& ParamDstCenterFreq::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::CenterFreq);
}

VariableList ParamDstCenterFreq::GetAllowedValues() const
{
    return user_entry_only();
}

void ParamDstCenterFreq::CheckTyped(const float& value) const
{
    CString text;
    if (!(value > 0.0f)) // NaN fails too
        throw Exceptions::MustBeGreater(this, ValueToText(text, 0.0f));
    if (value > 90000.0f)
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, 90000.0f));
}

CString& ParamDstCenterFreq::GetInfoText(CString& out) const
{
    out = CString();
    if (!nearestSource)
        return out;
    const auto nearest = static_cast<float>(nearestSource());
    if (nearest == *dst)
        return out;
    CString number;
    CString unitText;
    ValueToText(number, nearest);
    GetUnitText(unitText);
    out = param_word(ParamWord::NearestPossible).GetText() + L" = " + number + L" " + unitText;
    return out;
}

// ---------------------------------------------------------------- frequency or speed

CString& ParamDstFrequency::GetName(CString& out) const
{
    if (Value() == 0.0)
        return param_word_text(out, ParamWord::Frequency);
    CString unitText;
    out = text_with_unit(param_word(ParamWord::Frequency).GetText(), GetUnitText(unitText));
    return out;
}

CString& ParamDstFrequency::GetTitle(CString& out, const Variable&) const
{
    CString unitText;
    out = text_with_unit(param_word(ParamWord::Frequency).GetText(), GetUnitText(unitText));
    return out;
}

CString& ParamDstFrequency::GetKey(CString& out) const
{
    return out = Value() != 0.0 ? CString(L"f") : CString();
}

VariableList ParamDstFrequency::GetAllowedValues() const
{
    static const std::array<double, 1> values{0.0};
    return values_list<double>(values, true);
}

CString& ParamDstFrequency::ValueToText(CString& out, const double& value) const
{
    if (value == 0.0)
        return param_word_text(out, ParamWord::DataTypeSpeed);
    return ParamDstFreqTempl<double>::ValueToText(out, value);
}

CString& ParamDstFrequency::GetValueTextEx(CString& out) const
{
    return ParamDstFreqTempl<double>::ValueToText(out, Value());
}

void ParamDstFrequency::CheckTyped(const double& value) const
{
    if (value == 0.0)
        return;
    CString text;
    if (!(value >= 0.1)) // NaN fails too
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, 0.1));
    if (value > 2000.0)
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, 2000.0));
}

// ---------------------------------------------------------------- speed limits

CString& ParamDstMinSpeed::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::MinimumSpeed);
}

VariableList ParamDstMinSpeed::GetAllowedValues() const
{
    const std::array<float, 1> values{GetDefault()};
    return values_list<float>(values, true);
}

CString& ParamDstMaxSpeed::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::MaximumSpeed);
}

float ParamDstMaxSpeed::GetDefault() const
{
    return std::numeric_limits<float>::infinity();
}

VariableList ParamDstMaxSpeed::GetAllowedValues() const
{
    const std::array<float, 1> values{GetDefault()};
    return values_list<float>(values, true);
}

// ---------------------------------------------------------------- spectrum kinds

CString& ParamDstZoomSpectrum::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::ZoomSpec);
}

CString& ParamDstFullSpectrum::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::FullSpectrum);
}

} // namespace k7700
