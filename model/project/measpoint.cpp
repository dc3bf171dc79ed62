/*
 * Stores, reloads, copies and compares the settings of a measuring place, and works out a
 * bearing's defect-frequency factors from its geometry. Every record is written as a block that
 * announces its size before its fields, so a record's Write, Read and StoredSize must change
 * together and keep one field order. Each Read first resets its record to defaults, so after a
 * failure the record holds defaults mixed with the fields read so far and only the returned flag
 * tells. MeasPointSettings gathers the smaller records and may own a further record of its own
 * type; sizing, writing, copying and comparing follow that link recursively. The chain functions
 * at the end treat the linked records as one run of channels, four to a record.
 */
#include "model/project/measpoint.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "core/base/numeric.h"
#include "core/io/block.h"
#include "model/param/paramaveraging.h"
#include "model/project/internal.h"

namespace k7700
{

using project_detail::DepthGuard;
using project_detail::read_optional_records;

namespace
{

// The 4-byte size word and the two bytes of a pair.
constexpr uint32_t kPairBlockSize = 6;
// Size word, the three counts, meas_settings, the bearing pairs, value_a,
// settling_prolongation, save_stream_speed, route_trig_mode, the three
// timeouts and the two optional counts.
constexpr uint32_t kPointFixedSize = 129;
// Size word 4, number 4, eight reals 64 and flags 4 make 76; the remaining 4 are taken off again
// in BearingData::StoredSize.
constexpr uint32_t kBearingDataFixedSize = 80;

// Name characters as stored: at most the name's limit.
std::wstring stored_name(const std::wstring& name)
{
    // SetName, StoredSize and Write all cut through here, so the announced size and the characters
    // written agree even when the name was assigned directly and is too long: of 70 characters the
    // first 63 are stored.
    return name.substr(0, std::min(name.size(), BearingData::kNameLength));
}

} // namespace

// ------------------------------------------------------------ BumpTestInRouteSettings

bool BumpTestInRouteSettings::Write(Stream& stream) const
{
    BlockWriter w;
    // The 13 bytes are the size word, two 4-byte values and the flag byte; the size member is left
    // out.
    return w.Begin(stream, StoredSize()) && w.WriteInt32(pretrigger) && w.WriteInt32(trigger_level) &&
           w.WriteBool(neg_averaging) && w.End();
}

bool BumpTestInRouteSettings::Read(Stream& stream)
{
    *this = BumpTestInRouteSettings();
    BlockReader r;
    return r.Begin(stream) && r.ReadInt32(pretrigger) && r.ReadInt32(trigger_level) &&
           r.ReadBool(neg_averaging) && r.End();
}

ParamList BumpTestInRouteSettings::ToParamList()
{
    // The row gets the address of this record's flag, not a copy, so the record must stay alive
    // and in place for as long as the row uses that address.
    return {std::make_shared<ParamDstNegAveraging>(&neg_averaging)};
}

bool BumpTestInRouteSettings::operator==(const BumpTestInRouteSettings& o) const
{
    return pretrigger == o.pretrigger && trigger_level == o.trigger_level && neg_averaging == o.neg_averaging;
}

// ----------------------------------------------------------- PointMeasSettings

bool PointMeasSettings::Write(Stream& stream) const
{
    BlockWriter w;
    // The 55 bytes are the size word, twelve 4-byte values (48) and three single bytes. A field
    // added here needs the constant in StoredSize raised by its width.
    return w.Begin(stream, StoredSize()) && w.WriteInt32(trig_mode) && w.WriteInt32(trig) &&
           w.WriteInt32(pretrig) && w.WriteInt32(threshold_level) && w.WriteByte(threshold_channel) &&
           w.WriteInt32(runup_mode) && w.WriteInt32(runup_speed) && w.WriteInt32(runup_time) &&
           w.WriteInt32(value_b) && w.WriteInt32(value_c) && w.WriteBool(use_ampl_tacho) &&
           w.WriteInt32(ampl_tacho_hysteresis) && w.WriteInt32(runup_min_speed) &&
           w.WriteInt32(runup_max_speed) && w.WriteBool(neg_averaging) && w.End();
}

bool PointMeasSettings::Read(Stream& stream)
{
    *this = PointMeasSettings();
    BlockReader r;
    return r.Begin(stream) && r.ReadInt32(trig_mode) && r.ReadInt32(trig) && r.ReadInt32(pretrig) &&
           r.ReadInt32(threshold_level) && r.ReadByte(threshold_channel) && r.ReadInt32(runup_mode) &&
           r.ReadInt32(runup_speed) && r.ReadInt32(runup_time) && r.ReadInt32(value_b) &&
           r.ReadInt32(value_c) && r.ReadBool(use_ampl_tacho) && r.ReadInt32(ampl_tacho_hysteresis) &&
           r.ReadInt32(runup_min_speed) && r.ReadInt32(runup_max_speed) && r.ReadBool(neg_averaging) &&
           r.End();
}

bool PointMeasSettings::operator==(const PointMeasSettings& o) const
{
    return trig_mode == o.trig_mode && trig == o.trig && pretrig == o.pretrig &&
           threshold_level == o.threshold_level && threshold_channel == o.threshold_channel &&
           runup_mode == o.runup_mode && runup_speed == o.runup_speed && runup_time == o.runup_time &&
           use_ampl_tacho == o.use_ampl_tacho && ampl_tacho_hysteresis == o.ampl_tacho_hysteresis &&
           runup_min_speed == o.runup_min_speed && runup_max_speed == o.runup_max_speed &&
           neg_averaging == o.neg_averaging;
}

// ----------------------------------------------------------------- BearingData

void BearingData::SetName(const std::wstring& text)
{
    name = stored_name(text);
}

uint32_t BearingData::StoredSize() const
{
    // With the 4 taken off, the fixed part is 76 bytes and everything the name occupies comes from
    // stored_size, applied to the cut name just as Write does.
    return kBearingDataFixedSize + stored_size(stored_name(name)) - 4;
}

bool BearingData::Write(Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, StoredSize()) && w.WriteInt32(number) && w.WriteString(stored_name(name)) &&
           w.WriteInt64(balls) && w.WriteInt64(ball_diameter) && w.WriteInt64(pitch_diameter) &&
           w.WriteInt64(contact_angle) && w.WriteInt64(ftf) && w.WriteInt64(bsf) && w.WriteInt64(bpfo) &&
           w.WriteInt64(bpfi) && w.WriteInt32(flags) && w.End();
}

