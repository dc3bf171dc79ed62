/*
 * Loads the FTDI library at run time and fills FtdiDriver's static function pointers from it.
 * Either all entry points are bound or none: a missing one undoes the whole load, so IsLoaded is
 * the one test callers need before using a pointer. The library object and the pointers are shared
 * by the whole program without a lock here, so Load and Unload must not run while another thread
 * is calling the driver.
 */
#include "device/links/ftdidriver.h"

#include <array>
#include <cstdint>

#include "core/log/logger.h"
#include "platform/sys/cstring.h"
#include "platform/sys/ftdiloader.h"

namespace
{

// The Win32 numbers the loader's failures are logged with.
constexpr uint32_t kModuleNotFound = 126;
constexpr uint32_t kProcNotFound = 127;

// Built on first use, so it does not depend on the order in which static objects of different
// files are initialised.
sys::FtdiLibrary& Library()
{
    static sys::FtdiLibrary library;
    return library;
}

// "<text> Err <number>, <message>" at level 0.
void LogLoadError(const std::wstring& text, uint32_t number, const std::string& message)
{
    MainLog.LogFormat(0, L"%s Err %u, %hs", text.c_str(), number, message.c_str());
}

// The target type is taken from the slot and the cast checks nothing, so the slot's declared
// signature must match the library's function.
template <typename P> bool BindEntry(P& slot, const char* name)
{
    slot = reinterpret_cast<P>(Library().Find(name));
    return slot != nullptr;
}

void ClearEntryPoints()
{
// Uses the same list as the binding in Load, so an entry point added there is also cleared.
#define KR7_FTDI_CLEAR(name) FtdiDriver::name = nullptr;
    KR7_FTDI_ENTRY_POINTS(KR7_FTDI_CLEAR)
#undef KR7_FTDI_CLEAR
}

} // namespace

void FtdiDriver::Load()
{
    Load(sys::ftdi_library_name());
}

void FtdiDriver::Load(const std::string& library)
{
    // Makes a repeated load start empty; if the new library fails to open, no pointer into the old
    // one remains.
    Unload();
    MainLog.Log(0, L"Loading FTDI driver");
    std::string error;
    if (!Library().Open(library, error)) {
        LogLoadError(L"Error while loading FTDI.", kModuleNotFound, error);
        return;
    }
    // In lookup order; the first one missing fails the whole load.
#define KR7_FTDI_BIND(name)                                                                                  \
    if (!BindEntry(name, #name)) {                                                                           \
        LogLoadError(L"Error while loading " #name ".", kProcNotFound, "entry point not found");             \
        Unload();                                                                                            \
        return;                                                                                              \
    }
    // Expands to one lookup per name. If the third is missing, Unload clears the two already bound
    // and closes the library, so IsLoaded is false again.
    KR7_FTDI_ENTRY_POINTS(KR7_FTDI_BIND)
#undef KR7_FTDI_BIND
}

void FtdiDriver::Unload()
{
    if (!Library().IsOpen())
        return;
    // Cleared before closing, so that no pointer leads into a library that is already gone.
    ClearEntryPoints();
    Library().Close();
}

bool FtdiDriver::IsLoaded()
{
    return Library().IsOpen();
}

bool FtdiDriver::IsAdapter()
{
    return Library().IsAdapter();
}

const char* FtdiDriver::StatusText(FT_STATUS status)
{
    // The position is the status number, so the order must not change: 2 gives
    // "FT_DEVICE_NOT_FOUND", 19 is the last name, and 20 falls to the general text. The returned
    // strings are constants that the caller must not free.
    static constexpr std::array<const char*, 20> kNames = {
        "FT_OK",
        "FT_INVALID_HANDLE",
        "FT_DEVICE_NOT_FOUND",
        "FT_DEVICE_NOT_OPENED",
        "FT_IO_ERROR",
        "FT_INSUFFICIENT_RESOURCES",
        "FT_INVALID_PARAMETER",
        "FT_INVALID_BAUD_RATE",
        "FT_DEVICE_NOT_OPENED_FOR_ERASE",
        "FT_DEVICE_NOT_OPENED_FOR_WRITE",
        "FT_FAILED_TO_WRITE_DEVICE",
        "FT_EEPROM_READ_FAILED",
        "FT_EEPROM_WRITE_FAILED",
        "FT_EEPROM_ERASE_FAILED",
        "FT_EEPROM_NOT_PRESENT",
        "FT_EEPROM_NOT_PROGRAMMED",
        "FT_INVALID_ARGS",
        "FT_NOT_SUPPORTED",
        "FT_OTHER_ERROR",
        "FT_DEVICE_LIST_NOT_READY",
    };
    return status < kNames.size() ? kNames[status] : "Unknown ftdi status";
}
