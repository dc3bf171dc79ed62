#pragma once
// The instrument the program runs on: its identity (type, processor,
// computer model with the platform revision and power-adapter rating that
// belong to it, serial number, brand) and its board and module counts.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/sensor.h"
#include "core/base/unitconv.h"
#include "core/base/units.h"
#include "device/instrument/machinefacts.h"
#include "device/instrument/modulsettings.h"
#include "model/celltype/datacelltype.h"

struct InstrumentInfo;
// What the modules of the instrument play, as the user chose it. A page that
// measures from the boards alone keeps it before it closes the sources and
// puts it back when the user leaves the page.
struct SignalSourceChoice {
    struct Modul {
        int32_t kind = SOURCE_BOARD;
        std::wstring name;   // the record, demo, generator or WAV file
        std::wstring folder; // the folder of a played record
        std::shared_ptr<k7700::RecordWav> wav;
        int32_t soundCardDevice = -1;
    };
    std::vector<Modul> moduls;
};

class InstrumentGlobals;
struct InstrumentInputSettings;
struct MultiplexerSettings;
class ParamEditStates;

class Instrument
{
  public:
    static constexpr uint8_t kBrandCount = 7;

    // What the board discovery learnt of one attached board.
    struct BoardIdentity {
        std::wstring serialNumber; // empty when the board holds none
        std::wstring typeName;     // empty when the board holds none
    };

    // Identifies the platform from the machine. A failed processor or model
    // query is logged and leaves its texts empty; construction completes.
    // The input and multiplexer settings are the program's unless given.
    explicit Instrument(const MachineFacts& facts, const MultiplexerSettings* multiplexer = nullptr,
                        const InstrumentInputSettings* input = nullptr);

    // "KR7", "KR7 II" or "KR8" for the layout type 0, 1 or any other.
    static std::wstring GetTypeName(int32_t layoutType);

    // The first board's serial number (else the first held one), behind
    // the OEM product prefix when one is set; empty without boards.
    std::wstring GetSerialNumber() const;
    std::wstring GetExportTypeName(int32_t layoutType) const;
    void GetInstrumentInfo(InstrumentInfo& info, int32_t layoutType) const;
    // Writes this instrument's information file "info" into `directory`
    // when its content changed (InstrumentInfo::WriteIfChanged). A failure
    // is logged ("Error while writing info file") and stops nobody: the
    // result, 0 or the file's error code, is only for the caller's record.
    int WriteInfoFile(const std::wstring& directory, int32_t layoutType) const;

    uint8_t GetBrand() const { return brand_; }
    std::string GetBrandName() const;
    std::wstring GetBrandText() const; // empty for brand 0
    bool IsOemBrand() const { return brand_ == 2 || brand_ == 3; }
    // The one OEM brand whose help pages have their own sub-folder.
    bool HasOwnHelp() const { return brand_ == 2; }
    // The boards' hardware needs a newer firmware than older updates carry.
    bool RequiresNewerFirmware() const { return requiresNewerFirmware_; }
    void SetRequiresNewerFirmware(bool needed) { requiresNewerFirmware_ = needed; }
    bool IsRegionalBrand() const { return brand_ == 5 || brand_ == 6; }
    std::wstring GetBrandFileSuffix() const;
    bool AllowsRegionalTexts(int32_t layoutType) const;
    bool IsLanguageAllowed(const std::wstring& fileName, int32_t layoutType) const;

    // The brand named by the brand file of the data folder
    // (k7700::GetBrandFilePath, its whole content, exactly), else the
    // boards' brand when the file is missing.
    void LoadBrand(uint8_t boardsBrand);
    void SetBrand(uint8_t code);
    // False for the present brand, 0, or 7 and above; else sets it, the OEM
    // flag of the global settings, and stores the settings.
    bool ChangeBrand(uint8_t code, InstrumentGlobals& globals, const std::function<void()>& saveSettings);

    // The board discovery's counts: modules = boards x multiplexer positions.
    // Module j is board j mod boards at multiplexer position j / boards.
    // Other counts rebuild the module records; the same counts keep them.
    void InitCnt(uint32_t boards, uint32_t modules);
    // The instrument keeps 4 and 4 channels per module unless it has one
    // module, which may have 1 to 3; every record takes `ac` and `dc`, and
    // the sensors of the channels from `ac` on lose their ICP supply.
    void InitChannelsCnt(int32_t ac, int32_t dc);
    uint32_t GetModulCount() const { return modules_; }
    uint32_t GetBoardCount() const { return boards_; }
    uint32_t GetAcPerModul() const { return acPerModul_; }
    uint32_t GetDcPerModul() const { return dcPerModul_; }
    uint32_t GetAcChannelCount() const { return modules_ * acPerModul_; }
    // Per module when "dc and tacho multiplexed", else per board.
    uint32_t GetDcChannelCount() const;
    uint32_t GetTachoCount() const;

