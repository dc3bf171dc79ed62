#pragma once
// The names of the buffer error codes as the logs write them.

#include <cstdint>

namespace k7700
{

// "BUFFER_ERROR_OK" ... "BUFFER_ERROR_SENSOR_TYPE" for 0 to 11;
// "BUFFER_ERROR_UNKNOWN" for every other code.
const wchar_t* buffer_error_name(int32_t code);

} // namespace k7700
