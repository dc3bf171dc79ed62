#pragma once
// The device of one module settings record: its signal source (made by the
// record's source kind), the data processors of every measurement that
// uses the module, and the per-block work of the measuring loop: the start
// of readings, the processing of every block and the completion check.
//
// Threads: the engine (or page) calls Init, AddMeas, EndInitialisation,
// Start, StopModul, Pause, Restart and PollItems; the device's loop thread
// runs the hooks. The per-block work and StopModul run under the module
// lock; the processors' step loop under the processors lock inside it. A
// pause is a flag that the loop thread polls outside the module lock, so
// that a stop is never held up by a paused module.

#include <array>
#include <atomic>
#include <cfloat>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "device/kr7device.h"
#include "device/links/playbackpacer.h"
#include "dsp/processors/dataprocessor.h"
#include "dsp/speedcheck.h"
#include "engine/recordprocessor.h"
#include "engine/sigflow.h"
#include "engine/speedsources.h"
#include "engine/startrule.h"

namespace SignalAnalysis
{
class DataProcessorMca;
class DataProcessorWideband;
} // namespace SignalAnalysis

namespace k7700
{
class SpeedSourceParam;
struct MeasDefinition;
} // namespace k7700

class HwModul : public KR7Device, public RecordInput
{
  public:
    // Error codes of adding a processor.
    static constexpr int32_t kErrorUnknown = 13;
    static constexpr int32_t kErrorSampleRate = 7;
    static constexpr int32_t kErrorSignalSource = 9;

    HwModul() = default;
    ~HwModul() override;

    // The source of a module settings record by its source kind; the board
    // for 0 and for a kind no other source has. HwModul::Init makes sources through
    // the device's factory, which InstallSourceFactory points here.
    static std::unique_ptr<SignalSource> CreateSource(ModulSettings& modul);
    static void InstallSourceFactory();

    // Stops and drops earlier processors, binds the record and makes its
    // source; takes the source's default sample rate.
    bool Init(ModulSettings* modul, bool keyFlag, int32_t keyNumber, int32_t& errorCode,
              std::vector<CString>& errors);
    // Takes a processor of local AC channel `channel` that was initialised
    // with its output, in the start role of its cell. Refused with code 7
    // when the module's rate cannot feed the processor's: it must be a
    // multiple of it by factors of 2 and 3 (the hub decimates), or be
    // raised to it on a source that has it, feeding every processor taken.
    // `definition` is the measurement definition the processor serves
    // (null: the default one), by which FindProcessor shares it.
    bool AddMeas(std::unique_ptr<SignalAnalysis::DataProcessor> processor, int32_t channel,
                 int32_t& errorCode, std::vector<CString>& errors, const StartRole& role = {},
                 std::shared_ptr<const k7700::MeasDefinition> definition = nullptr);
    // The rate this module measures a cell at: the cell's own when the
    // module runs at a multiple of it or can be raised to it; when the
    // source lacks a higher rate, the larger of the module's rate and the
    // lowest rate the cell can still be measured with; 0 when neither can
    // be had. A recording takes only the module's own rate.
    int32_t RateFor(const SignalAnalysis::CellSettings& cell, bool recording);
    // The two processors start their readings together: they join one
    // start group (the group of either, or a new one of the module's own);
    // two groups are merged. Nothing when either is not the module's.
    void StartTogether(const SignalAnalysis::DataProcessor& a, const SignalAnalysis::DataProcessor& b);
    // The start role a processor was taken in (none for a processor that
    // is not the module's).
    StartRole RoleOf(const SignalAnalysis::DataProcessor& processor) const;
    // Asks the source for the module's rate and the processors' channels
    // and offers the processors to the count-down.
    bool EndInitialisation(std::vector<CString>& errors);
    // Appends the coefficient files the filters of the module's processors
    // read when the pass connects their inputs (the high-pass and low-pass
    // stages of each input, the band designs of an octave bank).
    void CoefFiles(std::vector<std::wstring>& files) const;

