#include "text/textutils.h"

#include "core/log/syserror.h"

#include <cstring>

uint8_t XorChecksum(const void* data, int32_t length)
{
    if (!data || length <= 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint8_t sum = 0;
    for (int32_t i = 0; i < length; ++i)
        sum ^= bytes[i];
    return sum;
}

void InitBoardBlockHeader(void* header16)
{
    std::memset(header16, 0, 16);
    std::memcpy(header16, "KR7", 3);
}

void AppendToCommaList(std::wstring& list, int value)
{
    if (!list.empty())
        list += L',';
    list += std::to_wstring(value);
}

std::wstring ReplaceNewlinesCopy(const std::wstring& text)
{
    return ReplaceNewlines(text);
}
