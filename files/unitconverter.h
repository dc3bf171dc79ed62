#pragma once
// The linear conversion of values from one unit into another of the same
// quantity, with the error that reports two units that cannot be converted.

#include "core/base/units.h"
#include "platform/sys/cstring.h"

class UnitConverter
{
  public:
    // Factor and offset from source to target. Units that cannot be
    // converted give the identity when lenient; otherwise the constructor
    // throws utils::UtilsError naming both units.
    UnitConverter(const k7700::Unit& source, const k7700::Unit& target, bool lenient);
    // Only a factor and an offset; the units stay empty.
    UnitConverter(double factor, double offset);

    double Convert(double x) const { return factor_ * x + offset_; }
    double ConvertBack(double x) const { return (x - offset_) / factor_; }
    bool IsIdentity() const { return factor_ == 1.0 && offset_ == 0.0; }
    double GetFactor() const { return factor_; }
    double GetOffset() const { return offset_; }
    // The target unit's display text ("-" for none), made on first request.
    const CString& TargetText();

  private:
    double factor_ = 1.0;
    double offset_ = 0.0;
    k7700::Unit source_;
    k7700::Unit target_;
    CString targetText_;
    bool hasTargetText_ = false;
};