    // Starts the measuring loop of one pass at the current position.
    bool Start();
    // Waits until the measuring loop of the last Start has ended.
    void WaitLoopEnd();
    // Asks the module to stop: with `askProcessors` the processors whose
    // output is complete stop at once, and while others are still reading
    // the stop waits until they all wait for a start.
    void StopModul(bool keepBuffered, bool askProcessors);
    // Ends the pass: stops the loop.
    void PollItems();
    // Stops the loop and drops every processor.
    void StopAll();
    void Pause();
    void Restart();

    // Speed sources that listen to this module's data: each switches its
    // channel (or the tacho input) on and loses its speed when a pass ends
    // with an error. Before EndInitialisation.
    void AddAcSpeedSource(std::shared_ptr<SignalAnalysis::AcSignalSpeedSource> source);
    void AddDcSpeedSource(std::shared_ptr<SignalAnalysis::DcSpeedSource> source);
    void AddTachoSpeedSource(std::shared_ptr<SignalAnalysis::TachoSpeedSource> source);
    // Every processor whose measurement names a speed source of its own
    // gets that source: `setOf` gives a processor's set (null: none) and
    // `make` the source (null: not created). Before EndInitialisation,
    // whose sort then puts a spectrum a source is built on first.
    void CreateProcessorSpeedSources(
        const std::function<const k7700::SpeedSourceParam*(const SignalAnalysis::DataProcessor&)>& setOf,
        const std::function<std::shared_ptr<SignalAnalysis::SpeedSource>(const k7700::SpeedSourceParam&)>&
            make);
    // The speed check of the run: when `settings` use it and its channel
    // (the instrument's number) lies on this module, whose local channel 0
    // is the instrument's `firstChannel`, the running speed is confirmed
    // from that channel every block and becomes the block's speed. The
    // processors' own speed checks (SignalInputs::GetValueSource) name
    // their channels the same way. Before EndInitialisation.
    void SetSpeedCheck(const SpeedCheckSettings& settings, int32_t firstChannel);
    // The groups of the machines whose points the module measures: each
    // ends its block with the module's, so that its cached state (the
    // machine's speed, whether it runs) is found again from the next
    // block's readings. A group is kept once.
    void AddSpeedDetectionGroup(std::shared_ptr<SignalAnalysis::SpeedDetectionGroup> group);
    void AddTresholdGroup(std::shared_ptr<SignalAnalysis::ITresholdGroup> group);
    // The speed the check found in the last block (Hz; 0 without one).
    double SpeedCheckValue() const { return flow_.SpeedCheckValue(); }
    // The processor of local AC channel `channel` that measures the cell
    // (equal cell settings) without a value condition of its own; null
    // without one. With a measurement definition, the processor's own must
    // also be the same processing (k7700::MeasDefinition::SameProcessing:
    // condition, treshold, speed source, speed conversion and range, repeat
    // count); without one the cell alone decides.
    SignalAnalysis::DataProcessor* FindProcessor(const SignalAnalysis::CellSettings& cell, int32_t channel,
                                                 const k7700::MeasDefinition* definition = nullptr) const;
    // The first spectrum processor of a local AC channel; null without one.
    SignalAnalysis::DataProcessorSpec* SpectrumProcessor(int32_t channel) const;

    bool HasProcessors() const { return !items_.empty(); }
    size_t ProcessorCount() const { return items_.size(); }
    // Every processor has its result.
    bool IsDone() const;
    bool IsStopPending() const { return stopPending_; }
    int32_t SampleRate() const { return sampleRate_; }
    // Readings started since the start; read from any thread.
    uint32_t ReadingsStarted() const { return readingsStarted_.load(); }
    const SignalAnalysis::DataProcessor* Processor(size_t index) const
    {
        return items_[index].processor.get();
    }
    SignalAnalysis::DataProcessor* Processor(size_t index) { return items_[index].processor.get(); }
    std::mutex& ModulLock() { return modulLock_; }
    // The module's signal hub; read by tests between passes.
    const SigFlow& Flow() const { return flow_; }
    // What the hub offers the processors beyond their samples; given to a
    // processor before its Init (the hub binds it at every pass).
    SignalAnalysis::SignalInputs& Inputs() { return flow_; }

