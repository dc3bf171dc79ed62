#pragma once
// The arithmetic of spectral windows that the spectrum code and the data-cell
// record share: the window types by their stored codes, the energy factor of
// a window, the decay factor of exponential weighting, and the conversion
// between a time in milliseconds and a sample index of a time axis.

#include "core/base/paramenumtypes.h"

#include <cstdint>

namespace SignalAnalysis
{

// The spectral window types, by the codes the measurement settings store.
// The members take their values from k7700::SpecWindows, the enumeration of
// the stored record (core/base, below dsp), rather than repeating the
// numbers: the two lists cannot drift apart, and a record's code becomes a
// WindowType with a plain static_cast. A code outside the list stays
// representable (the underlying type is the stored int32) and is treated as
// Hanning wherever a window is made.
enum class WindowType : int32_t {
    Hanning = k7700::SPEC_WIN_HANNING,         // twice the Hann window: mean about 1, the default
    Rectangular = k7700::SPEC_WIN_RECTANGULAR, // no window: the samples pass as they are
    Transient = k7700::SPEC_WIN_TRANSIENT,     // a gate of ones placed by a shift and an open time
    Exponential = k7700::SPEC_WIN_EXPONENTIAL, // 1 at the shift, falling to 5 % after its length
    FlatTop = k7700::SPEC_WIN_FLAT_TOP,        // five cosine terms, for amplitudes read off a line
};

// The factor that turns a sum of squared spectrum lines into the mean square
// of the signal in those lines (the window's noise bandwidth in lines): 1.5
// Hanning, 3.7693699432470793 flat top, 1.0 for every other type (unknown
// codes included).
double window_energy_factor(WindowType type);

// exp(ln(0.05) / max(n, 1)): multiplied n times it gives 0.05. It is the
// per-sample decay of an exponential window n samples long, and the factor of
// an exponential average over n blocks (a block keeps 5 % of its weight after
// n further blocks).
double exp_decay_factor(int32_t n);

// (index - firstIndex) x step x 1000: milliseconds from the first sample,
// `step` being the sample distance in seconds.
double time_from_index(int32_t index, double step, int32_t firstIndex);
// firstIndex + time / (1000 x step), truncated toward zero. A step that is
// not positive (or NaN) gives firstIndex; the result is held within int32.
int32_t index_from_time(double time, double step, int32_t firstIndex);

} // namespace SignalAnalysis
