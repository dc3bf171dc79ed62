#pragma once
// Runs a background job to its end, answering every question with OK and
// keeping its text.

#include <string>
#include <thread>
#include <vector>

#include "files/processor.h"
#include "tests/support/wait_testutil.h"

struct JobRun {
    explicit JobRun(Processor& job) : job(job)
    {
        job.SetNotify([this] {
            questions.push_back(this->job.GetText());
            this->job.Answer(PROCESSOR_OK);
        });
    }
    void ToEnd()
    {
        job.Start();
        kr7test::wait_until([this] { return !job.IsRunning(); }, "the job's end");
    }
    Processor& job;
    std::vector<std::wstring> questions;
};
