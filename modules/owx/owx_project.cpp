/*
 * Keeps a project's settings, sensor list and two items in memory and in step with the files of
 * its folder. Reads pass through LoadOrThrow and writes through SaveOrThrow, which leave the file
 * handling to the core's helpers and turn a nonzero result code into an exception. A setter
 * compares the new value with the held one and writes the affected file at once; where the change
 * makes the stored records unfit, ClearData deletes them first. Manager's create, copy and clear
 * operations run on a temporary Project and return codes instead of throwing.
 */
#include "modules/owx/owx_project.h"

#include <cstring>
#include <functional>

#include "core/base/numeric.h"
#include "core/fs/filesystem.h"
#include "core/fs/stagedfile.h"
#include "core/io/block.h"
#include "core/log/syserror.h"
#include "model/buffer/datafile.h"
#include "model/project/project.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "platform/sys/winerror.h"

namespace owx
{

Exception Exception::OfFailedWrite(int code, std::source_location where)
{
    Exception e(code, where);
    e.message_ = sys::wide_to_utf8(GetLastErrorText());
    return e;
}

namespace
{

constexpr uint32_t kSettingsVersion = 1;
constexpr uint32_t kScriptWritten = 5;
constexpr uint32_t kSettingsFixedSize = 34; // the block without the list
constexpr int32_t kPlaceItemId = 1;
constexpr int32_t kMeasItemId = 2;
constexpr int kSensorSlots = 2;

// The default argument is evaluated at the call, so Line() of the exception names the check that
// failed and not this helper. That is why `where` has to be handed on to the constructor.
void ThrowIf(bool failed, int code, std::source_location where = std::source_location::current())
{
    if (failed)
        throw Exception(code, where);
}

// The exception's text is taken from the thread's last error at the moment of the throw, so no
// other system call should come between the failed step and this check.
void ThrowIfWriteFailed(bool failed, int code, std::source_location where = std::source_location::current())
{
    if (failed)
        throw Exception::OfFailedWrite(code, where);
}

// The stream's code, or `fallback` when the stream left none.
int StreamCode(const k7700::Stream& stream, int fallback)
{
    return stream.error != 0 ? stream.error : fallback;
}

// The code a reader throws, 0 when it returns.
int CodeOf(const std::function<void()>& read)
{
    // Only owx::Exception becomes a code here. Any other exception, such as a failed allocation,
    // passes on through the core helper that called the reader.
    try {
        read();
        return 0;
    } catch (const Exception& e) {
        return e.Code();
    }
}

// Reads one of the project's files through `read` (which throws); a
// damaged file gives way to its previous version.
void LoadOrThrow(const std::wstring& path, const std::function<void(const std::wstring& file)>& read)
{
    const int code =
        k7700::load_file_safely(path, [&](const std::wstring& file) { return CodeOf([&] { read(file); }); });
    ThrowIf(code != 0, code);
}

// Replaces one of the project's files with what `write` puts into a stream;
// the fresh file must read back through `check` before it takes the name.
void SaveOrThrow(const std::wstring& path, const std::function<bool(k7700::Stream&)>& write,
                 const std::function<void(const std::wstring& file)>& check)
{
    sys::SetLastError(sys::ERROR_SUCCESS);
    const int code = k7700::save_staged(
        path,
        [&](k7700::Stream& stream) {
            // A plain false from `write` must not end up as 0, because 0 means success to
            // save_staged; the fallback code prevents that.
            return write(stream) ? 0 : StreamCode(stream, k7700::STREAM_WRITE_FAILURE);
        },
        [&](const std::wstring& fresh) { return CodeOf([&] { check(fresh); }); });
    ThrowIfWriteFailed(code != 0, code);
}

// The layout is a 4-byte version, the settings block and then up to two sensor slots, each a
// presence byte followed by a sensor when the byte is not 0. WriteSettingsFile writes the same
// order, so the two have to change together.
void ReadSettingsFrom(const std::wstring& path, Settings& settings, std::vector<k7700::Sensor>& sensors)
{
    k7700::StreamFileBuffered file;
    ThrowIf(!file.OpenRead(path), StreamCode(file, k7700::STREAM_OPEN_FAILURE));
    uint32_t version = 0;
    ThrowIf(!file.Read(&version, 4), StreamCode(file, k7700::STREAM_READ_FAILURE));
    ThrowIf(version != kSettingsVersion, BadVersion);
    ThrowIf(!settings.Read(file), StreamCode(file, k7700::STREAM_READ_FAILURE));
    sensors.clear();
    for (int slot = 0; slot < kSensorSlots; ++slot) {
        // An older file ends before the slots.
        if (file.Tell() >= file.Size())
            break;
        uint8_t present = 0;
        ThrowIf(!file.Read(&present, 1), StreamCode(file, k7700::STREAM_READ_FAILURE));
        // An empty slot leaves no gap in the list: with slot 0 empty and slot 1 filled, the result
        // is one sensor at index 0.
        if (present == 0)
            continue;
        k7700::Sensor sensor;
        ThrowIf(!sensor.Read(file), StreamCode(file, k7700::STREAM_READ_FAILURE));
        sensors.push_back(sensor);
    }
    // Catches an error code that the stream holds although no call above reported a failure.
    ThrowIf(file.error != 0, file.error);
}

void ReadScriptFrom(const std::wstring& path, k7700::k7700_item& place, k7700::k7700_item& meas)
{
    k7700::StreamFileBuffered file;
    ThrowIf(!file.OpenRead(path), StreamCode(file, k7700::STREAM_OPEN_FAILURE));
    uint32_t header[2] = {};
    ThrowIf(!file.Read(header, sizeof header), StreamCode(file, k7700::STREAM_READ_FAILURE));
    // Both versions are read with the same layout, while WriteScriptFile writes 5. The second
    // header word is read to get past it and is not checked.
    ThrowIf(header[0] != 5 && header[0] != 6, BadVersion);
    ThrowIf(!place.Read(file) || !meas.Read(file), StreamCode(file, k7700::STREAM_READ_FAILURE));
}

} // namespace

std::wstring SettingsFile(const std::wstring& folder)
{
    return k7700::join_path(folder, SettingsFileName);
}

std::wstring ScriptFile(const std::wstring& folder)
{
    return k7700::join_path(folder, ScriptFileName);
}

std::wstring MeshFile(const std::wstring& folder)
{
    return k7700::join_path(folder, MeshFileName);
}

std::wstring DataDir(const std::wstring& folder)
{
    return k7700::join_path(folder, DataDirName);
}

std::wstring DataFileName(const std::wstring& dataDir, int32_t itemId)
{
    return k7700::data_file_in(dataDir, itemId);
}

// ------------------------------------------------------------------ settings

const Settings& Settings::Default()
{
    static const Settings defaults;
    return defaults;
}

// ApplySettings returns early when this holds, so a new field has to be compared here too, or a
// change to it alone would be dropped. Counting two NaNs as equal matters because NaN never equals
// itself, and every call would otherwise look like a change.
bool Settings::operator==(const Settings& other) const
{
    return referenceDirection == other.referenceDirection &&
           k7700::is_equal_or_nan(animationFrequency, other.animationFrequency) &&
           selectedDirection == other.selectedDirection && hideMeasured == other.hideMeasured &&
           blinkUnmeasured == other.blinkUnmeasured &&
           k7700::is_equal_or_nan(vibrationScale, other.vibrationScale) &&
           selectedDirections == other.selectedDirections;
}

// Changes the object it writes, hence not const. A list {7, 3} stores selectedDirection 7, then
// the count 2, then 7 and 3. An empty list leaves selectedDirection as it was, and Read later
// builds the list from it.
bool Settings::Write(k7700::Stream& stream)
{
    if (!selectedDirections.empty())
        selectedDirection = static_cast<int32_t>(selectedDirections.front());
    // The fixed part includes the list's count, and each element adds 4 bytes: two directions give
    // 34 + 8 = 42. The size is passed before the fields are written, so a new field must also
    // raise the constant.
    const uint32_t size = kSettingsFixedSize + 4 * static_cast<uint32_t>(selectedDirections.size());
    k7700::BlockWriter w;
    if (!(w.Begin(stream, size) && w.WriteInt32(referenceDirection) && w.WriteInt64(animationFrequency) &&
          w.WriteInt32(selectedDirection) && w.WriteByte(hideMeasured) && w.WriteByte(blinkUnmeasured) &&
          w.WriteInt64(vibrationScale) && w.WriteInt32(static_cast<uint32_t>(selectedDirections.size()))))
        return false;
    for (uint32_t direction : selectedDirections)
        if (!w.WriteInt32(direction))
            return false;
    return w.End();
}

bool Settings::Read(k7700::Stream& stream)
{
    *this = Default();
    // The defaults hold the list {1}. Without this, a stored {4, 5} would be read as {1, 4, 5}.
    selectedDirections.clear();
    k7700::BlockReader r;
    if (!(r.Begin(stream) && r.ReadInt32(referenceDirection) && r.ReadInt64(animationFrequency) &&
          r.ReadInt32(selectedDirection) && r.ReadByte(hideMeasured) && r.ReadByte(blinkUnmeasured) &&
          r.ReadInt64(vibrationScale)))
        return false;
    // An older block ends before the count; the list then stays empty and is filled from
    // selectedDirection below.
    if (r.HasMore()) {
        uint32_t count = 0;
        if (!r.ReadInt32(count))
            return false;
        // Elements that lie wholly beyond the block's end were never
        // written: the list ends there. One cut short is an overrun.
        for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
            uint32_t direction = 0;
            if (!r.ReadInt32(direction))
                return false;
            selectedDirections.push_back(direction);
        }
    }
    if (selectedDirections.empty())
        selectedDirections.push_back(static_cast<uint32_t>(selectedDirection));
    return r.End();
}

