#pragma once
// Small counting and marker parameters: the cursor lines of the harmonic,
// sideband and periodic cursors, the hits of a bump test, the use of the
// peaks list and the bands per interval of a density measurement.

#include <cstdint>

#include "core/base/paramenumtypes.h"
#include "model/param/paramnumeric.h"

namespace k7700
{

// 1 to 1000 lines, typed in.
class ParamDstCursorLines : public ParamDstUInt32Common
{
  public:
    using ParamDstUInt32Common::ParamDstUInt32Common;
    uint32_t GetDefault() const override { return 8; }
    VariableList GetAllowedValues() const override;
    void CheckTyped(const uint32_t& value) const override;
};

class ParamDstHarmonicLines : public ParamDstCursorLines
{
  public:
    using ParamDstCursorLines::ParamDstCursorLines;
    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override { return out = L"harmonic lines"; }
};

class ParamDstSidebandLines : public ParamDstCursorLines
{
  public:
    using ParamDstCursorLines::ParamDstCursorLines;
    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override { return out = L"sideband lines"; }
};

class ParamDstPeriodicLines : public ParamDstCursorLines
{
  public:
    using ParamDstCursorLines::ParamDstCursorLines;
    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override { return out = L"periodic lines"; }
};

// 0 counts as one hit.
class ParamDstHits : public ParamDstUInt32Common
{
  public:
    using ParamDstUInt32Common::ParamDstUInt32Common;
    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override { return out = L"hits"; }
    uint32_t GetDefault() const override { return 4; }
    VariableList GetAllowedValues() const override; // typed in
    CString& ValueToText(CString& out, const uint32_t& value) const override;
    // Below 1000.
    void CheckTyped(const uint32_t& value) const override;
};

class ParamDstUsePeaksList : public ParamDstBoolOnOff
{
  public:
    using ParamDstBoolOnOff::ParamDstBoolOnOff;
    CString& GetName(CString& out) const override;
    CString& GetNameEx(CString& out) const override { return out = L"use peak list"; }
    bool GetDefault() const override { return false; }
};

// Named after the interval kind kept in the owner's record, read each time.
class ParamDstBandsPerInterval : public ParamDstUInt32Common
{
  public:
    ParamDstBandsPerInterval(uint32_t* destination, const DensityInterval* intervalKind)
        : ParamDstUInt32Common(destination), interval(intervalKind)
    {
    }

    CString& GetName(CString& out) const override;
    uint32_t GetDefault() const override { return 5; }
    VariableList GetAllowedValues() const override; // typed in
    // 1 to 1000.
    void CheckTyped(const uint32_t& value) const override;

  protected:
    const DensityInterval* interval;
};

} // namespace k7700
