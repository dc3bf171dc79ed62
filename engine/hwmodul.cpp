#include "engine/hwmodul.h"

#include <algorithm>

#include "core/log/logger.h"
#include "device/instrument/modulsettings.h"
#include "engine/meascountdown.h"
#include "engine/sources/signalsourcedemo.h"
#include "engine/sources/signalsourcegenerator.h"
#include "engine/sources/signalsourcehw.h"
#include "engine/sources/signalsourcemath.h"
#include "engine/sources/signalsourcestored.h"
#include "engine/sources/signalsourcetremix.h"
#include "platform/sys/wintime.h"
#include "text/errortexts.h"

using SignalAnalysis::DataProcessor;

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
    case SOURCE_BOARD:
    case SOURCE_UNUSED:
        return std::make_unique<SignalSourceHw>();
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
    default:
        return nullptr;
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
    sampleRate_ = Source()->GetDefaultSampleRate();
    return true;
}

bool HwModul::AddMeas(std::unique_ptr<DataProcessor> processor, int32_t channel, int32_t& errorCode,
                      std::vector<CString>& errors)
{
    errorCode = kErrorUnknown;
    if (!processor || Source() == nullptr || channel < 0 || channel >= 4)
        return false;
    // The processors take the module's samples as they come: every one of
    // them needs the module's rate.
    const double wanted = processor->Cell().sampleRate;
    const int32_t r = static_cast<int32_t>(wanted);
    bool accepted = r >= 1 && static_cast<double>(r) == wanted;
    if (accepted && sampleRate_ < r) {
        accepted = items_.empty() && Source()->IsSampleRateSupported(r);
        if (accepted)
            sampleRate_ = r;
    } else if (accepted) {
        accepted = sampleRate_ == r;
    }
    if (!accepted) {
        errorCode = kErrorSampleRate;
        errors.push_back(DeviceErrorText(kErrorSampleRate));
        return false;
    }
    errorCode = 0;
    items_.push_back(Item{std::move(processor), channel, false, false});
    return true;
}

bool HwModul::EndInitialisation(std::vector<CString>& errors)
{
    if (Source() == nullptr || Modul() == nullptr)
        return false;
    const int32_t mode = Modul()->startMode;
    if (mode < 0 || mode > 2) {
        // Starts by time, speed or key need the module's trigger record and
        // speed, which this module does not follow.
        CString text;
        text.Format(L"start mode %d not available", mode);
        errors.push_back(text);
        return false;
    }
    k7700::SignalSourceSettings& request = SourceRequest();
    request = k7700::SignalSourceSettings{};
    request.sampleRate = sampleRate_;
    request.group = Modul()->boardNumber;
    for (bool& on : request.acOn)
        on = false;
    for (const Item& item : items_)
        request.acOn[item.channel] = true;
    for (size_t c = 0; c < speedAc_.size(); ++c) {
        request.acOn[c] = request.acOn[c] || speedAc_[c];
        request.dcOn[c] = speedDc_[c];
    }
    request.tachoOn = speedTacho_;
    if (!Source()->SetChannels(request)) {
        errors.push_back(DeviceErrorText(kErrorSignalSource));
        return false;
    }
    for (const Item& item : items_)
        MeasCountDown::Global().Consider(*item.processor);
    return true;
}

bool HwModul::Start()
{
    {
        std::lock_guard guard(loopLock_);
        loopEnded_ = false;
    }
    startAtOnce_ = Modul() != nullptr && Modul()->startMode == 0;
    if (StartMeasLoop())
        return true;
    std::lock_guard guard(loopLock_);
    loopEnded_ = true;
    return false;
}

void HwModul::WaitLoopEnd()
{
    std::unique_lock guard(loopLock_);
    loopEnd_.wait(guard, [this] { return loopEnded_; });
}

void HwModul::OnLoopEnd()
{
    std::lock_guard guard(loopLock_);
    loopEnded_ = true;
    loopEnd_.notify_all();
}

void HwModul::StopModul(bool keepBuffered, bool askProcessors)
{
    std::lock_guard guard(modulLock_);
    paused_ = false;
    if (askProcessors && !stopPending_) {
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

void HwModul::PollItems()
{
    StopMeasLoop();
}

void HwModul::StopAll()
{
    StopMeasLoop();
    std::lock_guard guard(modulLock_);
    items_.clear();
}

void HwModul::Pause()
{
    paused_ = true;
}

void HwModul::Restart()
{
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
    icpSettlingTime = Modul() != nullptr && Modul()->startMode == 1 ? 5 : 10;
    readingsStarted_ = 0;
    stopPending_ = false;
    for (Item& item : items_)
        item.started = item.hasResult = false;
    MeasCountDown::Global().ClearCounting();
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

SignalAnalysis::DataProcessorSpec* HwModul::SpectrumProcessor(int32_t channel) const
{
    for (const Item& item : items_)
        if (item.channel == channel)
            if (auto* spec = dynamic_cast<SignalAnalysis::DataProcessorSpec*>(item.processor.get()))
                return spec;
    return nullptr;
}

void HwModul::OnInitBlock()
{
    // The settling blocks reach no processor.
}

void HwModul::OnBlock()
{
    // A paused module holds its loop here, outside the module lock, until
    // it is restarted or stopped.
    while (paused_ && IsRunning())
        sys::Sleep(100);
    std::lock_guard guard(modulLock_);
    StartLogic();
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

void HwModul::StartLogic()
{
    if (items_.empty() || stopPending_)
        return;
    bool any = false;
    bool all = true;
    for (const Item& item : items_) {
        const bool waits = item.processor->IsDone();
        any = any || waits;
        all = all && waits;
    }
    const int32_t mode = Modul() != nullptr ? Modul()->startMode : 0;
    const bool start = mode == 2 ? all : (any || all);
    if (!start)
        return;
    bool started = false;
    for (Item& item : items_) {
        // Starting at once: only the processors without a new result.
        if (startAtOnce_ && item.hasResult)
            continue;
        if (!item.processor->IsDone())
            continue;
        item.processor->StartReading();
        item.started = true;
        started = true;
    }
    if (started && !startAtOnce_) {
        ++readingsStarted_;
        Status().SetReadingCount(static_cast<int32_t>(readingsStarted_));
    }
}

void HwModul::ProcessBlock()
{
    const int n = static_cast<int>(Handler().SamplesPerBlock());
    std::lock_guard processors(processorsLock_);
    for (Item& item : items_) {
        const double* samples = Handler().Samples(item.channel);
        if (samples == nullptr || !item.started)
            continue;
        const bool wasReading = !item.processor->IsDone();
        item.processor->ProcessBlock(samples, nullptr, n);
        // Once per block: the processors that take one value per cycle
        // take the next, long records report their progress and a
        // time-limited reading ends when its time is up.
        item.processor->Poll();
        if (wasReading && item.processor->IsDone())
            item.hasResult = true;
    }
}

void HwModul::CheckCompletion()
{
    if (items_.empty())
        return;
    bool reached = false;
    if (stopPending_) {
        reached = std::all_of(items_.begin(), items_.end(),
                              [](const Item& item) { return item.processor->IsDone(); });
    } else if (multiplexed || (Modul() != nullptr && Modul()->startMode == 0)) {
        reached = std::all_of(items_.begin(), items_.end(), [](const Item& item) { return item.hasResult; });
    }
    if (reached)
        Terminate(false);
}
