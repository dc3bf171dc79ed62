#pragma once
// The settings of a measuring place: the sensors mounted at the point, how a
// measurement there is triggered and how run-ups are taken, the point's
// speed source, its bearings, the timing of multiplexed measurements, the
// shaft diameter, and two optional attachments: a further settings record
// (points with more than four channels keep them in a chain of records, four
// to a record) and the bump-test settings. Stored as one block inside the
// item block of a measuring place.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/sensor.h"
#include "core/base/sensorcalib.h"
#include "core/base/unitconv.h"
#include "model/param/param.h"
#include "model/param/speedsource.h"

namespace k7700
{

class BlockReader;
class Stream;

// The part of a bump test a route point carries (a point with one runs a
// bump test there), stored with the point: a 13-byte block of pretrigger,
// trigger level and the negative-averaging flag. The bump-test module adds
// its dialog rows and the copy from the page's settings.
struct BumpTestInRouteSettings {
    // A block of an older, shorter form without the flag reads it as false;
    // any flag byte other than 0 reads as true.
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 13; }
    bool operator==(const BumpTestInRouteSettings& other) const;
    bool operator!=(const BumpTestInRouteSettings& other) const { return !(*this == other); }
    // Negative averaging, pretrigger and trigger level of the bump-test
    // page's settings.
    template <class PageSettings> void FromSettings(const PageSettings& settings)
    {
        neg_averaging = settings.neg_averaging;
        pretrigger = settings.pretrigger;
        trigger_level = settings.trigger_level;
    }
    // The rows of its dialog: negative averaging only; pretrigger and trigger
    // level keep what the point stores.
    ParamList ToParamList();

    uint32_t size = 16; // record size, not stored
    bool neg_averaging = false;
    uint32_t pretrigger = 25;    // %
    uint32_t trigger_level = 25; // % of the largest trigger-setting peak
};

// Trigger and run-up settings of a point; configuration keys in the notes.
struct PointMeasSettings {
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 55; }
    // Every field but value_b and value_c.
    bool operator==(const PointMeasSettings& other) const;

    uint32_t trig_mode = 1;                  // "TrigMode"
    uint32_t trig = 0;                       // "trig"
    uint32_t pretrig = 0;                    // "pretrig"
    float threshold_level = 1.0f;            // "treshold_level"
    uint8_t threshold_channel = 0;           // "treshold_chanel"
    uint32_t runup_mode = 3;                 // "RunupMode"
    float runup_speed = 1.0f;                // "RunupSpeed"
    float runup_time = 1.0f;                 // "RunupTime"
    uint32_t value_b = 0;                    // stored, not compared
    float value_c = 1.0f;                    // stored, not compared
    bool use_ampl_tacho = false;             // "use ampl tacho"
    float ampl_tacho_hysteresis = 1.0f;      // "ampl tacho hysteresis"
    float runup_min_speed = 0.0f;            // "runup min speed [Hz]"
    float runup_max_speed = 3.402823466e38f; // "runup max speed [Hz]"
    bool neg_averaging = false;              // "neg averaging"
};

// A bearing's name, geometry and given defect-frequency factors.
struct BearingData {
    static constexpr size_t kNameLength = 63;
    // Bit 0 of `flags`: the given factors are used instead of the computed.
    static constexpr uint32_t kUseGivenFactors = 1;

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const;
    // number, name (exact), the eight reals (NaN-aware), flags.
    bool operator==(const BearingData& other) const;
    bool operator!=(const BearingData& other) const { return !(*this == other); }
    // At most kNameLength characters are kept.
    void SetName(const std::wstring& text);

    uint32_t number = 0;
    uint32_t flags = 0;
    std::wstring name; // at most kNameLength characters
    double balls = 1.0;
    double ball_diameter = 1.0;
    double pitch_diameter = 1.0;
    double contact_angle = 0.0; // degrees
    double ftf = 0.0;
    double bsf = 0.0;
    double bpfo = 0.0;
    double bpfi = 0.0;
};

// Where a point's bearing comes from (`source`).
enum BearingSource : uint8_t {
    BEARING_DATABASE = 0, // taken from the bearing database (by its name)
    BEARING_ENTERED = 1,  // its geometry typed in for the point
    BEARING_NONE = 2,
};

