// The module records of the instrument: counts, channel access, comparison
// and copying of channel settings over all channels, channel queries and
// the modules' signal sources.

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "core/base/instrumentlimits.h"
#include "core/base/textconv.h"
#include "core/base/unitconv.h"
#include "core/fs/filesystem.h"
#include "core/fs/pathutils.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"
#include "device/instrument/settingcodes.h"
#include "dsp/parameditstates.h"
#include "platform/sys/profile.h"
#include "text/langtexts.h"

namespace
{

// The first four reals of a bearing's data, codes 98 to 101.
constexpr double k7700::BearingData::*kBearingReals[] = {
    &k7700::BearingData::balls,
    &k7700::BearingData::ball_diameter,
    &k7700::BearingData::pitch_diameter,
    &k7700::BearingData::contact_angle,
};

// The module's own record of channel c of a per-channel array; null without
// the module or for a channel above 3.
template <typename Modul, typename T>
auto own_channel(Modul* m, uint32_t c, std::array<T, ModulSettings::kChannels> ModulSettings::*field)
    -> decltype(&(m->*field)[c])
{
    // The member pointer picks the array, so one check serves the channels, machines and bearings.
    // A const module yields a pointer to a const record.
    return m != nullptr && c < ModulSettings::kChannels ? &(m->*field)[c] : nullptr;
}

bool same_name(const char* a, const char* b)
{
    // The comparison ends at the terminator or at the capacity, so leftover bytes behind a shorter
    // name do not make two names differ.
    return std::strncmp(a, b, k7700::kSensorNameCapacity) == 0;
}

void copy_name(char* target, const char* source)
{
    k7700::copy_text_n(target, k7700::kSensorNameCapacity, source);
}

} // namespace

uint32_t Instrument::GetDcChannelCount() const
{
    // Multiplexed DC inputs exist once per module, others once per board. With 4 inputs, 2 boards
    // and 4 modules that is 16 against 8, so the count can differ from what modules_ suggests.
    return dcPerModul_ * (multiplexer_->dcAndTachoMultiplexed ? modules_ : boards_);
}

uint32_t Instrument::GetTachoCount() const
{
    return multiplexer_->dcAndTachoMultiplexed ? modules_ : boards_;
}

// Copies the counts into the limits shared by the whole program. They are narrowed to 8 bits, so
// each has to stay at or below 255, and they go stale when a count changes without another call.
void Instrument::PublishCounts() const
{
    k7700::InstrumentLimits& limits = k7700::instrument_limits();
    limits.acChannels = static_cast<uint8_t>(GetAcChannelCount());
    limits.dcChannels = static_cast<uint8_t>(GetDcChannelCount());
    limits.boards = static_cast<uint8_t>(GetTachoCount());
}

void Instrument::InitChannelsCnt(int32_t ac, int32_t dc)
{
    MainLog.LogFormat(-1, L"InitChannelsCnt::InitCnt %d %d", ac, dc);
    acPerModul_ = 4;
    dcPerModul_ = 4;
    // Only a single module may have fewer than 4 channels; with several, each spans 4 numbers, so
    // channel 5 is input 1 of module 1. Both sizes end up between 1 and 4, never 0, which the
    // divisions by them elsewhere rely on.
    if (modules_ == 1) {
        if (ac >= 1 && ac <= 3)
            acPerModul_ = static_cast<uint32_t>(ac);
        if (dc >= 1 && dc <= 3)
            dcPerModul_ = static_cast<uint32_t>(dc);
    }
    // Has to follow the new sizes, because the published counts are computed from them.
    PublishCounts();
    for (ModulSettings& m : moduls_) {
        // The modules keep the numbers as passed in, not the sizes chosen above: ac = 2 with two
        // modules stores 2 here while acPerModul_ is 4.
        m.acChannels = ac;
        m.dcChannels = dc;
        // Switches ICP off on the inputs that do not exist: ac = 2 clears inputs 2 and 3, a
        // negative count clears all of them, and 4 or more clears none.
        for (int32_t c = ac < 0 ? 0 : ac; c < static_cast<int32_t>(ModulSettings::kChannels); ++c)
            m.sensors[static_cast<size_t>(c)].icp = false;
    }
}

ModulSettings* Instrument::GetModul(uint32_t index)
{
    // The null for an index past the end is what lets the setters below ignore channels that do
    // not exist. moduls_ must hold at least modules_ records.
    return index < modules_ ? &moduls_[index] : nullptr;
}

const ModulSettings* Instrument::GetModul(uint32_t index) const
{
    return index < modules_ ? &moduls_[index] : nullptr;
}

