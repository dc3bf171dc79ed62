#include "engine/hwmodul.h"
#include "online/trendstore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <typeinfo>

#include "core/base/datatype.h"
#include "core/base/freqtables.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "dsp/processors/densityprocessor.h"
#include "dsp/processors/dependentprocessor.h"
#include "dsp/processors/mcaprocessor.h"
#include "dsp/processors/octaveprocessors.h"
#include "dsp/processors/overallprocessor.h"
#include "dsp/processors/pairframeprocessor.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/processors/zoomprocessor.h"
#include "engine/dataprocessorrecord.h"
#include "engine/meascountdown.h"
#include "engine/sources/signalsourcedemo.h"
#include "engine/sources/signalsourcegenerator.h"
#include "engine/sources/signalsourcehw.h"
#include "engine/sources/signalsourcemath.h"
#include "engine/sources/signalsourcemic.h"
#include "engine/sources/signalsourcestored.h"
#include "engine/sources/signalsourcetremix.h"
#include "engine/speeddetectiongroup.h"
#include "model/buffer/meastimerecord.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/writebudget.h"
#include "model/project/measdef.h"
#include "platform/sys/codepage.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"
#include "text/errortexts.h"
#include "text/langtexts.h"

using SignalAnalysis::DataProcessor;

namespace
{

// How many of the cell's DC channels its processor reads: a DC value one,
// the centre line two; a density or min-max cell those of its inner type.
int dc_channels_read(const SignalAnalysis::CellSettings& cell)
{
    int type = SignalAnalysis::effective_data_type(cell);
    if (type == k7700::DT_DENSITY)
        type = cell.innerType;
    if (type == k7700::DT_DC)
        return 1;
    return type == k7700::DT_CENTER_LINE ? 2 : 0;
}

// The local channel a processor reads beside its own as the second of a
// pair stepped together (a frequency response's response, a full spectrum's
// or an Smax's second probe, also one that a density counts); -1 for a
// processor of one signal. A zoom spectrum's pair is its own band's real
// and imaginary part.
int32_t pair_channel(const SignalAnalysis::DataProcessor& processor)
{
    const SignalAnalysis::ChannelLists& channels = processor.Channels();
    const SignalAnalysis::DataProcessor* measuring = &processor;
    if (const auto* density = dynamic_cast<const SignalAnalysis::DataProcessorDensity*>(&processor))
        measuring = density->Inner();
    if (channels.acCount < 2 || channels.ac[1] < 0 || channels.ac[1] >= SigBlock::kChannels ||
        dynamic_cast<const SignalAnalysis::PairFrameProcessor*>(measuring) == nullptr ||
        dynamic_cast<const SignalAnalysis::DataProcessorSpecZoom*>(measuring) != nullptr)
        return -1;
    return channels.ac[1];
}

// A module running at `current` samples/s can feed a processor of `needed`:
// the ratio is a whole number made of factors 2 and 3.
bool rate_compatible(int32_t current, int32_t needed)
{
    std::vector<int> factors;
    return k7700::decimation_factors(current, needed, factors);
}

} // namespace

HwModul::~HwModul()
{
    // The loop thread runs the hooks of this class: it ends before the
    // processors go.
    StopMeasLoop();
    items_.clear();
}

std::unique_ptr<SignalSource> HwModul::CreateSource(ModulSettings& modul)
{
    switch (modul.sourceKind) {
    case SOURCE_RECORD:
        return std::make_unique<SignalSourceRec>();
    case SOURCE_WAV:
        return std::make_unique<SignalSourceWav>();
    case SOURCE_GENERATOR:
        return std::make_unique<SignalSourceGenerator>();
    case SOURCE_TREMIX:
        return std::make_unique<SignalSourceTremix>();
    case SOURCE_DEMO:
        return std::make_unique<SignalSourceDemo>();
    case SOURCE_MATH:
        return std::make_unique<SignalSourceMath>();
    case SOURCE_SOUND_CARD:
        return std::make_unique<SignalSourceMic>();
    default:
        // The board: kind 0, and every kind no other source has.
        return std::make_unique<SignalSourceHw>();
    }
}

void HwModul::InstallSourceFactory()
{
    KR7Device::SetSourceFactory([](ModulSettings& modul) { return CreateSource(modul); });
}

bool HwModul::Init(ModulSettings* modul, bool keyFlag, int32_t keyNumber, int32_t& errorCode,
                   std::vector<CString>& errors)
{
    StopAll();
    if (!KR7Device::Init(modul, keyFlag, keyNumber, false, errorCode, errors))
        return false;
    // The status texts name the working trigger and start mode.
    Status().SetSettingsPointers(&modul->trigger, &modul->startMode,
                                 modul->GetSensor(modul->trigger.channel));
    sampleRate_ = Source()->GetDefaultSampleRate();
    // A new binding starts a new measurement: no start has happened yet.
    lastStartSpeed_ = -DBL_MAX;
    lastStartTime_ = 0;
    return true;
}

bool HwModul::AddMeas(std::unique_ptr<DataProcessor> processor, int32_t channel, int32_t& errorCode,
                      std::vector<CString>& errors, const StartRole& role,
                      std::shared_ptr<const k7700::MeasDefinition> definition)
{
    errorCode = kErrorUnknown;
    if (!processor || Source() == nullptr || channel < 0 || channel >= 4)
        return false;
    // A processor measured below its cell's own rate is made for that rate
    // (MeasEngine::AddMeas lowers the cell before it makes the processor).
    const int32_t r = RateFor(processor->Cell(), processor->IsRecording());
    if (r == 0 || static_cast<double>(r) != SignalAnalysis::hub_input_rate(processor->Cell())) {
        errorCode = kErrorSampleRate;
        errors.push_back(DeviceErrorText(kErrorSampleRate));
        return false;
    }
    sampleRate_ = std::max(sampleRate_, r);
    errorCode = 0;
    // A time-limited reading lasts its time in signal: a source not paced in
    // real time (a record, a generator) may run slower or faster than the
    // wall clock, so its readings count the data's own time.
    if (Source()->IsUnpaced())
        processor->SetClock([this] { return static_cast<int64_t>(BlockTime()); });
    Item item;
    if (const SignalAnalysis::DataProcessor& p = *processor;
        typeid(p) == typeid(SignalAnalysis::DataProcessorWideband))
        item.overall = static_cast<SignalAnalysis::DataProcessorWideband*>(processor.get());
    item.processor = std::move(processor);
    item.channel = channel;
    item.role = role;
    item.definition = std::move(definition);
    items_.push_back(std::move(item));
    SetUpChanged();
    return true;
}

int32_t HwModul::RateFor(const SignalAnalysis::CellSettings& cell, bool recording)
{
    // The hub decimates the module's samples for a processor of a lower
    // rate by factors of 2 and 3; a processor of a higher rate raises the
    // module's rate when the source has it and every processor taken so
    // far can still be fed from it. A recording writes the module's samples
    // as they come: it needs the module's own rate.
    const double wanted = SignalAnalysis::hub_input_rate(cell);
    const int32_t own = static_cast<int32_t>(wanted);
    if (own < 1 || static_cast<double>(own) != wanted || Source() == nullptr)
        return 0;
    const auto raisable = [this](int32_t r) {
        return r == sampleRate_ ||
               (Source()->IsSampleRateSupported(r) &&
                std::all_of(items_.begin(), items_.end(), [r](const Item& item) {
                    return !item.processor->IsRecording() &&
                           rate_compatible(r, static_cast<int32_t>(
                                                  SignalAnalysis::hub_input_rate(item.processor->Cell())));
                }));
    };
    if (recording)
        return own == sampleRate_ || (own > sampleRate_ && raisable(own)) ? own : 0;
    if (own <= sampleRate_)
        return rate_compatible(sampleRate_, own) ? own : 0;
    if (raisable(own))
        return own;
    // The source lacks the cell's rate: the lowest rate the cell can be
    // measured with, or the module's own when that is higher. A zoom band
    // is mixed down from its source rate, which is not lowered.
    if (SignalAnalysis::is_zoom_spectrum(cell) || cell.minSampleRate < 0 || cell.minSampleRate >= own)
        return 0;
    const int32_t lower = std::max(cell.minSampleRate, sampleRate_);
    if (lower > sampleRate_)
        return raisable(lower) ? lower : 0;
    return lower;
}