bool BearingData::Read(Stream& stream)
{
    *this = BearingData();
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadInt32(number) && r.ReadString(name)))
        return false;
    // The whole stored string has been consumed before it is cut, so an overlong name does not
    // shift the reals that follow. Passing the member to its own setter works because stored_name
    // returns a new string.
    SetName(name);
    return r.ReadInt64(balls) && r.ReadInt64(ball_diameter) && r.ReadInt64(pitch_diameter) &&
           r.ReadInt64(contact_angle) && r.ReadInt64(ftf) && r.ReadInt64(bsf) && r.ReadInt64(bpfo) &&
           r.ReadInt64(bpfi) && r.ReadInt32(flags) && r.End();
}

bool BearingData::operator==(const BearingData& o) const
{
    // The name is compared in full, without the cut that Write applies; two undefined reals count
    // as equal, so a record with NaN factors still equals its copy.
    return number == o.number && name == o.name && is_equal_or_nan(balls, o.balls) &&
           is_equal_or_nan(ball_diameter, o.ball_diameter) &&
           is_equal_or_nan(pitch_diameter, o.pitch_diameter) &&
           is_equal_or_nan(contact_angle, o.contact_angle) && is_equal_or_nan(ftf, o.ftf) &&
           is_equal_or_nan(bsf, o.bsf) && is_equal_or_nan(bpfo, o.bpfo) && is_equal_or_nan(bpfi, o.bpfi) &&
           flags == o.flags;
}

// --------------------------------------------------------------------- Bearing

bool Bearing::Write(Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, StoredSize()) && w.WriteByte(source) && w.WriteByte(outer_rotates) &&
           data.Write(stream) && w.End();
}

bool Bearing::Read(Stream& stream)
{
    *this = Bearing();
    BlockReader r;
    return r.Begin(stream) && r.ReadByte(source) && r.ReadByte(outer_rotates) && r.ReadNested(data) &&
           r.End();
}

bool Bearing::operator==(const Bearing& o) const
{
    return source == o.source && outer_rotates == o.outer_rotates && data == o.data;
}

