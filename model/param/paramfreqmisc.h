#pragma once
// The smaller members of the frequency family: the centre frequency of a
// zoom band, a frequency of interest that may be the running speed instead,
// the speed limits of a measurement, the choices that make a spectrum a
// zoom or a full spectrum, and the motor of a motor-current measurement
// (its phases, poles and rotor bars, its line and speed frequencies, each
// of the last two either given or left to detection).

#include <cstdint>
#include <functional>
#include <memory>

#include "core/base/sensor.h"
#include "model/param/paramchannel.h"
#include "model/param/paramnumeric.h"

namespace k7700
{

class ParamDstCenterFreq : public ParamDstFreqTempl<float>
{
  public:
    // `nearestSource` (may be empty): the nearest centre frequency the
    // measurement can realise.
    ParamDstCenterFreq(float* destination, const DisplayPrecision& displayPrecision,
                       const FreqDisplayUnit& displayUnit, std::function<double()> nearestSource);

    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = L"FC"; }
    float GetDefault() const override { return 6400.0f; }
    VariableList GetAllowedValues() const override; // typed in
    // 0 < v <= 90000.
    void CheckTyped(const float& value) const override;
    // "nearest possible = ..." while the realisable value differs.
    CString& GetInfoText(CString& out) const override;

  protected:
    std::function<double()> nearestSource;
};

// 0 stands for the running speed.
class ParamDstFrequency : public ParamDstFreqTempl<double>
{
  public:
    using ParamDstFreqTempl<double>::ParamDstFreqTempl;

    // The unit in brackets only while the value is not 0.
    CString& GetName(CString& out) const override;
    CString& GetTitle(CString& out, const Variable& choice) const override;
    CString& GetKey(CString& out) const override;
    double GetDefault() const override { return 0.0; }
    VariableList GetAllowedValues() const override; // 0, then typed in
    CString& ValueToText(CString& out, const double& value) const override;
    // The number, also for 0, for the settings store.
    CString& GetValueTextEx(CString& out) const override;
    // 0, or 0.1 <= v <= 2000.
    void CheckTyped(const double& value) const override;
};

class ParamDstMinSpeed : public ParamDstFreqTempl<float>
{
  public:
    using ParamDstFreqTempl<float>::ParamDstFreqTempl;
    CString& GetName(CString& out) const override;
    float GetDefault() const override { return 0.0f; }
    VariableList GetAllowedValues() const override; // the default, then typed in
    void CheckTyped(const float&) const override {}
};

// +infinity: no upper limit.
class ParamDstMaxSpeed : public ParamDstFreqTempl<float>
{
  public:
    using ParamDstFreqTempl<float>::ParamDstFreqTempl;
    CString& GetName(CString& out) const override;
    float GetDefault() const override;
    VariableList GetAllowedValues() const override; // the default, then typed in
    void CheckTyped(const float&) const override {}
};

// Shown while offered, or while (wrongly) switched on so that it can be
// switched off.
class ParamDstZoomSpectrum : public ParamDstBoolYesNo
{
  public:
    ParamDstZoomSpectrum(bool* destination, bool offeredFlag)
        : ParamDstBoolYesNo(destination), offered(offeredFlag)
    {
    }
    bool IsVisible() const override { return offered || *dst; }
    CString& GetName(CString& out) const override;
    bool GetDefault() const override { return false; }

  protected:
    bool offered;
};

class ParamDstFullSpectrum : public ParamDstBoolYesNo
{
  public:
    ParamDstFullSpectrum(bool* destination, bool offeredFlag)
        : ParamDstBoolYesNo(destination), offered(offeredFlag)
    {
    }
    bool IsVisible() const override { return offered || *dst; }
    CString& GetName(CString& out) const override;
    bool GetDefault() const override { return false; }

  protected:
    bool offered;
};

// ---------------------------------------------------------------- motor

// The text beside a phase's channel: "INVALID" (Common.Invalid) without
// such a channel, "Improper sensor" (SpeedDetection.ImproperSensor) when its
// sensor does not measure in amperes, else empty.
CString phase_channel_text(const Sensor* sensor);

