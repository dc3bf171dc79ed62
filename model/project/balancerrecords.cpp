/*
 * Stores the balancer's settings, run entries and plane entries as sized blocks on a stream and
 * reads them back, each reader taking the fields in the order its writer put them. Readers start
 * from default values, because a field past the end of a shorter block keeps what it held. A
 * failed read returns false and leaves the fields read up to then in place. The remaining methods
 * keep dependent values in step, such as a correction and the warnings or readings behind it.
 */
#include "model/project/balancerrecords.h"

#include <algorithm>

#include "core/base/filetimes.h"
#include "core/base/numeric.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/io/block.h"
#include "model/project/internal.h"

namespace k7700
{

using project_detail::count_fits;

namespace
{

// Block sizes count their own 4-byte size field: here 4, two reals of 8, a unit of 36 and a 4-byte
// detection make 60; a plane entry is 4 + 1 = 5. A changed field list needs a changed size.
constexpr uint32_t kDynamicFactorBlockSize = 60;
constexpr uint32_t kPlaneEntryBlockSize = 5;

bool read_flag_byte(BlockReader& r, uint8_t& flag)
{
    // Starting from the current flag lets a field missing from a shorter block keep its default.
    // Going through a bool reduces a stored 7 to 1, so that equality and a later write see just 0
    // or 1.
    bool value = flag != 0;
    if (!r.ReadBool(value))
        return false;
    flag = value ? 1 : 0;
    return true;
}

bool same_reals(const std::vector<double>& a, const std::vector<double>& b)
{
    // The four-iterator form makes lists of different length unequal instead of reading past the
    // shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), is_equal_or_nan);
}

} // namespace

// -------------------------------------------------------------- BalancerRecord

BalancerRecord::BalancerRecord(void* recordOwner) : owner(recordOwner) {}

const BalancerRecord& BalancerRecord::Default()
{
    static const BalancerRecord record;
    return record;
}

// Changes the unit labels alone; the stored numbers, such as rotor_mass and the radii, are not
// converted.
void BalancerRecord::SetUnits(bool imperial)
{
    amplitude_unit = imperial ? units::ips : units::mm_s;
    speed_unit = units::RPM;
    mass_unit = imperial ? units::oz : units::gram;
    rotor_mass_unit = imperial ? units::lb : units::kg;
    radius_unit = imperial ? units::in : units::mm;
    unbalance_unit = Unit(imperial ? UNIT_OUNCE_METER : UNIT_GRAM_METER, kNoPrefix);
}

void BalancerRecord::ClearUnits()
{
    amplitude_unit = mass_unit = rotor_mass_unit = radius_unit = unbalance_unit = units::None;
}

int BalancerRecord::GetPlaneCount() const
{
    // The whole chain of comparisons is the condition of the choice, so the default kind 4 gives
    // 1, and kinds 2 and 3 or an unexpected number give 2.
    return rotor_kind == 0 || rotor_kind == 1 || rotor_kind == 4 ? 1 : 2;
}

bool BalancerRecord::TrialStaysForPlane2() const
{
    // Either condition is enough, and keep_trial_weight has no say here.
    return correction_weights == kSlidingBlocks || keep_trial_temporarily != 0;
}

uint32_t BalancerRecord::EffectiveDetection() const
{
    if (detection != 0)
        return detection;
    // The owner is read as an int, so it must point to one that outlives its use here. With
    // detection 0, an owner's int of 2 gives 2; a null owner or an int of 0 gives 3.
    const int* fallback = static_cast<const int*>(owner);
    return fallback != nullptr && *fallback != 0 ? static_cast<uint32_t>(*fallback) : 3u;
}

bool BalancerRecord::Write(Stream& stream)
{
    // These two assignments change the record itself, even when the write then fails, and both
    // fields take part in operator==. A copy made before the write can therefore compare unequal
    // afterwards.
    now_local(time);
    // The byte is for readers that know just the old field: 300 averages are stored as 255 here
    // and as the full 300 near the end of the block.
    legacy_averages = averages > 255 ? 255 : static_cast<uint8_t>(averages);
    // Out-of-range values are replaced in local copies, so the record in memory keeps its own. A
    // rotation of 5 is stored as 0 and then differs from what is read back.
    const uint32_t storedRotation = rotation >= 3 ? 0 : rotation;
    const uint32_t storedLook = look >= 2 ? 0 : look;
    BlockWriter w;
    // The chain stops at the first failure. Units save themselves straight to the stream inside
    // the open block, so their bytes count towards the stored size of 316.
    return w.Begin(stream, StoredSize()) && w.WriteInt32(rotor_kind) && w.WriteInt32(storedRotation) &&
           w.WriteInt32(storedLook) && w.WriteInt32(meas_mode) && w.WriteInt32(detection) &&
           w.WriteByte(resolution) && w.WriteInt64(balancing_speed) && w.WriteByte(components1) &&
           w.WriteByte(legacy_averages) && amplitude_unit.Save(stream) && speed_unit.Save(stream) &&
           mass_unit.Save(stream) && w.WriteInt64(rotor_mass) && w.WriteInt64(correction_radius1) &&
           w.WriteByte(keep_trial_weight) && w.WriteInt64(quality_grade) && w.WriteByte(correction_weights) &&
           w.WriteInt64(time) && w.WriteByte(components2) && w.WriteInt64(correction_radius2) &&
           rotor_mass_unit.Save(stream) && radius_unit.Save(stream) && w.WriteByte(angles_against_rotation) &&
           w.WriteInt64(operating_speed) && unbalance_unit.Save(stream) &&
           w.WriteByte(keep_trial_temporarily) && w.WriteInt32(averages) && w.WriteInt32(sampling) &&
           w.WriteInt32(sliding_blocks_number) && w.End();
}

bool BalancerRecord::Read(Stream& stream)
{
    // The default record has a null owner, so the assignment would lose the pointer. It is put
    // back before reading starts and so survives a failed read too.
    void* keep = owner;
    *this = Default();
    owner = keep;
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadInt32(rotor_kind) && r.ReadInt32(rotation) && r.ReadInt32(look) &&
          r.ReadInt32(meas_mode) && r.ReadInt32(detection) && r.ReadByte(resolution) &&
          r.ReadInt64(balancing_speed) && r.ReadByte(components1) && r.ReadByte(legacy_averages) &&
          read_unit_in_block(r, amplitude_unit) && read_unit_in_block(r, speed_unit) &&
          read_unit_in_block(r, mass_unit) && r.ReadInt64(rotor_mass) && r.ReadInt64(correction_radius1) &&
          r.ReadByte(keep_trial_weight) && r.ReadInt64(quality_grade) && r.ReadByte(correction_weights) &&
          r.ReadInt64(time) && r.ReadByte(components2) && r.ReadInt64(correction_radius2) &&
          read_unit_in_block(r, rotor_mass_unit) && read_unit_in_block(r, radius_unit) &&
          read_flag_byte(r, angles_against_rotation) && r.ReadInt64(operating_speed) &&
          read_unit_in_block(r, unbalance_unit) && read_flag_byte(r, keep_trial_temporarily) &&
          r.ReadInt32(averages)))
        return false;
    // The fields are unsigned, so a stored negative number is a large one here and also becomes 0.
    if (rotation > 2)
        rotation = 0;
    if (look > 1)
        look = 0;
    // Older builds kept the averages in the legacy byte.
    if (averages < 2) {
        // A block without the later field leaves averages at its default 1. With a legacy byte of
        // 8 the count becomes 8 and the byte returns to 1.
        averages = legacy_averages;
        legacy_averages = 1;
    }
    return r.ReadInt32(sampling) && r.ReadInt32(sliding_blocks_number) && r.End();
}

