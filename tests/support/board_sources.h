#pragma once
// The program's board modules on the simulated board, for a test's own
// start and end: the driver loader loads the simulated board's library, the
// simulator holds `boards` boards that stream at `pace` times real time (0:
// as fast as they are read), the board table starts empty, and a module
// whose source is the board gets the program's board source.

#include <gtest/gtest.h>

#include <memory>

#include "device/kr7device.h"
#include "device/links/ftdidriver.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"
#include "kr7_test_paths.h"
#include "tests/support/boardsim_control.h"

namespace kr7test
{

inline void use_simulated_board(BoardSimControl& sim, int boards = 1, double pace = 0)
{
    FtdiDriver::Load(KR7_BOARDSIM_PATH);
    sim.reset(boards);
    sim.setPace(pace);
    BoardTable::Clear();
    KR7Device::SetSourceFactory([](ModulSettings& m) -> std::unique_ptr<SignalSource> {
        if (m.sourceKind != SOURCE_BOARD || !FtdiDriver::IsLoaded())
            return nullptr;
        return std::make_unique<SignalSourceHw>();
    });
}

// Undoes use_simulated_board; every handle of the test's must be closed by
// then.
inline void leave_simulated_board(BoardSimControl& sim)
{
    KR7Device::SetSourceFactory(nullptr);
    EXPECT_EQ(sim.openHandles(), 0);
    FtdiDriver::Unload();
}

} // namespace kr7test