bool HwModul::EndInitialisation(std::vector<CString>& errors)
{
    if (Source() == nullptr || Modul() == nullptr)
        return false;
    const int32_t mode = Modul()->startMode;
    if (mode < 0 || mode > 7) {
        CString text;
        text.Format(L"start mode %d not available", mode);
        errors.push_back(text);
        return false;
    }
    SortProcessors();
    k7700::SignalSourceSettings& request = SourceRequest();
    request = k7700::SignalSourceSettings{};
    request.sampleRate = sampleRate_;
    request.group = Modul()->boardNumber;
    for (bool& on : request.acOn)
        on = false;
    // The processors' channels, and the further channels a processor reads
    // (the phases of a motor-current analysis).
    for (const Item& item : items_) {
        request.acOn[item.channel] = true;
        if (const int32_t second = pair_channel(*item.processor); second >= 0)
            request.acOn[size_t(second)] = true;
        for (int32_t c = 0; c < SigBlock::kChannels; ++c)
            request.acOn[size_t(c)] = request.acOn[size_t(c)] || item.processor->UsesAcChannel(c);
    }
    for (size_t c = 0; c < speedAc_.size(); ++c) {
        request.acOn[c] = request.acOn[c] || speedAc_[c];
        request.dcOn[c] = speedDc_[c];
    }
    // The DC channels the processors read through the hub.
    for (const Item& item : items_) {
        const int count = dc_channels_read(item.processor->Cell());
        for (int i = 0; i < count; ++i) {
            const int c = item.processor->Cell().dcChannels[i];
            if (c >= 0 && c < SigBlock::kChannels)
                request.dcOn[static_cast<size_t>(c)] = true;
        }
    }
    request.tachoOn = speedTacho_;
    // The channels a recording writes.
    for (const Item& item : items_) {
        if (!item.processor->IsRecording())
            continue;
        if (const auto* recording = dynamic_cast<const DataProcessorRecord*>(item.processor.get()))
            request.tachoOn = request.tachoOn || recording->UsesTacho();
        for (int32_t c = 0; c < SigBlock::kChannels; ++c) {
            request.acOn[size_t(c)] = request.acOn[size_t(c)] || item.processor->UsesAcChannel(c);
            request.dcOn[size_t(c)] = request.dcOn[size_t(c)] || item.processor->UsesDcChannel(c);
        }
    }
    if (!SetTriggerInput(errors))
        return false;
    if (!PrepareSpeedCheck(request, errors))
        return false;
    if (!Source()->SetChannels(request)) {
        errors.push_back(DeviceErrorText(kErrorSignalSource));
        return false;
    }
    // The count-down follows the measurements the user asked for, not the
    // ones gated by a condition or made for other processors.
    for (const Item& item : items_)
        if (!item.role.conditional && !item.role.additional)
            MeasCountDown::Global().Consider(*item.processor);
    startGroupsWaiting_.clear();
    retrigMayStart_.clear();
    for (const Item& item : items_) {
        if (item.role.startGroup != 0)
            startGroupsWaiting_[item.role.startGroup] = false;
        if (item.role.retrigGroup != 0)
            retrigMayStart_[item.role.retrigGroup] = false;
    }
    return true;
}

void HwModul::CreateProcessorSpeedSources(
    const std::function<const k7700::SpeedSourceParam*(const SignalAnalysis::DataProcessor&)>& setOf,
    const std::function<std::shared_ptr<SignalAnalysis::SpeedSource>(const k7700::SpeedSourceParam&)>& make)
{
    // Making a spectrum source may add its spectrum processor to this
    // module: the processors are taken as they stand now.
    std::vector<SignalAnalysis::DataProcessor*> processors;
    for (const Item& item : items_)
        processors.push_back(item.processor.get());
    for (SignalAnalysis::DataProcessor* processor : processors) {
        const k7700::SpeedSourceParam* set = setOf(*processor);
        if (set == nullptr)
            continue;
        const CString text = processor->DefinitionText();
        const auto id = static_cast<unsigned>(processor->Links().id);
        MainLog.LogFormat(0, L"HwModul::EndInitialisation: Creating speed source for processor %s (id %u)...",
                          text.GetString(), id);
        std::shared_ptr<SignalAnalysis::SpeedSource> source = make(*set);
        MainLog.LogFormat(0,
                          source
                              ? L"HwModul::EndInitialisation: Speed source for processor %s (id %u) created"
                              : L"HwModul::EndInitialisation: Speed source for processor %s (id %u) not "
                                L"created",
                          text.GetString(), id);
        processor->SetSpeedSource(std::move(source));
    }
}

void HwModul::SortProcessors()
{
    MainLog.Log(0, L"sorting processors");
    // The spectrum that the module's speed source follows goes before the
    // processors that read the module's speed.
    const SignalAnalysis::DataProcessor* speedSpectrum =
        speedSource_ ? speedSource_->GetSpectrumProcessor() : nullptr;
    const size_t n = items_.size();
    // Cells may name each other in a circle (treshold ids are the user's);
    // the moves are then bounded and the order stays as it came.
    size_t moves = 0;
    const size_t maxMoves = n * n + n;
    for (size_t f = 1; f < n && moves <= maxMoves; ++f) {
        for (size_t g = 0; g < f; ++g) {
            const SignalAnalysis::DataProcessor& later = *items_[f].processor;
            const SignalAnalysis::DataProcessor& earlier = *items_[g].processor;
            const bool needsLater = earlier.CheckDependency(later) && !later.CheckDependency(earlier);
            const bool isSpeedSpectrum = &later == speedSpectrum && !later.CheckDependency(later);
            if (!needsLater && !isSpeedSpectrum)
                continue;
            if (++moves > maxMoves) {
                MainLog.Log(0, L"sorting processors: the dependencies form a circle; the order is left");
                break;
            }
            // The earlier one goes directly after the later one, those
            // between move up by one. The later one now stands one place
            // up: the processors before it are looked at anew, since more
            // than one of them may need it.
            std::rotate(items_.begin() + std::ptrdiff_t(g), items_.begin() + std::ptrdiff_t(g) + 1,
                        items_.begin() + std::ptrdiff_t(f) + 1);
            --f;
            g = size_t(-1);
        }
    }
    CString text = L"sorted processors:";
    for (const Item& item : items_) {
        text += L"\n";
        text += item.processor->DefinitionText();
        if (item.role.conditional)
            text += L" (cond)";
    }
    MainLog.Log(0, text);
}

bool HwModul::Start()
{
    {
        std::lock_guard guard(loopLock_);
        loopEnded_ = false;
    }
    const int32_t mode = Modul() != nullptr ? Modul()->startMode : 0;
    minTimeMs_ = 0;
    if (multiplexed) {
        // A position is kept at least its minimum time; without one the
        // processors start at once.
        startTick_ = sys::GetTickCount64();
        minTimeMs_ = Modul() != nullptr ? uint64_t(Modul()->pointSettings.mpx_interval) * 1000u : 0u;
        startAtOnce_ = minTimeMs_ == 0;
    } else {
        startAtOnce_ = mode == 0;
    }
    // A fresh loop takes a start by key at once, as the device arms it.
    controlPressed_ = true;
    // The processors' links were set since the last start.
    SetUpChanged();
    if (StartMeasLoop())
        return true;
    std::lock_guard guard(loopLock_);
    loopEnded_ = true;
    return false;
}

