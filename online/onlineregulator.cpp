/*
 * Decides for each reading of one item whether it is saved, and builds the byte record that goes
 * to the link. Check runs Decide, which fills current_ and goes through the saving rules in a
 * fixed order; the first that applies ends the decision, usually with a save under a letter code.
 * StoreReading turns current_ into previous_ with its record, and Save pushes a record and renews
 * lastSaved_, the reference of the change rules. Thresholds and intervals are set at construction
 * from a script or the configuration. Check then writes the trace and, at its interval, a summary
 * row of counter differences.
 */
#include "online/onlineregulator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <new>

#include "core/base/datatype.h"
#include "core/base/recordstatus.h"
#include "core/fs/filesystem.h"
#include "core/io/stream.h"
#include "core/log/logger.h"
#include "online/changethresholds.h"

namespace
{

// FILETIME counts in 100-ns units; intervals and delays are held in them so that they compare
// directly with reading times.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr uint32_t kStatusMachineStopped =
    k7700::kStatusMachineNotRunning; // bit 17: below the machine threshold
constexpr uint32_t kStatusBlocked =
    k7700::kStatusConditionNotMet; // bit 18: stopped by its blocking condition
constexpr uint32_t kStatusSpeedBlocked =
    k7700::kStatusSpeedConditionNotMet; // bit 21: stopped by the speed condition
// A spectrum is compared line by line up to this frequency, then in bands of at least
// kMinBandSpacingHz up to kBandRegionHz, and in octaves above that.
constexpr double kFineRegionHz = 10.0;
constexpr double kMinBandSpacingHz = 4.0;
constexpr double kBandRegionHz = 1600.0;
constexpr double kDegree = 0.017453292519943295;

// Header offsets of the fields the saved record rewrites.
constexpr size_t kHeaderDataLengthAt = 57;
constexpr size_t kHeaderStatusAt = 61;

// After date/time the columns follow the order in which WriteSummaryRow writes its fields, so the
// two must change together.
const char* const kSummaryHeader = "date/time;checked;saved;start;system time change;head status change;"
                                   "significant change;last;time interval;all readings;one reading";

// DBL_MAX marks a missing amplitude or phase. NaN and positive infinity fail the comparison too
// and count as undefined.
bool IsDefined(double value)
{
    return value < DBL_MAX;
}

// For these types BuildSpectrumSnapshot lets the lowest three bands be peaks, which it refuses
// otherwise.
bool IsDemodulation(int32_t type)
{
    using namespace k7700;
    switch (type) {
    case DT_DEMOD_WIDEBAND:
    case DT_DEMOD_SPEC:
    case DT_DEMOD_TIME:
    case DT_ZOKT_DEMOD_TIME:
    case DT_ZOKT_DEMOD_SPEC:
    case DT_ZOKT_DEMOD_WIDEBAND:
        return true;
    default:
        return false;
    }
}

// Local time, so the stop time given to AllReadings must be local too.
uint64_t LocalNowTicks()
{
    sys::SYSTEMTIME now;
    sys::GetLocalTime(now);
    sys::FILETIME ft;
    sys::SystemTimeToFileTime(now, ft);
    return sys::filetime_to_u64(ft);
}

std::string TimeText(uint64_t ticks)
{
    sys::SYSTEMTIME st{};
    sys::FileTimeToSystemTime(sys::u64_to_filetime(ticks), st);
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    return text;
}

// A list that is neither empty nor already n long is padded with its last
// entry up to n entries; a longer list stays longer.
void FitList(std::vector<double>& list, size_t n)
{
    // {0.1, 0.2} for n = 4 becomes {0.1, 0.2, 0.2, 0.2}. An empty list stays empty, which tells
    // the constructor to fill it from the configuration.
    if (!list.empty() && list.size() < n)
        list.resize(n, list.back());
}

// A little-endian double in the first 8 bytes of the item's threshold file.
bool ReadRelativeThreshold(const std::wstring& dataDirectory, int32_t itemId, double& value)
{
    wchar_t name[16];
    std::swprintf(name, 16, L"%05d", itemId);
    k7700::StreamFile file;
    if (!file.OpenRead(k7700::join_path3(dataDirectory, L"regulator", name)))
        return false;
    // Read into a local first, so a file that is too short leaves the caller's value alone, just
    // as a missing one does.
    double read = 0.0;
    const bool ok = file.Read(&read, sizeof read);
    file.Close();
    if (ok)
        value = read;
    return ok;
}

// Clears the peak flag of every entry of first..last that is smaller than a
// neighbour it is compared with.
void KeepLocalMaxima(const std::vector<double>& values, std::vector<bool>& peaks, size_t first, size_t last)
{
    if (first > last || last >= peaks.size())
        return;
    const size_t n = std::min(values.size(), peaks.size());
    // Equal neighbours both keep their flag: values 1, 3, 3, 2 with all flags set leave the two
    // 3s. The first entry is not compared with the one before it, and flags are cleared but not
    // set.
    for (size_t i = first; i <= last; ++i) {
        const bool aboveNext = i + 1 >= n || values[i] >= values[i + 1];
        const bool abovePrevious = i == first || values[i] >= values[i - 1];
        if (!(aboveNext && abovePrevious))
            peaks[i] = false;
    }
}

} // namespace

