#pragma once
// The one wide printf formatter of the program, with the Windows meaning of
// the conversions: in a wide format "%s" takes a wide string (const wchar_t*),
// "%hs" and "%S" a narrow one (const char*, UTF-8), "%ls" a wide one; "%c" a
// wide character, "%hc" a narrow one; "%d %i %u %x %X %o" with the size
// prefixes "h", "l", "ll", "I64", "I32", "z"; "%f %e %E %g %G" with flags,
// width, precision and "*"; "%p"; "%%". Numbers always use '.' as the
// decimal point, whatever the process locale. A field width, and the
// precision of a number, count as at most 4096.
//
// Arguments travel as C varargs exactly as the Windows calls take them, so a
// std::wstring must be passed as .c_str().

#include <cstdarg>
#include <cstddef>
#include <string>

namespace sys
{

std::wstring wformat(const wchar_t* format, ...);
std::wstring wvformat(const wchar_t* format, va_list args);
// As wvformat, but a line break inside a string argument (%s, %hs) is
// written as the two characters "\n" (or "\r"): a text from outside, a file
// name above all, never breaks the line the format makes. Line breaks of
// the format itself stay.
std::wstring wvformat_breaks_escaped(const wchar_t* format, va_list args);

// Formats into a caller's buffer of `capacity` wide characters (terminator
// included), like _snwprintf_s with truncation: the result is cut to
// capacity - 1 characters. Returns the number of characters stored.
std::size_t wformat_into(wchar_t* buffer, std::size_t capacity, const wchar_t* format, ...);

// Narrow formats ("%s" is a narrow string) for the few narrow texts the
// program builds (kernel object names, log report lines).
std::string format(const char* format, ...);
std::string vformat(const char* format, va_list args);

} // namespace sys
