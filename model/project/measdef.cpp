/*
 * Stores, loads, copies and compares measurement definitions together with their value summaries
 * and online saving parameters. Each record is a sized block: StoredSize works out the length,
 * Write passes it to the block writer before the fields, and Read starts from defaults and takes
 * the fields in the same order. Size, write and read code therefore have to change together.
 * Optional parts are held by unique_ptr, so copying clones them and comparing looks at their
 * contents. The summary setters and getters at the end decide which previous value a caller sees.
 */
#include "model/project/measdef.h"

#include <cmath>
#include <limits>
#include <new>

#include "core/base/numeric.h"
#include "core/base/undef.h"
#include "core/io/block.h"
#include "model/project/internal.h"

namespace k7700
{

using project_detail::count_fits;

namespace
{

// Size word, active, state, value_f, condition_id, last_value, the short
// delay block, ctrl_button, has_save_params, threshold, threshold_id,
// online_saving, value_g, speed_source_id, value_h, three speed reals and
// repeat_count.
constexpr uint32_t kDefinitionFixedSize = 126;
// Size word 4, two flags 2, save_interval 4, three list counts 12, then three flags 3 and four
// integers 16: 41 bytes. The reals in the lists come on top.
constexpr uint32_t kSaveParamsFixedSize = 41;
// An absent optional entry is stored as a block holding nothing but its 4-byte size word.
constexpr uint32_t kEmptyBlock = 4;

// Order counts: the same limits in another sequence are different. Elements are not compared with
// ==, which is false for two NaNs.
bool same_reals(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!is_equal_or_nan(a[i], b[i]))
            return false;
    }
    return true;
}

// Puts out 4 bytes for the count and 8 for each real, which is what OnlineSaveParams::StoredSize
// reckons with.
bool write_reals(BlockWriter& w, const std::vector<double>& values)
{
    if (!w.WriteInt32(static_cast<uint32_t>(values.size())))
        return false;
    for (double v : values) {
        if (!w.WriteInt64(v))
            return false;
    }
    return true;
}

// The count (0 past the end), then that many reals; a real past the block's
// end is taken as 0.0.
bool read_reals(BlockReader& r, std::vector<double>& values)
{
    values.clear();
    uint32_t count = 0;
    // The count comes from the file, so it is checked at 8 bytes a real before reserve; a damaged
    // count then ends the read instead of asking for a huge allocation.
    if (!r.ReadInt32(count) || !count_fits(*r.stream(), count, sizeof(double)))
        return false;
    values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        double v = 0.0;
        if (!r.ReadInt64(v))
            return false;
        values.push_back(v);
    }
    return true;
}

bool same_optional_entry(const std::unique_ptr<ValueEntry>& a, const std::unique_ptr<ValueEntry>& b)
{
    // If either side is null, the two are equal only when both are. Past this point both can be
    // dereferenced.
    if (!a || !b)
        return !a && !b;
    return same_entry(*a, *b);
}

// Copies the object and not the pointer, so the two definitions never share an entry; null stays
// null.
template <typename T> std::unique_ptr<T> copy_of(const std::unique_ptr<T>& p)
{
    return p ? std::make_unique<T>(*p) : nullptr;
}

bool write_optional_entry(BlockWriter& w, const std::unique_ptr<ValueEntry>& entry)
{
    // The entry writes its own block straight to the stream under w. Null still writes an empty
    // block, so the fields after it keep their place.
    return entry ? write_value_entry(*w.stream(), *entry) : w.WriteEmptyBlock();
}

// Tells an absent entry from a stored one by looking at the block size first. A block that ends
// before this field counts as absent, not as an error. The entry is null after any failure,
// because the new object is handed over only once it has been read in full.
bool read_optional_entry(BlockReader& r, std::unique_ptr<ValueEntry>& entry)
{
    entry.reset();
    if (!r.HasMore())
        return true;
    BlockReader inner;
    Stream& stream = *r.stream();
    const int64_t start = stream.Tell();
    if (!inner.Begin(stream))
        return false;
    // Size 4 means no content, so the block is closed and the entry stays null.
    if (inner.size() == kEmptyBlock)
        return inner.End();
    // The size word has been consumed by the look ahead, and read_value_entry opens the block
    // itself, so the stream has to go back to the block's start.
    if (!stream.SeekBegin(start))
        return false;
    auto fresh = std::make_unique<ValueEntry>(reset_value_entry());
    if (!read_value_entry(stream, *fresh))
        return false;
    entry = std::move(fresh);
    return true;
}

} // namespace

