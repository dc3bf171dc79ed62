#pragma once
// A system runner for tests: records what was asked of it and restarts and
// starts nothing.

#include "platform/sys/systemrunner.h"

#include <string>
#include <vector>

class RecordingRunner : public sys::SystemRunner
{
  public:
    bool RestartSystem(const std::wstring& reason) override
    {
        restarts.push_back(reason);
        return true;
    }
    bool Start(const std::vector<std::string>& argv) override
    {
        started.push_back(argv);
        return true;
    }
    std::vector<std::wstring> restarts;
    std::vector<std::vector<std::string>> started;
};