void HwModul::PressControl()
{
    KR7Device::PressControl();
    controlPressed_ = true;
}

void HwModul::SetSpeedSource(std::shared_ptr<SignalAnalysis::SpeedSource> source)
{
    std::lock_guard guard(modulLock_);
    speedSource_ = std::move(source);
    SetUpChanged();
}

double HwModul::CurrentSpeed()
{
    if (speedSource_ && speedSource_->HasSpeed())
        return speedSource_->GetSpeed(0);
    return flow_.BlockSpeed();
}

bool HwModul::CurrentSpeedValid()
{
    // A speed source that has a speed, or the speed check, measures the
    // speed: 0 from them means the machine stands. The block's own speed
    // is 0 also when nothing measures it.
    return (speedSource_ && speedSource_->HasSpeed()) || speedCheck_ != nullptr;
}

int64_t HwModul::BlocksIn(double seconds, bool roundUp)
{
    // Before the loop has timed its first block, the handler's block size
    // gives the duration.
    int64_t duration = BlockDuration();
    if (duration <= 0)
        duration = block_duration_ticks(Handler().SamplesPerBlock(), sampleRate_);
    if (duration <= 0)
        return 0;
    const double blocks = seconds * double(kTicksPerSecond) / double(duration);
    return static_cast<int64_t>(roundUp ? std::ceil(blocks) : blocks);
}

void HwModul::WaitLoopEnd()
{
    std::unique_lock guard(loopLock_);
    loopEnd_.wait(guard, [this] { return loopEnded_; });
}

void HwModul::OnStartTime()
{
    // The data of the pass begin here; a replayed record ends by itself.
    MeasTimeRecord::Global().SetStart(BlockTime(), Source() != nullptr && Source()->IsUnpaced());
    // The first module with data sets the time origin of every trend.
    k7700::TrendOrigin::Instance().Take(sys::u64_to_filetime(BlockTime()));
}

void HwModul::OnInitDone()
{
    k7700::WriteBudget& budget = k7700::WriteBudget::Instance();
    if (!budget.IsEnabled())
        return;
    // A replayed record's data times lie in the past: its pieces are named
    // by the present time too.
    budget.SetRangeNames(dynamic_cast<const SignalSourceStored*>(Source()) != nullptr);
    budget.Begin(sys::u64_to_filetime(BlockTime()));
}

bool HwModul::WaitForContinuousPiece()
{
    k7700::WriteBudget& budget = k7700::WriteBudget::Instance();
    if (!budget.IsEnabled())
        return true;
    budget.Poll(sys::u64_to_filetime(BlockTime()));
    // No record may be written between the split and the page's switch to
    // the new piece.
    while (budget.IsReached() && IsRunning())
        sys::Sleep(100);
    // A piece that could not be written ends the measurement, and the page
    // says so at its end ("Writing error" with the cause).
    if (budget.WriteFailed()) {
        const uint32_t cause = budget.FailureCause();
        MainLog.LogFormat(0, L"continuous saving failed, measurement stopped%s%s",
                          cause != sys::ERROR_SUCCESS ? L": " : L"", CauseText(cause).c_str());
        Status().SetStoppedBySaveError(true);
        StopModul(false, false);
        return false;
    }
    return IsRunning();
}

void HwModul::OnLoopEnd()
{
    pacer_.StopPlayer();
    std::lock_guard guard(loopLock_);
    loopEnded_ = true;
    loopEnd_.notify_all();
}

void HwModul::StopModul(bool keepBuffered, bool askProcessors)
{
    std::lock_guard guard(modulLock_);
    paused_ = false;
    if (askProcessors && !stopPending_) {
        FinishCompleteProcessors();
        const bool reading = std::any_of(items_.begin(), items_.end(),
                                         [](const Item& item) { return !item.processor->IsDone(); });
        if (reading) {
            stopPending_ = true;
            if (IsRunning())
                Status().SetState(6);
            return;
        }
        Terminate(keepBuffered);
        return;
    }
    stopPending_ = false;
    Terminate(keepBuffered);
}

void HwModul::EndRecordings()
{
    for (Item& item : items_)
        if (item.processor->IsRecording() && !item.processor->IsDone())
            item.processor->Stop();
}

void HwModul::PollItems()
{
    StopMeasLoop();
    std::lock_guard guard(modulLock_);
    // A record ends with its pass; the next measurement makes a new one.
    EndRecordings();
    for (Item& item : items_)
        item.input = nullptr;
    flow_.Reset();
}

void HwModul::StopAll()
{
    StopMeasLoop();
    std::lock_guard guard(modulLock_);
    MeasTimeRecord::Global().Clear();
    EndRecordings();
    // The connections point into the hub: they go with it.
    items_.clear();
    SetUpChanged();
    flow_.Reset();
}

void HwModul::Pause()
{
    paused_ = true;
    pacer_.Pause();
}

void HwModul::Restart()
{
    pacer_.Resume();
    paused_ = false;
}

bool HwModul::IsDone() const
{
    std::lock_guard guard(modulLock_);
    return std::all_of(items_.begin(), items_.end(), [](const Item& item) { return item.hasResult; });
}

void HwModul::OnSetupDone()
{
    std::lock_guard guard(modulLock_);
    initBlockCount = 0;
    initFullLevelBlocks = 0;
    const int32_t mode = Modul() != nullptr ? Modul()->startMode : 0;
    icpSettlingTime = mode == 1 ? 5 : 10;
    readingsStarted_ = 0;
    stopPending_ = false;
    for (Item& item : items_)
        item.started = item.hasResult = item.blocked = false;
    conditionalBlocks_ = 0;
    negativeAveraging_ = false;
    Status().SetNegativeAveraging(false);
    // Start-logic limits and values of the pass.
    idleBlocks_ = lateBlocks_ = 0;
    lateLimit_ = BlocksIn(2.5);
    idleLimitA_ = idleLimitB_ = -1;
    rule_ = StartRule{};
    rule_.mode = mode;
    if (const ModulSettings* settings = Modul()) {
        const k7700::MeasPointSettings& point = settings->pointSettings;
        if (multiplexed && point.mpx_wait_trig_timeout > 0)
            idleLimitA_ = BlocksIn(point.mpx_wait_trig_timeout);
        if (point.wait_trig_timeout >= 1)
            idleLimitB_ = BlocksIn(point.wait_trig_timeout);
        const k7700::TriggerParam& trigger = settings->trigger;
        rule_.timeChange = static_cast<int64_t>(double(trigger.timeChange) * double(kTicksPerSecond));
        rule_.speedChange = trigger.speedChange;
        if (runUp) {
            rule_.speedMin = trigger.runupMinSpeed;
            rule_.speedMax = trigger.runupMaxSpeed;
        }
    }
    ConnectInputs();
    initBlockCount = InitBlocks(mode);
    MeasCountDown::Global().ClearCounting();
    if (speedCheck_) {
        speedCheck_->Reset();
        flow_.SetSpeedCheckValue(0.0);
    }
    PreparePacer();
}

