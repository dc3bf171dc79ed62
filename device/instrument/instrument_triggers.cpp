// Start modes and working triggers of the instrument's modules.

#include "device/instrument/instrument.h"

#include <algorithm>

void Instrument::SetStartMode(int32_t mode)
{
    for (ModulSettings& m : moduls_)
        m.startMode = mode;
}

void Instrument::SetStartModeFromTrigger()
{
    // Any nonzero startOnTrigger becomes mode 1. Each module follows its own defaults, so the
    // modes may differ afterwards.
    for (ModulSettings& m : moduls_)
        m.startMode = m.triggerDefaults.startOnTrigger != 0 ? 1 : 0;
}

void Instrument::SetStartModeFromRunupMode()
{
    // Translates each module's run-up setting into a start mode. The numbers do not follow the
    // order of the cases, and a value not listed ends as mode 2. Mode 1 is also what
    // SetStartModeFromTrigger gives.
    for (ModulSettings& m : moduls_) {
        switch (m.triggerDefaults.runupStart) {
        case k7700::RUNUP_MANUAL:
            m.startMode = 5;
            break;
        case k7700::RUNUP_SPEED:
            m.startMode = 4;
            break;
        case k7700::RUNUP_TIME:
            m.startMode = 3;
            break;
        case k7700::RUNUP_TIME_OR_SPEED:
            m.startMode = 7;
            break;
        case k7700::RUNUP_ASAP_ALL:
            m.startMode = 1;
            break;
        default:
            m.startMode = 2;
            break;
        }
    }
}

void Instrument::SetTriggerSource(int32_t source)
{
    for (ModulSettings& m : moduls_)
        m.trigger.source = source;
}

void Instrument::SetTriggerSlope(int32_t slope)
{
    for (ModulSettings& m : moduls_)
        m.trigger.slope = slope;
}

void Instrument::SetTriggerPre(int8_t pretrigger)
{
    // An int8_t can hold -128 to 127, so values beyond 100 percent either way are possible: 120
    // becomes 100 and -128 becomes -100.
    for (ModulSettings& m : moduls_)
        m.trigger.pretrigger = std::clamp<int8_t>(pretrigger, -100, 100);
}

void Instrument::SetTriggerLevel(double level, uint32_t channel)
{
    const uint8_t byte = static_cast<uint8_t>(channel);
    // `channel` counts across the whole instrument. With four channels per module, channel 6 is
    // module 1, channel 2. If there is no such module, nothing changes.
    ModulSettings* m = GetModul(byte / acPerModul_);
    if (m == nullptr)
        return;
    // Setting a level also switches this one module to the amplitude trigger; the others keep
    // their source.
    m->trigger.source = k7700::TRIGGER_AMPLITUDE;
    m->trigger.channel = static_cast<uint8_t>(byte & 3);
    m->trigger.level = static_cast<float>(level);
}

void Instrument::SetTriggerChannels(const std::vector<int32_t>& channels)
{
    for (ModulSettings& m : moduls_)
        m.triggerList = channels;
}

// Call this before setting up a measurement's triggers, as it discards the working trigger, start
// mode and channel list of every module.
void Instrument::ResetTriggers()
{
    for (ModulSettings& m : moduls_) {
        m.startMode = 0;
        m.trigger = m.triggerDefaults;
        m.triggerList.clear();
        // The module's stored "neg averaging": its spectra take off the
        // background when the amplitude trigger starts them.
        m.background = m.pointSettings.meas_settings.neg_averaging;
    }
    if (moduls_.size() <= 1)
        return;
    // With several modules, no amplitude trigger survives the reset. The working trigger is a
    // separate copy by now, so both it and the defaults are changed. The change to the defaults
    // lasts: later resets and GetPointSettingsList see free run too.
    for (ModulSettings& m : moduls_) {
        if (m.trigger.source == k7700::TRIGGER_AMPLITUDE)
            m.trigger.source = k7700::TRIGGER_FREE_RUN;
        if (m.triggerDefaults.source == k7700::TRIGGER_AMPLITUDE)
            m.triggerDefaults.source = k7700::TRIGGER_FREE_RUN;
    }
}

int32_t* Instrument::GetModulStartMode(uint32_t index)
{
    ModulSettings* m = GetModul(index);
    return m == nullptr ? nullptr : &m->startMode;
}

k7700::TriggerParam* Instrument::GetModulTrigger(uint32_t index)
{
    ModulSettings* m = GetModul(index);
    return m == nullptr ? nullptr : &m->trigger;
}

k7700::TriggerParam* Instrument::GetModulTriggerDefaults(uint32_t index)
{
    if (modules_ == 0)
        return nullptr;
    // Falls back to module 0 for an index out of range, while GetModulTrigger returns null there.
    return &moduls_[index < modules_ ? index : 0].triggerDefaults;
}