// Writes, without gaps, the count of the bytes that follow, the identifier, the header size, the
// header, the data size and the data. CompleteRecordsLength steps through a packet file by that
// leading count. The header must hold kSavedHeaderSize bytes.
bool BuildSavedRecord(const char* identifier, const uint8_t* header, const SavedReadingData& data,
                      std::vector<uint8_t>& record)
{
    // Summed in 64 bits, so that an oversized record is refused below and does not wrap. With m =
    // 100, two value arrays and one byte array take 100 × (8 + 1) = 900 bytes, to which the fixed
    // records and extra bytes are added.
    uint64_t length =
        uint64_t(data.m) * (4 * data.valueArrays.size() + data.byteArrays.size()) + data.extra.size();
    for (const std::vector<uint8_t>& fixed : data.records)
        length += fixed.size();
    const uint64_t total = 4 + kSavedIdentifierSize + 4 + kSavedHeaderSize + 4 + length;
    if (total > UINT32_MAX)
        return false;
    try {
        // The zero fill is needed: a short identifier and missing or short arrays are not padded
        // by the copies below.
        record.assign(size_t(total), 0);
    } catch (const std::bad_alloc&) {
        record.clear();
        return false;
    }
    uint8_t* out = record.data();
    const auto put32 = [&](uint32_t value) {
        std::memcpy(out, &value, 4);
        out += 4;
    };
    put32(uint32_t(total - 4));
    std::memcpy(out, identifier, strnlen(identifier, kSavedIdentifierSize));
    out += kSavedIdentifierSize;
    put32(kSavedHeaderSize);
    uint8_t* const headerCopy = out;
    std::memcpy(headerCopy, header, kSavedHeaderSize);
    // The copied header gets the real data length and loses the machine-stopped bit; the caller's
    // header stays as it is.
    const auto dataLength = uint32_t(length);
    std::memcpy(headerCopy + kHeaderDataLengthAt, &dataLength, 4);
    uint32_t status = 0;
    std::memcpy(&status, headerCopy + kHeaderStatusAt, 4);
    status &= ~kStatusMachineStopped;
    std::memcpy(headerCopy + kHeaderStatusAt, &status, 4);
    out += kSavedHeaderSize;
    put32(dataLength);

    for (const std::vector<double>* values : data.valueArrays) {
        // Each array takes m places whatever its own length, so the following ones keep their
        // positions. A null pointer counts as length 0, and surplus values are left out.
        const size_t count = std::min<size_t>(data.m, values ? values->size() : 0);
        for (size_t i = 0; i < count; ++i) {
            const auto narrow = static_cast<float>((*values)[i]);
            std::memcpy(out + 4 * i, &narrow, 4);
        }
        out += 4 * size_t(data.m);
    }
    for (const std::vector<uint8_t>* bytes : data.byteArrays) {
        const size_t count = std::min<size_t>(data.m, bytes ? bytes->size() : 0);
        if (count > 0)
            std::memcpy(out, bytes->data(), count);
        out += data.m;
    }
    for (const std::vector<uint8_t>& fixed : data.records) {
        if (!fixed.empty())
            std::memcpy(out, fixed.data(), fixed.size());
        out += fixed.size();
    }
    if (!data.extra.empty())
        std::memcpy(out, data.extra.data(), data.extra.size());
    return true;
}

