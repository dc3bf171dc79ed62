#pragma once
// The upper and lower frequency limits of a measurement, in Hz, shown in the
// frequency display unit: the range of a spectrum, the band of an overall
// value, the envelope band, the upper limit of an order spectrum and the
// lower limits of the fault-identification settings.
//
// An upper limit (ParamDstFmax) built with the lower limit of its band keeps
// the band open: it refuses a value at or below the lower one, and vetoes a
// change of the lower one that would reach it. A value of 0 on either side
// switches both checks off.

#include <functional>
#include <memory>
#include <vector>

#include "model/param/paramnumeric.h"

namespace k7700
{

// The sampling frequency a measurement will use; may be empty.
using FsSource = std::function<int()>;

class ParamDstFilterFreq : public ParamDstFreqTempl<float>
{
  public:
    ParamDstFilterFreq(float* destination, const DisplayPrecision& displayPrecision,
                       const FreqDisplayUnit& displayUnit, bool zeroAsNumber);

    // 0 reads "none" unless zeroAsNumber.
    CString& ValueToText(CString& out, const float& value) const override;
    // The number, also for 0, so that the settings store reads it back in
    // any language.
    CString& GetValueTextEx(CString& out) const override;

  protected:
    bool zeroAsNumber;
};

// ---------------------------------------------------------------- lower limits

class ParamDstFmin : public ParamDstFilterFreq
{
  public:
    // `unitParam` (may be null) is the measurement's unit; it only words the
    // info text.
    ParamDstFmin(float* destination, const DisplayPrecision& displayPrecision,
                 const FreqDisplayUnit& displayUnit, bool zeroAsNumber,
                 std::shared_ptr<ParamDstTemplate<Unit>> unitParam);

    virtual float GetMin() const = 0;
    virtual float GetMax() const = 0;
    virtual const std::vector<float>& GetList() const = 0;
    virtual bool AllowsUserValue() const = 0;
    virtual bool AllowsZero() const = 0;

    VariableList GetAllowedValues() const override;
    bool AcceptsUserValue() const override { return AllowsUserValue(); }
    void CheckTyped(const float& value) const override;
    // "1 Hz (integrator)" while the value is 0 and the current unit is
    // reached from a listed unit by integration; otherwise empty.
    CString& GetInfoText(CString& out) const override;
    CString& GetKey(CString& out) const override;

  protected:
    std::shared_ptr<ParamDstTemplate<Unit>> unitParam;
};

class ParamDstHighpass : public ParamDstFmin
{
  public:
    using ParamDstFmin::ParamDstFmin;
    CString& GetName(CString& out) const override;
    float GetDefault() const override { return 10.0f; }
    float GetMin() const override { return 1.0f; }
    float GetMax() const override { return 75000.0f; }
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return true; }
    bool AllowsZero() const override { return true; }
};

class ParamDstHighpassZokt : public ParamDstFmin
{
  public:
    using ParamDstFmin::ParamDstFmin;
    CString& GetName(CString& out) const override;
    float GetDefault() const override { return 500.0f; }
    float GetMin() const override { return 0.0f; }
    float GetMax() const override { return 25500.0f; }
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return true; }
    bool AllowsZero() const override { return true; }
};

class ParamDstHighpassEnv : public ParamDstFmin
{
  public:
    using ParamDstFmin::ParamDstFmin;
    CString& GetName(CString& out) const override;
    float GetDefault() const override { return 500.0f; }
    float GetMin() const override { return 0.0f; }
    float GetMax() const override { return 75000.0f; }
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return true; }
    bool AllowsZero() const override { return false; }
};

class ParamDstHighpassVfdBearing : public ParamDstFmin
{
  public:
    using ParamDstFmin::ParamDstFmin;
    CString& GetName(CString& out) const override;
    float GetDefault() const override { return 500.0f; }
    float GetMin() const override { return 0.0f; }
    float GetMax() const override { return 25500.0f; }
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return true; }
    bool AllowsZero() const override { return true; }
};

class ParamDstAccFmin : public ParamDstFmin
{
  public:
    using ParamDstFmin::ParamDstFmin;
    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = CString(); }
    float GetDefault() const override { return 500.0f; }
    float GetMin() const override { return 1.0f; }
    float GetMax() const override { return 12800.0f; }
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return true; }
    bool AllowsZero() const override { return true; }
};

class ParamDstVelFmin : public ParamDstFmin
{
  public:
    using ParamDstFmin::ParamDstFmin;
    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = CString(); }
    float GetDefault() const override { return 10.0f; }
    float GetMin() const override { return 1.0f; }
    float GetMax() const override { return 10.0f; }
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return true; }
    bool AllowsZero() const override { return false; }
};

// ---------------------------------------------------------------- upper limits

class ParamDstFmax : public ParamDstFilterFreq
{
  public:
    // `lowerParam` (may be null) is the lower limit of the same band; this
    // parameter adds its veto to that parameter's mayChange list.
    ParamDstFmax(float* destination, const DisplayPrecision& displayPrecision,
                 const FreqDisplayUnit& displayUnit, bool zeroAsNumber,
                 std::shared_ptr<ParamDstTemplate<float>> lowerParam);

    virtual float GetMin() const = 0;
    virtual float GetMax() const = 0;
    virtual const std::vector<float>& GetList() const = 0;
    virtual bool AllowsUserValue() const = 0;
    virtual bool ChecksRange() const = 0;
    virtual bool AllowsZero() const = 0;

