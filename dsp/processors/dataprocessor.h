#pragma once
// The base of every data processor: the life cycle of a reading (start,
// samples, poll, finish, store), the trigger gate, the reading counts and
// the record header; and the table that chooses a processor for a
// measurement's data type. A processor is prepared once (windows, plans,
// averagers and arrays sized) and then takes samples without allocating or
// locking; it locks its output only to publish a reading (and a frame
// processor to look up its cell's window before a frame).

#include "core/base/isozones.h"
#include "dsp/filternode.h"
#include "dsp/processors/machinegroups.h"
#include "dsp/processors/processoroutput.h"
#include "dsp/processors/speedsource.h"
#include "dsp/triggerdelay.h"
#include "online/cellcmdlistener.h"
#include "platform/sys/cstring.h"

#include <atomic>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class Logger;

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
    // The lowest rate the cell can still be measured with when its module
    // cannot run at `sampleRate` (0: any rate; -1: none but its own).
    int minSampleRate = -1;
    int lines = 0;            // spectrum lines (the transform is sized by them)
    int valueCount = 0;       // values of one record
    double lineSpacing = 0.0; // Hz
    double x0 = 0.0;          // first abscissa
    int averages = 1;
    int specAveraging = 0; // 0 linear, 1 peak hold, 2 exponential, 3 time-synchronous
    int statAveraging = 0; // 0 linear, 1 maximum, 2 minimum, 3 median
    // The instrument's "floating avg": statistical averages are moving
    // averages over the last readings.
    bool floatingAverage = false;
    // A velocity overall value of 10 Hz to 1000 Hz under the instrument's
    // standard "iso filtering order" (0): its filters are the "iso" ones.
    bool isoFiltering = false;
    int window = 0; // window code of the measurement settings
    // Of a transient or exponential window: where it starts (ms from the
    // frame's trigger point) and its open or decay time (ms); 0 for the
    // other windows.
    float windowShift = 0.0f;
    float windowLength = 0.0f;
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
    // Integration (positive) or differentiation (negative) order of the
    // first AC channel's unit conversion; zoom spectra apply it per line.
    int conversionOrder = 0;
    // A full order spectrum whose two probes convert with different orders:
    // each probe's order master integrates its signal by this order into the
    // unit of the probe with the lower order; `conversionOrder` then converts
    // the lines from that unit into the cell's (0 when the probes agree).
    int probeIntegration[2] = {0, 0};
    double zoomCentre = 0.0; // Hz: the zoom centre as the cell gives it (snapped, inside the range)
    // Zoom spectra: the rate whose band is mixed down to 0 Hz (the cell's
    // sample rate, which covers the zoom band's end); `sampleRate` is then
    // the rate of the mixed-down pairs. 0 for other cells.
    double zoomSourceRate = 0.0;
    int revolutions = 1; // of a speed-controlled reading; clamped into the instrument's limits
    // The second AC channel of a full spectrum: its scale, its window code
    // and the two sensors' position angles (degrees; NaN when undefined).
    double scale2 = 1.0;
    int window2 = 0;
    float window2Shift = 0.0f; // ms, as windowShift
    float window2Length = 0.0f;
    double angleA = std::numeric_limits<double>::quiet_NaN();
    double angleB = std::numeric_limits<double>::quiet_NaN();
    int timeRecordLength = 0;    // samples; 0: the transform length of the cell's lines
    double recordDuration = 0.0; // seconds of one record (frame) of the cell
    // The module's trigger type: 0 free run, 1 external, 2 tacho, 3
    // amplitude, 4 manual, 5 manual sequential.
    int triggerType = 0;
    // Octave, sound-level and equivalent-level cells: the octave bank's
    // bands per octave, octaves and sampling rate, the octave range code
    // (only range 0 weights an octave spectrum), the frequency weighting (0
    // none, 1 A, 2 B, 3 C, 4 D) and how many samples of the bank's lowest
    // octave one smoothed set of bands spans (8 for an octave spectrum, 64 a
    // second for the levels).
    int octaveBands = 1;
    int octaves = 11;
    int octaveRate = 65536;
    int octaveRange = 0;
    int weighting = 0;
    int averagingLength = 0;
    // Frequency-response cells: the result kind (0 H1, 1 H2, 2 their
    // geometric mean, 3 the phase-referenced response spectrum) and the
    // instrument's "minimal coherence" (lines below it are zeroed).
    int frespResult = 0;
    double minimalCoherence = 0.0;
    // The offset of the second DC channel of a centre-line cell (the first
    // is `offset`, the scales `scale` and `scale2`).
    double offset2 = 0.0;
    // The module's local DC channels of DC (the first) and centre-line cells.
    int dcChannels[2] = {0, 1};
    // Time, orbit and filtered-orbit cells of displacement probes: the
    // module's local DC channel that gives the gap of the first and of the
    // second AC channel's probe (-1: none), and its scaling into the cell's
    // unit. Each reading's header takes the gaps at its start.
    struct DcGap {
        int channel = -1;
        double scale = 1.0;
        double offset = 0.0;
        bool operator==(const DcGap&) const = default;
    };
    DcGap dcGaps[2];
    // Density cells: seconds of one density reading.
    double densitySeconds = 0.0;
    // Aps, PhaseShift, order-time and order-analyzer cells whose order
    // setting asks for rotation orders.
    bool usesOrders = false;
    // The level a reading must reach (in the cell's unit; the largest
    // double: none): a spectrum then carries its total, and a reading whose
    // total stays below the level is marked with kStatusBelowTreshold.
    double tresholdLevel = std::numeric_limits<double>::max();
    // The instrument's "minimal sensor angles difference (sinus)".
    double minSensorAngleSine = 0.5;
    double defaultSpeed = 0.0;
    // The module's value that every reading's header carries
    // (ReadingHeader::modulValue).
    float modulValue = 0.0f;
    // The factor the measurement's speeds are scaled by: a reading's speed
    // is the speed found times this factor (a shaft geared to the one the
    // speed is measured on).
    double speedFactor = 1.0;
    double lowestSpeed = 1.0; // Hz: the lowest speed of the signal flow's speed settings
    // The module triggers on the amplitude (trigger type 3) and keeps a
    // background: the spectrum before the first trigger is taken off every
    // spectrum of the measurement.
    bool background = false;
    // Order analysis: the highest frequency the resampled blocks cover (Hz)
    // and a typed-in shaft speed (Hz; 0 = follow the tacho pulses).
    double fmax = 0.0;
    double userSpeed = 0.0;
    // Hz: the cell's lowest frequency (0: none).
    double lowFrequency = 0.0;
    // Zokt cells: the Zokt rate (Hz; 0 for other cells). Demodulated
    // spectra: the envelope frequency range (Hz; 0: none).
    double zoktRate = 0.0;
    double envelopeRange = 0.0;
    // The instrument's number of the first AC channel (from 0) and the
    // buffer's measurement count: they name the processor in log lines.
    int channel = 0;
    // The instrument's number of the second AC channel of a two-probe cell
    // (filtered orbit, full order spectrum, phase shift); -1 without one.
    int channel2 = -1;
    // Orders and filtered-orbit cells: the half order and the orders 1 … count.
    bool halfOrder = false;
    int ordersCount = 10;
    int measurementCount = 0;
    // The shaft order an amp+phase cell measures, and whether its phase is
    // wanted even when the order is not a whole number.
    double order = 1.0;
    bool orderPhase = false;
    // The instrument's "phase stability coef": below it a vector-averaged
    // phase is shown as no value.
    double phaseStability = 0.0;
    // The reading's duration in 100-ns units (Density and MinMax cells);
    // 0: the reading ends after its averages.
    int64_t timeLimit = 0;
    // Merol cells: the multipliers of the machine (velocity) and of the
    // bearing (acceleration) limit curves.
    double machineLimitMultiplier = 1.0;
    double bearingLimitMultiplier = 1.0;
    // Merol cells: the low cut-offs (Hz) of the velocity masters (overall
    // value and spectrum) and of the acceleration overall master.
    double velocityLowFrequency = 10.0;
    double accelerationLowFrequency = 500.0;
    // Merol cells: `scale` and `conversionOrder` take the channel's sensor
    // into the velocity of the velocity masters (mm/s); these take it into
    // the acceleration of the bearing value (g). A sensor that gives no
    // acceleration without differentiation (a velocity probe) leaves the
    // cell without an acceleration master (`accelerationMeasured` false).
    double accelerationScale = 1.0;
    int accelerationConversionOrder = 0;
    bool accelerationMeasured = true;
    // Motor-current cells: three phase currents, else one (a cell without
    // the flag has three).
    bool threePhases = true;
    // Overall values of a measuring place with a machine class: the zone
    // borders of the class in the cell's unit and detection, and the packed
    // class, which every reading carries with its zone. Without `isoZones`
    // the readings are not classified.
    bool isoZones = false;
    k7700::IsoZoneBorders isoBorders{};
    uint8_t machineClass = 0;
    // VFD bearing spectra: half the width of the moving median over the
    // lines (Hz), the instrument's "bear median mask half size [Hz]".
    double bearingMedianHalfSize = 500.0;
    // The buffer's progress (seconds collected of a long record) is
    // reported: the record is at least the instrument's "minimal meas count
    // down graph" long.
    bool reportProgress = false;
    // The order analysis follows the module's speed check (pulses made at
    // the speed it finds) instead of the tacho pulses.
    bool speedCheck = false;

    bool operator==(const CellSettings&) const = default;
};

