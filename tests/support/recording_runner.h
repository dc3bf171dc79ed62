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

// What the restart gate says of this machine until the end of the scope:
// the instrument (its restart requests reach the runner) or a PC (they are
// refused before they reach it).
class ScopedMachine
{
  public:
    explicit ScopedMachine(bool instrument) : previous_(sys::set_restart_gate(instrument ? &Yes : &No)) {}
    ~ScopedMachine() { sys::set_restart_gate(previous_); }
    ScopedMachine(const ScopedMachine&) = delete;
    ScopedMachine& operator=(const ScopedMachine&) = delete;

  private:
    static bool Yes() { return true; }
    static bool No() { return false; }
    sys::RestartGate previous_;
};