OnlineRegulator::OnlineRegulator(const RegulatorDefinition& definition, const RegulatorScriptParams* script,
                                 const OnlineQueueCfg& config, OnlineRegulatorLink& link, Logger* detailLog,
                                 Logger* summaryLog, const std::wstring& dataDirectory)
    : link_(link), detailLog_(detailLog), summaryLog_(summaryLog), definition_(definition)
{
    traceLevel_ = detailLog_ ? detailLog_->GetLevel() : 0;
    const OnlineRegulatorSettings& cfg = config.FindSettings(definition.itemId);
    const size_t n = definition.valueUnits.size();
    const auto unitThresholds = [&](const std::wstring& text) {
        std::vector<double> list(n);
        for (size_t i = 0; i < n; ++i)
            list[i] = LookupUnitThreshold(&definition.valueUnits[i], text);
        return list;
    };

    // A script without its own delay takes the configured one.
    if (script != nullptr && script->hasDelayAfterMin)
        delayAfterMin_ = int64_t(script->delayAfterMin) * kTicksPerSecond;
    else
        delayAfterMin_ = int64_t(cfg.delayAfterMin) * kTicksPerSecond;

    if (script != nullptr) {
        // A definition with a result duration turns the all-readings mode on, whatever the script
        // says.
        allReadingsSetting_ = definition.hasResultDuration || script->allReadings;
        checkChanges_ = script->checkChanges;
        alwaysSaveFirst_ = script->alwaysSaveFirst;
        intervalIgnoresMin_ = script->intervalIgnoresMin;
        saveInterval_ = int64_t(script->saveInterval) * kTicksPerSecond;
        minInterval_ = int64_t(script->minInterval) * kTicksPerSecond;
        skipLowLines_ = script->skipLowLines;
        summaryInterval_ = int64_t(script->summaryInterval) * kTicksPerSecond;
        rel_ = script->rel;
        abs_ = script->abs;
        min_ = script->min;
        // Padded before the tests for empty: a list given in part repeats its last threshold,
        // while an empty one falls back to the configuration.
        FitList(rel_, n);
        FitList(abs_, n);
        FitList(min_, n);
        if (rel_.empty())
            rel_.assign(n, LeadingRelThreshold(cfg.rel));
        if (abs_.empty())
            abs_ = unitThresholds(cfg.abs);
        if (min_.empty())
            min_ = unitThresholds(cfg.min);
    } else {
        allReadingsSetting_ = definition.hasResultDuration || cfg.allReadings;
        checkChanges_ = cfg.adaptive;
        alwaysSaveFirst_ = cfg.alwaysSaveFirstAfterCondition;
        const bool statics = definition.isStatic || definition.dataType == k7700::DT_MEROL ||
                             definition.effectiveType == k7700::DT_BINARY_INPUT;
        // Static readings take their own interval first. The others are split by valueCount, and
        // exactly shortDynamicMaxSamples still counts as short.
        int64_t seconds = cfg.shortDynamicsIntervalSave;
        if (statics)
            seconds = cfg.staticsIntervalSave;
        else if (definition.valueCount > cfg.shortDynamicMaxSamples)
            seconds = cfg.longDynamicsIntervalSave;
        saveInterval_ = seconds * kTicksPerSecond;
        minInterval_ = cfg.minInterval * kTicksPerSecond;
        summaryInterval_ = int64_t(cfg.summaryInterval) * kTicksPerSecond;
        double rel = LeadingRelThreshold(cfg.rel);
        // The item's threshold file overrides the configured relative threshold for all values;
        // rel stays as configured when nothing can be read. The script branch does not look at
        // this file.
        ReadRelativeThreshold(dataDirectory, definition.itemId, rel);
        rel_.assign(n, rel);
        abs_ = unitThresholds(cfg.abs);
        min_ = unitThresholds(cfg.min);
    }

    if (traceLevel_ > 1) {
        if (script != nullptr) {
            trace_ << "params from script\n";
            const std::pair<const char*, const std::vector<double>*> lists[] = {
                {"script rel", &script->rel}, {"script abs", &script->abs}, {"script min", &script->min}};
            for (const auto& [label, list] : lists) {
                for (size_t i = 0; i < list->size(); ++i)
                    trace_ << label << i << ": " << (*list)[i] << "\n";
            }
        } else {
            trace_ << "params from cfg\n";
        }
        trace_ << "all readings: " << int(allReadingsSetting_) << "\n"
               << "check changes: " << int(checkChanges_) << "\n"
               << "check interval: 1\n"
               << "save interval: " << saveInterval_ / kTicksPerSecond << "\n"
               << "delay after min: " << delayAfterMin_ / kTicksPerSecond << "\n";
        const std::pair<const char*, const std::vector<double>*> own[] = {
            {"rel", &rel_}, {"abs", &abs_}, {"min", &min_}};
        for (const auto& [label, list] : own) {
            for (size_t i = 0; i < list->size(); ++i)
                trace_ << label << i << ": " << (*list)[i] << "\n";
        }
        // Written and emptied here, so that the line of the first reading does not carry the
        // parameters.
        detailLog_->WriteRaw(trace_.str());
        trace_.str(std::string());
    }
    if (detailLog_ && traceLevel_ > 0 && traceLevel_ < 4)
        detailLog_->SetKeepClosed();
    if (summaryLog_) {
        summaryLog_->SetKeepClosed();
        summaryLog_->SetHeader(kSummaryHeader);
    }
    link_.AllocTrendMarks();
    Reset();
}

// With started_ false, the next reading that is not blocked is treated as a start. minOk_ begins
// true, so the delay after the minimum does not hold that reading back. A pending single reading
// and the all-readings mode are not touched.
void OnlineRegulator::Reset()
{
    previous_ = Reading();
    lastSaved_ = Reading();
    current_ = Reading();
    lastSaveTime_ = 0;
    minStartTime_ = 0;
    started_ = false;
    minOk_ = true;
    counters_ = RegulatorCounters();
    summaryCounters_ = RegulatorCounters();
}

// Text is gathered from level 2 on. Code that builds longer text tests the level itself, since an
// argument is made before this check.
void OnlineRegulator::Trace(const std::string& text)
{
    if (traceLevel_ > 1)
        trace_ << text;
}

void OnlineRegulator::OneReading()
{
    // The request waits through blocked readings, and also through a start reading that is saved
    // with a status set.
    oneReading_ = true;
    if (detailLog_)
        detailLog_->Log(0, L"one reading");
}

