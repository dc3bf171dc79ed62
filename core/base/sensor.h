#pragma once
// What is connected to a measuring channel: the AC sensor record (a
// transducer with a sensitivity in mV per unit, or a channel of a source
// device), the DC-sensor record, the tacho-input record, and the entries of
// the sensor library that the user keeps in a JSON file. The three channel
// records are plain fixed-size records stored as versioned blocks.
//
// Names are 8-bit texts (UTF-8 in the JSON forms) with room for 128 bytes
// and a terminating zero. The descriptions shown to the user, which need the
// language texts, are in text/sensortexts.h.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/units.h"

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

class Stream;
struct SensorEntry;

constexpr uint32_t kSensorNameCapacity = 128;

// Source-device channels: 0, 1, 2 the axes Z, Y, X; 3 pressure, 4 magnetic
// flux density, 5 frequency.
constexpr int32_t kSourceTypeOwn = 0;
constexpr int32_t kSourceTypeDevice = 1; // shown as "wired"

struct Sensor {
    Sensor() = default;
    Sensor(bool icpOn, float sensitivityMv, const Unit& sensorUnit);

    // The static defaults: icp on, 100 mV/g; and a pressure sensor,
    // 200 mV/Pa without ICP.
    static const Sensor& Default();
    static const Sensor& DefaultPressure();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const;

    // Every field but `extra` and `applied`.
    bool operator==(const Sensor& other) const;
    bool operator!=(const Sensor& other) const { return !(*this == other); }
    // Whether `candidate` can stand for this sensor.
    bool IsSimilar(const Sensor& candidate) const;
    bool IsSame(const Sensor& other) const;
    bool SameName(const Sensor& other) const;
    // Copies the whole record; a copied sourceSn of 0 keeps the present one.
    void AssignKeepSource(const Sensor& other);

    // The values as the channel uses them: the derived ones for a channel of
    // a source device.
    float GetSensitivity() const;
    Unit GetUnit() const;
    float GetRange() const;
    // The mounting angle in degrees (the float after the sensitivity):
    // FLT_MAX when it is not set and for a channel of a source device.
    float GetAngle() const { return GetRange(); }
    uint8_t GetOption() const;
    bool GetIcp() const;
    int32_t GetKind() const { return sourceType; }
    int32_t GetSourceChannel() const { return IsDerived() ? sourceChannel : -1; }
    std::pair<bool, int32_t> GetDerivedInfo() const { return {IsDerived(), sourceSn}; }
    bool UsesOwnUnit() const { return sourceType != kSourceTypeDevice; }
    bool IsDerived() const { return sourceType == kSourceTypeDevice; }
    bool IsOwn() const { return sourceType == kSourceTypeOwn; }
    // Fills the derived values of a source channel into the record.
    void ApplySource();

    void FromEntry(const SensorEntry& entry);
    void FromJson(const Json::Value& value);
    void ToJson(Json::Value& value) const;

    uint32_t size = 212;
    uint32_t extra = 0; // kept and stored; not compared, not in JSON
    bool icp = true;
    float sensitivity = 100.0f; // mV per unit
    // The mounting angle of the sensor in degrees (FLT_MAX: not set).
    float angle = 3.402823466e38f;
    Unit unit{UNIT_G, kNoPrefix};
    uint8_t option = 255; // channel 0..3 of the paired DC sensor; 255 none
    char name[kSensorNameCapacity + 1] = {};
    int32_t sensorKind = 0;
    int32_t sourceType = kSourceTypeOwn; // other values are kept as they are
    int32_t sourceSn = 0;
    int32_t sourceChannel = 0;
    float sourceSensitivity = 1.0f; // correction of the source channel
    bool applied = false;           // in memory only: ApplySource has run
};

// A DC transducer.
struct SensorType {
    static const SensorType& Default();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const;

    bool operator==(const SensorType& other) const;
    bool operator!=(const SensorType& other) const { return !(*this == other); }
    bool IsSimilar(const SensorType& candidate) const;
    bool IsSame(const SensorType& other) const;
    bool SameName(const SensorType& other) const;

    void FromEntry(const SensorEntry& entry);

    // The mounting angle in degrees; FLT_MAX when it is not set.
    float GetAngle() const { return angle; }

    uint32_t size = 184;
    float sensitivity = 1.0f;      // mV (mA when the DC inputs measure current) per unit
    float offset = 0.0f;           // mV (or mA)
    float angle = 3.402823466e38f; // the mounting angle (degrees)
    Unit unit{UNIT_VOLT, 5};       // mV
    char name[kSensorNameCapacity + 1] = {};
    int32_t typeKind = 0;
};

// A speed (tacho) input.
struct SensorTacho {
    static const SensorTacho& Default();

    // A block of an older version that stored only the integer pulse count
    // reads that count as ppr.
    bool Read(Stream& stream);
    // pprLegacy is set to 1 first: the integer pulse count is only read from
    // older blocks, never written.
    bool Write(Stream& stream);
    static constexpr uint32_t StoredSize() { return 40; }

    // The doubles NaN-aware; pprLegacy is not compared.
    bool operator==(const SensorTacho& other) const;
    bool operator!=(const SensorTacho& other) const { return !(*this == other); }

    void FromJson(const Json::Value& value);
    void ToJson(Json::Value& value) const;

    uint32_t size = 48;
    float trigThreshold = 1.0f;
    int32_t pprLegacy = 1;
    double ppr = 1.0; // pulses per revolution
    double minSpeedHz = 0.5;
    int32_t trigEdge = 0;
    double speedCoef = 1.0;
};

// One entry of the sensor library (never stored in binary form).
struct SensorEntry {
    static SensorEntry FromSensor(const Sensor& sensor);
    // The source fields keep their values.
    void FromSensorType(const SensorType& sensorType);

    bool operator==(const SensorEntry& other) const;
    bool operator!=(const SensorEntry& other) const { return !(*this == other); }

    void FromJson(const Json::Value& value);
    void ToJson(Json::Value& value) const;

    bool icp = false;
    float sensitivity = 1.0f;
    float offset = 0.0f;
    Unit unit;
    char name[kSensorNameCapacity + 1] = {};
    int32_t sourceType = kSourceTypeOwn;
    int32_t sourceSn = 0;
    int32_t sourceChannel = 0;
    float sourceSensitivity = 1.0f;
};

// Why the JSON of one library entry is damaged: it is no object, its name
// is there but not text, or its sensitivity, offset or source sensitivity
// is there but no finite number. Empty when it is whole.
std::string sensor_entry_fault(const Json::Value& value);

// The library of the sensors file: entries by name (byte order) and the
// serial numbers of the known source devices.
struct SensorLibrary {
    // "sensors": each entry replaces one of the same name; nameless entries
    // are skipped. "sns": the serial numbers.
    void FromJson(const Json::Value& value);
    void ToJson(Json::Value& value) const;

    std::map<std::string, SensorEntry> entries;
    std::vector<int32_t> sourceSerials;
};

Sensor make_default_sensor();
// A mounting angle from -360 to 360 degrees inclusive.
bool is_valid_angle(double angle);
// b lies above a + a x percent / 100 or below a - a x percent / 100.
bool deviates(float a, float b, float percent);

// The reference voltage of a source device (mV) and the full-scale range
// (m/s²) of its channel 0, 1 or 2.
double source_reference_mv();
double source_full_scale(int32_t channel);

} // namespace k7700
