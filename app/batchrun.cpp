#include "app/batchrun.h"

#include <cstdio>
#include <utility>

#include "core/log/logger.h"
#include "device/instrument/instrumentglobals.h"
#include "platform/sys/codepage.h"

namespace
{

RecordBatchRunner& installed_runner()
{
    static RecordBatchRunner runner;
    return runner;
}

BatchRunResult run_batch(const KR7CCommandLineInfo& commandLine)
{
    if (!commandLine.IsIdValid()) {
        // Nothing is opened: the run would measure into a point not named.
        BatchRunResult refused{kBatchRunBadId,
                               L"The id \"" + commandLine.idText + L"\" is not a whole number"};
        MainLog.LogFormat(0, L"Batch run refused: %s", refused.message.c_str());
        return refused;
    }
    // The record runs as fast as it is read, whatever the settings say of
    // the window's replay.
    GlobalSettings().SetBatchMode();
    const RecordBatchRunner& runner = installed_runner();
    if (runner)
        return runner(commandLine);
    // Nothing is measured and the project stays untouched.
    BatchRunResult none{kBatchRunUnavailable, L"The record runner is not available in this build"};
    MainLog.LogFormat(0, L"Batch run: %s", none.message.c_str());
    return none;
}

} // namespace

void SetRecordBatchRunner(RecordBatchRunner runner)
{
    installed_runner() = std::move(runner);
}

int32_t RunRecordBatch(const KR7CCommandLineInfo& commandLine)
{
    const BatchRunResult result = run_batch(commandLine);
    if (result.code != 0) {
        std::fprintf(stderr, "kr7: the record run failed with result code %d: %s\n", result.code,
                     sys::wide_to_utf8(result.message).c_str());
        const std::wstring log = MainLog.CurrentPath();
        if (!log.empty())
            std::fprintf(stderr, "kr7: the main log is %s\n", sys::wide_to_utf8(log).c_str());
        std::fflush(stderr);
    }
    return result.code;
}
