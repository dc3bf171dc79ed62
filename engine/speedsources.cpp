/*
 * Turns device values, samples, pulses and spectra into speeds that the processors can read at any
 * time. The value-based sources go through Store and Invalidate and keep one number with a valid
 * flag; the signal-based ones keep two equally long arrays, speeds and marks, and empty arrays
 * mean no speed. Setup has to run before the first block, because it sets the scaling or the
 * period estimator that OnValue, OnSamples and OnSpeeds work with. A spectrum source gets its peak
 * finder from SetSpectrum instead and stores its speed in OnSpectrum.
 */
#include "engine/speedsources.h"

#include <algorithm>
#include <cfloat>
#include <stdexcept>

#include "core/base/recordheader.h"
#include "core/base/unitconv.h"
#include "core/log/logger.h"
#include "dsp/abscissaforpeak.h"
#include "dsp/coeffiles.h"

namespace SignalAnalysis
{

namespace
{

// The sensors and channels of a module are four of each.
int32_t checked_channel(int32_t moduleChannel, const char* what)
{
    // Evaluated as the argument of the listener base's constructor, so a bad channel throws before
    // the source exists and Setup can index the header with the channel unchecked.
    if (moduleChannel < 0 || moduleChannel >= 4)
        throw std::invalid_argument(std::string("Error while initializing ") + what +
                                    ": channel = " + std::to_string(moduleChannel));
    return moduleChannel;
}

// Glitch ratio and glitch limit of the period estimator.
constexpr int kGlitchRatio = 8;
constexpr int kGlitchLimit = 10;

} // namespace

// ------------------------------------------------------------ value based

void ValueBasedSpeedSource::GetSpeeds(bool /*withMarks*/, double* speeds, uint8_t* marks, unsigned n,
                                      bool* valid)
{
    double value;
    bool isValid;
    {
        // Value and flag are copied together so that they belong to the same update; the arrays
        // are filled after the lock is released.
        std::lock_guard guard(lock_);
        value = value_;
        isValid = valid_;
    }
    std::fill(speeds, speeds + n, value);
    std::fill(marks, marks + n, uint8_t{0});
    if (valid)
        *valid = isValid;
}

double ValueBasedSpeedSource::GetSpeed(unsigned /*index*/)
{
    std::lock_guard guard(lock_);
    return value_;
}

bool ValueBasedSpeedSource::HasSpeed()
{
    std::lock_guard guard(lock_);
    return valid_;
}

void ValueBasedSpeedSource::Store(double v)
{
    std::lock_guard guard(lock_);
    valid_ = true;
    // A speed below the minimum becomes 0 but stays valid, so standstill differs from "no speed":
    // with a minimum of 0.5, 0.3 is stored as 0 and 0.5 is kept.
    value_ = v < minimum_ ? 0.0 : v;
}

void ValueBasedSpeedSource::Invalidate()
{
    std::lock_guard guard(lock_);
    valid_ = false;
    value_ = 0.0;
}

// Acts from the next Store on; the value already held is not checked again.
void ValueBasedSpeedSource::SetMinimum(double minimum)
{
    std::lock_guard guard(lock_);
    minimum_ = minimum;
}

// --------------------------------------------------------------------- DC

DcSpeedSource::DcSpeedSource(int32_t moduleChannel, double minimumSpeed)
    : DcSignalListener(checked_channel(moduleChannel, "DcToSpeed")), minimumSpeed_(minimumSpeed)
{
}

void DcSpeedSource::Setup(const k7700::RecordHeader& header)
{
    const k7700::SensorType& type = header.sensorTypes[channel];
    const k7700::Unit hertz(k7700::UNIT_HZ, k7700::kNoPrefix);
    double factor = 1.0;
    if (!k7700::unit_factor(&type.unit, &hertz, factor)) {
        MainLog.LogFormat(0, L"Error while initializing DcToSpeed: no speed unit (UnitId = %d)",
                          type.unit.id);
        factor = 1.0;
    }
    offset_ = type.offset;
    // A sensitivity of 0 would make every speed infinite: such a channel
    // passes its value unscaled.
    scale_ = type.sensitivity != 0.0f ? factor / type.sensitivity : factor;
    SetMinimum(minimumSpeed_);
}

void DcSpeedSource::OnValue(double value)
{
    // The offset is in the channel's own unit and so comes off before scaling: with offset 0.5,
    // sensitivity 0.25 and factor 1 the scale is 4, and a value of 2.5 gives 8 Hz.
    Store((value - offset_) * scale_);
}

// ----------------------------------------------------------- signal based

void SignalSpeedSource::GetSpeeds(bool withMarks, double* speeds, uint8_t* marks, unsigned n, bool* valid)
{
    std::lock_guard guard(lock_);
    const unsigned m = static_cast<unsigned>(speeds_.size());
    if (valid)
        *valid = m > 0;
    if (m == 0) {
        std::fill(speeds, speeds + n, 0.0);
        std::fill(marks, marks + n, uint8_t{0});
        return;
    }
    // The block held may differ in length from the one asked for. Extra samples are left out, and
    // a shortfall repeats the last one: speeds 10, 11 with n = 4 give 10, 11, 11, 11.
    const unsigned k = std::min(m, n);
    std::copy(speeds_.begin(), speeds_.begin() + k, speeds);
    std::fill(speeds + k, speeds + n, speeds_[k - 1]);
    if (withMarks) {
        std::copy(marks_.begin(), marks_.begin() + k, marks);
        std::fill(marks + k, marks + n, marks_[k - 1]);
    } else {
        std::fill(marks, marks + n, uint8_t{0});
    }
}

double SignalSpeedSource::GetSpeed(unsigned index)
{
    std::lock_guard guard(lock_);
    return index < speeds_.size() ? speeds_[index] : 0.0;
}

bool SignalSpeedSource::HasSpeed()
{
    std::lock_guard guard(lock_);
    return !speeds_.empty();
}

void SignalSpeedSource::OnError()
{
    // Both arrays go together, so HasSpeed turns false and GetSpeeds delivers zeros until the next
    // block is stored.
    std::lock_guard guard(lock_);
    speeds_.clear();
    marks_.clear();
}

void SignalSpeedSource::Replace(const double* speeds, const uint8_t* marks, unsigned n)
{
    std::lock_guard guard(lock_);
    speeds_.assign(speeds, speeds + n);
    marks_.assign(marks, marks + n);
}

// --------------------------------------------------------------------- AC

AcSignalSpeedSource::AcSignalSpeedSource(int32_t moduleChannel, double minimumSpeed)
    : AcSignalListener(checked_channel(moduleChannel, "AcSignalSpeedSource")), minimumSpeed_(minimumSpeed)
{
}

void AcSignalSpeedSource::Setup(const k7700::RecordHeader& header)
{
    const double fs = header.sampleRate;
    // The low-pass keeps harmonics and noise from adding crossings; where
    // it cannot be made the block is used as it is.
    auto filter = std::make_unique<IirFilter>();
    filter_ = filter->InitLowPass(false, fs, 1000.0) ? std::move(filter) : nullptr;
    const double sensitivity = header.sensors[channel].GetSensitivity();
    // The lowest hysteresis level, in sample units: a sensitivity of 0.5 gives 2. It keeps a weak
    // signal from pulling the level down to its noise.
    minLevel_ = sensitivity > 0.0 ? 1.0 / sensitivity : 0.0;
    // Lies above 0.9 times any finite block maximum, so the first block after Setup sets the level
    // from the signal.
    level_ = DBL_MAX;
    trigger_.InitHysteresis(0.0, 0.0);
    estimator_.Init(fs, 1.0, 1.0, minimumSpeed_, kGlitchRatio, kGlitchLimit);
}

void AcSignalSpeedSource::OnSamples(const double* values, uint32_t count)
{
    const double* x = values;
    if (filter_) {
        if (scratch_.size() < count)
            scratch_.resize(count);
        filter_->Filter(values, scratch_.data(), static_cast<int>(count));
        x = scratch_.data();
    }
    if (count == 0)
        return;
    const double top = *std::max_element(x, x + count);
    // The hysteresis follows the amplitude: only a change beyond the band
    // 0.1 … 0.9 of the block maximum moves it.
    if (level_ > 0.9 * top || level_ < 0.1 * top) {
        // With a maximum of 10 and a smaller minLevel_ the level becomes 5. A later maximum of 6
        // keeps it, since 5 lies between 0.6 and 5.4; a maximum of 5 moves it to 2.5.
        level_ = std::max(0.5 * top, minLevel_);
        trigger_.SetHysteresis(level_);
    }
    // Held over the whole loop because the arrays are rewritten in place; a reader would otherwise
    // see samples of two blocks mixed.
    std::lock_guard guard(lock_);
    speeds_.resize(count);
    marks_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        bool passed = false;
        estimator_.Tick(trigger_.Update(x[i]), passed);
        marks_[i] = passed ? 1 : 0;
        speeds_[i] = estimator_.Speed();
    }
}

