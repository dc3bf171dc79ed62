#pragma once
// Conversions between the program's wide text and the encodings on disc and
// on the wire. Lenient like the Windows calls: bytes that do not decode become
// U+FFFD, characters that cannot be encoded become '?'.

#include <cstdint>
#include <string>
#include <string_view>

namespace sys
{

constexpr unsigned CP_ACP = 0; // the ANSI code page (Windows-1252 unless set otherwise)
constexpr unsigned CP_UTF8 = 65001;

// The code page that CP_ACP stands for; 1252 unless changed (settings).
unsigned ansi_code_page();
void set_ansi_code_page(unsigned code_page);

std::wstring utf8_to_wide(std::string_view utf8);
// Strict: false, `out` untouched, when the bytes are not well-formed UTF-8.
bool try_utf8_to_wide(std::string_view utf8, std::wstring& out);
std::string wide_to_utf8(std::wstring_view wide);

// UTF-16LE bytes (no byte-order mark handling) <-> wide text. An odd trailing
// byte is ignored; unpaired surrogates become U+FFFD.
std::wstring utf16le_to_wide(std::string_view bytes);
std::string wide_to_utf16le(std::wstring_view wide);
// Number of UTF-16 code units the text needs (2 for characters above U+FFFF).
std::size_t utf16_length(std::wstring_view wide);

// Code page 0 (ANSI), 65001, 1250-1258 and whatever else iconv knows as
// "CP<n>".
std::wstring multibyte_to_wide(unsigned code_page, std::string_view bytes);
std::string wide_to_multibyte(unsigned code_page, std::wstring_view wide);

// The same conversions, reporting whether the code page is one this system
// can convert (false, `out` untouched, for an unknown code page). Bad bytes
// and unencodable characters are substituted as above and do not fail.
bool try_multibyte_to_wide(unsigned code_page, std::string_view bytes, std::wstring& out);
bool try_wide_to_multibyte(unsigned code_page, std::wstring_view wide, std::string& out);
bool is_valid_code_page(unsigned code_page);

} // namespace sys