// The channel of one phase of the motor current.
class ParamDstPhaseChannel : public ParamDstChannel
{
  public:
    // The sensor of a channel of the instrument; null without the channel.
    using SensorSource = std::function<const Sensor*(uint8_t channel)>;

    ParamDstPhaseChannel(uint8_t* destination, const ChannelDescription& description,
                         std::shared_ptr<ParamDstChannel> firstChannel, SensorSource sensorSource);

    // phase_channel_text of the chosen channel.
    CString& GetInfoText(CString& out) const override;

  protected:
    SensorSource sensors;
};

class ParamDstThreePhases : public ParamDstBoolYesNo
{
  public:
    using ParamDstBoolYesNo::ParamDstBoolYesNo;
    CString& GetName(CString& out) const override;
    bool GetDefault() const override { return true; }
};

// Stored as pole pairs, shown and typed as the number of poles (twice the
// pairs); a typed odd number is halved downwards.
class ParamDstPoles : public ParamDstTemplate<uint16_t>
{
  public:
    using ParamDstTemplate<uint16_t>::ParamDstTemplate;
    int GetInputType() const override { return PARAM_INPUT_UNSIGNED_INT; }
    CString& GetName(CString& out) const override;
    uint16_t GetDefault() const override { return 1; }
    VariableList GetAllowedValues() const override; // 1 to 10 pairs, then typed in
    CString& ValueToText(CString& out, const uint16_t& value) const override;
    uint16_t TextToValue(const CString& text) const override;
    // At least one pair.
    void CheckTyped(const uint16_t& value) const override;
};

// 0: the count is not known.
class ParamDstRotorBars : public ParamDstTemplate<uint16_t>
{
  public:
    using ParamDstTemplate<uint16_t>::ParamDstTemplate;
    int GetInputType() const override { return PARAM_INPUT_UNSIGNED_INT; }
    CString& GetName(CString& out) const override;
    uint16_t GetDefault() const override { return 0; }
    VariableList GetAllowedValues() const override; // 0, then typed in
    CString& ValueToText(CString& out, const uint16_t& value) const override;
    uint16_t TextToValue(const CString& text) const override;
    void CheckTyped(const uint16_t&) const override {}
};

// A frequency in hertz, shown and typed in the user's frequency unit (the
// line frequency) or speed unit (the speed frequency); 0 or less leaves it
// to detection, -1 is the list's entry for that.
class ParamDstMotorFrequency : public ParamDstTemplate<float>
{
  public:
    using ParamDstTemplate<float>::ParamDstTemplate;
    int GetInputType() const override { return PARAM_INPUT_UNSIGNED_REAL; }
    float GetDefault() const override { return -1.0f; }
    VariableList GetAllowedValues() const override; // -1, then typed in
    float TextToValue(const CString& text) const override;
    // Not a number is refused.
    void CheckTyped(const float& value) const override;

  protected:
    // Hertz into the shown unit.
    virtual double Factor() const = 0;
};

class ParamDstLineFrequency : public ParamDstMotorFrequency
{
  public:
    // `detectedFrom` (may be empty): where a frequency left to detection is
    // taken from.
    ParamDstLineFrequency(float* destination, std::function<CString()> detectedFrom)
        : ParamDstMotorFrequency(destination), detectedFrom(std::move(detectedFrom))
    {
    }
    CString& GetName(CString& out) const override;
    CString& ValueToText(CString& out, const float& value) const override; // "detect" for 0 or less
    // While left to detection, where it is detected.
    CString& GetInfoText(CString& out) const override;

  protected:
    double Factor() const override;
    std::function<CString()> detectedFrom;
};

class ParamDstSpeedFrequency : public ParamDstMotorFrequency
{
  public:
    using ParamDstMotorFrequency::ParamDstMotorFrequency;
    CString& GetName(CString& out) const override;
    CString& ValueToText(CString& out, const float& value) const override; // "tacho" for 0 or less

  protected:
    double Factor() const override;
};

} // namespace k7700
