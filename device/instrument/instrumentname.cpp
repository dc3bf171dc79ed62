/*
 * Keeps the generation in one process-wide atomic, which starts at -1 for not known, and turns it
 * into a name on request.
 */
#include "device/instrument/instrumentname.h"

#include <atomic>

#include "device/instrument/instrument.h"

namespace
{

std::atomic<int32_t> g_generation{-1};

} // namespace

void SetInstrumentGeneration(int32_t layoutType)
{
    g_generation.store(layoutType);
}

int32_t InstrumentGeneration()
{
    return g_generation.load();
}

std::wstring InstrumentName()
{
    // Read once, so the test and the lookup use the same value.
    const int32_t generation = g_generation.load();
    if (generation < 0)
        return L"Unknown Brenk Instrument";
    return Instrument::GetTypeName(generation);
}
