#pragma once
// The screen sizes the Windows calls report (GetSystemMetrics), from the
// primary screen and the virtual desktop of the window system.

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;

// Pixels; 0 for an unknown index or without a screen.
int GetSystemMetrics(int index);
