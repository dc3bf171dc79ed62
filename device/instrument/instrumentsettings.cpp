/*
 * Each accessor hands out one process-wide record, built with the header's defaults at its first
 * call.
 */
#include "device/instrument/instrumentsettings.h"

InstrumentInputSettings& GlobalInputSettings()
{
    static InstrumentInputSettings settings;
    return settings;
}

MultiplexerSettings& GlobalMultiplexerSettings()
{
    static MultiplexerSettings settings;
    return settings;
}
