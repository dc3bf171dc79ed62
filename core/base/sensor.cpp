/*
 * Holds the sensor descriptions, stores them as blocks or JSON, and converts between a channel's
 * sensor, a sensor type and a library entry. The values of a sensor may be derived from a source
 * channel: the getters then compute them from the source fields, and ApplySource writes the
 * results into the sensor's own fields. Each block Read takes the fields in the order of the
 * matching Write. The library keeps its entries by name and leaves their JSON form to the entries
 * themselves.
 */
#include "core/base/sensor.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/base/json.h"
#include "core/base/numeric.h"
#include "core/base/unitconv.h"
#include "core/io/block.h"
#include "core/io/sampleencoder.h"
#include "core/io/stream.h"

namespace k7700
{

namespace
{

// A name buffer needs kNameCapacity + 1 bytes, the last for the terminator; the copy and the
// comparison below go up to that length.
constexpr uint32_t kNameCapacity = kSensorNameCapacity;
const uint32_t kJsonNameCapacity = kSensorNameCapacity; // JSON keeps at most 127 bytes

bool same_name(const char* a, const char* b)
{
    // Stops at the first terminator, so leftover bytes behind it do not make equal names differ.
    return std::strncmp(a, b, kNameCapacity + 1) == 0;
}

void copy_name(char* target, const char* source)
{
    // Copies the whole buffer and not just the text, so both sides must be full-size arrays; a
    // short literal as the source would be read past its end.
    std::memcpy(target, source, kNameCapacity + 1);
}

// The unit record stored in the first unit position of a source channel whose
// derived values have not been applied.
Unit placeholder_unit()
{
    return Unit(-1, kNoPrefix);
}

Unit derived_unit(int32_t channel)
{
    // GetSensitivity relies on channels 0 to 2 being in g. A channel outside 0 to 5, a negative
    // one included, gets UNIT_NONE.
    switch (channel) {
    case 0:
    case 1:
    case 2:
        return Unit(UNIT_G, kNoPrefix);
    case 3:
        return Unit(UNIT_PASCAL, kNoPrefix);
    case 4:
        return Unit(UNIT_TESLA, kNoPrefix);
    case 5:
        return Unit(UNIT_HZ, kNoPrefix);
    default:
        return Unit(UNIT_NONE, kNoPrefix);
    }
}

void read_name(const Json::Value& value, char* name)
{
    // Without a "name" member the buffer keeps the text it had.
    if (const Json::Value* member = json_find(value, "name"))
        json_get(*member, JsonText{name, &kJsonNameCapacity, nullptr});
}

void write_name(Json::Value& value, const char* name)
{
    // json_set only reads the text; JsonText serves both directions.
    json_set(value["name"], JsonText{const_cast<char*>(name), &kJsonNameCapacity, nullptr});
}

void read_unit(const Json::Value& value, Unit& unit)
{
    if (const Json::Value* member = json_find(value, "unit"))
        unit.FromJson(*member);
}

// The fields that the sensor and the library entry share in their JSON forms.
struct SharedFields {
    // References to the caller's fields, so read_shared writes straight into the sensor or entry.
    // The callers fill them by position: three int32_t members follow one another, and two of them
    // swapped would still compile.
    bool& icp;
    float& sensitivity;
    Unit& unit;
    char* name;
    int32_t& sourceType;
    int32_t& sourceSn;
    int32_t& sourceChannel;
    float& sourceSensitivity;
};

void read_shared(const Json::Value& value, const SharedFields& f)
{
    read_name(value, f.name);
    json_take(value, "icp", f.icp);
    json_take(value, "sensitivity", f.sensitivity);
    read_unit(value, f.unit);
    // This key is spelt with a space, unlike the other source keys. It must stay the same as in
    // write_shared, or a written source type is not found again.
    json_take_enum(value, "source type", f.sourceType);
    json_take_enum(value, "source_sn", f.sourceSn);
    json_take_enum(value, "source_channel", f.sourceChannel);
    json_take(value, "source_sensitivity", f.sourceSensitivity);
}

void write_shared(Json::Value& value, bool icp, float sensitivity, const Unit& unit, const char* name,
                  int32_t sourceType, int32_t sourceSn, int32_t sourceChannel, float sourceSensitivity)
{
    write_name(value, name);
    json_set(value["icp"], icp);
    json_set(value["sensitivity"], sensitivity);
    json_put_object(value, "unit", unit);
    // The casts write a negative number as its unsigned counterpart, -1 as 4294967295.
    json_set(value["source type"], static_cast<uint32_t>(sourceType));
    json_set(value["source_sn"], static_cast<uint32_t>(sourceSn));
    json_set(value["source_channel"], static_cast<uint32_t>(sourceChannel));
    json_set(value["source_sensitivity"], sourceSensitivity);
}

} // namespace

// ================================================================== helpers

double source_reference_mv()
{
    // The 3-byte sample 0x7E0000 of the board's sample format.
    static const double reference = [] {
        // Lowest byte first, so these three bytes make 0x7E0000. The lambda runs on the first call
        // only; later calls return the kept value.
        const uint8_t sample[3] = {0x00, 0x00, 0x7E};
        double value = 0.0;
        bool clipped = false;
        SampleEncoderPcm(kBoardFullScale, kBoardSampleSize).Decode(sample, value, clipped);
        return value;
    }();
    return reference;
}

double source_full_scale(int32_t channel)
{
    // In m/s2, as GetSensitivity uses it. That caller passes only channels 0 to 2, so 154 serves
    // channels 1 and 2.
    return channel == 0 ? 489.0 : 154.0;
}

Sensor make_default_sensor()
{
    return Sensor(true, 100.0f, Unit(UNIT_G, kNoPrefix));
}

bool is_valid_angle(double angle)
{
    // Both ends are allowed; a NaN fails the comparisons and is invalid.
    return angle >= -360.0 && angle <= 360.0;
}

bool deviates(float a, float b, float percent)
{
    // The margin is a share of `a`, so the order of the arguments matters. At 10 percent, 90.5
    // lies within the 90 to 110 around 100, but 100 lies outside the range around 90.5, which ends
    // at 99.55.
    const float margin = a * percent / 100.0f;
    return b > a + margin || b < a - margin;
}

// =================================================================== Sensor

Sensor::Sensor(bool icpOn, float sensitivityMv, const Unit& sensorUnit)
    : icp(icpOn), sensitivity(sensitivityMv), unit(sensorUnit)
{
}

const Sensor& Sensor::Default()
{
    static const Sensor sensor = make_default_sensor();
    return sensor;
}

const Sensor& Sensor::DefaultPressure()
{
    static const Sensor sensor(false, 200.0f, Unit(UNIT_PASCAL, kNoPrefix));
    return sensor;
}

uint32_t Sensor::StoredSize() const
{
    // Counts the name by its text and not by its buffer, and adds a second unit for a sensor that
    // is not its own source, just as Write stores them.
    return 78 + bounded_length(name, kNameCapacity) + (sourceType != kSourceTypeOwn ? Unit::StoredSize() : 0);
}

bool Sensor::Write(Stream& stream) const
{
    BlockWriter w;
    // The condition is (own source or applied) as a whole. A source channel that has not been
    // applied stores the placeholder here and its real unit after the source fields; once applied,
    // it stores the real unit in both places. An own sensor stores its unit once.
    const Unit first = sourceType == kSourceTypeOwn || applied ? unit : placeholder_unit();
    return w.Begin(stream, StoredSize()) && w.WriteInt32(extra) && w.WriteBool(icp) &&
           w.WriteInt32(sensitivity) && w.WriteInt32(angle) && first.Save(stream) && w.WriteByte(option) &&
           w.WriteFixedText(name, kNameCapacity) && w.WriteInt32(sensorKind) && w.WriteInt32(sourceType) &&
           w.WriteInt32(sourceSn) && w.WriteInt32(sourceChannel) &&
           (sourceType == kSourceTypeOwn || unit.Save(stream)) && w.WriteInt32(sourceSensitivity) && w.End();
}

bool Sensor::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    // The unit read here may be the placeholder. Only sourceType, which comes later in the block,
    // tells whether a second unit follows to replace it.
    if (!(r.Begin(stream) && r.ReadInt32(extra) && r.ReadBool(icp) && r.ReadInt32(sensitivity) &&
          r.ReadInt32(angle) && read_unit_in_block(r, unit) && r.ReadByte(option) &&
          r.ReadFixedText(name, kNameCapacity) && r.ReadInt32(sensorKind) && r.ReadInt32(sourceType) &&
          r.ReadInt32(sourceSn) && r.ReadInt32(sourceChannel)))
        return false;
    // A source channel stores its real unit again here.
    if (sourceType != kSourceTypeOwn && !read_unit_in_block(r, unit))
        return false;
    // `applied` is not part of the block; after reading it has the value it has in Default().
    return r.ReadInt32(sourceSensitivity) && r.End();
}

