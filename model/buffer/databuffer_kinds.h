#pragma once
// The classes of the data-buffer family, one per kind of measured data:
// the members that hold the current record and the payload each stores in
// the data file. n is the record's value count (the header's valueCount).
//
//   class          payload bytes        payload
//   Static         8                    value
//   Aps, Smax      16                   amplitude, phase
//   Gaps           16                   gap1, gap2
//   PhaseShift     24                   its three values
//   Ultrasound     16                   value1, value2
//   Binary         1                    state
//   Time, ZoktNew  9n                   n values, n status bytes
//   Orbit          17n                  n x, n y, n status bytes
//   Ceps           8n                   n values
//   Octave         8n + 24              three leading values, n bands
//   Spec           16n (+8n, +8n)       values, values2 (, extraA, extraB)
//   Orda           176 (+88, +88)       11 amplitudes, 11 phases (, extras)
//   FOrbit         352                  four blocks of 11
//   Merol          79                   result
//   Sorvu          79 + 2244            result, Sorvu point block
//   Mca            56                   result record
//   Density        the histogram's stored size
//   Record, Image  0
//   Frf, Pas       24n                  n Re, n Im, n Coh (packet 0 of the nodes)
//
// Every concrete class finishes its data file in its own destructor (a
// deferred append needs the class's payload, which is gone by the time the
// base destructor runs).

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/helpers.h"
#include "core/base/units.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/densityhistogram.h"
#include "model/buffer/recorderlive.h"
#include "model/buffer/signaltransform.h"
#include "online/sorvupoint.h"

namespace k7700
{

// ----------------------------------------------------------- value classes

// One value per record (overall values, speed, DC, levels ...).
class DataBufferStatic : public DataBuffer
{
  public:
    bool IsTrend() const override { return true; }
    int32_t GetTrendRowCount() const override { return 1; }
    void AddToTrend() override;
    void RebuildTrend() override;
    DataBufferStatic();
    ~DataBufferStatic() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return 8; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void ResetExtra() override;
    void FillValueEntry(ValueEntry& entry, const DirectoryEntry& e) override;
    void FillValueEntry(ValueEntry& entry) override;
    bool IsValueType() const override { return true; }

    bool SetCondition(const ValueCondition* newCondition) override { return KeepCondition(newCondition); }
    bool TestCondition(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags) override;
    // The running range of the readings of a record: `readingsDone` counts
    // the readings of the record being built, this one included (the
    // buffer's header holds the record before until the reading is
    // committed). See update_range.
    void UpdateValueRange(double v, uint32_t readingsDone);

    double value;
    double minimum; // of the readings of the record
    double maximum;
};

// Amplitude and phase at one order.
class DataBufferAps : public DataBuffer
{
  public:
    bool IsTrend() const override { return true; }
    int32_t GetTrendRowCount() const override { return 4; }
    void AddToTrend() override;
    void RebuildTrend() override;
    DataBufferAps();
    ~DataBufferAps() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return 16; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void ResetExtra() override;
    void FillValueEntry(ValueEntry& entry, const DirectoryEntry& e) override;
    void FillValueEntry(ValueEntry& entry) override;
    bool IsValueType() const override { return true; }
    bool HasSpeedSeries() const override { return true; }
    bool SetCondition(const ValueCondition* newCondition) override { return KeepCondition(newCondition); }
    bool TestCondition(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags) override;
    // x = a cos p, y = a sin p (p in degrees); no value in, no value out.
    virtual void ToCartesian(double amplitudeIn, double phaseIn, double& x, double& y) const;

    // The running range of the single amplitudes of a record, as
    // UpdateValueRange.
    void UpdateApsRange(double v, uint32_t readingsDone);

    double amplitude;
    double phase; // degrees
    double minimum;
    double maximum;
};

// Complex Smax: Aps with the two Cartesian parts swapped.
class DataBufferSmax : public DataBufferAps
{
  public:
    DataBufferSmax() = default;
    ~DataBufferSmax() override;
    void ToCartesian(double amplitudeIn, double phaseIn, double& x, double& y) const override;
};

// Centre line: the two gaps of a DC probe pair.
class DataBufferGaps : public DataBuffer
{
  public:
    bool IsTrend() const override { return true; }
    int32_t GetTrendRowCount() const override { return 4; }
    void AddToTrend() override;
    void RebuildTrend() override;
    DataBufferGaps();
    ~DataBufferGaps() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return 16; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    // The centre line of the two gaps, with the mounting angles of the first
    // two sensor-type records of the current record.
    void OnRecordLoaded() override;
    void FillValueEntry(ValueEntry& entry, const DirectoryEntry& e) override;
    void FillValueEntry(ValueEntry& entry) override;
    bool IsValueType() const override { return true; }