const k7700::Sensor* Instrument::GetChannel(uint32_t channel) const
{
    if (modules_ == 0)
        return nullptr;
    // Reading falls back to module 0 when the channel lies past the last module, so a result that
    // is not null does not prove that the channel exists. Callers that care have to test the range
    // first.
    const uint32_t m = channel / acPerModul_;
    return moduls_[m < modules_ ? m : 0].GetSensor(channel % acPerModul_);
}

const k7700::SensorType* Instrument::GetDcChannel(uint32_t channel) const
{
    if (modules_ == 0)
        return nullptr;
    const uint32_t m = channel / dcPerModul_;
    return moduls_[m < modules_ ? m : 0].GetSensorType(channel % dcPerModul_);
}

const k7700::SensorTacho* Instrument::GetTacho(uint32_t input) const
{
    if (modules_ == 0)
        return nullptr;
    // A module has one tacho record in use, number 0, so the input number is also the module
    // number.
    return moduls_[input < modules_ ? input : 0].GetTachoRecord(0);
}

const ChannelRecord* Instrument::GetChannelRecord(uint32_t channel) const
{
    // No fallback to module 0 here: a channel past the last module gives null, unlike GetChannel.
    return own_channel(GetModul(channel / acPerModul_), channel % acPerModul_, &ModulSettings::channels);
}

void Instrument::SetChannel(uint32_t channel, const k7700::Sensor& sensor)
{
    // Goes through the module's SetSensor, as GetChannel goes through GetSensor, whereas
    // SetChannelRaw writes the module's own array directly.
    if (ModulSettings* m = GetModul(channel / acPerModul_))
        m->SetSensor(channel % acPerModul_, sensor);
}

void Instrument::SetDcChannel(uint32_t channel, const k7700::SensorType& type)
{
    if (ModulSettings* m = GetModul(channel / dcPerModul_))
        m->SetSensorType(channel % dcPerModul_, type);
}

void Instrument::SetTacho(uint32_t input, const k7700::SensorTacho& tacho)
{
    if (ModulSettings* m = GetModul(input))
        m->SetTachoRecord(0, tacho);
}

void Instrument::SetChannelRecord(uint32_t channel, const ChannelRecord& record)
{
    // Replaces the whole record at once; a channel without a module of its own is ignored.
    if (auto* own =
            own_channel(GetModul(channel / acPerModul_), channel % acPerModul_, &ModulSettings::channels))
        *own = record;
}

const k7700::MachineClass* Instrument::GetChannelMachine(uint32_t channel) const
{
    return own_channel(GetModul(channel / acPerModul_), channel % acPerModul_, &ModulSettings::machines);
}

void Instrument::SetChannelMachine(uint32_t channel, const k7700::MachineClass& machine)
{
    if (auto* own =
            own_channel(GetModul(channel / acPerModul_), channel % acPerModul_, &ModulSettings::machines))
        *own = machine;
}

const k7700::Bearing* Instrument::GetChannelBearing(uint32_t channel) const
{
    return own_channel(GetModul(channel / acPerModul_), channel % acPerModul_, &ModulSettings::bearings);
}

void Instrument::SetChannelBearing(uint32_t channel, const k7700::Bearing& bearing)
{
    if (auto* own =
            own_channel(GetModul(channel / acPerModul_), channel % acPerModul_, &ModulSettings::bearings))
        *own = bearing;
}

bool Instrument::IsAcChannelAvailable(uint32_t channel) const
{
    const ModulSettings* m = GetModul(channel / acPerModul_);
    // A channel past the last module counts as not available, which is how
    // FindVelocityChannelInModul avoids GetChannel's fallback to module 0.
    return m != nullptr && m->IsAcChannelAvailable(channel % acPerModul_);
}

bool Instrument::AnyPulsesPerRotationInvalid() const
{
    for (const ModulSettings& m : moduls_) {
        if (m.IsPulsesPerRotationInvalid())
            return true;
    }
    return false;
}

bool Instrument::AnyIcpFlag() const
{
    for (uint32_t c = 0; c < GetAcChannelCount(); ++c) {
        const k7700::Sensor* s = GetChannel(c);
        if (s != nullptr && s->icp)
            return true;
    }
    return false;
}

bool Instrument::IsCurrentChannel(uint32_t channel) const
{
    // The range is tested first because GetChannel would answer for a channel past the last module
    // with a sensor of module 0.
    if (channel >= GetAcChannelCount())
        return false;
    const k7700::Sensor* s = GetChannel(channel);
    if (s == nullptr)
        return false;
    const k7700::Unit unit = s->GetUnit();
    // The sensor counts as a current sensor when its unit can be converted to ampere, so the test
    // does not hang on one particular unit.
    return k7700::units_convertible(&unit, &k7700::units::A, false, false);
}

void Instrument::ClearSensorOverrides()
{
    for (ModulSettings& m : moduls_)
        m.ClearChannelMarks();
}

