/*
 * Gives the Sorvu records their defaults, stores them on a Stream as nested blocks and prints them
 * as text. A value set holds four values and an array of points, and a point holds its averages,
 * live value, fast change and severity, each read and written as a block of its own inside the
 * outer one. Each Read first goes back to the defaults, then takes the fields in exactly the order
 * in which Write puts them, so the two must change together. The first failure returns false at
 * once and leaves the record partly filled.
 */
#include "online/sorvupoint.h"

#include <cfloat>
#include <cstring>
#include <iomanip>
#include <limits>

#include "core/base/filetimes.h"
#include "core/io/block.h"
#include "core/io/stream.h"
#include "online/packedfields.h"

namespace k7700
{

namespace
{

// A 0/1 flag byte; older writers stored values above 1.
bool read_flag(BlockReader& reader, uint8_t& flag)
{
    if (!reader.ReadByte(flag))
        return false;
    if (flag > 1)
        flag = 1;
    return true;
}

} // namespace

// ---------------------------------------------------------------- defaults

SorvuValue::SorvuValue() : size(28), value(DBL_MAX), status(kSorvuStatusNoReading), id(0), time{} {}

// The infinite start values let the first sample replace both minimum and maximum by plain
// comparison. The 57 bytes add up from the fields Read takes, 1 + 8 + 8 + 4 + 3 * 8 + 4 + 4 = 53,
// and 4 for size, so a new field changes this number too.
SorvuAverage::SorvuAverage()
    : size(57), completed(0), begin{}, end{}, cnt(0), avg(DBL_MAX),
      minimum(std::numeric_limits<double>::infinity()), maximum(-std::numeric_limits<double>::infinity()),
      num_samples(0), semaphore_status(0)
{
}

// Unlike in SorvuAverage, minimum and maximum start at DBL_MAX like the value itself, so they
// cannot be built up by comparison from these defaults.
SorvuLive::SorvuLive()
    : size(45), time{}, status(kSorvuStatusNoReading), live(DBL_MAX), minimum(DBL_MAX), maximum(DBL_MAX),
      semaphore_status(0), valid(0)
{
}

// The limits are ratios of avg1 to avg2, not percents: by default Evaluate gives semaphore 2 from
// a ratio of 2.0 and 3 from 4.0.
SorvuFastChange::SorvuFastChange() : size(32), live(0.0), warning(2.0), danger(4.0), semaphore_status(0) {}

// The parts fix this number: 1 for used, 4 * 57 for the averages, 45, 32 and 4 for point_id make
// 310; with 4 for size, 40 are left for the severity.
SorvuPointRecord::SorvuPointRecord() : size(354), used(0), point_id(0) {}

// Four values of 28 bytes, six points of 354, the semaphore and size at 4 each: 112 + 2124 + 8 =
// 2244.
SorvuValueSet::SorvuValueSet() : size(2244), semaphore_status(0) {}

// ------------------------------------------------------------- SorvuValue

bool SorvuValue::Read(Stream& stream)
{
    *this = SorvuValue();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    // packed::read hands the field's present value to the reader and stores it back whatever the
    // outcome, so a field the reader leaves alone keeps its default. size is not among the fields
    // read and keeps its constructor value.
    if (!packed::read<double>(reader, &value) || !packed::read<uint32_t>(reader, &status) ||
        !packed::read<uint32_t>(reader, &id) || !packed::read<sys::FILETIME>(reader, &time))
        return false;
    return reader.End();
}

bool SorvuValue::Write(Stream& stream) const
{
    BlockWriter writer;
    // The block's length is given before any field is written, so StoredSize() has to match what
    // follows.
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!packed::write<double>(writer, &value) || !packed::write<uint32_t>(writer, &status) ||
        !packed::write<uint32_t>(writer, &id) || !packed::write<sys::FILETIME>(writer, &time))
        return false;
    return writer.End();
}

// ----------------------------------------------------------- SorvuAverage

