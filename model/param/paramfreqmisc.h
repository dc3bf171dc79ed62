#pragma once
// The smaller members of the frequency family: the centre frequency of a
// zoom band, a frequency of interest that may be the running speed instead,
// the speed limits of a measurement, and the choices that make a spectrum a
// zoom or a full spectrum.

#include <functional>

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

} // namespace k7700
