#pragma once
// The binding of the FTDI D2XX driver: one global table with the loaded
// library and its 22 entry points, looked up once at start-up. Everything
// that talks to a board, to the second instrument or to the calibration
// station calls the driver through this table, after testing IsLoaded.
//
// Load and Unload run on the main thread while no device thread exists; in
// between the table is only read, from any thread.

#include <string>

#include "platform/sys/ftd2xx.h"

class FtdiDriver
{
  public:
    // Unloads, then loads the library the settings name
    // (sys::ftdi_library_name) and looks every entry point up; the driver
    // stays unloaded when the library or any entry point is missing.
    static void Load();
    // The same with the library named here.
    static void Load(const std::string& library);
    static void Unload();
    static bool IsLoaded();
    // The adapter over libftdi1 stands in for the driver library.
    static bool IsAdapter();
    // The D2XX name of a status ("FT_OK" …), "Unknown ftdi status" for any
    // value above 19.
    static const char* StatusText(FT_STATUS status);

    // The entry points: null while unloaded.
#define KR7_FTDI_POINTER(name) static inline P##name name = nullptr;
    KR7_FTDI_ENTRY_POINTS(KR7_FTDI_POINTER)
#undef KR7_FTDI_POINTER
};