bool Sensor::operator==(const Sensor& other) const
{
    // `extra` and `applied` are left out, so two equal sensors can still give different stored
    // blocks.
    return icp == other.icp && sensitivity == other.sensitivity && angle == other.angle &&
           unit == other.unit && option == other.option && same_name(name, other.name) &&
           sensorKind == other.sensorKind && sourceType == other.sourceType && sourceSn == other.sourceSn &&
           sourceChannel == other.sourceChannel && sourceSensitivity == other.sourceSensitivity;
}

bool Sensor::IsSimilar(const Sensor& candidate) const
{
    if (sourceType != candidate.sourceType)
        return false;
    // Only the sensitivity has some play: 100 here accepts 90 to 110. The margin comes from this
    // sensor and not from the candidate, so swapping the two can change the answer.
    if (sourceType == kSourceTypeOwn)
        return icp == candidate.icp && !deviates(sensitivity, candidate.sensitivity, 10.0f) &&
               angle == candidate.angle && unit == candidate.unit && option == candidate.option &&
               same_name(name, candidate.name) && sensorKind == candidate.sensorKind;
    // Sensitivity, unit, ICP flag, angle and option are not compared for a device channel; the
    // source fields stand for them.
    if (sourceType == kSourceTypeDevice)
        return sourceSn == candidate.sourceSn && sourceChannel == candidate.sourceChannel &&
               sourceSensitivity == candidate.sourceSensitivity && same_name(name, candidate.name) &&
               sensorKind == candidate.sensorKind;
    // For the remaining source types an equal type is enough.
    return true;
}

