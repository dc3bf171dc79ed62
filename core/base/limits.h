#pragma once
// Bounds and limit checks. The bound objects (StrongMin, WeakMin, StrongMax,
// WeakMax) test one value and answer the code of the broken bound. A
// LimitViolation records one problem found while validating stored
// settings; the generic checks here (and those of the instrument limits)
// either append such a record or repair the setting to its default, as the
// LimitCheckContext says. Checks never throw.
//
// NaN is never accepted: every bound test and every check here rejects it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace k7700
{

class Unit;

// A read-only view of a list of allowed values.
template <typename T> class LimitList
{
  public:
    constexpr LimitList() = default;
    constexpr LimitList(const T* first, size_t count) : data_(first), count_(count) {}
    LimitList(const std::vector<T>& values) : data_(values.data()), count_(values.size()) {}
    template <size_t N> constexpr LimitList(const T (&values)[N]) : data_(values), count_(N) {}

    // Exact comparison; false for an empty list.
    bool Contains(T value) const
    {
        for (size_t i = 0; i < count_; ++i)
            if (data_[i] == value)
                return true;
        return false;
    }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T operator[](size_t index) const { return data_[index]; }

  private:
    const T* data_ = nullptr;
    size_t count_ = 0;
};

// ------------------------------------------------------------------ bounds

// A reported bound. kind: 1 whole numbers, 2 orders and window times,
// 3 frequencies.
class LimitValue
{
  public:
    explicit LimitValue(int32_t limitKind) : kind(limitKind) {}
    virtual ~LimitValue() = default;

    int32_t kind;
};

// Made for unsigned short, int, unsigned int, float and double.
template <typename T> class LimitValueTempl : public LimitValue
{
  public:
    LimitValueTempl(int32_t limitKind, T bound) : LimitValue(limitKind), value(bound) {}

    T value;
};

// The bound made with shared ownership in one allocation.
template <typename T> std::shared_ptr<LimitValue> make_limit(int32_t kind, T bound)
{
    return std::make_shared<LimitValueTempl<T>>(kind, bound);
}

// Codes of the broken bound (0: accepted).
enum ExtremeCode : int32_t {
    EXTREME_OK = 0,
    EXTREME_GREATER = 1,          // must be greater than
    EXTREME_GREATER_OR_EQUAL = 2, // must be greater or equal to
    EXTREME_LESS = 3,             // must be less than
    EXTREME_LESS_OR_EQUAL = 4,    // must be less or equal to
};

template <typename T> class Extreme
{
  public:
    explicit Extreme(T limit) : bound(limit) {}
    virtual ~Extreme() = default;
    virtual int32_t Test(T value) const = 0;

    T bound;
};

// Each accepts only when its comparison holds, so NaN is always rejected.
template <typename T> class StrongMin : public Extreme<T>
{
  public:
    using Extreme<T>::Extreme;
    int32_t Test(T value) const override { return value > this->bound ? EXTREME_OK : EXTREME_GREATER; }
};

template <typename T> class WeakMin : public Extreme<T>
{
  public:
    using Extreme<T>::Extreme;
    int32_t Test(T value) const override
    {
        return value >= this->bound ? EXTREME_OK : EXTREME_GREATER_OR_EQUAL;
    }
};

template <typename T> class StrongMax : public Extreme<T>
{
  public:
    using Extreme<T>::Extreme;
    int32_t Test(T value) const override { return value < this->bound ? EXTREME_OK : EXTREME_LESS; }
};

template <typename T> class WeakMax : public Extreme<T>
{
  public:
    using Extreme<T>::Extreme;
    int32_t Test(T value) const override { return value <= this->bound ? EXTREME_OK : EXTREME_LESS_OR_EQUAL; }
};

using ConstraintList = std::vector<std::shared_ptr<Extreme<double>>>;

// Predefined constraint lists, each built fresh.
ConstraintList constraints_positive(); // StrongMin 0
ConstraintList constraints_angle();    // WeakMin -360, WeakMax 360
// StrongMin 0, StrongMax the maximum (kept in Hz) in the caller's unit; a
// maximum that does not convert stays as it is.
ConstraintList constraints_up_to_frequency(double maximumHz, const Unit& unit);
// StrongMin 0, StrongMax the maximum (kept in grams) in the caller's unit.
ConstraintList constraints_up_to_mass(double maximumGrams, const Unit& unit);
ConstraintList constraints_symmetric_thousand(); // WeakMin -1000, WeakMax 1000
ConstraintList constraints_zero_to_thousand();   // WeakMin 0, WeakMax 1000

// ------------------------------------------------------------- violations

enum LimitViolationCode : int32_t {
    VIOLATION_INVALID = 1,           // the value is not allowed
    VIOLATION_MUST_BE_GREATER = 2,   // greater than the limit
    VIOLATION_MUST_BE_LESS = 3,      // less than the limit
    VIOLATION_ABOVE_MAXIMUM = 4,     // limit: the maximum
    VIOLATION_BELOW_MINIMUM = 5,     // limit: the minimum
    VIOLATION_NOT_LESS_THAN = 6,     // param must be less than param2
    VIOLATION_SAME_CHANNELS = 7,     // param and param2 are the same channel
    VIOLATION_NOT_POSITIVE = 8,      // must be greater than 0
    VIOLATION_NEGATIVE = 9,          // must not be negative
    VIOLATION_NOT_ALLOWED = 10,      // the value is not allowed (no text)
    VIOLATION_LESS_THAN = 11,        // param must not be less than param2
    VIOLATION_LINES_FOR_ORDERS = 12, // param2 (lines) at least 4 x param (orders)
};

struct LimitViolation {
    LimitViolation(int32_t violation, int32_t parameter) : code(violation), param(parameter) {}
    LimitViolation(int32_t violation, int32_t parameter, int32_t parameter2)
        : code(violation), param(parameter), param2(parameter2)
    {
    }
    LimitViolation(int32_t violation, int32_t parameter, std::shared_ptr<LimitValue> bound)
        : code(violation), param(parameter), limit(std::move(bound))
    {
    }

    void Assign(int32_t violation, int32_t parameter) { Assign(violation, parameter, 0, nullptr); }
    void Assign(int32_t violation, int32_t parameter, int32_t parameter2)
    {
        Assign(violation, parameter, parameter2, nullptr);
    }
    void Assign(int32_t violation, int32_t parameter, std::shared_ptr<LimitValue> bound)
    {
        Assign(violation, parameter, 0, std::move(bound));
    }

    int32_t code;
    int32_t param;
    int32_t param2 = 0;
    std::shared_ptr<LimitValue> limit;

  private:
    void Assign(int32_t violation, int32_t parameter, int32_t parameter2, std::shared_ptr<LimitValue> bound)
    {
        code = violation;
        param = parameter;
        param2 = parameter2;
        limit = std::move(bound);
    }
};

// What a check does with a problem: append it to `violations` (when given)
// or, with `repair`, give the setting its default and pass.
struct LimitCheckContext {
    LimitCheckContext(std::vector<LimitViolation>* violationList, bool repairSettings, uint32_t units,
                      const std::vector<const Unit*>& sensors, bool current)
        : violations(violationList), repair(repairSettings), unitSystem(units), sensorUnits(sensors),
          currentInput(current)
    {
    }

    std::vector<LimitViolation>* violations;
    bool repair;
    uint32_t unitSystem;                  // 1 imperial, anything else metric
    std::vector<const Unit*> sensorUnits; // units of the sensors feeding the channels
    bool currentInput;                    // DC channels carry a current signal

    // The reporting rule of every check: repair, or record the violation.
    // Answers the check's result.
    template <typename T> bool Fail(T* setting, const T* defaultValue, LimitViolation violation)
    {
        if (repair) {
            if (defaultValue != nullptr)
                *setting = *defaultValue;
            return true;
        }
        Report(std::move(violation));
        return false;
    }
    void Report(LimitViolation violation)
    {
        if (violations != nullptr)
            violations->push_back(std::move(violation));
    }
};

// ---------------------------------------------------------- generic checks
// Each takes a parameter code, the setting (null passes), its default and
// the context; true when the setting passes or was repaired.

// value > 0, else code 8. Repaired only with a default that is itself > 0.
bool check_positive(int32_t code, float* value, const float* defaultValue, LimitCheckContext& context);
// Below the minimum: code 5 with the minimum; above the maximum: code 4 with
// the maximum (a null bound is no bound). NaN is reported as below the
// minimum, else above the maximum, else as code 1.
template <typename T>
bool check_range(int32_t code, T* value, const T* defaultValue, LimitCheckContext& context, const T* minimum,
                 const T* maximum, int32_t kind);
// Exactly one of the entries, else code 1.
bool check_in_list(int32_t code, float* value, const float* defaultValue, LimitCheckContext& context,
                   const LimitList<float>& list);
// A range with exceptions: a list entry passes even outside the range.
// `list` may be null. NaN never passes.
bool check_range_or_list(int32_t code, float* value, const float* defaultValue, LimitCheckContext& context,
                         const float* minimum, const float* maximum, const LimitList<float>* list,
                         int32_t kind);
// second == 0 (or a null setting) passes; else second must be above first,
// code 6 with param = code, param2 = code2. Repairing sets both defaults.
bool check_less(int32_t code, int32_t code2, float* first, float* second, LimitCheckContext& context,
                const float* firstDefault, const float* secondDefault);

// Both start at the first value; count >= 1.
void min_max(const double* values, size_t count, double& minimum, double& maximum);

extern template bool check_range<uint16_t>(int32_t, uint16_t*, const uint16_t*, LimitCheckContext&,
                                           const uint16_t*, const uint16_t*, int32_t);
extern template bool check_range<int32_t>(int32_t, int32_t*, const int32_t*, LimitCheckContext&,
                                          const int32_t*, const int32_t*, int32_t);
extern template bool check_range<uint32_t>(int32_t, uint32_t*, const uint32_t*, LimitCheckContext&,
                                           const uint32_t*, const uint32_t*, int32_t);
extern template bool check_range<float>(int32_t, float*, const float*, LimitCheckContext&, const float*,
                                        const float*, int32_t);
extern template bool check_range<double>(int32_t, double*, const double*, LimitCheckContext&, const double*,
                                         const double*, int32_t);

} // namespace k7700
