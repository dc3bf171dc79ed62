/*
 * Passes restart and program-start requests to one replaceable runner. restart_system asks the
 * gate first, then calls the installed runner or, without one, the built-in runner, which starts a
 * child process. Runner and gate are atomics, so they can be exchanged while other threads read
 * them. An installed runner is not owned here and must outlive its use.
 */
#include "platform/sys/systemrunner.h"

#include <atomic>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace sys
{

namespace
{

class BuiltInRunner : public SystemRunner
{
  public:
    bool RestartSystem(const std::wstring&) override { return Start({"systemctl", "reboot"}); }

    bool Start(const std::vector<std::string>& argv) override
    {
        if (argv.empty())
            return false;
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        // posix_spawnp finds the end of the arguments by this null.
        args.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
            return false;
        // The child is not waited for; reap it when it has already ended so
        // that a quick failure leaves no zombie behind.
        int status = 0;
        waitpid(pid, &status, WNOHANG);
        return true;
    }
};

BuiltInRunner& built_in()
{
    static BuiltInRunner runner;
    return runner;
}

std::atomic<SystemRunner*> installed{nullptr};

} // namespace

SystemRunner& system_runner()
{
    SystemRunner* runner = installed.load();
    return runner != nullptr ? *runner : built_in();
}

void set_system_runner(SystemRunner* runner)
{
    installed = runner;
}

namespace
{
std::atomic<RestartGate> restartGate{nullptr};
} // namespace

RestartGate set_restart_gate(RestartGate gate)
{
    return restartGate.exchange(gate);
}

bool restart_refused()
{
    // Loaded once, so that the null test and the call see the same gate.
    const RestartGate gate = restartGate.load();
    return gate == nullptr || !gate();
}

bool restart_system(const std::wstring& reason)
{
    if (restart_refused())
        return false;
    return system_runner().RestartSystem(reason);
}

} // namespace sys