void OnlineRegulator::AllReadings(bool on, const sys::FILETIME& until)
{
    // Switching on also asks for a single reading, so the 'R' rule, which stands before the 'A'
    // rule in Decide, saves once first.
    if (on)
        oneReading_ = true;
    allReadingsUntil_ = sys::filetime_to_u64(until);
    allReadingsOn_ = on;
    if (!detailLog_)
        return;
    if (!on) {
        detailLog_->Log(0, L"all readings off");
        return;
    }
    const std::string until_text = TimeText(sys::filetime_to_u64(until));
    detailLog_->Log(0,
                    L"all readings on (until " + std::wstring(until_text.begin(), until_text.end()) + L")");
}

bool OnlineRegulator::IsAllReadings()
{
    // The mode lapses when it is asked for, not by a timer, so the timeout is logged at the first
    // query after it. A stop time with all bits set cannot be exceeded.
    if (allReadingsOn_ && LocalNowTicks() > allReadingsUntil_) {
        allReadingsOn_ = false;
        if (detailLog_)
            detailLog_->Log(0, L"all readings on timeout");
    }
    return allReadingsOn_;
}

void OnlineRegulator::Check(const RegulatorInput& reading)
{
    Decide(reading);
    link_.SetTrendText("  " + std::to_string(counters_.saved) + "/" + std::to_string(counters_.checked));

    if (detailLog_ && traceLevel_ != 0) {
        // At levels 1 and 2 an unsaved reading, code 'X', gives no line; from level 3 on it does.
        const bool quiet = (traceLevel_ == 1 || traceLevel_ == 2) && saveCode_ == 'X';
        const std::string text = trace_.str();
        if (!quiet && !text.empty())
            detailLog_->WriteLine(text);
    }
    // str empties the text and clear resets the stream's error state. This is done for unlogged
    // readings too, or their text would run into the next line.
    trace_.str(std::string());
    trace_.clear();

    if (!summaryLog_)
        return;
    const uint64_t time = sys::filetime_to_u64(reading.time);
    // The signed difference is negative for a time before the last row, so no row is written then.
    if (int64_t(time - lastSummaryTime_) < summaryInterval_)
        return;
    // A row needs at least two checked readings; after the first one just the time is noted.
    if (counters_.checked > 1) {
        RegulatorCounters diff;
        const RegulatorCounters& a = counters_;
        const RegulatorCounters& b = summaryCounters_;
        diff.checked = a.checked - b.checked;
        diff.saved = a.saved - b.saved;
        diff.start = a.start - b.start;
        diff.systemTimeChange = a.systemTimeChange - b.systemTimeChange;
        diff.headStatusChange = a.headStatusChange - b.headStatusChange;
        diff.significantChange = a.significantChange - b.significantChange;
        diff.spectrumChange = a.spectrumChange - b.spectrumChange;
        diff.last = a.last - b.last;
        diff.timeInterval = a.timeInterval - b.timeInterval;
        diff.allReadings = a.allReadings - b.allReadings;
        diff.oneReading = a.oneReading - b.oneReading;
        diff.newPeaks = a.newPeaks - b.newPeaks;
        std::vector<uint32_t> bands;
        // The band counters appear with the first spectrum. If the last summary had none yet, the
        // totals themselves are the differences.
        if (a.bands.size() == b.bands.size()) {
            for (size_t i = 0; i < a.bands.size(); ++i)
                bands.push_back(a.bands[i] - b.bands[i]);
        } else if (b.bands.empty()) {
            bands = a.bands;
        }
        WriteSummaryRow(diff, bands);
        summaryCounters_ = counters_;
    }
    lastSummaryTime_ = time;
}

void OnlineRegulator::WriteSummaryRow(const RegulatorCounters& d, const std::vector<uint32_t>& bands)
{
    std::ostringstream row;
    row << d.checked << ';' << d.saved << ';' << d.start << ';' << d.systemTimeChange << ';'
        << d.headStatusChange << ';' << d.significantChange << ';';
    if (spectrumFlag_) {
        row << d.spectrumChange << ';';
        // CompareSpectra counts one cause for each change it reports, a band or a new peak, so the
        // causes should add up to the spectrum saves: 2 new peaks and bands of 3 and 1 go with a
        // count of 6.
        uint64_t sum = d.newPeaks;
        for (uint32_t band : bands) {
            row << band << ';';
            sum += band;
        }
        row << d.newPeaks;
        if (sum != d.spectrumChange)
            row << ", sum = " << sum << " COUNT ERROR!!!";
        row << "; ";
    }
    row << d.last << ';' << d.timeInterval << ';' << d.allReadings << ';' << d.oneReading << ';';
    summaryLog_->WriteLine(row.str());
}

// The record is built even if this reading is not saved now, because a later one may need it as
// the last before a change. The old previous_ is gone afterwards, so it must be saved before this
// call.
void OnlineRegulator::StoreReading(const RegulatorInput& input)
{
    previous_ = current_;
    previous_.record.clear();
    if (input.buildRecord && !input.buildRecord(previous_.record)) {
        // An empty record makes Save refuse the reading, so nothing half-built is pushed.
        previous_.record.clear();
        MainLog.LogFormat(0, L"OnlineRegulator %u: alloc error", uint32_t(definition_.itemId));
    }
}