void HwModul::PreparePacer()
{
    SignalSource* source = Source();
    FillPacerRecord(pacerRecord_,
                    std::bit_cast<float>(source->GetBoardInfo().boardValues[SourceBoardInfo::kRateDivisor]));
    // The channel heard is the record reader's current preview row; other
    // sources have no reader, and their first channel is heard.
    std::shared_ptr<ListenSelector> selector;
    if (const ModulSettings* settings = Modul();
        settings != nullptr && settings->sourceKind == SOURCE_RECORD && settings->recordPlayer)
        selector = settings->recordPlayer;
    // A live board paces itself; a finite source runs as fast as it is
    // read unless the settings ask for real time.
    pacer_.Start(&pacerRecord_, selector.get(), source->IsUnpaced() && GlobalSettings().recPlaySpeed == 1);
    // The previous reader goes only now that the pacer no longer asks it.
    listenSelector_ = std::move(selector);
}

void HwModul::ConnectInputs()
{
    BoardDataHandler& handler = Handler();
    block_ = SigBlock{};
    block_.steps = static_cast<int32_t>(handler.SamplesPerBlock());
    block_.sampleRate = sampleRate_;
    for (int32_t c = 0; c < SigBlock::kChannels; ++c)
        block_.samples[static_cast<size_t>(c)] = handler.Samples(c);
    block_.triggerFlags = handler.TriggerStream();
    // A recording writes its marks with its samples: the marks the module
    // triggers on, or, for a recording of the tacho with no trigger input
    // (free run, a manual trigger, where the trigger stream holds no
    // marks), the tacho input, whose pulses the record's readers turn back
    // into the speed.
    const int32_t source = Modul() != nullptr ? Modul()->trigger.source : 0;
    const bool triggerInput = source == k7700::TRIGGER_EXTERNAL || source == k7700::TRIGGER_AMPLITUDE ||
                              source == k7700::TRIGGER_TACHO;
    const bool recordsTacho = std::any_of(items_.begin(), items_.end(), [](const Item& item) {
        const auto* recording = dynamic_cast<const DataProcessorRecord*>(item.processor.get());
        return recording != nullptr && recording->UsesTacho();
    });
    block_.recordMarks = recordsTacho && !triggerInput ? handler.TachoStream() : block_.triggerFlags;
    block_.recordMarkCount = block_.steps;
    secondMarks_.assign(static_cast<size_t>(block_.steps), 0);
    block_.marks = secondMarks_.data();
    const k7700::TriggerParam* trigger = Modul() != nullptr ? &Modul()->trigger : nullptr;
    flow_.Init(&block_, Modul(), trigger != nullptr ? trigger->source : 0,
               trigger != nullptr ? trigger->slope : 0);
    for (Item& item : items_) {
        item.input = nullptr;
        // A recording reads the whole block through the recording input,
        // its marks lined up by the hub; a dependent processor reads other
        // processors' readings.
        if (item.processor->IsRecording()) {
            flow_.ConnectRecordAligner(RecordRequest(sampleRate_));
            continue;
        }
        if (!item.processor->IsDependencyValid())
            continue;
        SigInputRequest request;
        request.filter = SignalAnalysis::input_request(item.processor->Cell(), sampleRate_);
        request.filter.channel = static_cast<uint8_t>(item.channel);
        item.input = nullptr;
        try {
            // A zoom spectrum reads its band mixed down to 0 Hz, as pairs.
            const int32_t pairChannel = pair_channel(*item.processor);
            SigInputRequest second = request;
            second.filter.channel = static_cast<uint8_t>(std::max(pairChannel, 0));
            item.input = request.filter.centred
                             ? flow_.ConnectZoom(request)
                             : flow_.ConnectInput(request, pairChannel >= 0 ? &second : nullptr);
            // Octave banks and DC values come from the hub bound to this
            // pass.
            if (item.input != nullptr && !item.processor->Connect(item.channel)) {
                MainLog.LogFormat(0, L"HwModul: the hub inputs of channel %d are not connected",
                                  item.channel);
                item.input = nullptr;
            }
        } catch (const std::runtime_error& error) {
            FailFilterSetup(error);
        }
        if (item.input == nullptr)
            MainLog.LogFormat(0, L"HwModul: the input of channel %d is not connected", item.channel);
        else
            ConnectPhases(item, request);
    }
}

void HwModul::CoefFiles(std::vector<std::wstring>& files) const
{
    // The inputs ConnectInputs asks of the hub, at the module's rate.
    for (const Item& item : items_) {
        if (item.processor->IsRecording() || !item.processor->IsDependencyValid())
            continue;
        const FilterRequest request = SignalAnalysis::input_request(item.processor->Cell(), sampleRate_);
        ChannelFilterBank::CoefFiles(request, files);
        if (dynamic_cast<const SignalAnalysis::OctaveBankProcessor*>(item.processor.get()) != nullptr) {
            const int bands = SignalAnalysis::octave_bank_settings(item.processor->Cell()).bandsPerOctave;
            const std::wstring path = SignalAnalysis::GetOctaveBandCoefPath(bands);
            if (std::find(files.begin(), files.end(), path) == files.end())
                files.push_back(path);
        }
    }
}

void HwModul::FailFilterSetup(const std::runtime_error& error)
{
    // A filter the input needs could not be made (its coefficient file is
    // missing or damaged): measuring without it would give other results
    // without a word, so the pass fails with a set-up error instead.
    MainLog.LogFormat(0, L"HwModul: %hs", error.what());
    throw BoardSetupError({sys::utf8_to_wide(error.what())});
}

void HwModul::ConnectPhases(Item& item, const SigInputRequest& first)
{
    SetUpChanged();
    item.phases = dynamic_cast<SignalAnalysis::DataProcessorMca*>(item.processor.get());
    item.phaseInputs = {};
    if (item.phases == nullptr || item.phases->Phases() != 3) {
        item.phases = nullptr;
        return;
    }
    // The other phases at the same rate and band as the first.
    for (int k = 1; k < 3; ++k) {
        SigInputRequest request = first;
        request.filter.channel = static_cast<uint8_t>(item.phases->PhaseChannel(k));
        SigConnection* input = nullptr;
        try {
            input = flow_.ConnectInput(request);
        } catch (const std::runtime_error& error) {
            FailFilterSetup(error);
        }
        if (input == nullptr) {
            MainLog.LogFormat(0, L"HwModul: the input of channel %d is not connected",
                              item.phases->PhaseChannel(k));
            item.input = nullptr;
            item.phases = nullptr;
            return;
        }
        item.phaseInputs[size_t(k - 1)] = input;
    }
}

bool HwModul::SetTriggerInput(std::vector<CString>& errors)
{
    const k7700::TriggerParam& trigger = Modul()->trigger;
    TriggerInput& input = Trigger();
    input = TriggerInput{};
    input.external = trigger.source == k7700::TRIGGER_EXTERNAL ? 1 : 0;
    input.tacho = trigger.source == k7700::TRIGGER_TACHO ? 1 : 0;
    input.manual =
        trigger.source == k7700::TRIGGER_MANUAL || trigger.source == k7700::TRIGGER_MANUAL_SEQUENTIAL ? 1 : 0;
    input.amplitude = trigger.source == k7700::TRIGGER_AMPLITUDE ? 1 : 0;
    input.channel = trigger.channel;
    input.level = trigger.level;
    input.levelTacho = trigger.levelTacho;
    input.hysteresis = trigger.hysteresis;
    if (!input.amplitude && !input.levelTacho)
        return true;
    // The trigger channel is read like a measured one: the module must have
    // it and the source must give it.
    const int32_t channel = trigger.channel;
    if (channel >= SigBlock::kChannels || !Source()->IsAcChannelAvailable(channel)) {
        CString text;
        text.Format(lang::Messages::RecordNotContainsAcChannel().c_str(),
                    std::to_wstring(channel + 1).c_str());
        errors.push_back(text);
        return false;
    }
    SourceRequest().acOn[static_cast<size_t>(channel)] = true;
    return true;
}

