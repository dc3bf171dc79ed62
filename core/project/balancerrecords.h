#pragma once
// The stored records of a balancer project: the settings of the rotor and
// the job (BalancerRecord) and one record per measured run (BalancerRun),
// each a versioned block. What the values mean for the balancing belongs to
// the balancing module.

#include <complex>
#include <cstdint>
#include <vector>

#include "core/base/units.h"
#include "platform/sys/wintime.h"

namespace k7700
{

class Stream;

struct BalancerRecord {
    static constexpr uint32_t kStoredSize = 316;

    explicit BalancerRecord(void* owner = nullptr);
    static const BalancerRecord& Default();

    // Metric (mm/s, g, kg, mm, g·m) or imperial (ips, oz, lb, in, oz·m);
    // the speed is RPM in both.
    void SetUnits(bool imperial);
    // Every unit but the speed unit becomes no unit.
    void ClearUnits();

    // Starts from the default, keeping the owner. A value_k5 of 0 or 1
    // (also one an older, shorter block lacks) is replaced by flag_k3, which
    // becomes 1.
    bool Read(Stream& stream);
    // `time` takes the current local time first.
    bool Write(Stream& stream);
    static constexpr uint32_t StoredSize() { return kStoredSize; }

    // Every stored field (reals NaN-aware); not the owner.
    bool operator==(const BalancerRecord& other) const;
    bool operator!=(const BalancerRecord& other) const { return !(*this == other); }

    uint32_t rotor_kind = 4;
    uint32_t value_k1 = 2;
    uint32_t value_k2 = 0;
    uint32_t value_k3 = 1;
    uint32_t value_k4 = 0;
    uint8_t flag_k1 = 0;
    double real_k1 = 0.0;
    uint8_t flag_k2 = 0;
    uint8_t flag_k3 = 1;
    Unit vibration_unit = units::mm_s;
    Unit speed_unit = units::RPM;
    Unit weight_unit = units::gram;
    double real_k2 = 0.0;
    double real_k3 = 0.0;
    uint8_t flag_k4 = 0;
    double real_k4 = 0.0;
    uint8_t flag_k5 = 0;
    sys::FILETIME time{};
    uint8_t flag_k6 = 0;
    double real_k5 = 0.0;
    Unit rotor_mass_unit = units::kg;
    Unit radius_unit = units::mm;
    uint8_t flag_k7 = 0; // a stored value above 1 reads as 1
    double real_k6 = 0.0;
    Unit unbalance_unit{UNIT_GRAM_METER, kNoPrefix};
    uint8_t flag_k8 = 0; // a stored value above 1 reads as 1
    uint32_t value_k5 = 1;
    uint32_t value_k6 = 0;
    uint32_t value_k7 = 3;
    void* owner = nullptr; // the balancer project; not stored, not compared
};

struct BalancerRun {
    static constexpr uint32_t kFixedSize = 275; // and 8 per real of `values`

    BalancerRun();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const;

    // Every stored field; not the run-time lists.
    bool operator==(const BalancerRun& other) const;
    bool operator!=(const BalancerRun& other) const { return !(*this == other); }

    // The results and states go back to "not measured"; `values` only with
    // clearValuesList, the run-time lists only with clearLists.
    void ClearValues(bool clearLists, bool clearValuesList);
    void ClearResult();
    void SetCorrection(double a, double b);
    void ResetCorrection();
    std::pair<double, double> GetCorrection() const { return {corr_a, corr_b}; }
    // A pending state joins `state` and clears the result.
    void CommitState();
    // The sum of the unit phasors of `values` (angles in degrees), converted
    // from weight_unit into `target` (factor and offset; unconverted when the
    // units do not convert).
    std::complex<double> PhasorSum(const Unit& target) const;

    uint8_t state = 0;
    uint8_t pending_state = 0;
    bool flag_r1 = false;
    sys::FILETIME time{};
    uint32_t value_r1 = 0;
    uint32_t value_r2 = 0;
    uint32_t value_r3 = 3;
    uint8_t flag_r2 = 0;
    uint8_t flag_r3 = 0;
    Unit vibration_unit = units::mm_s;
    Unit speed_unit = units::RPM;
    Unit weight_unit = units::gram;
    double reals[7]; // real_r1 to real_r7, no value each
    double corr_a;
    double corr_b;
    Unit corr_unit = units::mm_s;
    uint32_t corr_kind = 3;
    double result_a;
    double result_b;
    uint8_t flag_r4 = 0;
    uint8_t flag_r5 = 0;
    std::vector<double> values;
    // The run's working data: not stored, not compared.
    std::vector<double> work_lists[5];
    double work_value = 0.0;
};

// A one-byte flag stored as a 5-byte block.
struct BalancerFlag {
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint8_t value = 0;
};

} // namespace k7700