bool OnlineRegulator::Save(const Reading& reading, char code)
{
    // Times must rise from save to save, which also stops a previous reading from being pushed
    // twice. Decide sets lastSaveTime_ to 0 where a save has to pass this test whatever its time.
    if (reading.time <= lastSaveTime_ || reading.record.empty())
        return false;
    saveCode_ = code;
    ++counters_.saved;
    Trace(std::to_string(counters_.saved) + "/" + std::to_string(counters_.checked) + "; ");
    if (reading.statusToSave)
        ++counters_.savedWithStatus;
    link_.PushRecord(reading.record);
    // A reading without averages brings no new reference values, so changes are still measured
    // against the last averaged one. Its time is taken just when none is set.
    if (reading.averages > 0) {
        lastSaveTime_ = reading.time;
        lastSaved_.values = reading.values;
        lastSaved_.spectrum = reading.spectrum;
        lastSaved_.amplitudes = reading.amplitudes;
        lastSaved_.phases = reading.phases;
        lastSaved_.minOk = reading.minOk;
    } else if (lastSaveTime_ == 0) {
        lastSaveTime_ = reading.time;
    }
    // Renewed by each save, with or without averages, as the 'H' rule compares the next status
    // with it.
    lastSaved_.status = reading.status;
    link_.MarkTrendSaved(sys::u64_to_filetime(reading.time));
    Trace(std::string(1, code) + "; ");
    return true;
}

// The difference is taken between complex numbers, so a turned phase counts even at equal
// magnitude: 10 at 0° against 10 at 90° gives about 14.1. Both thresholds must be reached, and
// equality is enough.
bool OnlineRegulator::IsSignificantChange(std::complex<double> current, std::complex<double> reference,
                                          double abs, double rel)
{
    const double d = std::abs(current - reference);
    if (traceLevel_ > 1)
        trace_ << "abs change: " << std::setw(10) << d << "; ";
    if (abs > d)
        return false;
    // Taken relative to the smaller magnitude, so 4 to 6 and 6 to 4 both give 0.5. One zero
    // magnitude gives infinity and passes; two zeros with abs at 0 give NaN and do not.
    const double q = d / std::min(std::abs(current), std::abs(reference));
    if (traceLevel_ > 1)
        trace_ << "rel change: " << std::setw(10) << q << "; ";
    return q >= rel;
}

// The saved pair comes first and the current one second, with phases in degrees; rel stands before
// abs here, unlike in IsSignificantChange. A value that appears or disappears is a change in
// itself. With both phases defined the points are compared as vectors, with neither the amplitudes
// alone, and with just one the change counts at once.
static bool IsSignificantPolarChange(double a, double p, double b, double q, double rel, double abs)
{
    if (!IsDefined(a))
        return IsDefined(b);
    if (!IsDefined(b))
        return true;
    const bool pDefined = IsDefined(p);
    const bool qDefined = IsDefined(q);
    if (pDefined && qDefined) {
        const double d = std::abs(std::polar(a, p * kDegree) - std::polar(b, q * kDegree));
        return d >= abs && d / std::min(a, b) >= rel;
    }
    if (pDefined != qDefined)
        return true;
    const double d = std::abs(b - a);
    return d >= abs && d / std::min(std::abs(a), std::abs(b)) >= rel;
}

