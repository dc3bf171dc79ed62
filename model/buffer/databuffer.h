#pragma once
// The data buffer: the in-memory home of one measurement cell. It holds a
// copy of the project item with its type record, the values and header of
// the one record that is current, the channel records, the cell's open data
// file with the directory of its stored records, and the view range its
// graphs share. Data processors fill and commit records into it, graphs and
// pages read the current record, the project storage saves it.
//
// One class per kind of measured data derives from it (model/buffer/databuffer_kinds.h);
// `CreateForType` picks the class from the data type.
//
// Locking: every buffer has one recursive lock. Every member function takes
// it for its whole run, reads included; processors and graphs that use the
// public members directly hold it through Lock()/Unlock() (or a
// std::lock_guard on GetLock()) for as long as they do.
//
// Data safety: a record is written to the data file whole or not at all
// (a failed write cuts the file back); what follows the last whole record
// (a damaged record, a record cut short by a crash) is moved into a side
// file before the next record is appended behind the whole ones, and only a
// fragment too short to hold a record is cut off; a record that cannot be
// read is never shown with the values of another; and a failed save leaves
// the record marked as modified so that a later save retries it.

#include <atomic>
#include <cfloat>
#include <complex>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/markers.h"
#include "core/io/datarecordheader.h"
#include "dsp/speedchecksettings.h"
#include "model/buffer/bufferproject.h"
#include "model/buffer/datafile.h"
#include "model/buffer/reference.h"
#include "model/buffer/viewrange.h"
#include "model/celltype/datacelltype.h"
#include "online/trendstore.h"
#include "platform/sys/sync.h"
#include "platform/sys/wintime.h"

namespace k7700
{

class Signal;
struct FrespDisplaySettings;

// The border files of a frequency-response cell, with the signal they are
// drawn against and the abscissa of the cell's records. The graphs read the
// current file into `lower` and `upper` (graphs/axis/borderfile.h).
struct BorderSet {
    std::vector<std::wstring> paths;
    Signal* signal = nullptr;
    double step = 0.0; // abscissa step of the cell's type record
    int32_t valueCount = 0;
    uint32_t current = 0;  // index of the current file in `paths`
    bool loaded = false;   // the current file was read without error
    int32_t errorLine = 0; // the file line at which reading stopped on a bad line
    // One border value per line of a record; -DBL_MAX / +DBL_MAX: no border.
    std::vector<double> lower;
    std::vector<double> upper;
};

class DataBuffer;
class DataBufferOld;
class Unit;
// The value condition of the online monitoring (limits and their kind); a
// buffer only keeps a pointer to it.
struct ValueCondition;

// An object that answers how many bytes it needs (ForwardQuery).
class SizeQuery
{
  public:
    virtual ~SizeQuery() = default;
    virtual int32_t QuerySize() const = 0;
};

// ------------------------------------------------------------ error codes

// Why a buffer cannot be measured; the code indexes the language texts of
// the "BufferError" section ("E1" to "E12", "Eunknown").
enum BufferErrorCode : int32_t {
    BUFFER_ERROR_OK = 0,
    BUFFER_ERROR_UNKNOWN_DATA_TYPE = 1,
    BUFFER_ERROR_MEAS_SETTINGS = 2,
    BUFFER_ERROR_CHANNELS_SETTINGS = 3,
    BUFFER_ERROR_SENSOR_SETTINGS = 4,
    BUFFER_ERROR_SENSOR_ANGLES = 5,
    BUFFER_ERROR_TRIGGER_SETTINGS = 6,
    BUFFER_ERROR_IMPROPER_FREQ_RANGES = 7,
    BUFFER_ERROR_MORE_CHANNELS_OR_IMPROPER_FREQ_RANGES = 8,
    BUFFER_ERROR_SIGNAL_SOURCE = 9,
    BUFFER_ERROR_SENSOR_SN = 10,
    BUFFER_ERROR_SENSOR_TYPE = 11,
    BUFFER_ERROR_UNKNOWN = 13,
};

// The current language text of a code; any code off the table reads as 13.
std::wstring buffer_error_text(int32_t code);

// -------------------------------------------------------------- AnglePair

// The mounting angles of two probes and the sines and cosines the
// two-probe classes and their graphs compute with.
struct AnglePair {
    // True when both angles are valid and |sin(a - b)| >= 0.5, so the two
    // probes see the shaft from directions far enough apart.
    bool Set(float a, float b);