// ------------------------------------------------------------ type records

bool IsOwxType(int32_t dataType)
{
    // One unsigned comparison checks both ends of the range. With DT_ORDERS as 9, type 11 gives 2
    // and passes, 12 gives 3 and fails, and 8 gives -1, which wraps to 4294967295 and fails.
    return static_cast<uint32_t>(dataType - k7700::DT_ORDERS) < 3;
}

bool SameValueCount(const k7700::DataCellTypeParam& a, const k7700::DataCellTypeParam& b)
{
    return a.GetValueCount() == b.GetValueCount();
}

bool TypeParamsDiffer(const k7700::DataCellTypeParam& a, const k7700::DataCellTypeParam& b)
{
    return a.dataType != b.dataType || !SameValueCount(a, b);
}

// Sends the record through a memory stream, writing it and reading it back. The writing is done on
// a copy because it may change the record. If any step fails, the input is returned as it came, so
// a comparison still has something to work on.
k7700::DataCellTypeParam StoredForm(const k7700::DataCellTypeParam& typeParam)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(512);
    k7700::StreamMem stream;
    stream.AttachVector(&bytes);
    k7700::DataCellTypeParam written = typeParam;
    k7700::DataCellTypeParam read;
    if (!written.Write(stream) || !stream.Rewind() || !read.Read(stream))
        return typeParam;
    return read;
}

