#include "app/batchrun.h"

#include "core/log/logger.h"

int32_t RunRecordBatch(const KR7CCommandLineInfo& /*commandLine*/)
{
    // The record runner of the measurement engine is not part of this build
    // yet: nothing is measured and the project stays untouched.
    MainLog.Log(0, L"Batch run: the record runner is not available in this build");
    return kBatchRunUnavailable;
}
