#pragma once
// The measurement engine: one per running measurement. It creates a data
// processor for every measurement added, groups the processors into
// hardware modules (one device per module settings record and channel
// key), and runs a worker thread that starts the modules of the current
// multiplexer position, waits for their measuring loops and ends their
// pass. The samples flow inside the modules' own threads.
//
// Threads: the page (or the record run) calls every operation; StopAll,
// Pause, Resume and PressControl may come from any thread at any time.
// Start, Close and the destructor are serialised by the life-cycle lock;
// Close joins the worker before anything it uses is released, so no worker
// runs over freed state. Pause and resume are flags that the modules' loops
// poll: no thread is suspended from outside.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dsp/processors/dataprocessor.h"
#include "dsp/speedchecksettings.h"
#include "engine/onlineinterface.h"
#include "engine/startrule.h"
#include "platform/sys/cstring.h"

class HwModul;
class Instrument;
class Logger;
class Multiplexer;
class OnlineIoBoard;
class TemperatureBoard;
class InstrumentStatus;
class ModulSettings;
class SpeedSourceCreator;

namespace k7700
{
struct MachineClass;
struct MeasDefinition;
class SpeedSourceParam;
} // namespace k7700

namespace SignalAnalysis
{
class DataProcessorSpec;
class InnerReadingTap;
class SignalInputs;
class SpeedSource;
} // namespace SignalAnalysis

namespace k7700
{
class BufferOutput;
class DataBuffer;
class DataBufferRecord;
} // namespace k7700

class RecordInput;
class ValueFile;

namespace k7700
{
class SorvuValueNode;
class OnlineScript;
struct OnlineScriptNode;
struct RelayDef;
struct CurrentLoopSetting;
} // namespace k7700

// One measurement to run: the settings of its cell, the module settings
// record and local AC channel it takes its samples from, the cell's channel
// key and where the processor writes.
struct MeasDefinition {
    SignalAnalysis::CellSettings cell;
    ModulSettings* modul = nullptr;
    int32_t channel = 0;
    bool keyFlag = false;
    int32_t keyNumber = 0;
    SignalAnalysis::ProcessorOutput* output = nullptr;
    // A recording cell's buffer: its processor writes the module's raw
    // channels into a record instead of filling `output`.
    k7700::DataBufferRecord* record = nullptr;
    // Run on the processor before its Init (a Sorvu point takes its point
    // settings here, a motor-current analysis its motor and spectra); false
    // drops it with the reasons in the list.
    std::function<bool(SignalAnalysis::DataProcessor&, std::vector<CString>&)> configure;
    // How the processor takes part in its module's start logic.
    StartRole role;
    // The cell's ties to other cells, by which its module orders the
    // processors.
    SignalAnalysis::DataProcessor::CellLinks links;
    // The speed source of the measurement's own (null: the module's speed).
    std::shared_ptr<const k7700::SpeedSourceParam> speedSource;
    // The measurement definition of the cell's item (null: the default
    // one), apart from its type record, which `cell` stands for: the
    // processors made for this one's dependencies serve it, and are shared
    // only with measurements that are the same processing.
    std::shared_ptr<const k7700::MeasDefinition> processing;
    // The inputs the cell reads, which the module's source must give (a
    // stored signal holds only the channels it recorded): the module's
    // local channel and the instrument's number of each.
    struct SourceChannel {
        bool dc = false;
        int32_t local = 0;
        int32_t global = 0;
    };
    std::vector<SourceChannel> sourceChannels;
};

// The spectrum a spectrum speed source follows when no Merol cell offers
// one: 10 Hz to 1600 Hz in 1600 lines of the AC channel, one average.
k7700::DataCellTypeParam speed_source_spectrum_type(int32_t acChannel);

// Buffer error codes of AddMeas.
inline constexpr int32_t kBufferErrorOk = 0;
inline constexpr int32_t kBufferErrorUnknownDataType = 1;
inline constexpr int32_t kBufferErrorChannelsSettings = 3;
inline constexpr int32_t kBufferErrorSensorSettings = 4;
inline constexpr int32_t kBufferErrorUnknown = 13;

// How the engine puts a measurement on line when the online configuration
// asks for it.
struct MeasEngineOnline {
    std::wstring projectName;
    bool dataLogger = false;
    // "online.cfg"; empty for the one of the program's data directory.
    std::wstring configPath;
    // Ports and folders; empty folders are the program's. The server
    // settings come from the online configuration (ServerSettingsOf).
    OnlineInterfaceSettings interface;
    // The online settings of the project's item of a buffer's id; false
    // when the project has none (the buffer's own item then serves).
    std::function<bool(int32_t id, OnlineCellItem& item)> item;
    // The configuration folder, where the instrument information file
    // "info" is brought up to date each time a measurement goes on line;
    // empty for the program's (the folder of the settings file).
    std::wstring infoDirectory;
};

