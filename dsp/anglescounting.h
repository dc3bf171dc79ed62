#pragma once
// The phase convention of the signal-analysis routines. When the global
// setting "angles counting" is on, forward transforms are conjugated so every
// phase changes sign. The setting belongs to the instrument's globals; they
// install the function that reads it, and the transforms ask it on every
// call (a lock-free read, as the setting may change between measurements).

namespace SignalAnalysis
{

using AnglesCountingSource = bool (*)();

// Installs the reader of the setting; null restores the default (always off).
void set_angles_counting_source(AnglesCountingSource source);

// The current value of the setting.
bool angles_counting();

} // namespace SignalAnalysis