    double gap1;
    double gap2;
    double centreX;
    double centreY;
    AnglePair angles; // of the last centre line; recomputed when they change

    // The centre line of two gaps with the mounting angles of the first two
    // sensor-type records of `s`; `pair` keeps the angles between calls so
    // the sines are recomputed only when they change. No value when the
    // angles are unset or too close, or a gap is no value.
    static void CentreLine(AnglePair& pair, const Sensors& s, double g1, double g2, double& x, double& y);
};

class DataBufferPhaseShift : public DataBuffer
{
  public:
    bool IsTrend() const override { return true; }
    int32_t GetTrendRowCount() const override { return 5; }
    void AddToTrend() override;
    void RebuildTrend() override;
    DataBufferPhaseShift();
    ~DataBufferPhaseShift() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return 24; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void ResetExtra() override;
    void FillValueEntry(ValueEntry& entry, const DirectoryEntry& e) override;
    void FillValueEntry(ValueEntry& entry) override;
    bool IsValueType() const override { return true; }

    double values[3]; // magnitude, phase (degrees), third value
};

// Ultrasound: two values, each measured by an inner overall-value buffer.
class DataBufferUltrasound : public DataBuffer
{
  public:
    bool IsTrend() const override { return true; }
    int32_t GetTrendRowCount() const override { return 2; }
    void AddToTrend() override;
    void RebuildTrend() override;
    DataBufferUltrasound();
    ~DataBufferUltrasound() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return 16; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void ResetExtra() override;
    void FillValueEntry(ValueEntry& entry, const DirectoryEntry& e) override;
    void FillValueEntry(ValueEntry& entry) override;
    bool IsValueType() const override { return true; }

    double value1;
    double value2;
    BufferPtr inner[2];
};

class DataBufferBinary : public DataBuffer
{
  public:
    DataBufferBinary();
    ~DataBufferBinary() override;

    bool IsBinary() const override { return true; }
    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return 1; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void ResetExtra() override { state = 0; }
    void FillValueEntry(ValueEntry& entry, const DirectoryEntry& e) override;
    void FillValueEntry(ValueEntry& entry) override;

    bool SetCondition(const ValueCondition* newCondition) override { return KeepCondition(newCondition); }
    bool TestCondition(bool ignoreIcpErrors, bool ignoreOverloads, uint32_t& flags) override;

    uint8_t state = 0;
};

// ----------------------------------------------------------- array classes

class DataBufferTime : public DataBuffer
{
  public:
    bool HasArray() const override { return true; }
    std::unique_ptr<Reference> MakeReference() override { return nullptr; }
    DataBufferTime();
    ~DataBufferTime() override;

    void Allocate(uint32_t n) override;
    int32_t PayloadSize(uint32_t n) override { return static_cast<int32_t>(9 * n); }
    uint64_t StoredValueBytes(uint32_t n) const override { return 9ull * n; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void OnRecordLoaded() override;
    const double* GetExtraData() override { return values.data(); }
    const double* GetExtraValue() override { return values.data(); }
    int32_t GetExtraValue2() override { return static_cast<int32_t>(currentHeader->valueCount); }
    bool HasValueCount() const override { return true; }
    int32_t GetValueCountOf() override { return static_cast<int32_t>(currentHeader->valueCount); }
    bool GetOrbitExtra1() const override { return true; }
    double GetOrbitExtra2() const override { return minimum; }
    double GetOrbitExtra3() const override { return maximum; }

    uint32_t capacity = 0;
    std::vector<double> values;
    std::vector<uint8_t> statusBytes;
    double minimum;
    double maximum;
};

// Zokt time signal; older records hold two half-sets that are interleaved.
class DataBufferZoktNew : public DataBufferTime
{
  public:
    DataBufferZoktNew() = default;
    ~DataBufferZoktNew() override;

    uint64_t StoredValueBytes(uint32_t n) const override { return 9ull * n; }
    bool ReadRecord(uint32_t index) override;

    std::vector<double> halfA;
    std::vector<double> halfB;
};

class DataBufferOrbit : public DataBuffer
{
  public:
    bool HasArray() const override { return true; }
    std::unique_ptr<Reference> MakeReference() override { return nullptr; }
    DataBufferOrbit();
    ~DataBufferOrbit() override;