// Two cells define the same measurement: every setting equal, undefined
// sensor angles counting as equal.
bool same_measurement(const CellSettings& a, const CellSettings& b);

// The cell's first (or, with `second`, its second channel's) window, and
// the same window replaced.
CellWindow window_of(const CellSettings& cell, bool second = false);
void set_window(CellSettings& cell, const CellWindow& window, bool second = false);

// The data type whose processor a cell gets: MinMax cells (35) take their
// inner type's.
int effective_data_type(const CellSettings& cell);
// The data type whose signal a cell measures: that of the processor, or of
// the inner processor that a density cell (34) runs.
int measured_data_type(const CellSettings& cell);

// The signal a processor of the cell asks its channel's filter bank for
// (channel 0; the module sets its own): the cell's band at its rate,
// integrated by the unit conversion's order, or for Zokt cells the input
// rate reduced by the Zokt factor; demodulated cells ask for the envelope.
// `inputRate` is the rate of the module's samples. A zoom spectrum asks for
// its band mixed down around the zoom centre (a centred request, served as
// a pair of real and imaginary part at the zoom rate).
FilterRequest input_request(const CellSettings& cell, int inputRate);
// The cell is a zoom spectrum (a Spec cell with the zoom flag and without
// the full-spectrum flag).
bool is_zoom_spectrum(const CellSettings& cell);
// The rate of the module's samples the cell's input is made from: the zoom
// band's source rate for zoom spectra, else the cell's own rate.
double hub_input_rate(const CellSettings& cell);

