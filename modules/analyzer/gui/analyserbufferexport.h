#pragma once
// The analyser module's part in the measuring pages' export of buffers: the
// job that writes them as a new analyser project.

// Installs it in the page base; the program does this when it starts.
void InstallAnalyserBufferExport();