    void Allocate(uint32_t n) override;
    int32_t PayloadSize(uint32_t n) override { return static_cast<int32_t>(17 * n); }
    uint64_t StoredValueBytes(uint32_t n) const override { return 17ull * n; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void OnRecordLoaded() override;
    const double* GetExtraData() override { return x.data(); }
    bool HasValueCount() const override { return true; }
    int32_t GetValueCountOf() override { return static_cast<int32_t>(currentHeader->valueCount); }
    bool GetOrbitExtra1() const override { return true; }
    double GetOrbitExtra2() const override { return minimum; }
    double GetOrbitExtra3() const override { return maximum; }

    uint32_t capacity = 0;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> xDerived; // orbit coordinates from the two probes
    std::vector<double> yDerived;
    std::vector<uint8_t> statusBytes;
    double minimum;
    double maximum;
};

class DataBufferCeps : public DataBuffer
{
  public:
    bool HasArray() const override { return true; }
    std::unique_ptr<Reference> MakeReference() override { return nullptr; }
    DataBufferCeps();
    ~DataBufferCeps() override;

    void Allocate(uint32_t n) override;
    int32_t PayloadSize(uint32_t n) override { return static_cast<int32_t>(8 * n); }
    uint64_t StoredValueBytes(uint32_t n) const override { return 8ull * n; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void OnRecordLoaded() override;
    const double* GetExtraData() override { return values.data(); }
    const double* GetExtraValue() override { return values.data(); }
    int32_t GetExtraValue2() override { return static_cast<int32_t>(currentHeader->valueCount); }
    bool HasValueCount() const override { return true; }
    int32_t GetValueCountOf() override { return static_cast<int32_t>(currentHeader->valueCount); }

    uint32_t capacity = 0;
    std::vector<double> values;
    double minimum;
    double maximum;
};

class DataBufferOctave : public DataBuffer
{
  public:
    bool HasArray() const override { return true; }
    std::unique_ptr<Reference> MakeReference() override { return nullptr; }
    DataBufferOctave();
    ~DataBufferOctave() override;

    void Allocate(uint32_t n) override;
    int32_t PayloadSize(uint32_t n) override { return static_cast<int32_t>(8 * n + 24); }
    uint64_t StoredValueBytes(uint32_t n) const override { return 8ull * n + 24; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    const double* GetExtraData() override { return bands; }
    const double* GetExtraValue() override { return bands; }
    int32_t GetExtraValue2() override { return static_cast<int32_t>(currentHeader->valueCount); }
    bool HasValueCount() const override { return true; }
    // Octave bands have no even abscissa step.
    double GetDeltaX() override { return 0.0; }
    // The view range and the display band.
    void CopyViewSettings(const DataBuffer* other) override;

    // The band the octave graph shows: its width and its index.
    struct DisplayBand {
        double width = 0.0;
        int32_t index = 0;
        // Where the octave graph's cursor stands, kept here so that it
        // survives a new graph and a change of band resolution: the centre
        // frequency of its band, and 0 a band, 1 the linear total, 2 the
        // weighted total.
        double cursorFrequency = 0.0;
        int32_t cursorKind = 0;
    };

    DisplayBand displayBand;
    uint32_t capacity = 0;
    std::vector<double> block; // three leading values, then the bands
    double* leading[3] = {nullptr, nullptr, nullptr};
    double* bands = nullptr;
};

class DataBufferSpec : public DataBuffer
{
  public:
    bool HasArray() const override { return true; }
    std::unique_ptr<Reference> MakeReference() override;
    DataBufferSpec();
    ~DataBufferSpec() override;

