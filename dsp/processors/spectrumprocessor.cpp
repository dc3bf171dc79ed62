#include "dsp/processors/spectrumprocessor.h"

#include "core/base/freqtables.h"
#include "dsp/triggerdelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace SignalAnalysis
{

void phase_of_lines(const double* transform, double* phase, int lines)
{
    // The transform already carries the "angles counting" convention (it is
    // conjugated when the setting is on): the phase is read as it stands.
    for (int k = 0; k < lines; ++k)
        phase[k] = std::atan2(transform[2 * k + 1], transform[2 * k]) * (180.0 / M_PI);
}

WindowType window_type_from_code(int code)
{
    switch (static_cast<WindowType>(code)) {
    case WindowType::Hanning:
    case WindowType::Rectangular:
    case WindowType::Transient:
    case WindowType::Exponential:
    case WindowType::FlatTop:
        return static_cast<WindowType>(code);
    }
    return WindowType::Hanning;
}

bool DataProcessorSpec::Prepare()
{
    lines_ = cell_.valueCount > 0 ? cell_.valueCount : cell_.lines;
    n_ = k7700::fft_size_for_lines(cell_.lines);
    if (n_ < 2 || lines_ < 1 || lines_ > n_ / 2 + 1 || !(cell_.sampleRate > 0.0))
        return false;
    const double s0 = std::fabs(cell_.scale);
    amplitudeScale_ = s0 * 1.414213562373095;
    timeScale_ = s0;
    header_.x0 = cell_.x0;
    // A time-limited reading averages every frame of its time span and
    // ends on the clock; it has no time-synchronous frames.
    timeSynchronous_ = cell_.specAveraging == 3 && !TimeLimited();
    wanted_ = TimeLimited() ? 1u : uint32_t(std::max(cell_.averages, 1));
    const int overlapPercent = timeSynchronous_ ? 0 : std::min<int>(GetOverlap(), 99);
    overlap_ = uint32_t(uint64_t(n_) * uint32_t(overlapPercent) / 100);

    // Room for three frames: the frame start slides on (by the frame less
    // the overlap), and the kept samples move to the front only when the
    // next frame would not fit. A new store: an output may still hold the
    // last frame handed over from the old one.
    frameLength_ = 3 * uint32_t(n_);
    frameStore_ = std::make_shared<std::vector<double>>(size_t(frameLength_), 0.0);
    frame_ = frameStore_->data();
    handedOver_ = -1;
    start_ = 0;
    windowedFrom_ = -1;
    windowed_.assign(size_t(n_), 0.0);
    transform_.assign(size_t(n_) + 2, 0.0);
    power_.assign(size_t(n_), 0.0);
    amplitude_.assign(size_t(lines_), 0.0);
    phase_.assign(size_t(lines_), 0.0);
    minimum_.assign(size_t(lines_), 0.0);
    maximum_.assign(size_t(lines_), 0.0);
    // The time record the graph's time view shows: the frame's first
    // samples, as many as the cell keeps (the whole frame by default).
    timeRecord_.assign(size_t(cell_.timeRecordLength > 0 ? std::min(cell_.timeRecordLength, n_) : n_), 0.0);
    // The trigger offset is the trigger position's share of that record:
    // the time view's window shifts count from it.
    header_.triggerOffset = SignedTriggerOffset(cell_.triggerPosition, uint32_t(timeRecord_.size()));

    BuildWindow();
    fft_.SetLength(n_);
    if (!fft_.Plan())
        return false;

    if (timeSynchronous_) {
        averager_ = std::make_unique<AvgSpecLinear>();
        averager_->Init(wanted_, n_);
    } else {
        averager_ = make_spectrum_averager(cell_.specAveraging, TimeLimited(), wanted_, lines_);
    }
    phaseAverager_.SetAlways(TimeLimited());
    phaseAverager_.Init(wanted_, lines_);
    phaseLines_ = transform_.data();
    // A new store: an output may still hold the sums handed over from the
    // old one.
    lineSums_ = std::make_shared<std::array<std::vector<double>, 2>>();
    for (std::vector<double>& sums : *lineSums_)
        sums.assign(3 * size_t(lines_), 0.0);
    amplitudeSums_ = nullptr;
    lineSumsNext_ = 0;
    // The background: one second (at least one frame) after the start of
    // an amplitude-triggered measurement, the samples of the second before
    // the first trigger.
    collectingBackground_ = cell_.background && cell_.triggerType == 3;
    background_.clear();
    history_.reset();
    if (collectingBackground_)
        history_ = std::make_unique<TriggerBlockBuffer>(int(std::min(cell_.sampleRate, 1e8)), n_);
    abscissa_ =
        AbscissaRecord{lines_, 0, lines_ - 1, cell_.lineSpacing > 0.0 ? cell_.lineSpacing : 1.0, cell_.x0};
    signal_ = std::make_unique<Signal>(amplitude_.data(), &abscissa_, energyFactor_);
    gate_.Init(cell_.freeRunning, cell_.triggerPosition, uint32_t(n_));
    RestartStartMarkWait();
    preTrigger_.Init(PretriggerSamples(cell_.triggerPosition, uint32_t(n_)), 0);
    if (output_)
        output_->SetAbscissa(lines_, cell_.lineSpacing, cell_.x0);
    for (DataProcessorSpecListener* listener : listeners_)
        listener->SetSpectrum(amplitude_.data(), lines_);
    return true;
}

void DataProcessorSpec::BuildWindow()
{
    energyFactor_ = SetupWindow(window_, cell_window(cell_), n_, 1.0 / cell_.sampleRate);
    if (signal_)
        *signal_ = Signal(amplitude_.data(), &abscissa_, energyFactor_);
}

void DataProcessorSpec::Restart()
{
    position_ = 0;
    start_ = FreshStart();
    windowedFrom_ = -1;
    gate_.Reset();
    preTrigger_.Reset();
    if (averager_)
        averager_->Reset();
    // The sums go at the next frame: the last phases stay readable.
    phaseRestart_ = true;
}

bool DataProcessorSpec::IsDone() const
{
    return done_ && preTrigger_.Full();
}

void DataProcessorSpec::AddToFrame(double x)
{
    windowedFrom_ = -1; // taken in unwindowed: the whole frame is windowed at its end
    frame_[start_ + position_] = x;
    if (++position_ == uint32_t(n_))
        ProcessFrame();
}

void DataProcessorSpec::ProcessSample(double x, uint8_t mark)
{
    if (!Accepting() || n_ == 0)
        return;
    if (done_) {
        preTrigger_.Push(x);
        AddToHistory(x);
        return;
    }
    if (gate_.IsTriggered()) {
        if (!SkipUntilStartMark(WaitsForMark(), mark))
            AddToFrame(x);
        return;
    }
    if (collectingBackground_)
        BackgroundMark(mark);
    if (preTrigger_.Full() && gate_.Step(mark)) {
        RestartStartMarkWait();
        // The samples kept before the trigger open the frame, oldest first.
        const uint32_t kept = std::min(preTrigger_.Allocated() ? preTrigger_.Capacity() : 0u, uint32_t(n_));
        const double* ring = preTrigger_.Samples();
        const uint32_t start = preTrigger_.Position() % std::max(kept, 1u);
        for (uint32_t i = 0; i < kept; ++i)
            frame_[start_ + i] = ring[(start + i) % kept];
        position_ = kept;
        preTrigger_.Reset();
        AddToFrame(x);
        return;
    }
    preTrigger_.Push(x);
    AddToHistory(x);
}

void DataProcessorSpec::BackgroundMark(uint8_t& mark)
{
    if (mark == 0)
        return;
    // Too early, the history starts again after five seconds.
    bool trigger = true;
    if (!history_->CheckTrigger(trigger)) {
        mark = 0;
        return;
    }
    // The oldest frame of the history, transformed like a frame but not
    // averaged, is the background.
    std::vector<double> oldest(size_t(n_), 0.0);
    int count = 0;
    bool full = false;
    history_->CopyOut(oldest.data(), n_, count, full);
    window_.Apply(oldest.data(), windowed_.data(), n_);
    fft_.ForwardUnscaled(windowed_.data(), transform_.data(), n_);
    const double inv = 1.0 / double(n_);
    background_.assign(size_t(lines_), 0.0);
    for (int k = 0; k < lines_; ++k) {
        const double re = transform_[2 * size_t(k)] * inv;
        const double im = transform_[2 * size_t(k) + 1] * inv;
        background_[size_t(k)] = std::sqrt(re * re + im * im) * (k == 0 ? timeScale_ : amplitudeScale_);
    }
    position_ = 0;
    start_ = FreshStart();
    windowedFrom_ = -1; // windowed_ held the background's frame
    collectingBackground_ = false;
    history_.reset();
}

void DataProcessorSpec::SubtractBackground(double* amplitude) const
{
    if (background_.size() != size_t(lines_))
        return;
    for (int k = 0; k < lines_; ++k)
        amplitude[k] = std::max(amplitude[k] - background_[size_t(k)], 0.0);
}

const Signal& DataProcessorSpec::GetSignal() const
{
    if (!signal_)
        throw std::runtime_error("DataProcessorSpec::GetSignal: not prepared");
    FormAmplitude();
    return *signal_;
}

void DataProcessorSpec::FormAmplitude() const
{
    if (amplitudeSums_ == nullptr)
        return;
    roots_of_sums(amplitudeSums_, lines_, amplitudeScale0_, amplitudeScaleK_, amplitude_.data());
    amplitudeSums_ = nullptr;
}

void DataProcessorSpec::ProcessBlock(const double* x, const uint8_t* marks, int n)
{
    int i = 0;
    while (i < n) {
        if (Accepting() && !done_ && gate_.IsTriggered() && n_ > 0 && !WaitsForMark()) {
            // The gate is open: whole runs go into the frame at once, and
            // are windowed in the same pass while they are at hand (the
            // frame's end then windows only the samples carried over).
            const int take = std::min(n - i, int(uint32_t(n_) - position_));
            if (windowedFrom_ < 0)
                windowedFrom_ = position_;
            if (!window_.ApplyPart(x + i, windowed_.data() + position_, int(position_), take, n_,
                                   frame_ + start_ + position_)) {
                std::memcpy(frame_ + start_ + position_, x + i, size_t(take) * sizeof(double));
                windowedFrom_ = -1;
            }
            position_ += uint32_t(take);
            i += take;
            if (position_ == uint32_t(n_))
                ProcessFrame();
            continue;
        }
        ProcessSample(x[i], marks ? marks[i] : 0);
        ++i;
    }
}

void DataProcessorSpec::ProcessFrame()
{
    // A window changed in the cell's settings (in the measurement dialog,
    // or its shift and length by the graph's keys) counts from this frame.
    if (TakeChangedWindow()) {
        BuildWindow();
        windowedFrom_ = -1;
    }
    if (windowedFrom_ < 0)
        window_.Apply(frame_ + start_, windowed_.data(), n_);
    else
        window_.ApplyPart(frame_ + start_, windowed_.data(), 0, int(windowedFrom_), n_);
    windowedFrom_ = -1;
    const double* source = windowed_.data();
    if (timeSynchronous_) {
        averager_->Add(windowed_.data(), n_);
        header_.averagesDone = averager_->Count();
    }
    fft_.ForwardUnscaled(source, transform_.data(), n_);
    // The transform's 1/N is folded into the power: |X/N|² = |X|² / N².
    const double inv = 1.0 / (double(n_) * double(n_));
    const double* t = transform_.data();
    // A linear average keeps the sum and forms the mean's roots in the
    // same pass as the powers; the other kinds average the powers.
    // The lines whose phases are read: the running sums when the phases are
    // averaged (the lines are added in the power pass), else the transform.
    if (phaseRestart_) {
        phaseAverager_.Reset();
        phaseRestart_ = false;
    }
    int phasePairs = 0;
    double* phaseSums = phaseAverager_.BeginLines(lines_, phasePairs);
    // Handed over: the sums in the one array of lineSums_, which stays as
    // it is until the next sums are handed over. The amplitude is then
    // formed from the power sums only when something reads it.
    bool handOver = false;
    amplitudeSums_ = nullptr;
    auto* linear = timeSynchronous_ ? nullptr : dynamic_cast<AvgSpecLinear*>(averager_.get());
    if (linear && phaseSums != nullptr) {
        // The sums go from the one array into the other, the one handed
        // over last being only read; after a reset the line sums start from
        // zero in the array they are formed in (the power sums start from
        // the first powers). The phase averager still counts.
        double* into = (*lineSums_)[size_t(lineSumsNext_)].data();
        const double* before = (*lineSums_)[size_t(1 - lineSumsNext_)].data();
        const double* from = before;
        if (phaseAverager_.Count() == 1) {
            std::fill(into, into + 2 * size_t(phasePairs), 0.0);
            from = into;
        }
        const size_t powers = 2 * size_t(lines_);
        handOver =
            linear->AddPowersToSums(t, lines_, inv, before + powers, into + powers, into, phasePairs, from);
        if (handOver) {
            phaseSums = into;
            lineSumsNext_ = 1 - lineSumsNext_;
            amplitudeSums_ = into + powers;
            amplitudeScale0_ = linear->RootScale(timeScale_);
            amplitudeScaleK_ = linear->RootScale(amplitudeScale_);
        }
    }
    if (handOver) {
        // Formed at once for what reads the amplitude here: the listeners
        // and the background taken off it.
        if (!listeners_.empty() || !background_.empty())
            FormAmplitude();
    } else if (linear && linear->AddPowersToSum(t, lines_, inv, amplitude_.data(), amplitudeScale_, phaseSums,
                                                phasePairs)) {
        amplitude_[0] = std::sqrt(linear->Accumulator()[0]) * linear->RootScale(timeScale_);
    } else {
        for (int k = 0; k < lines_; ++k)
            power_[size_t(k)] = (t[2 * k] * t[2 * k] + t[2 * k + 1] * t[2 * k + 1]) * inv;
        if (!timeSynchronous_)
            averager_->Add(power_.data(), lines_);
        amplitude_[0] = std::sqrt(power_[0]) * timeScale_;
        for (int k = 1; k < lines_; ++k)
            amplitude_[size_t(k)] = std::sqrt(power_[size_t(k)]) * amplitudeScale_;
        for (int i = 0; phaseSums != nullptr && i < 2 * phasePairs; ++i)
            phaseSums[i] += t[i];
    }
    if (!timeSynchronous_)
        header_.averagesDone = averager_->Count();
    SubtractBackground(amplitude_.data());
    phaseLines_ = phaseSums != nullptr ? phaseSums : transform_.data();
    const bool done = AveragesComplete(header_.averagesDone, wanted_);
    for (DataProcessorSpecListener* listener : listeners_)
        listener->OnSpectrum();
    // A speed found in this spectrum is the reading's speed.
    if (GetSpeedSource() && GetSpeedSource()->IsSpectral())
        UpdateSpeed();
    // The envelopes the averaging kind keeps, scaled like the amplitude.
    const double* minimum = ScaledEnvelope(averager_->Minimum(), minimum_);
    const double* maximum = ScaledEnvelope(averager_->Maximum(), maximum_);

    // Of the harmonic values a spectrum gives only the total, when asked.
    double harmonics[kHarmonicValues] = {};
    if (totalRequested_ || TresholdSet())
        harmonics[0] = Total();
    // A finished reading whose total stays below the cell's level is
    // marked (a stopped machine, for the cells that wait for one running).
    if (done && TresholdSet() && !(std::fabs(harmonics[0]) >= cell_.tresholdLevel))
        MarkBelowTreshold();
    const double* frame = frame_ + start_;
    PublishReading(done, [&](ProcessorOutput& out) {
        out.SetHarmonics(harmonics);
        // Markers that follow peaks read the amplitude here.
        if (amplitudeSums_ != nullptr && out.TracksMarkers())
            FormAmplitude();
        if (amplitudeSums_ != nullptr)
            out.HandOverPowerSums(lineSums_, amplitudeSums_, amplitudeScale0_, amplitudeScaleK_, phaseLines_,
                                  lines_, amplitude_.data());
        else if (handOver)
            out.HandOverSpectrum(lineSums_, amplitude_.data(), phaseLines_, lines_);
        else
            out.SetSpectrum(amplitude_.data(), phaseLines_, lines_);
        // The frame stays as it is until the next is handed over: the
        // output may scale it only when its time record is read.
        out.HandOverScaledTimeRecord(frameStore_, frame, timeScale_, static_cast<int>(timeRecord_.size()),
                                     timeRecord_.data());
        // Null envelopes (none kept yet) leave the reading without any.
        out.SetEnvelopes(minimum, maximum, lines_);
        // Peaks are interpolated for the window's shape; parabolic (5)
        // for a code outside the window list.
        out.TrackMarkers(*signal_, cell_.window >= 0 && cell_.window <= 4 ? unsigned(cell_.window) : 5u);
    });
    handedOver_ = start_;
    if (AfterReading())
        return;
    // The next frame starts O samples before this one's end (right behind
    // it without overlap). When it would not fit, its first O samples move
    // to the front: then this frame starts past N + O (the next start
    // passed 2N), beyond the store's first frame, so the next one is not
    // built over it.
    start_ += uint32_t(n_) - overlap_;
    if (start_ + uint32_t(n_) > frameLength_) {
        std::memmove(frame_, frame_ + start_, size_t(overlap_) * sizeof(double));
        start_ = 0;
    }
    position_ = overlap_;
}

const double* DataProcessorSpec::ScaledEnvelope(const std::vector<double>& powers,
                                                std::vector<double>& out) const
{
    if (timeSynchronous_ || powers.size() < size_t(lines_))
        return nullptr;
    out[0] = std::sqrt(powers[0]) * timeScale_;
    for (int k = 1; k < lines_; ++k)
        out[size_t(k)] = std::sqrt(powers[size_t(k)]) * amplitudeScale_;
    SubtractBackground(out.data());
    return out.data();
}

const double* DataProcessorSpec::Phase()
{
    phase_of_lines(phaseLines_, phase_.data(), lines_);
    return phase_.data();
}

WindowSettings cell_window(const CellSettings& cell, bool second)
{
    WindowSettings settings;
    settings.type = window_type_from_code(second ? cell.window2 : cell.window);
    settings.shift = second ? cell.window2Shift : cell.windowShift;
    settings.length = second ? cell.window2Length : cell.windowLength;
    return settings;
}

std::unique_ptr<AvgSpec> make_spectrum_averager(int kind, bool timeLimited, uint32_t n, int size)
{
    std::unique_ptr<AvgSpec> averager;
    if (timeLimited) {
        averager = std::make_unique<AvgSpecMinMaxAvg>();
        averager->SetAlways(true);
    } else {
        averager = CreateAvgSpec(kind == 1 || kind == 2 ? kind : 0);
    }
    averager->Init(n, size);
    return averager;
}

double spectrum_total(const double* amplitude, int lines, double energyFactor)
{
    double sum = 0.0;
    for (int k = 0; k < lines; ++k)
        sum += amplitude[k] * amplitude[k];
    return std::sqrt(sum / energyFactor);
}

void DataProcessorSpec::StoreResult(ProcessorOutput& out)
{
    const std::complex<double> value(Total(), 0.0);
    out.SetScalarValues(&value, 1);
}

double DataProcessorSpec::Total() const
{
    FormAmplitude();
    return spectrum_total(amplitude_.data(), lines_, energyFactor_);
}

} // namespace SignalAnalysis