    // Set by the engine when further positions or devices are pending.
    bool multiplexed = false;
    // The module measures a run-up: readings start only inside the trigger
    // record's run-up speed band.
    bool runUp = false;
    // Of a run-up module: once more readings than this have started, the
    // module finishes the measurement (0: no limit).
    uint32_t runUpReadingLimit = 0;

    // Arms a manual trigger and notes the control key for start modes 5
    // and 6.
    void PressControl();
    // The speed the start logic follows (a module without one takes the
    // speed of its blocks).
    void SetSpeedSource(std::shared_ptr<SignalAnalysis::SpeedSource> source);
    double CurrentSpeed();
    // The current speed is a measured one (see SigFlow::SetModulSpeed).
    bool CurrentSpeedValid();
    // Start-logic counters of the pass.
    uint32_t IdleBlocks() const { return idleBlocks_; }
    uint32_t LateBlocks() const { return lateBlocks_; }
    // Blocks in `seconds` of data (rounded down, or up to whole blocks that
    // hold them); 0 before the source is set up.
    int64_t BlocksIn(double seconds, bool roundUp = false);

    // What a recording processor reads of the module: its blocks at the
    // module's rate (a recording runs the module at its own rate).
    const k7700::RecordHeader& GetRecordHeader() const override;
    int32_t GetSampleRate() const override { return sampleRate_; }
    int32_t GetSamplesPerBlock() const override { return block_.steps; }
    uint32_t GetFramesPerBlock(int32_t rate) override;
    const TriggerConnector1& GetMarksConnector(int32_t rate) override;
    const double* GetAcSamples(int32_t channel) const override;
    bool GetIcpError(int32_t channel) const override;
    bool GetOverload(int32_t channel) const override;
    double GetDcValue(int32_t channel) const override;
    bool GetDcOverload(int32_t channel) const override;
    // The board's ICP faults and overloads of the module's inputs in the
    // current block, as the status line reports them.
    SignalAnalysis::ChannelFlags BlockChannelFlags() const;
    double GetSpeed() const override { return block_.speed; }
    uint64_t GetBlockTime() const override { return BlockTime(); }
    const uint8_t* GetInputMarks() const override { return block_.triggerFlags; }
    const uint8_t* GetBlockHeader() const override;
    bool EncodeSamples(int32_t channel, const double* values, uint32_t count, int32_t* counts) const override;

    // Readings wait for the control key: start mode 6.
    bool IsCtrlStart() override;
    void OnSetupDone() override;
    // The pacer of the pass: the block's samples and sensitivities, on for
    // a finite source when the settings play records in real time; the
    // record reader of a record-played module chooses the channel heard.
    void PreparePacer();
    void OnDeviceError(bool sourceFinished) override;
    void OnBlock() override;
    void OnInitBlock() override;
    void OnLoopEnd() override;
    void OnStartTime() override;
    // The data of the measurement begin: continuous saving's first piece is
    // due, named by this block's time.
    void OnInitDone() override;
    // Continuous saving, before a block is processed: the block's time goes
    // to the write budget, and while a new piece is due the loop waits
    // (100 ms steps) until the page has switched to it. False when the
    // measurement stops instead (a failed write stops it).
    bool WaitForContinuousPiece();