// The "LOG" settings of the IO boards' current-loop log "loops.log"
// ("log loops", "log loops files", "log loops lines").
struct LoopsLogSettings {
    bool on = false;
    int32_t files = 2;
    int32_t lines = 1000000;
    // The folder of "loops.log"; empty for the program's log folder.
    std::wstring directory;
};

class MeasEngine
{
  public:
    MeasEngine();
    ~MeasEngine();
    MeasEngine(const MeasEngine&) = delete;
    MeasEngine& operator=(const MeasEngine&) = delete;

    // Prepares a new measurement (closes the previous one); `name` is the
    // measurement's name (the analyser's project name, else empty), which
    // the installed preparation gets.
    bool BeginInit(std::vector<CString>& errors, const std::wstring& name = {});
    // What every BeginInit runs with the measurement's name before it
    // returns true: the program installs the clean-up of the long-term
    // averages' old backups, which keeps the backups of that name. None
    // until installed; an empty function removes it.
    static void InstallPreparation(std::function<void(const std::wstring& name)> preparation);
    bool AddMeas(const ::MeasDefinition& meas, int32_t& errorCode, std::vector<CString>& errors,
                 std::vector<CString>& warnings);
    // A measurement cell's buffer: the buffer is cleared and filled by a
    // processor made from its type record, on the module of the
    // instrument that holds the cell's first AC channel. `setBuffers` are
    // all buffers of the set. Image, IR-camera and hand-entered cells need
    // no processor and pass.
    bool AddMeas(k7700::DataBuffer* buffer, const std::vector<k7700::DataBuffer*>& setBuffers,
                 int32_t& errorCode, std::vector<CString>& errors, std::vector<CString>& warnings);
    // The instrument whose modules serve buffers (the program's one unless
    // set; not owned).
    void SetInstrument(Instrument* instrument) { instrument_ = instrument; }
    const std::vector<k7700::DataBuffer*>& Buffers() const { return buffers_; }
    bool HasData() const;
    bool EndInitialisation(std::vector<CString>& errors);
    std::vector<std::shared_ptr<InstrumentStatus>> GetModuls();
    // False with the reason in `errors`, and nothing started, when a
    // coefficient file the modules' filters read cannot serve (see
    // CheckCoefFiles).
    bool Start(std::vector<CString>& errors);
    // Every coefficient file the modules' filters will read is read as
    // their set-up reads it; false at the first that cannot serve, its
    // words ("cannot read the filter coefficients PATH") in `errors`.
    bool CheckCoefFiles(std::vector<CString>& errors);
    // Called on the worker thread when a run has ended (IsRunning is false
    // by then), so that a page need not wait for its next tick to see it.
    // Set before Start.
    void SetEndNotice(std::function<void()> notice) { endNotice_ = std::move(notice); }
    // Asks everything to stop and returns at once.
    void StopAll(bool keepBuffered = false, bool askProcessors = false);
    // Waits for the worker and dismantles the modules; BeginInit may follow.
    void Close();
    void Pause();
    void Resume();
    void PressControl();
    void LockModuls();
    void UnlockModuls();
    bool IsRunning() const { return running_; }
    // Waits until the worker has ended (running is false) or `ms`
    // milliseconds have passed; true when it has ended.
    bool WaitUntilStopped(uint32_t ms);
    // A module's stored signal (a record or WAV file) ran to its end during
    // the last run; asked before Close.
    bool IsEndOfRecord();
    // Some device starts its readings on the user's key: its trigger is
    // manual or manual sequential, or its start mode waits for the control
    // key (5).
    bool HasTriggeredModul();
    bool IsPaused() const { return paused_; }

    // The processor of a cell's type; null for a type without one.
    static std::unique_ptr<SignalAnalysis::DataProcessor>
    CreateProcessor(const SignalAnalysis::CellSettings& cell);
    // The processor of the measurement, initialised with its output; it
    // takes its hub inputs (octave banks, DC values) from `inputs` when given.
    std::unique_ptr<SignalAnalysis::DataProcessor>
    CreateAndInitProcessor(const ::MeasDefinition& meas, int32_t& errorCode, std::vector<CString>& errors,
                           std::vector<CString>& warnings, SignalAnalysis::SignalInputs* inputs = nullptr,
                           RecordInput* recordInput = nullptr);
    // The module of a settings record and channel key, made when missing.
    HwModul* GetModul(ModulSettings* modul, bool keyFlag, int32_t keyNumber);
    void AddPosition(int32_t address);