    double angleA = 0.0; // degrees
    double angleB = 0.0;
    double sinA = 0.0;
    double sinB = 0.0;
    double cosA = 0.0;
    double cosB = 0.0;
    double sinDiff = 0.0;
};

// -------------------------------------------------------------- BufferPtr

// Owns one buffer (or none); compound buffers, pages and the balancer keep
// their buffers this way.
class BufferPtr
{
  public:
    BufferPtr() = default;
    explicit BufferPtr(DataBuffer* buffer) : buffer_(buffer) {}
    BufferPtr(BufferPtr&&) noexcept = default;
    BufferPtr& operator=(BufferPtr&&) noexcept = default;

    void Reset(DataBuffer* buffer = nullptr) { buffer_.reset(buffer); }
    DataBuffer* Get() const { return buffer_.get(); }
    DataBuffer* operator->() const { return buffer_.get(); }
    DataBuffer& operator*() const { return *buffer_; }
    explicit operator bool() const { return buffer_ != nullptr; }

    // The held buffer's item copy and that item's own type record.
    const MeasItem* GetItem() const;
    const DataCellTypeParam* GetTypeParam() const;

  private:
    std::unique_ptr<DataBuffer> buffer_;
};

// ------------------------------------------------------------- DataBuffer

class DataBuffer
{
  public:
    using RecordListener = std::function<void(const DataBuffer*)>;

    // A buffer for a measurement item (kind 3) of a type the factory knows;
    // null otherwise. The caller owns it.
    static DataBuffer* Create(const MeasItem* item, IBufferProject* project);
    // The factory: a new buffer of the class of the data type, or null.
    static DataBuffer* CreateForType(int32_t type, int32_t innerType, const DataCellTypeParam* typeRecord);

    virtual ~DataBuffer();
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    void Lock() { lock.Enter(); }
    void Unlock() { lock.Leave(); }
    sys::CriticalSection& GetLock() { return lock; }

    // ---------------------------------------------- per-class operations

    virtual bool IsFrequencyResponse() const { return false; }
    // The export kind of the class: a trend of single values with time
    // stamps (overall values, APS, Smax, gaps, phase shift, ultrasound), an
    // array of values per record (signals, spectra, octaves, cepstra, orbits,
    // orders, frequency responses, density), and density among the arrays.
    virtual bool IsTrend() const { return false; }
    virtual bool HasArray() const { return false; }
    virtual bool IsDensity() const { return false; }
    // The signal network of the frequency-response classes; none here.
    virtual void GetSignals(std::vector<Signal*>&) {}
    virtual void GetDisplaySignals(std::vector<Signal*>&) {}
    virtual void GetSignalViews(std::vector<const double*>& out);
    // Values of the current record that are kept in a cheaper form while a
    // reading runs (a spectrum's phases as its transform lines) are formed
    // now, under the lock. Everything that reads the value arrays calls it
    // first; it does nothing when there is nothing to form.
    virtual void FormDeferredValues() {}
    virtual Signal* GetBorderSignal() { return nullptr; }
    // Units and abscissae from the sensors and the type record; lead sign of
    // the phase view.
    virtual void BuildSignals(bool /*leadSign*/) {}
    virtual void ApplyDisplaySettings(const FrespDisplaySettings&) {}
    virtual bool IsBinary() const { return false; }
    // The bytes of the class's interval record (Density), 0 without one;
    // SetDensityInfo writes that record.
    virtual int32_t GetDensityInfo() { return 0; }
    virtual void SetDensityInfo(Stream&) {}
    // The bytes an object needs: its own answer, unless the class knows
    // better (Density).
    virtual int32_t ForwardQuery(const SizeQuery& object) { return object.QuerySize(); }
    // The unit of the values; null for a type without one.
    virtual const Unit* GetValueUnit(uint32_t index);
    // Out becomes `in` stretched with its last value to the length of
    // complexValues.
    virtual void Resample(std::vector<double>& out, const std::vector<double>& in);