void HwModul::OnDeviceError(bool /*sourceFinished*/)
{
    std::lock_guard guard(modulLock_);
    std::lock_guard processors(processorsLock_);
    // What a reading holds so far is stored with the interruption mark.
    for (Item& item : items_)
        item.processor->Interrupt();
    for (const auto& source : speedSources_)
        source->OnError();
}

void HwModul::AddAcSpeedSource(std::shared_ptr<SignalAnalysis::AcSignalSpeedSource> source)
{
    speedAc_[static_cast<size_t>(source->channel)] = true;
    Handler().AddAcListener(source);
    speedSources_.push_back(std::move(source));
}

void HwModul::AddDcSpeedSource(std::shared_ptr<SignalAnalysis::DcSpeedSource> source)
{
    speedDc_[static_cast<size_t>(source->channel)] = true;
    Handler().AddDcListener(source);
    speedSources_.push_back(std::move(source));
}

void HwModul::AddTachoSpeedSource(std::shared_ptr<SignalAnalysis::TachoSpeedSource> source)
{
    // The decoder hands the raw tacho pulses over; the period estimator
    // turns them into the speeds the source keeps.
    const k7700::SensorTacho* tacho = Modul() != nullptr ? Modul()->GetTachoRecord(0) : nullptr;
    const k7700::SensorTacho& record = tacho != nullptr ? *tacho : k7700::SensorTacho::Default();
    speedTacho_ = true;
    Handler().AddTachoListener(
        std::make_shared<SignalAnalysis::TachoPulseListener>(source, record.ppr, record.minSpeedHz));
    speedSources_.push_back(std::move(source));
}

void HwModul::AddSpeedDetectionGroup(std::shared_ptr<SignalAnalysis::SpeedDetectionGroup> group)
{
    std::lock_guard guard(modulLock_);
    if (group && std::find(speedGroups_.begin(), speedGroups_.end(), group) == speedGroups_.end())
        speedGroups_.push_back(std::move(group));
    SetUpChanged();
}

void HwModul::AddTresholdGroup(std::shared_ptr<SignalAnalysis::ITresholdGroup> group)
{
    std::lock_guard guard(modulLock_);
    if (group && std::find(tresholdGroups_.begin(), tresholdGroups_.end(), group) == tresholdGroups_.end())
        tresholdGroups_.push_back(std::move(group));
    SetUpChanged();
}

void HwModul::SetSpeedCheck(const SpeedCheckSettings& settings, int32_t firstChannel)
{
    speedCheckSettings_ = settings;
    speedCheckFirst_ = firstChannel;
    flow_.SetFirstChannel(firstChannel);
}

bool HwModul::PrepareSpeedCheck(k7700::SignalSourceSettings& request, std::vector<CString>& errors)
{
    speedCheck_.reset();
    speedCheckChannel_ = -1;
    flow_.EnableSpeedCheck(false);
    if (!speedCheckSettings_.use)
        return true;
    const int32_t local = int32_t(speedCheckSettings_.channel) - speedCheckFirst_;
    if (local < 0 || local >= SigBlock::kChannels)
        return true; // the check runs on another module
    if (!Source()->IsAcChannelAvailable(local)) {
        errors.push_back(CString(L"Invalid speed check channel"));
        return false;
    }
    request.acOn[size_t(local)] = true;
    speedCheck_ =
        std::make_unique<SignalAnalysis::SpeedCheck>(speedCheckSettings_, double(sampleRate_), local);
    speedCheckChannel_ = local;
    flow_.EnableSpeedCheck(true);
    return true;
}

SignalAnalysis::DataProcessor* HwModul::FindProcessor(const SignalAnalysis::CellSettings& cell,
                                                      int32_t channel,
                                                      const k7700::MeasDefinition* definition) const
{
    // A processor is shared only where it processes as the asked cell
    // would: the cells are equal, it waits for no value condition, which a
    // cell asked for by another processor never carries, and its
    // measurement is the same processing as the asking one's.
    for (const Item& item : items_) {
        if (item.channel != channel || item.role.conditional ||
            !SignalAnalysis::same_measurement(item.processor->Cell(), cell))
            continue;
        const k7700::MeasDefinition& own =
            item.definition ? *item.definition : k7700::MeasDefinition::Default();
        if (definition == nullptr || own.SameProcessing(*definition))
            return item.processor.get();
    }
    return nullptr;
}

void HwModul::StartTogether(const SignalAnalysis::DataProcessor& a, const SignalAnalysis::DataProcessor& b)
{
    auto item_of = [this](const SignalAnalysis::DataProcessor& p) {
        return std::find_if(items_.begin(), items_.end(),
                            [&p](const Item& item) { return item.processor.get() == &p; });
    };
    const auto first = item_of(a);
    const auto second = item_of(b);
    if (first == items_.end() || second == items_.end() || first == second)
        return;
    const int32_t kept = first->role.startGroup != 0    ? first->role.startGroup
                         : second->role.startGroup != 0 ? second->role.startGroup
                                                        : --lastJoinedGroup_;
    const int32_t merged = second->role.startGroup;
    first->role.startGroup = kept;
    second->role.startGroup = kept;
    if (merged != 0 && merged != kept)
        for (Item& item : items_)
            if (item.role.startGroup == merged)
                item.role.startGroup = kept;
}

StartRole HwModul::RoleOf(const SignalAnalysis::DataProcessor& processor) const
{
    for (const Item& item : items_)
        if (item.processor.get() == &processor)
            return item.role;
    return {};
}

SignalAnalysis::DataProcessorSpec* HwModul::SpectrumProcessor(int32_t channel) const
{
    for (const Item& item : items_)
        if (item.channel == channel)
            if (auto* spec = dynamic_cast<SignalAnalysis::DataProcessorSpec*>(item.processor.get()))
                return spec;
    return nullptr;
}

uint32_t HwModul::InitBlocks(int32_t mode)
{
    // The filters settle for their time, but at most 5 s in start mode 1
    // and 10 s otherwise; the trigger marks' delay lines fill; the speed
    // check collects its first transform.
    const double limit = mode == 1 ? 5.0 : 10.0;
    const double seconds = std::min<double>(flow_.GetSettleSeconds(), limit);
    int64_t blocks = BlocksIn(seconds);
    if (block_.steps > 0)
        blocks = std::max<int64_t>(blocks, flow_.GetWarmUpSamples() / block_.steps);
    if (speedCheck_ && sampleRate_ > 0)
        blocks = std::max<int64_t>(blocks, BlocksIn(double(speedCheck_->N()) / double(sampleRate_)));
    // The start's fade reaches an octave bank's low octaves through their
    // long delay (decimation filters and narrow bands: seconds), past the
    // settling above: their first readings would take the fade. So the
    // fade ends that delay before the first reading, and the blocks in
    // between reach the bank at full level. Lengthening the fade instead
    // would leave its tail inside the delay; dropping the bank's first
    // updates would show the wait as measuring.
    // The whole delay is waited, not held to the settling's limit: the
    // narrow bands of 1/12 and 1/24 octaves ring for longer than it (8.9 s
    // and 16.6 s from 11 Hz against 5 s in start mode 1 and 10 s
    // otherwise) and a reading inside their delay reads the
    // start (a 1/24 band 7 % low, or 15 % high while it overshoots), which
    // nothing could tell from a measured one. Marking such bands as not
    // settled instead would leave a single reading with bands that never
    // settle, as it ends before they do; waiting gives every reading all
    // its bands, and the device counts the wait down as its
    // initialisation. Whole and third octaves over the full range stay
    // within the limit (1.9 s, 3.1 s); a range that ends lower waits
    // longer in proportion (from 1 Hz sixteen times). Without a bank it is
    // 0 and the start is as before.
    const int64_t fullLevel = BlocksIn(flow_.GetBankDelaySeconds(), true);
    initFullLevelBlocks = static_cast<uint32_t>(std::clamp<int64_t>(fullLevel, 0, UINT32_MAX));
    return static_cast<uint32_t>(std::clamp<int64_t>(blocks + fullLevel, 0, UINT32_MAX));
}