bool SorvuAverage::Read(Stream& stream)
{
    *this = SorvuAverage();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!read_flag(reader, completed) || !packed::read<sys::FILETIME>(reader, &begin) ||
        !packed::read<sys::FILETIME>(reader, &end) || !packed::read<uint32_t>(reader, &cnt) ||
        !packed::read<double>(reader, &avg) || !packed::read<double>(reader, &minimum) ||
        !packed::read<double>(reader, &maximum) || !packed::read<uint32_t>(reader, &num_samples) ||
        !packed::read<uint32_t>(reader, &semaphore_status))
        return false;
    return reader.End();
}

bool SorvuAverage::Write(Stream& stream) const
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!writer.WriteByte(completed) || !packed::write<sys::FILETIME>(writer, &begin) ||
        !packed::write<sys::FILETIME>(writer, &end) || !packed::write<uint32_t>(writer, &cnt) ||
        !packed::write<double>(writer, &avg) || !packed::write<double>(writer, &minimum) ||
        !packed::write<double>(writer, &maximum) || !packed::write<uint32_t>(writer, &num_samples) ||
        !packed::write<uint32_t>(writer, &semaphore_status))
        return false;
    return writer.End();
}

// -------------------------------------------------------------- SorvuLive

bool SorvuLive::Read(Stream& stream)
{
    *this = SorvuLive();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!packed::read<sys::FILETIME>(reader, &time) || !packed::read<uint32_t>(reader, &status) ||
        !packed::read<double>(reader, &live) || !packed::read<double>(reader, &minimum) ||
        !packed::read<double>(reader, &maximum) || !packed::read<uint32_t>(reader, &semaphore_status) ||
        !read_flag(reader, valid))
        return false;
    return reader.End();
}

bool SorvuLive::Write(Stream& stream) const
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!packed::write<sys::FILETIME>(writer, &time) || !packed::write<uint32_t>(writer, &status) ||
        !packed::write<double>(writer, &live) || !packed::write<double>(writer, &minimum) ||
        !packed::write<double>(writer, &maximum) || !packed::write<uint32_t>(writer, &semaphore_status) ||
        !writer.WriteByte(valid))
        return false;
    return writer.End();
}

// -------------------------------------------------------- SorvuFastChange

bool SorvuFastChange::Read(Stream& stream)
{
    *this = SorvuFastChange();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!packed::read<double>(reader, &live) || !packed::read<double>(reader, &warning) ||
        !packed::read<double>(reader, &danger) || !packed::read<uint32_t>(reader, &semaphore_status))
        return false;
    return reader.End();
}

bool SorvuFastChange::Write(Stream& stream) const
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!packed::write<double>(writer, &live) || !packed::write<double>(writer, &warning) ||
        !packed::write<double>(writer, &danger) || !packed::write<uint32_t>(writer, &semaphore_status))
        return false;
    return writer.End();
}

// ------------------------------------------------------- SorvuPointRecord

bool SorvuPointRecord::Read(Stream& stream)
{
    *this = SorvuPointRecord();
    // Must follow the reset to defaults, which would otherwise fill the severity again. A record
    // stored without a severity block thus ends with all its bytes zero, which tells it apart from
    // one with default limits.
    std::memset(static_cast<void*>(&severity), 0, sizeof(severity));
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!read_flag(reader, used) || !reader.ReadNested(avg1) || !reader.ReadNested(avg2) ||
        !reader.ReadNested(avg3) || !reader.ReadNested(avg4) || !reader.ReadNested(live) ||
        !reader.ReadNested(fast_change) || !packed::read<uint32_t>(reader, &point_id))
        return false;
    // The severity takes its default only when its block is there.
    if (reader.HasMore()) {
        severity = SorvuSeverity();
        if (!reader.ReadNested(severity))
            return false;
    }
    return reader.End();
}

