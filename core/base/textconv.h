#pragma once
// Text in the program is wide; files, JSON and some records hold narrow text
// in UTF-8 or a named code page (0 the ANSI code page, 65001 UTF-8). Here are
// the conversions between them, the parsers that turn text into numbers
// (throwing Exceptions::TextConversionError), the one number formatter of the
// core (format_value), small text helpers and lists of UTF-8 text lines.
// Numbers are read and written with '.' whatever the process locale.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/cstring.h"

namespace k7700
{

// A narrow text with the code page of its bytes.
struct TextWithCodePage {
    std::string text;
    uint32_t codePage = 0;
};

// The no-value text, shown for the no-value sentinel.
const CString& no_value_text();

// ------------------------------------------------------------ encodings
// False (or an empty result) on failure; never throw.

// Code page 0 is the ANSI code page; an unknown code page falls back to it.
bool to_wide(const char* text, uint32_t codePage, std::wstring& out);
bool to_multibyte(const wchar_t* text, uint32_t codePage, std::string& out);
// Records the code page asked for.
bool to_multibyte(const wchar_t* text, uint32_t codePage, TextWithCodePage& out);
std::string to_utf8(const std::wstring& text);
void to_utf8(const std::wstring& text, TextWithCodePage& out); // code page 65001
// Invalid bytes are widened as well as the conversion allows; never fails.
CString utf8_to_cstring(const std::string& text);
CString multibyte_to_cstring(const std::string& text, uint32_t codePage);
// Equal code pages copy; otherwise through wide text.
bool recode_text(const char* text, uint32_t sourceCodePage, std::string& out, uint32_t targetCodePage);
// UTF-8 of a text in `codePage`: 65001 copies up to the first NUL; a failed
// conversion copies the bytes unchanged.
std::string to_utf8_from(const std::string& text, uint32_t codePage);

// -------------------------------------------------------------- parsing
// Optional white space and sign, then the number; text after it is ignored.

// A 64-bit integer; not a number or beyond 64 bits throws
// TextConversionError; a result outside 0 to 4294967295 throws
// std::out_of_range. The result is the low 32 bits.
uint32_t text_to_int(const std::wstring& text);
int64_t text_to_int64(const std::wstring& text);
double text_to_double(const std::wstring& text);
int32_t cstring_to_int(const CString& text);
int64_t cstring_to_int64(const CString& text);
double cstring_to_double(const CString& text);
float text_to_float(const CString& text);
// 0 to 4294967295; everything else throws TextConversionError.
uint32_t text_to_uint(const CString& text);
// As cstring_to_int; outside 0 to 255 throws std::out_of_range.
uint8_t text_to_byte(const CString& text);
// 0 for a text that does not parse; never throws.
float text_to_float_stream(const std::wstring& text);
// Six integers as "%d_%d_%d_%d_%d_%d" (time-stamped folder names).
bool is_timestamp_name(const wchar_t* text);
bool is_digit(wchar_t ch);

// ----------------------------------------------------------- formatting

// `digits` significant digits; exponents in steps of three. `stripZeros`
// drops trailing zeros, `engineering` writes values below 0.001 with an
// exponent, `moreDecimals` gives values below 0.1 one or two more decimals.
// "nan" for NaN, "-" for the no-value sentinel.
CString format_value(CString& out, double value, int digits, bool stripZeros, bool engineering,
                     bool moreDecimals);
// text, " [", unit, "]".
CString text_with_unit(const CString& text, const CString& unit);
// Wide printf with the Windows meaning of the conversions (sys::wformat).
CString format_text(const wchar_t* format, ...);
// Into the first n - 1 elements of `buffer`, terminator included; the number
// of characters written, or -1 when the text does not fit (it is then cut).
int format_to_buffer(wchar_t* buffer, size_t n, const wchar_t* format, ...);
int format_to_buffer_a(char* buffer, size_t n, const char* format, ...);

// --------------------------------------------------------- small helpers

bool is_empty_text(const wchar_t* text);
bool equal_text(const wchar_t* a, const wchar_t* b);
bool equal_text_a(const char* a, const char* b);
// At most size - 1 bytes, always terminated. Returns the position just past
// the copied terminator when the source fits, the position of the added
// terminator when it was cut, null for a size of 0.
char* copy_text_n(char* buffer, size_t size, const char* source);
// The separator only between two non-empty parts.
void append_with_separator(CString& text, const CString& part, const CString& separator);
// Index of the first occurrence, -1 when none (or for a null text).
int find_text(const CString& text, const wchar_t* search);
// Removes leading and trailing characters of `characters`.
void trim(std::wstring& text, const wchar_t* characters);
// a >= b element by element, the shorter padded with zeros.
bool compare_uint_vectors(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

// Lines split at '\n', read as UTF-8, appended to `lines`. Without
// `noExistenceCheck` a missing file gives 0 and nothing. 0 at the end of the
// file, 26 when it cannot be opened, 25 when reading stops early.
int read_lines_utf8(const std::wstring& path, std::vector<CString>& lines, bool noExistenceCheck = false);
// Each text as UTF-8 and '\n'. 0, 26 when it cannot be opened, 24 when a
// write fails.
int write_lines_utf8(const std::wstring& path, const std::vector<const wchar_t*>& lines);

} // namespace k7700