    // The speed source of a parameter set, connected to the module, channel
    // or spectrum processor it follows (modules of the global instrument);
    // equal sets share one source until the measurement is closed. None for
    // no set or one that cannot be made.
    std::shared_ptr<SignalAnalysis::SpeedSource> CreateSpeedSource(const k7700::SpeedSourceParam* set);
    // The spectrum processor of a global AC channel that a spectrum speed
    // source follows; null when the channel has none.
    SignalAnalysis::DataProcessorSpec* GetDataProcessorForSpectrumSpeedSource(int32_t acChannel);

    // The speed source of the measured point: EndInitialisation makes every
    // module follow it in place of the one of its settings. None (the
    // default): each module follows its settings' own.
    void SetPointSpeedSource(const k7700::SpeedSourceParam* set);
    // The speed check of the run ("SPEED CHECK" settings, used only when
    // speed checks are enabled); EndInitialisation hands it to the module
    // of its channel. Every engine reads the settings' record through the
    // source the settings install, at each EndInitialisation, whatever
    // page measures; SetSpeedCheck gives an engine a check of its own.
    using SpeedCheckSource = SpeedCheckSettings (*)();
    static void SetSpeedCheckSource(SpeedCheckSource source);
    void SetSpeedCheck(const SpeedCheckSettings& settings)
    {
        speedCheck_ = settings;
        ownSpeedCheck_ = true;
    }
    // The line frequency of motor-current cells that give none (Hz; the
    // module settings' "line freq" when positive, 50 unless set).
    void SetDefaultLineFrequency(double hz) { defaultLineFrequency_ = hz > 0.0 ? hz : 50.0; }
    // The online settings EndInitialisation uses.
    void SetOnline(const MeasEngineOnline& online) { online_ = online; }
    // The online interface EndInitialisation made (null when the online
    // configuration does not use it); it lives until Close.
    OnlineInterface* Online() { return onlineInterface_.get(); }

    // The settings file of the IO boards and the temperature board
    // ("ONLINE BOARD", "ONLINE BOARD 2", "TEMPERATURE BOARD"); empty for the
    // program's. Read by BeginInit.
    void SetPeripheralsIni(const std::wstring& iniFile) { peripheralsIni_ = iniFile; }
    // The online IO boards BeginInit made (none, one serving both inputs, or
    // two); they live until Close.
    size_t IoBoardCount() const { return ioBoards_.size(); }
    OnlineIoBoard* IoBoard(size_t index)
    {
        return index < ioBoards_.size() ? ioBoards_[index].get() : nullptr;
    }
    // The online administrator's alarm relays go to the first IO board;
    // false without one.
    bool SetRelays(const std::vector<k7700::RelayDef>& relays);
    // The current-loop outputs go to the second IO board (the only one when
    // there is one); false without a board or when the board refuses them.
    // A first non-empty list opens "loops.log" when the settings ask for it;
    // the log stays until the engine goes.
    bool SetLoops(const std::vector<k7700::CurrentLoopSetting>& loops);
    // The settings store's "LOG" settings of "loops.log", for every engine.
    static void SetLoopsLogSettings(const LoopsLogSettings& settings);
    static LoopsLogSettings GetLoopsLogSettings();
    bool HasMultiplexer() const { return multiplexer_ != nullptr; }
    bool HasTemperatureBoard() const { return temperature_ != nullptr; }
    // ------------------------------------------------- machine groups
    // (measenginegroups.cpp)

