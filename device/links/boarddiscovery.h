#pragma once
// The board discovery at the program's start: which measurement boards the
// driver reaches, and the instrument's counts that follow from them.
//
// Board n answers to the description "KR7" (n = 0) or "KR7_<n>", as the
// board source connects to it; the boards are numbered without gaps, so the
// discovery stops at the first number that does not answer. With an
// external multiplexer configured (section "MULTIPLEXER", "port" above 0),
// its "positions" key gives the positions each board is switched through.

#include <cstdint>
#include <string>
#include <vector>

#include "device/instrument/instrument.h"

struct DiscoveredBoards {
    std::vector<Instrument::BoardIdentity> boards;
    uint32_t positions = 1; // multiplexer positions per board
};

// The boards the loaded driver reaches (none without a driver), each opened,
// identified and closed again, and the multiplexer positions of the
// settings file. Every step is logged.
DiscoveredBoards DiscoverBoards(const std::wstring& settingsFile);

// The instrument's counts from the discovery: boards x positions modules;
// without boards one module, which plays a record, the demo or a generator.
void ApplyDiscoveredBoards(Instrument& instrument, const DiscoveredBoards& found);
