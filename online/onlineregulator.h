#pragma once
// The online regulator of one cell: decides, reading by reading, which
// readings are saved (packed into a saved-reading record and handed to the
// packet queue), tags every save with a one-letter code, counts its
// decisions and writes a per-reading trace and periodic count rows.
//
// Save codes: S start, R one reading, A all readings, H status to save,
// T clock set back, N/F a static value became of interest, L/M it stopped
// being of interest (L also the reading before a change), C a value changed,
// P amplitudes/phases or the spectrum changed, I save interval elapsed.
//
// The regulator knows neither the data buffer nor the queue: the cell hands
// it each reading as a RegulatorInput and gives it an OnlineRegulatorLink for
// the queue and the buffer's trend store.
//
// Threads: Check runs on the thread that finished the reading, one reading
// at a time. OneReading and AllReadings come from the server's client
// threads; they only set the request flags, which are atomic.

#include <atomic>
#include <complex>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "online/onlinecfg.h"
#include "platform/sys/wintime.h"

class Logger;

// What the regulator reaches through its cell.
class OnlineRegulatorLink
{
  public:
    virtual ~OnlineRegulatorLink() = default;
    // Appends a saved-reading record to the packet queue (nothing without one).
    virtual void PushRecord(const std::vector<uint8_t>& record) = 0;
    // The buffer's trend store, each under the buffer's lock; nothing when
    // the buffer has none.
    virtual void AllocTrendMarks() = 0;
    virtual void MarkTrendSaved(const sys::FILETIME& time) = 0;
    virtual void SetTrendText(const std::string& text) = 0;
};

// What the regulator takes of the measurement definition, fixed with the cell.
struct RegulatorDefinition {
    int32_t itemId = 0;                  // the item's cell id, or its id when that is 0
    bool isStatic = false;               // a static (one-value) type
    int32_t dataType = 0;                // k7700::DataType
    int32_t effectiveType = 0;           // the type the cell measures
    uint32_t valueCount = 0;             // values per record of the definition
    bool hasResultDuration = false;      // Density and MinMax results
    double lineSpacing = 1.0;            // of a spectrum, Hz
    double enbw = 1.0;                   // equivalent noise bandwidth of the window
    std::vector<k7700::Unit> valueUnits; // the unit of each value of a reading
};

// The regulation parameters a monitoring script gives the item.
struct RegulatorScriptParams {
    bool allReadings = false;
    bool checkChanges = false;
    bool alwaysSaveFirst = false;
    bool intervalIgnoresMin = false;
    uint32_t saveInterval = 21600; // seconds
    uint32_t minInterval = 0;      // seconds
    bool hasDelayAfterMin = false;
    uint32_t delayAfterMin = 0; // seconds
    bool skipLowLines = false;
    uint32_t summaryInterval = 86400; // seconds
    std::vector<double> rel;
    std::vector<double> abs;
    std::vector<double> min;
};

// One reading, as the cell copied it from its buffer.
struct RegulatorInput {
    sys::FILETIME time;               // the record header's time
    uint32_t status = 0;              // the record header's status word
    uint32_t averages = 0;            // the record header's averages count
    bool firstAfterCondition = false; // the record header's first-after-condition byte
    std::vector<std::complex<double>> values;
    std::vector<double> amplitudes; // of a spectrum, or with phases of an amp+phase result
    std::vector<double> phases;     // degrees
    // Builds the saved-reading record of this reading; called only for a
    // reading that is kept. False when it cannot be made.
    std::function<bool(std::vector<uint8_t>&)> buildRecord;
};

// The parts of a saved-reading record's data: the value arrays as m
// binary32 numbers each, the byte arrays as m bytes each, every fixed-size
// record once, then the extra block.
struct SavedReadingData {
    uint32_t m = 0; // 0 when the header's value count is 0
    std::vector<const std::vector<double>*> valueArrays;
    std::vector<const std::vector<uint8_t>*> byteArrays;
    std::vector<std::vector<uint8_t>> records; // the 79- and 56-byte records
    std::vector<uint8_t> extra;
};

// u32 length that follows, the 128-byte identifier, u32 131, the 131-byte
// header (data length at 57, status at 61 without bit 17), u32 data length,
// the data. The data length counts exactly the bytes written. False (and
// nothing built) when the memory cannot be had.
constexpr uint32_t kSavedHeaderSize = 131;
constexpr uint32_t kSavedIdentifierSize = 128;
bool BuildSavedRecord(const char* identifier, const uint8_t* header, const SavedReadingData& data,
                      std::vector<uint8_t>& record);

