#pragma once
// Small operations shared by the data-cell record, the processors, the graphs
// and the dialogs: the noise bandwidth of a spectral window, the factor of
// exponential averaging, the conversion between sample index and time of a
// time axis, and the user's display units of frequency and speed.
// The operations of SpecWindowParams itself are declared with the record.

#include <cstdint>
#include <string>

#include "core/base/units.h"
#include "dsp/processors/processoroutput.h"
#include "dsp/windowmath.h"
#include "text/frequencyunit.h"

namespace k7700
{

struct DataCellTypeParam;
struct SpecWindowParams;

// A window record as the processors take it (their cell's window): a record
// that has no such window, and a code outside 0 … 4, give the rectangular
// window; the shift and length count only for the transient and
// exponential windows (0 for the others).
SignalAnalysis::CellWindow cell_window_of(const SpecWindowParams* record);
// The first window of a measurement's record, or its second channel's
// (full spectra and frequency responses) with `second`.
SignalAnalysis::CellWindow cell_window_of(const DataCellTypeParam& type, bool second = false);

// The energy factor of the spectral window with the stored code `type`
// (SignalAnalysis::window_energy_factor): 1.5 for the hanning window (0),
// 3.7693699432470793 for the flat top (4), 1.0 for every other type, unknown
// codes included.
double window_noise_bandwidth(int32_t type);

// The decay factor and the index/time conversions are the window arithmetic
// of dsp (dsp/windowmath.h), offered here under the names the record's users
// call.
using SignalAnalysis::exp_decay_factor;
using SignalAnalysis::index_from_time;
using SignalAnalysis::time_from_index;

// The user's frequency and speed display units (frequency_unit_factor and
// its siblings) are declared in text/frequencyunit.h.

} // namespace k7700