    // Makes the threshold groups of CreateTresholdGroup for this engine, in
    // place of the one installed for every engine.
    void SetTresholdGroupFactory(SignalAnalysis::TresholdGroupFactory factory)
    {
        tresholdGroups_ = std::move(factory);
    }
    // The factory of every engine's threshold groups (the condition
    // monitoring's, installed at start-up); none without it.
    static void InstallTresholdGroupFactory(SignalAnalysis::TresholdGroupFactory factory);
    // A new speed-detection group of the machine, offered to every processor
    // of the modules at multiplexer address `multiplex`.
    std::shared_ptr<SignalAnalysis::SpeedDetectionGroup> CreateSpeedDetectionGroup(int32_t machineId,
                                                                                   int32_t multiplex);
    // A new threshold group of the machine (null without a factory),
    // offered to every processor of every module.
    std::shared_ptr<SignalAnalysis::ITresholdGroup> CreateTresholdGroup(int32_t machineId);
    // The first buffer of the measurement with the item id; with skipLimited
    // buffers that carry a limits definition are passed over. Null when
    // none matches.
    // Every measurement that gives one value per reading keeps its value
    // file (ValueFile) in `folder` from now on: made anew, written with the
    // buffer's current record at once and again after every complete
    // reading, until the engine closes. In the display unit when the global
    // "csv in view unit" is on. False as soon as a file cannot be made or
    // written.
    bool ExportText(const std::wstring& folder);
    k7700::DataBuffer* GetBufferById(int32_t id, bool skipLimited) const;
    // Links the buffer to its treshold buffer (GetBufferById of its
    // treshold id, skipping limited buffers); nothing for treshold id 0, a
    // logged error when there is no such buffer.
    void LinkTreshold(k7700::DataBuffer* buffer);
    // The point-value tree of a machine-tree node: a point node bound to the
    // Sorvu buffer of its id (none without one), or a parent node with the
    // children that could be made.
    std::shared_ptr<k7700::SorvuValueNode> CreateSorvuValueNode(const k7700::OnlineScriptNode& node);
    // The Sorvu root becomes the tree of the script's first machine node
    // (none without a script or a node); always true.
    bool SetSorvuRoot(const k7700::OnlineScript* script);
    const std::shared_ptr<k7700::SorvuValueNode>& SorvuRoot() const { return sorvuRoot_; }

    size_t ModulCount() const { return devices_.size(); }
    HwModul* Modul(size_t index) { return devices_[index].device.get(); }
    const std::vector<int32_t>& Positions() const { return positions_; }

    // Overall velocity cells (and the overall velocity of a Merol cell) of
    // a channel with a machine class: the cell classifies its readings into
    // the class's vibration zones.
    static void SetIsoZones(SignalAnalysis::CellSettings& cell, k7700::DataBuffer& buffer,
                            const k7700::MachineClass* machine);

  private:
    // "name: <item name>, opcname: <OPC name>": a buffer in the log lines of
    // the online monitoring; the buffers carry no OPC name.
    static std::wstring OnlineItemText(k7700::DataBuffer& buffer);
    struct Device {
        std::unique_ptr<HwModul> device;
    };
    // A device's own key is the one its source reports, which is empty for
    // every source: only a cell with an empty key joins an existing device.
    static bool SameKey(bool keyFlag) { return !keyFlag; }
    // The module a measurement joins: the listed one of its settings record
    // and key, else a new one in `fresh` (listed by the caller once it has
    // taken the processor); null with the errors when there is none.
    HwModul* PrepareModul(const ::MeasDefinition& meas, std::unique_ptr<HwModul>& fresh, int32_t& errorCode,
                          std::vector<CString>& errors);
    // Finds or makes, on one module, the processors that a dependent
    // processor computes from.
    class ModulProcessors;

    void MeasLoop();
    // Measurement start time of every module and IO board.
    void SetMeasStart();
    // The modules started at the current position go into positionDevices_;
    // the multiplexer (when there is one) is switched there first.
    void SwitchPosition();
    // Switches the multiplexer to `position`, retrying every 5 s while the
    // engine runs.
    void SwitchMultiplexer(int32_t position);
    // No module waits for a trigger or a key (and, with IO boards, there is
    // a module): positions whose modules are done are skipped.
    bool FreeCycling() const;
    // Further positions or modules are pending after this position: the
    // modules started here end by themselves when their readings are done.
    bool MorePending() const;
    // Moves to the next position; false when free cycling finds none left.
    bool NextPosition(bool& wrapped);
    // The IO boards, the temperature board and (with a hardware module) the
    // multiplexer of the settings; each replaces the previous one.
    void CreatePeripherals(Instrument& instrument);
    void ClosePeripherals();
    // The temperature board's value feeds its DC channel on the modules of
    // that channel.
    void ConnectTemperatureBoard(Instrument& instrument);
    void StartIoBoards();
    void WaitIoBoards();
    // Ends the IO boards' threads (outside the devices lock, which their
    // health check takes); the boards and their processors stay.
    void StopIoBoards();
    void WaitPositionDevices();
    void JoinWorker();
    // Loads the online configuration and, when it says so, makes the online
    // interface with one cell per measured buffer.
    void CreateOnline();
    void CloseOnline();
    // The threshold and speed-detection groups of the machines whose Sorvu
    // points the modules measure, offered to the processors.
    void CreateMachineGroups();
    // Links every measured buffer (except density and min/max cells) to
    // its treshold buffer; UnlinkTresholds drops these links and those of
    // LinkConditionSources again.
    void LinkTresholds();
    void UnlinkTresholds();
    // Links every buffer whose cell names a condition cell to that cell's
    // buffer (its alarm source, when it has a value condition), and marks
    // the processors whose cells are the condition of other measured cells:
    // their module puts them before the cells they gate.
    void LinkConditionSources();

