/*
 * Serves D2XX calls through libftdi1. ftdi1_adapter_symbol hands out the functions by their D2XX
 * names; a caller opens a device with AdapterOpenEx, passes the handle it gets to the other calls
 * and ends with AdapterClose. Behind the handle is one AdapterHandle, which owns the libftdi1
 * context and keeps the read time-out and the strings found at opening. Results of libftdi1 are
 * turned into FT_ status codes, and calls that are not carried out here answer FT_NOT_SUPPORTED.
 */
#include "platform/sys/ftdi1adapter.h"

#include <libftdi1/ftdi.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>

#include "platform/sys/ftd2xx.h"

namespace
{

// What a D2XX handle stands for here.
struct AdapterHandle {
    // Owned by the handle: stored once the device is open, closed and freed in AdapterClose.
    ftdi_context* context = nullptr;
    uint32_t readMs = 0; // 0: one read of what is there
    uint32_t writeMs = 0;
    // Both strings are copied during the search, so AdapterGetDeviceInfo answers without asking
    // the device again.
    std::string serialNumber;
    std::string description;
};

// The handle is the plain address of an AdapterHandle made by AdapterOpenEx. Null stays null,
// which is what the callers test for.
AdapterHandle* From(FT_HANDLE handle)
{
    return static_cast<AdapterHandle*>(handle);
}

// Compares one string of the device with `wanted`, exactly and with case. The serial number
// decides when its flag is set, even if the description flag is set too. The output strings change
// only on a match, and a device whose strings cannot be read counts as no match.
bool Matches(ftdi_context* context, libusb_device* device, const char* wanted, uint32_t flags,
             std::string& serialNumber, std::string& description)
{
    char manufacturer[128] = {};
    char desc[128] = {};
    char serial[128] = {};
    if (ftdi_usb_get_strings(context, device, manufacturer, sizeof manufacturer, desc, sizeof desc, serial,
                             sizeof serial) < 0)
        return false;
    const bool match = (flags & FT_OPEN_BY_SERIAL_NUMBER) != 0 ? std::strcmp(serial, wanted) == 0
                                                               : std::strcmp(desc, wanted) == 0;
    if (match) {
        serialNumber = serial;
        description = desc;
    }
    return match;
}

extern "C" {

FT_STATUS AdapterCreateDeviceInfoList(uint32_t* count)
{
    if (count == nullptr)
        return FT_INVALID_PARAMETER;
    *count = 0;
    ftdi_context* context = ftdi_new();
    if (context == nullptr)
        return FT_INSUFFICIENT_RESOURCES;
    ftdi_device_list* list = nullptr;
    // Vendor and product 0 make libftdi1 search for its own default list of FTDI devices. A
    // negative result leaves the count at 0, as if none were attached.
    const int found = ftdi_usb_find_all(context, &list, 0, 0);
    if (found > 0)
        *count = static_cast<uint32_t>(found);
    // The list holds references to libusb devices, so it goes before the context they came from.
    ftdi_list_free(&list);
    ftdi_free(context);
    return FT_OK;
}

FT_STATUS AdapterNotSupported0(void*, void*, uint32_t)
{
    return FT_NOT_SUPPORTED;
}

// Sits in the table so that a lookup of the name gives a callable function instead of null; the
// count is left untouched.
FT_STATUS AdapterGetDeviceInfoList(void*, uint32_t*)
{
    return FT_NOT_SUPPORTED;
}

FT_STATUS AdapterOpenEx(void* arg, uint32_t flags, FT_HANDLE* handle)
{
    if (handle == nullptr || arg == nullptr)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    // The argument can be read as a string only under these two flags, so other ways of opening
    // are turned down before the cast.
    if ((flags & (FT_OPEN_BY_SERIAL_NUMBER | FT_OPEN_BY_DESCRIPTION)) == 0)
        return FT_NOT_SUPPORTED;
    const char* wanted = static_cast<const char*>(arg);
    ftdi_context* context = ftdi_new();
    if (context == nullptr)
        return FT_INSUFFICIENT_RESOURCES;
    ftdi_device_list* list = nullptr;
    // Made before the search so that Matches can fill its strings directly. The caller gets it
    // only after a successful opening; every other way out of the search deletes it.
    auto* result = new AdapterHandle;
    FT_STATUS status = FT_DEVICE_NOT_FOUND;
    if (ftdi_usb_find_all(context, &list, 0, 0) > 0) {
        for (ftdi_device_list* at = list; at != nullptr; at = at->next) {
            if (!Matches(context, at->dev, wanted, flags, result->serialNumber, result->description))
                continue;
            status = ftdi_usb_open_dev(context, at->dev) == 0 ? FT_OK : FT_DEVICE_NOT_OPENED;
            // The first match ends the search even when it could not be opened: the status is then
            // FT_DEVICE_NOT_OPENED, and a second device with the same description is not tried.
            break;
        }
    }
    ftdi_list_free(&list);
    if (status != FT_OK) {
        // The context is still local here, and *handle stays null as set above.
        ftdi_free(context);
        delete result;
        return status;
    }
    result->context = context;
    *handle = result;
    return FT_OK;
}

FT_STATUS AdapterGetDeviceInfo(FT_HANDLE handle, uint32_t* type, uint32_t* id, char* serialNumber,
                               char* description, void*)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    // Each output may be null when the caller does not want it. Type and ID are given as 0, not
    // read from the chip.
    if (type != nullptr)
        *type = 0;
    if (id != nullptr)
        *id = 0;
    if (serialNumber != nullptr) {
        // strncpy fills the rest of the range with zeros and adds no terminator to a text that is
        // too long. So the caller's buffer must have the full kFtSerialNumberSize even for a short
        // serial number, and the last byte is set separately.
        std::strncpy(serialNumber, h->serialNumber.c_str(), kFtSerialNumberSize - 1);
        serialNumber[kFtSerialNumberSize - 1] = '\0';
    }
    if (description != nullptr) {
        std::strncpy(description, h->description.c_str(), kFtDescriptionSize - 1);
        description[kFtDescriptionSize - 1] = '\0';
    }
    return FT_OK;
}

FT_STATUS AdapterSetTimeouts(FT_HANDLE handle, uint32_t readMs, uint32_t writeMs)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    // Takes effect at the next AdapterRead, which works out its deadline from it.
    h->readMs = readMs;
    h->writeMs = writeMs;
    // libusb takes a time-out of 0 as no limit, so 0 becomes 5000 ms here; 200 stays 200.
    h->context->usb_write_timeout = static_cast<int>(writeMs == 0 ? 5000 : writeMs);
    return FT_OK;
}

