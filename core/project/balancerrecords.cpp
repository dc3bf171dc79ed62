/*
 * Saves, loads, compares and resets the stored data of a balancer project. A record is written as
 * one block whose size is given up front, field by field, and read back in the same order; a run
 * also nests a second block for its correction and ends with a counted list of reals. Any change
 * to the fields must therefore be made in Write, Read, the comparison and the size constant
 * together. A failed read returns false and may leave the object partly filled. In a run, new
 * states wait in pending_state until CommitState merges them and drops the old result.
 */
#include "core/project/balancerrecords.h"

#include <algorithm>

#include "core/base/filetimes.h"
#include "core/base/numeric.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/io/block.h"
#include "core/project/internal.h"

namespace k7700
{

using project_detail::count_fits;

namespace
{

// The sizes count the block's own 4-byte head and 36 bytes for each unit: 4 + two reals 16 + unit
// 36 + kind 4 = 60. The same figures add up to the run's fixed 275, which includes these 60, and
// to the record's 316.
constexpr uint32_t kCorrectionBlockSize = 60;
// The 4-byte head and the one byte of the flag.
constexpr uint32_t kFlagBlockSize = 5;

// Reading through a bool turns each nonzero byte into 1. The bool starts from the present flag, so
// the default survives when the reader supplies no value, and a failed read leaves the flag as it
// was.
bool read_flag_byte(BlockReader& r, uint8_t& flag)
{
    bool value = flag != 0;
    if (!r.ReadBool(value))
        return false;
    flag = value ? 1 : 0;
    return true;
}

// Giving both ends makes lists of different length unequal. The NaN-aware comparison is needed
// because NaN is not equal to itself, so a list holding one would differ from its own copy.
bool same_reals(const std::vector<double>& a, const std::vector<double>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), is_equal_or_nan);
}

} // namespace

// -------------------------------------------------------------- BalancerRecord

BalancerRecord::BalancerRecord(void* recordOwner) : owner(recordOwner) {}

// Built once, on the first call, with a null owner; Read copies it to reset a record.
const BalancerRecord& BalancerRecord::Default()
{
    static const BalancerRecord record;
    return record;
}

// Only the units are replaced. The numbers already in the record are not converted, so a caller
// that switches systems must convert them itself.
void BalancerRecord::SetUnits(bool imperial)
{
    vibration_unit = imperial ? units::ips : units::mm_s;
    speed_unit = units::RPM;
    weight_unit = imperial ? units::oz : units::gram;
    rotor_mass_unit = imperial ? units::lb : units::kg;
    radius_unit = imperial ? units::in : units::mm;
    unbalance_unit = Unit(imperial ? UNIT_OUNCE_METER : UNIT_GRAM_METER, kNoPrefix);
}

void BalancerRecord::ClearUnits()
{
    vibration_unit = weight_unit = rotor_mass_unit = radius_unit = unbalance_unit = units::None;
}

bool BalancerRecord::Write(Stream& stream)
{
    // The stamp is set even if the write then fails. As operator== compares the time, a record can
    // differ after saving from a copy taken before it.
    now_local(time);
    BlockWriter w;
    // The chain stops at the first failure. Units are saved straight to the stream between the
    // writer's own fields, so their place in the chain is their place in the block.
    return w.Begin(stream, StoredSize()) && w.WriteInt32(rotor_kind) && w.WriteInt32(value_k1) &&
           w.WriteInt32(value_k2) && w.WriteInt32(value_k3) && w.WriteInt32(value_k4) &&
           w.WriteByte(flag_k1) && w.WriteInt64(real_k1) && w.WriteByte(flag_k2) && w.WriteByte(flag_k3) &&
           vibration_unit.Save(stream) && speed_unit.Save(stream) && weight_unit.Save(stream) &&
           w.WriteInt64(real_k2) && w.WriteInt64(real_k3) && w.WriteByte(flag_k4) && w.WriteInt64(real_k4) &&
           w.WriteByte(flag_k5) && w.WriteInt64(time) && w.WriteByte(flag_k6) && w.WriteInt64(real_k5) &&
           rotor_mass_unit.Save(stream) && radius_unit.Save(stream) && w.WriteByte(flag_k7) &&
           w.WriteInt64(real_k6) && unbalance_unit.Save(stream) && w.WriteByte(flag_k8) &&
           w.WriteInt32(value_k5) && w.WriteInt32(value_k6) && w.WriteInt32(value_k7) && w.End();
}

