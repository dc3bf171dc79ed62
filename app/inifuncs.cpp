/*
 * Reads and writes single settings as text in a named INI file through the private-profile calls.
 * The readers share one helper that fetches the value with an empty text as its default, then
 * convert that text themselves. A missing key therefore reaches them as empty text, which no
 * conversion accepts, so the caller's default comes back. Nothing is cached here: each call names
 * its file again, and the writers return the result of the profile call.
 */
#include "app/inifuncs.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "platform/sys/profile.h"
#include "platform/sys/wformat.h"

namespace
{

std::wstring read_value(const std::wstring& section, const std::wstring& key, const std::wstring& file,
                        size_t limit)
{
    // The limit is applied after the fetch, so a longer value is cut short rather than refused.
    std::wstring value = sys::GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", file.c_str());
    if (value.size() > limit)
        value.resize(limit);
    return value;
}

constexpr size_t kShortValue = 255;
constexpr size_t kLongValue = 1023;

} // namespace

bool IniReadBool(const std::wstring& section, const std::wstring& key, bool def, const std::wstring& file)
{
    std::wstring text = read_value(section, key, file, kShortValue);
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    if (text == L"on" || text == L"true")
        return true;
    if (text == L"off" || text == L"false")
        return false;
    return def;
}

int32_t IniReadInt(const std::wstring& section, const std::wstring& key, int32_t def,
                   const std::wstring& file)
{
    const std::wstring text = read_value(section, key, file, kShortValue);
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // turn a good number into the default.
    errno = 0;
    const long long value = std::wcstoll(text.c_str(), &end, 10);
    // A number beyond 32 bits is no setting: the default, as for no number.
    if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return def;
    return static_cast<int32_t>(value);
}

int32_t IniReadIntBelow(const std::wstring& section, const std::wstring& key, int32_t def,
                        const std::wstring& file, int32_t bound)
{
    const int32_t value = IniReadInt(section, key, def, file);
    // Out of range gives 0, not the nearest limit: with bound 4, a stored 4 becomes 0, and so does
    // a default of -1.
    return value < 0 || value >= bound ? 0 : value;
}

double IniReadDouble(const std::wstring& section, const std::wstring& key, double def,
                     const std::wstring& file)
{
    const std::wstring text = read_value(section, key, file, kShortValue);
    double value = 0;
    // Numbers read with '.', whatever the locale: the process keeps LC_NUMERIC "C".
    if (std::swscanf(text.c_str(), L"%lf", &value) != 1 || !std::isfinite(value))
        return def;
    return value;
}

uint32_t IniReadColor(const std::wstring& section, const std::wstring& key, uint32_t def,
                      const std::wstring& file)
{
    const std::wstring text = read_value(section, key, file, kShortValue);
    int r = 0;
    int g = 0;
    int b = 0;
    if (std::swscanf(text.c_str(), L"%d;%d;%d", &r, &g, &b) != 3)
        return def;
    // A part outside 0 to 255 would spill into its neighbour: red 256 would add 1 to green.
    const auto byte = [](int v) { return v >= 0 && v <= 255; };
    if (!byte(r) || !byte(g) || !byte(b))
        return def;
    // "255;128;0" gives 255 + 256 x 128 = 33023.
    return static_cast<uint32_t>(r + 256 * g + 65536 * b);
}

void IniReadString(std::wstring& out, const std::wstring& section, const std::wstring& key,
                   const std::wstring& def, const std::wstring& file)
{
    out = read_value(section, key, file, kLongValue);
    if (out.empty())
        out = def;
}

bool IniWriteInt(const std::wstring& section, const std::wstring& key, int32_t value,
                 const std::wstring& file)
{
    return sys::WritePrivateProfileStringW(section.c_str(), key.c_str(), sys::wformat(L"%d", value).c_str(),
                                           file.c_str());
}

bool IniWriteColor(const std::wstring& section, const std::wstring& key, uint32_t color,
                   const std::wstring& file)
{
    // The inverse of IniReadColor: 33023 is written as "255;128;0". Bits above the low 24 are
    // dropped.
    const std::wstring text =
        sys::wformat(L"%d;%d;%d", static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                     static_cast<int>((color >> 16) & 0xFF));
    return sys::WritePrivateProfileStringW(section.c_str(), key.c_str(), text.c_str(), file.c_str());
}