FT_STATUS AdapterClose(FT_HANDLE handle)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    // Closing needs the context, so it comes before the free. The handle is invalid from here on.
    ftdi_usb_close(h->context);
    ftdi_free(h->context);
    delete h;
    return FT_OK;
}

// Reads until `length` bytes came or the read time-out has passed; what came
// until then is returned with FT_OK, as the driver does.
FT_STATUS AdapterRead(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* returned)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr || returned == nullptr)
        return FT_INVALID_HANDLE;
    *returned = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    // The deadline is fixed once at the start; bytes that arrive do not move it. With readMs 0 it
    // has already passed at the first empty read, which then ends the loop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(h->readMs);
    while (*returned < length) {
        const int got = ftdi_read_data(h->context, bytes + *returned, static_cast<int>(length - *returned));
        // Bytes stored before the error stay counted in *returned.
        if (got < 0)
            return FT_IO_ERROR;
        *returned += static_cast<uint32_t>(got);
        // Only an empty read looks at the clock. For length 10, reads of 4, 0 and 6 give one pause
        // of 1 ms and then a full return; the pause keeps the wait from spinning.
        if (got == 0) {
            if (std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return FT_OK;
}

FT_STATUS AdapterWrite(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* written)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr || written == nullptr)
        return FT_INVALID_HANDLE;
    *written = 0;
    const int put =
        ftdi_write_data(h->context, static_cast<const unsigned char*>(buffer), static_cast<int>(length));
    // On an error *written stays 0. How long the transfer may take is the usb_write_timeout that
    // AdapterSetTimeouts put in the context.
    if (put < 0)
        return FT_IO_ERROR;
    *written = static_cast<uint32_t>(put);
    return FT_OK;
}

FT_STATUS AdapterResetDevice(FT_HANDLE handle)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    return ftdi_usb_reset(h->context) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS AdapterPurge(FT_HANDLE handle, uint32_t mask)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    int result = 0;
    // Both bits are tested first, since either single test would also be true and flush just one
    // direction. A mask with neither bit does nothing and returns FT_OK.
    if ((mask & (FT_PURGE_RX | FT_PURGE_TX)) == (FT_PURGE_RX | FT_PURGE_TX))
        result = ftdi_tcioflush(h->context);
    else if ((mask & FT_PURGE_RX) != 0)
        result = ftdi_tciflush(h->context);
    else if ((mask & FT_PURGE_TX) != 0)
        result = ftdi_tcoflush(h->context);
    return result == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS AdapterCyclePort(FT_HANDLE)
{
    return FT_NOT_SUPPORTED;
}

FT_STATUS AdapterGetQueueStatus(FT_HANDLE, uint32_t*)
{
    return FT_NOT_SUPPORTED;
}

FT_STATUS AdapterSetEventNotification(FT_HANDLE, uint32_t, void*)
{
    return FT_NOT_SUPPORTED;
}

FT_STATUS AdapterGetStatus(FT_HANDLE, uint32_t*, uint32_t*, uint32_t*)
{
    return FT_NOT_SUPPORTED;
}

FT_STATUS AdapterSetUSBParameters(FT_HANDLE handle, uint32_t inSize, uint32_t outSize)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    // The read size is set first; if that fails, the write size is not touched.
    if (ftdi_read_data_set_chunksize(h->context, inSize) != 0 ||
        ftdi_write_data_set_chunksize(h->context, outSize) != 0)
        return FT_IO_ERROR;
    return FT_OK;
}

