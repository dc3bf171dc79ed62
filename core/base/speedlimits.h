#pragma once
// The speed-dependent vibration limits of a machine (curve set 0: overall
// velocity in mm/s) and of its bearings (curve set 1: acceleration in g),
// the one-byte severities of the Merol result record against them, and the
// split of the harmonic energies of a spectrum into the four fault
// components (unbalance, misalignment, looseness, other). Free functions
// without state.
//
// The Merol result record is packed; the functions here read and write the
// fields of its first 70 bytes at the offsets below, through aligned copies.

#include <cstddef>
#include <cstdint>

namespace k7700
{

// Offsets of the fields of the Merol result record.
struct MerolField {
    static constexpr size_t kBearingValue = 0;       // double, acceleration
    static constexpr size_t kMachineValue = 8;       // double, overall velocity
    static constexpr size_t kMachineSeverity = 16;   // byte
    static constexpr size_t kBearingSeverity = 17;   // byte
    static constexpr size_t kUnbalanceSeverity = 18; // byte
    static constexpr size_t kLoosenessSeverity = 19; // byte (not in the order of the values)
    static constexpr size_t kMisalignSeverity = 20;  // byte
    static constexpr size_t kOtherSeverity = 21;     // byte
    static constexpr size_t kMachineLimit = 22;      // double, curve set 0
    static constexpr size_t kBearingLimit = 30;      // double, curve set 1
    static constexpr size_t kUnbalanceValue = 38;    // double
    static constexpr size_t kMisalignValue = 46;     // double
    static constexpr size_t kLoosenessValue = 54;    // double
    static constexpr size_t kOtherValue = 62;        // double
    static constexpr size_t kEnd = 70;               // the record holds at least this many bytes
};

// The limit of curve set `curveSet` (0 or 1; any other value uses set 1) at
// `speedPerMinute`, times `multiplier`. A speed beyond the last bound, or not
// a number, uses the last row.
double speed_class_limit(double speedPerMinute, int curveSet, double multiplier);

// Stores both limits for the speed, then the six severities.
void set_speed_limits(uint8_t* record, double speedPerMinute, double machineMultiplier,
                      double bearingMultiplier);
// Stores both limits only.
void set_speed_limits_only(uint8_t* record, double speedPerMinute, double machineMultiplier,
                           double bearingMultiplier);
// Recomputes the six severities from the stored values and limits: each
// value against three times its limit, full scale 255.
void update_severities(uint8_t* record);

// The energies of unbalance, misalignment, looseness and other from the
// energies at once the speed (e1), twice the speed (e2), three to seven
// times the speed together (e3) and of the whole spectrum (total).
void split_components(double e1, double e2, double e3, double total, double& unbalance, double& misalignment,
                      double& looseness, double& other);
// The square roots of the split energies, each at most the record's machine
// value, stored as the four component values.
void store_components(double e1, double e2, double e3, double total, uint8_t* record);
// The four component values as percentages of their sum; the last is 100
// less the first three, at least 0.
void component_shares(const uint8_t* record, double& unbalance, double& misalignment, double& looseness,
                      double& other);

// min(255, x / y x 255); 0 for a ratio that is negative or not a number.
uint8_t severity_byte(double x, double y);
double byte_to_percent(uint8_t byte);
// min(255, p / 100 x 255); 0 for the no-value mark (infinity included), a
// negative percentage or one that is not a number.
uint8_t percent_to_byte(double percent);

} // namespace k7700
