#pragma once
// The deflection-shape project: one folder under the module's project root
// holding the settings and sensor list ("owx"), the two project items
// ("script", with "info"), the geometry ("mesh") and the folder "data" with
// one data file in which every measured direction has one record. All
// failures are thrown as owx::Exception; the manager turns them into codes.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <source_location>
#include <string>
#include <vector>

#include "core/base/sensor.h"
#include "core/io/datarecordheader.h"
#include "core/io/stream.h"
#include "model/project/item.h"
#include "model/project/projectmanager.h"
#include "modules/owx/deflection.h"
#include "modules/owx/owxrecord.h"

namespace owx
{

class ITransferUi;

inline constexpr const wchar_t* SettingsFileName = L"owx";
inline constexpr const wchar_t* DataDirName = L"data";
inline constexpr const wchar_t* MeshFileName = L"mesh";
inline constexpr const wchar_t* ScriptFileName = L"script";

// The files of a project folder.
std::wstring SettingsFile(const std::wstring& folder);
std::wstring ScriptFile(const std::wstring& folder);
std::wstring MeshFile(const std::wstring& folder);
std::wstring DataDir(const std::wstring& folder);
// The data file of an item in the data folder.
std::wstring DataFileName(const std::wstring& dataDir, int32_t itemId);

// Result codes thrown by the project (the core's codes).
enum ErrorCode : int {
    Eof = 2,
    BadVersion = 3,
    InvalidItem = 10,
    Unknown = 13,
    CompatibilityError = 27,
    InvalidArgument = 28,
    NoData = 29,
    CorruptedData = 30,
};

class Exception : public std::exception
{
  public:
    explicit Exception(int code, std::source_location where = std::source_location::current())
        : code_(code), line_(static_cast<int>(where.line()))
    {
    }
    // The exception of a failed write or folder creation: its text is the
    // system's message of the cause the thread met last (UTF-8), empty when
    // there is none. The writer clears the last error before it starts, so
    // no earlier failure's cause stands for its own.
    static Exception OfFailedWrite(int code, std::source_location where = std::source_location::current());
    const char* what() const noexcept override { return message_.c_str(); }
    int Code() const { return code_; }
    const char* File() const { return "owx_project"; }
    int Line() const { return line_; }

  private:
    int code_;
    std::string message_; // the cause of a failed write, else empty
    int line_;
};

struct Settings {
    static const Settings& Default();

    // Doubles equal or both NaN; the list element by element.
    bool operator==(const Settings& other) const;
    bool operator!=(const Settings& other) const { return !(*this == other); }

    // The settings block. Reading starts from the defaults, keeps them for
    // fields an older block lacks and makes an empty list {selectedDirection}.
    bool Read(k7700::Stream& stream);
    // Sets selectedDirection to the first list element first.
    bool Write(k7700::Stream& stream);

    int32_t referenceDirection = 1;   // where the FRF reference sensor stays
    double animationFrequency = 50.0; // Hz, the animated FRF line
    int32_t selectedDirection = 1;    // first selected, for older readers
    uint8_t hideMeasured = 0;
    uint8_t blinkUnmeasured = 0;
    double vibrationScale = 0.5; // 0 .. 1
    std::vector<uint32_t> selectedDirections{1};
};

// Where one direction's record lies in the data file.
struct RecordEntry {
    uint64_t headerOffset = 0;
    uint64_t sensorOffset[2] = {};
    uint64_t dataOffset = 0; // 0: no record stored
    k7700::DataRecordHeader header;
    uint8_t damaged = 0; // a write of this record failed
};

class Project
{
  public:
    // Changed, no path, default items and settings, data file closed.
    Project();
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // ---------------------------------------------------- folder and files

    // Reads "owx" (defaults without it), "script" (default items without
    // it), then scans the data file.
    void Open(const std::wstring& path);
    void Reload();
    // Only "owx" (or the defaults).
    void LoadSettings();
    // Creates the folder when missing, then writes "owx" and "script".
    void Create(const std::wstring& path);
    void Save();
    // Only replaces the path; nothing is read.
    void SetPath(const std::wstring& path) { path_ = path; }
    const std::wstring& GetPath() const { return path_; }

    // Closes the data file and forgets the records and values.
    void Close();
    void CloseAndForgetSensors();
    // Deletes the data folder and everything in it.
    void ClearData();
    void DeleteFolder();
    bool HasData() const;

    void ReadSettingsFile();
    void WriteSettingsFile();
    void ReadScriptFile();
    void WriteScriptFile();

    // ---------------------------------------------- settings and definition