void HwModul::OnInitBlock()
{
    // The settling blocks run through the hub's filters (so that the first
    // reading starts on settled filters) but reach no processor.
    std::lock_guard guard(modulLock_);
    TakeBlock();
    WantInputs();
    flow_.BeginBlock();
    flow_.SkipSteps();
}

void HwModul::OnBlock()
{
    // A paused module holds its loop here, outside the module lock, until
    // it is restarted or stopped.
    while (paused_ && IsRunning())
        sys::Sleep(100);
    if (!WaitForContinuousPiece())
        return;
    // Outside the module lock: the pacer may wait up to a block's time, and
    // the page reads the module meanwhile.
    pacer_.Tick();
    std::lock_guard guard(modulLock_);
    TakeBlock();
    WantInputs();
    flow_.BeginBlock();
    flow_.SetModulSpeed(CurrentSpeed(), CurrentSpeedValid());
    flow_.SetChannelFlags(BlockChannelFlags());
    UpdateStartGroups();
    StartLogic();
    StartConditional();
    ProcessBlock();
    // Only the module that owns the followed processor reads it.
    MeasCountDown& countDown = MeasCountDown::Global();
    for (const Item& item : items_)
        if (countDown.Source() == item.processor->GetMaster()) {
            countDown.Update();
            break;
        }
    CheckCompletion();
}

bool HwModul::Finished(const Item& item) const
{
    // No reading starts again in this pass: it is blocked, or it has its
    // result where results start nothing again (a conditional reading
    // starts whenever it waits).
    return item.processor->IsDone() &&
           (item.blocked || (startAtOnce_ && item.hasResult && !item.role.conditional));
}

void HwModul::WantInputs()
{
    // The hub filters only what a reading that may still run takes: once
    // a short reading of a pass is finished, the stages that only it read
    // through (a decimation chain, say) stop while the longer ones go on.
    flow_.BeginDemand();
    for (Item& item : items_) {
        if (Finished(item))
            continue;
        if (item.input != nullptr)
            flow_.Want(*item.input);
        for (SigConnection* phase : item.phaseInputs)
            if (phase != nullptr)
                flow_.Want(*phase);
    }
}

void HwModul::UpdateStartGroups()
{
    for (auto& [group, waiting] : startGroupsWaiting_)
        waiting = true;
    for (auto& [group, mayStart] : retrigMayStart_)
        mayStart = true;
    for (const Item& item : items_) {
        if (item.Waits())
            continue;
        if (item.role.startGroup != 0)
            startGroupsWaiting_[item.role.startGroup] = false;
        // A member still reading holds its retrigger group back (a
        // recording keeps no group waiting).
        if (item.role.retrigGroup != 0 && !item.processor->IsRecording()) {
            retrigMayStart_[item.role.retrigGroup] = false;
            retrigHolder_[item.role.retrigGroup] = item.processor->Links().id;
        }
    }
}

void HwModul::LogRetrigBlock(const Item& item) const
{
    const int32_t group = item.role.retrigGroup;
    if (group == 0)
        return;
    const auto mayStart = retrigMayStart_.find(group);
    if (mayStart == retrigMayStart_.end() || mayStart->second)
        return;
    const auto holder = retrigHolder_.find(group);
    item.processor->LogBlockedByRetrigGroup(group, holder != retrigHolder_.end() ? holder->second : -1);
}

bool HwModul::GroupsAllowStart(const Item& item) const
{
    if (item.role.startGroup != 0) {
        const auto group = startGroupsWaiting_.find(item.role.startGroup);
        if (group != startGroupsWaiting_.end() && !group->second)
            return false;
    }
    if (item.role.retrigGroup != 0) {
        const auto group = retrigMayStart_.find(item.role.retrigGroup);
        if (group != retrigMayStart_.end() && !group->second)
            return false;
    }
    return true;
}

void HwModul::StartConditional()
{
    for (Item& item : items_) {
        if (!item.role.conditional || !item.Waits())
            continue;
        if (!GroupsAllowStart(item)) {
            LogRetrigBlock(item);
            continue;
        }
        item.processor->StartReading();
        item.started = true;
        // A reading its condition held back has ended at once: the pass
        // has its result, and the other processors may start.
        if (item.processor->IsDone())
            item.hasResult = true;
    }
}

void HwModul::StartLogic()
{
    InstrumentStatus& status = Status();
    // The conditional processors come first: until each has stored a
    // reading, the others wait, and the module counts the blocks in which
    // nothing at all happens towards its idle limits.
    const bool conditionsPending = std::any_of(items_.begin(), items_.end(), [](const Item& item) {
        return item.role.conditional && !item.hasResult;
    });
    if (conditionsPending) {
        const bool conditionalBusy = std::any_of(items_.begin(), items_.end(), [](const Item& item) {
            return item.role.conditional && !item.processor->IsIdle();
        });
        if (flow_.IsTriggered() || conditionalBusy) {
            conditionalBlocks_ = 0;
            status.SetStartConditionLate(false);
        } else {
            ++conditionalBlocks_;
            CheckIdle(conditionalBlocks_);
        }
        return;
    }

    bool any = false;
    bool all = true;
    bool anyBusy = false; // a processor without a condition is reading and not waiting for its trigger
    bool negativeAveraging = false;
    for (const Item& item : items_) {
        // A recording is busy while it writes its record, but whether the
        // readings start is decided by the other processors: it runs beside
        // them and takes its start when it waits.
        if (!item.role.conditional)
            anyBusy = anyBusy || !item.processor->IsIdle();
        if (item.processor->IsRecording())
            continue;
        const bool waits = item.Waits();
        any = any || waits;
        all = all && waits;
        // A started spectrum still taking the background it will subtract:
        // the user must not excite the machine yet.
        if (!item.started)
            continue;
        negativeAveraging = negativeAveraging || item.processor->IsCollectingBackground();
    }
    if (negativeAveraging != negativeAveraging_) {
        negativeAveraging_ = negativeAveraging;
        status.SetNegativeAveraging(negativeAveraging);
    }
    any = any || all;
    const uint64_t now = BlockTime();
    StartInputs in;
    in.anyWaiting = any;
    in.allWaiting = all;
    in.speed = CurrentSpeed();
    in.lastStartSpeed = lastStartSpeed_;
    in.sinceLastStart = now >= lastStartTime_ ? static_cast<int64_t>(now - lastStartTime_) : 0;
    in.controlPressed = controlPressed_;
    const StartDecision decision = decide_start(rule_, in);
    const bool start = decision.start && !items_.empty();

    // Why no reading starts: late when everything waits but the rule holds
    // the start back; idle when every processor waits for its trigger.
    const bool late = !items_.empty() && all && !start;
    if (items_.empty() || flow_.IsTriggered() || late || anyBusy) {
        idleBlocks_ = 0;
        status.SetStartConditionLate(false);
        if (late && !items_.empty()) {
            ++lateBlocks_;
            if (int64_t(lateBlocks_) > lateLimit_) {
                if (decision.speedOutside)
                    status.SetStartSpeedOutside(true);
                else
                    status.SetStartDelay(true, decision.remainingDelay);
            }
        } else {
            lateBlocks_ = 0;
            status.SetStartDelay(false, 0);
            status.SetStartSpeedOutside(false);
        }
    } else {
        ++idleBlocks_;
        lateBlocks_ = 0;
        status.SetStartDelay(false, 0);
        status.SetStartSpeedOutside(false);
        CheckIdle(idleBlocks_);
    }

    if (flow_.IsTriggered() && start && IsRunning()) {
        lastStartTime_ = now;
        lastStartSpeed_ = in.speed;
        if (!stopPending_)
            StartReadings();
    }
    controlPressed_ = false;
}

