/*
 * Formats a GUID as braced text and copies it into the caller's buffer only when all of it fits.
 */
#include "platform/sys/guid.h"

#include <string>

#include "platform/sys/wformat.h"

namespace sys
{

int StringFromGUID2(const GUID& guid, wchar_t* buffer, int size)
{
    const std::wstring text =
        wformat(L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2, guid.Data3,
                guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
    // 38 characters and the terminator make 39; a buffer of 38 is left untouched.
    const int needed = static_cast<int>(text.size()) + 1;
    if (buffer == nullptr || size < needed)
        return 0;
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return needed;
}

} // namespace sys
