#pragma once
// The batch run of one record into a project without any window: the step
// the start-up takes when the command line names a project. The runner
// itself lives with the analyser module, above this layer; the program
// installs it here.

#include <cstdint>
#include <functional>
#include <string>

#include "app/commandline.h"

// The result of a batch run in a build without the record runner.
constexpr int32_t kBatchRunUnavailable = 255;
// The result of a command line whose id is not a whole number: the record
// runner's code for a set that cannot be loaded, given without running.
constexpr int32_t kBatchRunBadId = 5;

// What a run ended with: its result code (0 on success) and, for a failure,
// the text of the step that failed.
struct BatchRunResult {
    int32_t code = 0;
    std::wstring message;
};

using RecordBatchRunner = std::function<BatchRunResult(const KR7CCommandLineInfo&)>;

// Installs the runner RunRecordBatch calls (empty: none).
void SetRecordBatchRunner(RecordBatchRunner runner);

// Runs the command line's record into its project and returns the run's
// result code (0 on success), which becomes the program's exit code. A
// command line whose id is not a whole number is refused with
// kBatchRunBadId before anything is opened. A failure is told on stderr:
// the result code, the step's text and the path of the main log.
int32_t RunRecordBatch(const KR7CCommandLineInfo& commandLine);