  private:
    struct Item {
        std::unique_ptr<SignalAnalysis::DataProcessor> processor;
        int32_t channel = 0;
        bool started = false;           // a reading was started in this pass
        bool hasResult = false;         // its reading finished since the start
        bool blocked = false;           // takes no further reading in this pass
        SigConnection* input = nullptr; // from the hub; null: not connected in this pass
        // A three-phase motor-current analysis: the inputs of its second
        // and third phase, fed with the first to ProcessPhases.
        SignalAnalysis::DataProcessorMca* phases = nullptr;
        std::array<SigConnection*, 2> phaseInputs{};
        StartRole role;
        // The measurement definition it serves; null: the default one.
        std::shared_ptr<const k7700::MeasDefinition> definition;
        // Stepped sample by sample with the other stepped items: its
        // readings meet another item's (a condition, treshold, speed
        // source, a dependent (or a density of a dependent cell) and its
        // inputs, a machine group, the phases of a
        // motor-current analysis) at the step where they happen. The others
        // take each block's samples in one span.
        bool stepped = false;
        // A plain overall value (its processor of that class alone, not of
        // a derived one): fed beside the module's other plain overall
        // values when their blocks are alike.
        SignalAnalysis::DataProcessorWideband* overall = nullptr;
        // Waits for a start and may take one in this pass.
        bool Waits() const { return processor->IsDone() && !blocked; }
    };
    // The blocks the measuring loop runs through the hub before the first
    // reading (KR7Device::initBlockCount) in start mode `mode`.
    uint32_t InitBlocks(int32_t mode);
    // Puts every processor after the processors it depends on (their
    // readings of a block are then stored before its own) and logs the
    // order.
    void SortProcessors();
    // Whether every member of each start group waits, and the retrigger
    // groups' may-start flags, for the current block.
    void UpdateStartGroups();
    // The start groups and the retrigger group of the item let it start.
    bool GroupsAllowStart(const Item& item) const;
    // When the item's retrigger group holds its start back: the line of the
    // processor's online log that names the member still reading.
    void LogRetrigBlock(const Item& item) const;
    // The item takes no further reading in this pass.
    bool Finished(const Item& item) const;
    // Tells the hub which inputs the block must fill: those of the items
    // not finished.
    void WantInputs();
    // Every waiting conditional processor runs its start gate.
    void StartConditional();
    void StartLogic();
    void CheckIdle(uint32_t count);
    void CheckCompletion();
    // Logs (level 1) the item ids of the processors whose reading is not
    // `done` and, in a start on the control key, of those that wait.
    template <typename Done> void LogUnfinished(const Done& done);
    void StartReadings();
    // Every processor whose output holds a complete record and that has
    // taken no reading of its current start stops now (the reading it began
    // would only be thrown away or pass a limit).
    void FinishCompleteProcessors();
    // A run-up past its reading limit: the processors whose output is
    // complete stop; it ends now when every processor waits, else as soon
    // as they all do.
    void FinishRunUp();
    void ProcessBlock();
    // Binds the hub to the data handler's block and connects every
    // processor's input. Throws BoardSetupError when a filter an input
    // needs cannot be made (its coefficient file missing or damaged).
    void ConnectInputs();
    [[noreturn]] static void FailFilterSetup(const std::runtime_error& error);
    // Makes the speed check when it is on and its channel lies here; false
    // (with "Invalid speed check channel") when the source lacks it.
    bool PrepareSpeedCheck(k7700::SignalSourceSettings& request, std::vector<CString>& errors);
    // What a recording at `rate` asks of the hub: a channel at that rate.
    static SigInputRequest RecordRequest(int32_t rate);
    // Takes the handler's marks, DC values and speed of the block.
    void TakeBlock();
    static void Feed(Item& item, bool lastStep);
    // The item's samples of the whole block in one span.
    static void FeedBlock(Item& item);
    // FeedBlock for each item of overallFed_ (plain overall values of
    // single inputs whose block is marked through), those of one block
    // length side by side (DataProcessorWideband::ProcessBlocksTogether).
    void FeedOverallTogether();
    // Marks the items whose readings meet another item's within a block.
    void MarkSteppedItems();
    // The marks depend only on the set-up (the items, their links and
    // inputs, the groups and the speed source): made again at the first
    // block after any of these changes.
    void SetUpChanged() { steppedMarked_ = false; }
    // A three-phase motor-current analysis: connects its other two phases
    // like its first; without them it is not connected in this pass.
    void ConnectPhases(Item& item, const SigInputRequest& first);
    // Every recording still writing gets its tail.
    void EndRecordings();
    // The device's trigger-input record from the module's trigger record;
    // an amplitude or level-tacho trigger also switches its channel on, and
    // fails with an error text when the source cannot give it.
    bool SetTriggerInput(std::vector<CString>& errors);

