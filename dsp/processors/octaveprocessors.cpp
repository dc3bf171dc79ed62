/*
 * Turns the band levels of a shared octave filter bank into octave spectra and sound levels.
 * Prepare sizes the buffers from the bank, which comes from SetOctaveBank or Connect.
 * ProcessSample uses its calls only as a clock: once the gate is open it copies the bank's levels
 * into work_, smooths them there and hands each finished set to Evaluate, which averages, scales
 * and publishes it.
 */
#include "dsp/processors/octaveprocessors.h"

#include "dsp/processors/signalinputs.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

OctaveBankSettings octave_bank_settings(const CellSettings& cell)
{
    // The bands are levels of the measurement's unit: a velocity from an
    // accelerometer takes the integrated signal. A differentiating
    // conversion has no stage in the signal flow.
    return {std::max(cell.octaves, 1) - 1, cell.octaveBands, cell.octaveRate,
            std::clamp(cell.conversionOrder, 0, 2)};
}

bool OctaveBankProcessor::Connect(int channel)
{
    if (hub_ == nullptr)
        return bank_ != nullptr;
    bank_ = hub_->GetOctaveBank(channel, octave_bank_settings(cell_));
    // Prepare has to run again here because the array lengths depend on the band count of the bank
    // just received.
    return bank_ != nullptr && Prepare();
}

bool OctaveBankProcessor::PrepareBank(bool weighted, bool bandsAveraged)
{
    // With hub inputs the bank comes at Connect, when the pass's block is
    // known; until then the processor takes nothing.
    if (!bank_ && hub_ != nullptr) {
        gate_.Init(cell_.freeRunning, 0, 0);
        return true;
    }
    if (!bank_ || bank_->BandCount() <= 0)
        return false;
    const int bands = bank_->BandCount();
    work_.assign(static_cast<size_t>(bands), 0.0);
    // Updates of the bank per smoothed set: the averaging length in samples
    // of the lowest octave.
    const int lowest = std::max(bank_->GetLowestOctaveLength(), 1);
    // The division drops the remainder: an averaging length of 1000 over a lowest octave of 256
    // samples gives 3 updates, and a length below 256 still gives 1.
    smoothing_.Init(bands, static_cast<uint32_t>(std::max(1, cell_.averagingLength / lowest)),
                    TimeAverager::Linear, false);
    result_.Init(bandsAveraged ? bands : 1, static_cast<uint32_t>(std::max(cell_.averages, 1)),
                 cell_.specAveraging, true);
    weights_.clear();
    // Any other weighting leaves weights_ empty, which Evaluate takes as unweighted.
    if (weighted && cell_.weighting >= 1 && cell_.weighting <= 4) {
        weights_.resize(static_cast<size_t>(bands));
        OctaveBandWeights(cell_.weighting, bank_->SampleRate(), bank_->BandsPerOctave(), weights_.data(),
                          bands);
    }
    gate_.Init(cell_.freeRunning, 0, 0);
    return true;
}

void OctaveBankProcessor::Restart()
{
    gate_.Reset();
    smoothing_.Reset();
    result_.Reset();
}

unsigned OctaveBankProcessor::GetSamplesCollected() const
{
    return bank_ ? static_cast<unsigned>(bank_->BufferLength()) * smoothing_.Count() : 0u;
}

void OctaveBankProcessor::ProcessSample(double, uint8_t mark)
{
    if (ended_ || done_ || stopped_ || !bank_)
        return;
    if (!gate_.IsTriggered()) {
        // The call that opens the gate takes no levels; stopped_ puts the first bank read off to a
        // later cycle.
        if (gate_.Step(mark))
            stopped_ = true;
        return;
    }
    // One bank update per engine cycle.
    stopped_ = true;
    if (!bank_->Ready())
        return;
    bank_->GetLevels(work_.data(), static_cast<int>(work_.size()));
    // The averager writes its running energy mean back into work_, so Evaluate finds the smoothed
    // set there, not the latest levels.
    smoothing_.AddEnergy(work_.data());
    if (!smoothing_.IsComplete())
        return;
    Evaluate();
    smoothing_.Reset();
}

// ------------------------------------------------------------ octave

bool DataProcessorOctave::Prepare()
{
    // Weighted bands only over the full audio range.
    if (!PrepareBank(cell_.octaveRange == 0, true))
        return false;
    bands_.assign(work_.size(), 0.0);
    return true;
}

void DataProcessorOctave::Evaluate()
{
    const int n = static_cast<int>(work_.size());
    result_.AddEnergy(work_.data());
    // Scaling follows the averaging and touches only work_, which the next GetLevels overwrites.
    // The sign is dropped because a level is a magnitude.
    const double scale = std::fabs(cell_.scale);
    for (double& v : work_)
        v *= scale;
    const double* weights = weights_.empty() ? nullptr : weights_.data();
    OverallLevels(work_.data(), weights, n, &linearTotal_, &weightedTotal_);
    overall_ = std::max(linearTotal_, weightedTotal_);
    for (int i = 0; i < n; ++i)
        bands_[static_cast<size_t>(i)] =
            weights ? work_[static_cast<size_t>(i)] * weights[i] : work_[static_cast<size_t>(i)];
    header_.averagesDone = static_cast<int32_t>(result_.Count());
    PublishReading(result_.IsComplete(), [&](ProcessorOutput& out) {
        out.SetBands(bands_.data(), n, linearTotal_, weightedTotal_, overall_);
    });
    AfterReading();
}

// ------------------------------------------------------- sound level

bool DataProcessorSoundLevel::Prepare()
{
    // The result averager must hold a single value here: Evaluate passes it the address of one
    // double, so a band-wide averager would run past it.
    return PrepareBank(true, false);
}

void DataProcessorSoundLevel::Evaluate()
{
    double linear = 0.0;
    double weighted = 0.0;
    const double* weights = weights_.empty() ? nullptr : weights_.data();
    // The bands are totalled first and only the total is averaged, while the octave spectrum
    // averages band by band before it totals.
    OverallLevels(work_.data(), weights, static_cast<int>(work_.size()), &linear, &weighted);
    const double raw = std::fabs(cell_.scale) * (weights ? weighted : linear);
    double level = raw;
    result_.AddEnergy(&level);
    level_ = level;
    header_.averagesDone = static_cast<int32_t>(result_.Count());
    PublishReading(result_.IsComplete(), [&](ProcessorOutput& out) { out.SetValue(level, raw); });
    AfterReading();
}

} // namespace SignalAnalysis