SpectrumSnapshot OnlineRegulator::BuildSpectrumSnapshot(const std::vector<double>& lines, double threshold,
                                                        bool demodulation)
{
    SpectrumSnapshot s;
    s.present = true;
    const size_t count = lines.size();
    const double df = definition_.lineSpacing;
    s.fineSpacing = df;
    s.bandSpacing = std::max(df, kMinBandSpacingHz);
    // A line above five times the threshold doubles it: at a threshold of 1, a highest line of 6
    // makes it 2, and a line of 1.5 is no longer a peak.
    if (count > 0 && *std::max_element(lines.begin(), lines.end()) / threshold > 5)
        threshold *= 2;

    for (size_t i = 0; i < count && double(i) * df <= kFineRegionHz; ++i) {
        const double entry = skipLowLines_ ? 0.0 : lines[i];
        s.entries.push_back(entry);
        s.peaks.push_back(entry >= threshold && !(skipLowLines_ && !demodulation && i < 3));
    }
    s.fineCount = uint32_t(s.entries.size());
    // Compares the lines and not the entries, because skipLowLines_ sets the entries to 0.
    if (s.fineCount > 0)
        KeepLocalMaxima(lines, s.peaks, 0, s.fineCount - 1);

    const double scale = 1.0 / std::sqrt(definition_.enbw);
    // The entry is the root of the summed squares, scaled by enbw if several lines are joined: 3
    // and 4 with an enbw of 1.5 give 5 / 1.22, about 4.08. The peak flag needs a single line at
    // the threshold, whatever the sum is.
    const auto addBand = [&](size_t first, size_t width, bool flagAllowed) {
        double sum = 0.0;
        bool peak = false;
        for (size_t j = first; j < first + width && j < count; ++j) {
            sum += lines[j] * lines[j];
            peak = peak || lines[j] >= threshold;
        }
        s.entries.push_back(width > 1 ? std::sqrt(sum) * scale : std::sqrt(sum));
        s.peaks.push_back(peak && flagAllowed);
    };

    size_t e = 0;
    const double b = s.bandSpacing;
    for (size_t k = 0; double(k) * b <= kBandRegionHz && e < count; ++k) {
        size_t end = size_t(std::lround((double(k) * b + b / 2) / df));
        end = std::max(std::min(end, count), e);
        const size_t width = end - e == 0 ? 1 : end - e;
        // Without demodulation the first three bands cannot be peaks; at a spacing of 4 Hz they
        // reach up to 10 Hz, the range of the fine lines.
        addBand(e, width, demodulation || k >= 3);
        e = end;
    }
    s.bandEnd = uint32_t(s.entries.size());
    // Has to run before the octaves are added, or the last band would also be compared with the
    // first octave.
    if (s.bandEnd > s.fineCount)
        KeepLocalMaxima(s.entries, s.peaks, s.fineCount, s.bandEnd - 1);

    for (double f = 2 * kBandRegionHz; e < count; f *= 2) {
        size_t end = size_t(std::lround(f / df));
        end = std::max(std::min(end, count - 1), e);
        addBand(e, end - e + 1, true);
        e = end + 1;
    }

    // One counter serves all entries before bandEnd and one each octave: two octaves give the
    // columns nA1600, nA3200 and nA6400. The header is set again when this number changes, to
    // match the rows.
    const size_t histogram = s.entries.size() - s.bandEnd + 1;
    if (counters_.bands.size() != histogram) {
        counters_.bands.resize(histogram, 0);
        if (summaryLog_) {
            std::string header = "date/time;checked;saved;start;system time change;head status change;"
                                 "significant change;spectrum significant change;";
            for (size_t k = 0; k < histogram; ++k)
                header += "nA" + std::to_string(int(kBandRegionHz) << k) + ";";
            header += "nC;last;time interval;all readings;one reading";
            summaryLog_->SetHeader(header);
        }
    }
    return s;
}

// Reports the first current peak whose entry differs from the saved one by both thresholds, and
// counts that one alone. A peak that has vanished is not seen, because entries that are no peak
// now are skipped. Snapshots of different length cannot be compared and give no change.
bool OnlineRegulator::CompareSpectra(const SpectrumSnapshot& saved, const SpectrumSnapshot& current,
                                     double abs, double rel, uint32_t* changedIndex)
{
    if (!saved.present || !current.present || saved.entries.size() != current.entries.size())
        return false;
    for (size_t i = 0; i < current.entries.size(); ++i) {
        if (!current.peaks[i])
            continue;
        const double d = std::abs(current.entries[i] - saved.entries[i]);
        if (d < abs || d / std::min(std::abs(current.entries[i]), std::abs(saved.entries[i])) < rel)
            continue;
        if (saved.peaks[i]) {
            // Slot 0 takes everything below the octaves; with bandEnd at 420, entry 421 goes to
            // slot 2.
            const size_t band = i < saved.bandEnd ? 0 : i - saved.bandEnd + 1;
            if (band < counters_.bands.size())
                ++counters_.bands[band];
        } else {
            ++counters_.newPeaks;
        }
        if (traceLevel_ > 1) {
            double frequency = kBandRegionHz * std::pow(2.0, double(i) - saved.bandEnd);
            if (i < saved.fineCount)
                frequency = double(i) * saved.fineSpacing;
            else if (i < saved.bandEnd)
                frequency = double(i - saved.fineCount) * saved.bandSpacing;
            trace_ << "lineIdx: " << i << ", freq: " << frequency << ", refVal: " << saved.entries[i]
                   << ", tstVal: " << current.entries[i] << ", refPeak: " << int(saved.peaks[i])
                   << ", tstPeak: " << int(current.peaks[i]) << "; ";
        }
        if (changedIndex)
            *changedIndex = uint32_t(i);
        return true;
    }
    return false;
}

