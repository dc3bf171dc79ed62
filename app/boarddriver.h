#pragma once
// The boards' driver library at the program's start and end: the library
// $KR7_FTDI_LIBRARY names, else the driver's default name, else the adapter
// over libftdi1. Either way the main log says which was loaded, or that
// none was and the boards cannot be reached: the program goes on with its
// other signal sources.

void LoadBoardDriver();
void UnloadBoardDriver();

// The board discovery after the driver is loaded: the boards it reaches
// give the program's instrument its boards, modules and board identities
// (one module without boards, so that a record or the demo can be played).
void DiscoverInstrumentBoards();
