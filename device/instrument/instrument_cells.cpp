// What measurement cells ask of the instrument: the own channel records
// beside the source-aware ones, the channels, units and module of a cell,
// and the conditions of its parameter list.

#include <algorithm>
#include <climits>
#include <iterator>

#include "core/base/unitconv.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "model/celltype/paramlist.h"
#include "text/frequencyunit.h"

namespace
{

// The types whose measured unit may be reached from the sensor's by
// integration (a velocity spectrum from an accelerometer, say).
bool integrates(k7700::DataType t)
{
    // The numbers are the DataType values themselves, so a renumbered or new type has to be
    // carried over here by hand. A type missing from the table makes GetCellMaxIntegration return
    // 0.
    static constexpr int32_t kTypes[] = {1,  2,  3,  4,  5,  9,  10, 11, 17, 19,
                                         20, 21, 22, 28, 29, 33, 52, 55, 56};
    return std::find(std::begin(kTypes), std::end(kTypes), static_cast<int32_t>(t)) != std::end(kTypes);
}

// The conditions with the unit texts their frequency rows point at.
struct OwningConditions : k7700::DataCellTypeParam::ParamsConditions {
    // frequencyDisplay and orderDisplay keep the addresses of these two texts, so the texts have
    // to live as long as the conditions do.
    CString frequencyText;
    CString speedText;
};

} // namespace

const k7700::Sensor* Instrument::GetChannelRaw(uint32_t channel) const
{
    if (modules_ == 0)
        return nullptr;
    // A channel past the last module reads from module 0. With 4 channels a module and one module,
    // channel 6 gives module 1, which is absent, so sensor 2 of module 0 is returned.
    const uint32_t m = channel / acPerModul_;
    return &moduls_[m < modules_ ? m : 0].sensors[channel % acPerModul_];
}

const k7700::SensorType* Instrument::GetDcChannelRaw(uint32_t channel) const
{
    if (modules_ == 0)
        return nullptr;
    const uint32_t m = channel / dcPerModul_;
    return &moduls_[m < modules_ ? m : 0].sensorTypes[channel % dcPerModul_];
}

const k7700::SensorTacho* Instrument::GetTachoRaw(uint32_t input) const
{
    if (modules_ == 0)
        return nullptr;
    return &moduls_[input < modules_ ? input : 0].tacho;
}

void Instrument::SetChannelRaw(uint32_t channel, const k7700::Sensor& sensor)
{
    // Unlike the reading side there is no fallback to module 0: a channel past the last module is
    // dropped, so it cannot overwrite another channel's record.
    if (ModulSettings* m = GetModul(channel / acPerModul_))
        m->sensors[channel % acPerModul_] = sensor;
}

void Instrument::SetDcChannelRaw(uint32_t channel, const k7700::SensorType& type)
{
    if (ModulSettings* m = GetModul(channel / dcPerModul_))
        m->sensorTypes[channel % dcPerModul_] = type;
}

void Instrument::SetTachoRaw(uint32_t input, const k7700::SensorTacho& tacho)
{
    if (ModulSettings* m = GetModul(input))
        m->tacho = tacho;
}

uint32_t Instrument::GetCellChannelCount(const k7700::DataCellTypeParam& cell) const
{
    // Decides which kind of input the cell's channel numbers count. Binary inputs are a fixed 8,
    // infrared temperature has no channel to choose, and a type not named here counts as AC.
    switch (cell.GetEffectiveType()) {
    case k7700::DT_SPEED:
        return GetTachoCount();
    case k7700::DT_DC:
    case k7700::DT_CENTER_LINE:
        return GetDcChannelCount();
    case k7700::DT_BINARY_INPUT:
        return 8;
    case k7700::DT_IR_TEMPERATURE:
        return 0;
    default:
        return GetAcChannelCount();
    }
}

bool Instrument::IsMeasTypeSupported(k7700::DataType type) const
{
    switch (type) {
    case k7700::DT_SPEED:
        return GetTachoCount() > 0;
    case k7700::DT_DC:
    case k7700::DT_CENTER_LINE:
        return GetDcChannelCount() > 0;
    // These types relate two signals, so a single AC channel is not enough for them.
    case k7700::DT_ORBIT:
    case k7700::DT_FILTERED_ORBIT:
    case k7700::DT_PHASE_SHIFT:
    case k7700::DT_FRESP:
    case k7700::DT_SMAX:
    case k7700::DT_COMPLEX_SMAX:
        return GetAcChannelCount() >= 2;
    default:
        return true;
    }
}

