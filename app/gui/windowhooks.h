#pragma once
// The window side is built in layers, and a lower layer that must open
// something of a higher one (a graph its properties dialog, a page the
// information dialog or the stethoscope page, the picture of a page its
// name entry and the data volume) holds a hook that the top fills.
// InstallWindowHooks fills them all; the program calls it before it makes
// its first window.

void InstallWindowHooks();
