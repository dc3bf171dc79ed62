#include "app/batchrun.h"

#include "device/instrument/instrumentglobals.h"

#include <gtest/gtest.h>

namespace
{

// The record run measures its record as fast as it is read, whatever the
// settings file says of the window's replay, and with the board settings of
// a run without a user.
TEST(RecordBatchRun, RunsTheRecordAsFastAsItIsRead)
{
    InstrumentGlobals& globals = GlobalSettings();
    const InstrumentGlobals saved = globals;
    globals.recPlaySpeed = 1;
    globals.alwaysAllChannels = true;
    globals.fastMultipleChannels = false;
    InstrumentGlobals seen;
    SetRecordBatchRunner([&](const KR7CCommandLineInfo&) {
        seen = GlobalSettings();
        return BatchRunResult{};
    });
    KR7CCommandLineInfo commandLine;
    commandLine.projectPath = L"/nowhere/project";
    EXPECT_EQ(RunRecordBatch(commandLine), 0);
    SetRecordBatchRunner(nullptr);
    EXPECT_EQ(seen.recPlaySpeed, 0);
    EXPECT_FALSE(seen.alwaysAllChannels);
    EXPECT_TRUE(seen.fastMultipleChannels);
    globals = saved;
}

} // namespace