    void Allocate(uint32_t n) override;
    int32_t PayloadSize(uint32_t n) override;
    uint64_t StoredValueBytes(uint32_t n) const override { return 8ull * n; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void ResetExtra() override;
    const double* GetExtraData() override
    {
        FormDeferredValues();
        return values.data();
    }
    const double* GetExtraValue() override
    {
        FormDeferredValues();
        return values.data();
    }
    int32_t GetExtraValue2() override { return static_cast<int32_t>(currentHeader->valueCount); }
    bool HasValueCount() const override { return true; }
    int32_t GetValueCountOf() override { return static_cast<int32_t>(currentHeader->valueCount); }
    double GetResolution() override { return currentHeader->resolution; }
    // The view range and the spectrum graph's own view settings.
    void CopyViewSettings(const DataBuffer* other) override;

    // channelValues: values, values2, then each extra vector that is not
    // empty; spectrumA on the values (none for an order spectrum).
    void RebuildChannels();
    // The phases of the current reading (values2) as the transform lines
    // they come from (re, im pairs; null: all phases 0): kept as they are
    // and formed when first read (FormDeferredValues), so a reading that is
    // replaced before anyone reads it costs no phases. After Allocate.
    void SetPhaseLines(const double* transform, uint32_t n);
    // SetPhaseLines of lines in memory `owner` keeps alive and whose writer
    // leaves them as they are until it hands over its next spectrum: kept
    // with a share of `owner` instead of copied. After Allocate.
    void SetDeferredPhaseLines(const std::shared_ptr<const void>& owner, const double* transform, uint32_t n);
    // The time block of the current reading as n samples × scale, of
    // memory `owner` keeps alive and whose writer leaves those samples as
    // they are until it hands over its next block: scaled into timeBlock
    // when first read (FormDeferredValues), so a reading replaced before
    // anyone reads it costs no copy. A block written into timeBlock drops it.
    void SetDeferredTimeBlock(const std::shared_ptr<const void>& owner, const double* samples, double scale,
                              uint32_t n);
    void DropDeferredTimeBlock();
    // The amplitude (values) of the current reading as the power sums of a
    // linear average in memory `owner` keeps alive and whose writer leaves
    // them as they are until it hands over its next spectrum: values[0] =
    // √sums[0] × firstScale, values[k] = √sums[k] × scale, formed when
    // first read (FormDeferredValues), so a reading replaced before anyone
    // reads it costs no roots. After Allocate.
    void SetDeferredAmplitude(const std::shared_ptr<const void>& owner, const double* sums, double firstScale,
                              double scale, uint32_t n);
    void FormDeferredValues() override;

    uint32_t capacity = 0;
    uint32_t timeCapacity = 0;
    uint32_t count = 0;
    uint32_t fftSize = 0;
    std::vector<double> values;
    std::vector<double> extraA; // empty or count long
    std::vector<double> extraB;
    std::vector<double> values2;
    std::vector<double> timeBlock; // fftSize doubles
    std::array<uint8_t, 56> peakState{};
    std::array<uint8_t, 48> viewSettings{}; // kept by the spectrum graph
    // Of the current reading: total, 1x, 2x, 3x, harmonics 1 … n,
    // harmonics 2 … n and the rest (in memory only).
    std::array<double, 7> harmonics{};

  private:
    // Reads a record of the values and the second values alone on a walk
    // forward over the file: from what an earlier load read ahead, or in one
    // transfer with the records that follow it. False (nothing taken) when
    // the record goes the ordinary way.
    bool ReadSpectrumAhead(uint32_t index);

    std::vector<double> phaseLines_; // of the phases still to be formed
    uint32_t pendingPhases_ = 0;     // how many; 0: values2 is up to date
    // The lines the phases still to be formed are read from: phaseLines_,
    // or lines handed over with their owner (SetDeferredPhaseLines).
    const double* phaseSource_ = nullptr;
    std::shared_ptr<const void> phaseOwner_;
    // The time block still to be formed: its samples, their owner and scale.
    std::shared_ptr<const void> timeOwner_;
    const double* timeSamples_ = nullptr;
    double timeScale_ = 0.0;
    uint32_t pendingTime_ = 0; // how many; 0: timeBlock is up to date
    // The amplitude still to be formed: its sums, their owner and scales.
    std::shared_ptr<const void> amplitudeOwner_;
    const double* amplitudeSums_ = nullptr;
    double amplitudeScale0_ = 0.0;
    double amplitudeScale_ = 0.0;
    uint32_t pendingAmplitude_ = 0; // how many; 0: values is up to date
};

// Amplitudes and phases at 11 orders.
class DataBufferOrda : public DataBuffer
{
  public:
    bool HasArray() const override { return true; }
    int32_t GetTrendRowCount() const override { return 44; }
    void AddToTrend() override;
    void RebuildTrend() override;
    std::unique_ptr<Reference> MakeReference() override { return nullptr; }
    static constexpr uint32_t kOrders = 11;

    DataBufferOrda();
    ~DataBufferOrda() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t n) override;
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void OnRecordLoaded() override;
    void ResetExtra() override;
    const double* GetExtraData() override { return amplitudes; }
    bool HasValueCount() const override { return true; }

    void RebuildChannels();

