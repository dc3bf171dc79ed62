// The project's data file: one record per measured direction (for FRF
// projects the reference record first), its directory in memory and the
// deflection value derived from each record.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/base/freqtables.h"
#include "core/base/units.h"
#include "core/fs/filesystem.h"
#include "core/io/block.h"
#include "modules/owx/owx_project.h"
#include "platform/sys/winerror.h"

namespace owx
{
namespace
{

constexpr size_t kHeaderSize = sizeof(k7700::DataRecordHeader);
constexpr uint32_t kSensorBlockSize = 54;
// The header has one presence byte and the entry one sensor offset for each slot, so this number
// cannot change alone.
constexpr int kSlots = 2;
// Turns the degrees of orders and amplitude-and-phase records into the radians of the deflection
// values: 90 becomes about 1.571.
constexpr double kDegree = M_PI / 180.0;

// The default argument is evaluated at the call, so the exception carries the caller's place in
// the source, not this function's.
void ThrowIf(bool failed, int code, std::source_location where = std::source_location::current())
{
    if (failed)
        throw Exception(code, where);
}

// The frequency of an orders or amplitude-and-phase record: the speed it was
// measured at. A reading at a typed frequency makes its own pulses and
// leaves the record's speed at 0, so the typed frequency stands for it;
// without one the record's speed is taken as it stands.
double RecordFrequency(const k7700::DataRecordHeader& header, const k7700::DataCellTypeParam& typeParam)
{
    const double speed = header.speed;
    if (speed > 0.0 && std::isfinite(speed))
        return speed;
    double typed = 0.0;
    if (typeParam.GetFrequency(typed) && typed > 0.0 && std::isfinite(typed))
        return typed;
    return speed;
}

void ThrowStream(const k7700::Stream& stream, std::source_location where = std::source_location::current())
{
    // A stream that failed without leaving a code still gets a nonzero one.
    throw Exception(stream.error != 0 ? stream.error : k7700::STREAM_READ_FAILURE, where);
}

// The same for a failed write, with the cause it met.
void ThrowWriteFailure(const k7700::Stream& stream,
                       std::source_location where = std::source_location::current())
{
    throw Exception::OfFailedWrite(stream.error != 0 ? stream.error : k7700::STREAM_WRITE_FAILURE, where);
}

uint8_t& PresenceByte(k7700::DataRecordHeader& header, int slot)
{
    return slot == 0 ? header.hasChannelBlock0 : header.hasChannelBlock1;
}

uint8_t PresenceOf(const k7700::DataRecordHeader& header, int slot)
{
    return slot == 0 ? header.hasChannelBlock0 : header.hasChannelBlock1;
}

bool HasRecord(const RecordEntry& entry)
{
    // The data offset is the one to test: the first record's header lies at offset 0, but its data
    // always follows a header.
    return entry.dataOffset != 0;
}

// Seeks to a remembered offset, or remembers the current position.
void SeekOrRemember(k7700::Stream& stream, bool known, uint64_t& offset)
{
    // A stored record is revisited at its known offsets; a new one, or one met while scanning, is
    // passed through in sequence and its offsets are noted on the way.
    if (known) {
        if (!stream.SeekBegin(static_cast<int64_t>(offset)))
            ThrowStream(stream);
        return;
    }
    const int64_t position = stream.Tell();
    if (position < 0)
        ThrowStream(stream);
    offset = static_cast<uint64_t>(position);
}

} // namespace

void Project::WriteRecordSensor(const k7700::Sensor& sensor, k7700::Stream& stream)
{
    // The fields go out in a fixed order, and ReadRecord takes them back through Sensor::Read, so
    // the order cannot be changed here alone.
    k7700::BlockWriter w;
    const bool written = w.Begin(stream, kSensorBlockSize) && w.WriteInt32(sensor.extra) &&
                         w.WriteByte(sensor.icp ? 1 : 0) && w.WriteInt32(sensor.GetSensitivity()) &&
                         w.WriteInt32(sensor.GetRange()) && sensor.GetUnit().Save(stream) &&
                         w.WriteByte(sensor.GetOption()) && w.End();
    if (!written)
        ThrowWriteFailure(stream);
}

// Appends a direction's record when the entry has none, or else overwrites it in place. The layout
// is header, type block, sensor blocks, arrays. Overwriting works only because the sizes and block
// flags of a stored record stay the same.
void Project::WriteRecord(k7700::Stream& stream, int direction, const IRecord& record, RecordEntry& entry)
{
    ThrowIf(entry.damaged != 0, CorruptedData);
    sys::SetLastError(sys::ERROR_SUCCESS);
    try {
        const bool stored = HasRecord(entry);
        if (stored)
            ThrowIf(static_cast<int>(entry.header.proc82) != direction, CompatibilityError);
        k7700::DataRecordHeader header = record.GetHeader();
        // This header field holds the direction number, by which a scan finds out whose record it
        // is.
        header.proc82 = static_cast<uint32_t>(direction);
        const unsigned values = record.GetValueCount();
        ThrowIf(values != header.valueCount || record.GetTypeParam().GetValueCount() != header.valueCount,
                CompatibilityError);
        // Eight bytes for each double: 801 values in 2 arrays make 12816 bytes.
        header.payloadSize = values * record.GetArrayCount() * 8;
        for (int slot = 0; slot < kSlots; ++slot) {
            const uint8_t wanted = static_cast<unsigned>(slot) < record.GetChannelCount() ? 1 : 0;
            if (stored) {
                // A sensor block cannot come or go in a stored record, since the blocks behind it
                // have fixed places.
                ThrowIf(PresenceOf(entry.header, slot) != wanted, CompatibilityError);
                PresenceByte(header, slot) = PresenceOf(entry.header, slot);
            } else {
                PresenceByte(header, slot) = wanted;
            }
        }
        header.hasTypeBlock = stored ? entry.header.hasTypeBlock : 1;
        header.SetReadingsDoneByte();
        entry.header = header;

        if (stored) {
            if (!stream.SeekBegin(static_cast<int64_t>(entry.headerOffset)))
                ThrowWriteFailure(stream);
        } else {
            if (!stream.SeekEnd(0))
                ThrowWriteFailure(stream);
            SeekOrRemember(stream, false, entry.headerOffset);
        }
        if (!header.Write(stream))
            ThrowWriteFailure(stream);
        // A stored record keeps its type block untouched; the seek to the first sensor offset
        // jumps over it.
        if (!stored) {
            k7700::DataCellTypeParam typeParam = record.GetTypeParam();
            if (!typeParam.Write(stream))
                ThrowWriteFailure(stream);
        }
        for (int slot = 0; slot < kSlots; ++slot) {
            // The offset is noted for an absent sensor too; it then equals that of whatever
            // follows.
            SeekOrRemember(stream, stored, entry.sensorOffset[slot]);
            if (PresenceOf(header, slot) != 0)
                WriteRecordSensor(record.GetSensor(static_cast<unsigned>(slot)), stream);
        }
        SeekOrRemember(stream, stored, entry.dataOffset);
        for (unsigned i = 0; i < record.GetArrayCount(); ++i)
            if (!stream.Write(record.GetArray(i), values * 8))
                ThrowWriteFailure(stream);
    } catch (...) {
        // The file may now hold half a record, so the entry is barred: later reads and writes
        // through it throw CorruptedData.
        entry.damaged = 1;
        throw;
    }
}

// Reads the record at the entry's offsets, or, when the entry is empty, at the current position.
// In the second case it fills in the entry and returns the direction found; in the first the given
// direction must match the header's.
void Project::ReadRecord(k7700::Stream& stream, int& direction, IRecord& record, RecordEntry& entry)
{
    ThrowIf(entry.damaged != 0, CorruptedData);
    const bool stored = HasRecord(entry);
    if (stored) {
        ThrowIf(static_cast<int>(entry.header.proc82) != direction, CompatibilityError);
        if (!stream.SeekBegin(static_cast<int64_t>(entry.headerOffset)))
            ThrowStream(stream);
    } else {
        SeekOrRemember(stream, false, entry.headerOffset);
    }
    k7700::DataRecordHeader header;
    if (!header.Read(stream))
        ThrowStream(stream);
    if (header.readingsDone < header.readingsDoneByte)
        header.readingsDone = header.readingsDoneByte;
    if (stored)
        ThrowIf(static_cast<int>(header.proc82) != direction, CompatibilityError);
    else
        direction = static_cast<int>(header.proc82);
    // The sensors the record needs must be there. A further one in the file is allowed: it is read
    // below to get past it and then dropped.
    for (unsigned slot = 0; slot < record.GetChannelCount() && slot < kSlots; ++slot)
        ThrowIf(PresenceOf(header, static_cast<int>(slot)) != 1, CompatibilityError);
    const uint64_t values = record.GetValueCount();
    // Both sizes are checked before the arrays are read, as the record's buffers are already
    // allocated for its own count.
    ThrowIf(values != header.valueCount || values * record.GetArrayCount() * 8 != header.payloadSize,
            CompatibilityError);
    entry.header = header;
    record.GetHeader() = header;
    if (header.hasTypeBlock == 1) {
        k7700::DataCellTypeParam typeParam = record.GetTypeParam();
        if (!typeParam.Read(stream))
            ThrowStream(stream);
        // The block is read into a copy first, so that parameters that do not fit never reach the
        // record.
        ThrowIf(TypeParamsDiffer(typeParam, record.GetTypeParam()), CompatibilityError);
        record.GetTypeParam() = typeParam;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        SeekOrRemember(stream, stored, entry.sensorOffset[slot]);
        if (PresenceOf(header, slot) == 0)
            continue;
        k7700::Sensor sensor;
        if (!sensor.Read(stream))
            ThrowStream(stream);
        if (static_cast<unsigned>(slot) < record.GetChannelCount())
            record.GetSensor(static_cast<unsigned>(slot)) = sensor;
    }
    SeekOrRemember(stream, stored, entry.dataOffset);
    for (unsigned i = 0; i < record.GetArrayCount(); ++i)
        if (!stream.Read(record.GetArrayForWrite(i), static_cast<uint32_t>(values * 8)))
            ThrowStream(stream);
    record.Commit((header.proc103 & 1) != 0);
}

void Project::OpenIfClosed()
{
    if (!dataFile_.IsOpen())
        ScanDataFile();
}

// Rebuilds the directory and the deflection values by walking the file from record to record.
// Without data it leaves the file closed and returns.
void Project::ScanDataFile()
{
    Close();
    if (!HasData())
        return;
    const std::wstring path = DataFileName(DataDir(path_), measItem_.id);
    if (!dataFile_.OpenCreate(path))
        throw Exception(dataFile_.error != 0 ? dataFile_.error : k7700::STREAM_OPEN_FAILURE);
    ThrowIf(dataFile_.Tell() != 0, Eof);

    const k7700::DataCellTypeParam& typeParam = measItem_.data.definition.cell_type;
    const unsigned values = typeParam.GetValueCount();
    const int64_t size = dataFile_.Size();
    // The records below are sized by the stored definition: a damaged one
    // that claims more lines than any measurement has is refused, and so is
    // a data file too short to hold one record of that size, before
    // anything is allocated.
    ThrowIf(values > static_cast<unsigned>(k7700::max_lines()) + 1, InvalidItem);
    const unsigned arrays = typeParam.dataType == k7700::DT_FRESP ? 3 : 2;
    ThrowIf(size < 0, k7700::STREAM_READ_FAILURE);
    // For example, 801 values in 2 arrays need 12816 bytes besides the header. An empty file is
    // let through. The sum is made in 64 bits so that it cannot wrap.
    ThrowIf(size != 0 && static_cast<uint64_t>(size) < kHeaderSize + uint64_t{values} * arrays * 8,
            k7700::STREAM_END_OF_DATA);
    std::unique_ptr<IRecord> scratch;
    switch (typeParam.dataType) {
    case k7700::DT_ORDERS:
    case k7700::DT_APS:
        if (size != 0)
            scratch = std::make_unique<RecordOrda>(values);
        break;
    case k7700::DT_FRESP:
        if (size != 0)
            scratch = std::make_unique<RecordFresp>(values);
        break;
    default:
        throw Exception(InvalidItem);
    }
    // An empty file sizes nothing: its records are made when the first one
    // is stored, by a measurement that has their size.
    if (size == 0)
        return;
    // One scratch record serves the whole walk and is overwritten each time, so the values must be
    // computed before the next read.
    scratch->GetTypeParam() = typeParam;
    MakeReference();

    bool first = true;
    while (dataFile_.Tell() != size) {
        RecordEntry entry;
        int direction = 0;
        // In an FRF project the first record goes into the reference, which has to be loaded
        // before the others because their values are scaled with it.
        IRecord& record = first && reference_ ? *reference_ : *scratch;
        ReadRecord(dataFile_, direction, record, entry);
        ThrowIf(!SensorsMatch(record), CompatibilityError);
        records_[direction] = entry;
        ComputeValues(direction, record);
        first = false;
    }
}

void Project::MakeReference()
{
    const k7700::DataCellTypeParam& typeParam = measItem_.data.definition.cell_type;
    // An existing reference is kept, since it carries the running average.
    if (typeParam.dataType != k7700::DT_FRESP || reference_ != nullptr)
        return;
    reference_ = std::make_unique<RecordFresp>(typeParam.GetValueCount());
    reference_->GetTypeParam() = typeParam;
}

const DirectionValues& Project::GetValues()
{
    if (values_.empty())
        ScanDataFile();
    return values_;
}

const std::vector<DirectionValue>& Project::FindValues(int direction) const
{
    // A shared empty list makes it possible to return a reference without adding an entry to the
    // map, as Values would do.
    static const std::vector<DirectionValue> empty;
    const auto found = values_.find(direction);
    return found != values_.end() ? found->second : empty;
}

std::vector<DirectionValue>& Project::Values(int direction)
{
    return values_[direction];
}

bool Project::IsMeasured(int direction)
{
    OpenIfClosed();
    // The index operator adds an empty entry for an unknown direction, which is why a mere entry
    // does not count as a record.
    return HasRecord(records_[direction]);
}

std::set<int> Project::GetMeasuredDirections() const
{
    std::set<int> measured;
    for (const auto& [direction, entry] : records_)
        if (HasRecord(entry))
            measured.insert(direction);
    return measured;
}

void Project::LoadRecord(int direction, IRecord& record)
{
    OpenIfClosed();
    const auto found = records_.find(direction);
    ThrowIf(found == records_.end() || !HasRecord(found->second), NoData);
    // ReadRecord takes the direction by reference; for a stored record it only compares it.
    int read = direction;
    ReadRecord(dataFile_, read, record, found->second);
    ThrowIf(!SensorsMatch(record), CompatibilityError);
}

// Replaces the direction's list with one value, or leaves it empty when the record gives none.
// Amplitude is followed by phase in radians and the frequency.
void Project::ComputeValues(int direction, const IRecord& record)
{
    std::vector<DirectionValue>& list = values_[direction];
    list.clear();
    const k7700::DataRecordHeader& header = record.GetHeader();
    ThrowIf(header.status != 0, CorruptedData);
    const k7700::DataCellTypeParam& typeParam = measItem_.data.definition.cell_type;
    const unsigned count = record.GetValueCount();
    switch (typeParam.dataType) {
    case k7700::DT_ORDERS:
    case k7700::DT_APS: {
        // Orders: the first order (line 1); amplitude and phase: its value.
        const unsigned line = typeParam.dataType == k7700::DT_ORDERS ? 1 : 0;
        if (count <= line)
            return;
        const double amplitude = record.GetArray(0)[line];
        const double phase = record.GetArray(1)[line];
        // DBL_MAX marks a missing reading; the comparison also turns away NaN.
        if (amplitude < DBL_MAX && phase < DBL_MAX)
            list.push_back({amplitude, phase * kDegree, RecordFrequency(header, typeParam)});
        return;
    }
    case k7700::DT_FRESP: {
        const double delta = typeParam.GetDeltaX();
        if (!(delta > 0.0) || reference_ == nullptr)
            return;
        const double position = settings_.animationFrequency / delta;
        // Negative, NaN or beyond the lines: no value.
        if (!(position >= 0.0) || position >= count || position >= reference_->GetValueCount())
            return;
        const unsigned line = static_cast<unsigned>(position);
        double re = record.GetArray(0)[line];
        double im = record.GetArray(1)[line];
        if (re >= DBL_MAX || im >= DBL_MAX)
            return;
        if (direction != settings_.referenceDirection &&
            typeParam.params.fresp.frespResult != k7700::FRESP_RESULT_PAS) {
            // The response is relative to the reference, so multiplying by the reference amplitude
            // gives the deflection: 2 times 0.5 is 1. The reference's own record is already an
            // amplitude and is left alone.
            const double scale = reference_->GetArray(0)[line];
            re *= scale;
            im *= scale;
        }
        list.push_back({std::hypot(re, im), std::atan2(im, re), line * delta});
        return;
    }
    default:
        return;
    }
}

// Stores one measurement under each of the given directions. An FRF project first averages the
// reference spectrum into its reference record, so that the new values are scaled with the updated
// average.
void Project::StoreRecord(const std::vector<int>& directions, const IRecord& record,
                          const double* referenceSpectrum, const k7700::MeasPointSettings& pointSettings)
{
    const k7700::DataRecordHeader& header = record.GetHeader();
    // A failed measurement is refused before anything is written: a stored
    // record with a status would make every later scan of the file fail.
    ThrowIf(header.status != 0, CorruptedData);
    ThrowIf(!SensorsMatch(record), CompatibilityError);
    ThrowIf(TypeParamsIncompatible(record.GetTypeParam(), measItem_.data.definition.cell_type),
            CompatibilityError);

    changed_ = dataChanged_ = 1;
    // The sensors of this measurement become the project's, against which SensorsMatch can judge
    // later records.
    sensors_.clear();
    for (unsigned i = 0; i < record.GetChannelCount(); ++i)
        sensors_.push_back(record.GetSensor(i));
    WriteSettingsFile();

    ThrowIf(static_cast<int32_t>(header.cellId) != measItem_.id, CompatibilityError);
    if (!HasData()) {
        dataFile_.Close();
        sys::SetLastError(sys::ERROR_SUCCESS);
        const int code = k7700::create_dirs(DataDir(path_));
        if (code != 0)
            throw Exception::OfFailedWrite(code);
    }
    OpenIfClosed();
    // Scanning an empty file returns before it makes the reference, so the first FRF measurement
    // has to make it here.
    MakeReference();

    if (reference_ != nullptr) {
        ThrowIf(referenceSpectrum == nullptr, InvalidArgument);
        // The reference direction's record is kept by this method itself, so it cannot also be a
        // measured direction.
        ThrowIf(std::find(directions.begin(), directions.end(), settings_.referenceDirection) !=
                    directions.end(),
                InvalidArgument);
        const uint32_t count = reference_->GetHeader().readingsDone;
        // At the highest count, adding one would wrap to 0 and spoil the average, so the reference
        // then stays as it is.
        if (count != 0xFFFFFFFFu) {
            const uint32_t n = count + 1;
            reference_->GetHeader() = header;
            // Copying the header has just replaced the reference's own count with the
            // measurement's, so the new count must be set afterwards.
            reference_->GetHeader().readingsDone = n;
            for (unsigned i = 0; i < reference_->GetChannelCount() && i < record.GetChannelCount(); ++i)
                reference_->GetSensor(i) = record.GetSensor(i);
            double* average = reference_->GetArrayForWrite(0);
            double* third = reference_->GetArrayForWrite(2);
            const double* measured = record.GetArray(2);
            const unsigned lines = std::min(reference_->GetValueCount(), record.GetValueCount());
            for (unsigned k = 0; k < lines; ++k) {
                // The first measurement has n = 1, the tenth n = 10; the spectrum is averaged as
                // RMS, the third array linearly.
                average[k] = AverageRms(average[k], referenceSpectrum[k], n);
                if (measured != nullptr)
                    third[k] = AverageLinear(third[k], measured[k], n);
            }
        }
        RecordEntry& entry = records_[settings_.referenceDirection];
        // The reference must stand at the start of the file, because the scan takes the first
        // record for it.
        ThrowIf(entry.headerOffset != 0, CompatibilityError);
        WriteRecord(dataFile_, settings_.referenceDirection, *reference_, entry);
        ComputeValues(settings_.referenceDirection, *reference_);
    }

    k7700::MeasDefinition& definition = measItem_.data.definition;
    for (int direction : directions) {
        WriteRecord(dataFile_, direction, record, records_[direction]);
        ComputeValues(direction, record);
        placeItem_.data.point = pointSettings;
        definition.state = header.status != 0 ? 2 : 1;
        double entryValues[4] = {header.speed, DBL_MAX, DBL_MAX, DBL_MAX};
        // Only a record with a single value fills these fields; with two arrays they become speed,
        // first value, second value and DBL_MAX for none.
        for (unsigned i = 0; i < 3; ++i)
            if (record.GetValueCount() == 1 && i < record.GetArrayCount())
                entryValues[i + 1] = record.GetArray(i)[0];
        k7700::MeasDefinition::MakeValueEntry(definition.last_value, header.time, entryValues,
                                              static_cast<int32_t>(header.status));
    }
    WriteScriptFile();
}

} // namespace owx