void HwModul::StartReadings()
{
    bool started = false;
    for (Item& item : items_) {
        if (!item.Waits())
            continue;
        if (!GroupsAllowStart(item)) {
            LogRetrigBlock(item);
            continue;
        }
        // Starting at once: only the processors without a new result.
        if (startAtOnce_ && item.hasResult)
            continue;
        item.processor->StartReading();
        item.started = true;
        started = true;
        // A reading its condition held back has ended at once: that is its
        // result in this pass.
        if (item.processor->IsDone())
            item.hasResult = true;
    }
    if (started)
        MeasTimeRecord::Global().SetCurrent(BlockTime());
    if (started && !startAtOnce_) {
        const uint32_t started = ++readingsStarted_;
        Status().SetReadingCount(static_cast<int32_t>(started));
        if (runUp && runUpReadingLimit > 0 && started > runUpReadingLimit)
            FinishRunUp();
    }
}

void HwModul::FinishCompleteProcessors()
{
    for (Item& item : items_)
        item.processor->StopIfComplete();
}

void HwModul::FinishRunUp()
{
    if (stopPending_) {
        stopPending_ = false;
        Terminate(false);
        return;
    }
    FinishCompleteProcessors();
    const bool reading =
        std::any_of(items_.begin(), items_.end(), [](const Item& item) { return !item.processor->IsDone(); });
    if (!reading) {
        Terminate(false);
        return;
    }
    stopPending_ = true;
    if (IsRunning())
        Status().SetState(6);
}

void HwModul::CheckIdle(uint32_t count)
{
    if (int64_t(count) > lateLimit_)
        Status().SetStartConditionLate(true);
    const bool beyondA = idleLimitA_ >= 0 && int64_t(idleBlocks_) > idleLimitA_;
    const bool beyondB = idleLimitB_ >= 0 && int64_t(idleBlocks_) > idleLimitB_;
    if (!beyondA && !beyondB)
        return;
    for (Item& item : items_)
        item.blocked = true;
    if (beyondA)
        Terminate(false);
}

void HwModul::TakeBlock()
{
    const k7700::RawChannelBlock& decoder = Handler().Decoder();
    const std::vector<uint8_t>& pulses = decoder.PulsesB();
    if (pulses.size() >= secondMarks_.size())
        std::copy_n(pulses.begin(), secondMarks_.size(), secondMarks_.begin());
    for (int32_t c = 0; c < SigBlock::kChannels; ++c)
        block_.dcValues[static_cast<size_t>(c)] = Handler().DcValue(c);
    const std::vector<double>& speeds = decoder.Speeds();
    block_.speed = speeds.empty() ? 0.0 : speeds.back();
    // The speed check's value stands for the block's speed.
    if (speedCheck_ && block_.samples[size_t(speedCheckChannel_)] != nullptr) {
        const double speed = speedCheck_->Feed(block_.samples[size_t(speedCheckChannel_)], block_.steps);
        flow_.SetSpeedCheckValue(speed);
        block_.speed = speed;
    }
}

// ---------------------------------------------------------- recording input

const k7700::RecordHeader& HwModul::GetRecordHeader() const
{
    static const k7700::RecordHeader none;
    return Source() != nullptr ? Source()->GetRecordHeader() : none;
}

SigInputRequest HwModul::RecordRequest(int32_t rate)
{
    // Every channel of the module has the same timing at one rate; a
    // record holds the channel's whole band, unfiltered.
    SigInputRequest request;
    request.filter.channel = 0;
    request.filter.fs = rate;
    request.filter.f2 = 0.0f;
    return request;
}

uint32_t HwModul::GetFramesPerBlock(int32_t rate)
{
    // The copiers read the module's block as it comes: a recording at
    // another rate gets no samples.
    if (rate != sampleRate_ || block_.steps <= 0)
        return 0;
    return static_cast<uint32_t>(flow_.RateRatio(RecordRequest(rate), block_.steps)) / 8u;
}

const TriggerConnector1& HwModul::GetMarksConnector(int32_t rate)
{
    static const TriggerConnector1 none;
    const TriggerConnector1* marks =
        rate == sampleRate_ ? flow_.ConnectRecordAligner(RecordRequest(rate)) : nullptr;
    return marks != nullptr ? *marks : none;
}

const double* HwModul::GetAcSamples(int32_t channel) const
{
    return channel >= 0 && channel < SigBlock::kChannels ? block_.samples[static_cast<size_t>(channel)]
                                                         : nullptr;
}

bool HwModul::GetIcpError(int32_t channel) const
{
    return Handler().Decoder().Status(channel).fault;
}

bool HwModul::GetOverload(int32_t channel) const
{
    return Handler().Decoder().Status(channel).overload;
}

double HwModul::GetDcValue(int32_t channel) const
{
    return channel >= 0 && channel < SigBlock::kChannels ? block_.dcValues[static_cast<size_t>(channel)]
                                                         : 0.0;
}

bool HwModul::GetDcOverload(int32_t channel) const
{
    return Handler().DcOverload(channel);
}

SignalAnalysis::ChannelFlags HwModul::BlockChannelFlags() const
{
    SignalAnalysis::ChannelFlags flags;
    const BoardDataHandler& handler = Handler();
    for (int32_t c = 0; c < SignalAnalysis::ChannelFlags::kChannels; ++c) {
        flags.icpError[c] = handler.IcpError(c);
        flags.acOverload[c] = handler.AcOverload(c);
        flags.dcOverload[c] = GetDcOverload(c);
    }
    return flags;
}

const uint8_t* HwModul::GetBlockHeader() const
{
    return Handler().BlockHeader();
}

bool HwModul::EncodeSamples(int32_t channel, const double* values, uint32_t count, int32_t* counts) const
{
    return Handler().EncodeSamples(channel, values, count, counts);
}

void HwModul::Feed(Item& item, bool lastStep)
{
    const SigConnection& in = *item.input;
    const int32_t from = in.From();
    const int32_t to = in.To(lastStep);
    if (from >= to)
        return;
    SignalAnalysis::DataProcessor& processor = *item.processor;
    const uint8_t* marks = in.StartMarks();
    const int32_t markCount = in.marks->count;
    if (item.phases != nullptr) {
        const SigConnection& second = *item.phaseInputs[0];
        const SigConnection& third = *item.phaseInputs[1];
        const int32_t end = std::min({to, second.To(lastStep), third.To(lastStep)});
        for (int32_t k = from; k < end; ++k) {
            const double x[3] = {in.first->data[k], second.first->data[k], third.first->data[k]};
            item.phases->ProcessPhases(x, k < markCount ? marks[k] : 0);
        }
        return;
    }
    if (in.second == nullptr && to <= markCount) {
        processor.ProcessBlock(in.first->data + from, marks + from, to - from);
        return;
    }
    for (int32_t k = from; k < to; ++k) {
        const uint8_t mark = k < markCount ? marks[k] : 0;
        if (in.second != nullptr)
            processor.ProcessPair(in.first->data[k], in.second->data[k], mark);
        else
            processor.ProcessSample(in.first->data[k], mark);
    }
}