    // Room for n values of the current record; never shrinks.
    virtual void Allocate(uint32_t n) = 0;
    // Bytes of the payload of a record of n values.
    virtual int32_t PayloadSize(uint32_t n) = 0;
    // Writes the current record's payload at the file's position: its byte
    // count, 0 when a write fails.
    virtual int32_t WritePayload(Stream& file) = 0;
    // Loads the payload of directory entry `index` into the members; false
    // when it cannot be read (the values are then not to be shown).
    virtual bool ReadRecord(uint32_t index) = 0;
    // The current record in the older flat form (model/buffer/databufferold.h):
    // ToOldBuffer writes it into an object of the data type's layout (sized
    // to the record first where the layout depends on the count);
    // FromOldBuffer takes such an object over as the current record's values
    // (setting the header's value count first for those layouts). Nothing for
    // the classes without an older form.
    virtual void ToOldBuffer(DataBufferOld&) {}
    virtual void FromOldBuffer(const DataBufferOld&) {}

    virtual const double* GetExtraData() { return nullptr; }
    // Prepares derived values after a record became current.
    virtual void OnRecordLoaded() {}
    // Forgets class values; the last step of Clear.
    virtual void ResetExtra() {}
    // Copies the view range of a buffer of the same current data type.
    virtual void CopyViewSettings(const DataBuffer* other);
    virtual bool SupportsTrend() const { return true; }
    virtual int32_t GetTrendRowCount() const { return 0; }
    virtual void AddToTrend() {}
    virtual void RebuildTrend() {}
    // Online value condition: only the classes with a value to test keep
    // one (false here); the test passes when there is nothing to test.
    virtual bool SetCondition(const ValueCondition*) { return false; }
    virtual bool TestCondition(bool /*ignoreIcpErrors*/, bool /*ignoreOverloads*/, uint32_t& /*flags*/)
    {
        return true;
    }
    // The summary of a stored record and of the current record.
    virtual void FillValueEntry(ValueEntry& entry, const DirectoryEntry& e);
    virtual void FillValueEntry(ValueEntry& entry);
    virtual const double* GetExtraValue() { return nullptr; }
    virtual int32_t GetExtraValue2() { return 0; }
    virtual bool HasValueCount() const { return false; }
    virtual int32_t GetValueCountOf() { return 0; }
    virtual double GetResolution() { return 0.0; }
    virtual bool DescribeHeader() const { return false; }
    // The current record as text lines (Density); nothing here.
    virtual void Describe(std::ostream&) {}
    virtual bool IsValueType() const { return false; }
    virtual bool GetOrbitExtra1() const { return false; }
    virtual double GetOrbitExtra2() const { return 0.0; }
    virtual double GetOrbitExtra3() const { return 0.0; }
    virtual bool HasSpeedSeries() const { return false; }
    // The abscissa step of the current type record (s, Hz or orders).
    virtual double GetDeltaX();
    // Seconds of signal one record covers.
    virtual double GetRecordDuration();
    // The signal time all averages of one record cover, and the time between
    // the starts of two records, for an averaging mode.
    virtual double GetChannelValue(int32_t mode);
    virtual double GetChannelValueEx(int32_t mode);
    // The same for the trigger mode of a measuring point's settings.
    template <class PointSettings>
    requires requires(const PointSettings& s) { s.trig_mode; }
    double GetChannelValue(const PointSettings& settings)
    {
        return GetChannelValue(static_cast<int32_t>(settings.trig_mode));
    }
    // Files a record keeps beside the data file (pictures), stored before
    // its record is written; false when they could not be stored.
    virtual bool StoreRecordFiles() { return true; }
    // The fewest payload bytes a stored record of n values can have; a
    // stored value count beyond it is refused before anything is allocated.
    virtual uint64_t StoredValueBytes(uint32_t) const { return 0; }
    // The kind of reference a later reading of the cell is compared with: a
    // value here, a spectrum for Spec; none for the classes that keep none.
    virtual std::unique_ptr<Reference> MakeReference();
    // Drops the reference, then reads the item's one from the project's
    // stored references or else from its "Ref_%05d.bin" in `directory`.
    // True when the buffer holds a reference afterwards; false when there is
    // none, it cannot be read or the class keeps none.
    virtual bool LoadReference(const std::wstring& directory);
    // Makes the class's reference and reads it from the stream (a project's
    // record with float values when fromProject, else a reference file)
    // against the cell's type record. On failure no reference is kept.
    virtual bool CreateReference(Stream& stream, bool fromProject);