    double amplitudes[kOrders];
    double phases[kOrders]; // degrees
    std::vector<double> extraA;
    std::vector<double> extraB;
    double scale = 1.0; // the largest order amplitude
};

// Filtered orbit: amplitudes and phases of two channels at 11 orders.
class DataBufferFOrbit : public DataBuffer
{
  public:
    bool HasArray() const override { return true; }
    int32_t GetTrendRowCount() const override { return 88; }
    void AddToTrend() override;
    void RebuildTrend() override;
    std::unique_ptr<Reference> MakeReference() override { return nullptr; }
    static constexpr uint32_t kOrders = 11;

    DataBufferFOrbit();
    ~DataBufferFOrbit() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return 32 * kOrders; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void OnRecordLoaded() override;
    void ResetExtra() override;
    const double* GetExtraData() override { return blocks[0]; }
    bool HasValueCount() const override { return true; }

    // Channel A amplitudes, A phases, B amplitudes, B phases.
    double blocks[4][kOrders];
    double scale = 1.0;
    // The points of the orbit drawn from the orders and its point cursor.
    ViewRange orbitWindow;
};

// What the frequency-response buffers take from the program's display
// settings: the phase range, a fallback detection type, and the four units a
// displayed ratio can be built from (the excitation unit, then response units
// 1 to 3).
struct FrespDisplaySettings : public FrfUnitSource {
    Unit GetFrfUnit(int index) const override { return index >= 0 && index < 4 ? units[index] : Unit(); }

    bool phase360 = false;
    int32_t fallbackDetection = 0;
    Unit units[4];
};

// Frequency response between an excitation (channel 0) and a response
// (channel 1). The record is held by the source nodes Re, Im and Coh of the
// buffer's signal network (packet 0); transform chains turn it into the
// units, detection and scale chosen for display. The network is read and
// written under the buffer's lock.
class DataBufferFresp : public DataBuffer
{
  public:
    bool HasArray() const override { return true; }
    std::unique_ptr<Reference> MakeReference() override { return nullptr; }
    bool IsFrequencyResponse() const override { return true; }
    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t n) override { return static_cast<int32_t>(24 * n); }
    uint64_t StoredValueBytes(uint32_t n) const override { return 24ull * n; }
    int32_t WritePayload(Stream& file) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    bool ReadRecord(uint32_t index) override;
    bool HasValueCount() const override { return true; }
    int32_t GetValueCountOf() override { return static_cast<int32_t>(currentHeader->valueCount); }
    void CopyViewSettings(const DataBuffer* other) override;

    void GetSignals(std::vector<Signal*>& out) override;
    void GetDisplaySignals(std::vector<Signal*>& out) override;
    void GetSignalViews(std::vector<const double*>& out) override;
    Signal* GetBorderSignal() override { return amplNode_; }

    Signal* GetTinSignal() { return &tin; }
    Signal* GetToutSignal() { return &tout; }
    Signal* GetAinSignal() { return &ain; }
    Signal* GetAoutSignal() { return aoutNode_; }
    const double* GetReValues(int32_t index) const { return re.GetData(index); }
    const double* GetImValues(int32_t index) const { return im.GetData(index); }
    const double* GetCohValues(int32_t index) const { return coh.GetData(index); }
    const double* GetAmplValues(int32_t index) const { return amplNode_->GetData(index); }
    const double* GetPhaseValues(int32_t index) const { return phaseNode_->GetData(index); }
    const double* GetTinValues(int32_t index) const { return tin.GetData(index); }
    const double* GetToutValues(int32_t index) const { return tout.GetData(index); }
    const double* GetAinValues(int32_t index) const { return ain.GetData(index); }
    // Null for a phase-assigned spectrum, which has no response spectrum.
    const double* GetAoutValues(int32_t index) const
    {
        return aoutValues_ ? aoutValues_->GetData(index) : nullptr;
    }
    Signal* GetReNode() { return &re; }
    Signal* GetReSignal() { return &re; }
    Signal* GetImNode() { return &im; }
    Signal* GetImSignal() { return &im; }
    Signal* GetAmplNode() { return amplNode_; }
    Signal* GetAmplSignal() { return amplNode_; }
    Signal* GetPhaseNode() { return phaseNode_; }
    Signal* GetPhaseSignal() { return phaseNode_; }
    Signal* GetCohNode() { return &coh; }
    Signal* GetCohSignal() { return &coh; }
    Signal* GetAinNode() { return &ain; }
    Signal* GetReView() { return reView_; }
    Signal* GetImView() { return imView_; }
    Signal* GetCohView() { return &coh; }
    Signal* GetAmplView() { return amplView_; }
    Signal* GetPhaseView() { return phaseView_; }
    Signal* GetTinView() { return &tin; }
    Signal* GetToutView() { return &tout; }
    Signal* GetAinView() { return ainView_; }
    Signal* GetAoutView() { return aoutView_; }
    // The amplitude display transform, prepared.
    TransformAmplDisplayUnit* GetAmplDisplay();

