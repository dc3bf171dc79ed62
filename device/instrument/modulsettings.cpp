#include "device/instrument/modulsettings.h"

#include <algorithm>
#include <cmath>

ModulSettings::ModulSettings()
{
    for (auto& s : sensors) {
        s = k7700::Sensor::Default();
        s.icp = false;
    }
    for (auto& t : sensorTypes) {
        t = k7700::SensorType::Default();
        t.typeKind = 0;
    }
    tacho = k7700::SensorTacho::Default();
    ClearChannelMarks();
}

void ModulSettings::ClearChannelMarks()
{
    // A DC sensor type's axis letter (typeKind) is part of the sensor's
    // identity and is stored with the settings: it stays.
    for (auto& s : sensors)
        s.extra = 0;
    acConfirmed.fill(0);
    dcConfirmed.fill(0);
}

const k7700::Sensor* ModulSettings::GetSensor(uint32_t channel) const
{
    const uint32_t c = channel < kChannels ? channel : 0;
    if (sourceKind == SOURCE_WAV && wavReader)
        return wavReader->GetSensor(static_cast<int>(c));
    if (sourceKind == SOURCE_RECORD && recordPlayer)
        return recordPlayer->GetSensor(static_cast<int>(c)); // the playback copy
    if (IsFilePlayed())
        return nullptr;
    return &sensors[channel < kChannels ? channel : 0];
}

std::array<uint8_t, 4> ModulSettings::GetChannelFlags() const
{
    std::array<uint8_t, 4> flags{};
    for (uint32_t c = 0; c < flags.size(); ++c) {
        const k7700::Sensor* sensor = GetSensor(c);
        flags[c] = sensor != nullptr && sensor->GetIcp() ? 1 : 0;
    }
    return flags;
}

const k7700::SensorType* ModulSettings::GetSensorType(uint32_t channel) const
{
    const uint32_t c = channel < kChannels ? channel : 0;
    // A played file carries the sensor types of its channels like their
    // sensors.
    if (sourceKind == SOURCE_WAV && wavReader)
        return wavReader->GetSensorType(static_cast<int>(c));
    if (sourceKind == SOURCE_RECORD && recordPlayer)
        return recordPlayer->GetSensorType(static_cast<int>(c));
    if (IsFilePlayed())
        return nullptr;
    return &sensorTypes[c];
}

const k7700::SensorTacho* ModulSettings::GetTachoRecord(uint32_t index) const
{
    // A module has one tacho input; another index reads the own record.
    if (index != 0)
        return &tacho;
    // A played file carries the tacho record it was made with, which the
    // user may change for the playback like its sensors.
    if (sourceKind == SOURCE_WAV && wavReader)
        return wavReader->GetTachoRecord(0);
    if (sourceKind == SOURCE_RECORD && recordPlayer)
        return recordPlayer->GetTachoRecord();
    if (IsFilePlayed())
        return nullptr;
    return &tacho;
}

// While a file plays, an edited sensor goes into the playback copy of the
// file's records, which GetSensor hands out; the module's own record waits
// unchanged for the end of the playback.
void ModulSettings::SetSensor(uint32_t channel, const k7700::Sensor& sensor)
{
    if (sourceKind == SOURCE_RECORD) {
        if (recordPlayer)
            recordPlayer->SetSensor(static_cast<int>(channel), &sensor);
        return;
    }
    if (sourceKind == SOURCE_WAV) {
        if (wavReader)
            wavReader->SetSensor(static_cast<int>(channel), &sensor);
        return;
    }
    if (channel < kChannels)
        sensors[channel] = sensor;
}

void ModulSettings::SetSensorType(uint32_t channel, const k7700::SensorType& type)
{
    if (sourceKind == SOURCE_RECORD) {
        if (recordPlayer)
            recordPlayer->SetSensorType(static_cast<int>(channel), &type);
        return;
    }
    if (sourceKind == SOURCE_WAV) {
        if (wavReader)
            wavReader->SetSensorType(static_cast<int>(channel), &type);
        return;
    }
    if (channel < kChannels)
        sensorTypes[channel] = type;
}

