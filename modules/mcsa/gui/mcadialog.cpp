#include "modules/mcsa/gui/mcadialog.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "text/formatsettings.h"

McaCellRecord::McaCellRecord(const k7700::McsaParams& params)
    : conditions(std::make_shared<k7700::DataCellTypeParam::ParamsConditions>())
{
    cell.dataType = k7700::DT_MCSA;
    cell.params.mcsa = params;
    conditions->hideDataType = true;
    conditions->unitSystem = CurrentFormatSettings().unitsType;
    const Instrument& instrument = GlobalInstrument();
    conditions->acPerBoard = static_cast<uint8_t>(instrument.GetAcPerModul());
    const uint32_t channels = instrument.GetAcChannelCount();
    for (uint32_t c = 0; c < channels; ++c) {
        const k7700::Sensor* sensor = instrument.GetChannel(c);
        conditions->acChannels.push_back(sensor != nullptr ? *sensor : k7700::Sensor());
    }
}