// What Init found: the buffer's error code (0 ok, 2 measurement settings,
// 5 sensor angles, 6 trigger settings; the channel and sensor checks with
// codes 3 and 4 belong to the layer that knows the instrument) and the texts
// to show.
struct InitReport {
    int errorCode = 0;
    std::vector<CString> errors;
    std::vector<CString> warnings;
};
inline constexpr int kInitErrorMeasSettings = 2;
inline constexpr int kInitErrorChannelsSettings = 3;
inline constexpr int kInitErrorSensorAngles = 5;
inline constexpr int kInitErrorTriggerSettings = 6;

// The checks of Init that the cell's settings decide; each appends its
// texts and answers whether it passed. The sensor angles of two-channel
// cells (orbits, centre line, Smax, filtered orbit and full spectra) must be
// defined and differ by an angle whose sine reaches the instrument's
// minimum; averaged time and orbit cells and time-synchronous spectra need
// a trigger; speed and order cells cannot run on an external trigger.
bool CheckSensorAngles(const CellSettings& cell, std::vector<CString>& errors);
// The overlap percent of a cell's frames: none with time-synchronous
// averaging, nor with an amplitude or a manual trigger (types above 2),
// where every frame waits for a trigger of its own; else the cell's
// setting (0 to 100).
int frame_overlap(const CellSettings& cell);
// The scalar value of a spectrum (its overall value): √(Σ line² ÷ the
// window's energy factor) when the stored value is not greater than 0,
// else the stored value.
double spectrum_overall(const double* lines, int count, double energyFactor, double stored = 0.0);
// (a·cos φ, a·sin φ) of an amplitude and a phase in degrees; (0, 0) when
// either is no value.
std::complex<double> scalar_phasor(double amplitude, double phaseDegrees);
bool CheckTrigger(const CellSettings& cell, std::vector<CString>& errors);