    // Module records; null for an index not below the module count.
    ModulSettings* GetModul(uint32_t index);
    const ModulSettings* GetModul(uint32_t index) const;

    // Global channel numbers: module x per-module count + channel. The
    // getters take a module beyond the count as module 0 (null without
    // modules); the setters do nothing for it.
    const k7700::Sensor* GetChannel(uint32_t channel) const;
    const k7700::SensorType* GetDcChannel(uint32_t channel) const;
    const k7700::SensorTacho* GetTacho(uint32_t input) const;
    const ChannelRecord* GetChannelRecord(uint32_t channel) const;
    void SetChannel(uint32_t channel, const k7700::Sensor& sensor);
    void SetDcChannel(uint32_t channel, const k7700::SensorType& type);
    void SetTacho(uint32_t input, const k7700::SensorTacho& tacho);
    void SetChannelRecord(uint32_t channel, const ChannelRecord& record);
    // The first record the getters above give, over every AC channel, DC
    // channel or tacho input in global order; null when none gives one (no
    // modules, or only file-played modules without their readers).
    const k7700::Sensor* GetFirstSensor() const;
    const k7700::SensorType* GetFirstSensorType() const;
    const k7700::SensorTacho* GetFirstTacho() const;
    // The same sensor into every AC channel, as SetChannel writes it.
    void SetAllChannels(const k7700::Sensor& sensor);
    // The machine and the bearing of an AC channel (own copies, whatever
    // the source); null and nothing for a channel beyond the count.
    const k7700::MachineClass* GetChannelMachine(uint32_t channel) const;
    void SetChannelMachine(uint32_t channel, const k7700::MachineClass& machine);
    const k7700::Bearing* GetChannelBearing(uint32_t channel) const;
    void SetChannelBearing(uint32_t channel, const k7700::Bearing& bearing);
    bool IsAcChannelAvailable(uint32_t channel) const;
    // No board of the instrument takes wireless sensors.
    bool SupportsWirelessSensors() const { return false; }
    bool AnyPulsesPerRotationInvalid() const;
    bool AnyIcpFlag() const;
    // Whether the channel's sensor, as its module's source gives it,
    // measures a current: its unit converts to the ampere without
    // integration. False without a sensor and for a channel beyond the
    // count.
    bool IsCurrentChannel(uint32_t channel) const;
    // Every module's channel marks and the value kept with each own sensor
    // record (ModulSettings::ClearChannelMarks). The analyser page clears
    // them when it is made and when it goes, so that its first start shows
    // the sensors it uses again.
    void ClearSensorOverrides();

    // Whether all channels agree, per setting code: every later channel that
    // has settings is merged into the states (ParamEditStates::Merge)
    // against the reference, the first channel that has settings.
    void CompareSensors(ParamEditStates& states) const;
    void CompareSensorTypes(ParamEditStates& states) const;
    void CompareTachos(ParamEditStates& states) const;
    // Channel 0's ISO record (the machine class: its group and foundation,
    // the channel record's two flags) against every later AC channel's
    // below 4 of its module; nothing with fewer than two AC channels.
    void CompareChannelRecords(ParamEditStates& states) const;
    // Module 0 channel 0's bearing against the channels below 4 of every
    // module: the whole record, the rotating race and the first four reals.
    void CompareBearings(ParamEditStates& states) const;
    // Writes the template's edited settings (ParamEditStates::IsEdited)
    // into every channel and keeps the others.
    void ApplySensorToAll(const k7700::Sensor& sensor, const ParamEditStates& states);
    void ApplySensorTypeToAll(const k7700::SensorType& type, const ParamEditStates& states);
    void ApplyTachoToAll(const k7700::SensorTacho& tacho, const ParamEditStates& states);
    // The edited group and foundation of the ISO record into every AC
    // channel below 4 of each module; both states are Equal afterwards.
    void ApplyChannelRecordToAll(const k7700::MachineClass& machine, ParamEditStates& states);
    // The whole-record code copies the source, and with an entered
    // bearing its data too; every bearing code is equal afterwards.
    void ApplyBearingToAll(const k7700::Bearing& bearing, ParamEditStates& states);