// A condensed spectrum: lines up to 10 Hz, bands up to 1600 Hz, octaves above.
struct SpectrumSnapshot {
    bool present = false;
    std::vector<double> entries;
    std::vector<bool> peaks;
    uint32_t fineCount = 0;
    double fineSpacing = 0.0;
    uint32_t bandEnd = 0;
    double bandSpacing = 0.0;
};

struct RegulatorCounters {
    uint32_t checked = 0;
    uint32_t saved = 0;
    uint32_t savedWithStatus = 0;
    uint32_t start = 0;
    uint32_t systemTimeChange = 0;
    uint32_t headStatusChange = 0;
    uint32_t significantChange = 0;
    uint32_t spectrumChange = 0;
    uint32_t last = 0;
    uint32_t timeInterval = 0;
    uint32_t allReadings = 0;
    uint32_t oneReading = 0;
    std::vector<uint32_t> bands; // spectrum changes per band group
    uint32_t newPeaks = 0;
};

class OnlineRegulator
{
  public:
    // Settings from the script when `script` is given, else from `config`
    // for the definition's id. The logs may be null.
    OnlineRegulator(const RegulatorDefinition& definition, const RegulatorScriptParams* script,
                    const OnlineQueueCfg& config, OnlineRegulatorLink& link, Logger* detailLog,
                    Logger* summaryLog, const std::wstring& dataDirectory);

    void Check(const RegulatorInput& reading);
    void OneReading();
    void AllReadings(bool on, const sys::FILETIME& until);
    // Whether the all-readings mode is on; ends it when its end time passed.
    bool IsAllReadings();

    // The code of the last reading's save, "X" when nothing was saved.
    char SaveCode() const { return saveCode_; }
    const RegulatorCounters& Counters() const { return counters_; }
    const std::vector<double>& AbsThresholds() const { return abs_; }
    const std::vector<double>& RelThresholds() const { return rel_; }
    const std::vector<double>& MinThresholds() const { return min_; }

    // Exposed for the tests of the spectrum condensing.
    SpectrumSnapshot BuildSpectrumSnapshot(const std::vector<double>& lines, double threshold,
                                           bool demodulation);
    bool CompareSpectra(const SpectrumSnapshot& saved, const SpectrumSnapshot& current, double abs,
                        double rel, uint32_t* changedIndex = nullptr);

  private:
    struct Reading {
        uint64_t time = 0;
        std::vector<std::complex<double>> values;
        SpectrumSnapshot spectrum;
        bool polar = false;
        std::vector<double> amplitudes;
        std::vector<double> phases;
        uint32_t status = 0;
        bool statusToSave = false;
        uint32_t averages = 0;
        std::vector<uint8_t> record;
        bool minOk = true;
    };

    void Decide(const RegulatorInput& reading);
    void StoreReading(const RegulatorInput& input);
    bool Save(const Reading& reading, char code);
    bool IsSignificantChange(std::complex<double> current, std::complex<double> reference, double abs,
                             double rel);
    void WriteSummaryRow(const RegulatorCounters& diff, const std::vector<uint32_t>& bands);
    void Reset();
    void Trace(const std::string& text);

    OnlineRegulatorLink& link_;
    Logger* detailLog_;
    Logger* summaryLog_;
    int32_t traceLevel_ = 0;
    RegulatorDefinition definition_;

    // Settings, fixed at construction.
    bool allReadingsSetting_ = false;
    bool checkChanges_ = false;
    bool alwaysSaveFirst_ = false;
    bool intervalIgnoresMin_ = false;
    int64_t saveInterval_ = 0; // 100-ns units
    int64_t minInterval_ = 0;
    int64_t delayAfterMin_ = 0;
    bool skipLowLines_ = false;
    int64_t summaryInterval_ = 0;
    std::vector<double> abs_;
    std::vector<double> rel_;
    std::vector<double> min_;

    Reading current_;
    Reading previous_;
    Reading lastSaved_;
    uint64_t lastSaveTime_ = 0;
    bool spectrumFlag_ = false;
    bool started_ = false;
    bool statusClear_ = true;
    bool minOk_ = true;
    bool machineOk_ = true;
    bool interestOk_ = true;
    uint64_t minStartTime_ = 0;

    std::atomic<bool> oneReading_{false};
    std::atomic<bool> allReadingsOn_{false};
    std::atomic<uint64_t> allReadingsUntil_{0};

    RegulatorCounters counters_;
    RegulatorCounters summaryCounters_;
    uint64_t lastSummaryTime_ = 0;
    char saveCode_ = 'X';
    std::ostringstream trace_;
};
