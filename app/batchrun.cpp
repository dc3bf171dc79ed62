#include "app/batchrun.h"

#include <utility>

#include "core/log/logger.h"

namespace
{

RecordBatchRunner& installed_runner()
{
    static RecordBatchRunner runner;
    return runner;
}

} // namespace

void SetRecordBatchRunner(RecordBatchRunner runner)
{
    installed_runner() = std::move(runner);
}

int32_t RunRecordBatch(const KR7CCommandLineInfo& commandLine)
{
    const RecordBatchRunner& runner = installed_runner();
    if (runner)
        return runner(commandLine);
    // Nothing is measured and the project stays untouched.
    MainLog.Log(0, L"Batch run: the record runner is not available in this build");
    return kBatchRunUnavailable;
}