std::vector<k7700::Unit> Instrument::GetCellChannelUnits(const k7700::DataCellTypeParam& cell) const
{
    // The order is AC, DC, then speed. Channels without a record are skipped, so a position in the
    // result need not match a position in the cell's channel list.
    std::vector<k7700::Unit> units;
    for (const uint8_t c : cell.GetAcChannels())
        if (const k7700::Sensor* s = GetChannel(c))
            units.push_back(s->unit);
    for (const uint8_t c : cell.GetDcChannels())
        if (const k7700::SensorType* t = GetDcChannel(c))
            units.push_back(t->unit);
    // Speed channels contribute hertz without a look at the tacho record, so they count even where
    // none exists.
    for (size_t i = 0, n = cell.GetSpeedChannels().size(); i < n; ++i)
        units.push_back(k7700::units::Hz);
    return units;
}

int Instrument::GetCellMaxIntegration(const k7700::DataCellTypeParam& cell) const
{
    if (!integrates(cell.GetEffectiveType()))
        return 0;
    const k7700::Unit* measured = cell.GetUnit();
    const std::vector<k7700::Unit> units = GetCellChannelUnits(cell);
    if (measured == nullptr || units.empty())
        return 0;
    // Starting from the lowest integer lets a negative relation win when all of them are negative.
    // The list is not empty here, so at least one unit is compared.
    int most = INT32_MIN;
    for (const k7700::Unit& u : units)
        most = std::max(most, k7700::unit_relation(&u, measured));
    return most;
}

int32_t Instrument::GetMaxSensorKind(const k7700::DataCellTypeParam& cell) const
{
    int32_t most = 0;
    if (modules_ == 0 || acPerModul_ == 0)
        return most;
    for (const uint8_t c : cell.GetAcChannels()) {
        const uint32_t m = c / acPerModul_;
        if (m >= modules_)
            continue;
        // Takes in every sensor of the module, not just the cell's own channel. With 4 channels a
        // module, cell channel 5 brings in channels 4 to 7.
        for (uint32_t i = 0; i < acPerModul_; ++i)
            if (const k7700::Sensor* s = moduls_[m].GetSensor(i))
                most = std::max(most, s->sensorKind);
    }
    return most;
}

const ChannelRecord* Instrument::GetCellChannelRecord(const k7700::DataCellTypeParam& cell) const
{
    const std::vector<uint8_t> channels = cell.GetAcChannels();
    return channels.empty() ? nullptr : GetChannelRecord(channels.front());
}

const ModulSettings* Instrument::GetModulOfCell(const k7700::DataCellTypeParam& cell) const
{
    const int16_t group = cell.GetFirstGroup();
    return group < 0 ? nullptr : GetModul(static_cast<uint32_t>(group));
}

ModulSettings* Instrument::GetModulOfCell(const k7700::DataCellTypeParam& cell)
{
    const int16_t group = cell.GetFirstGroup();
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    return group < 0 ? nullptr : GetModul(static_cast<uint32_t>(group));
}

std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions>
Instrument::GetParamsConditions(bool octave, const InstrumentGlobals* globals) const
{
    auto c = std::make_shared<OwningConditions>();
    c->frequencyText = CString(k7700::frequency_unit_label().c_str());
    c->speedText = CString(k7700::speed_unit_label().c_str());
    c->frequencyDisplay = {k7700::frequency_unit_factor(), &c->frequencyText};
    c->orderDisplay = {k7700::speed_unit_factor(), &c->speedText};
    c->speedUnit = k7700::speed_unit();
    for (uint32_t i = 0; i < GetAcChannelCount(); ++i) {
        const k7700::Sensor* s = GetChannel(i);
        // A channel without a record gets a default one, so that index i in the list stays channel
        // i.
        c->acChannels.push_back(s != nullptr ? *s : k7700::Sensor());
    }
    for (uint32_t i = 0; i < GetDcChannelCount(); ++i) {
        const k7700::SensorType* t = GetDcChannel(i);
        c->dcChannels.push_back(t != nullptr ? *t : k7700::SensorType());
    }
    for (uint32_t i = 0; i < GetTachoCount(); ++i) {
        const k7700::SensorTacho* t = GetTacho(i);
        c->speedChannels.push_back(t != nullptr ? *t : k7700::SensorTacho());
    }
    c->acPerBoard = static_cast<uint8_t>(acPerModul_);
    c->dcPerBoard = static_cast<uint8_t>(dcPerModul_);
    c->speedPerBoard = 1;
    // At least one group is reported, even for an instrument without modules.
    c->groupCount = static_cast<int32_t>(std::max<uint32_t>(modules_, 1));
    c->speedDivisor = 4194304;
    c->typeSet = octave ? 3 : 2;
    c->specAvgOption = octave;
    // Without globals the unit system and the number format keep the values they were constructed
    // with.
    if (globals != nullptr) {
        c->unitSystem = globals->unitsType;
        c->numberFormat.digits = globals->precisionParams;
        c->numberFormat.engineeringSmall = !globals->smallNumVisible;
    }
    // The pointer is handed out as the base type but still owns the whole OwningConditions, texts
    // included. A copy of the base part alone would point at texts it does not own.
    return std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions>(std::move(c));
}