    VariableList GetAllowedValues() const override;
    bool AcceptsUserValue() const override { return AllowsUserValue(); }
    void CheckTyped(const float& value) const override;
    CString& GetKey(CString& out) const override { return out = L"Bmax"; }

  protected:
    std::shared_ptr<ParamDstTemplate<float>> lowerParam;

  private:
    // The band link: refuses a lower limit at or above this upper limit.
    bool VetoLower(float newLower) const;
};

class ParamDstLowpass : public ParamDstFmax
{
  public:
    ParamDstLowpass(float* destination, const DisplayPrecision& displayPrecision,
                    const FreqDisplayUnit& displayUnit, bool zeroAsNumber,
                    std::shared_ptr<ParamDstTemplate<float>> lowerParam, bool userValue);

    CString& GetName(CString& out) const override;
    float GetDefault() const override { return 1000.0f; }
    float GetMin() const override { return 25.0f; }
    float GetMax() const override { return 90000.0f; }
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return userValue; }
    bool ChecksRange() const override { return false; }
    bool AllowsZero() const override { return true; }

  protected:
    bool userValue;
};

// The lowest speed an order spectrum reaches and which list it offers.
struct OrdSpecFmaxOptions {
    std::function<double()> lowSpeedSource; // may be empty
    int listSelector = 0;                   // 0, 1 or 2
};

class ParamDstLowpassOrdSpec : public ParamDstFmax
{
  public:
    ParamDstLowpassOrdSpec(float* destination, const DisplayPrecision& displayPrecision,
                           const FreqDisplayUnit& displayUnit, bool zeroAsNumber,
                           const FreqDisplayUnit& speedUnit, const OrdSpecFmaxOptions& options);

    CString& GetName(CString& out) const override;
    float GetDefault() const override { return 3200.0f; }
    float GetMin() const override { return 25.0f; }
    // The first entry of the list.
    float GetMax() const override;
    // A selector other than 0, 1 or 2 throws std::out_of_range.
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return false; }
    bool ChecksRange() const override { return false; }
    bool AllowsZero() const override { return false; }
    bool IsApplicable() const override { return false; }
    // "low speed = " and the lowest speed in the speed unit.
    CString& GetInfoText(CString& out) const override;

  protected:
    FreqDisplayUnit speedUnit;
    std::function<double()> lowSpeedSource;
    int listSelector;
};

class ParamDstRangeEnv : public ParamDstFmax
{
  public:
    using ParamDstFmax::ParamDstFmax;
    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = L"R"; }
    float GetDefault() const override { return 1600.0f; }
    float GetMin() const override;
    float GetMax() const override;
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return false; }
    bool ChecksRange() const override { return false; }
    bool AllowsZero() const override { return false; }
    // Rounded up onto the frequency ladder when allowed, else the default.
    float GetCorrected(const float& value) const override;
};

class ParamDstFmaxWithFs : public ParamDstFmax
{
  public:
    ParamDstFmaxWithFs(float* destination, const DisplayPrecision& displayPrecision,
                       const FreqDisplayUnit& displayUnit, bool zeroAsNumber,
                       std::shared_ptr<ParamDstTemplate<float>> lowerParam, FsSource fsSource);

    // "fs = " and the sampling frequency in use, when known.
    CString& GetInfoText(CString& out) const override;

  protected:
    FsSource fsSource;
};

class ParamDstLowpassEnv : public ParamDstFmaxWithFs
{
  public:
    ParamDstLowpassEnv(float* destination, const DisplayPrecision& displayPrecision,
                       const FreqDisplayUnit& displayUnit, bool zeroAsNumber,
                       std::shared_ptr<ParamDstTemplate<float>> lowerParam, bool userValue,
                       FsSource fsSource);

    CString& GetName(CString& out) const override;
    float GetDefault() const override { return 25600.0f; }
    float GetMin() const override { return 25.0f; }
    float GetMax() const override { return 90000.0f; }
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return userValue; }
    bool ChecksRange() const override { return false; }
    bool AllowsZero() const override { return false; }

  protected:
    bool userValue;
};

class ParamDstLowpassVfdBearing : public ParamDstFmaxWithFs
{
  public:
    using ParamDstFmaxWithFs::ParamDstFmaxWithFs;
    CString& GetName(CString& out) const override;
    float GetDefault() const override { return 25600.0f; }
    float GetMin() const override { return 25.0f; }
    float GetMax() const override { return 25600.0f; }
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return true; }
    bool ChecksRange() const override { return true; }
    bool AllowsZero() const override { return true; }
};

class ParamDstRange : public ParamDstFmaxWithFs
{
  public:
    using ParamDstFmaxWithFs::ParamDstFmaxWithFs;
    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override { return out = L"range[Hz]"; }
    float GetDefault() const override { return 1600.0f; }
    float GetMin() const override;
    float GetMax() const override;
    const std::vector<float>& GetList() const override;
    bool AllowsUserValue() const override { return false; }
    bool ChecksRange() const override { return false; }
    bool AllowsZero() const override { return false; }
    // Rounded up onto the frequency ladder when allowed, else the default.
    float GetCorrected(const float& value) const override;
};

// A range that also takes values between the table's rows, and 0.
class ParamDstRangeTolerateUser : public ParamDstRange
{
  public:
    using ParamDstRange::ParamDstRange;
    float GetMin() const override { return 25.0f; }
    float GetMax() const override { return 90000.0f; }
    bool ChecksRange() const override { return true; }
    bool AllowsZero() const override { return true; }
};

} // namespace k7700