bool Bearing::SameBearing(const Bearing& o) const
{
    if (source != o.source)
        return false;
    // Two entered bearings therefore match even with different geometry; use operator== when the
    // figures matter.
    return source != BEARING_DATABASE || data.name == o.data.name;
}

void Bearing::SetEntered(double balls, double ballDiameter, double pitchDiameter, double contactAngle)
{
    source = BEARING_ENTERED;
    data.balls = balls;
    data.ball_diameter = ballDiameter;
    data.pitch_diameter = pitchDiameter;
    data.contact_angle = contactAngle;
    // Clearing the flags below makes the factor getters compute from the typed geometry instead of
    // returning these zeros. The name and outer_rotates keep their earlier values.
    data.ftf = data.bsf = data.bpfo = data.bpfi = 0.0;
    data.flags = 0;
    data.number = 0;
}

void Bearing::SetFromDatabase(const BearingData* given)
{
    // A database bearing is identified by its name, as SameBearing shows, so an entry without one
    // cannot be kept as such.
    if (given == nullptr || given->name.empty()) {
        Clear();
        return;
    }
    source = BEARING_DATABASE;
    data = *given;
}

void Bearing::Clear()
{
    source = BEARING_NONE;
    // The default data has 1.0 for the ball count and both diameters, not 0, so it is the source
    // that marks the bearing as absent. outer_rotates is left as it was.
    data = BearingData();
}

namespace
{

// The ratio of the ball diameter to the pitch diameter, projected along the
// contact angle (degrees).
double contact_ratio(const BearingData& d)
{
    // The factor turns degrees into radians. A ball diameter of 10 on a pitch diameter of 50 at 0
    // degrees gives 0.2. The pitch diameter must not be 0, or the result is not finite.
    return d.ball_diameter / d.pitch_diameter * std::cos(d.contact_angle * 0.017453292519943295);
}

bool given_factors(const BearingData& d)
{
    return (d.flags & BearingData::kUseGivenFactors) != 0;
}

} // namespace

double Bearing::GetBpfi() const
{
    if (given_factors(data))
        return data.bpfi;
    // With 8 balls and a ratio of 0.2 this is 4 x 1.2 = 4.8 per shaft turn.
    return data.balls / 2.0 * (1.0 + contact_ratio(data));
}

double Bearing::GetBpfo() const
{
    if (given_factors(data))
        return data.bpfo;
    // The same bearing gives 4 x 0.8 = 3.2; the computed inner and outer race factors always add
    // up to the number of balls, here 8.
    return data.balls / 2.0 * (1.0 - contact_ratio(data));
}

double Bearing::GetBsf() const
{
    if (given_factors(data))
        return data.bsf;
    const double r = contact_ratio(data);
    // For diameters 10 and 50 at 0 degrees: 50 / 20 x (1 - 0.04) = 2.4. This divides by the ball
    // diameter as well, so neither diameter may be 0.
    return data.pitch_diameter / (2.0 * data.ball_diameter) * (1.0 - r * r);
}

double Bearing::GetFtf() const
{
    if (given_factors(data))
        return data.ftf;
    const double r = contact_ratio(data);
    // The cage factor is the only one that depends on which race turns: a ratio of 0.2 gives 0.4
    // with the inner race rotating and 0.6 with the outer.
    return outer_rotates == 1 ? (1.0 + r) / 2.0 : (1.0 - r) / 2.0;
}

uint8_t Bearing::GetDefinedKind() const
{
    // One value other than 0 is enough, the contact angle alone included, and NaN counts as such
    // too. Number, name and flags play no part.
    const double fields[] = {data.balls, data.ball_diameter, data.pitch_diameter, data.contact_angle,
                             data.ftf,   data.bsf,           data.bpfo,           data.bpfi};
    for (double v : fields) {
        if (v != 0.0)
            return source;
    }
    return BEARING_NONE;
}

// ----------------------------------------------------------- MeasPointSettings

MeasPointSettings::MeasPointSettings() = default;
// Destroying a record also destroys the records linked below it, one nested destructor call per
// link.
MeasPointSettings::~MeasPointSettings() = default;