    // mA with "dc input in mA", else mV.
    k7700::Unit GetDefaultDcUnit() const;
    bool IsDcInputInMilliampere() const;
    // "dc input in mA" with its "dc input resistor[ohm]".
    const InstrumentInputSettings& GetInputSettings() const { return *input_; }
    // True with 0 when the channel's sensor gives velocity (mm/s), with 1
    // when it gives displacement (µm); the integration count of the way.
    bool GetChannelVelocityKind(uint32_t channel, int& integrations, int& displacement) const;
    // The first channel of the module holding `channel` that gives velocity,
    // else the first that gives displacement; std::runtime_error without one.
    uint32_t FindVelocityChannelInModul(uint32_t channel) const;

    // The own records of the channels, whatever the source plays; a module
    // beyond the count is taken as module 0 (null without modules), and the
    // setters do nothing for it.
    const k7700::Sensor* GetChannelRaw(uint32_t channel) const;
    const k7700::SensorType* GetDcChannelRaw(uint32_t channel) const;
    const k7700::SensorTacho* GetTachoRaw(uint32_t input) const;
    void SetChannelRaw(uint32_t channel, const k7700::Sensor& sensor);
    void SetDcChannelRaw(uint32_t channel, const k7700::SensorType& type);
    void SetTachoRaw(uint32_t input, const k7700::SensorTacho& tacho);

    // What a measurement cell asks of the instrument.
    // The channels a cell of this effective type chooses from: speed inputs
    // for speed, DC channels for dc and centre line, 8 binary inputs, none
    // for the infrared thermometer, AC channels for every other type.
    uint32_t GetCellChannelCount(const k7700::DataCellTypeParam& cell) const;
    // Whether the instrument has every input the data type needs (a speed
    // measurement a tacho input, dc and centre line DC channels, the
    // two-channel types two AC channels); true for the other types.
    bool IsMeasTypeSupported(k7700::DataType type) const;
    // The units of the cell's channels as the sources give them: AC sensors,
    // DC transducers, then Hz per speed input; missing records skipped.
    std::vector<k7700::Unit> GetCellChannelUnits(const k7700::DataCellTypeParam& cell) const;
    // The most integrations (positive) from a channel's unit to the cell's
    // measured unit; 0 for a type that does not integrate or without units.
    int GetCellMaxIntegration(const k7700::DataCellTypeParam& cell) const;
    // The largest sensor kind (k7700::Sensor::sensorKind) among the sensors
    // of the modules whose AC channels the record measures; 0 for a record
    // without AC channels.
    int32_t GetMaxSensorKind(const k7700::DataCellTypeParam& cell) const;
    // The own channel record of the cell's first AC channel; null without
    // one or beyond the count.
    const ChannelRecord* GetCellChannelRecord(const k7700::DataCellTypeParam& cell) const;
    // The module the cell's channels lie on; null when that is none.
    ModulSettings* GetModulOfCell(const k7700::DataCellTypeParam& cell);
    const ModulSettings* GetModulOfCell(const k7700::DataCellTypeParam& cell) const;
    // The conditions under which a cell's parameter list is built and
    // checked: the instrument's channels, per-module counts and groups, and
    // with `globals` the units system and number precision. `octave` offers
    // the acoustic types and averagings.
    std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions>
    GetParamsConditions(bool octave, const InstrumentGlobals* globals = nullptr) const;

    // Start modes and triggers, on every module unless one is named.
    void SetStartMode(int32_t mode);
    // 1 when the user's trigger starts on the trigger, else 0.
    void SetStartModeFromTrigger();
    // From the user's run-up start: manual 5, speed 4, time 3, time or
    // speed 7, asap all 1, anything else 2.
    void SetStartModeFromRunupMode();
    void SetTriggerSource(int32_t source);
    void SetTriggerSlope(int32_t slope);
    // Percent of a frame before the trigger (negative: a delay after it),
    // kept within −100 … 100.
    void SetTriggerPre(int8_t pretrigger);
    // An amplitude trigger on the module of a global AC channel (taken as a
    // byte); nothing for a module beyond the count.
    void SetTriggerLevel(double level, uint32_t channel);
    void SetTriggerChannels(const std::vector<int32_t>& channels);
    // Start mode 0, the working trigger a copy of the user's, the list
    // empty; with more than one module no amplitude trigger survives.
    void ResetTriggers();
    int32_t* GetModulStartMode(uint32_t index);
    k7700::TriggerParam* GetModulTrigger(uint32_t index);
    k7700::TriggerParam* GetModulTriggerDefaults(uint32_t index);

