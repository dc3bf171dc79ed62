/*
 * Converts values of a ProfileFile the caller already holds into colours, integers, switches and
 * texts, and puts colours back into it. Readers fetch the value, check that it is present and then
 * parse it; a failure at either step gives the caller's default. Integers and colour parts go
 * through one strict number parser, which also reports where it stopped.
 */
#include "app/inireaders.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace
{

// A decimal integer with optional blanks and sign; `end` after its digits.
bool read_int(const wchar_t* at, const wchar_t** end, long* value)
{
    wchar_t* stop = nullptr;
    errno = 0;
    const long v = std::wcstol(at, &stop, 10);
    // Fails on no digits or overflow and leaves both outputs untouched.
    if (stop == at || errno != 0)
        return false;
    *value = v;
    *end = stop;
    return true;
}

} // namespace

bool ParseColourText(const std::wstring& text, uint32_t* colour)
{
    const wchar_t* at = text.c_str();
    long parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const wchar_t* end = nullptr;
        // Blanks before a part are accepted because wcstol skips them, so "255; 128;0" parses.
        // Text after the third number is not looked at.
        if (!read_int(at, &end, &parts[i]) || parts[i] < 0 || parts[i] > 255)
            return false;
        at = end;
        if (i < 2) {
            if (*at != L';')
                return false;
            ++at;
        }
    }
    *colour = static_cast<uint32_t>(parts[0] | (parts[1] << 8) | (parts[2] << 16));
    return true;
}

uint32_t IniReadColour(const sys::ProfileFile& file, const wchar_t* section, const wchar_t* key, uint32_t def)
{
    const auto value = file.Get(section, key);
    uint32_t colour = def;
    if (!value || !ParseColourText(*value, &colour))
        return def;
    return colour;
}

void IniWriteColour(sys::ProfileFile& file, const wchar_t* section, const wchar_t* key, uint32_t colour)
{
    // Sets the text in the given object; no save is called here.
    file.Set(section, key,
             std::to_wstring(colour & 0xFF) + L";" + std::to_wstring((colour >> 8) & 0xFF) + L";" +
                 std::to_wstring((colour >> 16) & 0xFF));
}

int32_t IniReadInt(const sys::ProfileFile& file, const wchar_t* section, const wchar_t* key, int32_t def)
{
    const auto value = file.Get(section, key);
    long v = 0;
    const wchar_t* end = nullptr;
    // Where long has 64 bits, a value such as 3000000000 parses without error, so the 32-bit range
    // needs its own test.
    if (!value || !read_int(value->c_str(), &end, &v) || v < INT32_MIN || v > INT32_MAX)
        return def;
    return static_cast<int32_t>(v);
}

int32_t IniReadBoundedInt(const sys::ProfileFile& file, const wchar_t* section, const wchar_t* key,
                          int32_t def, int32_t limit)
{
    const int32_t v = IniReadInt(file, section, key, def);
    // The default passes the same test: with limit 3, a default of 5 comes back as 0.
    return v >= 0 && v < limit ? v : 0;
}

bool IniReadBool(const sys::ProfileFile& file, const wchar_t* section, const wchar_t* key, bool def)
{
    const auto value = file.Get(section, key);
    if (!value)
        return def;
    std::wstring v = *value;
    for (wchar_t& ch : v)
        ch = static_cast<wchar_t>(std::towlower(ch));
    if (v == L"on" || v == L"true")
        return true;
    if (v == L"off" || v == L"false")
        return false;
    return def;
}

std::wstring IniReadText(const sys::ProfileFile& file, const wchar_t* section, const wchar_t* key,
                         const std::wstring& def)
{
    const auto value = file.Get(section, key);
    // A key stored empty counts as missing, so an empty text cannot override a non-empty default.
    return value && !value->empty() ? *value : def;
}