    // Text import: every entry of `sourceFolder`, in sorted order, through
    // ImportTextFile. Entries that give no record are named in `skipped`.
    struct TextImportResult {
        int32_t imported = 0;
        std::vector<std::wstring> skipped;
    };
    virtual TextImportResult ImportTextFolder(const std::wstring& projectFolder,
                                              const std::wstring& sourceFolder);
    // Reads one exported text file into the current record, commits it and
    // saves it into the "data" folder of the project folder (made when
    // missing). False, with nothing committed, when the entry is no file or
    // cannot be opened or the data folder cannot be made; false too when the
    // save fails.
    virtual bool ImportTextFile(const std::wstring& projectFolder, const std::wstring& sourceFolder,
                                const std::wstring& fileName);

    int32_t TrendRowCount() const { return GetTrendRowCount(); }
    // Links set by the engine and the online monitoring when a measurement
    // starts (null clears them). An alarm source is linked only when it has
    // a value condition; false then. The status source is always taken.
    bool SetAlarmSource(DataBuffer* other);
    bool SetStatusSource(DataBuffer* other);
    // True when the alarm source's condition blocks the reading (its
    // TestCondition fails); false without an alarm source.
    bool TestAlarm(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags);
    // True when the status source's record carries condition bits (added to
    // flags); a faulty record there adds the control-cell error and gives
    // false. False without a status source.
    bool TestStatusSource(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags);
    // Records of the record trend (0 without one) and their times (null).
    int32_t GetTrendCount();
    const sys::FILETIME* GetTrendTimes();
    // A new live trend of TrendRowCount rows (none for a class without
    // rows) keeping `keep` of at most `capacity` records; its time origin is
    // the measurement's, taken at the first append. With `owns` a record
    // with a status word, and Clear, empty it.
    void CreateTrend(uint32_t keep, uint32_t capacity, bool owns);
    // A new record trend of every stored record, relative to `origin`.
    void RebuildTrendFrom(const sys::FILETIME& origin);
    // Series of the record trend: its rows, with the speed as one more
    // series for the classes that show it (0 / null without a record trend).
    int32_t GetTrendSeriesCount();
    // With ofRecord the value arrays of the current record, else
    // GetTrendSeriesCount.
    int32_t GetSeriesCount(bool ofRecord);
    // Series i: below the number of the current record's own value arrays
    // row i; then the speed (when shown) and the rows after it. Null past
    // the last row or without a record trend.
    const double* GetTrendSeries(int32_t i);
    const double* GetTrendSpeeds();
    // The speed condition of the item: true when the speed lies outside the
    // speed range of its measurement definition (never without a project).
    bool IsOutsideDefinitionRange(double speed);
    // Takes the item's border files from the project as a new border set
    // (an empty list keeps the set there is); nothing without a project or
    // for a class without a border signal.
    void LoadBorders();
    // The project's "limits" entry of the item, or a null value.
    Json::Value GetLimitsDefinition();

    // ------------------------------------------------ the current record