    // Both sensors exist, one an accelerometer (convertible to g) and the
    // other a force sensor, in either order.
    static bool IsImpactPair(const Sensor* a, const Sensor* b);
    bool HasImpactSensors() const;
    // Sizes the time signals to the FFT block of the response's line count
    // and the amplitude spectra to its value count.
    void PrepareTimeSignals();

    ViewRange viewState2;

    // Source nodes; the data processor writes them.
    Signal re{L"Re", std::make_shared<SignalCharacteristicsCommon>()};
    Signal im{L"Im", std::make_shared<SignalCharacteristicsCommon>()};
    Signal coh{L"Coh", std::make_shared<SignalCharacteristicsCommon>()};
    Signal tin{L"Tin", std::make_shared<SignalCharacteristicsTime>()};
    Signal tout{L"Tout", std::make_shared<SignalCharacteristicsTime>()};
    Signal ain{L"Ain", std::make_shared<SignalCharacteristicsAmpl>()};

  protected:
    DataBufferFresp();
    // The sensor of a channel, or null.
    const Sensor* SensorAt(size_t channel) const;
    // The item's detection type when set, else the fallback when not 0,
    // else RMS.
    int32_t DisplayDetection(const FrespDisplaySettings& settings) const;
    // "f" over the type record's lines and "t" over its samples in ms.
    void SetAbscissae();

    // Set by the class from its own network.
    Signal* amplNode_ = nullptr;
    Signal* phaseNode_ = nullptr;
    Signal* aoutNode_ = nullptr;
    Signal* aoutValues_ = nullptr;
    Signal* reView_ = nullptr;
    Signal* imView_ = nullptr;
    Signal* amplView_ = nullptr;
    Signal* phaseView_ = nullptr;
    Signal* ainView_ = nullptr;
    Signal* aoutView_ = nullptr;
    Signal* aoutSized_ = nullptr; // the node PrepareTimeSignals sizes as Aout
    TransformAmplDisplayUnit* amplDisplay_ = nullptr;
    TransformPhaseViewUnit* phaseViewTransform_ = nullptr;
};

// A frequency response function.
class DataBufferFrf : public DataBufferFresp
{
  public:
    DataBufferFrf();
    ~DataBufferFrf() override;
    void BuildSignals(bool leadSign) override;
    void ApplyDisplaySettings(const FrespDisplaySettings& settings) override;

    Signal aout{L"Aout", std::make_shared<SignalCharacteristicsAmpl>()};
    TransformAmplPhase amplPhase{&re, &im};
    TransformFrfViewUnit responseView{&amplPhase.output1};
    TransformAmplViewUnit excitationView{&ain};
    TransformAmplViewUnit responseSpectrumView{&aout};
    TransformPhaseViewUnit phaseView{&amplPhase.output2, &responseView};
    TransformAmplDisplayUnit amplDisplay{&responseView.output};
    TransformAmplDisplayUnit excitationDisplay{&excitationView.output};
    TransformAmplDisplayUnit responseSpectrumDisplay{&responseSpectrumView.output};
    TransformRealImag cartesian{&responseView.output, &phaseView.output};
};

// "Phase Assigned Spectrum": the response channel's spectrum carrying the
// phase against the excitation.
class DataBufferPas : public DataBufferFresp
{
  public:
    DataBufferPas();
    ~DataBufferPas() override;
    void BuildSignals(bool leadSign) override;
    void ApplyDisplaySettings(const FrespDisplaySettings& settings) override;

    TransformAmplPhase amplPhase{&re, &im};
    TransformAmplViewUnit responseView{&amplPhase.output1};
    TransformAmplViewUnit excitationView{&ain};
    TransformPhaseViewUnit phaseView{&amplPhase.output2, &responseView};
    TransformAmplDisplayUnit amplDisplay{&responseView.output};
    TransformAmplDisplayUnit excitationDisplay{&excitationView.output};
    TransformRealImag cartesian{&responseView.output, &phaseView.output};
};

// -------------------------------------------------------- compound classes

// The 79-byte result record of Merol and Sorvu; the double at byte 70 is no
// value by default.
class DataBufferMerolVal : public DataBuffer
{
  public:
    static constexpr uint32_t kResultSize = 79;
    void ResetResult();