FT_STATUS AdapterSetLatencyTimer(FT_HANDLE handle, uint8_t ms)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    // The converter takes 1 to 255 ms.
    return ftdi_set_latency_timer(h->context, ms == 0 ? 1 : ms) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS AdapterSetBaudRate(FT_HANDLE handle, uint32_t baud)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    // Any failure of the call, not just an unreachable rate, is reported as FT_INVALID_BAUD_RATE.
    return ftdi_set_baudrate(h->context, static_cast<int>(baud)) == 0 ? FT_OK : FT_INVALID_BAUD_RATE;
}

FT_STATUS AdapterSetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                        uint8_t parity)
{
    AdapterHandle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    // Checked before the casts below, so that no value outside libftdi1's enumerations gets
    // through.
    if ((wordLength != FT_BITS_7 && wordLength != FT_BITS_8) ||
        (stopBits != FT_STOP_BITS_1 && stopBits != FT_STOP_BITS_2) || parity > SPACE)
        return FT_INVALID_PARAMETER;
    const auto bits = wordLength == FT_BITS_7 ? BITS_7 : BITS_8;
    const auto stop = stopBits == FT_STOP_BITS_2 ? STOP_BIT_2 : STOP_BIT_1;
    // Parity is passed on by number, which needs the D2XX and libftdi1 values to agree; word
    // length and stop bits are mapped by name.
    return ftdi_set_line_property(h->context, bits, stop, static_cast<ftdi_parity_type>(parity)) == 0
               ? FT_OK
               : FT_IO_ERROR;
}

FT_STATUS AdapterEeNotSupported(FT_HANDLE, void*)
{
    return FT_NOT_SUPPORTED;
}

} // extern "C"

struct Entry {
    const char* name;
    void* function;
};

// The entry point as the loader hands it out; P must be its exact type.
template <typename P> void* Fn(std::type_identity_t<P> function)
{
    // type_identity_t stops P from being deduced, so it has to be written out, and an adapter
    // function whose signature differs from P does not compile. Without that check the cast would
    // hide the mismatch until the call.
    return reinterpret_cast<void*>(function);
}

} // namespace

namespace sys
{

void* ftdi1_adapter_symbol(const char* name)
{
    // A function may serve several names: FT_ResetPort runs the same reset as FT_ResetDevice. A
    // new entry needs the PFT_ type of its own name, because callers cast the pointer back to
    // that.
    static const Entry kEntries[] = {
        {"FT_CreateDeviceInfoList", Fn<PFT_CreateDeviceInfoList>(&AdapterCreateDeviceInfoList)},
        {"FT_GetDeviceInfoList", Fn<PFT_GetDeviceInfoList>(&AdapterGetDeviceInfoList)},
        {"FT_ListDevices", Fn<PFT_ListDevices>(&AdapterNotSupported0)},
        {"FT_OpenEx", Fn<PFT_OpenEx>(&AdapterOpenEx)},
        {"FT_GetDeviceInfo", Fn<PFT_GetDeviceInfo>(&AdapterGetDeviceInfo)},
        {"FT_SetTimeouts", Fn<PFT_SetTimeouts>(&AdapterSetTimeouts)},
        {"FT_Close", Fn<PFT_Close>(&AdapterClose)},
        {"FT_Read", Fn<PFT_Read>(&AdapterRead)},
        {"FT_Write", Fn<PFT_Write>(&AdapterWrite)},
        {"FT_ResetDevice", Fn<PFT_ResetDevice>(&AdapterResetDevice)},
        {"FT_Purge", Fn<PFT_Purge>(&AdapterPurge)},
        {"FT_ResetPort", Fn<PFT_ResetPort>(&AdapterResetDevice)},
        {"FT_CyclePort", Fn<PFT_CyclePort>(&AdapterCyclePort)},
        {"FT_GetQueueStatus", Fn<PFT_GetQueueStatus>(&AdapterGetQueueStatus)},
        {"FT_SetEventNotification", Fn<PFT_SetEventNotification>(&AdapterSetEventNotification)},
        {"FT_GetStatus", Fn<PFT_GetStatus>(&AdapterGetStatus)},
        {"FT_SetUSBParameters", Fn<PFT_SetUSBParameters>(&AdapterSetUSBParameters)},
        {"FT_SetLatencyTimer", Fn<PFT_SetLatencyTimer>(&AdapterSetLatencyTimer)},
        {"FT_SetBaudRate", Fn<PFT_SetBaudRate>(&AdapterSetBaudRate)},
        {"FT_SetDataCharacteristics", Fn<PFT_SetDataCharacteristics>(&AdapterSetDataCharacteristics)},
        {"FT_EE_Read", Fn<PFT_EE_Read>(&AdapterEeNotSupported)},
        {"FT_EE_Program", Fn<PFT_EE_Program>(&AdapterEeNotSupported)},
    };
    if (name == nullptr)
        return nullptr;
    for (const Entry& e : kEntries)
        if (std::strcmp(e.name, name) == 0)
            return e.function;
    return nullptr;
}

} // namespace sys