bool BalancerRecord::operator==(const BalancerRecord& o) const
{
    // Reals use the NaN-aware comparison, since a plain == would make a record with a NaN differ
    // from its own copy. FILETIME has no == of its own, so times are compared as 64-bit numbers.
    return rotor_kind == o.rotor_kind && rotation == o.rotation && look == o.look &&
           meas_mode == o.meas_mode && detection == o.detection && resolution == o.resolution &&
           is_equal_or_nan(balancing_speed, o.balancing_speed) && components1 == o.components1 &&
           legacy_averages == o.legacy_averages && amplitude_unit == o.amplitude_unit &&
           speed_unit == o.speed_unit && mass_unit == o.mass_unit &&
           is_equal_or_nan(rotor_mass, o.rotor_mass) &&
           is_equal_or_nan(correction_radius1, o.correction_radius1) &&
           keep_trial_weight == o.keep_trial_weight && is_equal_or_nan(quality_grade, o.quality_grade) &&
           correction_weights == o.correction_weights &&
           sys::filetime_to_u64(time) == sys::filetime_to_u64(o.time) && components2 == o.components2 &&
           is_equal_or_nan(correction_radius2, o.correction_radius2) &&
           rotor_mass_unit == o.rotor_mass_unit && radius_unit == o.radius_unit &&
           angles_against_rotation == o.angles_against_rotation &&
           is_equal_or_nan(operating_speed, o.operating_speed) && unbalance_unit == o.unbalance_unit &&
           keep_trial_temporarily == o.keep_trial_temporarily && averages == o.averages &&
           sampling == o.sampling && sliding_blocks_number == o.sliding_blocks_number;
}