// Returns the first record that is not null, trying the channels in ascending order, or null when
// the count is 0 or no channel has one. The getter has to return a pointer.
template <typename Getter> auto Instrument::First(uint32_t count, Getter get) const -> decltype(get(0u))
{
    for (uint32_t c = 0; c < count; ++c) {
        if (auto record = get(c))
            return record;
    }
    return nullptr;
}

const k7700::Sensor* Instrument::GetFirstSensor() const
{
    return First(GetAcChannelCount(), [&](uint32_t c) { return GetChannel(c); });
}

const k7700::SensorType* Instrument::GetFirstSensorType() const
{
    return First(GetDcChannelCount(), [&](uint32_t c) { return GetDcChannel(c); });
}

const k7700::SensorTacho* Instrument::GetFirstTacho() const
{
    return First(GetTachoCount(), [&](uint32_t c) { return GetTacho(c); });
}

void Instrument::SetAllChannels(const k7700::Sensor& sensor)
{
    // Overwrites every field of every channel, names included. ApplySensorToAll is the one that
    // spares the fields the user did not edit.
    for (uint32_t c = 0; c < GetAcChannelCount(); ++c)
        SetChannel(c, sensor);
}

// ------------------------------------------------------------ comparison

void Instrument::CompareSensors(ParamEditStates& states) const
{
    const uint32_t count = GetAcChannelCount();
    // The reference is the first channel that has a record. Should that be channel 2, channels 0
    // and 1 are skipped as null and channel 2 is merely compared with itself.
    const k7700::Sensor* ref = GetFirstSensor();
    if (ref == nullptr)
        return;
    // Each channel adds one equal-or-not verdict per field to the states. With a single channel
    // nothing is merged, and the states stay as the caller passed them.
    for (uint32_t c = 1; c < count; ++c) {
        const k7700::Sensor* s = GetChannel(c);
        if (s == nullptr)
            continue;
        states.Merge(CODE_NAME, same_name(s->name, ref->name));
        states.Merge(CODE_SOURCE_CHANNEL, s->sourceChannel == ref->sourceChannel);
        states.Merge(CODE_ICP, s->icp == ref->icp);
        states.Merge(CODE_SENSITIVITY, s->sensitivity == ref->sensitivity);
        states.Merge(CODE_UNIT, s->unit == ref->unit);
        states.Merge(CODE_RANGE, s->GetRange() == ref->GetRange());
        states.Merge(CODE_OPTION, s->GetOption() == ref->GetOption());
        states.Merge(CODE_KIND, s->sensorKind == ref->sensorKind);
        states.Merge(CODE_SOURCE_TYPE, s->sourceType == ref->sourceType);
        states.Merge(CODE_SOURCE_SN, s->sourceSn == ref->sourceSn);
        states.Merge(CODE_SOURCE_SENSITIVITY, s->sourceSensitivity == ref->sourceSensitivity);
    }
}

void Instrument::CompareSensorTypes(ParamEditStates& states) const
{
    const uint32_t count = GetDcChannelCount();
    // Works like CompareSensors, on the DC records: without any record the states are left
    // untouched.
    const k7700::SensorType* ref = GetFirstSensorType();
    if (ref == nullptr)
        return;
    for (uint32_t c = 1; c < count; ++c) {
        const k7700::SensorType* t = GetDcChannel(c);
        if (t == nullptr)
            continue;
        states.Merge(CODE_NAME, same_name(t->name, ref->name));
        states.Merge(CODE_SENSITIVITY, t->sensitivity == ref->sensitivity);
        states.Merge(CODE_OFFSET, t->offset == ref->offset);
        states.Merge(CODE_UNIT, t->unit == ref->unit);
        // For DC records the range code stands for the angle field.
        states.Merge(CODE_RANGE, t->angle == ref->angle);
    }
}

void Instrument::CompareTachos(ParamEditStates& states) const
{
    const uint32_t count = GetTachoCount();
    // The tacho counterpart of CompareSensors, with one record per input and the first existing
    // one as the reference.
    const k7700::SensorTacho* ref = GetFirstTacho();
    if (ref == nullptr)
        return;
    for (uint32_t c = 1; c < count; ++c) {
        const k7700::SensorTacho* t = GetTacho(c);
        if (t == nullptr)
            continue;
        states.Merge(CODE_TRIG_LEVEL, t->trigThreshold == ref->trigThreshold);
        states.Merge(CODE_TRIG_EDGE, t->trigEdge == ref->trigEdge);
        states.Merge(CODE_PPR, t->ppr == ref->ppr);
        states.Merge(CODE_MIN_SPEED, t->minSpeedHz == ref->minSpeedHz);
        states.Merge(CODE_SPEED_COEF, t->speedCoef == ref->speedCoef);
    }
}

