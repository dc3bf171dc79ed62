#pragma once
// The instrument's boards and modules as the program's start-up finds them:
// the driver loader loads the simulated board's library, the simulator holds
// `boards` boards, the settings name an external multiplexer of `positions`
// positions (none for one), and the program's board discovery counts them
// and sizes the instrument. Without boards the instrument has the one
// module the program gives it then.

#include <cstdint>
#include <string>

#include "device/instrument/instrument.h"
#include "device/links/boarddiscovery.h"
#include "device/links/ftdidriver.h"
#include "kr7_test_paths.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"

namespace kr7test
{

inline void discover_instrument(Instrument& instrument, int32_t boards, uint32_t positions = 1)
{
    TempDir dir;
    const auto settings = dir.path() / "KR7.cfg";
    fstest::put(settings, positions > 1
                              ? "[MULTIPLEXER]\r\nport=1\r\npositions=" + std::to_string(positions) + "\r\n"
                              : "");
    // A test that drives the simulated board itself keeps it loaded.
    const bool loaded = FtdiDriver::IsLoaded();
    if (!loaded)
        FtdiDriver::Load(KR7_BOARDSIM_PATH);
    BoardSimControl sim;
    sim.reset(boards);
    ApplyDiscoveredBoards(instrument, DiscoverBoards(fstest::W(settings)));
    if (!loaded) {
        sim.reset(1);
        FtdiDriver::Unload();
    }
}

// The same for the program's own instrument.
inline void discover_instrument(int32_t boards, uint32_t positions = 1)
{
    discover_instrument(GlobalInstrument(), boards, positions);
}

} // namespace kr7test
