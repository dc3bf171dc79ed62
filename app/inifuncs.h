#pragma once
// Single values of classic INI files (skins, colour schemes, the sections of
// the settings file that other parts read directly) through the
// private-profile calls. A missing key and an empty value are the same to
// the caller. Reads other than IniReadString look at the first 255
// characters of the value, IniReadString at the first 1023.

#include <cstdint>
#include <string>

// "on"/"true" and "off"/"false" in any letter case; anything else the default.
bool IniReadBool(const std::wstring& section, const std::wstring& key, bool def, const std::wstring& file);
// "%d": the default when the text does not start with a number.
int32_t IniReadInt(const std::wstring& section, const std::wstring& key, int32_t def,
                   const std::wstring& file);
// IniReadInt, then a value below 0 or not below `bound` (the default
// included) becomes 0.
int32_t IniReadIntBelow(const std::wstring& section, const std::wstring& key, int32_t def,
                        const std::wstring& file, int32_t bound);
double IniReadDouble(const std::wstring& section, const std::wstring& key, double def,
                     const std::wstring& file);
// "%d;%d;%d" red, green, blue, each 0 to 255: red + 256 x green + 65536 x blue.
uint32_t IniReadColor(const std::wstring& section, const std::wstring& key, uint32_t def,
                      const std::wstring& file);
void IniReadString(std::wstring& out, const std::wstring& section, const std::wstring& key,
                   const std::wstring& def, const std::wstring& file);
bool IniWriteInt(const std::wstring& section, const std::wstring& key, int32_t value,
                 const std::wstring& file);
bool IniWriteColor(const std::wstring& section, const std::wstring& key, uint32_t color,
                   const std::wstring& file);