    // The recently used phase-shift frequencies (Hz), oldest first; at most
    // kPhaseShiftCapacity. Adding one already listed moves it to the end; a
    // full list drops its oldest.
    static constexpr size_t kPhaseShiftCapacity = 5;
    void AddPhaseShiftFrequency(double hz);
    void ClearPhaseShiftFrequencies() { phaseShift_.clear(); }
    const std::vector<double>& GetPhaseShiftFrequencies() const { return phaseShift_; }

    // The recently used bearings, oldest first, at most
    // kRecentBearingCapacity; the same rules as the frequencies.
    static constexpr size_t kRecentBearingCapacity = 10;
    void AddRecentBearing(const k7700::BearingData& bearing);
    void ClearRecentBearings() { recentBearings_.clear(); }
    const std::vector<k7700::BearingData>& GetRecentBearings() const { return recentBearings_; }

    // Signal sources of every module.
    void CloseSources();
    // What the modules play as the user chose it (SignalSourceChoice).
    SignalSourceChoice GetSourceChoice() const;
    // Every module as the choice has it (a played record opened again from
    // its folder, as OpenRecSource does; modules beyond the choice on the
    // board). False when the record cannot be opened again: its module
    // stays on the board.
    bool SetSourceChoice(const SignalSourceChoice& choice);
    void SetAllDemo(const std::wstring& name);
    void SetAllGenerator(const std::wstring& name);
    void SetAllSoundCard();
    void SetAllMath();
    void SetAllTremix();
    // Nothing for a module beyond the count.
    void SetSoundCardDevice(uint32_t modul, int32_t index);
    // Where the start-up choice of the signal sources looks.
    struct SignalSourcePlaces {
        std::wstring settingsFile;      // sections "SIGNAL SOURCE <module>"
        std::wstring recordsFolder;     // the recorder's records
        std::wstring commandLineRecord; // played instead of everything else
        std::wstring record = L"live";  // the record to play without boards
        bool boardsFound = false;       // the board discovery found one
    };
    // Every module to the board; then the command line's record, else each
    // module's source from its section ("type", "name", "id"; a stored
    // record goes to the module its header names, a WAV file to module 0).
    // Without boards and with every module still on the board, the record
    // named by the setting (unless "live"), else the first playable record
    // of the records folder, is played. A WAV file that cannot be opened
    // leaves its module on the board; the result holds a text for each
    // such file ("The WAV file "<name>" cannot be opened."), for the user.
    std::vector<std::wstring> LoadSignalSources(const SignalSourcePlaces& places);
    // Every module on a WAV file without reader, then module 0 with `reader`
    // and the file's name (kept only with a reader).
    bool SetWavSource(const std::shared_ptr<k7700::RecordWav>& reader, const std::wstring& name = {});
    // Makes the record `name` of `directory` the source of the modules:
    // every module goes to the board, then the record's player goes to
    // module 0 (one module) or to the module its header names. False, with
    // every module on the board, for a record that cannot be opened, holds
    // no data or names no module of the instrument. `flag` is the player's
    // stop mode (1: every reading starts at the first block). The player's
    // preview is built at once: its current row (the first AC channel's
    // until the user picks another) names the channel heard while the
    // record plays, whether a page shows the preview or not.
    bool OpenRecSource(const std::wstring& directory, const std::wstring& name, int32_t flag);
    // Replaces module `modul`'s point settings by a copy; nothing for a
    // module beyond the count.
    void SetModulPointSettings(uint32_t modul, const k7700::MeasPointSettings& settings);
    // Module `modul`'s point settings; a module beyond the count is taken
    // as module 0 (null without modules).
    const k7700::MeasPointSettings* GetModulPointSettings(uint32_t modul) const;
    // Every module's settings as a measuring point keeps them, in module
    // order: the module's point record with its own sensors, DC sensor
    // types, bearings, settling prolongation and the user's trigger.
    std::vector<k7700::MeasPointSettings> GetPointSettingsList() const;
    // Module 0's of them with those of modules 1 ... M-1 chained below it
    // (a default record without modules): what a new measuring point takes.
    k7700::MeasPointSettings GetPointSettings() const;

