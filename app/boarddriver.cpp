/*
 * Loads the FTDI driver library, logs which of three outcomes that had, unloads it again, and
 * fills the program's instrument from the boards found with the settings file. The load has to
 * come first, since discovery goes through the driver.
 */
#include "app/boarddriver.h"

#include "core/fs/apppaths.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/links/boarddiscovery.h"
#include "device/links/ftdidriver.h"
#include "platform/sys/ftdiloader.h"

void LoadBoardDriver()
{
    FtdiDriver::Load(); // the platform's library name
    const std::string library = sys::ftdi_library_name();
    // Asked before IsLoaded, so that the adapter's message wins where both hold.
    if (FtdiDriver::IsAdapter())
        MainLog.LogFormat(-1, L"FTDI driver: %hs not found, the libftdi1 adapter stands in", library.c_str());
    else if (FtdiDriver::IsLoaded())
        MainLog.LogFormat(-1, L"FTDI driver loaded: %hs", library.c_str());
    else
        MainLog.LogFormat(-1,
                          L"No FTDI driver (%hs, nor the libftdi1 adapter): the boards cannot be reached, "
                          L"the other signal sources stay available",
                          library.c_str());
}

void UnloadBoardDriver()
{
    FtdiDriver::Unload();
}

void DiscoverInstrumentBoards()
{
    ApplyDiscoveredBoards(GlobalInstrument(), DiscoverBoards(k7700::app_paths().settings_file));
}
