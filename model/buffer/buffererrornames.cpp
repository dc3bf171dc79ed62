/*
 * Maps a buffer error code to its name by direct index into a static table, so the texts live as
 * long as the program and the result is never null.
 */
#include "model/buffer/buffererrornames.h"

#include <iterator>

namespace k7700
{

const wchar_t* buffer_error_name(int32_t code)
{
    // The position is the code: a new name belongs at the end, since one put in between would
    // shift the names after it.
    static const wchar_t* const kNames[] = {
        L"BUFFER_ERROR_OK",
        L"BUFFER_ERROR_UNKNOWN_DATA_TYPE",
        L"BUFFER_ERROR_MEAS_SETTINGS",
        L"BUFFER_ERROR_CHANNELS_SETTINGS",
        L"BUFFER_ERROR_SENSOR_SETTINGS",
        L"BUFFER_ERROR_SENSOR_ANGLES",
        L"BUFFER_ERROR_TRIGGER_SETTINGS",
        L"BUFFER_ERROR_IMPROPER_FREQ_RANGES",
        L"BUFFER_ERROR_MORE_CHANNELS_OR_IMPROPER_FREQ_RANGES",
        L"BUFFER_ERROR_SIGNAL_SOURCE",
        L"BUFFER_ERROR_SENSOR_SN",
        L"BUFFER_ERROR_SENSOR_TYPE",
    };
    if (code < 0 || code >= static_cast<int32_t>(std::size(kNames)))
        return L"BUFFER_ERROR_UNKNOWN";
    return kNames[code];
}

} // namespace k7700
