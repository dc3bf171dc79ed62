#pragma once
// What a data processor writes and where. The processors compute in the
// signal-analysis layer; the measured-data buffers they fill live in a
// higher layer, which implements ProcessorOutput over its buffer (the
// buffer's lock, its arrays, its value list and the stored record). Every
// write between Lock and Unlock belongs to one reading.

#include <complex>
#include <cstdint>
#include <memory>

#include "platform/sys/wintime.h"

namespace k7700
{
struct SorvuValueSet;
} // namespace k7700

namespace SignalAnalysis
{

class Signal;

// The count of a spectrum reading's harmonic values.
inline constexpr int kHarmonicValues = 7;

// Phases in degrees, (−180°, 180°], of `lines` complex lines (re, im
// pairs). The lines come from the forward transforms, which already follow
// the "angles counting" convention, so no sign is changed here.
void phase_of_lines(const double* transform, double* phase, int lines);

// The reading's record header as the processors fill it.
struct ReadingHeader {
    // The time of the reading (local time); zero: the output stamps the
    // reading with its own clock when it is stored.
    sys::FILETIME time{};
    int32_t triggerOffset = 0; // samples: the window start offset
    double x0 = 0.0;           // first abscissa of a spectrum
    double speed = 0.0;
    uint32_t status = 0x40000;
    int32_t averagesDone = 0;
    int32_t valueCount = 0;
    int32_t elapsedSeconds = 0; // of a time-limited reading
    // The DC values of the first two AC channels' probes at the reading's
    // start (their gaps), in the cell's unit; 0 for a channel without one,
    // FLT_MAX when the module had no value.
    float dcValues[2] = {0.0f, 0.0f};
    // The module's value (CellSettings::modulValue); the motor-current
    // readings carry their supply frequency (Hz) here instead. The stored
    // record keeps it in its field at 91.
    float modulValue = 0.0f;
    // Readings classified into vibration zones (`iso` set): the zone (1 … 4
    // for A … D, 0 none), the border the value exceeds (0 in zone A) and
    // the packed machine class. The stored record keeps them in its fields
    // at 32, 36 and 40.
    bool iso = false;
    int32_t isoZone = 0;
    float isoBorder = 0.0f;
    uint8_t machineClass = 0;
};

// The arrays of a frequency-response reading: `lines` values each of the
// response (real and imaginary part, magnitude, phase in degrees), the
// coherence and the RMS spectra of both channels; `samples` of the last
// time block of each channel.
struct FrequencyResponseArrays {
    const double* re = nullptr;
    const double* im = nullptr;
    const double* coherence = nullptr;
    const double* magnitude = nullptr;
    const double* phase = nullptr;
    const double* spectrumX = nullptr;
    const double* spectrumY = nullptr;
    int lines = 0;
    const double* timeX = nullptr;
    const double* timeY = nullptr;
    int samples = 0;
};

// A cell's spectral window as its settings give it now: the window code
// (0 hanning, 1 rectangular, 2 transient, 3 exponential, 4 flat top) and, of
// the transient and exponential windows, the shift (ms from the trigger
// point) and the length (ms); both 0 for the other windows.
struct CellWindow {
    int code = 0;
    float shift = 0.0f;
    float length = 0.0f;
    bool operator==(const CellWindow&) const = default;
};

class ProcessorOutput
{
  public:
    virtual ~ProcessorOutput() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The spectrum's abscissa: lines, line spacing, first line frequency.
    virtual void SetAbscissa(int lines, double lineSpacing, double x0) = 0;
    // Amplitude of `lines` lines and the transform they came from (re, im
    // pairs of the same lines). The phase is formed from the transform when
    // it is read (phase_of_lines), not for every frame.
    virtual void SetSpectrum(const double* amplitude, const double* transform, int lines) = 0;
    // SetSpectrum with the transform lines in memory that `owner` keeps
    // alive: an output may keep a share of `owner` and read the lines only
    // when the phases are read, instead of copying them. The caller leaves
    // those lines as they are until it hands this output its next spectrum
    // (it forms the next ones elsewhere in `owner`'s memory).
    virtual void HandOverSpectrum(const std::shared_ptr<const void>& /*owner*/, const double* amplitude,
                                  const double* transform, int lines)
    {
        SetSpectrum(amplitude, transform, lines);
    }
    // HandOverSpectrum of a linear average's amplitude given as the sums of
    // its powers: amplitude[0] = √sums[0] × firstScale and amplitude[k] =
    // √sums[k] × scale (roots_of_sums). The sums, like the transform lines,
    // stay as they are in `owner`'s memory until the next spectrum is
    // handed over, so an output may form the amplitude only when it is
    // read. This one forms it at once into `scratch` (lines doubles).
    virtual void HandOverPowerSums(const std::shared_ptr<const void>& owner, const double* sums,
                                   double firstScale, double scale, const double* transform, int lines,
                                   double* scratch);
    // The minimum and maximum envelopes of the averaged lines, scaled like
    // the amplitude; null for an envelope the averaging kind does not keep
    // (yet). Outputs that show no envelopes need not take them.
    virtual void SetEnvelopes(const double* /*minimum*/, const double* /*maximum*/, int /*lines*/) {}
    // After a spectrum was set: the markers that follow spectral peaks move
    // to the strongest peak of their band in `spectrum` (interpolated by
    // `mode`, the window type). Outputs without markers need not take it.
    virtual void TrackMarkers(const Signal& /*spectrum*/, unsigned /*mode*/) {}
    // Whether TrackMarkers reads the spectrum now (there are markers).
    virtual bool TracksMarkers() const { return false; }
    // The seven harmonic values of a spectrum reading: total, 1×, 2×, 3×,
    // harmonics 1 … n, harmonics 2 … n and the rest. Outputs without them
    // need not take them.
    virtual void SetHarmonics(const double* /*values*/) {}
    // A time record of n samples with their trigger marks (marks may be null).
    virtual void SetTimeRecord(const double* samples, const uint8_t* marks, int n) = 0;
    // A time record without marks given as n samples × scale. scratch is
    // the caller's array of n elements, for outputs that take the record
    // only as SetTimeRecord does; an output may instead scale the samples
    // straight into its own copy.
    virtual void SetScaledTimeRecord(const double* samples, double scale, int n, double* scratch);
    // SetScaledTimeRecord of samples in memory that `owner` keeps alive: an
    // output may keep a share of `owner` and scale the samples only when the
    // record is read. The caller leaves those n samples as they are until
    // it hands this output its next time record (it builds the next frames
    // elsewhere in `owner`'s memory, or in memory of another owner).
    virtual void HandOverScaledTimeRecord(const std::shared_ptr<const void>& /*owner*/, const double* samples,
                                          double scale, int n, double* scratch)
    {
        SetScaledTimeRecord(samples, scale, n, scratch);
    }
    // to[i] = samples[i] × scale for n samples, in vectors.
    static void ScaleSamples(const double* samples, double scale, int n, double* to);
    // The current scalar value of a static-result reading and the value
    // before averaging (for the buffer's minimum and maximum).
    virtual void SetValue(double value, double raw) = 0;
    // The values of a record that holds several (amplitude, phase, minimum
    // and maximum of an amp+phase reading); outputs that show only the
    // scalar value need not take them.
    virtual void SetRecordValues(const double* /*values*/, int /*n*/) {}
    // One more value for the distribution of a density reading; `first`
    // starts the reading's counts from zero. Outputs of other kinds need not
    // take it.
    virtual void CountDensityValue(double /*value*/, bool /*first*/) {}
    // A density reading has completed and the density log is on: the
    // output writes the reading as text into its log file. Outputs of other
    // kinds need not take it.
    virtual void WriteDensityLog() {}
    // A frequency-response reading; outputs of other kinds need not take
    // it.
    virtual void SetFrequencyResponse(const FrequencyResponseArrays& /*arrays*/) {}
    // The band levels of an octave reading with their linear and weighted
    // totals and the overall value; outputs without bands need not take
    // them.
    virtual void SetBands(const double* /*bands*/, int /*n*/, double /*linearTotal*/,
                          double /*weightedTotal*/, double /*overall*/)
    {
    }
    // The packed result record of a processor whose reading is one record
    // of fields (the Merol and motor-current results), n bytes; outputs of
    // other kinds need not take it.
    virtual void SetResultRecord(const uint8_t* /*bytes*/, int /*n*/) {}
    // The scalar values of the reading (complex pairs; a real value has
    // imaginary part 0), n of them, for the output's value list, which the
    // online monitoring reads. Outputs without one need not take them.
    virtual void SetScalarValues(const std::complex<double>* /*values*/, int /*n*/) {}
    // Whether the output keeps scalar values of its readings (an online
    // cell reads them): a processor then gives them with every complete
    // reading (DataProcessor::StoreResult).
    virtual bool TakesScalarValues() { return false; }
    // The point values of a Sorvu reading, raw (the output evaluates its
    // own copy); outputs of other kinds need not take them.
    virtual void SetSorvuValues(const k7700::SorvuValueSet& /*values*/) {}
    // The progress of a long record: whole seconds collected (with the
    // output locked). Outputs that show no progress need not take it.
    virtual void SetProgress(int /*seconds*/) {}
    // The reading is handed over: complete when its averages are done,
    // forced when it is published before that.
    virtual void StoreReading(const ReadingHeader& header, bool complete, bool forced) = 0;

