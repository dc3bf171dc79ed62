// The instrument's record source, the point settings of its modules and the
// values the measuring pages hand every module.

#include <memory>
#include <vector>

#include "core/base/recordinfo.h"
#include "core/fs/pathutils.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/wholefile.h"

// Returns true only when one module has taken over the record. The other modules stay on the
// source that SetBoardSource gave them at the top, and so do all of them once a call has returned
// false.
bool Instrument::OpenRecSource(const std::wstring& directory, const std::wstring& name, int32_t flag)
{
    for (ModulSettings& m : moduls_)
        m.SetBoardSource();
    k7700::RecordInfo info;
    if (k7700::ProjectRecorder::ReadHeaderFile(directory, name, info) != 0) {
        MainLog.LogFormat(0, L"Instrument::OpenRecSource: header of \"%s\" cannot be read", name.c_str());
        return false;
    }
    auto player = std::make_shared<k7700::RecordPlayer>();
    ModulSettings* target = nullptr;
    const std::wstring folder = k7700::CombinePath(directory, name);
    // The preview's current row names the channel a playback pacer plays.
    const bool opened = player->Open(folder, info.header, true);
    // A record is accepted only if the player took its header and a last block index of 0 or more
    // shows at least one whole block. With one module the header's source group is ignored, so a
    // record made on another module still plays there. With four modules, group 3 goes to
    // moduls_[3] and group 4 leaves target null.
    if (opened && player->GetLastBlock() >= 0) {
        if (modules_ == 1)
            target = &moduls_[0];
        else if (info.header.sourceGroup < modules_)
            target = &moduls_[info.header.sourceGroup];
    }
    if (target == nullptr) {
        // Read before Close, because the choice of log message further down still needs to know
        // whether the open player had found a block.
        const bool anyBlock = player->GetLastBlock() >= 0;
        player->Close();
        // The log says what was met, so that a refused record is not a
        // riddle: a data entry that is no file, no whole block of samples,
        // a header the player refuses, or a module this instrument lacks.
        const std::wstring data = k7700::CombinePath(folder, k7700::kRecordDataName);
        const sys::FileKind kind = sys::file_kind(data);
        // The order of the tests matters: a missing or odd data entry can also be why Open failed
        // or no block was found, so it is reported first. The last branch is reached only when the
        // module index is out of range. Source groups count from 0, so group 2 is logged as module
        // 3.
        if (kind == sys::FileKind::Missing)
            MainLog.LogFormat(0, L"Instrument::OpenRecSource: \"%s\" has no data file", name.c_str());
        else if (kind != sys::FileKind::Regular)
            MainLog.LogFormat(0, L"Instrument::OpenRecSource: the data of \"%s\" is %s, not a file; not read",
                              name.c_str(), sys::file_kind_words(kind).c_str());
        else if (!opened)
            MainLog.LogFormat(
                0, L"Instrument::OpenRecSource: the header of \"%s\" names no channels it can play",
                name.c_str());
        else if (!anyBlock)
            MainLog.LogFormat(
                0, L"Instrument::OpenRecSource: the data of \"%s\" holds no whole block of samples",
                name.c_str());
        else
            MainLog.LogFormat(
                0,
                L"Instrument::OpenRecSource: \"%s\" was recorded on module %d, which this instrument lacks",
                name.c_str(), static_cast<int>(info.header.sourceGroup) + 1);
        return false;
    }
    // Set while `player` still holds the object, since the next line moves it away.
    player->SetStopMode(flag);
    target->SetRecordSource(std::move(player), name);
    return true;
}

void Instrument::SetModulPointSettings(uint32_t modul, const k7700::MeasPointSettings& settings)
{
    if (modul >= modules_)
        return;
    // GetModulPointSettings hands out a pointer into this same record, so the argument may be the
    // target itself or something nested in it. Copying first keeps the source whole while the
    // target is overwritten.
    k7700::MeasPointSettings copy(settings);
    moduls_[modul].pointSettings = copy;
}

const k7700::MeasPointSettings* Instrument::GetModulPointSettings(uint32_t modul) const
{
    if (modules_ == 0)
        return nullptr;
    // An index out of range falls back to module 0, whereas SetModulPointSettings ignores such an
    // index. The pointer leads into the module's own record, so later setters change what it
    // shows.
    return &moduls_[modul < modules_ ? modul : 0].pointSettings;
}

