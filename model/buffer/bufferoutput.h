#pragma once
// A data buffer as the place a data processor writes its readings: the
// spectrum, time record or value of a reading goes into the buffer's
// current-record members under the buffer's lock, and a handed-over
// reading becomes the buffer's new current record (CommitRecord), which the
// buffer appends to its data file or keeps for the next save.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dsp/processors/orbitprocessor.h"
#include "dsp/processors/processoroutput.h"
#include "model/buffer/databuffer.h"
#include "platform/sys/wintime.h"

namespace k7700
{

class DataBufferOrda;

class BufferOutput : public SignalAnalysis::ProcessorOutput, public SignalAnalysis::OrbitRecordSink
{
  public:
    using Clock = std::function<sys::FILETIME()>;

    // The buffer's current record is pointed back at its own members. The
    // clock stamps each reading that brings no time of its own (the system
    // time when none is given).
    explicit BufferOutput(DataBuffer& buffer, Clock clock = nullptr);
    // Replaces the clock; set before the readings come.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    void Lock() override { buffer_.Lock(); }
    void Unlock() override { buffer_.Unlock(); }
    void SetAbscissa(int lines, double lineSpacing, double x0) override;
    void SetSpectrum(const double* amplitude, const double* transform, int lines) override;
    void HandOverSpectrum(const std::shared_ptr<const void>& owner, const double* amplitude,
                          const double* transform, int lines) override;
    void SetHarmonics(const double* values) override;
    // Of a spectrum buffer: the minimum envelope into extraA, the maximum
    // into extraB; an envelope not given leaves its vector empty, so a
    // reading keeps no envelope of the one before it.
    void SetEnvelopes(const double* minimum, const double* maximum, int lines) override;
    // Each marker of the buffer's marker sets moves to the strongest peak
    // within its half-width (its value) of its position; a marker without a
    // peak there stays. Then the pairs of each set are mirrored.
    void HandOverPowerSums(const std::shared_ptr<const void>& owner, const double* sums, double firstScale,
                           double scale, const double* transform, int lines, double* scratch) override;
    void TrackMarkers(const SignalAnalysis::Signal& spectrum, unsigned mode) override;
    bool TracksMarkers() const override;
    void SetTimeRecord(const double* samples, const uint8_t* marks, int n) override;
    // A spectrum buffer scales the samples straight into its time block.
    void SetScaledTimeRecord(const double* samples, double scale, int n, double* scratch) override;
    // A spectrum buffer keeps the samples and scales them into its time
    // block when the block is read (DataBufferSpec::SetDeferredTimeBlock).
    void HandOverScaledTimeRecord(const std::shared_ptr<const void>& owner, const double* samples,
                                  double scale, int n, double* scratch) override;
    // Of an orbit buffer: both probes, the two components and the marks.
    void SetOrbit(const double* probe1, const double* probe2, const double* first, const double* second,
                  const uint8_t* marks, int n, double minimum, double maximum) override;
    void SetValue(double value, double raw) override;
    // Of a centre-line buffer: gap 1, gap 2 and the two position components;
    // of an amp+phase (or complex Smax) buffer: amplitude, phase and the
    // range of the single readings; of an ultrasound buffer: its two values;
    // of an orders buffer: the amplitudes and phases of its cell's orders
    // (and their ranges); of a filtered orbit: both probes' amplitudes and
    // phases.
    void SetRecordValues(const double* values, int n) override;
    // Of a density buffer: counted into its histogram.
    void CountDensityValue(double value, bool first) override;
    // Of a density buffer: its reading as its own text ("interval: " … and
    // the class table, CR LF line ends) into "density<id>.csv" of the log
    // folder, which it replaces whole. A failure is logged.
    void WriteDensityLog() override;
    // The folder of the density log; empty (the default) means the folder
    // of the configuration files, beside the settings file.
    void SetDensityLogFolder(const std::wstring& folder) { densityLogFolder_ = folder; }
    void SetBands(const double* bands, int n, double linearTotal, double weightedTotal,
                  double overall) override;
    // Of a frequency-response buffer: the real and imaginary parts and the
    // coherence into its source nodes (magnitude and phase follow from its
    // network), the two time blocks and the two auto spectra.
    void SetFrequencyResponse(const SignalAnalysis::FrequencyResponseArrays& arrays) override;
    // Of a Merol, Sorvu or motor-current buffer: its result record (at most
    // the record's size).
    void SetResultRecord(const uint8_t* bytes, int n) override;
    // Into the buffer's complexValues.
    void SetScalarValues(const std::complex<double>* values, int n) override;
    // Before a measurement: the complexValues of the buffer become `count`
    // zeros (its processor's scalar values), so that what is set up per
    // value (the online cell's change thresholds) covers every value from
    // the first reading on; the processor writes them with every complete
    // reading. A count of 0 keeps the list.
    void SizeScalarValues(unsigned count);
    // A buffer sized for scalar values takes them with every complete
    // reading.
    bool TakesScalarValues() override;
    // Of a Sorvu buffer: the point's values, evaluated in the buffer's copy
    // (percentages, semaphores, the classes not measured aligned to those
    // that were).
    void SetSorvuValues(const SorvuValueSet& values) override;
    // The buffer's progress count (whole seconds of a long record).
    void SetProgress(int seconds) override;
    // The record header gets the module's trigger type (0: free run) and
    // the reading's trigger offset, the index of the trigger in the record
    // (negative for a delay), from which the graphs count their abscissa.
    void StoreReading(const SignalAnalysis::ReadingHeader& header, bool complete, bool forced) override;
    // The buffer's gates: its alarm source's value condition (TestAlarm),
    // the speed range of its measurement definition and its treshold
    // buffer (TestStatusSource). ICP errors and overloads of the tested
    // records do not count as faults.
    bool TestCondition(uint32_t& status) override;
    bool RejectsSpeed(double speed) override;
    bool TestTreshold() override;
    // The buffer's current record was stored with that status and speed.
    bool HoldsReading(uint32_t status, double speed) override;
    // The buffer's current record is complete (DataBuffer::IsReadingComplete).
    bool RecordComplete() override { return buffer_.IsReadingComplete(); }
    // The window of the buffer's measurement record now (cell_window_of);
    // false for the second window of a record without one.
    bool CurrentWindow(bool second, SignalAnalysis::CellWindow& window) override;
    // The trigger type of the module whose processor writes here, as the
    // cell settings give it.
    void SetTriggerType(int type) { triggerType_ = type; }
    // The readings' phases are counted against the rotation ("angles
    // counting" when the measurement was set up): bit 0 of the records'
    // proc103.
    void SetAgainstRotation(bool against) { againstRotation_ = against; }

    DataBuffer& Buffer() { return buffer_; }
    // Readings handed over, and of them those the buffer could not append
    // to its open data file (they stay in memory, marked modified).
    uint32_t Readings() const { return readings_; }
    uint32_t FailedCommits() const { return failed_; }

  private:
    void SetOrders(DataBufferOrda& orda, const double* values, int n);

    DataBuffer& buffer_;
    Clock clock_;
    double lineSpacing_ = 0.0;
    uint32_t valueCount_ = 0;
    int triggerType_ = 0;
    bool againstRotation_ = false;
    uint32_t readings_ = 0;
    uint32_t failed_ = 0;
    uint32_t readingsInRecord_ = 0; // handed over since the last complete one
    sys::FILETIME firstTime_{};
    std::wstring densityLogFolder_;
};

} // namespace k7700