    // The gates of the cell that the output's buffer knows, asked at a
    // reading's begin and end. Outputs of cells without them pass every
    // reading.
    //
    // The value of the cell's condition cell holds the reading back (true);
    // the test's status bits (not available, condition not met, control
    // cell error) are added to `status`.
    virtual bool TestCondition(uint32_t& status)
    {
        (void)status;
        return false;
    }
    // The cell's speed condition rejects the speed (Hz): it lies outside the
    // range of the cell's measurement definition.
    virtual bool RejectsSpeed(double speed)
    {
        (void)speed;
        return false;
    }
    // The reading of the cell's treshold cell holds this one back (it carries
    // condition bits or a fault). StoreReading adds those bits itself; this
    // only answers whether it will.
    virtual bool TestTreshold() { return false; }
    // The window of the cell as its settings hold it now (the second one,
    // of the second channel, when `second`), asked with the output locked:
    // a window changed during a measurement is taken at the next frame.
    // False when the output knows no settings (the processor keeps the
    // window it was prepared with).
    virtual bool CurrentWindow(bool second, CellWindow& window)
    {
        (void)second;
        (void)window;
        return false;
    }
    // The output's current record is a stored reading with this status and
    // speed: ending an empty reading the same way again stores nothing new.
    virtual bool HoldsReading(uint32_t status, double speed)
    {
        (void)status;
        (void)speed;
        return false;
    }
    // The output's current record is complete (or there is none): a reading
    // that has handed nothing over since can be dropped without losing one.
    // Outputs that keep no record answer false, so their readings always
    // run to their end.
    virtual bool RecordComplete() { return false; }
};

} // namespace SignalAnalysis
