#pragma once
// GUID records and their registry text form.

#include <cstdint>

namespace sys
{

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal; the
// characters stored with the terminator (39), or 0 when the buffer is
// smaller than that.
int StringFromGUID2(const GUID& guid, wchar_t* buffer, int size);

} // namespace sys