// ------------------------------------------------------------------ summaries

ValueEntry reset_value_entry()
{
    ValueEntry entry;
    entry.kind = kEntryReset;
    entry.time = {};
    entry.speed = 0.0;
    entry.values[0] = entry.values[1] = entry.values[2] = 0.0;
    entry.status = 0;
    return entry;
}

bool is_complete_entry(const ValueEntry& entry)
{
    // kEntryComplete is tested as a mask: all its bits must be set, and further bits in kind do no
    // harm.
    return (entry.kind & kEntryComplete) == kEntryComplete;
}

bool is_valid_entry(const ValueEntry& entry)
{
    // Stricter than completeness: the first value must be defined too. The other two values and
    // the speed are not looked at.
    return is_complete_entry(entry) && is_defined(entry.values[0]);
}

bool same_entry(const ValueEntry& a, const ValueEntry& b)
{
    return a.kind == b.kind && sys::filetime_to_u64(a.time) == sys::filetime_to_u64(b.time) &&
           is_equal_or_nan(a.speed, b.speed) && is_equal_or_nan(a.values[0], b.values[0]) &&
           is_equal_or_nan(a.values[1], b.values[1]) && is_equal_or_nan(a.values[2], b.values[2]) &&
           a.status == b.status;
}

bool write_value_entry(Stream& stream, const ValueEntry& e)
{
    BlockWriter w;
    // The fields take 4 + 1 + 8 + 8 + 24 + 4 = 49 bytes, size word included, and
    // kDefinitionFixedSize counts last_value with the same 49. Only the low eight bits of kind are
    // stored.
    return w.Begin(stream, kValueEntryBlockSize) && w.WriteByte(static_cast<uint8_t>(e.kind)) &&
           w.WriteInt64(e.time) && w.WriteInt64(e.speed) && w.WriteInt64(e.values[0]) &&
           w.WriteInt64(e.values[1]) && w.WriteInt64(e.values[2]) && w.WriteInt32(e.status) && w.End();
}

bool read_value_entry(Stream& stream, ValueEntry& e)
{
    e = reset_value_entry();
    uint8_t kind = static_cast<uint8_t>(e.kind);
    BlockReader r;
    const bool read = r.Begin(stream) && r.ReadByte(kind) && r.ReadInt64(e.time) && r.ReadInt64(e.speed) &&
                      r.ReadInt64(e.values[0]) && r.ReadInt64(e.values[1]) && r.ReadInt64(e.values[2]) &&
                      r.ReadInt32(e.status) && r.End();
    // Runs after a failed read as well, so the entry may then hold some fields from the stream and
    // reset values for the others. Callers must check the result.
    e.kind = kind;
    return read;
}

// ----------------------------------------------------------- OnlineSaveParams

uint32_t OnlineSaveParams::StoredSize() const
{
    const size_t reals = abs_limits.size() + rel_limits.size() + min_limits.size();
    // With two absolute limits, one relative and none for the minimum this gives 41 + 8 * 3 = 65.
    return kSaveParamsFixedSize + 8 * static_cast<uint32_t>(reals);
}

bool OnlineSaveParams::Write(Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, StoredSize()) && w.WriteBool(all_readings) && w.WriteBool(check_changes) &&
           w.WriteInt32(save_interval) && write_reals(w, abs_limits) && write_reals(w, rel_limits) &&
           write_reals(w, min_limits) && w.WriteBool(flag_a) && w.WriteInt32(interval_a) &&
           w.WriteInt32(value_i) && w.WriteBool(flag_b) && w.WriteInt32(value_j) &&
           w.WriteInt32(interval_b) && w.WriteBool(flag_c) && w.End();
}

bool OnlineSaveParams::Read(Stream& stream)
{
    *this = OnlineSaveParams();
    BlockReader r;
    return r.Begin(stream) && r.ReadBool(all_readings) && r.ReadBool(check_changes) &&
           r.ReadInt32(save_interval) && read_reals(r, abs_limits) && read_reals(r, rel_limits) &&
           read_reals(r, min_limits) && r.ReadBool(flag_a) && r.ReadInt32(interval_a) &&
           r.ReadInt32(value_i) && r.ReadBool(flag_b) && r.ReadInt32(value_j) && r.ReadInt32(interval_b) &&
           r.ReadBool(flag_c) && r.End();
}