// Status bits of a reading.
inline constexpr uint32_t kStatusNoTrigger = 0x80;
// The error and the warning bit of the channels at index 0 … 3.
inline constexpr uint32_t kChannelErrorBits[4] = {0x4, 0x8, 0x20, 0x4000000};
inline constexpr uint32_t kChannelWarningBits[4] = {0x1, 0x2, 0x10, 0x2000000};

// The module's local channels a processor reads, in the order of its cell's
// lists: a channel's index in its list picks its bits in the status word
// (kChannelErrorBits, kChannelWarningBits). -1 stands for a channel the
// module does not have.
struct ChannelLists {
    static constexpr int kMost = 4;
    int8_t ac[kMost] = {-1, -1, -1, -1};
    int8_t dc[kMost] = {-1, -1, -1, -1};
    int acCount = 0;
    int dcCount = 0;

    // Appends a channel to the AC (or the DC) list; a list keeps at most
    // four, as the status word has bits for four.
    void Add(bool isDc, int channel);
};

class DataProcessor;
class DataProcessorDependent;
class SpectralWindow;
struct WindowSettings;
class SignalInputs;
struct ChannelFlags;

// The module a processor runs on, as a processor that computes from other
// processors' readings sees it: the processor of a cell on the same module,
// the one already running for an equal cell or a new one (with an output
// of its own that no page shows). Null when the cell cannot be measured;
// the reasons go to `errors`.
class ProcessorProvider
{
  public:
    virtual DataProcessor* GetOrCreateProcessor(const CellSettings& cell, std::vector<CString>& errors) = 0;
    // The same for a master that must start its readings together with
    // `related` (a master the requester took before): the module then
    // starts neither before both wait for a start. Without a module that
    // joins starts, the processor alone.
    virtual DataProcessor* GetOrCreateRelatedProcessor(const CellSettings& cell, DataProcessor* related,
                                                       std::vector<CString>& errors)
    {
        (void)related;
        return GetOrCreateProcessor(cell, errors);
    }
    // The buffer the module's processor writes: the page's buffer of a
    // measured cell, or the hidden buffer of one made for a dependent. Null
    // when the processor writes none (or is not the module's).
    virtual k7700::DataBuffer* BufferOf(const DataProcessor& processor)
    {
        (void)processor;
        return nullptr;
    }

  protected:
    ~ProcessorProvider() = default;
};

inline constexpr uint32_t kStatusDisabled = 0x8000;
// The processor was enabled again while its reading held partial data.
inline constexpr uint32_t kStatusPartial = 0x10000;
inline constexpr uint32_t kStatusBelowTreshold = 0x20000;
inline constexpr uint32_t kStatusInitial = 0x40000;
inline constexpr uint32_t kStatusInterrupted = 0x80000;
// The cell's speed condition rejected the reading's speed.
inline constexpr uint32_t kStatusSpeedRejected = 0x200000;

class DataProcessor : public IOnlineCellCmdListener
{
  public:
    explicit DataProcessor(const CellSettings& cell) : cell_(cell) {}
    // Tells the dependents that read this processor that it is gone.
    ~DataProcessor() override;
    DataProcessor(const DataProcessor&) = delete;
    DataProcessor& operator=(const DataProcessor&) = delete;