bool SorvuPointRecord::Write(Stream& stream) const
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    // The nested records go straight to the stream between the writer's own fields, so the order
    // of the calls is the stored order; used has to come first and point_id between fast_change
    // and severity.
    if (!writer.WriteByte(used) || !avg1.Write(stream) || !avg2.Write(stream) || !avg3.Write(stream) ||
        !avg4.Write(stream) || !live.Write(stream) || !fast_change.Write(stream) ||
        !packed::write<uint32_t>(writer, &point_id) || !severity.Write(stream))
        return false;
    return writer.End();
}

// ---------------------------------------------------------- SorvuValueSet

bool SorvuValueSet::Read(Stream& stream)
{
    // Has to stay before the assignment, since clearing afterwards would wipe out the defaults.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    *this = SorvuValueSet();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!reader.ReadNested(speed) || !reader.ReadNested(machine) || !reader.ReadNested(spectrum) ||
        !reader.ReadNested(bearing))
        return false;
    // The number of points is not stored: it is the array's length on both sides, so changing the
    // array changes the stored form.
    for (SorvuPointRecord& point : points) {
        if (!reader.ReadNested(point))
            return false;
    }
    if (!packed::read<uint32_t>(reader, &semaphore_status))
        return false;
    return reader.End();
}

bool SorvuValueSet::Write(Stream& stream) const
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!speed.Write(stream) || !machine.Write(stream) || !spectrum.Write(stream) || !bearing.Write(stream))
        return false;
    for (const SorvuPointRecord& point : points) {
        if (!point.Write(stream))
            return false;
    }
    if (!packed::write<uint32_t>(writer, &semaphore_status))
        return false;
    return writer.End();
}

// -------------------------------------------------------------- text forms

std::ostream& operator<<(std::ostream& out, const SorvuAverage& average)
{
    // Both words are padded to 11 characters, so the columns after them line up.
    out << (average.completed ? "  completed" : "uncompleted") << ", ";
    write_filetime(packed::load<sys::FILETIME>(&average.begin), out);
    out << ", ";
    write_filetime(packed::load<sys::FILETIME>(&average.end), out);
    // std::setw holds for the next output only and is repeated, while std::fixed and the precision
    // of 1 stay set on the caller's stream afterwards.
    out << ", " << std::fixed << std::setprecision(1) << std::setw(4) << average.cnt << ", " << std::setw(10)
        << double(average.avg) << ", " << std::setw(10) << double(average.minimum) << ", " << std::setw(10)
        << double(average.maximum) << ", " << std::setw(10) << average.num_samples;
    return out;
}

std::ostream& operator<<(std::ostream& out, const SorvuLive& live)
{
    write_filetime(packed::load<sys::FILETIME>(&live.time), out);
    // No precision is set here: printed alone, the numbers use whatever the stream has, but within
    // a point they follow the averages and so get one decimal.
    out << ", " << std::fixed << std::setw(10) << double(live.live) << ", " << std::setw(10)
        << double(live.minimum) << ", " << std::setw(10) << double(live.maximum);
    return out;
}

std::ostream& operator<<(std::ostream& out, const SorvuFastChange& fastChange)
{
    out << std::fixed << std::setw(10) << double(fastChange.live) << ", " << std::setw(10)
        << double(fastChange.warning) << ", " << std::setw(10) << double(fastChange.danger);
    return out;
}

std::ostream& operator<<(std::ostream& out, const SorvuPointRecord& point)
{
    out << "used: " << (point.used != 0 ? 1 : 0) << "\n";
    // The averages are printed before live and fast change, which take over their precision. The
    // labels count from 1, the array from 0, so "avg 1" is averages[0].
    const SorvuAverage* averages[] = {&point.avg1, &point.avg2, &point.avg3, &point.avg4};
    for (int n = 1; n <= 4; ++n)
        out << "avg " << n << ": " << *averages[n - 1] << "\n";
    out << "live: " << point.live << "\n";
    out << "fast change: " << point.fast_change << "\n";
    return out;
}

} // namespace k7700
