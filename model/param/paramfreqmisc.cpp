/*
 * Supplies names, choices, text conversion and checks for the centre frequency, the
 * frequency-or-speed choice, speed limits, spectrum kinds and motor data. Several parameters
 * reserve a number for a state that is not a quantity, such as 0, -1 or infinity, and their name,
 * text and check methods must agree on it. Typed text passes through TextToValue, which turns the
 * shown figure into the stored one, and ValueToText goes the other way; a scale changed in one
 * must be changed in the other. Refusals are thrown as exceptions that carry the parameter.
 */
#include "model/param/paramfreqmisc.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/base/textconv.h"
#include "core/base/unitconv.h"
#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"
#include "text/counttexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/paramtexts.h"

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

// Accepts values above 0 up to and including 90000. The first test also stops NaN, so the second
// needs to look at the upper end only.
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
    // Narrowed to float before the comparison because the stored value is a float. A double 33.3
    // differs from the float 33.3, and the hint would then appear although both mean the same
    // frequency.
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
    // A value of 0 selects speed and is shown as a word, so a unit behind the name would have
    // nothing to refer to.
    if (Value() == 0.0)
        return param_word_text(out, ParamWord::Frequency);
    CString unitText;
    out = text_with_unit(param_word(ParamWord::Frequency).GetText(), GetUnitText(unitText));
    return out;
}

// Unlike GetName, this adds the unit whatever the value is; the Variable argument has no
// influence.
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

// The single listed value is the 0 that stands for speed; frequencies are entered freely.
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
    // Calls the base version directly so that 0 is written as a number and not as the word for
    // speed.
    return ParamDstFreqTempl<double>::ValueToText(out, Value());
}

void ParamDstFrequency::CheckTyped(const double& value) const
{
    // The reserved 0 lies outside the range 0.1 to 2000 and has to leave before it is tested.
    // Between the two is a gap: 0.05 is refused, 0 and 0.1 are accepted.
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

// The default is the one listed choice, read through GetDefault on each call so that the offer
// follows it.
VariableList ParamDstMinSpeed::GetAllowedValues() const
{
    const std::array<float, 1> values{GetDefault()};
    return values_list<float>(values, true);
}

CString& ParamDstMaxSpeed::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::MaximumSpeed);
}

// Infinity is greater than any finite speed, so the default sets no upper limit.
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

namespace
{

// A whole number typed at the start of the text, within 0 to 65535.
uint16_t typed_motor_count(const Param* param, const CString& text)
{
    const int32_t value = convert_text_or_invalid(param, [&] { return cstring_to_int(text); });
    // Tested while the number is still 32 bits wide. After narrowing, 65536 would have become 0
    // and -1 would have become 65535, both looking valid.
    if (value < 0 || value > std::numeric_limits<uint16_t>::max())
        throw Exceptions::InvalidText(param);
    return static_cast<uint16_t>(value);
}

} // namespace

// ---------------------------------------------------------------- phases

CString phase_channel_text(const Sensor* sensor)
{
    if (sensor == nullptr)
        return CString(lang::Common::Invalid());
    const Unit unit = sensor->GetUnit();
    if (!units_convertible(&unit, &units::A, false, false))
        return CString(lang::SpeedDetection::ImproperSensor());
    return CString();
}

ParamDstPhaseChannel::ParamDstPhaseChannel(uint8_t* destination, const ChannelDescription& description,
                                           std::shared_ptr<ParamDstChannel> firstChannel,
                                           SensorSource sensorSource)
    : ParamDstChannel(destination, description, nullptr, nullptr, std::move(firstChannel), nullptr, 0),
      sensors(std::move(sensorSource))
{
}

CString& ParamDstPhaseChannel::GetInfoText(CString& out) const
{
    // Without a sensor source the channel is treated like one without a sensor and gets the
    // "invalid" text.
    out = phase_channel_text(sensors ? sensors(Value()) : nullptr);
    return out;
}

CString& ParamDstThreePhases::GetName(CString& out) const
{
    return out = CString(lang::MCADlg::_3Phases());
}

// ---------------------------------------------------------------- poles

CString& ParamDstPoles::GetName(CString& out) const
{
    return out = CString(lang::MCADlg::Poles());
}

