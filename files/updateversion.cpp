/*
 * Reads the version numbers out of an update file's name by isolating one run of digits and
 * cutting it into pairs.
 */
#include "files/updateversion.h"

#include "core/base/textconv.h"

namespace
{

bool is_digit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

} // namespace

std::vector<int> ParseUpdateVersion(const std::wstring& name)
{
    std::vector<int> version;
    size_t at = name.find(L'_');
    if (at == std::wstring::npos)
        return version;
    // Without a digit this stops at the end of the name, and the empty run adds no numbers.
    while (at < name.size() && !is_digit(name[at]))
        ++at;
    size_t end = at;
    while (end < name.size() && is_digit(name[end]))
        ++end;
    SplitDigitGroups(name.substr(at, end - at), 2, version);
    return version;
}

void SplitDigitGroups(const std::wstring& digits, int n, std::vector<int>& out)
{
    if (n <= 0)
        return;
    // substr shortens the last group: "02841" by twos gives 2, 84, 1.
    for (size_t at = 0; at < digits.size(); at += static_cast<size_t>(n))
        out.push_back(static_cast<int>(k7700::text_to_int(digits.substr(at, static_cast<size_t>(n)))));
}