    const Settings& GetSettings() const { return settings_; }
    // A new reference direction deletes all records; a new animation
    // frequency empties the values.
    void ApplySettings(const Settings& settings);
    void SetViewFlags(bool hide, bool blink);
    void SetSelection(const std::vector<uint32_t>& list);
    // Data types 9, 10 and 11 only (else 27); a definition whose type record
    // does not fit the stored records deletes them.
    void SetDefinition(const k7700::MeasDefinition& definition);
    void SetDefinitionAndSettings(const k7700::MeasDefinition& definition, const Settings& settings);
    bool TypeParamDiffers(const k7700::DataCellTypeParam& typeParam) const;
    void SetMeasOptions(const k7700::MeasOptions& options);
    // The window records of the measurement's type record that the live
    // measurement changed: the first one (spectrum, order and FRF types) and
    // the second one (FRF). Each given one that differs in any byte is taken
    // over and marks the project changed; "script" is written while it is
    // marked. Null leaves that record alone.
    void SetSpeedParams(const k7700::SpecWindowParams* first, const k7700::SpecWindowParams* second);
    void Reset();
    void ResetSettings();
    void ResetItems();
    bool HasOwxType() const;

    const k7700::k7700_item& GetPlaceItem() const { return placeItem_; }
    const k7700::k7700_item& GetMeasItem() const { return measItem_; }
    const k7700::MeasDefinition& GetDefinition() const { return measItem_.data.definition; }
    bool IsChanged() const { return changed_ != 0; }
    bool IsDataChanged() const { return dataChanged_ != 0; }

    // The sensors of the stored records; emptied first without data folder.
    const std::vector<k7700::Sensor>& GetSensors();
    // An empty list matches; otherwise sensor i of both has the same unit.
    bool SensorsMatch(const IRecord& record);

    // ---------------------------------------------------- records and values

    // Reads every record of the data file (created when missing) into the
    // record directory and computes the values.
    void ScanDataFile();
    const DirectionValues& GetValues();
    const std::vector<DirectionValue>& FindValues(int direction) const;
    std::vector<DirectionValue>& Values(int direction);
    bool IsMeasured(int direction);
    std::set<int> GetMeasuredDirections() const;
    // 29 for a direction without record.
    void LoadRecord(int direction, IRecord& record);
    // Stores one finished measurement for every direction of the list; FRF
    // records need the reference spectrum of the measurement.
    void StoreRecord(const std::vector<int>& directions, const IRecord& record,
                     const double* referenceSpectrum, const k7700::MeasPointSettings& pointSettings);
    // FRF projects while the data file is open; else null.
    const IRecord* GetReferenceRecord() const { return reference_.get(); }

    static void WriteRecord(k7700::Stream& stream, int direction, const IRecord& record, RecordEntry& entry);
    static void ReadRecord(k7700::Stream& stream, int& direction, IRecord& record, RecordEntry& entry);
    static void WriteRecordSensor(const k7700::Sensor& sensor, k7700::Stream& stream);

  private:
    void ComputeValues(int direction, const IRecord& record);
    void OpenIfClosed();
    // The FRF project's reference record, sized by the definition, when it
    // has none yet.
    void MakeReference();
    void WriteInfoFile();

    uint8_t changed_ = 1;
    uint8_t dataChanged_ = 0;
    std::wstring path_;
    k7700::StreamFile dataFile_;
    Settings settings_;
    k7700::k7700_item placeItem_;
    k7700::k7700_item measItem_;
    std::map<int, RecordEntry> records_;
    DirectionValues values_;
    std::unique_ptr<IRecord> reference_;
    std::vector<k7700::Sensor> sensors_;
};

// Data types 9, 10, 11.
bool IsOwxType(int32_t dataType);
// Data type or value count differ.
bool TypeParamsDiffer(const k7700::DataCellTypeParam& a, const k7700::DataCellTypeParam& b);
// The record as a file gives it back (its older field copies refreshed).
k7700::DataCellTypeParam StoredForm(const k7700::DataCellTypeParam& typeParam);
// Records of one cannot be kept under the other.
bool TypeParamsIncompatible(const k7700::DataCellTypeParam& a, const k7700::DataCellTypeParam& b);
bool SameValueCount(const k7700::DataCellTypeParam& a, const k7700::DataCellTypeParam& b);

// The project list's folder operations that touch project contents; each
// works on a temporary project. Results: 0, 9 when a target exists, the
// code of an owx::Exception, 13 for any other exception.
class Manager : public k7700::ProjectManagerForDirectories
{
  public:
    int32_t Create(const std::wstring& name);
    // Settings, sensors and items and the "mesh" file; no measured data.
    int32_t Copy(const std::wstring& source, const std::wstring& target);
    int32_t ClearData(const std::wstring& name);
    bool HasData(const std::wstring& name);

    int32_t CreateProject(const std::wstring& name) override { return Create(name); }
    int32_t CopyProject(const std::wstring& source, const std::wstring& name) override
    {
        return Copy(source, name);
    }

    bool HasOwnExport() const override { return true; }
    // The data files of the projects to the disc's module folder as ".dsd"
    // files (owx_transfer.cpp).
    void Export(const std::vector<std::wstring>& names) override;
    // The base's folder import, then the geometry files of the disc's root
    // and module folder into the projects (owx_transfer.cpp).
    void ImportFromFlash() override;

    // The disc prompt and progress dialog; null: nothing is transferred.
    ITransferUi* transferUi = nullptr;
};

} // namespace owx