// The stored number counts pole pairs while the user works with poles, so the entries 1 to 10
// stand for 2 to 20 poles.
VariableList ParamDstPoles::GetAllowedValues() const
{
    static constexpr std::array<uint16_t, 10> kPairs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    return values_list<uint16_t>(kPairs, true);
}

CString& ParamDstPoles::ValueToText(CString& out, const uint16_t& value) const
{
    DoubledUShortText(out, &value);
    return out;
}

// Halves the typed poles into pairs, dropping a remainder: 4 gives 2 and 5 gives 2 as well. A
// typed 1 gives 0, which CheckTyped refuses. The largest entry, 65535, gives 32767, whose double
// still fits 16 bits.
uint16_t ParamDstPoles::TextToValue(const CString& text) const
{
    return static_cast<uint16_t>(typed_motor_count(this, text) / 2);
}

void ParamDstPoles::CheckTyped(const uint16_t& value) const
{
    CString text;
    // The limit of one pair goes through ValueToText, so the message uses the same scale as the
    // entry field.
    if (value < 1)
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, 1));
}

// ---------------------------------------------------------------- rotor bars

CString& ParamDstRotorBars::GetName(CString& out) const
{
    return out = CString(lang::MCADlg::RotorBars());
}

// 0 is reserved for an unknown number of bars and is the one fixed choice; it can also be typed,
// since TextToValue accepts 0 to 65535.
VariableList ParamDstRotorBars::GetAllowedValues() const
{
    static constexpr std::array<uint16_t, 1> kUndefined = {0};
    return values_list<uint16_t>(kUndefined, true);
}

CString& ParamDstRotorBars::ValueToText(CString& out, const uint16_t& value) const
{
    UShortUndefText(out, &value);
    return out;
}

uint16_t ParamDstRotorBars::TextToValue(const CString& text) const
{
    return typed_motor_count(this, text);
}

// ---------------------------------------------------------------- line and speed frequency

VariableList ParamDstMotorFrequency::GetAllowedValues() const
{
    // -1 is a marker for a value that is not entered by hand. The subclasses word it in their own
    // ValueToText.
    static constexpr std::array<float, 1> kDetect = {-1.0f};
    return values_list<float>(kDetect, true);
}

float ParamDstMotorFrequency::TextToValue(const CString& text) const
{
    const double shown = convert_text_or_invalid(this, [&] { return cstring_to_double(text); });
    // Undoes the display scaling with the subclass's factor: with a factor of 60, a typed 1500 is
    // stored as 25.
    return static_cast<float>(shown / Factor());
}

// Refuses just NaN and the infinities. Negative numbers must pass, or the marker -1 could not be
// set.
void ParamDstMotorFrequency::CheckTyped(const float& value) const
{
    if (!std::isfinite(value))
        throw Exceptions::InvalidValue(this);
}

CString& ParamDstLineFrequency::GetName(CString& out) const
{
    return out = WithFrequencyUnit(lang::MCADlg::LineFreq());
}

CString& ParamDstLineFrequency::ValueToText(CString& out, const float& value) const
{
    McaSpeedDetectText(out, &value);
    return out;
}

CString& ParamDstLineFrequency::GetInfoText(CString& out) const
{
    // Any value of 0 or below counts as not entered, not just -1. The source is called only in
    // that case, and an unset source leaves the text empty.
    out = Value() <= 0.0f && detectedFrom ? detectedFrom() : CString();
    return out;
}

// TextToValue divides by this, so it has to belong to the same unit that GetName shows.
double ParamDstLineFrequency::Factor() const
{
    return FrequencyUnitFactor();
}

CString& ParamDstSpeedFrequency::GetName(CString& out) const
{
    return out = WithSpeedUnit(lang::MCADlg::SpeedFreq());
}

CString& ParamDstSpeedFrequency::ValueToText(CString& out, const float& value) const
{
    McaSpeedTachoText(out, &value);
    return out;
}

// The speed unit applies here instead of the frequency unit, matching the unit GetName adds for
// this parameter.
double ParamDstSpeedFrequency::Factor() const
{
    return SpeedUnitFactor();
}

} // namespace k7700
