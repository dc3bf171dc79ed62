// The KR7 application: the start-up, then the batch run of a record when the
// command line names a project (the record runner of the analyser module),
// else the instrument window.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/crashdump.h"
#include "app/freezingdetector.h"
#include "app/gui/programstartup.h"
#include "app/startup.h"
#include "modules/conditions/serialportregistry.h"

int main(int argc, char** argv)
{
    KR7CCommandLineInfo commandLine;
    commandLine.Parse(argc, argv);
    // --help, --version and a command line not understood end here.
    if (const std::optional<int32_t> answer = AnswerWithoutStarting(commandLine))
        return *answer;
    InstallCrashDumpFilter();
    InstallProgramParts();
    // Every serial device reserves its port through the registry.
    SerialPortRegistry::Create();
    // A serial port call that hangs is reported and restarts its port.
    InstallPortCallWatch();
    // Outside the instrument (scripts/run on a desktop) the power-off at the
    // program's end must not reach the machine: it is only logged.
    if (const char* blocked = std::getenv("KR7_SHUTDOWN_BLOCKED"); blocked && std::strcmp(blocked, "1") == 0)
        ExitFlags::ShutdownBlocked = true;
    bool noDisplay = false;
    KR7App app(ProgramServices(argc, argv, &noDisplay));
    const int32_t code = app.Run(argc, argv);
    SerialPortRegistry::Destroy();
    return noDisplay ? kExitNoDisplay : code;
}