// ------------------------------------------------------------ BalancerRunEntry

BalancerRunEntry::BalancerRunEntry()
    : amplitude(undef_value()), phase(undef_value()), speed(undef_value()), correction_mass(undef_value()),
      correction_angle(undef_value()), reserved1(undef_value()), reserved2(undef_value()),
      df_amplitude(undef_value()), df_phase(undef_value()), split_angle1(undef_value()),
      split_angle2(undef_value())
{
}

const BalancerRunEntry& BalancerRunEntry::Default()
{
    static const BalancerRunEntry entry;
    return entry;
}

uint32_t BalancerRunEntry::StoredSize() const
{
    // The 275 fixed bytes include the nested 60-byte dynamic factor block and the angle count.
    // Three block angles give 275 + 24 = 299.
    return kFixedSize + 8 * static_cast<uint32_t>(block_angles.size());
}

bool BalancerRunEntry::Write(Stream& stream) const
{
    BlockWriter w;
    if (!(w.Begin(stream, StoredSize()) && w.WriteByte(errors) && w.WriteByte(warnings) &&
          w.WriteBool(entered) && w.WriteInt64(time) && w.WriteInt32(later_correction) &&
          w.WriteInt32(run_kind) && w.WriteInt32(reading_detection) && w.WriteByte(plane_index) &&
          w.WriteByte(point) && reading_amplitude_unit.Save(stream) && reading_speed_unit.Save(stream) &&
          weight_unit.Save(stream) && w.WriteInt64(amplitude) && w.WriteInt64(phase) && w.WriteInt64(speed) &&
          w.WriteInt64(correction_mass) && w.WriteInt64(correction_angle) && w.WriteInt64(reserved1) &&
          w.WriteInt64(reserved2)))
        return false;
    // The dynamic factor is a block of its own, written to the same stream while the outer one is
    // open. It must be closed before the outer fields go on.
    BlockWriter df;
    if (!(df.Begin(stream, kDynamicFactorBlockSize) && df.WriteInt64(df_amplitude) &&
          df.WriteInt64(df_phase) && df_unit.Save(stream) && df.WriteInt32(df_detection) && df.End()))
        return false;
    // The count goes ahead of the angles because the reader needs it to know how many follow.
    if (!(w.WriteInt64(split_angle1) && w.WriteInt64(split_angle2) && w.WriteByte(split_component1) &&
          w.WriteByte(split_component2) && w.WriteInt32(static_cast<uint32_t>(block_angles.size()))))
        return false;
    for (double angle : block_angles) {
        if (!w.WriteInt64(angle))
            return false;
    }
    return w.End();
}

bool BalancerRunEntry::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadByte(errors) && r.ReadByte(warnings) && r.ReadBool(entered) &&
          r.ReadInt64(time) && r.ReadInt32(later_correction) && r.ReadInt32(run_kind) &&
          r.ReadInt32(reading_detection) && r.ReadByte(plane_index) && r.ReadByte(point) &&
          read_unit_in_block(r, reading_amplitude_unit) && read_unit_in_block(r, reading_speed_unit) &&
          read_unit_in_block(r, weight_unit) && r.ReadInt64(amplitude) && r.ReadInt64(phase) &&
          r.ReadInt64(speed) && r.ReadInt64(correction_mass) && r.ReadInt64(correction_angle) &&
          r.ReadInt64(reserved1) && r.ReadInt64(reserved2)))
        return false;
    // The nested block has its own reader on the same stream, and ReadNested runs it as part of
    // the outer block. The split fields after it depend on it having ended in the right place.
    const bool dynamicFactor = r.ReadNested([&] {
        BlockReader df;
        return df.Begin(stream) && df.ReadInt64(df_amplitude) && df.ReadInt64(df_phase) &&
               read_unit_in_block(df, df_unit) && df.ReadInt32(df_detection) && df.End();
    });
    // Zero stands when a shorter block has no count, which gives an empty angle list. A stored
    // count is checked against the stream at 8 bytes an angle before reserve, so a damaged number
    // does not ask for a huge allocation.
    uint32_t count = 0;
    if (!(dynamicFactor && r.ReadInt64(split_angle1) && r.ReadInt64(split_angle2) &&
          r.ReadByte(split_component1) && r.ReadByte(split_component2) && r.ReadInt32(count) &&
          count_fits(stream, count, sizeof(double))))
        return false;
    block_angles.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        double angle = 0.0; // past the block's end
        if (!r.ReadInt64(angle))
            return false;
        block_angles.push_back(angle);
    }
    return r.End();
}

