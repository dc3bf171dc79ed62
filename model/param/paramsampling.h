#pragma once
// How much signal a measurement takes and how finely it is resolved: the
// sampling frequency (following a frequency range), the number of lines, the
// number of samples or of triggers (following the trigger switch), and the
// resolution of speed-related analyses (following its step).
//
// A follower registers its callback on the parameter it follows, guarded by
// its own life token, so a leader that outlives its follower never calls
// into it.

#include <functional>
#include <memory>
#include <vector>

#include "model/param/ordersparam.h"
#include "model/param/paramfreqmisc.h"
#include "model/param/paramnumeric.h"

namespace k7700
{

// A duration in seconds; may be empty.
using DurationSource = std::function<double()>;

// ---------------------------------------------------------------- sampling frequencies

// 0 means "by fmax": the rate of the linked frequency range.
class ParamDstFs : public ParamDstFreqTempl<float>
{
  public:
    // `fmaxParam` (may be null): the frequency range this rate follows.
    ParamDstFs(float* destination, const DisplayPrecision& displayPrecision,
               const FreqDisplayUnit& displayUnit, bool freeFs,
               std::shared_ptr<ParamDstTemplate<float>> fmaxParam);

    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = L"FS"; }
    float GetDefault() const override { return 0.0f; }
    // Fixed by the range unless the rate is free or there is no range.
    bool IsEditable() const override;
    VariableList GetAllowedValues() const override;
    bool AcceptsUserValue() const override { return false; }
    CString& ValueToText(CString& out, const float& value) const override;
    // While "by fmax", the rate in use.
    CString& GetValueText(CString& out) const override;
    // The stored number, also for 0, for the settings store.
    CString& GetValueTextEx(CString& out) const override;
    CString& GetInfoText(CString& out) const override;
    void CheckTyped(const float& value) const override;

  protected:
    bool freeFs;
    std::shared_ptr<ParamDstTemplate<float>> fmaxParam;

  private:
    // changed callback on the range.
    bool FollowFmax(float fmax, float oldFmax);
    // mayChange callback on this rate.
    bool LowerFmaxFor(float rate);
};

class ParamDstFsZokt : public ParamDstFreqTempl<float>
{
  public:
    ParamDstFsZokt(float* destination, const DisplayPrecision& displayPrecision,
                   const FreqDisplayUnit& displayUnit, bool showRange);

    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = L"ZOKT FS"; }
    float GetDefault() const override { return 1024.0f; }
    VariableList GetAllowedValues() const override;
    bool AcceptsUserValue() const override { return false; }
    CString& GetInfoText(CString& out) const override;
    void CheckTyped(const float& value) const override;

  protected:
    bool showRange;
};

class ParamDstFsRecord : public ParamDstFreqTempl<int32_t>
{
  public:
    using ParamDstFreqTempl<int32_t>::ParamDstFreqTempl;

    CString& GetName(CString& out) const override;
    int32_t GetDefault() const override { return 65536; }
    VariableList GetAllowedValues() const override;
    bool AcceptsUserValue() const override { return false; }
    CString& GetInfoText(CString& out) const override;
    void CheckTyped(const int32_t& value) const override;
};

// ---------------------------------------------------------------- lines and samples

struct LinesOptions {
    int listSelector = 0; // 0 or 1
    DurationSource durationSource;
};

class ParamDstLines : public ParamDstInt32Common
{
  public:
    // `dfParam` (may be null): words the line spacing of the info text.
    ParamDstLines(int32_t* destination, const LinesOptions& options,
                  std::shared_ptr<ParamDstTemplate<float>> dfParam);

    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = L"L"; }
    int32_t GetDefault() const override { return 1600; }
    // UnknownConstrain for a selector without a list.
    VariableList GetAllowedValues() const override;
    bool AcceptsUserValue() const override { return false; }
    CString& GetInfoText(CString& out) const override;
    void CheckTyped(const int32_t& value) const override;

  protected:
    const std::vector<int32_t>& List() const;

    int listSelector;
    DurationSource durationSource;
    std::shared_ptr<ParamDstTemplate<float>> dfParam;
};