// Gives one entry for each module, in module order. An entry starts as the stored point settings
// and is then overlaid with the values the module keeps outside them: sensors, bearings, settling
// time and trigger.
std::vector<k7700::MeasPointSettings> Instrument::GetPointSettingsList() const
{
    std::vector<k7700::MeasPointSettings> list;
    list.reserve(moduls_.size());
    for (const ModulSettings& m : moduls_) {
        k7700::MeasPointSettings& p = list.emplace_back(m.pointSettings);
        // An entry stands for its module alone, so whatever the stored settings have nested is
        // dropped. GetPointSettings passes the finished list to SetChain.
        p.nested.reset();
        for (uint32_t c = 0; c < ModulSettings::kChannels; ++c) {
            p.sensors[c] = m.sensors[c];
            p.sensor_types[c] = m.sensorTypes[c];
            p.bearings[c] = m.bearings[c];
        }
        p.settling_prolongation = m.settlingProlongation;
        // The user's trigger, in the point record's form (the keys of the
        // settings' "meas settings" sections).
        const k7700::TriggerParam& t = m.triggerDefaults;
        k7700::PointMeasSettings& s = p.meas_settings;
        s.trig_mode = static_cast<uint32_t>(t.startOnTrigger);
        s.trig = static_cast<uint32_t>(t.source);
        // A negative pretrigger wraps around: -10 is stored as 4294967286, and casting that back
        // to int32_t gives -10 again.
        s.pretrig = static_cast<uint32_t>(static_cast<int32_t>(t.pretrigger));
        s.threshold_level = t.level;
        s.threshold_channel = t.channel;
        s.runup_mode = static_cast<uint32_t>(t.runupStart);
        s.runup_speed = t.speedChange;
        s.runup_time = t.timeChange;
        s.use_ampl_tacho = t.levelTacho != 0;
        s.ampl_tacho_hysteresis = t.hysteresis;
        s.runup_min_speed = t.runupMinSpeed;
        s.runup_max_speed = t.runupMaxSpeed;
    }
    return list;
}

k7700::MeasPointSettings Instrument::GetPointSettings() const
{
    k7700::MeasPointSettings settings;
    settings.SetChain(GetPointSettingsList());
    return settings;
}

void Instrument::SetReferenceValue(double value, uint8_t flag, uint32_t word)
{
    for (ModulSettings& m : moduls_)
        m.reference = {value, flag, word};
}

void Instrument::ResetReferenceValue()
{
    // Each module goes back to its own stored value, so after this the references can differ
    // between modules, unlike after SetReferenceValue.
    for (ModulSettings& m : moduls_)
        m.reference = {m.pointSettings.value_a, 0, 0};
}

void Instrument::SetSpeedValue(double hz)
{
    for (ModulSettings& m : moduls_)
        m.speed2Value = hz;
}

void Instrument::SetSettlingProlongation(uint32_t seconds)
{
    for (ModulSettings& m : moduls_)
        m.settlingProlongation = seconds;
}

void Instrument::SetPointValue(const k7700::ValueWithUnit& value)
{
    // Written into the point settings themselves, so a later SetModulPointSettings replaces it.
    for (ModulSettings& m : moduls_)
        m.pointSettings.diameter = value;
}

bool Instrument::AnyRecordPlayedBefore() const
{
    for (const ModulSettings& m : moduls_)
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer && !m.recordPlayer->IsPositionSet())
            return true;
    return false;
}

bool Instrument::HasUnfinishedRecord() const
{
    for (const ModulSettings& m : moduls_)
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer && m.recordPlayer->GetPosition() > 0)
            return true;
    return false;
}

bool Instrument::AllRecordsAtBeginning() const
{
    // Modules without a record are skipped, so an instrument with no record open also answers
    // true.
    for (const ModulSettings& m : moduls_)
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer && !m.recordPlayer->IsAtStart())
            return false;
    return true;
}

// Reaches only players that are already open. A record opened later takes the flag passed to
// OpenRecSource.
void Instrument::SetRecordPlayMode(int32_t mode)
{
    for (ModulSettings& m : moduls_)
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer)
            m.recordPlayer->SetStopMode(mode);
}
