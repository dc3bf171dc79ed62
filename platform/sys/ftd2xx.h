#pragma once
// The calling interface of the FTDI D2XX USB driver as this program uses it:
// handle and status types, the status codes, the open and line flags, and
// one function-pointer type per entry point. The driver library is never
// linked; its entry points are looked up at run time (platform/sys/
// ftdiloader.h) and called through the table of device/links/ftdidriver.h.
//
// Every width is that of the driver's published interface on Linux: its
// DWORD and ULONG are 32 bits, its handle an opaque pointer.

#include <cstdint>

using FT_HANDLE = void*;
using FT_STATUS = uint32_t;

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
    FT_DEVICE_LIST_NOT_READY = 19,
};

// FT_OpenEx: what its first argument names.
enum : uint32_t {
    FT_OPEN_BY_SERIAL_NUMBER = 1,
    FT_OPEN_BY_DESCRIPTION = 2,
    FT_OPEN_BY_LOCATION = 4,
};

// FT_SetDataCharacteristics.
enum : uint8_t {
    FT_BITS_8 = 8,
    FT_BITS_7 = 7,
    FT_STOP_BITS_1 = 0,
    FT_STOP_BITS_2 = 2,
    FT_PARITY_NONE = 0,
    FT_PARITY_ODD = 1,
    FT_PARITY_EVEN = 2,
};

// FT_Purge.
enum : uint32_t { FT_PURGE_RX = 1, FT_PURGE_TX = 2 };

// Room of the texts FT_GetDeviceInfo writes (with their terminating zero).
constexpr uint32_t kFtSerialNumberSize = 16;
constexpr uint32_t kFtDescriptionSize = 64;

extern "C" {
using PFT_CreateDeviceInfoList = FT_STATUS (*)(uint32_t* count);
// The list nodes are not used by this program: an opaque array.
using PFT_GetDeviceInfoList = FT_STATUS (*)(void* nodes, uint32_t* count);
using PFT_ListDevices = FT_STATUS (*)(void* arg1, void* arg2, uint32_t flags);
using PFT_OpenEx = FT_STATUS (*)(void* arg, uint32_t flags, FT_HANDLE* handle);
using PFT_GetDeviceInfo = FT_STATUS (*)(FT_HANDLE handle, uint32_t* type, uint32_t* id, char* serialNumber,
                                        char* description, void* reserved);
using PFT_SetTimeouts = FT_STATUS (*)(FT_HANDLE handle, uint32_t readMs, uint32_t writeMs);
using PFT_Close = FT_STATUS (*)(FT_HANDLE handle);
using PFT_Read = FT_STATUS (*)(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* returned);
using PFT_Write = FT_STATUS (*)(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* written);
using PFT_ResetDevice = FT_STATUS (*)(FT_HANDLE handle);
using PFT_Purge = FT_STATUS (*)(FT_HANDLE handle, uint32_t mask);
using PFT_ResetPort = FT_STATUS (*)(FT_HANDLE handle);
using PFT_CyclePort = FT_STATUS (*)(FT_HANDLE handle);
using PFT_GetQueueStatus = FT_STATUS (*)(FT_HANDLE handle, uint32_t* rxBytes);
using PFT_SetEventNotification = FT_STATUS (*)(FT_HANDLE handle, uint32_t mask, void* param);
using PFT_GetStatus = FT_STATUS (*)(FT_HANDLE handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events);
using PFT_SetUSBParameters = FT_STATUS (*)(FT_HANDLE handle, uint32_t inSize, uint32_t outSize);
using PFT_SetLatencyTimer = FT_STATUS (*)(FT_HANDLE handle, uint8_t ms);
using PFT_SetBaudRate = FT_STATUS (*)(FT_HANDLE handle, uint32_t baud);
using PFT_SetDataCharacteristics = FT_STATUS (*)(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                                 uint8_t parity);
// The EEPROM image is not used by this program: an opaque record.
using PFT_EE_Read = FT_STATUS (*)(FT_HANDLE handle, void* data);
using PFT_EE_Program = FT_STATUS (*)(FT_HANDLE handle, void* data);
}

// The 22 entry points in lookup order: X(name) for each.
#define KR7_FTDI_ENTRY_POINTS(X)                                                                             \
    X(FT_CreateDeviceInfoList)                                                                               \
    X(FT_GetDeviceInfoList)                                                                                  \
    X(FT_ListDevices)                                                                                        \
    X(FT_OpenEx)                                                                                             \
    X(FT_GetDeviceInfo)                                                                                      \
    X(FT_SetTimeouts)                                                                                        \
    X(FT_Close)                                                                                              \
    X(FT_Read)                                                                                               \
    X(FT_Write)                                                                                              \
    X(FT_ResetDevice)                                                                                        \
    X(FT_Purge)                                                                                              \
    X(FT_ResetPort)                                                                                          \
    X(FT_CyclePort)                                                                                          \
    X(FT_GetQueueStatus)                                                                                     \
    X(FT_SetEventNotification)                                                                               \
    X(FT_GetStatus)                                                                                          \
    X(FT_SetUSBParameters)                                                                                   \
    X(FT_SetLatencyTimer)                                                                                    \
    X(FT_SetBaudRate)                                                                                        \
    X(FT_SetDataCharacteristics)                                                                             \
    X(FT_EE_Read)                                                                                            \
    X(FT_EE_Program)