class ParamDstLinesOrdSpec : public ParamDstInt32Common
{
  public:
    using ParamDstInt32Common::ParamDstInt32Common;

    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = L"L"; }
    int32_t GetDefault() const override { return 400; }
    VariableList GetAllowedValues() const override;
    bool AcceptsUserValue() const override { return false; }
    void CheckTyped(const int32_t& value) const override;
};

struct NumSamplesOptions {
    int listSelector = 0; // 0 or 1
    DurationSource durationSource;
    bool userValue = false;
};

// The number of samples, or while the linked switch is on the number of
// triggers; name, key, default, list and check follow the mode.
class ParamDstNumSamples : public ParamDstInt32Common
{
  public:
    // `modeParam` (may be null): the trigger switch. Whenever it changes,
    // the count is set to the default of the new mode.
    ParamDstNumSamples(int32_t* destination, const NumSamplesOptions& options,
                       std::shared_ptr<ParamDstTemplate<bool>> modeParam);

    bool IsTriggerMode() const { return modeParam && modeParam->GetValue(); }

    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override;
    int32_t GetDefault() const override { return IsTriggerMode() ? 4 : 4096; }
    VariableList GetAllowedValues() const override;
    bool AcceptsUserValue() const override { return !IsTriggerMode() && userValue; }
    CString& GetInfoText(CString& out) const override;
    void CheckTyped(const int32_t& value) const override;

  protected:
    const std::vector<int32_t>& SampleList() const;

    int listSelector;
    DurationSource durationSource;
    bool userValue;
    std::shared_ptr<ParamDstTemplate<bool>> modeParam;
};

// ---------------------------------------------------------------- resolutions

// The resolution as a fraction of a base (the speed or a frequency): the
// value n reads "speed / n".
class ParamDstResolution : public ParamDstUInt32Common
{
  public:
    using ParamDstUInt32Common::ParamDstUInt32Common;

    // The fraction of the base one resolution step stands for, as the
    // linked rows give it.
    virtual float GetStep() const = 0;
    virtual CString& GetBaseText(CString& out) const = 0;
    // The record's own order step, when the list's builder hands it over:
    // the row then offers and fits by it.
    void SetStepSource(std::function<double()> source) { stepSource_ = std::move(source); }

    CString& GetName(CString& out) const override;
    uint32_t GetDefault() const override { return 4; }
    // The multiples of the step's integral multiplier, then typed in.
    VariableList GetAllowedValues() const override;
    CString& ValueToText(CString& out, const uint32_t& value) const override;
    // The number alone, for the settings store.
    CString& GetValueTextEx(CString& out) const override;
    CString& GetInfoText(CString& out) const override;
    // 4 <= v <= 100000.
    void CheckTyped(const uint32_t& value) const override;

  protected:
    // The smallest resolution that the step allows; the followers' value.
    uint32_t FittingValue() const;
    float Step() const;

  private:
    std::function<double()> stepSource_;
};

class ParamDstResolutionAps : public ParamDstResolution
{
  public:
    // `stepParam`: the order; `frequencyParam` (may be null): the frequency
    // of interest, whose 0 means the speed.
    ParamDstResolutionAps(uint32_t* destination, std::shared_ptr<ParamDstUFloatTempl<float>> stepParam,
                          std::shared_ptr<ParamDstFrequency> frequencyParam);

    float GetStep() const override;
    CString& GetBaseText(CString& out) const override;

  protected:
    std::shared_ptr<ParamDstUFloatTempl<float>> stepParam;
    std::shared_ptr<ParamDstFrequency> frequencyParam;
};

class ParamDstResolutionOrders : public ParamDstResolution
{
  public:
    ParamDstResolutionOrders(uint32_t* destination,
                             std::shared_ptr<ParamDstTemplate<OrdersParam>> ordersParam);

    // 0.5 with the half order, else 1.
    float GetStep() const override;
    CString& GetBaseText(CString& out) const override;

  protected:
    std::shared_ptr<ParamDstTemplate<OrdersParam>> ordersParam;
};

} // namespace k7700