void ModulSettings::SetTachoRecord(uint32_t index, const k7700::SensorTacho& record)
{
    if (sourceKind == SOURCE_RECORD) {
        if (recordPlayer)
            recordPlayer->SetTachoRecord(static_cast<int>(index), &record);
        return;
    }
    if (sourceKind == SOURCE_WAV) {
        if (wavReader)
            wavReader->SetTachoRecord(static_cast<int>(index), &record);
        return;
    }
    if (index == 0)
        tacho = record;
}

// A played file has the channels it recorded; without its reader, none.
bool ModulSettings::IsAcChannelAvailable(uint32_t channel) const
{
    if (channel >= kChannels)
        return false;
    const auto c = static_cast<int32_t>(channel);
    if (sourceKind == SOURCE_RECORD)
        return recordPlayer && recordPlayer->GetHeader().IsChannelOn(c);
    if (sourceKind == SOURCE_WAV)
        return wavReader && wavReader->GetHeader().IsChannelOn(c);
    return true;
}

bool ModulSettings::IsDcChannelAvailable(uint32_t channel) const
{
    if (channel >= kChannels)
        return false;
    const auto c = static_cast<int32_t>(channel);
    if (sourceKind == SOURCE_RECORD)
        return recordPlayer && recordPlayer->GetHeader().IsDcChannelOn(c);
    if (sourceKind == SOURCE_WAV)
        return wavReader && wavReader->GetHeader().IsDcChannelOn(c);
    return true;
}

std::pair<bool, int32_t> ModulSettings::GetCellChannelKey(const std::vector<uint8_t>& acChannels,
                                                          uint32_t acPerModul) const
{
    if (sourceKind != SOURCE_BOARD)
        return {false, 0};
    const uint32_t perModul = std::max<uint32_t>(acPerModul, 1);
    for (const uint8_t channel : acChannels) {
        const k7700::Sensor& sensor = sensors[(channel % perModul) % kChannels];
        if (sensor.IsDerived())
            return sensor.GetDerivedInfo();
    }
    return {false, 0};
}

bool ModulSettings::IsPulsesPerRotationInvalid() const
{
    const k7700::SensorTacho* t = GetTachoRecord(0);
    if (t == nullptr)
        return false;
    // A value that does not survive the round trip through a 32-bit count
    // (fractions, negatives, 2^32 and above, NaN) is invalid.
    const double ppr = t->ppr;
    if (!(ppr >= 0 && ppr < 4294967296.0))
        return true;
    return static_cast<double>(static_cast<uint32_t>(ppr)) != ppr;
}

bool ModulSettings::IsSpeedMultiplierOne() const
{
    const k7700::SensorTacho* t = GetTachoRecord(0);
    return t != nullptr && t->speedCoef == 1.0;
}

void ModulSettings::ReleaseSource()
{
    if (recordPlayer) {
        recordPlayer->Close();
        recordPlayer.reset();
    }
    wavReader.reset();
}

void ModulSettings::SetRecordSource(std::shared_ptr<k7700::RecordPlayer> player, const std::wstring& name)
{
    SetKind(SOURCE_RECORD);
    sourceName = name;
    recordPlayer = std::move(player);
}

void ModulSettings::SetWavSource(std::shared_ptr<k7700::RecordWav> reader)
{
    SetKind(SOURCE_WAV);
    wavReader = std::move(reader);
}

void ModulSettings::SetDemoSource(const std::wstring& name)
{
    SetKind(SOURCE_DEMO);
    sourceName = name;
}

void ModulSettings::SetGeneratorSource(const std::wstring& name)
{
    SetKind(SOURCE_GENERATOR);
    sourceName = name;
}
