#include "modules/merol/gui/meroldialog.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "text/formatsettings.h"

MerolCellRecord::MerolCellRecord(const k7700::MerolParams& params)
    // The instrument's AC channels as the channel choices, and the
    // frequencies in the user's unit, which the rows name.
    : conditions(GlobalInstrument().GetParamsConditions(false, &GlobalSettings()))
{
    cell.dataType = k7700::DT_MEROL;
    cell.params.merol = params;
    conditions->hideDataType = true;
    conditions->unitSystem = CurrentFormatSettings().unitsType;
}