// ------------------------------------------------------------------ tacho

void TachoPulseListener::Setup(const k7700::RecordHeader& header)
{
    // Passes the pulses per revolution where the AC source passes 1.0, as that one counts each
    // pulse as a full revolution.
    estimator_.Init(header.sampleRate, ppr_, 1.0, minimumSpeed_, kGlitchRatio, kGlitchLimit);
}

void TachoPulseListener::OnSpeeds(const double* /*speeds*/, const uint8_t* pulses, uint32_t count)
{
    // These arrays need no lock: readers only see the copy that the target takes under its own
    // lock in Replace. The speeds delivered by the device are ignored and worked out anew from the
    // pulses.
    speeds_.resize(count);
    marks_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        bool passed = false;
        estimator_.Tick(pulses[i] != 0, passed);
        marks_[i] = passed ? 1 : 0;
        speeds_[i] = estimator_.Speed();
    }
    target_->OnSpeeds(speeds_.data(), marks_.data(), count);
}

// --------------------------------------------------------------- interval

void SpeedIntervalSpeedSource::GetInterval(double& low, double& high)
{
    const double s = Speed();
    if (s == 0.0) {
        low = high = 0.0;
        return;
    }
    // The band lies wholly below the scaled speed: a line speed of 50 with coef 0.5 gives s = 25,
    // and a tolerance of 10 % the band 22.5 to 25.
    low = s - s * tolerance_ / 100.0;
    high = s;
}