void Instrument::CompareChannelRecords(ParamEditStates& states) const
{
    // The reference is strictly channel 0, not the first channel that has a record, so without
    // module 0 nothing is compared.
    const k7700::MachineClass* ref = GetChannelMachine(0);
    if (ref == nullptr || GetAcChannelCount() < 2)
        return;
    for (uint32_t c = 1; c < GetAcChannelCount(); ++c) {
        // Machine records exist for only kChannels inputs of a module, so a channel number beyond
        // them has nothing to compare.
        if (c % acPerModul_ >= ModulSettings::kChannels)
            continue;
        const k7700::MachineClass* m = GetChannelMachine(c);
        if (m == nullptr)
            continue;
        // The two flag codes are the rows for the machine's group and for its flexible setting;
        // ApplyChannelRecordToAll uses the same pairing.
        states.Merge(CODE_FLAG1, m->group == ref->group);
        states.Merge(CODE_FLAG2, m->flexible == ref->flexible);
    }
}

void Instrument::CompareBearings(ParamEditStates& states) const
{
    const k7700::Bearing* ref = GetChannelBearing(0);
    if (ref == nullptr)
        return;
    for (uint32_t c = 1; c < GetAcChannelCount(); ++c) {
        if (c % acPerModul_ >= ModulSettings::kChannels)
            continue;
        const k7700::Bearing* b = GetChannelBearing(c);
        if (b == nullptr)
            continue;
        // The bearing row says whether it is the same bearing (its kind, and
        // the name of one from the database); the geometry has rows of its own.
        states.Merge(CODE_BEARING, b->SameBearing(*ref));
        states.Merge(CODE_BEARING_ROTATION, b->outer_rotates == ref->outer_rotates);
        // Relies on the four codes being consecutive and in the order of kBearingReals: i = 2
        // compares pitch_diameter under CODE_BEARING_BALLS + 2. Reordering either one alone would
        // attach the results to the wrong rows.
        for (int i = 0; i < 4; ++i)
            states.Merge(CODE_BEARING_BALLS + i, b->data.*kBearingReals[i] == ref->data.*kBearingReals[i]);
    }
}

// ----------------------------------------------------------- copy to all

void Instrument::ApplySensorToAll(const k7700::Sensor& from, const ParamEditStates& states)
{
    for (uint32_t c = 0; c < GetAcChannelCount(); ++c) {
        const k7700::Sensor* current = GetChannel(c);
        if (current == nullptr)
            continue;
        // Works on a copy of the channel's own record, so a field that was not edited keeps its
        // value. If only the sensitivity was edited, all channels get the new one and each keeps
        // its own name and unit.
        k7700::Sensor s = *current;
        if (states.IsEdited(CODE_NAME))
            copy_name(s.name, from.name);
        if (states.IsEdited(CODE_ICP))
            s.icp = from.icp;
        if (states.IsEdited(CODE_SENSITIVITY))
            s.sensitivity = from.sensitivity;
        if (states.IsEdited(CODE_UNIT))
            s.unit = from.unit;
        if (states.IsEdited(CODE_KIND))
            s.sensorKind = from.sensorKind;
        if (states.IsEdited(CODE_SOURCE_SN))
            s.sourceSn = from.sourceSn;
        if (states.IsEdited(CODE_SOURCE_TYPE))
            s.sourceType = from.sourceType;
        if (states.IsEdited(CODE_SOURCE_SENSITIVITY))
            s.sourceSensitivity = from.sourceSensitivity;
        // The wireless axis is a row of the all-channels dialog too.
        if (states.IsEdited(CODE_SOURCE_CHANNEL))
            s.sourceChannel = from.sourceChannel;
        // The merged record is written back in one go through the same module access that it was
        // read with.
        SetChannel(c, s);
    }
}

void Instrument::ApplySensorTypeToAll(const k7700::SensorType& from, const ParamEditStates& states)
{
    for (uint32_t c = 0; c < GetDcChannelCount(); ++c) {
        const k7700::SensorType* current = GetDcChannel(c);
        if (current == nullptr)
            continue;
        // The same merge as in ApplySensorToAll: start from the channel's own record and replace
        // only what was edited.
        k7700::SensorType t = *current;
        if (states.IsEdited(CODE_NAME))
            copy_name(t.name, from.name);
        if (states.IsEdited(CODE_SENSITIVITY))
            t.sensitivity = from.sensitivity;
        if (states.IsEdited(CODE_OFFSET))
            t.offset = from.offset;
        if (states.IsEdited(CODE_UNIT))
            t.unit = from.unit;
        SetDcChannel(c, t);
    }
}