bool BalancerRecord::Read(Stream& stream)
{
    // The assignment from the default would set the owner to null, so it is put aside and restored
    // before anything can fail.
    void* keep = owner;
    *this = Default();
    owner = keep;
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadInt32(rotor_kind) && r.ReadInt32(value_k1) && r.ReadInt32(value_k2) &&
          r.ReadInt32(value_k3) && r.ReadInt32(value_k4) && r.ReadByte(flag_k1) && r.ReadInt64(real_k1) &&
          r.ReadByte(flag_k2) && r.ReadByte(flag_k3) && read_unit_in_block(r, vibration_unit) &&
          read_unit_in_block(r, speed_unit) && read_unit_in_block(r, weight_unit) && r.ReadInt64(real_k2) &&
          r.ReadInt64(real_k3) && r.ReadByte(flag_k4) && r.ReadInt64(real_k4) && r.ReadByte(flag_k5) &&
          r.ReadInt64(time) && r.ReadByte(flag_k6) && r.ReadInt64(real_k5) &&
          read_unit_in_block(r, rotor_mass_unit) && read_unit_in_block(r, radius_unit) &&
          read_flag_byte(r, flag_k7) && r.ReadInt64(real_k6) && read_unit_in_block(r, unbalance_unit) &&
          read_flag_byte(r, flag_k8) && r.ReadInt32(value_k5)))
        return false;
    // Older builds kept this setting in flag_k3.
    if (value_k5 == 0 || value_k5 == 1) {
        // The flag must be copied before it is set to 1, or its old value would be lost. The
        // default of value_k5 is 1, so a block without that field also gets here: with a stored
        // flag_k3 of 0, value_k5 becomes 0 and flag_k3 becomes 1.
        value_k5 = flag_k3;
        flag_k3 = 1;
    }
    return r.ReadInt32(value_k6) && r.ReadInt32(value_k7) && r.End();
}

bool BalancerRecord::operator==(const BalancerRecord& o) const
{
    // The times are compared as 64-bit numbers, and two NaN reals count as equal.
    return rotor_kind == o.rotor_kind && value_k1 == o.value_k1 && value_k2 == o.value_k2 &&
           value_k3 == o.value_k3 && value_k4 == o.value_k4 && flag_k1 == o.flag_k1 &&
           is_equal_or_nan(real_k1, o.real_k1) && flag_k2 == o.flag_k2 && flag_k3 == o.flag_k3 &&
           vibration_unit == o.vibration_unit && speed_unit == o.speed_unit && weight_unit == o.weight_unit &&
           is_equal_or_nan(real_k2, o.real_k2) && is_equal_or_nan(real_k3, o.real_k3) &&
           flag_k4 == o.flag_k4 && is_equal_or_nan(real_k4, o.real_k4) && flag_k5 == o.flag_k5 &&
           sys::filetime_to_u64(time) == sys::filetime_to_u64(o.time) && flag_k6 == o.flag_k6 &&
           is_equal_or_nan(real_k5, o.real_k5) && rotor_mass_unit == o.rotor_mass_unit &&
           radius_unit == o.radius_unit && flag_k7 == o.flag_k7 && is_equal_or_nan(real_k6, o.real_k6) &&
           unbalance_unit == o.unbalance_unit && flag_k8 == o.flag_k8 && value_k5 == o.value_k5 &&
           value_k6 == o.value_k6 && value_k7 == o.value_k7;
}

// ----------------------------------------------------------------- BalancerRun

BalancerRun::BalancerRun()
    : corr_a(undef_value()), corr_b(undef_value()), result_a(undef_value()), result_b(undef_value())
{
    // The array has no initializer in the class, so without this its reals would be indeterminate.
    std::fill(std::begin(reals), std::end(reals), undef_value());
}

uint32_t BalancerRun::StoredSize() const
{
    // Depends on the present length of the list: three values give 275 + 24 = 299.
    return kFixedSize + 8 * static_cast<uint32_t>(values.size());
}

bool BalancerRun::Write(Stream& stream) const
{
    BlockWriter w;
    if (!(w.Begin(stream, StoredSize()) && w.WriteByte(state) && w.WriteByte(pending_state) &&
          w.WriteBool(flag_r1) && w.WriteInt64(time) && w.WriteInt32(value_r1) && w.WriteInt32(value_r2) &&
          w.WriteInt32(value_r3) && w.WriteByte(flag_r2) && w.WriteByte(flag_r3) &&
          vibration_unit.Save(stream) && speed_unit.Save(stream) && weight_unit.Save(stream)))
        return false;
    for (double real : reals) {
        if (!w.WriteInt64(real))
            return false;
    }
    // The correction block is written while the outer block is still open, and its bytes count
    // towards the outer size.
    BlockWriter c;
    if (!(c.Begin(stream, kCorrectionBlockSize) && c.WriteInt64(corr_a) && c.WriteInt64(corr_b) &&
          corr_unit.Save(stream) && c.WriteInt32(corr_kind) && c.End()))
        return false;
    // The count goes ahead of the list because Read needs it to know how many reals follow.
    if (!(w.WriteInt64(result_a) && w.WriteInt64(result_b) && w.WriteByte(flag_r4) && w.WriteByte(flag_r5) &&
          w.WriteInt32(static_cast<uint32_t>(values.size()))))
        return false;
    for (double v : values) {
        if (!w.WriteInt64(v))
            return false;
    }
    return w.End();
}