bool OnlineSaveParams::operator==(const OnlineSaveParams& o) const
{
    return all_readings == o.all_readings && check_changes == o.check_changes &&
           save_interval == o.save_interval && same_reals(abs_limits, o.abs_limits) &&
           same_reals(rel_limits, o.rel_limits) && same_reals(min_limits, o.min_limits) &&
           flag_a == o.flag_a && interval_a == o.interval_a && value_i == o.value_i && flag_b == o.flag_b &&
           value_j == o.value_j && interval_b == o.interval_b && flag_c == o.flag_c;
}

// -------------------------------------------------------------- MeasDefinition

MeasDefinition::MeasDefinition()
    : last_value(reset_value_entry()), threshold(-std::numeric_limits<double>::infinity()),
      maximum_speed(std::numeric_limits<double>::infinity())
{
}

MeasDefinition::~MeasDefinition() = default;

// Makes a deep copy: the optional entries, speed_source and speed_check become new objects owned
// by this definition. A new field must be added to this list, otherwise copies silently get its
// default.
MeasDefinition::MeasDefinition(const MeasDefinition& o)
    : active(o.active), state(o.state), cell_type(o.cell_type), options(o.options), value_f(o.value_f),
      condition_id(o.condition_id), last_value(o.last_value), own_delay(o.own_delay),
      delay_after_min(o.delay_after_min), ctrl_button(o.ctrl_button), has_save_params(o.has_save_params),
      save_params(o.save_params), previous_value(copy_of(o.previous_value)),
      kept_value(copy_of(o.kept_value)), speed_source(o.speed_source ? o.speed_source->Clone() : nullptr),
      threshold(o.threshold), threshold_id(o.threshold_id), online_saving(o.online_saving),
      value_g(o.value_g), speed_source_id(o.speed_source_id), value_h(o.value_h), speed_coef(o.speed_coef),
      minimum_speed(o.minimum_speed), maximum_speed(o.maximum_speed), repeat_count(o.repeat_count),
      speed_check(copy_of(o.speed_check))
{
    // A null clone of an existing source is treated as failed allocation, so a copy cannot quietly
    // lose its speed source.
    if (o.speed_source && !speed_source)
        throw std::bad_alloc();
}

MeasDefinition& MeasDefinition::operator=(const MeasDefinition& o)
{
    if (this != &o) {
        // The copy is finished before this object is touched, so an exception while copying leaves
        // it unchanged. The next line relies on a move assignment; with this operator alone it
        // would call itself without end.
        MeasDefinition copy(o);
        *this = std::move(copy);
    }
    return *this;
}

const MeasDefinition& MeasDefinition::Default()
{
    // Built on the first call and kept until the program ends, so the reference can be held. Read
    // copies it to reset an object.
    static const MeasDefinition definition;
    return definition;
}

uint32_t MeasDefinition::StoredSize() const
{
    // With no own delay, no save parameters and neither optional entry, the result is 126 + 4 + 4
    // = 134 plus the sizes of cell_type, options and the speed source field. speed_check adds
    // nothing, as it is not part of the stored block.
    uint32_t size = kDefinitionFixedSize + cell_type.StoredSize() + options.StoredSize() +
                    speed_source_field_size(speed_source.get());
    // The fixed size already covers the short delay block of 5 bytes; an own delay adds its 4-byte
    // integer.
    if (own_delay)
        size += 4;
    if (has_save_params)
        size += save_params.StoredSize();
    size += previous_value ? kValueEntryBlockSize : kEmptyBlock;
    size += kept_value ? kValueEntryBlockSize : kEmptyBlock;
    return size;
}