    std::array<uint8_t, kResultSize> result{};

    // The vibration zone of the current record's overall velocity (1 … 4
    // for A … D, 0 none), the zone border it exceeds (0 in zone A) and the
    // packed machine class, kept in the record header's fields at 32, 36
    // and 40; a Sorvu point, which has no such evaluation, leaves them 0.
    // Under the buffer's lock.
    int32_t IsoZone() const { return static_cast<int32_t>(currentHeader->proc32); }
    float IsoBorder() const { return std::bit_cast<float>(currentHeader->proc36); }
    uint8_t IsoMachineClass() const { return currentHeader->proc40; }

  protected:
    DataBufferMerolVal();
    // Reads the result of a stored record (at most its 79 bytes).
    bool ReadResult(const DirectoryEntry& e);
};

class DataBufferMerol : public DataBufferMerolVal
{
  public:
    // The units of the result's values: the bearing value (value index 0)
    // is an acceleration, the machine value and the fault amplitudes are
    // velocities; the limits they are rated against are set in them.
    static constexpr Unit kAccelerationUnit{UNIT_G, kNoPrefix};
    static constexpr Unit kVelocityUnit{UNIT_M_S, 5};

    DataBufferMerol();
    ~DataBufferMerol() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return kResultSize; }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;
    void ResetExtra() override;
    const Unit* GetValueUnit(uint32_t index) override;
    void Resample(std::vector<double>& out, const std::vector<double>& in) override;
    // Before a measurement: the children take the cell's channel, the
    // velocity value and the spectrum its velocity low cut-off, the
    // acceleration value its acceleration one; the amplitude-and-phase child
    // gets a fresh live trend of the newest 32 of at most 64 records, emptied
    // by a record with a status word.
    void PrepareChildren();
    BufferPtr inner[4];
};

class DataBufferSorvu : public DataBufferMerolVal
{
  public:
    DataBufferSorvu();
    ~DataBufferSorvu() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override;
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    // The old form of a Sorvu point is the point block as it is stored.
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;

    SorvuValueSet point;
};

// Motor-current analysis: its 56-byte result record.
class DataBufferMca : public DataBuffer
{
  public:
    static constexpr uint32_t kResultSize = 56;

    DataBufferMca();
    ~DataBufferMca() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return kResultSize; }
    int32_t WritePayload(Stream& file) override;
    // Reads the result record, then plans the motor frequencies from the
    // record's supply frequency (the float at proc91) and speed.
    bool ReadRecord(uint32_t index) override;
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;

    // The motor's characteristic frequencies (Hz) from the supply (line)
    // frequency and the rotor speed (revolutions per second), with the pole
    // pairs and rotor bars of the cell's record. Then the plan is applied:
    // the children's channels, the main spectrum's frequency range and line
    // count (cleared), the markers of the main spectrum (set 0: fL and its
    // pole-pass sidebands) and of phase spectrum 1 (set 1: the rotor-bar
    // frequencies; set 2: 15 supply harmonics), the main spectrum's level
    // list 0 and view, and the display ranges.
    void SetMotorFrequencies(double supply, double speed);

    // The unit of a view index: 4 to 6 the three currents (A), 7 to 9 their
    // phase angles (degree); null otherwise. GetValueUnit answers the same.
    static const Unit* ViewUnit(int32_t viewIndex);
    const Unit* GetValueUnit(uint32_t index) override;
    // Zeroes the result record and clears all seven children.
    void ResetExtra() override;
    DataBuffer* GetMainSpectrum() const { return mainSpectrum.Get(); }
    DataBuffer* GetPhaseSpectrum(int index) const { return phaseSpectra[index].Get(); }
    DataBuffer* GetPhaseShift(int index) const { return phaseShifts[index].Get(); }
    // The first marker of the kind in a buffer's marker set; std::out_of_range
    // when the set was never filled or holds no marker of that kind.
    static Marker GetMarker(DataBuffer& buffer, int32_t set, int32_t kind);
    // The largest of 0 and the three result values (floats at 28, 32, 36).
    double GetLargestResult();
    // The text a graph shows for a marker: its own label for kind 0, else
    // the name of the frequency ("fL", "fL-fPP" ... "fRBPF+3*fL").
    static std::wstring MarkerLabel(const Marker& marker);

