#pragma once
// When and how long a measurement or a recording runs: the trigger switch,
// the trigger level and threshold, durations in minutes with a choice of
// unit (record length, pre-trigger), durations in seconds. The window times
// (shift and length) are in paramwindowtimes.h.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/base/paramenumtypes.h"
#include "core/base/units.h"
#include "model/param/paramnumeric.h"

namespace k7700
{

// Trigger-controlled measurement on or off. A measurement that does not
// offer the trigger shows the switch only while it is (wrongly) on, and
// only lets it be switched off.
class ParamDstTrigControl : public ParamDstBoolOnOff
{
  public:
    ParamDstTrigControl(bool* destination, bool offeredFlag)
        : ParamDstBoolOnOff(destination), offered(offeredFlag)
    {
    }

    bool IsOffered() const { return offered; }
    bool IsVisible() const override { return offered || *dst; }
    bool IsEditable() const override { return true; }
    CString& GetName(CString& out) const override;
    bool GetDefault() const override { return false; }
    void CheckTyped(const bool& value) const override;

  protected:
    bool offered;
};

class ParamDstTrigLevel : public ParamDstUFloatTempl<float>
{
  public:
    ParamDstTrigLevel(float* destination, const DisplayPrecision& displayPrecision, const Unit& levelUnit);

    CString& GetName(CString& out) const override; // "Ampl Trig Level [unit]"
    float GetDefault() const override { return 1.0f; }
    VariableList GetAllowedValues() const override; // typed in
    // 0 is refused.
    void CheckTyped(const float& value) const override;

  protected:
    Unit unit;
};

// Stored in the sensor's unit, shown in the display unit.
class ParamDstTreshold : public ParamDstValueWithUnitTempl
{
  public:
    using ParamDstValueWithUnitTempl::ParamDstValueWithUnitTempl;

    CString& GetName(CString& out) const override;  // "Threshold [unit]"
    float GetDefault() const override;              // +infinity
    VariableList GetAllowedValues() const override; // 0, then typed in
    void CheckTyped(const float&) const override {}
};

// ---------------------------------------------------------------- durations in minutes

// Stored in minutes, typed and shown in the unit kept at `timeUnit` (0
// minutes, 1 seconds), which the unit entries of the allowed values switch.
class ParamDstDuration : public ParamDstUFloatTempl<float>
{
  public:
    ParamDstDuration(float* destination, const DisplayPrecision& displayPrecision, int32_t* timeUnit);

    // The name without the unit.
    virtual CString& GetBaseName(CString& out) const = 0;

    CString& GetName(CString& out) const override;
    CString& GetTitle(CString& out, const Variable& choice) const override;
    void SetTextEx(const CString& text, const Variable& choice) override;
    bool EqualsEx(const Variable& choice) const override;
    // The default, then the units minutes and seconds.
    VariableList GetAllowedValues() const override;
    CString& ValueToText(CString& out, const float& minutes) const override;
    float TextToValue(const CString& text) const override;
    float GetDefault() const override { return 0.0f; }
    void CheckTyped(const float& value) const override;

  protected:
    // The time unit in use; minutes without a place to keep it.
    int32_t UnitKind() const { return timeUnit != nullptr ? *timeUnit : 0; }
    CString& NameWithUnit(CString& out, const CString& unitText) const;

    int32_t* timeUnit;
};

// Free space of the recording medium in bytes and the recording time it
// allows in units of 100 ns.
using AvailableSource = std::function<void(int64_t& freeBytes, int64_t& time100ns)>;

struct RecordLengthOptions {
    AvailableSource available; // may be empty
};

// 0: the recording is stopped by hand.
class ParamDstRecordLength : public ParamDstDuration
{
  public:
    ParamDstRecordLength(float* destination, int32_t* timeUnit, const DisplayPrecision& displayPrecision,
                         const RecordLengthOptions& options);

    CString& GetBaseName(CString& out) const override;
    CString& GetName(CString& out) const override;
    CString& ValueToText(CString& out, const float& minutes) const override;
    // The number, also for 0, for the settings store.
    CString& GetValueTextEx(CString& out) const override;
    CString& GetInfoText(CString& out) const override;

  protected:
    AvailableSource available;

  private:
    // changed callback: a length beyond the medium is cut to what it holds,
    // then the warning "Required length shortened!" is thrown.
    bool ShortenToAvailable();
};

class ParamDstPretrig : public ParamDstDuration
{
  public:
    // `trigger`: the recorder's start mode; shown while it is not free run.
    ParamDstPretrig(float* destination, const DisplayPrecision& displayPrecision, int32_t* timeUnit,
                    std::shared_ptr<ParamDstTemplate<KR7_RecorderTrigger>> trigger);

    CString& GetBaseName(CString& out) const override;
    bool IsVisible() const override;
    // 0 <= v <= 10 minutes.
    void CheckTyped(const float& value) const override;

  protected:
    std::shared_ptr<ParamDstTemplate<KR7_RecorderTrigger>> trigger;
};

// The recording time of a record measurement in minutes, as the graph
// settings edit it: 0 records until stopped by hand ("manually stopped").
class ParamDstRequiredTime : public ParamDstUFloatTempl<float>
{
  public:
    using ParamDstUFloatTempl<float>::ParamDstUFloatTempl;

    CString& GetName(CString& out) const override; // "Time [minutes]"
    // 0, 10 and a typed value.
    VariableList GetAllowedValues() const override;
    CString& ValueToText(CString& out, const float& minutes) const override;
    float GetDefault() const override { return 0.0f; }
    void CheckTyped(const float& value) const override;
};

// The pretrigger of a record measurement in minutes, as the graph settings
// edit it: 0 or a typed value, no unit to choose.
class ParamDstPretrigMinutes : public ParamDstPretrig
{
  public:
    ParamDstPretrigMinutes(float* destination, const DisplayPrecision& displayPrecision,
                           std::shared_ptr<ParamDstTemplate<KR7_RecorderTrigger>> trigger);

    CString& GetName(CString& out) const override; // "Pretrig[minutes]"
    VariableList GetAllowedValues() const override;
};

// ---------------------------------------------------------------- durations in seconds

// Seconds, shown and typed as hh:mm or hh:mm:ss.
class ParamDstDurationSeconds : public ParamDstUInt32Common
{
  public:
    using ParamDstUInt32Common::ParamDstUInt32Common;

    int GetInputType() const override { return PARAM_INPUT_DURATION; }
    CString& GetName(CString& out) const override; // "Duration [hh:mm]" or "[hh:mm:ss]"
    uint32_t GetDefault() const override { return 3600; }
    VariableList GetAllowedValues() const override;
    CString& ValueToText(CString& out, const uint32_t& seconds) const override;
    // Hours, minutes and seconds separated by ':'; missing parts count 0.
    uint32_t TextToValue(const CString& text) const override;
    // 10 <= v <= 3600000.
    void CheckTyped(const uint32_t& value) const override;
};

// Whole seconds.
class ParamDstTime : public ParamDstInt32Common
{
  public:
    using ParamDstInt32Common::ParamDstInt32Common;

    CString& GetName(CString& out) const override; // "Time [seconds]"
    int32_t GetDefault() const override { return 1; }
    VariableList GetAllowedValues() const override; // typed in
    // 1 <= v <= 100000.
    void CheckTyped(const int32_t& value) const override;
};

} // namespace k7700