void Instrument::ApplyTachoToAll(const k7700::SensorTacho& from, const ParamEditStates& states)
{
    for (uint32_t c = 0; c < GetTachoCount(); ++c) {
        const k7700::SensorTacho* current = GetTacho(c);
        if (current == nullptr)
            continue;
        // Again a copy of the input's own record, so that an edited trigger level, say, leaves
        // each input's pulses per rotation alone.
        k7700::SensorTacho t = *current;
        if (states.IsEdited(CODE_TRIG_LEVEL))
            t.trigThreshold = from.trigThreshold;
        if (states.IsEdited(CODE_TRIG_EDGE))
            t.trigEdge = from.trigEdge;
        if (states.IsEdited(CODE_PPR))
            t.ppr = from.ppr;
        if (states.IsEdited(CODE_MIN_SPEED))
            t.minSpeedHz = from.minSpeedHz;
        if (states.IsEdited(CODE_SPEED_COEF))
            t.speedCoef = from.speedCoef;
        SetTacho(c, t);
    }
}

void Instrument::ApplyChannelRecordToAll(const k7700::MachineClass& from, ParamEditStates& states)
{
    for (ModulSettings& m : moduls_) {
        // Two limits apply: the channels in use per module and the size of the record array. With
        // 2 channels a module only records 0 and 1 are written.
        for (uint32_t c = 0; c < acPerModul_ && c < ModulSettings::kChannels; ++c) {
            if (states.IsEdited(CODE_FLAG1))
                m.machines[c].group = from.group;
            if (states.IsEdited(CODE_FLAG2))
                m.machines[c].flexible = from.flexible;
        }
    }
    // The states change only after the loops, since the loops ask IsEdited anew for every channel.
    // Resetting them earlier could end the copying after the first one.
    states.Set(CODE_FLAG1, ParamEditState::Equal);
    states.Set(CODE_FLAG2, ParamEditState::Equal);
}

void Instrument::ApplyBearingToAll(const k7700::Bearing& from, ParamEditStates& states)
{
    for (ModulSettings& m : moduls_) {
        for (uint32_t c = 0; c < acPerModul_ && c < ModulSettings::kChannels; ++c) {
            k7700::Bearing& b = m.bearings[c];
            if (states.IsEdited(CODE_BEARING)) {
                b.source = from.source;
                // Only a database bearing brings its complete data along. For another source just
                // the kind is taken over, and the geometry of the target stays as it is unless one
                // of its rows was edited.
                if (from.source == k7700::BEARING_DATABASE)
                    b.data = from.data;
            }
            if (states.IsEdited(CODE_BEARING_ROTATION))
                b.outer_rotates = from.outer_rotates;
            // Copies the edited geometry rows one by one, with the same pairing of code and field
            // as in CompareBearings.
            for (int i = 0; i < 4; ++i) {
                if (states.IsEdited(CODE_BEARING_BALLS + i))
                    b.data.*kBearingReals[i] = from.data.*kBearingReals[i];
            }
        }
    }
    // Walks the codes as a range, so every code from CODE_BEARING to CODE_BEARING_LAST has to
    // belong to the bearing rows.
    for (int32_t code = CODE_BEARING; code <= CODE_BEARING_LAST; ++code)
        states.Set(code, ParamEditState::Equal);
}

// ------------------------------------------------------- channel queries

bool Instrument::IsDcInputInMilliampere() const
{
    return input_->dcInputInMilliampere;
}

k7700::Unit Instrument::GetDefaultDcUnit() const
{
    // This is the code of the scale as Unit expects it, not a factor: the result is millivolt or
    // milliampere.
    constexpr int32_t kMilli = 5;
    return k7700::Unit(IsDcInputInMilliampere() ? k7700::UNIT_AMPERE : k7700::UNIT_VOLT, kMilli);
}

bool Instrument::GetChannelVelocityKind(uint32_t channel, int& integrations, int& displacement) const
{
    const k7700::Sensor* s = GetChannel(channel);
    if (s == nullptr)
        return false;
    const k7700::Unit unit = s->GetUnit();
    // Velocity comes before displacement, and the index becomes the displacement result: 0 for
    // velocity, 1 for displacement. The order decides for a sensor that could reach both.
    const k7700::Unit targets[2] = {k7700::Unit(k7700::UNIT_M_S, 5), k7700::Unit(k7700::UNIT_M, 6)};
    for (int kind = 0; kind < 2; ++kind) {
        double factor = 1;
        double offset = 0;
        int count = 0;
        // A conversion with a negative count is refused and the next target is tried. An
        // acceleration signal needs one integration to become velocity, so it is settled at the
        // first target. The factor and offset are not passed on.
        if (k7700::unit_conversion_ex(&unit, &targets[kind], factor, offset, count) && count >= 0) {
            integrations = count;
            displacement = kind;
            return true;
        }
    }
    // The two output arguments are left untouched on failure, so callers have to look at the
    // result before using them.
    return false;
}

