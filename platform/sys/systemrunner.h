#pragma once
// The requests that reach beyond the program: restarting the machine and
// starting a program. Everything goes through one replaceable runner, so that
// tests see what was requested and nothing is restarted. Programs are started
// with an argument vector, never through a shell.

#include <string>
#include <vector>

namespace sys
{

class SystemRunner
{
  public:
    virtual ~SystemRunner() = default;
    // Asks the system to restart; false when the request could not be made.
    virtual bool RestartSystem(const std::wstring& reason) = 0;
    // Starts argv[0] (looked up on the PATH) with the arguments and does not
    // wait for it; false when it could not be started.
    virtual bool Start(const std::vector<std::string>& argv) = 0;
};

// The installed runner: the one given to set_system_runner, else the
// built-in one ("systemctl reboot" for a restart).
SystemRunner& system_runner();
// Null puts the built-in runner back.
void set_system_runner(SystemRunner* runner);

// Whether the program may restart the machine now. Only the instrument may
// (and not while its power-off is blocked); the start-up installs the test.
// Without one every restart is refused, so a PC is never restarted.
using RestartGate = bool (*)();
// Returns the gate it replaces.
RestartGate set_restart_gate(RestartGate gate);
// Hands a restart request to the installed runner when the gate allows it.
// False when the gate refuses (then restart_refused() is true) or the
// request could not be made.
bool restart_system(const std::wstring& reason);
bool restart_refused();

} // namespace sys