double SpeedIntervalSpeedSource::GetFallbackSpeed()
{
    const double s = Speed();
    // Half a percent below the scaled speed, so 50 gives 49.75; a line speed of 0 gives 0.
    return std::max(s - 0.005 * s, 0.0);
}

// --------------------------------------------------------------- spectrum

SpectrumSpeedSource::SpectrumSpeedSource(DataProcessorSpec& processor,
                                         std::shared_ptr<SpeedInterval> interval, double minPeak)
    : processor_(processor), interval_(std::move(interval)), minPeak_(minPeak)
{
    processor_.AddSpectrumListener(this);
    processor_.AddStoredListener([this](const ReadingHeader& header) { OnReadingEnd(header); });
    // A processor prepared already hands its lines over now.
    if (processor_.Lines() > 0)
        SetSpectrum(processor_.Amplitude(), processor_.Lines());
}

// Builds a new finder for the line array, with the abscissa and window mode of the processor's
// present cell. Until this has run, OnSpectrum returns without storing anything.
void SpectrumSpeedSource::SetSpectrum(const double* amplitude, int lines)
{
    const CellSettings& cell = processor_.Cell();
    auto abscissa = std::make_shared<AbscissaForPeakByParams>(cell.x0, cell.lineSpacing);
    const auto mode = static_cast<unsigned>(window_type_from_code(cell.window));
    finder_ = std::make_unique<PeakFinder>(amplitude, lines, std::move(abscissa), mode);
}

void SpectrumSpeedSource::OnSpectrum()
{
    if (!finder_)
        return;
    // Noted so that OnReadingEnd can tell whether the reading that ends has already supplied a
    // spectrum.
    lastReading_ = processor_.RecordCounter();
    hasSpectrum_ = true;
    double low = 0.0;
    double high = 0.0;
    interval_->GetInterval(low, high);
    double f = finder_->PeakInBand(low, high, minPeak_);
    // 0 stands for no peak found. A fixed band falls back to 0 as well, which Store still marks as
    // valid.
    if (f == 0.0)
        f = interval_->GetFallbackSpeed();
    Store(f);
}

void SpectrumSpeedSource::OnReadingEnd(const ReadingHeader& header)
{
    // The warning and error bits of the four channels.
    constexpr uint32_t kTolerated = 0x1 | 0x2 | 0x10 | 0x2000000 | 0x4 | 0x8 | 0x20 | 0x4000000;
    // If the last spectrum came at counter 7, a reading ending at 7 keeps its speed whatever its
    // status. One ending at 8 without a spectrum loses it when a bit outside the mask is set, such
    // as 0x40; with tolerated bits alone the older speed stays.
    if (hasSpectrum_ && processor_.RecordCounter() == lastReading_)
        return;
    if ((header.status & ~kTolerated) != 0)
        Invalidate();
}

} // namespace SignalAnalysis