bool TypeParamsIncompatible(const k7700::DataCellTypeParam& a, const k7700::DataCellTypeParam& b)
{
    // Writing refreshes the older copies of some fields, so a record read
    // from a file and the same record in memory may differ there.
    return !StoredForm(a).EqualsForShapes(StoredForm(b));
}

// ------------------------------------------------------------------ project

Project::Project()
{
    ResetItems();
}

Project::~Project() = default;

bool Project::HasOwxType() const
{
    return IsOwxType(measItem_.data.definition.cell_type.dataType);
}

// The place is the root with parent 0, and the measurement hangs below it through the place's id.
// Only memory changes; "script" keeps its content until the next write.
void Project::ResetItems()
{
    k7700::k7700_item::MakeDefaultMeasPlace(placeItem_);
    placeItem_.id = kPlaceItemId;
    placeItem_.parent = 0;
    k7700::k7700_item::MakeDefaultMeas(measItem_);
    measItem_.id = kMeasItemId;
    measItem_.parent = kPlaceItemId;
    k7700::DataCellTypeParam& cell = measItem_.data.definition.cell_type;
    // Type and parameters are set as a pair, since the parameters are the defaults for that type.
    cell.dataType = k7700::DT_FRESP;
    cell.params = k7700::default_params(k7700::DT_FRESP);
}

