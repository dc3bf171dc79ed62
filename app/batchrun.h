#pragma once
// The batch run of one record into a project without any window: the step
// the start-up takes when the command line names a project. The runner
// itself lives with the analyser module, above this layer; the program
// installs it here.

#include <cstdint>
#include <functional>

#include "app/commandline.h"

// The result of a batch run in a build without the record runner.
constexpr int32_t kBatchRunUnavailable = 255;

using RecordBatchRunner = std::function<int32_t(const KR7CCommandLineInfo&)>;

// Installs the runner RunRecordBatch calls (empty: none).
void SetRecordBatchRunner(RecordBatchRunner runner);

// Runs the command line's record into its project and returns the run's
// result code (0 on success), which becomes the program's exit code.
int32_t RunRecordBatch(const KR7CCommandLineInfo& commandLine);
