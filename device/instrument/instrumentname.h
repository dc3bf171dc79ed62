#pragma once
// The instrument's name as the exports write it: the model name of the
// instrument's generation (the display layout type the program runs with),
// set once at start-up.

#include <cstdint>
#include <string>

// The generation: the layout type 0, 1 or 2; any negative value: not known.
void SetInstrumentGeneration(int32_t layoutType);
int32_t InstrumentGeneration();

// "KR7", "KR7 II" or "KR8" by the generation; "Unknown Brenk Instrument"
// while it is not known.
std::wstring InstrumentName();