void Project::ResetSettings()
{
    settings_ = Settings::Default();
}

// Leaves the path, the sensor list and the files on disk as they are.
void Project::Reset()
{
    changed_ = 1;
    Close();
    ResetItems();
    ResetSettings();
}

void Project::Open(const std::wstring& path)
{
    path_ = path;
    // Saves that were cut short left their fresh files here.
    sys::remove_stale_saves(path_);
    Reload();
}

void Project::Reload()
{
    changed_ = 0;
    dataChanged_ = 0;
    LoadSettings();
    if (k7700::exists(ScriptFile(path_)))
        ReadScriptFile();
    else
        ResetItems();
    // Scanned last, when the settings and the definition held are already those of this folder.
    ScanDataFile();
}

void Project::LoadSettings()
{
    if (k7700::exists(SettingsFile(path_)))
        ReadSettingsFile();
    else
        ResetSettings();
}

void Project::Create(const std::wstring& path)
{
    path_ = path;
    Save();
}

void Project::Save()
{
    changed_ = 0;
    dataChanged_ = 0;
    if (!k7700::is_dir(path_)) {
        sys::SetLastError(sys::ERROR_SUCCESS);
        const int code = k7700::create_dirs(path_);
        ThrowIfWriteFailed(code != 0, code);
    }
    WriteSettingsFile();
    WriteScriptFile();
}

// Keeps the path, settings, items and sensors. Manager::Copy relies on this to write them into
// another folder afterwards.
void Project::Close()
{
    reference_.reset();
    dataFile_.Close();
    records_.clear();
    values_.clear();
}

void Project::CloseAndForgetSensors()
{
    Close();
    sensors_.clear();
}

// Tests for the data folder alone, so a folder that holds no records counts as data too.
bool Project::HasData() const
{
    return k7700::is_dir(DataDir(path_));
}

void Project::ClearData()
{
    // Without a data folder nothing is touched, neither the change flags nor the files. A second
    // call in a row therefore does nothing.
    if (!HasData())
        return;
    changed_ = dataChanged_ = 1;
    // The data file lies in the folder about to be deleted, and Windows may refuse to delete a
    // file that is still open.
    Close();
    sensors_.clear();
    const int code = k7700::delete_dir_code(DataDir(path_), nullptr);
    ThrowIf(code != 0, code);
    measItem_.data.definition.ClearOwned();
    // The definition and the sensor list have both changed above, so both files are written again.
    WriteScriptFile();
    WriteSettingsFile();
}

void Project::DeleteFolder()
{
    Close();
    // An empty path means no folder was ever set, and nothing may be deleted then.
    if (!path_.empty() && k7700::exists(path_)) {
        const int code = k7700::delete_dir_code(path_, nullptr);
        ThrowIf(code != 0, code);
    }
    CloseAndForgetSensors();
}

// Not const, because it empties the list when the data folder is gone. "owx" keeps the old sensors
// until it is next written. The reference points at the member and shows later changes to it.
const std::vector<k7700::Sensor>& Project::GetSensors()
{
    if (!HasData())
        sensors_.clear();
    return sensors_;
}

bool Project::SensorsMatch(const IRecord& record)
{
    const std::vector<k7700::Sensor>& sensors = GetSensors();
    if (sensors.empty())
        return true;
    // Keeps the index passed to GetSensor within the record's channels. Two stored sensors never
    // match a record with one channel; with three channels the first two are compared and the
    // third is ignored.
    if (sensors.size() > record.GetChannelCount())
        return false;
    for (unsigned i = 0; i < sensors.size(); ++i)
        if (!(sensors[i].GetUnit() == record.GetSensor(i).GetUnit()))
            return false;
    return true;
}