void OnlineRegulator::Decide(const RegulatorInput& input)
{
    ++counters_.checked;
    saveCode_ = 'X';
    const uint64_t time = sys::filetime_to_u64(input.time);
    const uint32_t status = input.status;
    // A stopped machine alone does not make the status unclear, so bit 17 is left out of the tests
    // for zero below.
    const uint32_t statusNo17 = status & ~kStatusMachineStopped;
    // Worth saving for its status: a fault beyond the channels' warnings and
    // errors and beyond a merely skipped reading.
    const bool statusToSave = k7700::status_has_data_fault(true, true, status);
    Trace(TimeText(time) + "; ");
    if (traceLevel_ > 1) {
        char text[40];
        std::snprintf(text, sizeof text, "status: 0x%08x; ", status);
        trace_ << text << "is status to save: " << int(statusToSave) << "; ";
    }
    // A blocked reading adds to the checked count but leaves current_, previous_ and pending
    // requests as they are.
    if (status & (kStatusBlocked | kStatusSpeedBlocked))
        return;

    Reading& cur = current_;
    cur.time = time;
    cur.status = status;
    cur.statusToSave = statusToSave;
    cur.averages = input.averages;
    cur.values = input.values;
    // Amplitudes with phases are polar data and amplitudes alone a spectrum; with no amplitudes
    // just the values are compared.
    cur.polar = !input.amplitudes.empty() && !input.phases.empty();
    spectrumFlag_ = !cur.polar && !input.amplitudes.empty();
    cur.amplitudes = cur.polar ? input.amplitudes : std::vector<double>();
    cur.phases = cur.polar ? input.phases : std::vector<double>();
    cur.spectrum = SpectrumSnapshot();
    if (spectrumFlag_) {
        cur.spectrum = BuildSpectrumSnapshot(input.amplitudes, min_.empty() ? 0.0 : min_[0],
                                             IsDemodulation(definition_.effectiveType));
    }
    if (traceLevel_ > 1) {
        for (size_t i = 0; i < cur.values.size(); ++i) {
            std::ostringstream pair;
            pair << '(' << cur.values[i].real() << ',' << cur.values[i].imag() << ')';
            trace_ << "val" << i << ": " << std::setw(20) << pair.str() << ", " << std::setw(12)
                   << std::abs(cur.values[i]) << ", " << std::fixed << std::setprecision(0) << std::setw(3)
                   << std::atan2(cur.values[i].imag(), cur.values[i].real()) / kDegree << "\xB0; "
                   << std::setprecision(4);
        }
        trace_ << "avgs: " << input.averages << "; ";
    }

    const bool allActive = allReadingsSetting_ || IsAllReadings();

    const bool previousMinOk = minOk_;
    // Readings with a fault, and those saved in all-readings mode, leave the threshold state as it
    // was, so they neither start nor end a delay.
    if (!statusToSave && !allActive) {
        interestOk_ = true;
        machineOk_ = (status & kStatusMachineStopped) == 0;
        if (checkChanges_) {
            if (spectrumFlag_) {
                interestOk_ = std::find(cur.spectrum.peaks.begin(), cur.spectrum.peaks.end(), true) !=
                              cur.spectrum.peaks.end();
            } else if (cur.polar) {
                interestOk_ =
                    !min_.empty() && std::any_of(cur.amplitudes.begin(), cur.amplitudes.end(),
                                                 [&](double a) { return IsDefined(a) && a >= min_[0]; });
            } else {
                interestOk_ = false;
                for (size_t i = 0; i < cur.values.size() && i < min_.size(); ++i)
                    interestOk_ = interestOk_ || std::abs(cur.values[i]) >= min_[i];
            }
        }
        minOk_ = machineOk_ && interestOk_;
        if (traceLevel_ > 1) {
            trace_ << "machine th ok: " << int(machineOk_) << ", interest th ok: " << int(interestOk_)
                   << ", min ok : " << int(minOk_) << "; ";
        }
        // minStartTime_ is the last time below the minimum. With a delay of 10 s and that time at
        // 100 s, a reading at 105 s is held back and one at 110 s passes. minOk_ stays false
        // meanwhile, so the next reading is tested against the delay again.
        if (!minOk_) {
            minStartTime_ = time;
        } else if (!previousMinOk && int64_t(time - minStartTime_) < delayAfterMin_) {
            minOk_ = false;
            Trace("min ok with delay: 0; ");
        }
    }
    cur.minOk = minOk_;

    // Saves the current reading after making it the previous one.
    const auto storeAndSave = [&](char code, uint32_t& counter) {
        // This overwrites previous_, so an earlier reading must be saved before the lambda is
        // called. The counter rises only if Save accepts, which keeps the reasons in step with the
        // saves.
        StoreReading(input);
        if (Save(previous_, code))
            ++counter;
    };

    if (!started_ || (input.firstAfterCondition && alwaysSaveFirst_)) {
        // With 0 here, Save accepts the reading even if the clock has gone back since the last
        // one.
        lastSaveTime_ = 0;
        statusClear_ = statusNo17 == 0;
        started_ = true;
        storeAndSave('S', counters_.start);
        if (statusClear_)
            oneReading_ = false;
        return;
    }
    if (oneReading_) {
        lastSaveTime_ = 0;
        storeAndSave('R', counters_.oneReading);
        statusClear_ = statusNo17 == 0;
        oneReading_ = false;
        return;
    }
    if (allActive) {
        lastSaveTime_ = 0;
        storeAndSave('A', counters_.allReadings);
        statusClear_ = statusNo17 == 0;
        return;
    }
    // The same fault over many readings is saved once, as each save stores its status for this
    // comparison. A changed fault is saved again.
    if (statusToSave && status != lastSaved_.status) {
        statusClear_ = statusNo17 == 0;
        storeAndSave('H', counters_.headStatusChange);
        return;
    }
    // After a save with a status set, readings stop here until all bits but 17 are clear; the
    // first clear one is saved as a new start.
    if (!statusClear_) {
        if (statusNo17 == 0) {
            lastSaveTime_ = 0;
            statusClear_ = true;
            storeAndSave('S', counters_.start);
        }
        return;
    }
    // The rules below work on measured values, so a reading without averages ends here and does
    // not become previous_.
    if (input.averages == 0)
        return;
    // The clock has gone back. Save would refuse the earlier time, so the last save time is
    // dropped first.
    if (time < lastSaveTime_) {
        lastSaveTime_ = 0;
        storeAndSave('T', counters_.systemTimeChange);
        return;
    }
    // Static readings keep both sides of a crossing: 'N' and 'F' for the last below and the first
    // above, 'L' and 'M' for the last above and the first below. The older one goes first, since
    // storeAndSave replaces previous_ and Save wants rising times.
    if (checkChanges_ && definition_.isStatic) {
        if (minOk_ && !previousMinOk && !previous_.statusToSave) {
            if (Save(previous_, 'N'))
                ++counters_.significantChange;
            storeAndSave('F', counters_.significantChange);
            return;
        }
        if (!minOk_ && previousMinOk) {
            if (!previous_.statusToSave && Save(previous_, 'L'))
                ++counters_.significantChange;
            storeAndSave('M', counters_.significantChange);
            return;
        }
    }
    // The minimum interval limits the change and spectrum rules here, not the interval rule
    // further down; 0 means no limit.
    if (checkChanges_ && minOk_ && (minInterval_ == 0 || int64_t(time - lastSaveTime_) >= minInterval_)) {
        const size_t n =
            std::min({cur.values.size(), lastSaved_.values.size(), abs_.size(), rel_.size(), min_.size()});
        for (size_t i = 0; i < n; ++i) {
            // The reference is the last saved reading, not the previous one, so slow drift adds
            // up: with abs 1 and rel 0.1, values of 10, 10.4, 10.8 and 11.2 lead to a save at
            // 11.2, which is 1.2 away from 10.
            if (std::abs(cur.values[i]) < min_[i] ||
                !IsSignificantChange(cur.values[i], lastSaved_.values[i], abs_[i], rel_[i]))
                continue;
            if (!previous_.statusToSave) {
                const size_t m =
                    std::min({cur.values.size(), previous_.values.size(), abs_.size(), rel_.size()});
                for (size_t j = 0; j < m; ++j) {
                    // The previous reading is saved as well if a value jumped since then. In the
                    // slow drift above the last step is 0.4, so it is left out.
                    if (IsSignificantChange(cur.values[j], previous_.values[j], abs_[j], rel_[j])) {
                        if (Save(previous_, 'L'))
                            ++counters_.significantChange;
                        break;
                    }
                }
            }
            storeAndSave('C', counters_.significantChange);
            return;
        }
        if (cur.polar && !abs_.empty() && !rel_.empty() && !min_.empty() &&
            lastSaved_.amplitudes.size() == cur.amplitudes.size() &&
            lastSaved_.phases.size() == cur.phases.size() && !lastSaved_.amplitudes.empty()) {
            for (size_t j = 0; j < cur.amplitudes.size(); ++j) {
                const double amplitude = cur.amplitudes[j];
                // All lines share the first threshold of each list. An undefined or low current
                // amplitude is skipped, so a line that drops out does not cause a save.
                if (!IsDefined(amplitude) || amplitude < min_[0] ||
                    !IsSignificantPolarChange(lastSaved_.amplitudes[j], lastSaved_.phases[j], amplitude,
                                              cur.phases[j], rel_[0], abs_[0]))
                    continue;
                if (traceLevel_ > 1) {
                    trace_ << "lineIdx: " << j << ", refAmpl: " << lastSaved_.amplitudes[j]
                           << ", refPhase: " << lastSaved_.phases[j] << ", tstAmpl: " << amplitude
                           << ", tstPhase: " << cur.phases[j] << "; ";
                }
                storeAndSave('P', counters_.spectrumChange);
                return;
            }
        } else if (spectrumFlag_ && !abs_.empty() && !rel_.empty() &&
                   CompareSpectra(lastSaved_.spectrum, cur.spectrum, abs_[0], rel_[0])) {
            storeAndSave('P', counters_.spectrumChange);
            return;
        }
    }
    // interestOk_ is used and not minOk_, so the delay does not hold interval saves back. The
    // second part serves static readings without change checks: if minOk_ has changed since the
    // last save, one is due even with the machine stopped.
    const bool intervalRule = ((interestOk_ || intervalIgnoresMin_) && machineOk_) ||
                              (!checkChanges_ && minOk_ != lastSaved_.minOk && definition_.isStatic);
    if (intervalRule && int64_t(time - lastSaveTime_) >= saveInterval_) {
        storeAndSave('I', counters_.timeInterval);
        return;
    }
    // No rule applied and the code stays 'X', but the reading is kept with its record, as the next
    // one may save it as 'N' or 'L'.
    StoreReading(input);
}
