#pragma once
// The processing settings of a measurement cell, read from its data-cell
// type record: what the data processors of the signal analysis need of the
// record (type, rate, lines, averaging, window, detection, record length).

#include "core/celltype/datacelltype.h"
#include "dsp/processors/dataprocessor.h"

class ModulSettings;

// The settings of the record's processor; the channel scale stays 1 (the
// samples reach the processors in the sensor's unit). The half size of the
// VFD bearing median comes from the instrument's settings (GlobalSettings).
SignalAnalysis::CellSettings cell_settings_of(const k7700::DataCellTypeParam& type);

// The module's trigger as the cell's processors see it: the trigger type
// (0 free run, 1 external, 2 tacho, 3 amplitude, 4 manual, 5 manual
// sequential), a signal flow that runs free only without a trigger, and the
// background that an amplitude-triggered module keeps when it asks for one.
void apply_modul_trigger(SignalAnalysis::CellSettings& cell, const ModulSettings& modul);
