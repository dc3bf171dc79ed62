/*
 * Turns a cell's settings into filter requests, checks and window choices, and runs the life of a
 * reading for the concrete processors. Init binds the output and leaves the processor done;
 * StartReading opens a reading and lets the cell's condition hold it back; samples then go to the
 * concrete processor until its own publishing, Poll or FinishReading ends the reading. Storing
 * goes through StoreLocked, which holds the output's lock around StoreReading and tells the
 * dependents after releasing it. The header gathers speed, gaps, status bits and averages on the
 * way, while done_, readingsTaken_ and readingsWanted_ decide whether another reading follows.
 */
#include "dsp/processors/dataprocessor.h"

#include "core/base/filetimes.h"
#include "core/base/freqtables.h"
#include "core/base/stamptext.h"
#include "core/base/undef.h"
#include "core/log/logger.h"
#include "dsp/avgspec.h"
#include "dsp/ipp.h"
#include "dsp/processors/dependentprocessor.h"
#include "dsp/processors/signalinputs.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/spectralwindow.h"
#include "dsp/windowmath.h"
#include "text/checkmessages.h"
#include "text/datatypetexts.h"
#include "text/langtexts.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

namespace SignalAnalysis
{

int effective_data_type(const CellSettings& cell)
{
    constexpr int kMinMax = 35;
    // Only one level is unwrapped: an inner type is returned as it stands.
    return cell.dataType == kMinMax ? cell.innerType : cell.dataType;
}

int measured_data_type(const CellSettings& cell)
{
    constexpr int kDensity = 34;
    // A density cell is resolved here and not in effective_data_type: type 34 with inner type 13
    // gives 13 here, but 34 there.
    return cell.dataType == kDensity ? cell.innerType : effective_data_type(cell);
}

bool is_zoom_spectrum(const CellSettings& cell)
{
    return effective_data_type(cell) == 4 && cell.zoom && !cell.fullSpectrum;
}

double hub_input_rate(const CellSettings& cell)
{
    // A zoom cell without a source rate falls back to its own rate; input_request then asks for
    // equal fs and zoomFs, which means no decimation.
    return is_zoom_spectrum(cell) && cell.zoomSourceRate > 0.0 ? cell.zoomSourceRate : cell.sampleRate;
}

FilterRequest input_request(const CellSettings& cell, int inputRate)
{
    FilterRequest r;
    if (is_zoom_spectrum(cell)) {
        // The band around the zoom centre, mixed down from the cell's rate
        // and decimated to the zoom rate; the unit's integration is done on
        // the lines.
        r.fs = int32_t(hub_input_rate(cell));
        r.f2 = float(cell.fmax);
        r.centred = 1;
        r.fcentral = cell.zoomCentre;
        r.zoomFs = int32_t(cell.sampleRate);
        // Leaves early, so the integration, the low cut-off and the Zokt fields keep the defaults
        // of FilterRequest.
        return r;
    }
    // Only integration has stages; a differentiating conversion is applied
    // to the lines.
    r.integration = std::clamp(cell.conversionOrder, 0, 2);
    // A rate below 1 counts as none, which also keeps the integer division below from dividing by
    // zero.
    const int zoktRate = cell.zoktRate >= 1.0 ? int(cell.zoktRate) : 0;
    if (zoktRate > 0) {
        r.fs = inputRate;
        r.f2 = float(inputRate);
        // Integer division drops a remainder: 65536 with a Zokt rate of 16384 gives 4, and 50000
        // with the same rate gives 3.
        r.zoktFactor = inputRate / zoktRate;
    } else {
        r.fs = int32_t(cell.sampleRate);
        // Without a highest frequency the band is the whole rate's.
        r.f2 = cell.fmax > 0.0 ? float(cell.fmax) : float(r.fs);
        r.iso = cell.isoFiltering ? 1 : 0;
    }
    r.f1 = float(cell.lowFrequency);
    // The measured type is used so that a density cell with a demodulated inner type asks for the
    // envelope too.
    const int type = measured_data_type(cell);
    if (type == 13 || type == 49) { // demodulated spectra: the envelope
        r.zoktDomain = 1;
        const float range = float(cell.envelopeRange);
        int envelopeRate = zoktRate;
        if (range != 0.0f)
            envelopeRate = k7700::fs_for_fmax(range);
        r.zoktFs = envelopeRate;
        // The range is passed on only when it is narrower or wider than the table's highest
        // frequency for the chosen rate. When it equals that frequency, or there is no range, the
        // rate itself is given, as f2 does for a whole band.
        r.zoktF2 =
            range != 0.0f && range != float(k7700::fmax_for_fs(envelopeRate)) ? range : float(envelopeRate);
    } else if (type == 12 || type == 14 || type == 47 || type == 51) {
        // Demodulated overall values and time records: the envelope of the
        // band at the Zokt rate, or at the cell's own rate.
        r.zoktDomain = 1;
        r.zoktFs = zoktRate > 0 ? zoktRate : int32_t(cell.sampleRate);
        r.zoktF2 = float(r.zoktFs);
    }
    return r;
}

bool same_measurement(const CellSettings& a, const CellSettings& b)
{
    // NaN is unequal to itself, so a cell with undefined angles would differ even from its own
    // copy. The angles are set to 0 in copies, and the callers' cells stay as they are.
    const auto defined = [](CellSettings c) {
        for (double* angle : {&c.angleA, &c.angleB})
            if (std::isnan(*angle))
                *angle = 0.0;
        return c;
    };
    // Comparing the NaN states separately keeps an undefined angle apart from a real 0, which the
    // replacement alone would make equal.
    return defined(a) == defined(b) && std::isnan(a.angleA) == std::isnan(b.angleA) &&
           std::isnan(a.angleB) == std::isnan(b.angleB);
}

CellWindow window_of(const CellSettings& cell, bool second)
{
    return second ? CellWindow{cell.window2, cell.window2Shift, cell.window2Length}
                  : CellWindow{cell.window, cell.windowShift, cell.windowLength};
}

// Writes the same three fields that window_of reads, so a window set here compares equal the next
// time TakeChangedWindow asks.
void set_window(CellSettings& cell, const CellWindow& window, bool second)
{
    (second ? cell.window2 : cell.window) = window.code;
    (second ? cell.window2Shift : cell.windowShift) = window.shift;
    (second ? cell.window2Length : cell.windowLength) = window.length;
}

bool CheckSensorAngles(const CellSettings& cell, std::vector<CString>& errors)
{
    const int type = effective_data_type(cell);
    const bool twoChannels = type == 3 || type == 16 || type == 17 || type == 28 || type == 33 ||
                             ((type == 4 || type == 29) && cell.fullSpectrum);
    if (!twoChannels)
        return true;
    if (!std::isfinite(cell.angleA) || !std::isfinite(cell.angleB)) {
        errors.push_back(CString(lang::Messages::SensorPositionsUndefined().c_str()));
        return false;
    }
    // The sine judges the axes and not the direction: with a minimum of 0.5, angles 45 and -45
    // give a sine of 1 and pass, while 0 and 180 give nearly 0 and fail, as do probes 20 degrees
    // apart (0.34).
    const double difference = (cell.angleA - cell.angleB) * (M_PI / 180.0);
    if (std::fabs(std::sin(difference)) < cell.minSensorAngleSine) {
        errors.push_back(SensorPositionsErrorText(float(cell.angleA), float(cell.angleB)));
        return false;
    }
    return true;
}

bool CheckTrigger(const CellSettings& cell, std::vector<CString>& errors)
{
    const int type = effective_data_type(cell);
    // With a single average there are no records to line up with each other, so free run is
    // accepted; speed-controlled cells are exempt as well.
    const bool averagedRecord = (type == 2 || type == 3) && cell.averages >= 2 && !cell.speedControlled;
    const bool synchronousSpectrum = (type == 4 || type == 54) && !cell.zoom && cell.specAveraging == 3;
    if ((averagedRecord || synchronousSpectrum) && cell.triggerType == 0) {
        errors.push_back(DataTypeMessage(lang::Messages::AvgTrigError(), type));
        return false;
    }
    const bool orderBased = type == 6 || type == 9 || type == 28 || type == 29 ||
                            ((type == 10 || type == 24 || type == 55 || type == 56) && cell.usesOrders);
    if (orderBased && cell.triggerType == 1) {
        errors.push_back(DataTypeMessage(lang::Messages::ExternalTrigError(), type));
        return false;
    }
    return true;
}

int frame_overlap(const CellSettings& cell)
{
    if (cell.specAveraging == 3 || cell.triggerType > 2)
        return 0;
    // The clamp also keeps the result inside the uint8_t that GetOverlap returns.
    return std::clamp(cell.overlap, 0, 100);
}

double spectrum_overall(const double* lines, int count, double energyFactor, double stored)
{
    if (stored > 0.0)
        return stored;
    double sum = 0.0;
    // Undefined lines are left out of the sum, so they count as 0; with no defined line the result
    // is 0.
    for (int k = 0; k < count; ++k)
        if (k7700::is_defined(lines[k]))
            sum += lines[k] * lines[k];
    return std::sqrt(sum / (energyFactor > 0.0 ? energyFactor : 1.0));
}

std::complex<double> scalar_phasor(double amplitude, double phaseDegrees)
{
    if (!k7700::is_defined(amplitude) || !k7700::is_defined(phaseDegrees))
        return {};
    // The factor is π ÷ 180: amplitude 2 at 90 degrees becomes about (0, 2).
    const double r = phaseDegrees * 0.017453292519943295;
    return {amplitude * std::cos(r), amplitude * std::sin(r)};
}

void ChannelLists::Add(bool isDc, int channel)
{
    int& count = isDc ? dcCount : acCount;
    // A fifth channel is dropped without notice; the loops over the four status bits rely on this
    // limit.
    if (count >= kMost)
        return;
    // An unknown channel still takes its place as -1, so the channels after it keep their index
    // and with it their status bits.
    const bool known = channel >= 0 && channel < ChannelFlags::kChannels;
    (isDc ? dc : ac)[count++] = static_cast<int8_t>(known ? channel : -1);
}

// The derived part is already destroyed when this runs, so ForgetInput must not count on any
// override of the concrete processor.
DataProcessor::~DataProcessor()
{
    for (DataProcessorDependent* dependent : dependents_)
        dependent->ForgetInput(this);
}

void DataProcessor::OnOneReadingButton()
{
    // The pointer is loaded once, so the test and the use see the same log.
    if (Logger* log = onlineLog_.load())
        log->Log(0, L"one reading button");
}

void DataProcessor::OnAllReadingsButton(uint32_t /*mask*/, uint64_t /*stop*/) {}

uint32_t DataProcessor::OnAllReadingsButtonTimeout()
{
    return 0;
}

Logger& DataProcessor::ProcessorLog() const
{
    Logger* log = onlineLog_.load();
    return log != nullptr ? *log : MainLog;
}

bool DataProcessor::CheckDependency(const DataProcessor& other) const
{
    const CellLinks& theirs = other.links_;
    // A condition source gates only the cells that name it.
    if (theirs.isConditionSource) {
        if (theirs.id != links_.conditionSource)
            return false;
        ProcessorLog().LogFormat(0, L"Is dependent on %d (condition)", theirs.id);
        return true;
    }
    // An id of 0 means no treshold cell, so it must not match a cell whose buffer id is 0.
    if (links_.tresholdId != 0 && links_.tresholdId == theirs.id) {
        ProcessorLog().LogFormat(0, L"Is dependent on %d (treshold)", theirs.id);
        return true;
    }
    if (links_.speedSourceInput == &other) {
        ProcessorLog().LogFormat(0, L"Is dependent on %d (speed source)", theirs.id);
        return true;
    }
    return false;
}

CString DataProcessor::DefinitionText() const
{
    CString text;
    text.Format(L"%s ch %d id %d", DataTypeText(static_cast<k7700::DataType>(cell_.dataType)).GetString(),
                cell_.channel + 1, links_.id);
    return text;
}

double DataProcessor::TotalDuration() const
{
    const int averages = std::max(cell_.averages, 1);
    const double overlap = GetOverlap();
    // Each further average adds only the part that does not overlap: 4 averages of 1 s at 50
    // percent take 1 + 3 × 0.5 = 2.5 s.
    return cell_.recordDuration * (1.0 + (averages - 1) * (100.0 - overlap) / 100.0);
}

bool DataProcessor::Init(ProcessorOutput* output, InitReport* report)
{
    InitReport local;
    InitReport& r = report ? *report : local;
    r.errorCode = 0;
    output_ = nullptr;
    done_ = true;
    // A failed Init leaves the buffer without values of an earlier set-up.
    auto fail = [&](int code) {
        r.errorCode = code;
        // The output is bound only while ClearSorvuState runs, which may need it, and is released
        // again so that a failed processor holds none.
        output_ = output;
        ClearSorvuState();
        output_ = nullptr;
        return false;
    };
    // The first failing check decides the error code; the later ones are not run.
    if (!CheckSensorAngles(cell_, r.errors))
        return fail(kInitErrorSensorAngles);
    if (!CheckTrigger(cell_, r.errors))
        return fail(kInitErrorTriggerSettings);
    output_ = output;
    // 0 wanted readings still means one: StoreReading compares after counting, and 1 >= 0 ends the
    // series.
    readingsWanted_ = cell_.readings == 1 ? 0u : uint32_t(std::max(cell_.readings, 0));
    header_ = ReadingHeader{};
    header_.valueCount = cell_.valueCount;
    header_.modulValue = cell_.modulValue;
    stopped_ = false;
    done_ = true; // waits for StartReading
    ended_ = false;
    // Runs last, so a header field that the preparation sets, such as the trigger offset
    // SetupWindow reads, is not cleared by the header reset above.
    if (!PrepareReporting(r.errors))
        return fail(kInitErrorMeasSettings);
    return true;
}

namespace
{

int64_t steady_ticks()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    // Ticks of 100 ns, so one second is 10000000. Only differences between two calls have a
    // meaning, and changes of the wall clock do not disturb them.
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The time text is always the first argument, so every format must begin with its %s.
template <class... Args> void DataProcessor::LogReading(const wchar_t* format, Args... args) const
{
    Logger* log = onlineLog_.load();
    if (log == nullptr)
        return;
    sys::FILETIME now{};
    k7700::now_local(now);
    log->LogFormat(0, format, FileTimeToTextUtc(now).GetString(), args...);
}

void DataProcessor::MarkBelowTreshold()
{
    // Only the header is changed, so this has to come before the reading is stored.
    header_.status |= kStatusBelowTreshold;
    LogReading(L"%s; blocked by treshold on reading's end");
}

void DataProcessor::LogBlockedByRetrigGroup(int32_t group, int32_t meas) const
{
    LogReading(L"%s; Blocked by retrig group %d meas %d", group, meas);
}

void DataProcessor::StartReading()
{
    // done_ must be false before the condition is tested below: FinishReading on a done processor
    // would wipe the speed and the gaps taken here.
    stopped_ = done_ = ended_ = blocked_ = false;
    readingsTaken_ = 0;
    header_.status = 0;
    header_.averagesDone = 0;
    header_.elapsedSeconds = 0;
    UpdateSpeed();
    // The default speed is taken as it is, without the speed factor.
    if (header_.speed == 0.0)
        header_.speed = cell_.defaultSpeed;
    readingStart_ = clock_ ? clock_() : steady_ticks();
    TakeDcGaps();
    RestartChannelFlags();
    // The cell's condition at the reading's begin: a reading it holds back
    // ends at once and is stored with the condition's status.
    uint32_t status = 0;
    if (output_ != nullptr && output_->TestCondition(status)) {
        blocked_ = true;
        // False when the output already holds the same empty reading, so a lasting condition is
        // logged once and not at every start.
        if (FinishReading(status))
            LogReading(L"%s; blocked by condition on reading's begin");
        return;
    }
    LogReading(L"%s; started");
    if (done_)
        LogReading(L"%s; immediately stopped");
}

void DataProcessor::SetSpeedSource(std::shared_ptr<SpeedSource> source)
{
    speedSource_ = std::move(source);
    // SetLinks replaces the whole of links_, this pointer included, so a later SetLinks must carry
    // it along.
    links_.speedSourceInput = speedSource_ ? speedSource_->GetSpectrumProcessor() : nullptr;
}

void DataProcessor::UpdateSpeed()
{
    double speed = 0.0;
    if (speedSource_) {
        if (speedSource_->HasSpeed())
            speed = speedSource_->GetSpeed(hub_ ? hub_->GetSamplePosition() : 0u);
    } else if (const double* modul = hub_ ? hub_->GetModulSpeed() : nullptr) {
        speed = *modul;
    }
    header_.speed = speed * cell_.speedFactor;
}

void DataProcessor::TakeDcGaps()
{
    for (int i = 0; i < 2; ++i) {
        const CellSettings::DcGap& gap = cell_.dcGaps[i];
        if (gap.channel < 0)
            continue;
        const double* raw = hub_ ? hub_->GetDcValue(gap.channel) : nullptr;
        const double value =
            raw && k7700::is_defined(*raw) ? *raw * gap.scale + gap.offset : k7700::undef_value();
        // A value outside the float's range keeps no meaning in the record.
        header_.dcValues[i] = std::isfinite(value) && std::fabs(value) < FLT_MAX ? float(value) : FLT_MAX;
    }
}

bool DataProcessor::CheckTimeLimit()
{
    // A reading without an average has no result yet, so it runs past its limit until the first
    // one is in.
    if (!TimeLimited() || header_.averagesDone < 1)
        return false;
    const int64_t now = clock_ ? clock_() : steady_ticks();
    // A clock that went back counts as 0, and the upper bound keeps the shown time within the
    // limit: with a limit of 10 s, 12.3 s elapsed are stored as 10 and the time is up.
    const int64_t elapsed = std::clamp<int64_t>(now - readingStart_, 0, cell_.timeLimit);
    header_.elapsedSeconds = int32_t(elapsed / 10000000);
    return elapsed >= cell_.timeLimit;
}

void DataProcessor::ReportProgress()
{
    if (!cell_.reportProgress || !output_)
        return;
    const double perSecond = std::trunc(cell_.sampleRate);
    if (!(perSecond > 0.0))
        return;
    secondsCollected_ = GetMaster()->GetSamplesCollected() / perSecond;
    int count = 0;
    if (secondsCollected_ >= 1.0) {
        fullSecond_ = true;
        // Rounded to the nearest second: 157286 samples at 65536 per second are about 2.4 s and
        // show as 2.
        count = int(std::lround(secondsCollected_));
    } else if (fullSecond_ && recordCounter_ > 0) {
        // Between two frames the last record stands complete.
        count = int(std::lround(cell_.recordDuration));
    }
    output_->Lock();
    output_->SetProgress(count);
    output_->Unlock();
}

void DataProcessor::ResetProgress()
{
    secondsCollected_ = 0.0;
    // Otherwise the first second of the next record would show the full record duration.
    fullSecond_ = false;
    if (!output_)
        return;
    output_->Lock();
    output_->SetProgress(0);
    output_->Unlock();
}

void DataProcessor::Poll()
{
    // Lets samples in again after a pause; a reading ended by FinishReading stays shut, because
    // ended_ is cleared only by Init and StartReading.
    stopped_ = false;
    ReportProgress();
    if (done_ || !CheckTimeLimit())
        return;
    // The time is up: what the reading holds is its result.
    gate_.Reset();
    StoreLocked(true, true, [](ProcessorOutput&) {});
    if (!done_) {
        // The next of the wanted readings runs its own time.
        readingStart_ = clock_ ? clock_() : steady_ticks();
        // With no averages counted, CheckTimeLimit waits for the next reading's first one.
        header_.averagesDone = 0;
    }
    Restart();
}

void DataProcessor::ProcessBlock(const double* x, const uint8_t* marks, int n)
{
    for (int i = 0; i < n; ++i)
        ProcessSample(x[i], marks ? marks[i] : 0);
}

uint32_t DataProcessor::GetTriggerTimeout() const
{
    if (!(cell_.lowestSpeed > 0.0) || !(cell_.sampleRate > 0.0))
        return UINT32_MAX;
    // 65536 samples per second at a lowest speed of 2 Hz give 32768 samples. The limit is applied
    // in double, since converting a larger value to uint32_t is undefined.
    return uint32_t(std::min(cell_.sampleRate / cell_.lowestSpeed, double(UINT32_MAX)));
}

bool DataProcessor::SkipUntilStartMark(bool waiting, uint8_t mark)
{
    if (!waiting || mark == 1) {
        markWaited_ = 0;
        return false;
    }
    // markTimeout_ has to be set by RestartStartMarkWait first. With 32768 the reading ends at
    // sample 32769 without a mark; with UINT32_MAX the count can never exceed it and the wait has
    // no end.
    if (++markWaited_ > markTimeout_) {
        markWaited_ = 0;
        FinishReadingNow(kStatusNoTrigger);
    }
    return true;
}

void DataProcessor::Stop()
{
    // Unlike FinishReading, this stores nothing and leaves ended_ alone.
    done_ = true;
    Restart();
}

bool DataProcessor::StopIfComplete()
{
    // With 3 readings wanted, 1 or 2 taken means the series is still open and the processor goes
    // on.
    const bool nothingOpen = readingsTaken_ == 0 || uint32_t(readingsTaken_) >= readingsWanted_;
    if (!done_ && nothingOpen && output_ != nullptr && output_->RecordComplete())
        Stop();
    return done_;
}

void DataProcessor::Interrupt()
{
    // The test of done_ matters: FinishReading on a done processor would store an empty reading.
    if (!done_ && !gate_.IsTriggered())
        FinishReading(kStatusInterrupted);
}

void DataProcessor::Enable(bool enable)
{
    if (done_)
        return;
    if (!enable)
        FinishReading(kStatusDisabled);
    else if (header_.averagesDone > 0 || header_.elapsedSeconds > 0)
        FinishReading(kStatusPartial);
}

void DataProcessor::ApplyChannelFlags(const ChannelFlags& flags)
{
    if (IsRecording())
        return;
    const auto merge = [](const int8_t* channels, int count, const bool* flag, uint8_t& bits) {
        // Bit i follows the place in the list and not the module's channel: with the list {5, 2},
        // a flag on channel 2 sets bit 1. Entries of -1 are skipped, as they would index before
        // the flags.
        for (int i = 0; i < count; ++i)
            if (channels[i] >= 0 && flag[channels[i]])
                bits = uint8_t(bits | (1u << i));
    };
    merge(channels_.ac, channels_.acCount, flags.icpError, acErrors_);
    merge(channels_.ac, channels_.acCount, flags.acOverload, acWarnings_);
    merge(channels_.dc, channels_.dcCount, flags.dcOverload, dcWarnings_);
}

void DataProcessor::RestartChannelFlags()
{
    // A reading's channel flags begin with the module's present ones.
    acErrors_ = acWarnings_ = dcWarnings_ = 0;
    // ApplyChannelFlags only adds bits, so the clearing above has to come first.
    if (const ChannelFlags* flags = hub_ ? hub_->GetChannelFlags() : nullptr)
        ApplyChannelFlags(*flags);
}

void DataProcessor::ComposeChannelStatus()
{
    // A dependent's channel bits are its inputs' (merged from their
    // headers); only a processor that reads samples has flags of its own.
    if (!IsDependencyValid())
        return;
    uint32_t& status = header_.status;
    // Clearing as well as setting makes the result repeatable: FinishReading composes the status,
    // and StoreReading composes it once more.
    const auto put = [&status](uint32_t bit, bool on) { status = on ? status | bit : status & ~bit; };
    for (int i = 0; i < channels_.acCount; ++i)
        put(kChannelErrorBits[i], (acErrors_ >> i) & 1u);
    // An index's warning bit stands for its AC and its DC channel alike: a
    // sound DC channel does not hide an overloaded AC channel of the same
    // index.
    const int warned = std::max(channels_.acCount, channels_.dcCount);
    for (int i = 0; i < warned; ++i) {
        const bool ac = i < channels_.acCount && ((acWarnings_ >> i) & 1u);
        const bool dc = i < channels_.dcCount && ((dcWarnings_ >> i) & 1u);
        put(kChannelWarningBits[i], ac || dc);
    }
}

double DataProcessor::SetupWindow(SpectralWindow& window, const WindowSettings& settings, int n,
                                  double period) const
{
    // The trigger offset must already be in the header, since the window's gates are placed from
    // it.
    window.Build(settings, n, period, header_.triggerOffset);
    return window_energy_factor(settings.type);
}

bool DataProcessor::FinishReading(uint32_t status)
{
    // Ending a processor that has no reading running stores an empty one:
    // no gaps, no speed, no status of the reading before it, nor the
    // channel flags of its blocks or of the blocks since.
    if (done_) {
        acErrors_ = acWarnings_ = dcWarnings_ = 0;
        header_.dcValues[0] = header_.dcValues[1] = 0.0f;
        header_.speed = 0.0;
        header_.status = 0;
        header_.averagesDone = 0;
        header_.elapsedSeconds = 0;
    }
    gate_.Reset();
    header_.status |= status;
    // Composed before HoldsReading is asked, so that the comparison sees the full status word.
    ComposeChannelStatus();
    stopped_ = done_ = ended_ = true;
    // Ends the whole series and not just this reading: of 5 wanted readings, the ones left are not
    // taken. StoreReading counts one more and so keeps done_ true.
    readingsTaken_ = int(readingsWanted_);
    // A reading held back again and again (by its condition at every
    // block) is stored once, not once a block.
    const bool empty = header_.averagesDone == 0 && header_.elapsedSeconds == 0;
    if (empty && output_ != nullptr && output_->HoldsReading(header_.status, header_.speed)) {
        Restart();
        return false;
    }
    StoreLocked(true, false, [](ProcessorOutput&) {});
    // Comes after the store, because StoreResult may still need the data that a restart forgets.
    Restart();
    return true;
}

void ProcessorOutput::SetScaledTimeRecord(const double* samples, double scale, int n, double* scratch)
{
    // The scratch array needs room for n values; the caller's samples stay unscaled.
    ScaleSamples(samples, scale, n, scratch);
    SetTimeRecord(scratch, nullptr, n);
}

void ProcessorOutput::HandOverPowerSums(const std::shared_ptr<const void>& owner, const double* sums,
                                        double firstScale, double scale, const double* transform, int lines,
                                        double* scratch)
{
    roots_of_sums(sums, lines, firstScale, scale, scratch);
    HandOverSpectrum(owner, scratch, transform, lines);
}

void ProcessorOutput::ScaleSamples(const double* samples, double scale, int n, double* to)
{
    // IPP answers a length below 1 with an error; an empty block leaves the target as it was.
    if (n > 0)
        ippsMulC_64f(samples, scale, to, n);
}

bool DataProcessor::TakeChangedWindow(bool second)
{
    if (!output_)
        return false;
    CellWindow now;
    output_->Lock();
    const bool known = output_->CurrentWindow(second, now);
    output_->Unlock();
    // An output that knows no window leaves the cell's own in force. The lock is not needed here,
    // since `now` is a local copy.
    if (!known || now == window_of(cell_, second))
        return false;
    set_window(cell_, now, second);
    return true;
}

void DataProcessor::StoreReading(bool complete, bool forced)
{
    ComposeChannelStatus();
    if (complete && output_ != nullptr) {
        uint32_t status = 0;
        const bool conditionBlocks = output_->TestCondition(status);
        // The condition's bits are taken even when it does not block. Neither this verdict nor the
        // next two keep the reading from being stored; they only mark or log it.
        header_.status |= status;
        if (conditionBlocks)
            LogReading(L"%s; blocked by conditionon on reading's end");
        if (!testsSpeedItself_ && output_->RejectsSpeed(header_.speed)) {
            header_.status |= kStatusSpeedRejected;
            LogReading(L"%s; blocked by speed condition on reading's end");
        }
        // The output adds the treshold cell's bits when it stores.
        if (output_->TestTreshold())
            LogReading(L"%s; blocked by treshold id on reading's end");
    }
    if (complete) {
        ++readingsTaken_;
        // With 3 readings wanted, the third complete one sets done_; partial ones are not counted.
        done_ = uint32_t(readingsTaken_) >= readingsWanted_;
    }
    // The scalar values go with a complete reading that has any.
    if (complete && output_ && (header_.averagesDone > 0 || forced) && GetScalarCount() > 0 &&
        output_->TakesScalarValues())
        StoreResult(*output_);
    if (output_)
        output_->StoreReading(header_, complete, forced);
    // The next of the wanted readings has flags of its own.
    if (complete && !done_)
        RestartChannelFlags();
    if (complete)
        for (const ReadingEnd& callback : readingEnd_)
            callback(header_);
    // Counts partial readings and readings without an output too, and must change before
    // NotifyDependents, as dependents recognise a new reading by it.
    ++recordCounter_;
}

void DataProcessor::NotifyDependents()
{
    // Going by index and reading the size each time leaves no stale iterator if the list grows
    // during a call.
    for (size_t i = 0; i < dependents_.size(); ++i)
        dependents_[i]->OnInputStored();
}

} // namespace SignalAnalysis