    std::vector<Device> devices_;
    // Peripherals, made by BeginInit and dropped by Close.
    std::wstring peripheralsIni_;
    std::vector<std::unique_ptr<OnlineIoBoard>> ioBoards_;
    OnlineIoBoard* firstIo_ = nullptr;  // binary inputs 0 to 3, the relays
    OnlineIoBoard* secondIo_ = nullptr; // binary inputs 4 and up, the loops; the first board when only one
    std::unique_ptr<Logger> loopsLog_;  // "loops.log", made on first need
    std::unique_ptr<TemperatureBoard> temperature_;
    std::unique_ptr<Multiplexer> multiplexer_;
    SpeedCheckSettings speedCheck_;
    bool ownSpeedCheck_ = false;
    std::shared_ptr<const k7700::SpeedSourceParam> pointSpeedSource_;
    double defaultLineFrequency_ = 50.0;
    MeasEngineOnline online_;
    // A buffer's record listener reaches its cell through a slot that
    // CloseOnline empties under the buffer's lock: the listener stays with
    // the buffer, the cell goes with the interface.
    struct CellSlot {
        OnlineCell* cell = nullptr;
        uint32_t listener = 0; // the buffer's number of the listener
    };
    std::vector<std::pair<k7700::DataBuffer*, std::shared_ptr<CellSlot>>> cellSlots_;
    // The processor of each buffer output, the command listener of its
    // online cell; the processors belong to the modules.
    std::map<const SignalAnalysis::ProcessorOutput*, SignalAnalysis::DataProcessor*> buttonListeners_;
    // The speed-source sets of the measurements that name one of their
    // own, by processor; their sources are made at EndInitialisation.
    std::map<const SignalAnalysis::DataProcessor*, std::shared_ptr<const k7700::SpeedSourceParam>>
        processorSpeedSets_;
    // The value files of ExportText by processor. The processors' reading
    // ends (on the module's thread, under the buffer's lock) take the lock
    // to find their file; ExportText takes it without a buffer's lock.
    std::mutex valueFilesLock_;
    std::map<const SignalAnalysis::DataProcessor*, std::shared_ptr<ValueFile>> valueFiles_;
    // After every complete reading of a processor with one value per
    // reading, its value file (when ExportText made one) is written anew.
    void WatchValueFiles();
    std::unique_ptr<OnlineInterface> onlineInterface_;
    // Made on first use; emptied by Close after the devices (and the
    // processors its spectrum sources listen to) are gone.
    std::unique_ptr<SpeedSourceCreator> speedSources_;
    // The outputs of the buffers' processors; they go after the devices
    // (and with them the processors writing through them).
    std::vector<std::unique_ptr<k7700::BufferOutput>> outputs_;
    // The outputs of the processors made for dependents (order analyzers
    // and the like), which no page shows; they go with `outputs_`.
    std::vector<std::unique_ptr<SignalAnalysis::InnerReadingTap>> hiddenOutputs_;
    std::vector<k7700::DataBuffer*> buffers_;
    SignalAnalysis::TresholdGroupFactory tresholdGroups_;
    std::shared_ptr<k7700::SorvuValueNode> sorvuRoot_;
    Instrument* instrument_ = nullptr;
    std::vector<HwModul*> positionDevices_; // started at the current position
    std::vector<int32_t> positions_;
    size_t positionIndex_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> loop_{false};
    std::atomic<bool> paused_{false};
    std::thread worker_;
    std::function<void()> endNotice_;
    // running_ turns false and every waiter is told.
    void SetStopped();
    // Told when running_ turns false, for WaitUntilStopped.
    std::mutex stoppedLock_;
    std::condition_variable stopped_;
    std::mutex lifeCycle_; // serialises Start, Close and BeginInit
    // Guards the devices list against StopAll, Pause and the other calls
    // that may come from any thread while Close dismantles it.
    mutable std::recursive_mutex devicesLock_;
};
