/*
 * Converts text between wide and narrow encodings, parses and formats numbers, and reads and
 * writes files of UTF-8 lines. The throwing parsers share one path: number_chars isolates the
 * ASCII part, parse_int64 or parse_real reports a Parsed state, and require turns anything but ok
 * into an exception before a range check narrows the value. Encoding changes go through wide text,
 * with the ANSI code page as second try in to_wide and to_multibyte. format_value rounds first and
 * only then chooses between plain and exponent notation.
 */
#include "core/base/textconv.h"

#include "core/base/exceptions.h"
#include "core/base/undef.h"
#include "core/io/stream.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wformat.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace k7700
{

namespace
{

// ------------------------------------------------------------ number parsing

enum class Parsed { ok, none, range };

// White space as the C library's "C" locale sees it.
bool is_space(wchar_t ch)
{
    return ch == L' ' || (ch >= L'\t' && ch <= L'\r');
}

// The ASCII run after leading white space: a number never holds anything else.
std::string number_chars(std::wstring_view text)
{
    size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        ++i;
    std::string ascii;
    // Stops at a NUL or at the first character outside ASCII, so the narrowing cast cannot turn
    // some wide character into a digit by dropping its high bits.
    for (; i < text.size() && text[i] > 0 && text[i] < 0x80; ++i)
        ascii.push_back(static_cast<char>(text[i]));
    return ascii;
}

// Base-10 integer with an optional sign, in 64 bits.
Parsed parse_int64(std::wstring_view text, int64_t& value)
{
    const std::string s = number_chars(text);
    size_t i = 0;
    bool negative = false;
    // The sign is taken by hand because from_chars for an unsigned type accepts neither '+' nor
    // '-'; a second sign therefore ends as Parsed::none.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), magnitude, 10);
    if (end == s.data() + i)
        return Parsed::none;
    // The negative side reaches one further: "-9223372036854775808" has the magnitude 2^63, and
    // the unsigned 0 - magnitude wraps to the bits of INT64_MIN, where negating a signed value
    // would overflow.
    const uint64_t limit = negative ? uint64_t(1) << 63 : uint64_t(INT64_MAX);
    if (ec == std::errc::result_out_of_range || magnitude > limit)
        return Parsed::range;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return Parsed::ok;
}

// The C library's floating-point syntax: decimal, hexadecimal ("0x"), "inf",
// "infinity" and "nan", with '.' as the decimal point.
template <typename T> Parsed parse_real(std::wstring_view text, T& value)
{
    const std::string s = number_chars(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    T magnitude = 0;
    std::from_chars_result result{first, std::errc::invalid_argument};
    // from_chars takes no "0x" in hex format, so the prefix is skipped here. "0x1p4" is read as
    // "1p4" and gives 16; "0xg" has no hexadecimal digit and falls through to the decimal read,
    // which stops after the 0.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
        result = std::from_chars(first + 2, last, magnitude, std::chars_format::hex);
    if (result.ec == std::errc::invalid_argument) // not hexadecimal: "0x" reads as 0
        result = std::from_chars(first, last, magnitude, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return Parsed::none;
    if (result.ec == std::errc::result_out_of_range)
        return Parsed::range;
    value = negative ? -magnitude : magnitude;
    return Parsed::ok;
}

void require(Parsed parsed)
{
    if (parsed != Parsed::ok)
        throw Exceptions::TextConversionError();
}

// "%d" of scanf: white space, an optional sign, at least one digit.
bool scan_int(const wchar_t*& p)
{
    while (is_space(*p))
        ++p;
    if (*p == L'+' || *p == L'-')
        ++p;
    if (!is_digit(*p))
        return false;
    while (is_digit(*p))
        ++p;
    return true;
}

} // namespace

const CString& no_value_text()
{
    static const CString text(L"-");
    return text;
}

// ----------------------------------------------------------------- encodings

bool to_wide(const char* text, uint32_t codePage, std::wstring& out)
{
    if (text == nullptr)
        return false;
    return sys::try_multibyte_to_wide(codePage, text, out) ||
           sys::try_multibyte_to_wide(sys::CP_ACP, text, out);
}

bool to_multibyte(const wchar_t* text, uint32_t codePage, std::string& out)
{
    if (text == nullptr)
        return false;
    return sys::try_wide_to_multibyte(codePage, text, out) ||
           sys::try_wide_to_multibyte(sys::CP_ACP, text, out);
}

bool to_multibyte(const wchar_t* text, uint32_t codePage, TextWithCodePage& out)
{
    out.codePage = codePage;
    return to_multibyte(text, codePage, out.text);
}

std::string to_utf8(const std::wstring& text)
{
    return sys::wide_to_utf8(text);
}

void to_utf8(const std::wstring& text, TextWithCodePage& out)
{
    out.text = sys::wide_to_utf8(text);
    out.codePage = sys::CP_UTF8;
}

CString utf8_to_cstring(const std::string& text)
{
    return CString(sys::utf8_to_wide(text));
}

CString multibyte_to_cstring(const std::string& text, uint32_t codePage)
{
    std::wstring wide;
    // There is no second try with the ANSI code page here, unlike in to_wide. The fallback below
    // turns byte 0xE9 into U+00E9, and unsigned char keeps bytes from 0x80 up from being
    // sign-extended.
    if (sys::try_multibyte_to_wide(codePage, text, wide))
        return CString(std::move(wide));
    // No such code page: each byte becomes the character of the same value.
    for (unsigned char byte : text)
        wide.push_back(static_cast<wchar_t>(byte));
    return CString(std::move(wide));
}

bool recode_text(const char* text, uint32_t sourceCodePage, std::string& out, uint32_t targetCodePage)
{
    if (text == nullptr)
        return false;
    if (sourceCodePage == targetCodePage) {
        out = text;
        return true;
    }
    std::wstring wide;
    return to_wide(text, sourceCodePage, wide) && to_multibyte(wide.c_str(), targetCodePage, out);
}

std::string to_utf8_from(const std::string& text, uint32_t codePage)
{
    const std::string upToNul(text.c_str());
    if (codePage == sys::CP_UTF8)
        return upToNul;
    std::string utf8;
    if (recode_text(upToNul.c_str(), codePage, utf8, sys::CP_UTF8))
        return utf8;
    return text;
}

// ------------------------------------------------------------------- parsing

uint32_t text_to_int(const std::wstring& text)
{
    int64_t value = 0;
    require(parse_int64(text, value));
    // Two exception types leave this function: "abc" and numbers beyond 64 bits throw in require,
    // while "-1" and "4294967296" get as far as this check. text_to_uint uses a single type for
    // both.
    if (value < 0 || value > int64_t(UINT32_MAX))
        throw std::out_of_range("");
    return static_cast<uint32_t>(value);
}

int64_t text_to_int64(const std::wstring& text)
{
    int64_t value = 0;
    require(parse_int64(text, value));
    return value;
}

double text_to_double(const std::wstring& text)
{
    double value = 0;
    require(parse_real(text, value));
    return value;
}

int32_t cstring_to_int(const CString& text)
{
    int64_t value = 0;
    require(parse_int64(text.str(), value));
    if (value < INT32_MIN || value > INT32_MAX)
        throw Exceptions::TextConversionError();
    return static_cast<int32_t>(value);
}

int64_t cstring_to_int64(const CString& text)
{
    return text_to_int64(text.str());
}

double cstring_to_double(const CString& text)
{
    return text_to_double(text.str());
}

float text_to_float(const CString& text)
{
    // Parsed directly as float, so the decimal text is rounded once and not first to double and
    // then to float.
    float value = 0;
    require(parse_real(text.str(), value));
    return value;
}

uint32_t text_to_uint(const CString& text)
{
    int64_t value = 0;
    require(parse_int64(text.str(), value));
    if (value < 0 || value > int64_t(UINT32_MAX))
        throw Exceptions::TextConversionError();
    return static_cast<uint32_t>(value);
}

uint8_t text_to_byte(const CString& text)
{
    const int32_t value = cstring_to_int(text);
    // "300" fails here with std::out_of_range; "3000000000" has already failed in cstring_to_int
    // with TextConversionError.
    if (value < 0 || value > 255)
        throw std::out_of_range("");
    return static_cast<uint8_t>(value);
}

float text_to_float_stream(const std::wstring& text)
{
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    float value = 0;
    // A failed read can still store a number, such as the largest float for "1e50", so the
    // variable is returned only on success.
    if (in >> value)
        return value;
    return 0;
}

bool is_timestamp_name(const wchar_t* text)
{
    if (text == nullptr)
        return false;
    const wchar_t* p = text;
    for (int i = 0; i < 6; ++i) {
        // A mismatch returns at once, so p is never read again after stepping over the terminator.
        if (i > 0 && *p++ != L'_')
            return false;
        if (!scan_int(p))
            return false;
    }
    // Neither the ranges of the six numbers nor the text after them is looked at:
    // "99_99_99_99_99_99_x" passes.
    return true;
}

bool is_digit(wchar_t ch)
{
    return ch >= L'0' && ch <= L'9';
}

// ---------------------------------------------------------------- formatting

CString format_value(CString& out, double value, int digits, bool stripZeros, bool engineering,
                     bool moreDecimals)
{
    if (std::isnan(value)) {
        out = L"nan";
        return out;
    }
    if (std::isinf(value)) {
        out = value > 0 ? L"inf" : L"-inf";
        return out;
    }
    if (is_undef(value)) {
        out = no_value_text();
        return out;
    }

    int decimals = 0;
    int exponent = 0; // x: a multiple of 3, or 0
    int scale = 0;    // the power the value was scaled by to keep 10^w finite
    // Zero has no logarithm, so it skips the digit arithmetic; 3 digits give 0.00.
    if (value == 0.0) {
        decimals = digits - 1;
    } else {
        // u is the exponent of the leading digit, v the number of significant digits kept and w
        // the decimal place to round at. For 12.345 with 3 digits, u = 1, v = 3 and w = 1: 123.45
        // is rounded to 123 and divided back to 12.3.
        int u = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        int v = digits;
        if (u >= 0 && u <= 7 && digits < u + 1)
            v = u + 1; // values below 1e8 never lose integer digits
        int w = v - u - 1;
        // Near the ends of the double range 10^w would overflow or lose precision. For 2e-306 with
        // 3 digits w is 308, above the limit of 304, so the value is multiplied by 10^304 and w
        // becomes 4. The scale is later taken out of e and of the final division.
        if (w > 307 - digits || w < digits - 306) {
            scale = w > 307 - digits ? 307 - digits : digits - 306;
            value *= std::pow(10.0, scale);
            u = static_cast<int>(std::floor(std::log10(std::fabs(value))));
            w = v - u - 1;
        }
        const double power = std::pow(10.0, w);
        value = std::round(value * power) / power; // halves away from zero

        // Taken again after rounding, which can carry: 9.996 with 3 digits becomes 10, so e is 1
        // and the text is 10.0, not 10.00.
        const int e = static_cast<int>(std::floor(std::log10(std::fabs(value)))) - scale;
        // Rounded down to a multiple of 3 (toward minus infinity).
        const int e3 = e >= 0 ? e / 3 * 3 : -((-e + 2) / 3 * 3);
        if (e >= 0 && e <= 7) {
            decimals = v - e - 1;
        } else if (e >= 8) {
            // 2.5e10 with 3 digits has e = 10 and exponent 9, which leaves one decimal: 25.0e+9.
            exponent = e3;
            decimals = v - 1 - (e - exponent);
        } else if (e == -1) {
            decimals = v;
        } else if (e == -2) {
            // 0.01234 with 3 digits gives 0.012, or 0.0123 with moreDecimals, where the zero after
            // the point no longer costs a significant digit.
            decimals = moreDecimals ? v + 1 : v;
        } else if (e == -3) {
            decimals = moreDecimals ? v + 2 : v;
        } else if (engineering) {
            // 0.00012345 with 3 digits has e = -4, which goes down to exponent -6 and leaves no
            // decimals: 123e-6.
            exponent = e3;
            decimals = v - 1 - (e - exponent);
        } else {
            decimals = v;
        }
        if (exponent != 0)
            value /= std::pow(10.0, exponent + scale);
        else if (scale != 0)
            value /= std::pow(10.0, scale);
    }
    // A carry into one more integer digit (9999.7 with 4 digits) leaves no
    // decimals rather than a negative count.
    decimals = std::clamp(decimals, 0, 340);

    char buffer[512];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // Without the test for decimals, 100 would lose its own zeros and read 1.
    if (stripZeros && decimals > 0) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (exponent != 0) {
        text += exponent > 0 ? "e+" : "e-";
        text += std::to_string(std::abs(exponent));
    }
    out = CString(text.c_str());
    return out;
}

CString text_with_unit(const CString& text, const CString& unit)
{
    return text + L" [" + unit + L"]";
}

CString format_text(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring text = sys::wvformat(format, args);
    va_end(args);
    return CString(std::move(text));
}

int format_to_buffer(wchar_t* buffer, size_t n, const wchar_t* format, ...)
{
    if (buffer == nullptr || n < 2)
        return -1;
    va_list args;
    va_start(args, format);
    const std::wstring text = sys::wvformat(format, args);
    va_end(args);
    // With n = 10, at most 8 characters and the terminator are written and the last element stays
    // untouched; a text of 9 characters is cut to 8 and gives -1.
    const size_t room = n - 2; // characters before the terminator
    const size_t count = std::min(text.size(), room);
    std::wmemcpy(buffer, text.data(), count);
    buffer[count] = 0;
    return text.size() <= room ? static_cast<int>(count) : -1;
}

int format_to_buffer_a(char* buffer, size_t n, const char* format, ...)
{
    if (buffer == nullptr || n < 2)
        return -1;
    va_list args;
    va_start(args, format);
    const std::string text = sys::vformat(format, args);
    va_end(args);
    const size_t room = n - 2;
    const size_t count = std::min(text.size(), room);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = 0;
    return text.size() <= room ? static_cast<int>(count) : -1;
}

// ------------------------------------------------------------- small helpers

bool is_empty_text(const wchar_t* text)
{
    return text == nullptr || text[0] == 0;
}

bool equal_text(const wchar_t* a, const wchar_t* b)
{
    // Null equals only null and not an empty text, although is_empty_text treats both alike.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::wcscmp(a, b) == 0;
}

bool equal_text_a(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

char* copy_text_n(char* buffer, size_t size, const char* source)
{
    if (size == 0 || buffer == nullptr)
        return nullptr;
    // The search for the end stops at size. With size 4, "abc" fits and gives buffer + 4, while
    // "abcd" is cut to "abc" and gives buffer + 3, where the terminator stands.
    const size_t length = source != nullptr ? ::strnlen(source, size) : 0;
    if (length < size) {
        std::memcpy(buffer, source, length);
        buffer[length] = 0;
        return buffer + length + 1;
    }
    std::memcpy(buffer, source, size - 1);
    buffer[size - 1] = 0;
    return buffer + size - 1;
}

void append_with_separator(CString& text, const CString& part, const CString& separator)
{
    if (!text.IsEmpty() && !part.IsEmpty())
        text += separator;
    text += part;
}

int find_text(const CString& text, const wchar_t* search)
{
    if (search == nullptr)
        return -1;
    return text.Find(search);
}

void trim(std::wstring& text, const wchar_t* characters)
{
    const std::wstring_view set(characters != nullptr ? characters : L"");
    const size_t first = text.find_first_not_of(set);
    // Nothing is left to keep, and substr would throw for a start of npos.
    if (first == std::wstring::npos) {
        text.clear();
        return;
    }
    const size_t last = text.find_last_not_of(set);
    text = text.substr(first, last - first + 1);
}

bool compare_uint_vectors(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // {1, 2} equals {1, 2, 0}, and {1, 10} beats {1, 9, 5} at the second element. Equal lists
        // give true, so this cannot serve as the comparison of std::sort, which needs false for
        // them.
        const uint32_t x = i < a.size() ? a[i] : 0;
        const uint32_t y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return true;
}

int read_lines_utf8(const std::wstring& path, std::vector<CString>& lines, bool noExistenceCheck)
{
    const std::string native = sys::wide_to_utf8(path);
    std::error_code ec;
    if (!noExistenceCheck && !std::filesystem::exists(native, ec))
        return STREAM_OK;
    FILE* file = std::fopen(native.c_str(), "rbe");
    if (file == nullptr)
        return STREAM_OPEN_FAILURE;
    std::string line;
    int ch = 0;
    while ((ch = std::fgetc(file)) != EOF) {
        if (ch != '\n') {
            line.push_back(static_cast<char>(ch));
            continue;
        }
        if (!line.empty() && line.back() == '\r') // written by another program
            line.pop_back();
        lines.push_back(utf8_to_cstring(line));
        line.clear();
    }
    // Asked before fclose, after which the stream may not be used. Lines read before an error stay
    // in the caller's vector.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return STREAM_READ_FAILURE;
    // A last line without '\n' is kept, while a file ending in '\n' adds no extra empty line.
    if (!line.empty())
        lines.push_back(utf8_to_cstring(line));
    return STREAM_OK;
}

int write_lines_utf8(const std::wstring& path, const std::vector<const wchar_t*>& lines)
{
    FILE* file = std::fopen(sys::wide_to_utf8(path).c_str(), "wbe");
    if (file == nullptr)
        return STREAM_OPEN_FAILURE;
    bool written = true;
    for (const wchar_t* text : lines) {
        std::string line = sys::wide_to_utf8(text != nullptr ? text : L"");
        line.push_back('\n');
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) {
            written = false;
            break;
        }
    }
    // Buffered bytes may be written only in fclose, so its failure counts as a write failure. It
    // also runs after a failed fwrite, so the file is closed on both paths.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? STREAM_OK : STREAM_WRITE_FAILURE;
}

} // namespace k7700