    std::vector<Item> items_;
    // The hub and the block record it reads: used by the loop thread only,
    // under the module lock.
    SigFlow flow_;
    SigBlock block_;
    std::vector<uint8_t> secondMarks_;       // the tacho pulses of the block
    std::vector<bool> wasReading_;           // per processor, at the start of the block
    std::atomic<bool> steppedMarked_{false}; // the items' stepped marks hold for this set-up
    // The block's overall values fed together, and FeedOverallTogether's
    // lists of one length (kept from block to block, so as not to allocate).
    std::vector<Item*> overallFed_;
    std::vector<SignalAnalysis::DataProcessorWideband*> overallProcessors_;
    std::vector<const double*> overallSamples_;
    std::vector<const uint8_t*> overallMarks_;
    // By group number: every member of the start group waits; the
    // retrigger group may start. Keys fixed by EndInitialisation.
    std::map<int32_t, bool> startGroupsWaiting_;
    std::map<int32_t, bool> retrigMayStart_;
    // By retrigger group: the cell id of the member still reading in this
    // block (valid while the group may not start).
    std::map<int32_t, int32_t> retrigHolder_;
    // The start groups the module makes itself are negative, apart from
    // the cells' own.
    int32_t lastJoinedGroup_ = 0;
    uint32_t conditionalBlocks_ = 0; // blocks waiting for the conditional processors
    bool negativeAveraging_ = false; // as last given to the status
    std::vector<std::shared_ptr<SignalAnalysis::SpeedSource>> speedSources_;
    std::vector<std::shared_ptr<SignalAnalysis::SpeedDetectionGroup>> speedGroups_;
    std::vector<std::shared_ptr<SignalAnalysis::ITresholdGroup>> tresholdGroups_;
    std::array<bool, 4> speedAc_{};
    std::array<bool, 4> speedDc_{};
    bool speedTacho_ = false;
    int32_t sampleRate_ = 32768;
    bool startAtOnce_ = false;
    std::atomic<uint32_t> readingsStarted_{0};
    // Start logic; the loop thread's, under the module lock. The last start
    // persists over passes.
    std::shared_ptr<SignalAnalysis::SpeedSource> speedSource_;
    StartRule rule_;
    double lastStartSpeed_ = -DBL_MAX;
    uint64_t lastStartTime_ = 0; // data time, 100 ns
    uint32_t idleBlocks_ = 0;
    uint32_t lateBlocks_ = 0;
    int64_t lateLimit_ = 0;   // blocks in 2.5 s
    int64_t idleLimitA_ = -1; // blocks; -1: none
    int64_t idleLimitB_ = -1;
    std::atomic<bool> controlPressed_{false};
    uint64_t startTick_ = 0; // ms, of the last Start
    uint64_t minTimeMs_ = 0; // per multiplexer position
    std::atomic<bool> stopPending_{false};
    std::atomic<bool> paused_{false};
    // The record reader of the module settings while the module plays a
    // record: its preview row names the channel the pacer plays. Held here
    // so that it outlives the pacer's use of it, whatever the settings do.
    std::shared_ptr<ListenSelector> listenSelector_;
    // Keeps a finite source (a record, a generator) at real-time speed when
    // the settings ask for it ("rec play speed" 1), and plays a channel of
    // it; what it reads of the module is in pacerRecord_.
    PlaybackPacer pacer_;
    PacerModuleRecord pacerRecord_;
    mutable std::mutex modulLock_;
    std::mutex processorsLock_;
    std::mutex loopLock_; // guards loopEnded_
    std::condition_variable loopEnd_;
    bool loopEnded_ = true;
    SpeedCheckSettings speedCheckSettings_;
    int32_t speedCheckFirst_ = 0;
    int32_t speedCheckChannel_ = -1; // local; -1: no check on this module
    std::unique_ptr<SignalAnalysis::SpeedCheck> speedCheck_;
};