bool BalancerRunEntry::operator==(const BalancerRunEntry& o) const
{
    // Derived or temporary data stays out: two entries with different trends are equal if their
    // stored fields match.
    return errors == o.errors && warnings == o.warnings && entered == o.entered &&
           sys::filetime_to_u64(time) == sys::filetime_to_u64(o.time) &&
           later_correction == o.later_correction && run_kind == o.run_kind &&
           reading_detection == o.reading_detection && plane_index == o.plane_index && point == o.point &&
           reading_amplitude_unit == o.reading_amplitude_unit && reading_speed_unit == o.reading_speed_unit &&
           weight_unit == o.weight_unit && is_equal_or_nan(amplitude, o.amplitude) &&
           is_equal_or_nan(phase, o.phase) && is_equal_or_nan(speed, o.speed) &&
           is_equal_or_nan(correction_mass, o.correction_mass) &&
           is_equal_or_nan(correction_angle, o.correction_angle) && is_equal_or_nan(reserved1, o.reserved1) &&
           is_equal_or_nan(reserved2, o.reserved2) && is_equal_or_nan(df_amplitude, o.df_amplitude) &&
           is_equal_or_nan(df_phase, o.df_phase) && df_unit == o.df_unit && df_detection == o.df_detection &&
           is_equal_or_nan(split_angle1, o.split_angle1) && is_equal_or_nan(split_angle2, o.split_angle2) &&
           split_component1 == o.split_component1 && split_component2 == o.split_component2 &&
           same_reals(block_angles, o.block_angles);
}

void BalancerRunEntry::Reset(bool clearTrend, bool clearBlocks)
{
    // How the values came (entered or measured) and the dynamic factor's
    // unit and detection stay what they were.
    errors = warnings = 0;
    amplitude = phase = speed = undef_value();
    df_amplitude = df_phase = undef_value();
    // The correction was worked out from the readings just dropped, so it goes with them.
    // weight_unit stays, which keeps block angles that are not cleared meaningful for BlockSum.
    ClearCorrection();
    if (clearBlocks)
        block_angles.clear();
    if (clearTrend)
        trend.Clear();
}

void BalancerRunEntry::ClearCorrection()
{
    correction_mass = correction_angle = undef_value();
    // Two equal components mean that no split is chosen, so both must be set; 0 alone is a valid
    // first position.
    split_component1 = split_component2 = 0;
    split_angle1 = split_angle2 = undef_value();
}

// The numbers are taken as they are and labelled mm/s with detection 3 (RMS), so a caller holding
// other units must convert first.
void BalancerRunEntry::SetDynamicFactor(double dfAmplitude, double dfPhase)
{
    df_amplitude = dfAmplitude;
    df_phase = dfPhase;
    df_unit = units::mm_s;
    df_detection = 3;
}

void BalancerRunEntry::ResetDynamicFactor()
{
    // Going through SetDynamicFactor also puts the unit and detection back to mm/s and 3, which
    // Reset leaves alone.
    SetDynamicFactor(undef_value(), undef_value());
}

void BalancerRunEntry::RejectWarnings()
{
    // Without warnings the correction must survive, so nothing is touched. This also makes a
    // second call harmless.
    if (warnings == 0)
        return;
    // The bits are merged with errors already present: errors 1 and warnings 4 give errors 5 and
    // warnings 0. The readings themselves stay.
    errors |= warnings;
    warnings = 0;
    ClearCorrection();
}

std::complex<double> BalancerRunEntry::BlockSum(const Unit& target) const
{
    // Blocks at 0 and 90 degrees sum to (1, 1) in weight_unit; a factor of 0.001 with no offset
    // turns that into (0.001, 0.001).
    const auto [re, im] = sum_unit_vectors(block_angles);
    double factor = 1.0;
    double offset = 0.0;
    if (!unit_conversion(&weight_unit, &target, factor, offset)) {
        // Set again so that the unconverted sum does not depend on what the failed conversion left
        // in the two variables.
        factor = 1.0;
        offset = 0.0;
    }
    // The offset is added to the real part alone, while the factor scales both parts.
    return {re * factor + offset, im * factor};
}

// ---------------------------------------------------------- BalancerPlaneEntry

bool BalancerPlaneEntry::Write(Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, kPlaneEntryBlockSize) && w.WriteByte(point) && w.End();
}

bool BalancerPlaneEntry::Read(Stream& stream)
{
    // A block too short to hold the point gives 0 instead of the previous value. The word is not
    // stored, so it keeps what the caller put there.
    point = 0;
    BlockReader r;
    return r.Begin(stream) && r.ReadByte(point) && r.End();
}

} // namespace k7700