void Project::ReadSettingsFile()
{
    // Reads into locals and moves them over only after the whole file was read, so a failed
    // attempt, which may be followed by one on the previous version, leaves no half-read state in
    // the project.
    LoadOrThrow(SettingsFile(path_), [&](const std::wstring& file) {
        Settings settings;
        std::vector<k7700::Sensor> sensors;
        ReadSettingsFrom(file, settings, sensors);
        settings_ = std::move(settings);
        sensors_ = std::move(sensors);
    });
}

void Project::WriteSettingsFile()
{
    SaveOrThrow(
        SettingsFile(path_),
        [&](k7700::Stream& stream) {
            const uint32_t version = kSettingsVersion;
            if (!stream.Write(&version, 4) || !settings_.Write(stream))
                return false;
            // Both slots get a presence byte even when no sensor is there. One sensor gives 1, the
            // sensor, 0; an empty list gives 0, 0.
            for (int slot = 0; slot < kSensorSlots; ++slot) {
                const uint8_t present = sensors_.size() > static_cast<size_t>(slot) ? 1 : 0;
                if (!stream.Write(&present, 1) || (present != 0 && !sensors_[slot].Write(stream)))
                    return false;
            }
            return true;
        },
        [](const std::wstring& fresh) {
            Settings settings;
            std::vector<k7700::Sensor> sensors;
            ReadSettingsFrom(fresh, settings, sensors);
        });
}

void Project::ReadScriptFile()
{
    // Both items are replaced together or not at all, as the moves come after the last read that
    // can throw.
    LoadOrThrow(ScriptFile(path_), [&](const std::wstring& file) {
        k7700::k7700_item place;
        k7700::k7700_item meas;
        ReadScriptFrom(file, place, meas);
        placeItem_ = std::move(place);
        measItem_ = std::move(meas);
    });
}

void Project::WriteScriptFile()
{
    SaveOrThrow(
        ScriptFile(path_),
        [&](k7700::Stream& stream) {
            const uint32_t header[2] = {kScriptWritten, 0};
            return stream.Write(header, sizeof header) && placeItem_.Write(stream) && measItem_.Write(stream);
        },
        [](const std::wstring& fresh) {
            k7700::k7700_item place;
            k7700::k7700_item meas;
            ReadScriptFrom(fresh, place, meas);
        });
    // "info" repeats values from the two items, so it is renewed with each "script" and only once
    // that file is in place.
    WriteInfoFile();
}

void Project::WriteInfoFile()
{
    k7700::ProjectInfo info;
    info.status = measItem_.data.definition.state;
    info.root_kind = static_cast<uint32_t>(placeItem_.data.kind);
    // This write does not go through SaveOrThrow, so it has to clear the last error itself.
    sys::SetLastError(sys::ERROR_SUCCESS);
    ThrowIfWriteFailed(!k7700::ProjectAnalyser::WriteInfo(path_, info), k7700::STREAM_WRITE_FAILURE);
}

void Project::ApplySettings(const Settings& settings)
{
    if (settings == settings_)
        return;
    changed_ = 1;
    // Must be compared before settings_ is replaced below, as must the reference direction.
    if (!k7700::is_equal_or_nan(settings.animationFrequency, settings_.animationFrequency))
        values_.clear();
    // ClearData writes "owx" while the old settings are still held; the write at the end then
    // stores the new ones.
    if (settings.referenceDirection != settings_.referenceDirection)
        ClearData();
    settings_ = settings;
    WriteSettingsFile();
}

void Project::SetViewFlags(bool hide, bool blink)
{
    // Starts from the current settings, so reference direction and animation frequency stay equal
    // and ApplySettings drops neither records nor values.
    Settings settings = settings_;
    settings.hideMeasured = hide ? 1 : 0;
    settings.blinkUnmeasured = blink ? 1 : 0;
    ApplySettings(settings);
}

// Order counts: {1, 2} and {2, 1} differ, because the first element becomes selectedDirection on
// writing. Unlike ApplySettings, this does not mark the project as changed.
void Project::SetSelection(const std::vector<uint32_t>& list)
{
    if (list == settings_.selectedDirections)
        return;
    settings_.selectedDirections = list;
    WriteSettingsFile();
}