uint32_t Instrument::FindVelocityChannelInModul(uint32_t channel) const
{
    // Integer division rounds down to the module's first channel: with 4 channels a module,
    // channel 6 gives 1 * 4 = 4, and channels 4 to 7 are searched.
    const uint32_t first = channel / acPerModul_ * acPerModul_;
    // Wider than a channel number, so that -1 can mean "none found" without colliding with a real
    // channel.
    int64_t displacementChannel = -1;
    for (uint32_t c = first; c < first + acPerModul_; ++c) {
        if (!IsAcChannelAvailable(c) || GetChannel(c) == nullptr)
            continue;
        int integrations = 0;
        int displacement = 0;
        if (!GetChannelVelocityKind(c, integrations, displacement))
            continue;
        // A velocity channel ends the search at once, even if a displacement channel came before
        // it. With displacement on channel 4 and velocity on channel 5, the result is 5.
        if (displacement == 0)
            return c;
        // Only the first displacement channel is remembered, as the second choice.
        if (displacementChannel < 0)
            displacementChannel = c;
    }
    // Finding neither kind is reported by an exception, not by a special channel number, so
    // callers have to be ready to catch it.
    if (displacementChannel < 0)
        throw std::runtime_error("");
    return static_cast<uint32_t>(displacementChannel);
}

// --------------------------------------------------------------- sources

void Instrument::CloseSources()
{
    for (ModulSettings& m : moduls_)
        m.SetBoardSource();
}

SignalSourceChoice Instrument::GetSourceChoice() const
{
    SignalSourceChoice choice;
    for (const ModulSettings& m : moduls_) {
        SignalSourceChoice::Modul& kept = choice.moduls.emplace_back();
        kept.kind = m.sourceKind;
        kept.name = m.sourceName;
        kept.soundCardDevice = m.soundCardDevice;
        // The data path lies inside the record's own folder, so two steps up lead to the folder
        // that holds the records: "records/R1/data" gives "records". SetSourceChoice needs this
        // together with the name to open the record again.
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer)
            kept.folder = k7700::parent_path(k7700::parent_path(m.recordPlayer->GetDataPath()));
        // Keeps the reader itself and not just its name, so the choice can be restored without
        // opening the file again.
        if (m.sourceKind == SOURCE_WAV)
            kept.wav = m.wavReader;
    }
    return choice;
}

bool Instrument::SetSourceChoice(const SignalSourceChoice& choice)
{
    // A record goes first: opening it puts every module on the board.
    bool opened = true;
    CloseSources();
    for (const SignalSourceChoice::Modul& kept : choice.moduls)
        if (kept.kind == SOURCE_RECORD) {
            // Only the first record in the choice is opened. One saved without a folder counts as
            // failed without an attempt to open it.
            opened = !kept.folder.empty() && OpenRecSource(kept.folder, kept.name, 1);
            break;
        }
    // The choice may come from a different number of modules, so only positions present in both
    // are restored.
    for (size_t j = 0; j < choice.moduls.size() && j < moduls_.size(); ++j) {
        const SignalSourceChoice::Modul& kept = choice.moduls[j];
        ModulSettings& m = moduls_[j];
        m.soundCardDevice = kept.soundCardDevice;
        switch (kept.kind) {
        case SOURCE_DEMO:
            m.SetDemoSource(kept.name);
            break;
        case SOURCE_GENERATOR:
            m.SetGeneratorSource(kept.name);
            break;
        case SOURCE_WAV:
            m.SetWavSource(kept.wav);
            // The name is set separately because the module's SetWavSource receives just the
            // reader. Without a reader there is no file to name.
            if (kept.wav)
                m.sourceName = kept.name;
            break;
        case SOURCE_SOUND_CARD:
            m.SetSoundCardSource();
            break;
        case SOURCE_MATH:
            m.SetMathSource();
            break;
        case SOURCE_TREMIX:
            m.SetTremixSource();
            break;
        default:
            break; // the board, or the record opened above
        }
    }
    // Tells only whether the record could be opened; a choice without a record gives true.
    return opened;
}

void Instrument::SetAllDemo(const std::wstring& name)
{
    for (ModulSettings& m : moduls_)
        m.SetDemoSource(name);
}

void Instrument::SetAllGenerator(const std::wstring& name)
{
    for (ModulSettings& m : moduls_)
        m.SetGeneratorSource(name);
}

void Instrument::SetAllSoundCard()
{
    for (ModulSettings& m : moduls_)
        m.SetSoundCardSource();
}

void Instrument::SetAllMath()
{
    for (ModulSettings& m : moduls_)
        m.SetMathSource();
}

void Instrument::SetAllTremix()
{
    for (ModulSettings& m : moduls_)
        m.SetTremixSource();
}