bool BalancerRun::Read(Stream& stream)
{
    *this = BalancerRun();
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadByte(state) && r.ReadByte(pending_state) && r.ReadBool(flag_r1) &&
          r.ReadInt64(time) && r.ReadInt32(value_r1) && r.ReadInt32(value_r2) && r.ReadInt32(value_r3) &&
          r.ReadByte(flag_r2) && r.ReadByte(flag_r3) && read_unit_in_block(r, vibration_unit) &&
          read_unit_in_block(r, speed_unit) && read_unit_in_block(r, weight_unit)))
        return false;
    for (double& real : reals) {
        if (!r.ReadInt64(real))
            return false;
    }
    // The inner block has a reader of its own on the same stream. The result is kept and tested
    // first in the next condition, so a bad correction ends the read before the results.
    const bool correction = r.ReadNested([&] {
        BlockReader c;
        return c.Begin(stream) && c.ReadInt64(corr_a) && c.ReadInt64(corr_b) &&
               read_unit_in_block(c, corr_unit) && c.ReadInt32(corr_kind) && c.End();
    });
    uint32_t count = 0;
    // The count is checked against the stream before reserve, so a damaged count that does not fit
    // is refused before memory is requested for it.
    if (!(correction && r.ReadInt64(result_a) && r.ReadInt64(result_b) && r.ReadByte(flag_r4) &&
          r.ReadByte(flag_r5) && r.ReadInt32(count) && count_fits(stream, count, sizeof(double))))
        return false;
    values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        double v = 0.0; // past the block's end
        if (!r.ReadInt64(v))
            return false;
        values.push_back(v);
    }
    return r.End();
}

bool BalancerRun::operator==(const BalancerRun& o) const
{
    return state == o.state && pending_state == o.pending_state && flag_r1 == o.flag_r1 &&
           sys::filetime_to_u64(time) == sys::filetime_to_u64(o.time) && value_r1 == o.value_r1 &&
           value_r2 == o.value_r2 && value_r3 == o.value_r3 && flag_r2 == o.flag_r2 && flag_r3 == o.flag_r3 &&
           vibration_unit == o.vibration_unit && speed_unit == o.speed_unit && weight_unit == o.weight_unit &&
           std::equal(std::begin(reals), std::end(reals), std::begin(o.reals), is_equal_or_nan) &&
           is_equal_or_nan(corr_a, o.corr_a) && is_equal_or_nan(corr_b, o.corr_b) &&
           corr_unit == o.corr_unit && corr_kind == o.corr_kind && is_equal_or_nan(result_a, o.result_a) &&
           is_equal_or_nan(result_b, o.result_b) && flag_r4 == o.flag_r4 && flag_r5 == o.flag_r5 &&
           same_reals(values, o.values);
}

// Of the seven reals only the first five are reset; reals[5] and reals[6] keep their values, as do
// the units, the time and corr_kind.
void BalancerRun::ClearValues(bool clearLists, bool clearValuesList)
{
    state = pending_state = 0;
    std::fill(reals, reals + 5, undef_value());
    corr_a = corr_b = result_a = result_b = undef_value();
    flag_r4 = flag_r5 = 0;
    if (clearValuesList)
        values.clear();
    if (clearLists) {
        for (auto& list : work_lists)
            list.clear();
        work_value = 0.0;
    }
}

// Narrower than ClearValues: the first three reals, the states and the correction stay.
void BalancerRun::ClearResult()
{
    reals[3] = reals[4] = undef_value();
    flag_r4 = flag_r5 = 0;
    result_a = result_b = undef_value();
}

// Unit and kind are set along with the numbers, to the same values a new run has, so
// ResetCorrection brings all four fields back to their initial state.
void BalancerRun::SetCorrection(double a, double b)
{
    corr_a = a;
    corr_b = b;
    corr_unit = units::mm_s;
    corr_kind = 3;
}

void BalancerRun::ResetCorrection()
{
    SetCorrection(undef_value(), undef_value());
}

// The bits are merged, not replaced: state 1 with pending 2 gives 3. With nothing pending the
// result is kept, so a second call in a row changes nothing.
void BalancerRun::CommitState()
{
    if (pending_state == 0)
        return;
    state |= pending_state;
    pending_state = 0;
    ClearResult();
}

std::complex<double> BalancerRun::PhasorSum(const Unit& target) const
{
    // Each value adds a vector of length 1, so only directions count: 0 and 90 degrees give 1 +
    // 1i, and 0 and 180 cancel out.
    const auto [re, im] = sum_unit_vectors(values);
    double factor = 1.0;
    double offset = 0.0;
    if (!unit_conversion(&weight_unit, &target, factor, offset)) {
        // Set again so that nothing a failed conversion may have left in them reaches the sum.
        factor = 1.0;
        offset = 0.0;
    }
    return {re * factor + offset, im * factor};
}

// ---------------------------------------------------------------- BalancerFlag

bool BalancerFlag::Write(Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, kFlagBlockSize) && w.WriteByte(value) && w.End();
}

bool BalancerFlag::Read(Stream& stream)
{
    // Cleared first, so a read that fails at the start leaves 0 and not the earlier flag. The byte
    // is taken as stored, without the reduction to 0 or 1 that read_flag_byte makes.
    value = 0;
    BlockReader r;
    return r.Begin(stream) && r.ReadByte(value) && r.End();
}

} // namespace k7700