    // Values a measuring page hands to every module.
    // The running speed (Hz) with its flag and word
    // (ModulSettings::reference): zeros when a page opens, the page's speed
    // at a start.
    void SetReferenceValue(double value, uint8_t flag, uint32_t word);
    // Each module's running speed becomes the stored value of its point
    // settings (value_a, the point's nominal speed), flag and word 0.
    void ResetReferenceValue();
    // The second speed (Hz; the motor-current cells' supply frequency).
    void SetSpeedValue(double hz);
    // The settling prolongation (seconds) of every module: the device loop
    // lengthens its initialisation by it.
    void SetSettlingProlongation(uint32_t seconds);
    // The value of the measuring point (its shaft diameter) into every
    // module's point settings; the records measured then carry it as a
    // plain number (MeasEngine::AddMeas).
    void SetPointValue(const k7700::ValueWithUnit& value);
    int32_t GetSourceKind() const;
    // The name of the current source: the record a module plays, else by
    // module 0's kind "Live", the demo, generator or WAV file's name,
    // "Sound Card", "Math" or "Tremix" ("???" for anything else).
    std::wstring GetSourceName() const;
    // The current source's name with its kind (1 while a module plays a
    // record, else module 0's kind).
    std::wstring GetRecSourcePath(int32_t* kind = nullptr) const;
    // Whether a module plays the record `name` of `directory`.
    bool IsCurrentRecSource(const std::wstring& directory, const std::wstring& name) const;
    // The player of the record that the first module playing a record
    // plays, with that record's name; null when no module plays one.
    k7700::RecordPlayer* GetRecordSource(std::wstring* name = nullptr) const;
    // Whether a played record's last reading stopped before the record's
    // end (a reading that reached the end starts over at the first block).
    bool HasUnfinishedRecord() const;
    // Whether every played record stands at its first block (true when no
    // module plays one).
    bool AllRecordsAtBeginning() const;
    // Whether a played record has been read since it was opened or
    // positioned by the user: only then does its next reading follow the
    // start mode (SetRecordPlayMode).
    bool AnyRecordPlayedBefore() const;
    // Where the next reading of every played record begins
    // (k7700::RecordStopMode: 0 where it stopped, 1 the first block, 2
    // where the last reading began).
    void SetRecordPlayMode(int32_t mode);
    // The other sources the source list offers besides the boards.
    bool OffersSoundCard() const { return offersSoundCard_; }
    bool OffersTremix() const { return offersTremix_; }
    void SetSourceOptions(bool soundCard, bool tremix)
    {
        offersSoundCard_ = soundCard;
        offersTremix_ = tremix;
    }
    bool HasHwModul() const;
    bool HasRecModul() const;
    bool HasRecordOrWavModul() const;
    // Whether a channel's module plays a stored record or a WAV file (a
    // change to its settings then goes to the file's copy); false for a
    // channel or input beyond the count.
    bool IsAcChannelFromFile(uint32_t channel) const;
    bool IsDcChannelFromFile(uint32_t channel) const;
    bool IsTachoFromFile(uint32_t input) const;
    bool IsAllBoard() const;

    void SetBoards(std::vector<BoardIdentity> boards) { boardIds_ = std::move(boards); }
    // The board discovery found at least one board.
    bool HasBoards() const { return !boardIds_.empty(); }
    void SetOemProductPrefix(const std::wstring& prefix) { oemPrefix_ = prefix; }
    // The short product prefix of the brand: empty unless it is an OEM
    // brand.
    std::wstring GetOemProductPrefix() const;
    void SetVersionText(const std::wstring& text) { version_ = text; }

    const std::wstring& GetCpuName() const { return cpuName_; }
    const std::wstring& GetComputerModel() const { return computerModel_; }
    const std::wstring& GetPlatformRevision() const { return platformRevision_; }
    const std::wstring& GetPowerAdapterRating() const { return powerAdapterRating_; }

  private:
    uint8_t brand_ = 0;
    bool requiresNewerFirmware_ = false;
    bool offersSoundCard_ = false;
    bool offersTremix_ = false;
    std::wstring cpuName_;
    std::wstring computerModel_;
    std::wstring platformRevision_;
    std::wstring powerAdapterRating_;
    std::vector<BoardIdentity> boardIds_;
    std::wstring oemPrefix_;
    std::wstring version_;
    void PublishCounts() const;
    template <typename Getter> auto First(uint32_t count, Getter get) const -> decltype(get(0u));

    const MultiplexerSettings* multiplexer_;
    const InstrumentInputSettings* input_;
    uint32_t modules_ = 0;
    uint32_t boards_ = 0;
    uint32_t acPerModul_ = 4;
    uint32_t dcPerModul_ = 4;
    std::vector<ModulSettings> moduls_;
    std::vector<double> phaseShift_;
    std::vector<k7700::BearingData> recentBearings_;
};

// The program's one instrument, identified from this machine.
Instrument& GlobalInstrument();

// A row of the platform models: key words that must all occur in the
// computer model (lower case, blanks removed), and what that platform is.
struct PlatformModel {
    std::vector<std::wstring> keyWords;
    const wchar_t* revision;
    const wchar_t* adapter;
};
// The first matching row; null when none matches.
const PlatformModel* find_platform_model(const std::wstring& computerModel);
