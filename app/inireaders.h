#pragma once
// Typed reads and writes of settings files held as sys::ProfileFile: colours
// as "%d;%d;%d" (red;green;blue), integers, integers bounded to 0..limit-1,
// booleans ("on"/"true", "off"/"false" in any case) and texts. A missing key
// or a malformed value gives the default.

#include "platform/sys/profile.h"

#include <cstdint>
#include <string>

// Colours are 0x00BBGGRR, red in the low byte.
uint32_t IniReadColour(const sys::ProfileFile& file, const wchar_t* section, const wchar_t* key,
                       uint32_t def);
void IniWriteColour(sys::ProfileFile& file, const wchar_t* section, const wchar_t* key, uint32_t colour);
int32_t IniReadInt(const sys::ProfileFile& file, const wchar_t* section, const wchar_t* key, int32_t def);
// A value outside 0 .. limit - 1 reads as 0.
int32_t IniReadBoundedInt(const sys::ProfileFile& file, const wchar_t* section, const wchar_t* key,
                          int32_t def, int32_t limit);
bool IniReadBool(const sys::ProfileFile& file, const wchar_t* section, const wchar_t* key, bool def);
// An empty value gives the default too.
std::wstring IniReadText(const sys::ProfileFile& file, const wchar_t* section, const wchar_t* key,
                         const std::wstring& def);

// "%d;%d;%d" of three components 0..255; false for any other form.
bool ParseColourText(const std::wstring& text, uint32_t* colour);