void HwModul::FeedBlock(Item& item)
{
    const SigConnection& in = *item.input;
    const int32_t length = in.Length();
    SignalAnalysis::DataProcessor& processor = *item.processor;
    const uint8_t* marks = in.StartMarks();
    // Samples past the aligned marks carry none.
    const int32_t marked = std::clamp(in.marks->count, 0, length);
    if (in.second != nullptr) {
        for (int32_t k = 0; k < length; ++k)
            processor.ProcessPair(in.first->data[k], in.second->data[k], k < marked ? marks[k] : 0);
        return;
    }
    if (marked > 0)
        processor.ProcessBlock(in.first->data, marks, marked);
    for (int32_t k = marked; k < length; ++k)
        processor.ProcessSample(in.first->data[k], 0);
}

void HwModul::FeedOverallTogether()
{
    std::vector<Item*>& left = overallFed_;
    while (!left.empty()) {
        const int32_t length = left.front()->input->Length();
        overallProcessors_.clear();
        overallSamples_.clear();
        overallMarks_.clear();
        size_t kept = 0;
        for (Item* item : left) {
            if (item->input->Length() != length) {
                left[kept++] = item;
                continue;
            }
            overallProcessors_.push_back(item->overall);
            overallSamples_.push_back(item->input->first->data);
            overallMarks_.push_back(item->input->StartMarks());
        }
        left.resize(kept);
        SignalAnalysis::DataProcessorWideband::ProcessBlocksTogether(
            overallProcessors_.data(), overallSamples_.data(), overallMarks_.data(),
            static_cast<int>(overallProcessors_.size()), length);
    }
}

void HwModul::MarkSteppedItems()
{
    // A machine's groups and a speed followed from a spectrum are read by
    // processors at any sample: every item is stepped then.
    const SignalAnalysis::DataProcessor* speedSpectrum =
        speedSource_ ? speedSource_->GetSpectrumProcessor() : nullptr;
    const bool all = !tresholdGroups_.empty() || !speedGroups_.empty() || speedSpectrum != nullptr;
    for (Item& item : items_) {
        const SignalAnalysis::DataProcessor::CellLinks& links = item.processor->Links();
        item.stepped = all || item.phases != nullptr || links.conditionSource != 0 ||
                       links.isConditionSource || links.tresholdId != 0 || links.speedSourceInput != nullptr;
    }
    for (Item& item : items_) {
        const SignalAnalysis::DataProcessor::CellLinks& links = item.processor->Links();
        // A dependent reads its inputs' readings as they are stored; so
        // does a density whose inner cell is a dependent one.
        SignalAnalysis::DataProcessor* reader = item.processor.get();
        if (auto* density = dynamic_cast<SignalAnalysis::DataProcessorDensity*>(reader))
            reader = density->Inner();
        const auto* dependent = dynamic_cast<const SignalAnalysis::DataProcessorDependent*>(reader);
        item.stepped = item.stepped || dependent != nullptr;
        for (Item& other : items_) {
            const SignalAnalysis::DataProcessor* p = other.processor.get();
            if (links.speedSourceInput == p || (links.tresholdId != 0 && links.tresholdId == p->Links().id))
                other.stepped = true;
            if (dependent != nullptr)
                for (int i = 0; i < dependent->InputCount(); ++i)
                    other.stepped = other.stepped || dependent->Input(i) == p;
        }
    }
}

void HwModul::ProcessBlock()
{
    std::lock_guard processors(processorsLock_);
    std::vector<bool>& wasReading = wasReading_;
    wasReading.assign(items_.size(), false);
    for (size_t i = 0; i < items_.size(); ++i)
        wasReading[i] = !items_[i].processor->IsDone();
    if (!steppedMarked_) {
        MarkSteppedItems();
        steppedMarked_ = true;
    }
    // The board's flags of this block reach every reading before its
    // samples do: a frame completed in the block carries them.
    const SignalAnalysis::ChannelFlags& flags = *flow_.GetChannelFlags();
    for (Item& item : items_)
        item.processor->ApplyChannelFlags(flags);
    // A processor that keeps samples from before its trigger takes the
    // samples before its first start too: it waits for a start only once
    // that history is full.
    // A finished reading whose input no other reading wants is not fed:
    // its nodes are no longer filtered.
    const auto fed = [](const Item& item) {
        return (item.started || !item.processor->IsDone()) && item.input != nullptr && item.input->read;
    };
    // An item that meets no other within the block takes the block at
    // once (the plain overall values of whole marked blocks side by side,
    // after the others: no such item reads another's readings); the stepped
    // ones go through it together, step by step.
    bool anyStepped = false;
    overallFed_.clear();
    for (Item& item : items_) {
        if (!fed(item))
            continue;
        if (item.stepped) {
            anyStepped = true;
        } else if (item.overall != nullptr && item.input->second == nullptr && item.input->Length() > 0 &&
                   item.input->marks->count >= item.input->Length()) {
            overallFed_.push_back(&item);
        } else {
            FeedBlock(item);
        }
    }
    FeedOverallTogether();
    if (anyStepped) {
        do {
            const bool last = flow_.IsLastStep();
            for (Item& item : items_)
                if (fed(item) && item.stepped)
                    Feed(item, last);
        } while (flow_.NextStep());
    } else {
        flow_.SkipSteps();
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        // Once per block: the processors that take one value per cycle
        // take the next, long records report their progress and a
        // time-limited reading ends when its time is up.
        if (item.started &&
            (item.input != nullptr || item.processor->IsRecording() || !item.processor->IsDependencyValid()))
            item.processor->Poll();
        if (item.started && wasReading[i] && item.processor->IsDone())
            item.hasResult = true;
    }
    // The machines' groups end their block: the next block's readings are
    // searched again.
    for (const auto& group : tresholdGroups_)
        group->Invalidate();
    for (const auto& group : speedGroups_)
        group->Invalidate();
}

bool HwModul::IsCtrlStart()
{
    return Modul() != nullptr && Modul()->startMode == 6;
}

template <typename Done> void HwModul::LogUnfinished(const Done& done)
{
    // Which processors keep a multiplexer position from ending: those whose
    // reading is not done, and those that wait for the control key.
    const bool control = IsCtrlStart();
    CString unfinished;
    CString waiting;
    for (const Item& item : items_) {
        CString id;
        id.Format(L"%d, ", item.processor->Links().id);
        if (!done(item))
            unfinished += id;
        if (control && item.Waits())
            waiting += id;
    }
    if (unfinished.IsEmpty() && waiting.IsEmpty())
        return;
    CString text = L"not done: " + unfinished;
    if (!waiting.IsEmpty())
        text += L"wait ctrl: " + waiting;
    MainLog.Log(1, std::wstring(text.GetString()));
}

void HwModul::CheckCompletion()
{
    if (items_.empty())
        return;
    bool reached = false;
    if (stopPending_) {
        reached = std::all_of(items_.begin(), items_.end(),
                              [](const Item& item) { return item.processor->IsDone(); });
        // The stop it waited for is no longer pending once it is made.
        if (reached)
            stopPending_ = false;
    } else if (multiplexed) {
        // Every reading done (or blocked) and the position's minimum time
        // passed.
        const auto done = [](const Item& item) { return item.hasResult || item.blocked; };
        reached = std::all_of(items_.begin(), items_.end(), done) &&
                  sys::GetTickCount64() - startTick_ >= minTimeMs_;
        if (!reached && MainLog.IsEnabled(1))
            LogUnfinished(done);
    } else if (Modul() != nullptr && Modul()->startMode == 0) {
        reached = std::all_of(items_.begin(), items_.end(), [](const Item& item) { return item.hasResult; });
    }
    if (reached)
        Terminate(false);
}