MeasPointSettings::MeasPointSettings(const MeasPointSettings& o)
    : sensor_count(o.sensor_count), sensor_type_count(o.sensor_type_count), calib_count(o.calib_count),
      calib(o.calib), meas_settings(o.meas_settings), value_a(o.value_a),
      settling_prolongation(o.settling_prolongation),
      speed_source(o.speed_source ? o.speed_source->Clone() : nullptr),
      save_stream_speed(o.save_stream_speed), route_trig_mode(o.route_trig_mode),
      mpx_interval(o.mpx_interval), mpx_wait_trig_timeout(o.mpx_wait_trig_timeout), diameter(o.diameter),
      wait_trig_timeout(o.wait_trig_timeout),
      nested(o.nested ? std::make_unique<MeasPointSettings>(*o.nested) : nullptr),
      bump_test(o.bump_test ? std::make_unique<BumpTestInRouteSettings>(*o.bump_test) : nullptr)
{
    // A clone that came back null would make the copy look like a point without a speed source, so
    // it is reported as a failed allocation instead.
    if (o.speed_source && !speed_source)
        throw std::bad_alloc();
    std::copy(std::begin(o.sensors), std::end(o.sensors), sensors);
    std::copy(std::begin(o.sensor_types), std::end(o.sensor_types), sensor_types);
    // The 4 x 2 bytes are copied as one flat run of 8.
    std::copy(&o.bearing_pairs[0][0], &o.bearing_pairs[0][0] + 2 * kSlots, &bearing_pairs[0][0]);
    std::copy(std::begin(o.bearings), std::end(o.bearings), bearings);
}

MeasPointSettings& MeasPointSettings::operator=(const MeasPointSettings& o)
{
    if (this != &o) {
        // The copy is complete before anything here changes, so an exception leaves this record as
        // it was. It also allows assigning a record from its own chain: the source is released
        // only with the old contents, when copy goes out of scope.
        MeasPointSettings copy(o);
        swap(copy);
    }
    return *this;
}

void MeasPointSettings::swap(MeasPointSettings& o) noexcept
{
    // This relies on the move operations staying declared. Without them std::swap would fall back
    // on copy assignment, which calls this function again without end.
    std::swap(*this, o); // the defaulted moves do it member by member
}

const MeasPointSettings& MeasPointSettings::Default()
{
    static const MeasPointSettings settings;
    return settings;
}

uint32_t MeasPointSettings::StoredSize() const
{
    // The fixed size covers everything of constant width in this record except the calibration and
    // the diameter; the rest depends on contents and is added below. A nested record adds its own
    // full size, and so the rest of the chain.
    uint32_t size = kPointFixedSize + SensorCalib::StoredSize() + ValueWithUnit::StoredSize() +
                    speed_source_field_size(speed_source.get());
    for (int i = 0; i < kSlots; ++i)
        size += sensors[i].StoredSize() + sensor_types[i].StoredSize() + bearings[i].StoredSize();
    if (nested)
        size += nested->StoredSize();
    if (bump_test)
        size += BumpTestInRouteSettings::StoredSize();
    return size;
}

bool MeasPointSettings::Write(Stream& stream) const
{
    BlockWriter w;
    // The slot counts come from the constants, not from sensor_count and its companions, because
    // the loops below always write all four slots.
    if (!(w.Begin(stream, StoredSize()) && w.WriteInt32(uint32_t{kSlots})))
        return false;
    for (const Sensor& sensor : sensors) {
        if (!sensor.Write(stream))
            return false;
    }
    if (!w.WriteInt32(uint32_t{kSlots}))
        return false;
    for (const SensorType& type : sensor_types) {
        if (!type.Write(stream))
            return false;
    }
    if (!(w.WriteInt32(uint32_t{1}) && calib.Write(stream) && meas_settings.Write(stream)))
        return false;
    for (const auto& pair : bearing_pairs) {
        BlockWriter p;
        if (!(p.Begin(stream, kPairBlockSize) && p.WriteByte(pair[0]) && p.WriteByte(pair[1]) && p.End()))
            return false;
    }
    for (const Bearing& bearing : bearings) {
        if (!bearing.Write(stream))
            return false;
    }
    if (!(w.WriteInt64(value_a) && w.WriteInt32(settling_prolongation) &&
          write_speed_source_field(w, speed_source.get()) && w.WriteBool(save_stream_speed) &&
          w.WriteByte(route_trig_mode) && w.WriteInt32(mpx_interval) && w.WriteInt32(mpx_wait_trig_timeout) &&
          diameter.Save(stream) && w.WriteInt32(wait_trig_timeout)))
        return false;
    // An optional attachment is stored as a count of 0 or 1 followed by the record, so the count
    // must be written even when there is nothing to attach.
    if (!w.WriteInt32(uint32_t{nested ? 1u : 0u}) || (nested && !nested->Write(stream)))
        return false;
    if (!w.WriteInt32(uint32_t{bump_test ? 1u : 0u}) || (bump_test && !bump_test->Write(stream)))
        return false;
    return w.End();
}