    // Forgets the current record (flags, readings, status, class values).
    void Clear();
    // Default channel records for the channels of the current type record.
    void InitSensors();
    void SetSensor(uint32_t index, const Sensor& sensor);
    void SetSensorType(uint32_t index, const SensorType& sensorType);
    // The current record's channel record, or the default past the end.
    const Sensor& GetSensor(uint32_t index);
    const SensorType& GetSensorType(uint32_t index);
    // Points the current header, type record and sensors back at the
    // buffer's own and sets the value count from the own type record.
    void ResetCurrent();
    // Makes the values already placed in the buffer the new current record;
    // appends it when the data file is open. False when that append failed
    // (the record then stays in memory, marked modified).
    bool CommitRecord(const DataRecordHeader& source, bool store, bool force);
    // Runs the listener on every committed record until it is removed by
    // the number returned here.
    uint32_t AddRecordListener(RecordListener listener);
    void RemoveRecordListener(uint32_t id);
    bool IsReadingComplete();
    // Takes over a type record under which the stored data stays readable
    // (an incompatible one is ignored). The current record is cleared when
    // the value count changes, or when the record differs and keepRecord is
    // false. The project is told that the item changed.
    void SetTypeParam(const DataCellTypeParam& record, bool keepRecord);
    void RefreshItemFromProject();
    void NotifyProject(bool changed);
    void MarkItemHasData();
    void SetItemName(const std::wstring& name);
    // The item in its project. GetSummary: the summary a value graph
    // compares the current record with: the newest record's when it is
    // complete and another record (or none) is current, else the summary of
    // the record before the newest. StoreItemInProject: the item stored
    // through the project's StoreItem, flagged out of date under the first
    // condition of GetSummary; false without a project or when the project
    // refuses it. SetItemParams: takes the options over, makes the display
    // parameters from them and tells the project (changed flag clear). ForwardToProject: the item's settings
    // in the project's extension data; nothing without a project.
    const ValueEntry& GetSummary();
    // The value the current record is compared with: GetSummary's choice,
    // where the summary of the record before the newest gives way to the
    // summary kept when the records were cleared when it has no value.
    const ValueEntry& GetPreviousValue();
    bool StoreItemInProject();
    void SetItemParams(const MeasOptions& params);
    void ForwardToProject(const Json::Value& limits, const Json::Value& defaultAlarms);
    // Copies the current record's time into t when it differs from it.
    bool GetRecordTimeIfDifferent(sys::FILETIME& t);
    void GetLiveTrendWindow(sys::FILETIME& from, sys::FILETIME& to, double& fromOffset, double& toOffset,
                            int64_t span);

    // ------------------------------------------------------ the data file

    // Rebuilds the directory from the cell's data file in `dataFolder` and
    // keeps the file open for loading and appending. A missing file gives an
    // empty directory and true.
    bool Open(const std::wstring& dataFolder, const std::wstring& projectDirectory);
    // Appends the current record (when modified) to the data file. False
    // when the file cannot be opened or written: nothing is left of the
    // attempt in the file and the record stays modified.
    bool Save(const std::wstring& dataFolder, const sys::FILETIME& time,
              const std::wstring& projectDirectory);
    // now false: defers the append (appendPending); true: appends now.
    bool AppendRecord(bool now);
    bool LoadRecord(uint32_t index);
    void SelectRecordAt(const sys::FILETIME& t);
    bool ReadPayload(uint32_t index, PayloadBlock& block);
    // After a search by time: the index of the record found and true;
    // without one, index -1, the records before and after the time (-1 and
    // the record count at the ends) and false.
    bool GetSelection(int32_t& index, int32_t& first, int32_t& last);
    // Removes the newest stored record when its time is t. True when it was
    // removed, false when there was none of that time or the file could not
    // be cut.
    bool RemoveLastRecord(const sys::FILETIME& t, const std::wstring& projectDirectory);
    // Finishes a deferred append, updates the item and closes the file.
    void CloseDataFile();
    bool OpenDataFileReadWrite(const std::wstring& folder);
    bool OpenDataFileAppend(const std::wstring& folder);
    // A new buffer for the same item that reads the same data file through a
    // view of its own (it never moves this buffer's file position) and holds
    // a copy of the directory.
    DataBuffer* CloneEmpty();
    uint32_t GetRecordCount();