bool MeasDefinition::Write(Stream& stream) const
{
    // The cell record refreshes its legacy fields while writing: write a copy.
    DataCellTypeParam cell = cell_type;
    BlockWriter w;
    if (!(w.Begin(stream, StoredSize()) && w.WriteBool(active) && w.WriteByte(state) && cell.Write(stream) &&
          options.Write(stream) && w.WriteInt32(value_f) && w.WriteInt32(condition_id) &&
          write_value_entry(stream, last_value)))
        return false;
    // The delay is a nested block of 4 + 1 = 5 bytes, or 9 when delay_after_min follows. It must
    // be ended before w writes on, since both use the same stream.
    BlockWriter delay;
    if (!(delay.Begin(stream, own_delay ? 9 : 5) && delay.WriteBool(own_delay) &&
          (!own_delay || delay.WriteInt32(delay_after_min)) && delay.End()))
        return false;
    if (!(w.WriteInt32(ctrl_button) && w.WriteBool(has_save_params) &&
          (!has_save_params || save_params.Write(stream))))
        return false;
    return write_optional_entry(w, previous_value) && write_optional_entry(w, kept_value) &&
           write_speed_source_field(w, speed_source.get()) && w.WriteInt64(threshold) &&
           w.WriteInt32(threshold_id) && w.WriteBool(online_saving) && w.WriteInt32(value_g) &&
           w.WriteInt32(speed_source_id) && w.WriteInt32(value_h) && w.WriteInt64(speed_coef) &&
           w.WriteInt64(minimum_speed) && w.WriteInt64(maximum_speed) && w.WriteInt32(repeat_count) &&
           w.End();
}

// On failure the object is left partly read: defaults, overwritten by whatever fields came before
// the error.
bool MeasDefinition::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    return r.Begin(stream) && ReadFields(r) && r.End();
}

// Must take the fields in exactly the order Write puts them out. Parts with a block of their own
// go through ReadNested or the optional entry reader, and the flags own_delay and has_save_params
// decide whether the data behind them is expected.
bool MeasDefinition::ReadFields(BlockReader& r)
{
    Stream& stream = *r.stream();
    if (!(r.ReadBool(active) && r.ReadByte(state) && r.ReadNested(cell_type) && r.ReadNested(options) &&
          r.ReadInt32(value_f) && r.ReadInt32(condition_id) &&
          r.ReadNested([&] { return read_value_entry(stream, last_value); })))
        return false;
    const bool delayRead = r.ReadNested([&] {
        own_delay = false;
        BlockReader delay;
        return delay.Begin(stream) && delay.ReadBool(own_delay) &&
               (!own_delay || delay.ReadInt32(delay_after_min)) && delay.End();
    });
    if (!delayRead || !r.ReadInt32(ctrl_button))
        return false;
    has_save_params = false;
    if (!r.ReadBool(has_save_params) || (has_save_params && !r.ReadNested(save_params)))
        return false;
    if (!read_optional_entry(r, previous_value) || !read_optional_entry(r, kept_value))
        return false;
    // Only complete summaries are kept.
    if (previous_value && !is_complete_entry(*previous_value))
        previous_value.reset();
    if (kept_value && !is_complete_entry(*kept_value))
        kept_value.reset();
    return read_speed_source_field(r, speed_source) && r.ReadInt64(threshold) && r.ReadInt32(threshold_id) &&
           r.ReadBool(online_saving) && r.ReadInt32(value_g) && r.ReadInt32(speed_source_id) &&
           r.ReadInt32(value_h) && r.ReadInt64(speed_coef) && r.ReadInt64(minimum_speed) &&
           r.ReadInt64(maximum_speed) && r.ReadInt32(repeat_count);
}