bool MeasPointSettings::Read(Stream& stream)
{
    *this = Default();
    // A nested record is read through this function again, so the guard bounds the recursion that
    // a damaged or endless chain in the stream could cause. 64 records of four slots cover 256
    // channels. It has to live until the read returns.
    DepthGuard depth(kMaxChain);
    if (!depth.Entered()) {
        stream.error = STREAM_BLOCK_OVERRUN;
        return false;
    }
    BlockReader r;
    return r.Begin(stream) && ReadFields(r) && r.End();
}

bool MeasPointSettings::ReadFields(BlockReader& r)
{
    // Four records of each kind whatever the stored counts say.
    if (!r.ReadInt32(sensor_count))
        return false;
    for (Sensor& sensor : sensors) {
        if (!r.ReadNested(sensor))
            return false;
    }
    if (!r.ReadInt32(sensor_type_count))
        return false;
    for (SensorType& type : sensor_types) {
        if (!r.ReadNested(type))
            return false;
    }
    if (!(r.ReadInt32(calib_count) && r.ReadNested(calib) && r.ReadNested(meas_settings)))
        return false;
    // The pairs have no type with a Read of its own and the diameter offers Load, so both are
    // handed to ReadNested as functions working on this same stream.
    Stream& stream = *r.stream();
    for (auto& pair : bearing_pairs) {
        const bool read = r.ReadNested([&] {
            BlockReader p;
            return p.Begin(stream) && p.ReadByte(pair[0]) && p.ReadByte(pair[1]) && p.End();
        });
        if (!read)
            return false;
    }
    for (Bearing& bearing : bearings) {
        if (!r.ReadNested(bearing))
            return false;
    }
    if (!(r.ReadInt64(value_a) && r.ReadInt32(settling_prolongation) &&
          read_speed_source_field(r, speed_source) && r.ReadBool(save_stream_speed) &&
          r.ReadByte(route_trig_mode) && r.ReadInt32(mpx_interval) && r.ReadInt32(mpx_wait_trig_timeout) &&
          r.ReadNested([&] { return diameter.Load(stream); }) && r.ReadInt32(wait_trig_timeout)))
        return false;
    // The nested record comes before the bump test, as in Write; exchanging the two would read one
    // kind of block as the other.
    if (!read_optional_records(r, nested, [] { return std::make_unique<MeasPointSettings>(); }))
        return false;
    return read_optional_records(r, bump_test, [] { return std::make_unique<BumpTestInRouteSettings>(); });
}

bool MeasPointSettings::operator==(const MeasPointSettings& o) const
{
    for (int i = 0; i < kSlots; ++i) {
        if (sensors[i] != o.sensors[i])
            return false;
    }
    for (int i = 0; i < kSlots; ++i) {
        if (sensor_types[i] != o.sensor_types[i])
            return false;
    }
    // PointMeasSettings declares only operator==, hence the negated form.
    if (calib != o.calib || !(meas_settings == o.meas_settings))
        return false;
    for (int i = 0; i < kSlots; ++i) {
        if (bearing_pairs[i][0] != o.bearing_pairs[i][0] || bearing_pairs[i][1] != o.bearing_pairs[i][1])
            return false;
    }
    for (int i = 0; i < kSlots; ++i) {
        if (bearings[i] != o.bearings[i])
            return false;
    }
    if (!is_equal_or_nan(value_a, o.value_a) || settling_prolongation != o.settling_prolongation)
        return false;
    // Presence has to agree first; only then may both pointers be followed.
    if (bool(speed_source) != bool(o.speed_source) ||
        (speed_source && !speed_source->Equals(*o.speed_source)))
        return false;
    if (save_stream_speed != o.save_stream_speed || route_trig_mode != o.route_trig_mode ||
        mpx_interval != o.mpx_interval || mpx_wait_trig_timeout != o.mpx_wait_trig_timeout ||
        diameter != o.diameter || wait_trig_timeout != o.wait_trig_timeout)
        return false;
    // Comparing the nested records compares the rest of the chain, so chains of different length
    // are unequal.
    if (bool(nested) != bool(o.nested) || (nested && *nested != *o.nested))
        return false;
    return bool(bump_test) == bool(o.bump_test) && (!bump_test || *bump_test == *o.bump_test);
}

