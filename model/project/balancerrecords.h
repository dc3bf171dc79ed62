#pragma once
// The stored records of a balancer project: the settings of the rotor and
// the job (BalancerRecord), one entry per run and plane (BalancerRunEntry)
// and one per plane (BalancerPlaneEntry), each a versioned block. What the values mean for the balancing
// belongs to the balancing module.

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

    // Starts from the default, keeping the owner. An averages count of 0 or
    // 1 (also one an older, shorter block lacks) is replaced by the legacy
    // averages byte, which becomes 1. A rotation above 2 and a look above 1
    // read as 0.
    bool Read(Stream& stream);
    // `time` takes the current local time and `legacy_averages` the averages
    // (255 above 255) first; a rotation from 3 up and a look from 2 up are
    // written as 0.
    bool Write(Stream& stream);
    static constexpr uint32_t StoredSize() { return kStoredSize; }

    // 1 for the rotor kinds 0, 1 and 4, else 2.
    int GetPlaneCount() const;
    // Sliding blocks keep the trial weight of plane 1 on the rotor during
    // the trial run of plane 2.
    bool TrialStaysForPlane2() const;
    // The detection of displayed values: the stored one, else the owner's
    // default, else RMS.
    uint32_t EffectiveDetection() const;

    // Every stored field (reals NaN-aware); not the owner.
    bool operator==(const BalancerRecord& other) const;
    bool operator!=(const BalancerRecord& other) const { return !(*this == other); }

    enum CorrectionWeights : uint8_t { kAdd = 0, kRemove = 1, kSlidingBlocks = 2 };

    int32_t rotor_kind = 4;
    uint32_t rotation = 2;  // 0 CW, 1 CCW, 2 undefined
    uint32_t look = 0;      // 0 from the right, 1 from the left
    uint32_t meas_mode = 1; // 1 single, 0 online meter
    uint32_t detection = 0; // 1 peak, 2 peak-peak, 3 RMS, 0 the owner's default
    uint8_t resolution = 0;
    double balancing_speed = 0.0; // Hz; 0 none
    uint8_t components1 = 0;      // fixed positions of plane 1; up to 2 not used
    uint8_t legacy_averages = 1;
    Unit amplitude_unit = units::mm_s;
    Unit speed_unit = units::RPM;
    Unit mass_unit = units::gram;
    double rotor_mass = 0.0;         // kg
    double correction_radius1 = 0.0; // mm
    uint8_t keep_trial_weight = 0;   // bit 0 plane 1, bit 1 plane 2
    double quality_grade = 0.0;      // mm/s; 0 none
    uint8_t correction_weights = kAdd;
    sys::FILETIME time{};
    uint8_t components2 = 0;         // 0 as plane 1, 1 not used, else positions
    double correction_radius2 = 0.0; // mm; 0 as plane 1
    Unit rotor_mass_unit = units::kg;
    Unit radius_unit = units::mm;
    uint8_t angles_against_rotation = 0; // a stored value above 1 reads as 1
    double operating_speed = 0.0;        // Hz; no value or <= 0: the balancing speed
    Unit unbalance_unit{UNIT_GRAM_METER, kNoPrefix};
    uint8_t keep_trial_temporarily = 0; // a stored value above 1 reads as 1
    uint32_t averages = 1;
    uint32_t sampling = 0;
    int32_t sliding_blocks_number = 3;
    // The default detection of the instrument (an int), or null; not stored,
    // not compared.
    void* owner = nullptr;
};

// The trend of a running reading of one run and plane, kept with its entry
// and filled by the balancing data object; not stored, not compared.
struct BalancerRunTrend {
    std::vector<double> amplitudes;
    std::vector<double> phases;
    std::vector<double> speeds;
    Unit unit;
    std::vector<double> converted_amplitudes;
    std::vector<double> converted_phases;
    double maximum = 0.0;

    void Clear() { *this = BalancerRunTrend(); }
};

// One run's data for one plane.
struct BalancerRunEntry {
    static constexpr uint32_t kFixedSize = 275; // and 8 per block angle

    BalancerRunEntry();
    static const BalancerRunEntry& Default();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const;

    // Every stored field; not the trend.
    bool operator==(const BalancerRunEntry& other) const;
    bool operator!=(const BalancerRunEntry& other) const { return !(*this == other); }

    // Back to "not measured": flags, readings, dynamic factor, correction and
    // split choices; the block angles only with clearBlocks, the trend only
    // with clearTrend. Whether the values were entered, and the dynamic
    // factor's unit and detection, stay.
    void Reset(bool clearTrend, bool clearBlocks);
    // The correction weight and the split choices.
    void ClearCorrection();
    // The dynamic factor, in mm/s RMS per kilogram.
    void SetDynamicFactor(double amplitude, double phase);
    void ResetDynamicFactor();
    std::pair<double, double> GetDynamicFactor() const { return {df_amplitude, df_phase}; }
    // Warnings become errors, and the correction weight and split choices
    // they rest on are cleared.
    void RejectWarnings();
    // The sum of the unit phasors of the block angles (degrees), each block
    // one weight_unit, converted into `target` (factor and offset;
    // unconverted when the units do not convert).
    std::complex<double> BlockSum(const Unit& target) const;

    uint8_t errors = 0;
    uint8_t warnings = 0;
    bool entered = false;
    sys::FILETIME time{};
    uint32_t later_correction = 0;
    uint32_t run_kind = 0;
    uint32_t reading_detection = 3;
    uint8_t plane_index = 0;
    uint8_t point = 0;
    Unit reading_amplitude_unit = units::mm_s;
    Unit reading_speed_unit = units::RPM;
    Unit weight_unit = units::gram;
    double amplitude;
    double phase;            // degrees
    double speed;            // in reading_speed_unit
    double correction_mass;  // weight_unit; in run 0 the trial weight
    double correction_angle; // degrees
    double reserved1;
    double reserved2;
    double df_amplitude; // per kilogram
    double df_phase;
    Unit df_unit = units::mm_s;
    uint32_t df_detection = 3;
    double split_angle1;
    double split_angle2;
    uint8_t split_component1 = 0; // 0-based; equal values: not chosen
    uint8_t split_component2 = 0;
    std::vector<double> block_angles;
    BalancerRunTrend trend;
};

// A plane's entry: a word kept for the caller and the measuring point of the
// plane; stored as a 5-byte block holding the point.
struct BalancerPlaneEntry {
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t word = 0; // not stored
    uint8_t point = 0;
};

} // namespace k7700