bool Sensor::IsSame(const Sensor& other) const
{
    return same_name(name, other.name) && sensorKind == other.sensorKind;
}

bool Sensor::SameName(const Sensor& other) const
{
    return same_name(name, other.name);
}

void Sensor::AssignKeepSource(const Sensor& other)
{
    // Saved first, because the assignment overwrites it. It is put back only when `other` has 0
    // there; the other source fields are taken from `other` in either case.
    const int32_t keptSn = sourceSn;
    *this = other;
    if (other.sourceSn == 0)
        sourceSn = keptSn;
}

float Sensor::GetSensitivity() const
{
    if (!IsDerived())
        return sensitivity;
    // The channels that are not in g have no full scale here and get a plain 1.
    if (sourceChannel < 0 || sourceChannel > 2)
        return 1.0f;
    const Unit channelUnit = derived_unit(sourceChannel);
    const Unit ms2(UNIT_M_S2, kNoPrefix);
    // Reference mV over a full scale in m/s2 gives mV per m/s2, and the factor between g and m/s2
    // turns that into mV per g, matching GetUnit. Channel 0, with 489 against 154, comes out at
    // about 0.31 of the value for channel 1 or 2.
    const double mvPerUnit =
        unit_factor_or_one(&channelUnit, &ms2) * source_reference_mv() / source_full_scale(sourceChannel);
    return sourceSensitivity * static_cast<float>(mvPerUnit);
}

Unit Sensor::GetUnit() const
{
    return IsDerived() ? derived_unit(sourceChannel) : unit;
}

float Sensor::GetRange() const
{
    // FLT_MAX here, like the 255 in GetOption, is the value that ApplySource writes into the
    // field, so after it the field and the getter agree.
    return IsDerived() ? FLT_MAX : angle;
}

uint8_t Sensor::GetOption() const
{
    return IsDerived() ? 255 : option;
}

bool Sensor::GetIcp() const
{
    return IsDerived() ? false : icp;
}

void Sensor::ApplySource()
{
    if (!IsDerived())
        return;
    // Computed from sourceSensitivity and not from the old sensitivity, so applying twice does not
    // scale twice.
    sensitivity = GetSensitivity();
    unit = GetUnit();
    icp = false;
    angle = FLT_MAX;
    option = 255;
    // From now on Write stores the real unit in the first unit position instead of the
    // placeholder.
    applied = true;
}

void Sensor::FromEntry(const SensorEntry& entry)
{
    // angle, option, sensorKind and extra keep their values, and the entry's offset is not taken.
    icp = entry.icp;
    sensitivity = entry.sensitivity;
    unit = entry.unit;
    copy_name(name, entry.name);
    sourceType = entry.sourceType;
    sourceSn = entry.sourceSn;
    sourceChannel = entry.sourceChannel;
    sourceSensitivity = entry.sourceSensitivity;
}

void Sensor::FromJson(const Json::Value& value)
{
    read_shared(value,
                {icp, sensitivity, unit, name, sourceType, sourceSn, sourceChannel, sourceSensitivity});
}

