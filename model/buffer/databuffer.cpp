/*
 * Keeps one measurement's current record together with its data file, the directory of stored
 * records and the buffer's copy of the project item. Three pointers (header, type record, sensors)
 * say which record is current: they lead either to the buffer's own members, where a measured
 * record is committed, or into a directory entry whose record was loaded. A measured record passes
 * from CommitRecord to AppendRecord when the file is open, or waits for Save; a stored one comes
 * in through Open, SelectRecordAt and LoadRecord. Most methods take the buffer's lock and call
 * each other while holding it, so the lock must be re-entrant.
 */
#include "model/buffer/databuffer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/base/filetimes.h"
#include "core/base/recordstatus.h"
#include "core/base/undef.h"
#include "core/base/units.h"
#include "core/fs/filesystem.h"
#include "model/buffer/databuffer_typeinfo.h"
#include "model/buffer/writebudget.h"
#include "online/valuecondition.h"
#include "platform/sys/winerror.h"
#include "text/langtexts.h"
#include "text/valuetexts.h"

namespace k7700
{

using Guard = std::lock_guard<sys::CriticalSection>;

// ------------------------------------------------------------ error codes

std::wstring buffer_error_text(int32_t code)
{
    return BufferErrorText(&code).str();
}

// -------------------------------------------------------------- AnglePair

bool AnglePair::Set(float a, float b)
{
    // The stored angles are recomputed rather than answered with true at
    // once: a pair too close together stays unusable on every call, and an
    // invalid pair in between (which clears sinDiff) does not leave the
    // stored angles with a zero divisor.
    sinDiff = 0.0;
    // The early return leaves sinDiff at 0 and the angles of the last valid pair in place.
    if (!is_valid_angle(a) || !is_valid_angle(b))
        return false;
    // Degrees to radians, pi / 180.
    constexpr double r = 0.017453292519943295;
    angleA = a;
    angleB = b;
    sinA = std::sin(a * r);
    sinB = std::sin(b * r);
    cosA = std::cos(a * r);
    cosB = std::cos(b * r);
    sinDiff = std::sin((static_cast<double>(a) - b) * r);
    // The two directions must be roughly 30 to 150 degrees apart. Angles 0 and 90 give 1 and pass;
    // 10 and 20 give about 0.17 and fail, though the angles and their sines stay stored.
    return std::fabs(sinDiff) >= 0.5;
}

// -------------------------------------------------------------- BufferPtr

const MeasItem* BufferPtr::GetItem() const
{
    return buffer_ ? &buffer_->item : nullptr;
}

// This is the item's own type record, which differs from currentType while a stored record is
// shown.
const DataCellTypeParam* BufferPtr::GetTypeParam() const
{
    return buffer_ ? &buffer_->item.typeParam : nullptr;
}

// ------------------------------------------------------------- ValueEntry

ValueEntry::ValueEntry()
    : kind(3), time{}, speed(undef_value()), values{undef_value(), undef_value(), undef_value()}, status(0)
{
}

// -------------------------------------------------------- life and lock

DataBuffer::DataBuffer()
{
    // The pointers start at the buffer's own members, so they are valid before any record exists.
    currentHeader = &header;
    currentType = &item.typeParam;
    currentSensors = &sensors;
    header.valueCount = bufferinfo::value_count(item.typeParam);
    InitSensors();
}

DataBuffer::~DataBuffer()
{
    // The classes finish their data file in their own destructors, while
    // their payload still exists; what is left here is only the handle.
    file.Close();
}

// Makes the buffer class that fits the item's type and gives it a copy of the item. The result is
// null for a null source, for an item that is not a measurement, and for a type without a class;
// otherwise the caller receives the new object.
DataBuffer* DataBuffer::Create(const MeasItem* source, IBufferProject* owner)
{
    if (!source || source->kind != kItemKindMeasurement)
        return nullptr;
    const DataCellTypeParam& type = source->typeParam;
    DataBuffer* buffer = CreateForType(type.dataType, type.innerType, &type);
    if (!buffer)
        return nullptr;
    Guard guard(buffer->lock);
    // The item goes in first: ResetCurrent takes the value count from its type record, and
    // InitSensors takes the channels from it.
    buffer->item = *source;
    buffer->project = owner;
    buffer->ResetCurrent();
    buffer->Clear();
    buffer->InitSensors();
    return buffer;
}

// Wraps a bare type record in an item, so that a child is made the same way as a buffer of the
// project. The child names itself as its parent.
void DataBuffer::ReplaceChild(BufferPtr& slot, const DataCellTypeParam& type, int32_t id)
{
    MeasItem child;
    child.id = id;
    child.parentId = id;
    child.typeParam = type;
    ReplaceChildWithItem(slot, child);
}

// The child gets no project, so its calls into the project are skipped. If Create refuses the
// item, the slot ends up empty.
void DataBuffer::ReplaceChildWithItem(BufferPtr& slot, const MeasItem& childItem)
{
    slot.Reset();
    slot.Reset(Create(&childItem, nullptr));
}

// ------------------------------------------------------ class defaults

const Unit* DataBuffer::GetValueUnit(uint32_t)
{
    Guard guard(lock);
    // Asks for the unit of the current type, so while a stored record is shown its own unit
    // counts, not the item's.
    return bufferinfo::unit(*currentType);
}

// Pads a series to the length of complexValues by repeating its last value: with four values
// wanted, {1, 2} becomes {1, 2, 2, 2}. A longer series is not cut, and an empty one stays empty
// because it has no last value to repeat.
void DataBuffer::Resample(std::vector<double>& out, const std::vector<double>& in)
{
    Guard guard(lock);
    const size_t n = complexValues.size();
    out = in;
    if (in.size() == n || in.empty())
        return;
    while (out.size() < n)
        out.push_back(in.back());
}

// The pointers lead straight into the channel arrays and are good only while those arrays stay
// allocated. Unlike GetValueArray, this does not skip the extra values at the start of each array.
void DataBuffer::GetSignalViews(std::vector<const double*>& out)
{
    FormDeferredValues();
    out.assign(channelValues.begin(), channelValues.end());
}

void DataBuffer::CopyViewSettings(const DataBuffer* other)
{
    if (!other || other == this)
        return;
    // Read the other buffer under its lock, then write under ours: never
    // both locks at once, so two buffers copying from each other cannot
    // wait for each other.
    int32_t otherType;
    ViewRange otherView;
    {
        Guard guard(other->lock);
        otherType = other->currentType->dataType;
        otherView = other->viewState;
    }
    Guard guard(lock);
    // View positions mean something only for the same kind of data, so a buffer of another data
    // type leaves the view as it was.
    if (otherType != currentType->dataType)
        return;
    viewState = otherView;
}

void DataBuffer::FillValueEntry(ValueEntry& entry, const DirectoryEntry& e)
{
    // Starting from a fresh entry leaves the three values undefined, so nothing of an earlier
    // record can remain in them.
    entry = ValueEntry();
    entry.time = e.header.time;
    entry.speed = e.header.speed;
    entry.status = static_cast<int32_t>(e.header.status);
}

void DataBuffer::FillValueEntry(ValueEntry& entry)
{
    Guard guard(lock);
    entry = ValueEntry();
    entry.time = currentHeader->time;
    entry.speed = currentHeader->speed;
    entry.status = static_cast<int32_t>(currentHeader->status);
}

// Links the buffer whose condition TestAlarm will ask. A null pointer, the buffer itself or a
// buffer without a condition removes the link, and the result says whether a link now exists.
bool DataBuffer::SetAlarmSource(DataBuffer* other)
{
    // The other buffer is asked under its own lock, then the link is set
    // under ours: never both locks at once.
    bool hasCondition = false;
    if (other && other != this) {
        Guard guard(other->lock);
        hasCondition = other->condition != nullptr;
    }
    Guard guard(lock);
    alarmSource = hasCondition ? other : nullptr;
    return hasCondition;
}

// Only the pointer is kept, so the other buffer must outlive the link; null removes it.
bool DataBuffer::SetStatusSource(DataBuffer* other)
{
    Guard guard(lock);
    statusSource = other;
    return true;
}

// True means that the source's condition does not hold, and the reason is then added to `flags`.
// Without a source there is no alarm.
bool DataBuffer::TestAlarm(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags)
{
    DataBuffer* source;
    {
        Guard guard(lock);
        // The link is copied and the own lock released before the source is asked, so two buffers
        // that watch each other cannot wait for each other.
        source = alarmSource;
    }
    // The source's test takes the source's lock.
    return source && !source->TestCondition(ignoreIcpErrors, ignoreOverloads, flags);
}

// True when the source's current record carries a condition bit in its status; those bits are
// added to `flags`. A faulty source record answers false and sets the control cell error instead,
// so callers must look at `flags` to tell a fault from a quiet source.
bool DataBuffer::TestStatusSource(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags)
{
    DataBuffer* source;
    {
        Guard guard(lock);
        source = statusSource;
    }
    if (!source)
        return false;
    Guard guard(source->lock);
    const uint32_t status = source->currentHeader->status; // a copy: the header is packed
    if (status_has_fault(ignoreIcpErrors, ignoreOverloads, true, status)) {
        flags |= kStatusControlCellError;
        return false;
    }
    flags |= status & kStatusConditionBits;
    return (status & kStatusConditionBits) != 0;
}

// The condition is not copied: it has to stay alive until another one, or null, is set here.
bool DataBuffer::KeepCondition(const ValueCondition* newCondition)
{
    Guard guard(lock);
    condition = newCondition;
    return true;
}

// Checks from the general to the particular and stops at the first failure, so at most one reason
// is added to `flags`: no record, then a faulty record, then a condition that is not met. Having
// no condition counts as met.
bool DataBuffer::TestValueCondition(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags,
                                    const std::function<bool(const ValueCondition&)>& met)
{
    // The online configuration sets the pointer before a measurement and
    // keeps the record while it runs; a condition that always holds needs
    // no look at the record.
    const ValueCondition* tested = condition;
    if (!tested || tested->type == VALUE_CONDITION_ALWAYS)
        return true;
    Guard guard(lock);
    if (!hasRecord) {
        flags |= kStatusNotAvailable;
        return false;
    }
    const uint32_t status = currentHeader->status; // a copy: the header is packed
    if (status_has_fault(ignoreIcpErrors, ignoreOverloads, true, status)) {
        flags |= kStatusControlCellError;
        return false;
    }
    // The comparison itself comes from the caller and runs under the lock, so it sees the same
    // record whose status was just checked.
    if (!met(*tested)) {
        flags |= kStatusConditionNotMet;
        return false;
    }
    return true;
}

std::unique_ptr<Reference> DataBuffer::MakeReference()
{
    return std::make_unique<ReferenceValue>();
}

// Reads the reference into a new object and installs it only when that succeeded. The old one is
// dropped at the start, so a failed load leaves the buffer without a reference rather than with an
// outdated one.
bool DataBuffer::LoadReference(const std::wstring& directory)
{
    Guard guard(lock);
    reference.reset();
    std::unique_ptr<Reference> made = MakeReference();
    if (!made)
        return false;
    // Both places are handed on: the project's own stored reference, which may be null, and the
    // path of the reference file for this item.
    Stream* stored = project ? project->GetReferenceStream(item.id) : nullptr;
    if (!load_reference(*made, stored, reference_file_in(directory, item.id), item.typeParam))
        return false;
    reference = std::move(made);
    return true;
}

bool DataBuffer::CreateReference(Stream& stream, bool fromProject)
{
    Guard guard(lock);
    std::unique_ptr<Reference> made = MakeReference();
    reference.reset();
    if (!made || !made->ReadStored(stream, &item.typeParam, fromProject))
        return false;
    reference = std::move(made);
    return true;
}

// Without a project there is no range to leave, so each speed counts as inside.
bool DataBuffer::IsOutsideDefinitionRange(double speed)
{
    Guard guard(lock);
    return project && project->IsSpeedOutside(item.id, speed);
}

void DataBuffer::LoadBorders()
{
    Guard guard(lock);
    Signal* signal = project ? GetBorderSignal() : nullptr;
    // Without a project, a border signal or border files the method ends early and an earlier
    // border set stays in place.
    if (!signal)
        return;
    std::vector<std::wstring> paths = project->GetBorderFiles(item.id);
    if (paths.empty())
        return;
    auto set = std::make_unique<BorderSet>();
    set->paths = std::move(paths);
    set->signal = signal;
    // Step and count come from the item's type record, not from a stored record that happens to be
    // shown.
    set->step = item.typeParam.GetDeltaX();
    set->valueCount = static_cast<int32_t>(item.typeParam.GetValueCount());
    borderSet = std::move(set);
}

Json::Value DataBuffer::GetLimitsDefinition()
{
    Guard guard(lock);
    return project ? project->GetLimits(item.id) : Json::Value();
}

int32_t DataBuffer::GetTrendCount()
{
    Guard guard(lock);
    return trendStore2 ? static_cast<int32_t>(trendStore2->count) : 0;
}

const sys::FILETIME* DataBuffer::GetTrendTimes()
{
    Guard guard(lock);
    // The pointer leads into the trend store itself and must not be used after the store changes;
    // an empty store gives null.
    return trendStore2 && !trendStore2->times.empty() ? trendStore2->times.data() : nullptr;
}

double DataBuffer::GetDeltaX()
{
    Guard guard(lock);
    // Uses the type record of the current record, so a stored record measured with other settings
    // reports its own step.
    return currentType->GetDeltaX();
}

double DataBuffer::GetRecordDuration()
{
    Guard guard(lock);
    return currentType->GetRecordDuration();
}

double DataBuffer::GetChannelValue(int32_t mode)
{
    Guard guard(lock);
    // Despite the method's name, the result is the total duration the type record gives for that
    // mode.
    return currentType->GetTotalDuration(mode);
}

double DataBuffer::GetChannelValueEx(int32_t mode)
{
    Guard guard(lock);
    return currentType->GetStepDuration(mode);
}

// ------------------------------------------------------ current record

void DataBuffer::Clear()
{
    Guard guard(lock);
    // A stored record that was shown is forgotten with its pointers: the
    // next record is measured into the buffer's own members.
    if (currentHeader != &header)
        ResetCurrent();
    hasRecord = 0;
    modified = 0;
    appendPending = 0;
    changed = 1;
    storeRecord = 0;
    // Only the progress and status fields are reset; the value count stays, since it belongs to
    // the type and not to the record.
    header.readingsDone = 0;
    header.status = 0;
    header.secondsDone = 0;
    // A trend store owned by someone else is left alone, because clearing this buffer must not
    // erase a history that others use.
    if (trendStore && ownsTrend)
        trendStore->Clear();
    ResetExtra();
}

// Sets a default sensor for each channel of the current type. The lists only grow: after a change
// to a type with fewer channels, the surplus entries stay as they were.
void DataBuffer::InitSensors()
{
    Guard guard(lock);
    const std::vector<uint8_t> ac = bufferinfo::ac_channels(*currentType);
    if (sensors.sensors.size() < ac.size())
        sensors.sensors.resize(ac.size());
    for (size_t i = 0; i < ac.size(); ++i)
        sensors.sensors[i] = Sensor::Default();
    const std::vector<uint8_t> dc = bufferinfo::dc_channels(*currentType);
    if (sensors.sensorTypes.size() < dc.size())
        sensors.sensorTypes.resize(dc.size());
    for (size_t i = 0; i < dc.size(); ++i)
        sensors.sensorTypes[i] = SensorType::Default();
}

// Writes to the buffer's own sensors, while GetSensor reads those of the current record. With a
// stored record shown, a sensor set here is therefore not what GetSensor returns until the
// buffer's own members are current again.
void DataBuffer::SetSensor(uint32_t index, const Sensor& sensor)
{
    Guard guard(lock);
    if (sensors.sensors.size() <= index)
        sensors.sensors.resize(index + 1, Sensor::Default());
    sensors.sensors[index] = sensor;
}

void DataBuffer::SetSensorType(uint32_t index, const SensorType& sensorType)
{
    Guard guard(lock);
    if (sensors.sensorTypes.size() <= index)
        sensors.sensorTypes.resize(index + 1, SensorType::Default());
    sensors.sensorTypes[index] = sensorType;
}

const Sensor& DataBuffer::GetSensor(uint32_t index)
{
    Guard guard(lock);
    // An index beyond the list gives the default sensor, so callers need not check the number of
    // channels.
    return index < currentSensors->sensors.size() ? currentSensors->sensors[index] : Sensor::Default();
}

const SensorType& DataBuffer::GetSensorType(uint32_t index)
{
    Guard guard(lock);
    return index < currentSensors->sensorTypes.size() ? currentSensors->sensorTypes[index]
                                                      : SensorType::Default();
}

// Does not touch hasRecord: a caller that drops a shown record must clear the flag itself, or the
// own header would pass for a valid record.
void DataBuffer::ResetCurrent()
{
    Guard guard(lock);
    currentHeader = &header;
    currentType = &item.typeParam;
    currentSensors = &sensors;
    header.valueCount = bufferinfo::value_count(item.typeParam);
}

// Makes a freshly measured record the current one, tells the listeners, feeds the trend and writes
// or schedules the record. False means only that writing to the open file failed; the record stays
// in memory, marked for Save.
bool DataBuffer::CommitRecord(const DataRecordHeader& source, bool store, bool force)
{
    Guard guard(lock);
    header = source;
    // The committed values live in the buffer's own members: a stored
    // record that was shown is no longer the current one.
    currentHeader = &header;
    currentType = &item.typeParam;
    currentSensors = &sensors;
    // A forced record counts as at least one reading, even when measuring stopped before the first
    // was complete.
    if (force && header.readingsDone == 0)
        header.readingsDone = 1;
    header.SetReadingsDoneByte();
    ++commitCount;
    hasRecord = 1;
    changed = 1;
    storeRecord = store ? 1 : 0;
    // Listeners run under the lock and before the trend and the file are updated. They must not
    // add or remove listeners, since the loop walks the list itself.
    for (const RecordListener& listener : listeners)
        listener(this);
    if (trendStore && storeRecord) {
        // A record with a non-zero status empties a trend the buffer owns, so the curve starts
        // afresh after it. A shared trend still receives the record.
        if (ownsTrend && source.status != 0)
            trendStore->Clear();
        else
            AddToTrend();
    }
    // With no file open there is nothing to append to; the flag lets a later Save store the
    // record.
    if (!file.IsOpen()) {
        modified = 1;
        return true;
    }
    // For a record not meant for storing, AppendRecord only notes it as pending and reports
    // success; CloseDataFile writes it if no other record has replaced it.
    if (AppendRecord(storeRecord != 0))
        return true;
    // Nothing of the record is left in the file; keep it for a later save.
    WriteBudget::Instance().SetWriteFailed(true);
    modified = 1;
    return false;
}

// Ids are handed out in rising order and kept in a list parallel to the listeners, so an id stays
// good when other listeners are removed.
uint32_t DataBuffer::AddRecordListener(RecordListener listener)
{
    Guard guard(lock);
    listeners.push_back(std::move(listener));
    listenerIds.push_back(nextListenerId);
    return nextListenerId++;
}

void DataBuffer::RemoveRecordListener(uint32_t id)
{
    Guard guard(lock);
    for (size_t i = 0; i < listenerIds.size(); ++i) {
        if (listenerIds[i] != id)
            continue;
        // Both lists lose the same position, or the remaining ids would point at the wrong
        // listeners. An unknown id changes nothing.
        listeners.erase(listeners.begin() + std::ptrdiff_t(i));
        listenerIds.erase(listenerIds.begin() + std::ptrdiff_t(i));
        return;
    }
}

// True without a record, when the readings done equal the average count of the type, or when the
// record was committed for storing. With an average count of 4 and 3 readings done, only the store
// flag decides.
bool DataBuffer::IsReadingComplete()
{
    Guard guard(lock);
    if (!hasRecord)
        return true;
    const uint32_t* count = bufferinfo::avgnum(*currentType);
    if (count && *count == currentHeader->readingsDone)
        return true;
    return storeRecord != 0;
}

void DataBuffer::SetTypeParam(const DataCellTypeParam& record, bool keepRecord)
{
    Guard guard(lock);
    if (!DataCellTypeParam::IsCompatible(item.typeParam, record))
        return;
    // Compared before the assignment below, after which the two records would always be equal.
    const bool equal = item.typeParam.Equals(record);
    const uint32_t oldCount = bufferinfo::value_count(item.typeParam);
    item.typeParam = record;
    const uint32_t newCount = bufferinfo::value_count(item.typeParam);
    // `keepRecord` protects the record only while the value count stays the same. Going from 400
    // to 800 values clears it anyway, because the arrays no longer fit the type.
    if ((!keepRecord && !equal) || newCount != oldCount) {
        // When a stored record is shown, this is left to Clear, which returns to the own header
        // and sets its count on the way.
        if (currentHeader == &header)
            header.valueCount = newCount;
        Clear();
    }
    NotifyProject(true);
}

void DataBuffer::RefreshItemFromProject()
{
    Guard guard(lock);
    if (!project)
        return;
    const MeasItem* fresh = project->GetItem(item.id);
    // The class of this object was chosen by its data type, so an item that now has another data
    // type cannot be taken over.
    if (!fresh || fresh->kind != kItemKindMeasurement || fresh->typeParam.dataType != item.typeParam.dataType)
        return;
    const uint32_t oldCount = bufferinfo::value_count(item.typeParam);
    // The assignment keeps the address of item.typeParam, so a currentType that points there stays
    // valid and sees the new type.
    item = *fresh;
    // Values sized for another count must not be written or shown.
    if (bufferinfo::value_count(item.typeParam) != oldCount) {
        ResetCurrent();
        Clear();
    }
}

void DataBuffer::NotifyProject(bool changedFlag)
{
    Guard guard(lock);
    if (project)
        project->UpdateItem(item, changedFlag);
}

// Sets the plain data state whatever the status of the newest record; UpdateItemAfterStore is the
// one that tells the two states apart.
void DataBuffer::MarkItemHasData()
{
    Guard guard(lock);
    item.dataState = kDataStateHasData;
    if (project)
        project->UpdateItem(item, false);
}

void DataBuffer::SetItemName(const std::wstring& name)
{
    Guard guard(lock);
    item.name = name;
    if (project)
        project->UpdateItem(item, true);
}

// Gives the stored value to compare the current record with. If the newest stored record is from
// 10:00 and the buffer holds one from 10:05, the result is the 10:00 summary; if the buffer shows
// the 10:00 record itself, it is the one before. The reference leads into the item and changes
// with it.
const ValueEntry& DataBuffer::GetSummary()
{
    Guard guard(lock);
    const bool newestElsewhere =
        (item.summary.kind & 3) == 3 && (!hasRecord || !(currentHeader->time == item.summary.time));
    return newestElsewhere ? item.summary : item.previousSummary;
}

// Falls back on the summary kept when records were cleared, but only when GetSummary chose the
// previous record, that one has no value and the kept one has. The address comparison tells which
// summary was chosen.
const ValueEntry& DataBuffer::GetPreviousValue()
{
    Guard guard(lock);
    const ValueEntry& summary = GetSummary();
    const auto hasValue = [](const ValueEntry& e) { return (e.kind & 3) == 3 && is_defined(e.values[0]); };
    if (&summary == &item.summary || hasValue(summary) || !hasValue(item.keptSummary))
        return summary;
    return item.keptSummary;
}

bool DataBuffer::StoreItemInProject()
{
    Guard guard(lock);
    if (!project)
        return false;
    // The same test as in GetSummary: the summary describes another record than the one the buffer
    // holds.
    const bool summaryOutOfDate =
        (item.summary.kind & 3) == 3 && (!hasRecord || !(currentHeader->time == item.summary.time));
    return project->StoreItem(item, summaryOutOfDate) == 0;
}

void DataBuffer::SetItemParams(const MeasOptions& params)
{
    Guard guard(lock);
    item.options = params;
    // The graphs draw from the parameters made of the options.
    ApplyOptionsToItem(item);
    if (project)
        project->UpdateItem(item, false);
}

void DataBuffer::ForwardToProject(const Json::Value& limits, const Json::Value& defaultAlarms)
{
    Guard guard(lock);
    if (project)
        project->SetItemSettings(item.id, limits, defaultAlarms);
}

// Lets a caller poll for a new record: `t` is changed only when the result is true.
bool DataBuffer::GetRecordTimeIfDifferent(sys::FILETIME& t)
{
    Guard guard(lock);
    if (!hasRecord || currentHeader->time == t)
        return false;
    t = currentHeader->time;
    return true;
}

void DataBuffer::GetLiveTrendWindow(sys::FILETIME& from, sys::FILETIME& to, double& fromOffset,
                                    double& toOffset, int64_t span)
{
    Guard guard(lock);
    // Without a trend store the four results keep what the caller put in them.
    if (trendStore)
        trendStore->Window(from, to, fromOffset, toOffset, span);
}

// ----------------------------------------------------------- data file

const DirectoryEntry* DataBuffer::EntryAt(uint32_t index) const
{
    return index < directory.entries.size() ? &directory.entries[index] : nullptr;
}

bool DataBuffer::SeekPayload(const DirectoryEntry& e)
{
    return file.IsOpen() && file.SeekBegin(static_cast<int64_t>(e.payloadOffset));
}

bool DataBuffer::ReadValues(double* values, uint32_t n)
{
    // Values are stored as 8-byte doubles. A count of 0 succeeds without touching the file or the
    // pointer, while a null pointer with a count above 0 fails.
    return n == 0 || (values && file.Read(values, n * 8u));
}

bool DataBuffer::ReadBytes(void* bytes, uint32_t n)
{
    return n == 0 || (bytes && file.Read(bytes, n));
}

bool DataBuffer::WriteValues(Stream& target, const double* values, uint32_t n)
{
    return n == 0 || (values && target.Write(values, n * 8u));
}

bool DataBuffer::Open(const std::wstring& dataFolder, const std::wstring& projectDirectory)
{
    Guard guard(lock);
    // Comes first because closing may still have to append a pending record to the old file.
    CloseDataFile();
    // A stored record that was shown goes with the directory.
    if (currentHeader != &header) {
        hasRecord = 0;
        changed = 1;
    }
    ResetCurrent();
    directory.Reset();
    if (projectDir != projectDirectory)
        projectDir = projectDirectory;
    fileStarted = 0;
    dataEnd_ = -1;
    // A data file that cannot be opened is no error here: the buffer then simply has no stored
    // records. False is left for a file whose directory could not be read.
    if (!file.OpenReadWrite(data_file_in(dataFolder, item.id)))
        return true;
    const bool ok = directory.ReadFile(file, item.typeParam, sensors, static_cast<uint32_t>(item.id));
    dataEnd_ = directory.DataEnd();
    return ok;
}

// Makes sure that dataEnd_ is where the next record belongs. A value of -1 means unknown, so the
// first append after opening scans the file, and later ones do so only when its length has
// changed.
bool DataBuffer::EnsureDataEnd()
{
    if (!file.IsOpen())
        return false;
    file.DropCache();
    // Known and still the file's length: nothing was added behind our back.
    if (dataEnd_ >= 0 && file.Size() == dataEnd_)
        return true;
    // The scan uses a directory of its own, so the entries that the current pointers may lead into
    // are not disturbed.
    RecordDirectory scratch;
    scratch.ReadFile(file, item.typeParam, sensors, static_cast<uint32_t>(item.id));
    if (dataEnd_ != scratch.DataEnd()) {
        // Someone else wrote the file: the next record carries its blocks.
        fileStarted = 0;
    }
    dataEnd_ = scratch.DataEnd();
    return true;
}

// Writes the buffer's own record at `at` and returns its length in bytes, or 0 when nothing of it
// was kept. With `previous`, blocks equal to those already written can be left out; null makes the
// record carry its own.
int64_t DataBuffer::WriteCurrentRecord(DataFileStream& target, int64_t at, const DirectoryEntry* previous)
{
    // What lies behind the last whole record (a damaged record, a crash
    // fragment) is moved aside or cut off first.
    if (!set_aside_tail(target, at))
        return 0;
    if (!target.SeekBegin(at))
        return 0;
    // The reader refuses a record of another cell, and with it every record
    // after it: the record is stamped with the cell it belongs to.
    header.cellId = static_cast<uint32_t>(item.id);
    // Has to be set before the header is written; the payload written is then compared with it.
    header.payloadSize = static_cast<uint32_t>(PayloadSize(header.valueCount));
    // Header, blocks and payload reach the file in one write; a record that
    // could not be put together whole is dropped before it does.
    target.BeginGather();
    const int32_t blocks = RecordDirectory::WriteRecord(target, header, item.typeParam, sensors, previous);
    const int32_t payload = blocks > 0 ? WritePayload(target) : -1;
    // If the header announces 800 bytes and WritePayload returns 792, the record counts as broken
    // and is dropped.
    const bool whole = blocks > 0 && payload == static_cast<int32_t>(header.payloadSize);
    // EndGather stands first so that it also runs for a broken record; otherwise the stream would
    // go on gathering.
    if (!target.EndGather(whole) || !whole) {
        target.SetSize(at);
        return 0;
    }
    return static_cast<int64_t>(blocks) + payload;
}

void DataBuffer::UpdateItemAfterStore()
{
    item.dataState = header.status != 0 ? kDataStateHasDataWithStatus : kDataStateHasData;
    // The old summary moves down before it is overwritten, so the two always describe successive
    // stored records.
    item.previousSummary = item.summary;
    FillValueEntry(item.summary);
}

bool DataBuffer::Save(const std::wstring& dataFolder, const sys::FILETIME& time,
                      const std::wstring& projectDirectory)
{
    Guard guard(lock);
    if (projectDir != projectDirectory)
        projectDir = projectDirectory;
    // Nothing to save counts as success: saving switched off for the item, no unsaved change, or
    // no record at all.
    if (item.saveFlag == 0 || !modified || !hasRecord)
        return true;
    // With a stored record shown the members hold its values, not those of
    // the record to save.
    if (currentHeader != &header)
        return false;

    DataFileStream out;
    if (!out.OpenCreate(data_file_in(dataFolder, item.id)))
        return false;
    RecordDirectory existing;
    // Read only to learn where the last whole record ends.
    existing.ReadFile(out, item.typeParam, sensors, static_cast<uint32_t>(item.id));

    header.time = time;
    if (is_zero_filetime(header.firstTime))
        header.firstTime = time;
    // The files that go with the record are stored first, so a failure there leaves the data file
    // without a record that lacks them.
    bool ok = StoreRecordFiles();
    if (ok) {
        const int64_t at = existing.DataEnd();
        // This write knows nothing of earlier records' blocks, so it passes null and the record
        // carries its own.
        ok = WriteCurrentRecord(out, at, nullptr) > 0;
        if (ok && out.Flush() != 0) {
            // A record that could not be flushed is cut off again, so that a later Save does not
            // store it twice.
            out.SetSize(at);
            ok = false;
        }
    }
    if (ok) {
        UpdateItemAfterStore();
        modified = 0;
    }
    // The cause of a failed write (a full disc) stays the thread's last
    // error for the caller's report, whatever the project's update meets.
    const uint32_t cause = ok ? sys::ERROR_SUCCESS : sys::GetLastError();
    if (project)
        project->UpdateItem(item, false);
    out.Close();
    if (!ok)
        sys::SetLastError(cause);
    return ok;
}

// Writes the current record behind the last whole one of the open file, or only notes it as
// pending when `now` is false. On failure the caller decides what becomes of the record:
// CommitRecord and CloseDataFile mark it as modified for a later Save.
bool DataBuffer::AppendRecord(bool now)
{
    Guard guard(lock);
    if (!now) {
        appendPending = 1;
        return true;
    }
    // While a stored record is shown, the own members do not describe a record to append.
    if (currentHeader != &header || !EnsureDataEnd())
        return false;
    if (!StoreRecordFiles())
        return false;
    // Blocks may be shared only with a record written since the file was started; the first one
    // gets null and carries them all.
    const int64_t bytes = WriteCurrentRecord(file, dataEnd_, fileStarted ? &lastWritten_ : nullptr);
    if (bytes <= 0)
        return false;
    dataEnd_ += bytes;
    // Remembers copies of the blocks last written, not references, because the item and the
    // sensors may change before the next record is compared with them.
    if (!fileStarted || header.hasTypeBlock)
        lastWritten_.typeRecord = std::make_shared<const DataCellTypeParam>(item.typeParam);
    if (!fileStarted || header.hasChannelBlock0 || header.hasChannelBlock1)
        lastWritten_.sensors = std::make_shared<const Sensors>(sensors);
    fileStarted = 1;
    WriteBudget::Instance().AddWritten(static_cast<uint64_t>(bytes));
    appendPending = 0;
    return true;
}

// Makes a stored record the current one. Each failure leaves hasRecord at 0, so values that were
// only partly read are not taken for a record.
bool DataBuffer::LoadRecord(uint32_t index)
{
    Guard guard(lock);
    DirectoryEntry* e = index < directory.entries.size() ? &directory.entries[index] : nullptr;
    if (!e || !e->typeRecord || !e->sensors) {
        hasRecord = 0;
        return false;
    }
    file.DropCache();
    const uint32_t n = e->header.valueCount;
    // Checked before Allocate, so that a count that does not fit its own payload never sizes the
    // arrays.
    if (StoredValueBytes(n) > e->header.payloadSize) {
        hasRecord = 0;
        changed = 1;
        ResetCurrent();
        return false;
    }
    // From here on the pointers lead into the directory entry. Whoever changes the directory must
    // call ResetCurrent first or they would dangle, as Open and RemoveLastRecord take care to do.
    currentHeader = &e->header;
    currentType = e->typeRecord.get();
    currentSensors = e->sensors.get();
    Allocate(n);
    if (!ReadRecord(index)) {
        // Whatever was read must not be shown as this record or the last.
        hasRecord = 0;
        changed = 1;
        ResetCurrent();
        return false;
    }
    OnRecordLoaded();
    hasRecord = 1;
    changed = 1;
    return true;
}

// Shows the record found for that time. Without one the buffer becomes empty rather than keeping
// the record shown before.
void DataBuffer::SelectRecordAt(const sys::FILETIME& t)
{
    Guard guard(lock);
    directory.FindTime(t);
    if (directory.found) {
        LoadRecord(static_cast<uint32_t>(directory.foundIndex));
        return;
    }
    ResetCurrent();
    Clear();
}

// Reads another record's payload into the caller's block and leaves the current record as it is.
bool DataBuffer::ReadPayload(uint32_t index, PayloadBlock& block)
{
    Guard guard(lock);
    const DirectoryEntry* e = EntryAt(index);
    file.DropCache();
    return e && file.IsOpen() && block.Load(*e, file);
}

// With a record found, all three results are its index. Otherwise the index is -1, and `first` and
// `last` are the neighbours below and above from the last search.
bool DataBuffer::GetSelection(int32_t& index, int32_t& first, int32_t& last)
{
    Guard guard(lock);
    if (directory.found && directory.foundIndex >= 0 &&
        static_cast<size_t>(directory.foundIndex) < directory.entries.size()) {
        index = first = last = directory.foundIndex;
        return true;
    }
    index = -1;
    first = directory.below;
    last = directory.above;
    return false;
}

// Removes the newest record only, since it does so by cutting the file at the record's start. The
// time must match that of the newest entry, which guards against removing a different record than
// the caller means.
bool DataBuffer::RemoveLastRecord(const sys::FILETIME& t, const std::wstring& projectDirectory)
{
    Guard guard(lock);
    if (directory.entries.empty() || !(directory.entries.back().header.time == t) || !file.IsOpen())
        return false;
    const DirectoryEntry& last = directory.entries.back();
    const auto offset = static_cast<int64_t>(last.recordOffset);
    if (!file.SetSize(offset))
        return false;
    file.Flush();
    // An empty project path names no project: its folders would resolve
    // against the working directory, which holds nothing of this record.
    if (project && !projectDirectory.empty()) {
        const sys::FILETIME stored = last.header.time;
        for (const std::wstring& folder : {project->ImageFolder(projectDirectory, item.id, stored),
                                           project->RecordFolder(projectDirectory, item.id, stored)}) {
            if (!folder.empty() && exists(folder))
                delete_dir_code(folder, nullptr);
        }
    }
    // The pointers must leave the entry before pop_back below destroys it.
    if (currentHeader == &last.header) {
        hasRecord = 0;
        changed = 1;
        ResetCurrent();
    }
    directory.entries.pop_back();
    dataEnd_ = offset;
    // The record that carried the blocks the next one would share may be
    // the one just removed.
    fileStarted = 0;
    item.dataState = kDataStateNone;
    item.summary = ValueEntry();
    // The record before the newest is now the one before the new newest;
    // with fewer than two records left there is none.
    item.previousSummary = ValueEntry();
    // After removing C from A, B, C the entries are A and B: A becomes the previous summary and B
    // the newest.
    if (directory.entries.size() >= 2)
        FillValueEntry(item.previousSummary, directory.entries[directory.entries.size() - 2]);
    if (!directory.entries.empty()) {
        const DirectoryEntry& newest = directory.entries.back();
        FillValueEntry(item.summary, newest);
        item.dataState = newest.header.status != 0 ? kDataStateHasDataWithStatus : kDataStateHasData;
    }
    if (project)
        project->UpdateItem(item, false);
    return true;
}

// Finishes what is still due for the file before letting go of it: the pending record, the item's
// summary and the flush. It may be called with no file open.
void DataBuffer::CloseDataFile()
{
    Guard guard(lock);
    if (appendPending) {
        // The pending record needs the open file, so it goes first. If it cannot be written, it
        // stays marked as modified for Save.
        if (file.IsOpen() && !AppendRecord(true)) {
            WriteBudget::Instance().SetWriteFailed(true);
            modified = 1;
        }
        appendPending = 0;
    }
    // Set only when records were appended since the file was opened. The summary is thus brought
    // up to date once at closing, not with each record.
    if (fileStarted) {
        if (hasRecord && currentHeader == &header)
            UpdateItemAfterStore();
        if (project)
            project->UpdateItem(item, false);
        fileStarted = 0;
    }
    if (file.IsOpen()) {
        // A borrowed view only reads; the owner flushes the file.
        if (!fileBorrowed)
            file.Flush();
        file.Close();
    }
    fileBorrowed = 0;
    dataEnd_ = -1;
}

bool DataBuffer::OpenDataFileReadWrite(const std::wstring& folder)
{
    Guard guard(lock);
    CloseDataFile();
    return file.OpenReadWrite(data_file_in(folder, item.id));
}

// CloseDataFile has set dataEnd_ to -1, so the first append scans the file for its end and goes
// behind the records already there.
bool DataBuffer::OpenDataFileAppend(const std::wstring& folder)
{
    Guard guard(lock);
    CloseDataFile();
    appendPending = 0;
    fileStarted = 0;
    return file.OpenCreate(data_file_in(folder, item.id));
}

// Makes a second buffer for the same cell that can read its stored records independently. It
// copies the directory and the sensors but holds no current record, and the caller receives the
// new object.
DataBuffer* DataBuffer::CloneEmpty()
{
    Guard guard(lock);
    DataBuffer* clone = Create(&item, project);
    if (!clone)
        return nullptr;
    // Taking both locks is harmless here, because no one else knows the clone yet.
    Guard cloneGuard(clone->lock);
    // Marked as borrowed so that closing the clone does not flush a file that belongs to this
    // buffer.
    if (file.IsOpen() && clone->file.ShareFrom(file))
        clone->fileBorrowed = 1;
    clone->directory = directory;
    clone->sensors = sensors;
    clone->projectDir = projectDir;
    return clone;
}

uint32_t DataBuffer::GetRecordCount()
{
    Guard guard(lock);
    return static_cast<uint32_t>(directory.entries.size());
}

// Records with header version 0 hold sound levels in decibels; this turns one into a linear value.
// With a unit scale of 1, a level of 20 becomes 10 and 40 becomes 100. Undefined values, newer
// records and other data types pass unchanged.
void DataBuffer::ConvertLegacyLevel(double& value, const DirectoryEntry& e)
{
    if (e.header.headerVersion != 0 || !e.typeRecord || !is_defined(value))
        return;
    const int32_t type = e.typeRecord->GetEffectiveType();
    if (type != DT_SOUND_LEVEL && type != DT_EQ_SOUND_LEVEL)
        return;
    const Unit* u = bufferinfo::unit(*e.typeRecord);
    const double scale = u ? u->GetScale() : 1.0;
    value = scale * std::pow(10.0, value / 20.0);
}

// Reads the type record stored with a file's first record. `out` is filled as soon as the header
// was read, even if no type block follows and the result is false; `type` changes only on success.
bool DataBuffer::ReadFirstHeader(Stream& source, DataRecordHeader& out, DataCellTypeParam& type)
{
    DataRecordHeader first;
    if (!first.Read(source))
        return false;
    out = first;
    if (!first.hasTypeBlock)
        return false;
    DataCellTypeParam stored;
    if (!stored.Read(source))
        return false;
    type = stored;
    return true;
}

// ------------------------------------------------- accessors and views

double* DataBuffer::GetValueArray(uint32_t index)
{
    // Indexes behind the channels go on into the pairs, two for each. With two channels, index 2
    // is the first array of pair 0 and index 5 the second array of pair 1; beyond the last pair
    // the result is null.
    Guard guard(lock);
    FormDeferredValues();
    double* start = nullptr;
    if (index < channelValues.size()) {
        start = channelValues[index];
    } else {
        const size_t pairIndex = index - channelValues.size();
        if (pairIndex / 2 < channelPairs.size()) {
            const auto& pair = channelPairs[pairIndex / 2];
            start = pairIndex % 2 == 0 ? pair.first : pair.second;
        }
    }
    // The arrays begin with extra values that are not part of the signal, so the result starts
    // behind them.
    return start ? start + extraValueCount : nullptr;
}

uint32_t DataBuffer::GetViewKindAt(uint32_t index)
{
    Guard guard(lock);
    // An index without an entry gives kind 0, the same as no axis unit in GetDefaultBand.
    return index < viewKinds.size() ? viewKinds[index] : 0;
}

int32_t DataBuffer::GetViewKind()
{
    Guard guard(lock);
    return viewKind;
}

uint8_t* DataBuffer::GetFirstStatusArray()
{
    Guard guard(lock);
    return channelStatus.empty() ? nullptr : channelStatus.front();
}

void DataBuffer::GetDirectorySpan(sys::FILETIME& first, sys::FILETIME& last)
{
    Guard guard(lock);
    directory.ExtendRange(first, last);
}

void DataBuffer::StepForward(const sys::FILETIME& t, sys::FILETIME& out, int32_t step)
{
    Guard guard(lock);
    directory.StepForward(t, out, step);
}

void DataBuffer::StepBackward(const sys::FILETIME& t, sys::FILETIME& out, int32_t step)
{
    Guard guard(lock);
    directory.StepBackward(t, out, step);
}

// Gives the width of a band in steps of the axis: the distance that one rotation frequency, or one
// period of it, covers. Without a usable speed or step it is a twentieth of the view.
int32_t DataBuffer::GetDefaultBand()
{
    Guard guard(lock);
    if (!hasRecord)
        return 0;
    // The axis unit of a kind code: 0 none, 1 and 5 seconds, 2 to 4 hertz.
    static constexpr int32_t axisUnit[6] = {UNIT_NONE, 19, 13, 13, 13, 19};
    const int32_t unitId = viewKind >= 0 && viewKind < 6 ? axisUnit[viewKind] : UNIT_NONE;
    const int32_t quantity = Unit(unitId, kNoPrefix).GetQuantityClass();
    const double speed = currentHeader->speed;
    const double step = viewState.step;
    if (is_defined_positive(speed) && step > 0.0) {
        // A speed of 25 with a step of 0.5 gives 50 steps. On a time axis with a step of 0.001,
        // the same speed has a period of 0.04 and gives 40.
        if (quantity == QUANTITY_FREQUENCY)
            return static_cast<int32_t>(std::lround(speed / step));
        if (quantity == QUANTITY_TIME)
            return static_cast<int32_t>(std::lround(1.0 / speed / step));
    }
    // A view from 0 to 400 gives 20; a view narrower than 20 steps gives 0.
    return (viewState.highest - viewState.lowest) / 20;
}

int32_t DataBuffer::GetViewLowest()
{
    Guard guard(lock);
    return viewState.lowest;
}

int32_t DataBuffer::GetViewHighest()
{
    Guard guard(lock);
    return viewState.highest;
}

void DataBuffer::CentreCursor()
{
    Guard guard(lock);
    ViewRange& v = viewState;
    // A cursor already inside the range stays put. Otherwise it goes to the middle, rounded down:
    // a range from 100 to 201 gives 150.
    if (v.cursor < v.first || v.cursor > v.last)
        v.cursor = v.first + (v.last - v.first) / 2;
}

} // namespace k7700