    // Older files store sound levels in dB: a value of such a record of
    // type 20 or 21 becomes the unit scale times 10^(value / 20).
    static void ConvertLegacyLevel(double& value, const DirectoryEntry& e);
    // Reads a file's first header and, when it carries one, its type block.
    static bool ReadFirstHeader(Stream& file, DataRecordHeader& header, DataCellTypeParam& type);

    // ------------------------------------------------ accessors and views

    // Arrays of channelValues then channelPairs (first, second), each from
    // its first main value; null past the end.
    double* GetValueArray(uint32_t index);
    uint32_t GetViewKindAt(uint32_t index);
    int32_t GetViewKind();
    uint8_t* GetFirstStatusArray();
    void GetDirectorySpan(sys::FILETIME& first, sys::FILETIME& last);
    void StepForward(const sys::FILETIME& t, sys::FILETIME& out, int32_t step);
    void StepBackward(const sys::FILETIME& t, sys::FILETIME& out, int32_t step);
    int32_t GetDefaultBand();
    int32_t GetViewLowest();
    int32_t GetViewHighest();
    void CentreCursor();
    // The item copy; read it under the lock.
    const MeasItem& GetItem() const { return item; }

    // Inner buffers of the compound classes.
    static void ReplaceChild(BufferPtr& slot, const DataCellTypeParam& type, int32_t id);
    static void ReplaceChildWithItem(BufferPtr& slot, const MeasItem& childItem);

    // ------------------------------------------------------------ members
    // All guarded by `lock`.

    int32_t viewKind = 0;
    std::vector<uint32_t> viewKinds;
    std::vector<double*> channelValues;
    std::vector<std::pair<double*, double*>> channelPairs;
    std::vector<uint8_t*> channelStatus;
    std::vector<void*> auxRecords;
    std::vector<void*> auxRecords2;
    uint32_t extraValueCount = 0;
    std::map<int32_t, MarkerList> analysisMapA;
    std::map<int32_t, std::vector<std::pair<double, int32_t>>> analysisMapB;
    // Line indexes the user marked; the graphs list their values in tables.
    std::vector<int32_t> markedLines;
    // Written by the engine's thread under the buffer's lock; the window
    // thread looks at them without it (whether to draw, what to redraw).
    std::atomic<uint8_t> hasRecord = 0;
    uint8_t modified = 0;
    uint8_t appendPending = 0;
    std::atomic<uint8_t> changed = 1;
    uint8_t averagingDone = 0;
    uint8_t storeRecord = 0;
    int32_t spareIndex = -1;
    uint32_t commitCount = 0;
    uint8_t longRecord = 0;
    // The buffer error code (BufferErrorCode) the engine gave the record
    // when it took the buffer for a measurement: not 0 when the buffer
    // cannot be measured. Kept in memory only.
    int32_t errorCode = BUFFER_ERROR_OK;
    int32_t elapsedSeconds = 0;
    uint8_t fixedSpeed = 0;
    double fixedSpeedValue = 0.0;
    // The level its cell's readings must reach (DBL_MAX: none); the
    // machine's threshold group reads it. Kept in memory only.
    double tresholdLevel = DBL_MAX;
    // The speed check the measurement of this buffer runs for its cell
    // (use off: none); the processor follows the speed it finds. Kept in
    // memory only.
    SpeedCheckSettings speedCheck;
    // The scalar values of the current record (complex pairs), written by
    // the processor with each reading; the online cell reads them.
    std::vector<std::complex<double>> complexValues;
    double* spectrumA = nullptr;
    int32_t spectrumACount = 0;
    double* spectrumB = nullptr;
    int32_t spectrumBCount = 0;
    mutable sys::CriticalSection lock;
    // Not owned: the online value condition (SetCondition), the buffer whose
    // condition gates this one and the buffer whose status word does.
    const ValueCondition* condition = nullptr;
    DataBuffer* alarmSource = nullptr;
    DataBuffer* statusSource = nullptr;
    uint8_t fileStarted = 0;
    DataFileStream file;
    RecordDirectory directory;
    uint8_t ownsTrend = 0;
    std::unique_ptr<TrendStore> trendStore;
    std::unique_ptr<TrendStore> trendStore2;
    std::unique_ptr<Reference> reference; // LoadReference / CreateReference
    std::unique_ptr<BorderSet> borderSet; // LoadBorders
    IBufferProject* project = nullptr;
    DataRecordHeader header;
    MeasItem item;
    Sensors sensors;
    DataRecordHeader* currentHeader = nullptr;
    const DataCellTypeParam* currentType = nullptr;
    const Sensors* currentSensors = nullptr;
    std::wstring projectDir;
    ViewRange viewState;
    // `file` reads through a handle another buffer owns (CloneEmpty): it is
    // only let go, never flushed, when this buffer goes.
    uint8_t fileBorrowed = 0;
    std::vector<RecordListener> listeners;
    std::vector<uint32_t> listenerIds; // beside `listeners`
    uint32_t nextListenerId = 1;