void Sensor::ToJson(Json::Value& value) const
{
    // Writes the fields as they stand and not what the getters return: a derived sensor shows its
    // computed values here only after ApplySource.
    write_shared(value, icp, sensitivity, unit, name, sourceType, sourceSn, sourceChannel, sourceSensitivity);
}

// =============================================================== SensorType

const SensorType& SensorType::Default()
{
    static const SensorType sensorType;
    return sensorType;
}

uint32_t SensorType::StoredSize() const
{
    return 60 + bounded_length(name, kNameCapacity);
}

bool SensorType::Write(Stream& stream) const
{
    BlockWriter w;
    // StoredSize() goes to Begin before any field is written, so a field added here must be
    // counted there as well.
    return w.Begin(stream, StoredSize()) && w.WriteInt32(sensitivity) && w.WriteInt32(offset) &&
           w.WriteInt32(angle) && unit.Save(stream) && w.WriteFixedText(name, kNameCapacity) &&
           w.WriteInt32(typeKind) && w.End();
}

bool SensorType::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    // The chain stops at the first failure and leaves the later fields at their defaults, so the
    // result must be checked before the object is used.
    return r.Begin(stream) && r.ReadInt32(sensitivity) && r.ReadInt32(offset) && r.ReadInt32(angle) &&
           read_unit_in_block(r, unit) && r.ReadFixedText(name, kNameCapacity) && r.ReadInt32(typeKind) &&
           r.End();
}

bool SensorType::operator==(const SensorType& other) const
{
    return sensitivity == other.sensitivity && offset == other.offset && angle == other.angle &&
           unit == other.unit && same_name(name, other.name) && typeKind == other.typeKind;
}

bool SensorType::IsSimilar(const SensorType& candidate) const
{
    return !deviates(sensitivity, candidate.sensitivity, 10.0f) &&
           !deviates(offset, candidate.offset, 10.0f) && angle == candidate.angle && unit == candidate.unit &&
           same_name(name, candidate.name) && typeKind == candidate.typeKind;
}

bool SensorType::IsSame(const SensorType& other) const
{
    return same_name(name, other.name) && typeKind == other.typeKind;
}

bool SensorType::SameName(const SensorType& other) const
{
    return same_name(name, other.name);
}

void SensorType::FromEntry(const SensorEntry& entry)
{
    // angle and typeKind have no counterpart in the entry and keep their values.
    sensitivity = entry.sensitivity;
    offset = entry.offset;
    unit = entry.unit;
    copy_name(name, entry.name);
}

// ============================================================== SensorTacho

const SensorTacho& SensorTacho::Default()
{
    static const SensorTacho tacho;
    return tacho;
}

bool SensorTacho::Write(Stream& stream)
{
    // Needed because Read falls back to pprLegacy when ppr is 1: a leftover 20 would turn a stored
    // ppr of 1 into 20. This assignment is also why Write is not const.
    pprLegacy = 1;
    BlockWriter w;
    return w.Begin(stream, StoredSize()) && w.WriteInt32(trigThreshold) && w.WriteInt32(pprLegacy) &&
           w.WriteInt64(ppr) && w.WriteInt64(minSpeedHz) && w.WriteInt32(trigEdge) &&
           w.WriteInt64(speedCoef) && w.End();
}

bool SensorTacho::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadInt32(trigThreshold) && r.ReadInt32(pprLegacy) && r.ReadInt64(ppr) &&
          r.ReadInt64(minSpeedHz) && r.ReadInt32(trigEdge) && r.ReadInt64(speedCoef) && r.End()))
        return false;
    // With a ppr of exactly 1 the other field decides: ppr 1 and pprLegacy 20 read as 20. Write
    // stores 1 in pprLegacy, so a ppr of 1 stored by it stays 1.
    if (ppr == 1.0)
        ppr = pprLegacy;
    return true;
}

bool SensorTacho::operator==(const SensorTacho& other) const
{
    // pprLegacy is left out, since Write resets it and storing a tacho should not make it unequal
    // to its earlier copy. For the doubles two NaNs count as equal, which a plain == would deny.
    return trigThreshold == other.trigThreshold && trigEdge == other.trigEdge &&
           is_equal_or_nan(ppr, other.ppr) && is_equal_or_nan(minSpeedHz, other.minSpeedHz) &&
           is_equal_or_nan(speedCoef, other.speedCoef);
}

void SensorTacho::FromJson(const Json::Value& value)
{
    json_take(value, "trig_th", trigThreshold);
    json_take(value, "ppr", ppr);
    json_take(value, "min_speed_hz", minSpeedHz);
    json_take_enum(value, "trig_edge", trigEdge);
    json_take(value, "speed_coef", speedCoef);
}