    BufferPtr mainSpectrum;    // spectrum of phase channel 1
    BufferPtr phaseSpectra[3]; // spectrum of phase channel k
    BufferPtr phaseShifts[3];  // between phase channels k and k + 1 (3: 3 and 1)
    struct DisplayRanges {
        double range1[2] = {0.0, 0.0}; // on the main spectrum
        double harmonicsUpper = 0.0;   // on phase spectrum 1
        double range3[2] = {0.0, 0.0}; // rotor-bar zone on phase spectrum 1
    };
    DisplayRanges ranges;

    // Supply frequencies above this are taken as invalid.
    static constexpr double kMaxSupplyFrequency = 90000.0;

    struct MotorPlan {
        double supply = 0.0;           // fL
        double speed = 0.0;            // n
        double synchronous = 0.0;      // ns = fL / pole pairs
        double slip = 0.0;             // fs = ns - n
        double polePass = 0.0;         // fPP = 2 * pole pairs * fs
        double resolution = 1.0;       // wanted resolution of the main spectrum
        double lowerSideband = 0.0;    // fL - fPP
        double upperSideband = 0.0;    // fL + fPP
        double rotorBarPass = 0.0;     // fRBPF = rotor bars * n
        double rotorBarSidebands[4]{}; // fRBPF - fL, - 3 fL, + fL, + 3 fL
        bool supplyInvalid = false;
        bool noSpeed = false;
        bool noSlip = false;
    };

    std::array<uint8_t, kResultSize> result{};
    MotorPlan plan;
};

// Density: the distribution of the inner measurement's values over a
// record; the payload is the histogram's block.
class DataBufferDensity : public DataBuffer
{
  public:
    bool HasArray() const override { return true; }
    bool IsDensity() const override { return true; }
    DataBufferDensity();
    ~DataBufferDensity() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return static_cast<int32_t>(histogram.StoredSize()); }
    int32_t WritePayload(Stream& file) override;
    bool ReadRecord(uint32_t index) override;
    void ResetExtra() override { histogram.Clear(); }
    bool HasValueCount() const override { return true; }
    bool DescribeHeader() const override { return true; }
    // The histogram's stored size, and the histogram written to a stream.
    int32_t GetDensityInfo() override;
    void SetDensityInfo(Stream& stream) override;
    // The room of a histogram of the cell's bands: 800 per band plus 24.
    int32_t ForwardQuery(const SizeQuery& object) override;
    // Interval, bands, seconds done and total, then one line per band of
    // the negative values, the zero count, one line per positive band.
    void Describe(std::ostream& out) override;
    // The old form of a density record is the histogram's stored block.
    void ToOldBuffer(DataBufferOld& old) override;
    void FromOldBuffer(const DataBufferOld& old) override;

    // Replaces the inner buffer by one of the cell's inner type, empties
    // the histogram and takes the cell's classes (base and classes per
    // base); the engine calls it before measuring.
    void PrepareInner();

    DensityHistogram histogram;
    BufferPtr inner;
};

class ProjectRecorder;

// Recorder cell: the records are the recorder's own files; no payload.
class DataBufferRecord : public DataBuffer
{
  public:
    DataBufferRecord();
    ~DataBufferRecord() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return 0; }
    int32_t WritePayload(Stream&) override { return 0; }
    bool ReadRecord(uint32_t) override { return true; }
    bool SupportsTrend() const override { return false; }
    void ResetExtra() override;
    void ResetRecorderState();

    // The channels being recorded, by their live records: the signal (AC)
    // channels, the other (DC) channels and the tacho, the trigger entry.
    // A recorded row holds 2 values per signal channel (its minimum and
    // maximum), 1 per other channel and 1 for the tacho.
    int32_t GetSignalChannelCount() const;
    int32_t GetOtherChannelCount() const;
    bool HasTriggerChannel() const;

    int32_t counters[2] = {0, 0};
    uint8_t flag = 0;

    // The recorder the recorder module set (not owned); null: the record
    // processor makes its own.
    ProjectRecorder* recorder = nullptr;
    // What the recording side measures while it records.
    RecorderLive live;
    // Clears the live values.
    void ResetLive();
};

// Pictures: the files are copied into the record's image folder; no payload.
class DataBufferImage : public DataBuffer
{
  public:
    DataBufferImage();
    ~DataBufferImage() override;

    void Allocate(uint32_t) override {}
    int32_t PayloadSize(uint32_t) override { return 0; }
    int32_t WritePayload(Stream&) override { return 0; }
    bool ReadRecord(uint32_t index) override;
    void ResetExtra() override { images.clear(); }
    bool StoreRecordFiles() override;

    std::vector<std::wstring> images;
};

} // namespace k7700