namespace
{

bool same_speed_source(const std::unique_ptr<SpeedSourceParam>& a, const std::unique_ptr<SpeedSourceParam>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->Equals(*b);
}

bool same_speed_check(const std::unique_ptr<SpeedCheckSettings>& a,
                      const std::unique_ptr<SpeedCheckSettings>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

} // namespace

bool MeasDefinition::operator==(const MeasDefinition& o) const
{
    return Equals(o, false);
}

bool MeasDefinition::EqualsEffective(const MeasDefinition& o) const
{
    return Equals(o, true);
}

// The flag changes only how cell_type is compared; all other fields are treated alike in both
// modes. delay_after_min counts even when own_delay is false, so delays of 5 and 6 make two
// definitions differ although neither is stored.
bool MeasDefinition::Equals(const MeasDefinition& o, bool effectiveType) const
{
    const bool sameType =
        effectiveType ? cell_type.EqualsEffective(o.cell_type) : cell_type.Equals(o.cell_type);
    if (active != o.active || state != o.state || !sameType || options != o.options || value_f != o.value_f ||
        condition_id != o.condition_id || !same_entry(last_value, o.last_value) || own_delay != o.own_delay ||
        delay_after_min != o.delay_after_min || ctrl_button != o.ctrl_button ||
        has_save_params != o.has_save_params)
        return false;
    // Parameters that are switched off on both sides are ignored, whatever they hold.
    if (has_save_params && !(save_params == o.save_params))
        return false;
    return same_optional_entry(previous_value, o.previous_value) &&
           same_optional_entry(kept_value, o.kept_value) && same_speed_source(speed_source, o.speed_source) &&
           is_equal_or_nan(threshold, o.threshold) && threshold_id == o.threshold_id &&
           online_saving == o.online_saving && value_g == o.value_g && speed_source_id == o.speed_source_id &&
           value_h == o.value_h && is_equal_or_nan(speed_coef, o.speed_coef) &&
           is_equal_or_nan(minimum_speed, o.minimum_speed) &&
           is_equal_or_nan(maximum_speed, o.maximum_speed) && repeat_count == o.repeat_count &&
           same_speed_check(speed_check, o.speed_check);
}

// Compares a subset of what Equals does. Activity, state, options, delay, saving settings and the
// stored summaries are left out, so definitions that differ only there still match.
bool MeasDefinition::SameProcessing(const MeasDefinition& o) const
{
    return cell_same_processing(cell_type, o.cell_type) && condition_id == o.condition_id &&
           ctrl_button == o.ctrl_button && same_speed_source(speed_source, o.speed_source) &&
           is_equal_or_nan(threshold, o.threshold) && threshold_id == o.threshold_id &&
           speed_source_id == o.speed_source_id && is_equal_or_nan(speed_coef, o.speed_coef) &&
           is_equal_or_nan(minimum_speed, o.minimum_speed) &&
           is_equal_or_nan(maximum_speed, o.maximum_speed) && repeat_count == o.repeat_count &&
           same_speed_check(speed_check, o.speed_check);
}

bool cell_same_processing(const DataCellTypeParam& a, const DataCellTypeParam& b)
{
    return a.Equals(b);
}

// Drops the measured results and state, while the settings, speed source and limits stay.
void MeasDefinition::ClearOwned()
{
    state = 0;
    ResetLastValue();
    previous_value.reset();
    kept_value.reset();
}

void MeasDefinition::ResetLastValue()
{
    // Only kind and status change. Time, speed and values keep their old numbers, so the entry
    // must be judged by its kind, and same_entry can still tell it from a fresh reset entry.
    last_value.kind = kEntryReset;
    last_value.status = 0;
}

// An invalid entry does not leave the old one in place: it clears it, and GetPreviousValue then
// falls back to kept_value.
void MeasDefinition::SetPreviousValue(const ValueEntry& entry)
{
    if (is_valid_entry(entry))
        previous_value = std::make_unique<ValueEntry>(entry);
    else
        previous_value.reset();
}

void MeasDefinition::SetKeptValue(const ValueEntry& entry)
{
    if (is_valid_entry(entry))
        kept_value = std::make_unique<ValueEntry>(entry);
    else
        kept_value.reset();
}

ValueEntry MeasDefinition::GetPreviousValue() const
{
    // The order is previous_value, then kept_value, then a reset entry, so the caller gets a copy
    // and never null. An entry loaded from a stream was checked for completeness only, so its
    // first value may still be undefined.
    if (previous_value && is_complete_entry(*previous_value))
        return *previous_value;
    if (kept_value)
        return *kept_value;
    return reset_value_entry();
}

// The array must hold four numbers, speed first: {1500, 2, 3, 4} gives speed 1500 and values 2, 3,
// 4. The [4] in the parameter is not enforced by the language.
void MeasDefinition::MakeValueEntry(ValueEntry& entry, const sys::FILETIME& time, const double values[4],
                                    int32_t status)
{
    entry.kind = kEntryComplete;
    entry.time = time;
    entry.speed = values[0];
    entry.values[0] = values[1];
    entry.values[1] = values[2];
    entry.values[2] = values[3];
    entry.status = status;
}

bool MeasDefinition::IsSpeedOutside(double speed) const
{
    // A speed equal to either limit is inside. A NaN speed also gives false, since both
    // comparisons fail.
    return speed < GetMinimumSpeedScaled() || speed > GetMaximumSpeedScaled();
}

} // namespace k7700
