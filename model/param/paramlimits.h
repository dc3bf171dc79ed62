#pragma once
// Positive factors and limits, and identifiers the user types: the
// multipliers, the warning and danger levels, the reference for 100 %, and
// the machine, machine-part and source identifiers.

#include <cstdint>

#include "model/param/paramnumeric.h"

namespace k7700
{

// A positive value, typed in; 1.0 by default.
template <class T> class ParamDstPositive : public ParamDstUFloatTempl<T>
{
  public:
    using ParamDstUFloatTempl<T>::ParamDstUFloatTempl;
    T GetDefault() const override { return T(1); }
    VariableList GetAllowedValues() const override;
    // Not greater than 0 is refused.
    void CheckTyped(const T& value) const override;
};

extern template class ParamDstPositive<float>;
extern template class ParamDstPositive<double>;

class ParamDstMultiplier : public ParamDstPositive<float>
{
  public:
    using ParamDstPositive<float>::ParamDstPositive;
    CString& GetName(CString& out) const override;
};

class ParamDstAccLimitsMultiplier : public ParamDstMultiplier
{
  public:
    using ParamDstMultiplier::ParamDstMultiplier;
    CString& GetName(CString& out) const override;
};

class ParamDstVelLimitsMultiplier : public ParamDstMultiplier
{
  public:
    using ParamDstMultiplier::ParamDstMultiplier;
    CString& GetName(CString& out) const override;
};

class ParamDstMultiplier64 : public ParamDstPositive<double>
{
  public:
    using ParamDstPositive<double>::ParamDstPositive;
    CString& GetName(CString& out) const override;
};

class ParamDstWarning : public ParamDstPositive<double>
{
  public:
    using ParamDstPositive<double>::ParamDstPositive;
    CString& GetName(CString& out) const override;
};

class ParamDstDanger : public ParamDstPositive<double>
{
  public:
    using ParamDstPositive<double>::ParamDstPositive;
    CString& GetName(CString& out) const override;
};

class ParamDstRef100 : public ParamDstPositive<double>
{
  public:
    using ParamDstPositive<double>::ParamDstPositive;
    CString& GetName(CString& out) const override;
};

// Any number, typed in; 0 is offered first unless OffersZero says no.
class ParamDstIdentifier : public ParamDstUInt32Common
{
  public:
    using ParamDstUInt32Common::ParamDstUInt32Common;
    VariableList GetAllowedValues() const override;
    void CheckTyped(const uint32_t&) const override {}

  protected:
    virtual bool OffersZero() const { return true; }
};

class ParamDstMachineId : public ParamDstIdentifier
{
  public:
    using ParamDstIdentifier::ParamDstIdentifier;
    CString& GetName(CString& out) const override;
    uint32_t GetDefault() const override { return 0; }
};

class ParamDstMachinePartId : public ParamDstIdentifier
{
  public:
    using ParamDstIdentifier::ParamDstIdentifier;
    CString& GetName(CString& out) const override;
    uint32_t GetDefault() const override { return 0; }
};

// All bits set: no source.
class ParamDstSourceId : public ParamDstIdentifier
{
  public:
    using ParamDstIdentifier::ParamDstIdentifier;
    CString& GetName(CString& out) const override;
    uint32_t GetDefault() const override { return 4294967295u; }

  protected:
    bool OffersZero() const override { return false; }
};

} // namespace k7700