void Instrument::SetSoundCardDevice(uint32_t modul, int32_t index)
{
    // Only stores the device number, ignoring an unknown module. The module's source is not
    // switched to the sound card by this.
    if (modul < modules_)
        moduls_[modul].soundCardDevice = index;
}

std::vector<std::wstring> Instrument::LoadSignalSources(const SignalSourcePlaces& places)
{
    CloseSources();
    std::vector<std::wstring> unplayable;
    // A record from the command line overrules the settings: they are not read at all, whatever
    // comes of opening it.
    if (!places.commandLineRecord.empty()) {
        OpenRecSource(places.recordsFolder, places.commandLineRecord, 1);
        return unplayable;
    }
    const std::wstring& file = places.settingsFile;
    // Names from the settings are records of the folder, never paths.
    const auto open_record = [&](const std::wstring& name) {
        if (!k7700::is_valid_file_name(name)) {
            MainLog.LogFormat(0, L"Instrument: \"%s\" is no record name", name.c_str());
            return false;
        }
        return OpenRecSource(places.recordsFolder, name, 1);
    };
    // An integer key: the default when the text does not start with a number.
    const auto read_int = [&](const std::wstring& section, const wchar_t* key, int32_t def) {
        const std::wstring text = sys::GetPrivateProfileStringW(section.c_str(), key, L"", file.c_str());
        wchar_t* end = nullptr;
        const long value = std::wcstol(text.c_str(), &end, 10);
        // When no digits are found, end stays at the start of the text and the default is used.
        // "12abc" gives 12. The range test matters where long has 64 bits: 3000000000 fits there
        // but not in the result, so the default is used.
        return end == text.c_str() || value < INT32_MIN || value > INT32_MAX ? def
                                                                             : static_cast<int32_t>(value);
    };
    for (uint32_t j = 0; j < modules_; ++j) {
        const std::wstring section = L"SIGNAL SOURCE " + std::to_wstring(j);
        // A module without a section or a type falls back to the board.
        const int32_t type = read_int(section, L"type", SOURCE_BOARD);
        const std::wstring name = sys::GetPrivateProfileStringW(section.c_str(), L"name", L"", file.c_str());
        ModulSettings& m = moduls_[j];
        switch (type) {
        case SOURCE_BOARD:
            m.SetBoardSource();
            break;
        case SOURCE_RECORD:
            open_record(name);
            break;
        case SOURCE_DEMO:
            m.SetDemoSource(name);
            break;
        case SOURCE_GENERATOR:
            m.SetGeneratorSource(name);
            break;
        case SOURCE_WAV:
            // A WAV file that cannot be played (damaged, gone) leaves the
            // module on the board, as a source chosen in the list does:
            // never a source without its reader.
            if (std::shared_ptr<k7700::RecordWav> wav = k7700::RecordWav::Open(name)) {
                // This is the instrument's own SetWavSource, not the module's: the reader goes to
                // module 0, whichever section named the file.
                SetWavSource(wav, name);
            } else {
                MainLog.LogFormat(
                    0, L"Instrument: the WAV file \"%s\" cannot be opened; the board is the source",
                    name.c_str());
                // Collected for the caller in addition to the log line, so that the failure can be
                // reported once loading has finished.
                unplayable.push_back(L"The WAV file \"" + name + L"\" cannot be opened.");
                m.SetBoardSource();
            }
            break;
        case SOURCE_SOUND_CARD:
            // The device is stored before the source is switched on. A missing id keeps the device
            // the module already has.
            m.soundCardDevice = read_int(section, L"id", m.soundCardDevice);
            m.SetSoundCardSource();
            break;
        case SOURCE_MATH:
            m.SetMathSource();
            break;
        case SOURCE_TREMIX:
            // Tremix applies to all modules at once, though sections read after this one can still
            // give their module another source.
            SetAllTremix();
            break;
        default:
            break; // the module keeps its source
        }
    }
    // The fallback below is only for an instrument without boards whose modules all ended up on
    // the board, where nothing would deliver a signal.
    if (places.boardsFound || !IsAllBoard())
        return unplayable;
    // No board: a stored record keeps the measuring modules going.
    if (places.record != L"live" && open_record(places.record))
        return unplayable;
    k7700::DirEntries entries;
    k7700::list_dir(entries, places.recordsFolder, L"*");
    // Takes the first entry that opens as a record, in the order of the listing. Entries that are
    // no records simply fail and are passed over.
    for (const auto& entry : entries) {
        if (OpenRecSource(places.recordsFolder, entry.cFileName, 1))
            return unplayable;
    }
    return unplayable;
}

