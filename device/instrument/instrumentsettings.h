#pragma once
// Instrument-wide input and multiplexer settings of the settings file
// (sections "INSTRUMENT" and "MULTIPLEXER"; the comment after each field is
// its key). The settings store fills them; the device layer reads them.

#include <cstdint>

struct InstrumentInputSettings {
    bool dcInputInMilliampere = false; // "dc input in mA"
    double dcInputResistor = 250;      // "dc input resistor[ohm]"
};

struct MultiplexerSettings {
    int32_t port = -1;                 // "port": COM port number, -1 none
    int32_t baud = 115200;             // "baud"
    bool setIcp = true;                // "set icp"
    bool dcAndTachoMultiplexed = true; // "dc and tacho multiplexed"
};

InstrumentInputSettings& GlobalInputSettings();
MultiplexerSettings& GlobalMultiplexerSettings();
