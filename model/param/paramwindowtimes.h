#pragma once
// The shift and the length of a transient or exponential window, in
// milliseconds: the two rows shown under the window parameter. Their bounds
// come from the duration of one record (seconds), when one is known.

#include <functional>

#include "model/param/paramnumeric.h"

namespace k7700
{

// The duration of one record in seconds; may be empty.
using RecordTimeSource = std::function<double()>;

class ParamDstShift : public ParamDstSFloatTempl<float>
{
  public:
    ParamDstShift(float* destination, const DisplayPrecision& displayPrecision,
                  RecordTimeSource recordTimeSource);

    CString& GetName(CString& out) const override;  // "Shift [ms]"
    VariableList GetAllowedValues() const override; // typed in
    float GetDefault() const override { return 0.0f; }
    // With a record time T (ms): -T < v < T.
    void CheckTyped(const float& value) const override;

  protected:
    RecordTimeSource recordTime;
};

class ParamDstLength : public ParamDstUFloatTempl<float>
{
  public:
    ParamDstLength(float* destination, const DisplayPrecision& displayPrecision,
                   RecordTimeSource recordTimeSource);

    CString& GetName(CString& out) const override;  // "Length [ms]"
    VariableList GetAllowedValues() const override; // typed in
    // A tenth of the record (ms), or 10 without a record time.
    float GetDefault() const override;
    // With a record time T (ms): 0 < v < T.
    void CheckTyped(const float& value) const override;

  protected:
    RecordTimeSource recordTime;
};

} // namespace k7700
