#pragma once
// The base of every data processor: the life cycle of a reading (start,
// samples, poll, finish, store), the trigger gate, the reading counts and
// the record header; and the table that chooses a processor for a
// measurement's data type. A processor is prepared once (windows, plans,
// averagers and arrays sized) and then takes samples without allocating or
// locking; it locks its output only to publish a reading.

#include "dsp/processors/processoroutput.h"
#include "dsp/triggerdelay.h"

#include <cstdint>
#include <memory>

namespace SignalAnalysis
{

// The settings of a measurement cell that the processors read, filled by
// the layer that owns the cell records.
struct CellSettings {
    int dataType = 0;
    int innerType = 0;            // of MinMax cells (35)
    bool speedControlled = false; // Wideband, Time, Orbit
    bool fullSpectrum = false;    // Spec, OrderSpectrum
    bool zoom = false;            // Spec; counts only without fullSpectrum
    double sampleRate = 0.0;      // samples per second of the processor's input
    int lines = 0;                // spectrum lines (the transform is sized by them)
    int valueCount = 0;           // values of one record
    double lineSpacing = 0.0;     // Hz
    double x0 = 0.0;              // first abscissa
    int averages = 1;
    int specAveraging = 0; // 0 linear, 1 peak hold, 2 exponential, 3 time-synchronous
    int statAveraging = 0; // 0 linear, 1 maximum, 2 minimum, 3 median
    bool floatingAverage = false;
    int window = 0;          // window code of the measurement settings
    int overlap = 0;         // percent
    int triggerPosition = 0; // percent of the frame; positive keeps samples before the trigger
    bool freeRunning = true; // no trigger to wait for
    bool triggerPerFrame = false;
    int detectType = 0; // 0 RMS … 7 scaled P-P
    int dcMode = 0;     // 0 none, 1 remove the mean, 2 the mean itself
    int interval = 0;   // periods of a wideband block (0: 4096 samples)
    int readings = 0;   // wanted readings; 1 counts as 0
    double scale = 1.0; // of the first AC channel
    double offset = 0.0;
    double defaultSpeed = 0.0;
    double lowestSpeed = 1.0; // Hz: the lowest speed of the signal flow's speed settings
};

// Status bits of a reading.
inline constexpr uint32_t kStatusNoTrigger = 0x80;
inline constexpr uint32_t kStatusDisabled = 0x8000;
inline constexpr uint32_t kStatusInitial = 0x40000;
inline constexpr uint32_t kStatusInterrupted = 0x80000;

class DataProcessor
{
  public:
    explicit DataProcessor(const CellSettings& cell) : cell_(cell) {}
    virtual ~DataProcessor() = default;
    DataProcessor(const DataProcessor&) = delete;
    DataProcessor& operator=(const DataProcessor&) = delete;

    // Keeps the output and prepares the processor; false when the cell's
    // settings cannot be processed (the processor then takes nothing).
    bool Init(ProcessorOutput* output);

    // A new reading; clears the flags and the counts.
    void StartReading();
    // One output sample of the signal flow with its trigger mark.
    virtual void ProcessSample(double x, uint8_t mark) = 0;
    // A block of samples (marks may be null: no trigger marks).
    virtual void ProcessBlock(const double* x, const uint8_t* marks, int n);
    // Once per engine cycle: lets the processor take the next value.
    virtual void Poll() { stopped_ = false; }
    // Ends the measurement: done, partial data forgotten.
    void Stop();
    // Ends a reading still waiting for its trigger.
    void Interrupt();
    // false: the reading ends with status 0x8000.
    void Enable(bool enable);

    virtual bool IsDone() const { return done_; }
    virtual bool IsStaticResult() const { return false; }
    virtual unsigned GetScalarCount() const { return 0; }
    virtual unsigned GetSamplesCollected() const { return 0; }

    const ReadingHeader& Header() const { return header_; }
    const CellSettings& Cell() const { return cell_; }
    int ReadingsTaken() const { return readingsTaken_; }

  protected:
    virtual bool Prepare() = 0;
    virtual void Restart() = 0;

    // Ends the reading with the status bits and stores what it holds.
    void FinishReading(uint32_t status);
    // Called with the output locked: hands the header over and counts the
    // reading when it is complete.
    void StoreReading(bool complete, bool forced);
    bool Accepting() const { return !ended_ && !stopped_; }
    // Publishes a reading: `write` fills the output under its lock, then
    // the reading is stored (forced: every frame or value is shown).
    template <class Write> void PublishReading(bool complete, Write&& write)
    {
        if (output_) {
            output_->Lock();
            write(*output_);
            StoreReading(complete, true);
            output_->Unlock();
        } else {
            StoreReading(complete, true);
        }
    }
    // After a published reading: a finished reading restarts (true);
    // otherwise a trigger per frame closes the gate again.
    bool AfterReading()
    {
        if (done_) {
            Restart();
            return true;
        }
        if (cell_.triggerPerFrame)
            gate_.Reset();
        return false;
    }
    // Samples of one revolution at the lowest speed: how long a processor
    // waits for a trigger mark before it ends the reading with 0x80.
    uint32_t TriggerTimeout() const;

    CellSettings cell_;
    ProcessorOutput* output_ = nullptr;
    ReadingHeader header_;
    TriggerDelay gate_;
    bool stopped_ = false;
    bool done_ = true;
    bool ended_ = false;

  private:
    uint32_t readingsWanted_ = 0;
    int readingsTaken_ = 0;
};

// Makes the processor of the cell's data type (MinMax cells: of their inner
// type); null for a type without a processor.
std::unique_ptr<DataProcessor> CreateProcessor(const CellSettings& cell);

} // namespace SignalAnalysis