  protected:
    DataBuffer();

    // SetCondition of the classes that test a value: keeps the pointer.
    bool KeepCondition(const ValueCondition* newCondition);
    // TestCondition of those classes: passes at once without a condition or
    // with type 0; else, under the lock, fails with kStatusNotAvailable
    // without a current record, with kStatusControlCellError when the
    // record's status word has a fault, and with kStatusConditionNotMet
    // when `met` (called under the lock) says the value misses it.
    bool TestValueCondition(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags,
                            const std::function<bool(const ValueCondition&)>& met);

    // The directory entry of a stored record, null past the end.
    const DirectoryEntry* EntryAt(uint32_t index) const;
    // Positions the data file at the payload of an entry.
    bool SeekPayload(const DirectoryEntry& e);
    // Reads / writes n doubles or bytes at the file's position.
    bool ReadValues(double* values, uint32_t n);
    bool ReadBytes(void* bytes, uint32_t n);
    static bool WriteValues(Stream& file, const double* values, uint32_t n);
    // The value count of the current record.
    uint32_t CurrentValueCount() const { return currentHeader->valueCount; }
    // Copies one member of another buffer of the class Kind whose current
    // data type is this buffer's (the view settings a class keeps besides
    // viewState). Read under the other buffer's lock, written under ours:
    // never both locks at once, as in CopyViewSettings.
    template <class Kind, class Value>
    static void CopyFromSameType(Kind& self, const DataBuffer* other, Value Kind::*member)
    {
        const auto* source = dynamic_cast<const Kind*>(other);
        if (!source || source == &self)
            return;
        int32_t type;
        Value value;
        {
            std::lock_guard<sys::CriticalSection> guard(source->lock);
            type = source->currentType->dataType;
            value = source->*member;
        }
        std::lock_guard<sys::CriticalSection> guard(self.lock);
        if (type == self.currentType->dataType)
            self.*member = value;
    }

  private:
    // Finds where the file's last whole record ends (walking it when the
    // directory was not read from it); false when no file is open.
    bool EnsureDataEnd();
    // Writes the current record at the end of the file's whole records,
    // after moving aside what follows them (set_aside_tail). Cuts the file
    // back on failure. The bytes written, 0 on failure.
    int64_t WriteCurrentRecord(DataFileStream& target, int64_t at, const DirectoryEntry* previous);
    // Data state and summary of the item after a record was stored.
    void UpdateItemAfterStore();

    // End of the last whole record of `file` (-1: not known yet).
    int64_t dataEnd_ = -1;
    // The type record and channel records of the last record appended to
    // the open file, so later records carry only what changed.
    DirectoryEntry lastWritten_;
};

} // namespace k7700