// --------------------------------------------------------------- the chain

void MeasPointSettings::SetChain(const std::vector<MeasPointSettings>& list)
{
    if (list.empty())
        return;
    // The chain is built apart and swapped in at the end, so a failed allocation leaves this
    // record untouched, and the list is fully copied before the old chain goes.
    MeasPointSettings head(list.front());
    MeasPointSettings* last = &head;
    for (size_t i = 1; i < list.size(); ++i) {
        // This replaces whatever chain the previous element brought along in its copy. A list of
        // A, B, C gives A, then B, then C, whatever hung below them in the list.
        last->nested = std::make_unique<MeasPointSettings>(list[i]);
        last = last->nested.get();
    }
    // The last element may have brought a tail of its own; cutting it keeps the chain as long as
    // the list.
    last->nested.reset();
    swap(head);
}

MeasPointSettings* MeasPointSettings::GetLink(int k)
{
    MeasPointSettings* link = this;
    for (int i = 0; i < k && link != nullptr; ++i)
        link = link->nested.get();
    // A negative k skips the loop and leaves link at this record, so it has to be turned into null
    // here.
    return k < 0 ? nullptr : link;
}

const MeasPointSettings* MeasPointSettings::GetLink(int k) const
{
    // Dropping const is harmless because the other overload only walks the links and changes
    // nothing.
    return const_cast<MeasPointSettings*>(this)->GetLink(k);
}

Sensor* MeasPointSettings::GetSensor(int channel)
{
    // Channel 6 is slot 2 of the record one link down. The sign is tested first because -1 / 4 is
    // 0 and -1 % 4 is -1, which would index before the array. The pointer goes into the chain and
    // dies with its record, for example when EnsureChain shortens the chain.
    MeasPointSettings* link = channel < 0 ? nullptr : GetLink(channel / kSlots);
    return link != nullptr ? &link->sensors[channel % kSlots] : nullptr;
}

const Sensor* MeasPointSettings::GetSensor(int channel) const
{
    return const_cast<MeasPointSettings*>(this)->GetSensor(channel);
}

SensorType* MeasPointSettings::GetSensorType(int channel)
{
    // The mapping is that of GetSensor, so a channel's sensor and sensor type sit in the same slot
    // of the same record.
    MeasPointSettings* link = channel < 0 ? nullptr : GetLink(channel / kSlots);
    return link != nullptr ? &link->sensor_types[channel % kSlots] : nullptr;
}

const SensorType* MeasPointSettings::GetSensorType(int channel) const
{
    return const_cast<MeasPointSettings*>(this)->GetSensorType(channel);
}

std::vector<MeasPointSettings> MeasPointSettings::ToList() const
{
    std::vector<MeasPointSettings> list;
    for (const MeasPointSettings* link = this; link != nullptr; link = link->nested.get()) {
        // The copy brings all records below it, which the next line drops again, so each element
        // stands alone. Passing the list to SetChain rebuilds the same chain.
        list.push_back(*link);
        list.back().nested.reset();
    }
    return list;
}

void MeasPointSettings::EnsureChain(int n)
{
    MeasPointSettings* link = this;
    // Existing links keep their contents and missing ones start from defaults. Six channels need n
    // = 2: a single record gains one, while a chain of three loses its last. n is not checked
    // against kMaxChain, so the caller must keep within it for the chain to be readable again.
    for (int k = 1; k < n; ++k) {
        if (!link->nested)
            link->nested = std::make_unique<MeasPointSettings>();
        link = link->nested.get();
    }
    link->nested.reset();
}

} // namespace k7700