bool Instrument::SetWavSource(const std::shared_ptr<k7700::RecordWav>& reader, const std::wstring& name)
{
    // Takes the WAV reader from every module first, so that at most module 0 is playing a file
    // afterwards.
    for (ModulSettings& m : moduls_)
        m.SetWavSource(nullptr);
    if (!moduls_.empty()) {
        moduls_[0].SetWavSource(reader);
        // A null reader is allowed and clears the WAV source; the name is then left alone.
        if (reader)
            moduls_[0].sourceName = name;
    }
    return true;
}

k7700::RecordPlayer* Instrument::GetRecordSource(std::wstring* name) const
{
    for (const ModulSettings& m : moduls_)
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer) {
            if (name != nullptr)
                *name = m.sourceName;
            return m.recordPlayer.get();
        }
    return nullptr;
}

std::wstring Instrument::GetSourceName() const
{
    // A record on any module names the whole instrument; otherwise module 0 speaks for all.
    for (const ModulSettings& m : moduls_)
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer)
            return m.sourceName;
    const ModulSettings* first = moduls_.empty() ? nullptr : &moduls_[0];
    // Without modules the kind is taken as the board, so the cases below that use first are
    // reached only when it is not null.
    switch (first ? first->sourceKind : SOURCE_BOARD) {
    case SOURCE_BOARD:
        return lang::SignalSource::Live();
    case SOURCE_DEMO:
    case SOURCE_GENERATOR:
        return first->sourceName;
    case SOURCE_WAV:
        return first->wavReader ? first->sourceName : std::wstring(L"???");
    case SOURCE_SOUND_CARD:
        return L"Sound Card";
    case SOURCE_MATH:
        return L"Math";
    case SOURCE_TREMIX:
        return L"Tremix";
    default:
        return L"???";
    }
}

std::wstring Instrument::GetRecSourcePath(int32_t* kind) const
{
    if (kind) {
        *kind = GetSourceKind();
        // A record on any module overrides the kind of module 0, in step with GetSourceName, so
        // that kind and name describe the same source.
        for (const ModulSettings& m : moduls_)
            if (m.sourceKind == SOURCE_RECORD && m.recordPlayer)
                *kind = SOURCE_RECORD;
    }
    return GetSourceName();
}

bool Instrument::IsCurrentRecSource(const std::wstring& directory, const std::wstring& name) const
{
    // Joins folder and name to the record's own folder, which is then compared with the parent of
    // the player's data path. Equal names in two different folders are thereby told apart.
    const std::wstring folder = k7700::CombinePath(directory, name);
    for (const ModulSettings& m : moduls_)
        if (m.sourceKind == SOURCE_RECORD && m.recordPlayer && m.sourceName == name &&
            k7700::parent_path(m.recordPlayer->GetDataPath()) == folder)
            return true;
    return false;
}

int32_t Instrument::GetSourceKind() const
{
    // Module 0 stands for the whole instrument, and without modules the answer is the board.
    return moduls_.empty() ? SOURCE_BOARD : moduls_[0].sourceKind;
}

bool Instrument::HasHwModul() const
{
    for (const ModulSettings& m : moduls_) {
        if (m.sourceKind == SOURCE_BOARD)
            return true;
    }
    return false;
}

bool Instrument::HasRecModul() const
{
    // Looks at the kind only, so a module set to a record counts even without a player, unlike in
    // GetRecordSource.
    return std::any_of(moduls_.begin(), moduls_.end(),
                       [](const ModulSettings& m) { return m.sourceKind == SOURCE_RECORD; });
}

bool Instrument::HasRecordOrWavModul() const
{
    return std::any_of(moduls_.begin(), moduls_.end(),
                       [](const ModulSettings& m) { return m.IsFilePlayed(); });
}

bool Instrument::IsAcChannelFromFile(uint32_t channel) const
{
    // The range is tested before the division picks the module, so a channel past the count never
    // reaches the array.
    return channel < GetAcChannelCount() && moduls_[channel / acPerModul_].IsFilePlayed();
}

bool Instrument::IsDcChannelFromFile(uint32_t channel) const
{
    // The count alone is not enough, as it may come from boards_. With 2 boards, one module and 4
    // inputs each, channel 5 is below the count of 8 but belongs to module 1, which does not
    // exist, so the answer is false.
    return channel < GetDcChannelCount() && channel / dcPerModul_ < modules_ &&
           moduls_[channel / dcPerModul_].IsFilePlayed();
}

bool Instrument::IsTachoFromFile(uint32_t input) const
{
    // Needs both tests for the same reason: the tacho count may follow boards_, while the array
    // follows modules_.
    return input < GetTachoCount() && input < modules_ && moduls_[input].IsFilePlayed();
}

bool Instrument::IsAllBoard() const
{
    for (const ModulSettings& m : moduls_) {
        if (m.sourceKind != SOURCE_BOARD)
            return false;
    }
    // Also true without any modules, so LoadSignalSources still looks for a stored record in that
    // case.
    return true;
}
