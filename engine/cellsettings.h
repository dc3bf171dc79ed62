#pragma once
// The processing settings of a measurement cell, read from its data-cell
// type record: what the data processors of the signal analysis need of the
// record (type, rate, lines, averaging, window, detection, record length).

#include "core/celltype/datacelltype.h"
#include "dsp/processors/dataprocessor.h"

// The settings of the record's processor; the channel scale stays 1 (the
// samples reach the processors in the sensor's unit). The half size of the
// VFD bearing median comes from the instrument's settings (GlobalSettings).
SignalAnalysis::CellSettings cell_settings_of(const k7700::DataCellTypeParam& type);