struct Bearing {
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const { return 6 + data.StoredSize(); }
    bool operator==(const Bearing& other) const;
    bool operator!=(const Bearing& other) const { return !(*this == other); }
    // Same source; for two database bearings also the same name, whatever
    // the geometry; any two of another equal source.
    bool SameBearing(const Bearing& other) const;

    // Source 1 (entered) with the typed geometry; the given factors, flags
    // and number 0.
    void SetEntered(double balls, double ballDiameter, double pitchDiameter, double contactAngle);
    // Source 0 (database) with a copy of the database entry when given with
    // a name; otherwise cleared.
    void SetFromDatabase(const BearingData* entry);
    void Clear();

    // The defect frequencies as multiples of the shaft rotation frequency:
    // the given factors when the data's flags say so, else computed from the
    // geometry (inner race, outer race, rolling element, cage).
    double GetBpfi() const;
    double GetBpfo() const;
    double GetBsf() const;
    double GetFtf() const;
    // The source, or BEARING_NONE when the geometry and the given factors
    // are all 0.
    uint8_t GetDefinedKind() const;

    uint8_t source = BEARING_NONE;
    uint8_t outer_rotates = 0; // 1: the outer race rotates
    BearingData data;
};

struct MeasPointSettings {
    static constexpr int kSlots = 4;
    // Longest chain a stored record may hold (channels / 4).
    static constexpr int kMaxChain = 64;

    MeasPointSettings();
    MeasPointSettings(const MeasPointSettings& other);
    MeasPointSettings& operator=(const MeasPointSettings& other);
    MeasPointSettings(MeasPointSettings&& other) noexcept = default;
    MeasPointSettings& operator=(MeasPointSettings&& other) noexcept = default;
    ~MeasPointSettings();
    void swap(MeasPointSettings& other) noexcept;

    static const MeasPointSettings& Default();

    // The counts are written as 4, 4 and 1 whatever they hold.
    bool Write(Stream& stream) const;
    bool Read(Stream& stream);
    uint32_t StoredSize() const;

    // Everything but the three counts and the fields of meas_settings that
    // it does not compare.
    bool operator==(const MeasPointSettings& other) const;
    bool operator!=(const MeasPointSettings& other) const { return !(*this == other); }

    // The record becomes the first element and each further one hangs below
    // the one before; an empty list changes nothing.
    void SetChain(const std::vector<MeasPointSettings>& list);
    // Channel c lies in the record c / 4 links down, slot c % 4; null when
    // the chain is shorter (or c is negative).
    Sensor* GetSensor(int channel);
    const Sensor* GetSensor(int channel) const;
    SensorType* GetSensorType(int channel);
    const SensorType* GetSensorType(int channel) const;
    // The record k links down (0 is this one), or null.
    MeasPointSettings* GetLink(int k);
    const MeasPointSettings* GetLink(int k) const;
    // Copies of the records of the chain, this one first.
    std::vector<MeasPointSettings> ToList() const;
    // The chain becomes exactly n records long (0 and 1 keep only this one).
    void EnsureChain(int n);

    uint32_t sensor_count = 4;
    Sensor sensors[kSlots];
    uint32_t sensor_type_count = 4;
    SensorType sensor_types[kSlots];
    uint32_t calib_count = 1;
    SensorCalib calib;
    PointMeasSettings meas_settings;
    uint8_t bearing_pairs[kSlots][2] = {};
    Bearing bearings[kSlots];
    double value_a = 0.0;
    uint32_t settling_prolongation = 0;             // "settling prolongation"
    std::unique_ptr<SpeedSourceParam> speed_source; // "speed source"
    bool save_stream_speed = true;                  // "save stream speed"
    uint8_t route_trig_mode = 0;                    // "route trig mode"
    uint32_t mpx_interval = 0;                      // seconds
    uint32_t mpx_wait_trig_timeout = 10;            // seconds
    ValueWithUnit diameter;                         // "diameter"
    uint32_t wait_trig_timeout = 0;                 // seconds
    std::unique_ptr<MeasPointSettings> nested;
    std::unique_ptr<BumpTestInRouteSettings> bump_test;

  private:
    bool ReadFields(BlockReader& reader);
};

} // namespace k7700
