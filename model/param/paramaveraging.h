#pragma once
// How the results of a measurement are averaged: the number of averages, the
// negative averaging switch (one spectrum subtracted from another) and the
// overlap of consecutive blocks in percent.

#include <cstdint>
#include <functional>
#include <memory>

#include "model/param/paramnumeric.h"
#include "model/param/paramtrigger.h"

namespace k7700
{

struct NumAvgOptions {
    // The total time in seconds the measurement needs; may be empty.
    std::function<double()> totalTime;
    // False: a count of 0 or 1 reads "off".
    bool alwaysNumeric = false;
};

class ParamDstNumAvg : public ParamDstUInt32Common
{
  public:
    // `trigger` (may be null): while it is offered and on, the number of
    // triggers takes the place of averaging and this row is hidden.
    ParamDstNumAvg(uint32_t* destination, const NumAvgOptions& options,
                   std::shared_ptr<ParamDstTrigControl> trigger);

    bool IsVisible() const override;
    CString& GetName(CString& out) const override;
    uint32_t GetDefault() const override { return 1; }
    CString& GetInfoText(CString& out) const override;
    VariableList GetAllowedValues() const override;
    CString& ValueToText(CString& out, const uint32_t& value) const override;
    // The number, for the settings store.
    CString& GetValueTextEx(CString& out) const override;
    // Below 10000000.
    void CheckTyped(const uint32_t& value) const override;

  protected:
    std::function<double()> totalTime;
    bool alwaysNumeric;
    std::shared_ptr<ParamDstTrigControl> trigger;
};

class ParamDstNegAveraging : public ParamDstBoolYesNo
{
  public:
    using ParamDstBoolYesNo::ParamDstBoolYesNo;
    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override { return out = L"neg averaging"; }
    bool GetDefault() const override { return false; }
};

// Percent; one of 0, 25, 50 and 75. A measurement without overlap shows 0 %
// whatever is stored.
class ParamDstOverlap : public ParamDstTemplate<uint8_t>
{
  public:
    ParamDstOverlap(uint8_t* destination, bool editableFlag)
        : ParamDstTemplate<uint8_t>(destination), editable(editableFlag)
    {
    }

    bool IsEditable() const override { return editable; }
    CString& GetName(CString& out) const override;
    uint8_t GetDefault() const override { return 0; }
    VariableList GetAllowedValues() const override;
    CString& ValueToText(CString& out, const uint8_t& value) const override;
    uint8_t TextToValue(const CString& text) const override;
    void CheckTyped(const uint8_t& value) const override;
    // The number alone, for the settings store.
    CString& GetValueTextEx(CString& out) const override;

  protected:
    bool editable;
};

} // namespace k7700