void SensorTacho::ToJson(Json::Value& value) const
{
    json_set(value["trig_th"], trigThreshold);
    // pprLegacy has no key of its own; in JSON ppr alone carries the value.
    json_set(value["ppr"], ppr);
    json_set(value["min_speed_hz"], minSpeedHz);
    json_set(value["trig_edge"], static_cast<uint32_t>(trigEdge));
    json_set(value["speed_coef"], speedCoef);
}

// ============================================================== SensorEntry

SensorEntry SensorEntry::FromSensor(const Sensor& sensor)
{
    // offset stays at the entry's default, and the sensor's angle, option and sensorKind are not
    // carried along, so going to an entry and back does not restore a whole sensor.
    SensorEntry entry;
    entry.icp = sensor.icp;
    entry.sensitivity = sensor.sensitivity;
    entry.unit = sensor.unit;
    copy_name(entry.name, sensor.name);
    entry.sourceType = sensor.sourceType;
    entry.sourceSn = sensor.sourceSn;
    entry.sourceChannel = sensor.sourceChannel;
    entry.sourceSensitivity = sensor.sourceSensitivity;
    return entry;
}

void SensorEntry::FromSensorType(const SensorType& sensorType)
{
    // Cleared because the entry may have held another sensor's flag. The source fields are not
    // touched and keep what they had.
    icp = false;
    sensitivity = sensorType.sensitivity;
    offset = sensorType.offset;
    unit = sensorType.unit;
    copy_name(name, sensorType.name);
}

bool SensorEntry::operator==(const SensorEntry& other) const
{
    return icp == other.icp && sensitivity == other.sensitivity && offset == other.offset &&
           unit == other.unit && same_name(name, other.name) && sourceType == other.sourceType &&
           sourceSn == other.sourceSn && sourceChannel == other.sourceChannel &&
           sourceSensitivity == other.sourceSensitivity;
}

void SensorEntry::FromJson(const Json::Value& value)
{
    read_shared(value,
                {icp, sensitivity, unit, name, sourceType, sourceSn, sourceChannel, sourceSensitivity});
    json_take(value, "offset", offset);
}

void SensorEntry::ToJson(Json::Value& value) const
{
    write_shared(value, icp, sensitivity, unit, name, sourceType, sourceSn, sourceChannel, sourceSensitivity);
    json_set(value["offset"], offset);
}

// Returns the first fault found, worded to follow the name of an entry, or an empty text for none.
// A missing member is no fault. The test is for numbers that a float cannot hold, such as 1e39.
std::string sensor_entry_fault(const Json::Value& value)
{
    if (!value.isObject())
        return "not an object";
    if (const Json::Value* name = json_find(value, "name"); name != nullptr && !name->isString())
        return "its name is not text";
    for (const char* key : {"sensitivity", "offset", "source_sensitivity"}) {
        const Json::Value* member = json_find(value, key);
        double number = 0.0;
        // The fields are floats: a number beyond their range is as far
        // from finite.
        if (member != nullptr && json_get(*member, number) && !(std::fabs(number) <= FLT_MAX))
            return std::string("its ") + key + " is not a finite number";
    }
    return {};
}

// ============================================================ SensorLibrary

void SensorLibrary::FromJson(const Json::Value& value)
{
    if (const Json::Value* sensors = json_find(value, "sensors"); sensors != nullptr && sensors->isArray()) {
        for (const Json::Value& element : *sensors) {
            // A new entry for each element, so members missing in one take the defaults and not
            // the values of the element before.
            SensorEntry entry;
            entry.FromJson(element);
            // The name is the key in `entries`, so an element without one is skipped.
            if (entry.name[0] == 0)
                continue;
            // A later element of the same name replaces the earlier one. Entries held under other
            // names stay, as nothing is cleared beforehand.
            entries[entry.name] = entry;
        }
    }
    if (const Json::Value* serials = json_find(value, "sns"))
        json_get_array(*serials, sourceSerials, int32_t(0));
}

void SensorLibrary::ToJson(Json::Value& value) const
{
    Json::Value& sensors = value["sensors"];
    // Set to an array even if nothing follows, so an empty library writes an empty array and not
    // null; whatever the member held before is dropped.
    sensors = Json::Value(Json::arrayValue);
    for (const auto& [name, entry] : entries) {
        Json::Value element;
        // The key is not written separately, because the entry writes its own name.
        entry.ToJson(element);
        sensors.append(std::move(element));
    }
    Json::Value& serials = value["sns"];
    serials = Json::Value(Json::arrayValue);
    json_set_array(serials, sourceSerials);
}

} // namespace k7700