void Project::SetDefinition(const k7700::MeasDefinition& definition)
{
    if (definition == measItem_.data.definition)
        return;
    changed_ = 1;
    ThrowIf(!IsOwxType(definition.cell_type.dataType), CompatibilityError);
    // Compares with the definition still held, so this has to come before the assignment.
    // ClearData also alters and writes the held definition, which the new one then replaces.
    if (TypeParamDiffers(definition.cell_type))
        ClearData();
    measItem_.data.definition = definition;
    WriteScriptFile();
}

void Project::SetDefinitionAndSettings(const k7700::MeasDefinition& definition, const Settings& settings)
{
    // Settings go first because a new reference direction may run ClearData, which clears parts of
    // the held definition; set afterwards, the new definition is kept whole. If both changes call
    // for clearing, the second call finds no data folder and returns.
    ApplySettings(settings);
    SetDefinition(definition);
}

bool Project::TypeParamDiffers(const k7700::DataCellTypeParam& typeParam) const
{
    return TypeParamsIncompatible(typeParam, measItem_.data.definition.cell_type);
}

// The options have no part in the check against the stored records, so these stay.
void Project::SetMeasOptions(const k7700::MeasOptions& options)
{
    if (measItem_.data.definition.options == options)
        return;
    changed_ = 1;
    measItem_.data.definition.options = options;
    WriteScriptFile();
}

void Project::SetSpeedParams(const k7700::SpecWindowParams* first, const k7700::SpecWindowParams* second)
{
    k7700::DataCellTypeParam& typeParam = measItem_.data.definition.cell_type;
    // `own` is null when the type record has no such window; the given one is then ignored.
    const auto take = [this](k7700::SpecWindowParams* own, const k7700::SpecWindowParams* given) {
        if (own != nullptr && given != nullptr && std::memcmp(own, given, sizeof *own) != 0) {
            *own = *given;
            changed_ = 1;
        }
    };
    take(typeParam.GetWindow(), first);
    take(typeParam.GetWindow2(), second);
    if (changed_ != 0)
        WriteScriptFile();
}

// ------------------------------------------------------------------ manager

namespace
{

// Runs a project operation and turns its failure into a code.
template <typename Operation> int32_t Guarded(Operation operation)
{
    try {
        return operation();
    } catch (const Exception& error) {
        return error.Code();
    } catch (...) {
        return Unknown;
    }
}

} // namespace

int32_t Manager::Create(const std::wstring& name)
{
    // Checked before the name becomes part of a path.
    if (!k7700::is_valid_file_name(name))
        return k7700::kProjectInvalidName;
    const std::wstring path = PathOf(name);
    if (k7700::exists(path))
        return k7700::kProjectNameExists;
    return Guarded([&] {
        Project project;
        project.Create(path);
        return 0;
    });
}

int32_t Manager::Copy(const std::wstring& source, const std::wstring& target)
{
    if (!k7700::is_valid_file_name(source) || !k7700::is_valid_file_name(target))
        return k7700::kProjectInvalidName;
    const std::wstring path = PathOf(target);
    if (k7700::exists(path))
        return k7700::kProjectNameExists;
    return Guarded([&] {
        Project project;
        project.Open(PathOf(source));
        // Drops the records and releases the source's data file but keeps what Create is about to
        // write. Create then switches the path, so the source's "owx" and "script" are not
        // rewritten.
        project.Close();
        project.Create(path);
        // Comes after Create because the target folder must exist. The code of this copy is the
        // result of the whole operation.
        return k7700::copy_file_code(MeshFile(PathOf(source)), MeshFile(path), nullptr, nullptr);
    });
}

int32_t Manager::ClearData(const std::wstring& name)
{
    if (!k7700::is_valid_file_name(name))
        return k7700::kProjectInvalidName;
    return Guarded([&] {
        Project project;
        project.SetPath(PathOf(name));
        project.ClearData();
        return 0;
    });
}

bool Manager::HasData(const std::wstring& name)
{
    // Setting the path is enough for the folder test; no project file is read.
    Project project;
    project.SetPath(PathOf(name));
    return project.HasData();
}

} // namespace owx