    // The monitoring system's buttons, forwarded by the online cell of the
    // output's buffer (on a server thread): the one-reading button is
    // logged into the online log; a processor keeps no button of its own.
    void OnOneReadingButton() override;
    void OnAllReadingsButton(uint32_t mask, uint64_t stop) override;
    uint32_t OnAllReadingsButtonTimeout() override;
    // The detail log of the online cell, or null; set before the servers
    // run, kept until the cell goes.
    void SetOnlineLog(Logger* log) { onlineLog_ = log; }
    // The processor's log: its online cell's, else the main log.
    Logger& ProcessorLog() const;

    // Before Init: the module's hub. A processor that reads hub inputs
    // (octave banks, DC values) then passes Init without them and takes
    // them at every Connect.
    void SetInputs(SignalInputs* inputs) { hub_ = inputs; }
    // At the start of every pass, once the hub is bound to the pass's block:
    // takes the hub inputs of the module's local AC channel `channel` (and
    // of the cell's DC channels) and prepares the processor for them; false
    // when it cannot run in this pass.
    virtual bool Connect(int channel)
    {
        (void)channel;
        return true;
    }

    // Checks the cell (CheckSensorAngles, then CheckTrigger), keeps the
    // output and prepares the processor; false when a check fails or the
    // cell's settings cannot be processed (the processor then takes
    // nothing). The report, when given, gets the error code and the texts.
    bool Init(ProcessorOutput* output, InitReport* report = nullptr);

    // A new reading; clears the flags and the counts. The cell's condition
    // is tested first: a reading it holds back ends at once (blocked), with
    // the test's status bits.
    void StartReading();
    // The last start was held back by the cell's condition.
    bool IsBlocked() const { return blocked_; }
    // The module held a start back because a member of the processor's
    // retrigger group (the cell `meas`) is still reading: logged into the
    // online cell's log.
    void LogBlockedByRetrigGroup(int32_t group, int32_t meas) const;
    // One output sample of the signal flow with its trigger mark.
    virtual void ProcessSample(double x, uint8_t mark) = 0;
    // One step of a flow that delivers a pair of samples (the real and
    // imaginary part of a zoom band, or two probes of a full spectrum);
    // processors of one signal take the first.
    virtual void ProcessPair(double first, double second, uint8_t mark)
    {
        (void)second;
        ProcessSample(first, mark);
    }
    // A block of samples (marks may be null: no trigger marks).
    virtual void ProcessBlock(const double* x, const uint8_t* marks, int n);
    // Once per engine cycle: lets the processor take the next value,
    // reports the progress of a long record and ends a time-limited reading
    // whose time is up (storing what it holds).
    virtual void Poll();
    // Ends the measurement: done, partial data forgotten.
    virtual void Stop();
    // Stops the processor when its output's record is complete and either
    // no reading of the current start was taken yet or all wanted ones
    // were: nothing measured is lost. Returns whether it is done. The
    // module asks it when it finishes its measurement.
    bool StopIfComplete();
    // Ends a reading still waiting for its trigger.
    virtual void Interrupt();
    // Of a reading still running: false ends it with status 0x8000; true
    // ends it with 0x10000 when it already holds averages or time (what it
    // holds is stored as partial).
    virtual void Enable(bool enable);

    // Before Init: the module's local channels the cell reads. Without them
    // the readings carry no channel bits.
    void SetChannels(const ChannelLists& channels) { channels_ = channels; }
    const ChannelLists& Channels() const { return channels_; }
    // Once a block, and at the start of a reading: the board's flags of the
    // block. An ICP fault of an AC channel sets the channel's error flag, an
    // overload its warning flag, an overload of a DC channel the DC
    // channel's warning flag; the flags last until the reading ends (the
    // next one begins with the block's) and reach only the status word
    // (ComposeChannelStatus). A recording keeps them in its own record
    // instead.
    virtual void ApplyChannelFlags(const ChannelFlags& flags);

