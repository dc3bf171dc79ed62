#pragma once
// The batch run of one record into a project without any window: the step
// the start-up takes when the command line names a project.

#include <cstdint>

#include "app/commandline.h"

// The result of a batch run in a build without the record runner.
constexpr int32_t kBatchRunUnavailable = 255;

// Runs the command line's record into its project and returns the run's
// result code (0 on success), which becomes the program's exit code.
int32_t RunRecordBatch(const KR7CCommandLineInfo& commandLine);
