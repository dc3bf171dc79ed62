#include "modules/mcsa/gui/mcadialog.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "text/formatsettings.h"

McaCellRecord::McaCellRecord(const k7700::McsaParams& params)
    // The instrument's AC channels as the channel choices, and the
    // frequencies in the user's units, which the rows name.
    : conditions(GlobalInstrument().GetParamsConditions(false, &GlobalSettings()))
{
    cell.dataType = k7700::DT_MCSA;
    cell.params.mcsa = params;
    conditions->hideDataType = true;
    conditions->unitSystem = CurrentFormatSettings().unitsType;
}