    // A recording processor writes the module's raw channels instead of
    // reading one signal: it takes no hub input, reads the channels it
    // names here and ends its record when stopped.
    virtual bool IsRecording() const { return false; }
    // A spectrum still taking the background it will subtract (the user
    // must not excite the machine yet).
    virtual bool IsCollectingBackground() const { return false; }
    virtual bool UsesAcChannel(int32_t channel) const
    {
        (void)channel;
        return false;
    }
    virtual bool UsesDcChannel(int32_t channel) const
    {
        (void)channel;
        return false;
    }
    virtual bool IsDone() const { return done_; }
    virtual bool IsStaticResult() const { return false; }
    virtual unsigned GetScalarCount() const { return 0; }
    // The scalar values of the reading just finished (GetScalarCount of
    // them) into the output; called with the output locked, for a complete
    // reading with averages taken or stored anyway, when the output keeps
    // scalar values. None by default.
    virtual void StoreResult(ProcessorOutput& out) { (void)out; }
    virtual unsigned GetSamplesCollected() const { return 0; }
    // Done, or still waiting for the trigger.
    virtual bool IsIdle() const { return done_ || !gate_.IsTriggered(); }
    // The processor whose progress stands for this one's (itself, except
    // for dependent processors).
    virtual const DataProcessor* GetMaster() const { return this; }
    // How the processor's cell is tied to other cells of the measurement,
    // set by the engine: the cell's buffer id (-1: none), the id of the
    // cell whose condition gates it (0: none), whether the cell is itself
    // the condition source of other cells, the id of its treshold cell,
    // whose reading status its readings take (0: none), and the processor
    // its speed source is built on (null: none).
    struct CellLinks {
        int32_t id = -1;
        int32_t conditionSource = 0;
        bool isConditionSource = false;
        int32_t tresholdId = 0;
        const DataProcessor* speedSourceInput = nullptr;
    };
    void SetLinks(const CellLinks& links) { links_ = links; }
    // The speed source of the processor's own measurement (null: the
    // module's speed). A source built on a spectrum processor makes this
    // processor depend on that one (CellLinks::speedSourceInput).
    void SetSpeedSource(std::shared_ptr<SpeedSource> source);
    const std::shared_ptr<SpeedSource>& GetSpeedSource() const { return speedSource_; }
    const CellLinks& Links() const { return links_; }
    // This processor's result depends on the other's: the other is the
    // condition source of this cell, its treshold cell, or the processor
    // this one's speed source is built on. Logs the kind with the other's
    // buffer id. A module steps its processors in the order these answers
    // give.
    virtual bool CheckDependency(const DataProcessor& other) const;
    // The measurement's text in the module's log lines: the data type, the
    // instrument's channel (from 1) and the buffer id.
    CString DefinitionText() const;
    // A primary processor reads samples; one that computes from other
    // processors' readings does not (the module neither feeds it nor
    // connects an input for it).
    virtual bool IsDependencyValid() const { return true; }
    // After Init: finds or creates, on the module, the processors this one
    // computes from and registers with them; false when one is missing
    // (the engine then drops this processor). Primary processors need none.
    virtual bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors)
    {
        (void)module;
        (void)errors;
        return true;
    }
    // A processor that keeps a value set in its buffer (a Sorvu point)
    // puts it back to its initial state; the others keep nothing. Called
    // when Init or SetDependencyInput fails, so the buffer of a cell that is
    // not measured shows no values of an earlier set-up.
    virtual void ClearSorvuState() {}
    // The buffer's error code of a failed SetDependencyInput (0: none
    // given; 3: the channel settings).
    virtual int DependencyErrorCode() const { return 0; }
    // The groups of a machine the engine offers every processor: one that
    // belongs to the group's machine keeps it, the others ignore it.
    virtual void AddToTresholdGroup(const std::shared_ptr<ITresholdGroup>& group) { (void)group; }
    virtual void AddToSpeedDetectionGroup(const std::shared_ptr<SpeedDetectionGroup>& group) { (void)group; }
    // Record duration × (1 + (averages − 1) × (100 − overlap) ÷ 100): how
    // long a whole measurement of the cell takes.
    double TotalDuration() const;
    // The overlap percent the frames of this cell take (frame_overlap).
    uint8_t GetOverlap() const { return uint8_t(frame_overlap(cell_)); }
    bool IsEnded() const { return ended_; }
    // Readings stored so far (complete or not): a dependent sees a new
    // reading when this changes.
    uint32_t RecordCounter() const { return recordCounter_; }

    // Runs at the end of each reading (complete or ended), with the output
    // locked and the reading's header; RecordCounter() is still the
    // reading's own. The callee must outlive the processor or its readings.
    using ReadingEnd = std::function<void(const ReadingHeader&)>;
    void AddStoredListener(ReadingEnd callback) { readingEnd_.push_back(std::move(callback)); }

    // The clock readings are timed with, in 100-ns units (the module's;
    // a steady clock unless set).
    void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    // Seconds of the current frame or record collected so far (of the
    // master's samples), as the progress shows them.
    double SecondsCollected() const { return secondsCollected_; }

    const ReadingHeader& Header() const { return header_; }
    const CellSettings& Cell() const { return cell_; }
    // The level a reading must reach (the largest double: none).
    double GetTresholdLevel() const { return cell_.tresholdLevel; }
    int ReadingsTaken() const { return readingsTaken_; }

  protected:
    friend class DataProcessorDependent;

    virtual bool Prepare() = 0;
    // Prepare, for a processor that says why it cannot run: its texts go
    // to the Init report's errors.
    virtual bool PrepareReporting(std::vector<CString>& errors)
    {
        (void)errors;
        return Prepare();
    }
    virtual void Restart() = 0;

    // The channel flags of the reading into the header's status word: the
    // error bit of each AC channel's index, and the warning bit of an index
    // whose AC or DC channel has its warning flag; each listed index's bits
    // are cleared otherwise. Bits of indices the lists do not reach stay as
    // they are. Every stored reading of a processor that reads samples
    // takes them (StoreReading).
    void ComposeChannelStatus();
    // The reading's speed into the header: the processor's speed source at
    // the module's current sample (0 when it has no speed), else the
    // module's speed, times the cell's speed factor.
    void UpdateSpeed();
    // Ends the reading with the status bits and stores what it holds; an
    // empty reading that ends as the stored one did (same status and speed)
    // is not stored again. True when a reading was stored.
    bool FinishReading(uint32_t status);
    // FinishReading for a reading the processor ends itself (no trigger
    // mark in time, too few revolutions, a speed outside its range): the
    // reading first takes the speed at its end (UpdateSpeed).
    bool FinishReadingNow(uint32_t status)
    {
        UpdateSpeed();
        return FinishReading(status);
    }
    // Ends the reading without new status bits and stores what it holds.
    void CloseReading() { FinishReading(0); }
    // Called with the output locked: hands the header over and counts the
    // reading when it is complete. A complete reading first takes the
    // verdicts of the cell's condition, speed condition and treshold cell.
    // The dependents are not told yet.
    void StoreReading(bool complete, bool forced);
    // Tells the dependents of the stored reading; called with the output
    // unlocked: a dependent locks its own output, and the window thread
    // locks a compound buffer before its parts, so holding an input's
    // buffer while a dependent locks the compound's could deadlock.
    void NotifyDependents();
    bool Accepting() const { return !ended_ && !stopped_; }
    // A frame processor asks before each frame, under its output's lock,
    // for the cell's window as the settings hold it now (the second
    // channel's with `second`): when it differs from the one the processor
    // works with, the cell takes it and the result is true, and the caller
    // rebuilds that window for this frame.
    bool TakeChangedWindow(bool second = false);
    // Builds a frame window of n samples by the window settings at the
    // sample period (seconds), its time gates placed from the reading's
    // window start offset (the header's trigger offset); returns the energy
    // factor of the window built (an unknown code is built and summed as
    // hanning, so a total matches the window applied).
    double SetupWindow(SpectralWindow& window, const WindowSettings& settings, int n, double period) const;
    // Stores a reading: `write` fills the output under its lock, then the
    // reading is stored (forced: every frame or value is shown) and, with
    // the lock released, the dependents are told.
    template <class Write> void StoreLocked(bool complete, bool forced, Write&& write)
    {
        if (output_) {
            output_->Lock();
            write(*output_);
            StoreReading(complete, forced);
            output_->Unlock();
        } else {
            StoreReading(complete, forced);
        }
        NotifyDependents();
    }
    // Publishes a reading, every frame or value shown.
    template <class Write> void PublishReading(bool complete, Write&& write)
    {
        StoreLocked(complete, true, std::forward<Write>(write));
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
    // The gaps of the probes with a DC gap channel (CellSettings::dcGaps)
    // into the header's DC values, from the module's current DC values;
    // FLT_MAX where the module has no value. StartReading takes them.
    void TakeDcGaps();
    // Forgets the progress shown so far: the seconds collected, and the
    // output's progress count goes back to 0.
    void ResetProgress();
    bool TimeLimited() const { return cell_.timeLimit > 0; }
    // The cell has a level its readings must reach (none: 0 or less, or the
    // largest double).
    bool TresholdSet() const
    {
        return cell_.tresholdLevel > 0.0 && cell_.tresholdLevel < std::numeric_limits<double>::max();
    }
    // Marks a finished reading whose value stays below the cell's level
    // (kStatusBelowTreshold) and says so in the cell's log.
    void MarkBelowTreshold();
    // Of a time-limited reading with at least one average: the elapsed
    // seconds into the header; true when the time is up. False for a
    // count-limited reading.
    bool CheckTimeLimit();
    // After an average: whether the reading is complete, by its time
    // (CheckTimeLimit) or by its count of averages.
    bool AveragesComplete(int count, uint32_t wanted)
    {
        return TimeLimited() ? CheckTimeLimit() : uint32_t(count) >= wanted;
    }
    // Samples of one revolution at the lowest speed: how long a processor
    // waits for a trigger mark before it ends the reading with 0x80.
    uint32_t GetTriggerTimeout() const;
    // The frames of an averaged free-running reading (time-synchronous
    // spectra, averaged time records and orbits) start on a trigger mark
    // each. With `waiting` (such a frame is still empty and the gate is
    // free-running) a sample without the mark is passed over (true); when no
    // mark came within the trigger time-out the reading ends with 0x80.
    bool SkipUntilStartMark(bool waiting, uint8_t mark);
    // The time-out (GetTriggerTimeout) for the next reading, from zero.
    void RestartStartMarkWait()
    {
        markTimeout_ = GetTriggerTimeout();
        markWaited_ = 0;
    }

    CellSettings cell_;
    SignalInputs* hub_ = nullptr; // not owned; null: inputs set directly
    // The processor tests its cell's speed condition itself (on the speed it
    // evaluates, before it may set the reading's speed to 0): the store does
    // not test it again.
    bool testsSpeedItself_ = false;
    ProcessorOutput* output_ = nullptr;
    ReadingHeader header_;
    TriggerDelay gate_;
    bool stopped_ = false;
    bool done_ = true;
    bool ended_ = false;

  private:
    void ReportProgress();
    // A new reading's channel flags: those of the module's current block.
    void RestartChannelFlags();
    // One line of the online cell's log: `format` with the present time as
    // its text and the further arguments. Nothing without an online cell.
    template <class... Args> void LogReading(const wchar_t* format, Args... args) const;

    std::function<int64_t()> clock_;
    int64_t readingStart_ = 0;
    double secondsCollected_ = 0.0;
    bool fullSecond_ = false; // a full second was once collected
    bool blocked_ = false;    // the last start was held back by the condition
    uint32_t markTimeout_ = 0;
    uint32_t markWaited_ = 0;
    uint32_t readingsWanted_ = 0;
    int readingsTaken_ = 0;
    uint32_t recordCounter_ = 0;
    // Dependents that read this processor's readings; each is told after
    // every stored reading (under the output's lock).
    std::vector<DataProcessorDependent*> dependents_;
    std::vector<ReadingEnd> readingEnd_;
    std::atomic<Logger*> onlineLog_{nullptr};
    CellLinks links_;
    std::shared_ptr<SpeedSource> speedSource_;
    ChannelLists channels_;
    // Bit i: the channel at index i of its list has the flag.
    uint8_t acErrors_ = 0;
    uint8_t acWarnings_ = 0;
    uint8_t dcWarnings_ = 0;
};

// Makes the processor of the cell's data type (MinMax cells: of their inner
// type); null for a type without a processor.
std::unique_ptr<DataProcessor> CreateProcessor(const CellSettings& cell);

} // namespace SignalAnalysis
