#pragma once
// The settings record of one hardware module (one board at one multiplexer
// position): its signal-source kind and its channel settings.
//
// Channel settings are read and written "source-aware": a module playing a
// stored record (kind 1) or a WAV file (kind 4) takes them from the playback
// copy of the file's header that its player or reader keeps (sensors, sensor
// types and the tacho record), the others from their own copy. Without its
// player or reader such a module has no channel settings (null) and no
// available channels.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/sensor.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/wavfile.h"
#include "model/project/machineclass.h"
#include "model/project/measpoint.h"
#include "model/project/triggerparam.h"

// A channel's word and two flag bytes.
struct ChannelRecord {
    uint32_t word = 0;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    bool operator==(const ChannelRecord&) const = default;
};

enum SourceKind : int32_t {
    SOURCE_BOARD = 0,
    SOURCE_RECORD = 1,
    SOURCE_DEMO = 2,
    SOURCE_GENERATOR = 3,
    SOURCE_WAV = 4,
    SOURCE_SOUND_CARD = 5,
    SOURCE_MATH = 6,
    SOURCE_UNUSED = 7, // behaves as the board
    SOURCE_TREMIX = 8,
};

class ModulSettings
{
  public:
    static constexpr uint32_t kChannels = 4;

    ModulSettings();

    // Source-aware reads: null for a file-played module without its player
    // or reader; channels above 3 give channel 0's record, a tacho index
    // other than 0 the own tacho record.
    const k7700::Sensor* GetSensor(uint32_t channel) const;
    const k7700::SensorType* GetSensorType(uint32_t channel) const;
    const k7700::SensorTacho* GetTachoRecord(uint32_t index) const;
    // The ICP flags of the four AC channels' source-aware sensor records
    // (0 for a missing record).
    std::array<uint8_t, 4> GetChannelFlags() const;
    // Source-aware writes: into the playback copy of a played file (nothing
    // without its player or reader); nothing for a channel above 3 or a
    // tacho index other than 0.
    void SetSensor(uint32_t channel, const k7700::Sensor& sensor);
    void SetSensorType(uint32_t channel, const k7700::SensorType& type);
    void SetTachoRecord(uint32_t index, const k7700::SensorTacho& tacho);

    // The own copies, whatever the source.
    k7700::Sensor& OwnSensor(uint32_t channel) { return sensors[channel < kChannels ? channel : 0]; }
    k7700::SensorType& OwnSensorType(uint32_t channel)
    {
        return sensorTypes[channel < kChannels ? channel : 0];
    }
    ChannelRecord& OwnChannelRecord(uint32_t channel) { return channels[channel < kChannels ? channel : 0]; }

    // False above channel 3; a played file's channels are those its header
    // recorded (none without the reader); every channel of the others.
    bool IsAcChannelAvailable(uint32_t channel) const;
    bool IsDcChannelAvailable(uint32_t channel) const;
    // The channel marks cleared, and with them the 32-bit value kept with
    // each own sensor record (`extra`), as a new record has them. A sensor
    // type's axis letter is part of the sensor and stays.
    void ClearChannelMarks();
    bool IsFilePlayed() const { return sourceKind == SOURCE_RECORD || sourceKind == SOURCE_WAV; }
    // The channel key the engine binds a cell's device by: on a board module
    // the derived flag and source number of the first of the cell's AC
    // channels (instrument-wide numbers, `acPerModul` a module) whose own
    // sensor is derived from another device; {false, 0} otherwise.
    std::pair<bool, int32_t> GetCellChannelKey(const std::vector<uint8_t>& acChannels,
                                               uint32_t acPerModul) const;
    // Pulses per rotation that a 32-bit unsigned count cannot hold exactly.
    bool IsPulsesPerRotationInvalid() const;
    bool IsSpeedMultiplierOne() const;

    // Every setter releases the source first: the record player is closed
    // and dropped, the reference to the WAV reader dropped. The release
    // itself keeps the kind.
    void ReleaseSource();
    void SetBoardSource() { SetKind(SOURCE_BOARD); }
    // The module takes the opened player of the record `name`.
    void SetRecordSource(std::shared_ptr<k7700::RecordPlayer> player, const std::wstring& name);
    // One more holder of the shared reader; an empty pointer leaves the
    // module without reader.
    void SetWavSource(std::shared_ptr<k7700::RecordWav> reader);
    void SetDemoSource(const std::wstring& name);
    void SetGeneratorSource(const std::wstring& name);
    void SetSoundCardSource() { SetKind(SOURCE_SOUND_CARD); }
    void SetMathSource() { SetKind(SOURCE_MATH); }
    void SetTremixSource() { SetKind(SOURCE_TREMIX); }

    int32_t sourceKind = SOURCE_BOARD;
    int32_t acChannels = 4;
    int32_t dcChannels = 4;
    uint32_t boardNumber = 0;
    uint32_t mpxPosition = 0;
    uint32_t modulIndex = 0;
    int32_t soundCardDevice = -1;
    std::wstring sourceName;
    // The readers of a file-played module (kind 1 and kind 4); the sources
    // borrow them.
    std::shared_ptr<k7700::RecordPlayer> recordPlayer;
    std::shared_ptr<k7700::RecordWav> wavReader;

    // The module's own channel settings.
    std::array<k7700::Sensor, kChannels> sensors;
    std::array<k7700::SensorType, kChannels> sensorTypes;
    k7700::SensorTacho tacho;
    std::array<ChannelRecord, kChannels> channels;
    // The machine and the bearing each AC channel measures.
    std::array<k7700::MachineClass, kChannels> machines;
    std::array<k7700::Bearing, kChannels> bearings;
    uint32_t settlingProlongation = 0; // seconds
    // The channel marks: set when a measurement first used the channel's
    // sensor and the user was shown it; 0 at start-up, cleared again when
    // the analyser page opens (ClearChannelMarks).
    std::array<uint8_t, kChannels> acConfirmed{};
    std::array<uint8_t, kChannels> dcConfirmed{};
    k7700::TriggerParam triggerDefaults; // the user's trigger settings
    // The settings of the measuring point the module measures.
    k7700::MeasPointSettings pointSettings;

    // The working start mode and trigger of a measurement, set before each
    // start (Instrument::ResetTriggers and the page's choices).
    int32_t startMode = 0;
    k7700::TriggerParam trigger;
    std::vector<int32_t> triggerList;
    // With an amplitude trigger: the spectra take off the background, the
    // spectrum of the signal before the first trigger.
    bool background = false;

    // The running speed a measuring page hands to the module at a start
    // (the reference-value block; zeros while no page has handed one): the
    // speed in Hz, a flag set when it is the measuring point's nominal
    // speed, which only Merol cells take, and a word kept with them. A
    // reading that finds no speed of its own takes the speed (the cell's
    // default speed).
    struct ReferenceValue {
        double value = 0.0; // Hz
        uint8_t flag = 0;   // 1: for Merol cells only
        uint32_t word = 0;
        bool operator==(const ReferenceValue&) const = default;
    };
    ReferenceValue reference;
    // The second speed a page handed to the module (the speed value; Hz, 0:
    // none): the supply-line frequency of the motor-current cells.
    double speed2Value = 0;

  private:
    void SetKind(int32_t kind)
    {
        ReleaseSource();
        sourceKind = kind;
        sourceName.clear();
    }
};
