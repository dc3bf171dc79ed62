#pragma once
// The pages the program has, installed into the main window's module table:
// the launcher and the module pages built so far. A module without a page
// opens the launcher.

void InstallModulPages();
