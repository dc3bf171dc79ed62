#pragma once
// The program's start-up as main() runs it: what it installs before the
// application starts (the measurement's signal sources, the record run, the
// sound card, the long-term clean-up, the bearing import, the window hooks
// and the pages) and the services of the application's start-up (the
// driver, the board discovery, the main window). The window tests start the
// instrument through the same two.

#include "app/startup.h"

void InstallProgramParts();
// `argc` and `argv` are the main window's (Qt's) arguments; they must
// outlive the services. `noDisplay`, when given, is set when the main window
// found no display to open on.
StartupServices ProgramServices(int argc, char** argv, bool* noDisplay = nullptr);
