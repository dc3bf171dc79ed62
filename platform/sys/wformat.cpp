/*
 * Formats text in the manner of printf: wide strings by Windows rules, narrow ones through the C
 * library. The wide functions all end in format_wide, which copies plain text, parses each
 * conversion into a Spec and fetches the argument with the type its size prefix calls for. Strings
 * and characters are padded here, while numbers go through snprintf with a rebuilt narrow spec.
 * Both paths switch the thread to the "C" locale while they run. Arguments must be taken exactly
 * in the order and with the types the format gives, since one wrong va_arg puts the later ones out
 * of step.
 */
#include "platform/sys/wformat.h"

#include "platform/sys/codepage.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <locale.h>

namespace sys
{

namespace
{

// The "C" locale, made once; the numeric pieces are printed under it so the
// decimal point is '.' whatever the process locale says.
locale_t c_locale()
{
    // Null when newlocale fails; CLocaleScope then leaves the thread's locale as it is.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Puts the calling thread under the "C" locale for its lifetime.
class CLocaleScope
{
  public:
    // A null previous_ means that nothing was switched, so the destructor has nothing to restore.
    CLocaleScope() : previous_(c_locale() ? uselocale(c_locale()) : static_cast<locale_t>(nullptr)) {}
    ~CLocaleScope()
    {
        if (previous_)
            uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t previous_;
};

// The widest field and the longest numeric precision honoured: a format read
// from a file could otherwise ask for gigabytes of padding or digits.
constexpr int kMaxField = 4096;

// Size prefixes. "l" is the Windows long: 32 bits, like "I32".
enum class Size { Default, Char, Short, Long, LongLong, Int32, SizeT, IntMax, PtrDiff, LongDouble, Wide };

struct Spec {
    bool left = false;  // '-'
    bool plus = false;  // '+'
    bool space = false; // ' '
    bool alt = false;   // '#'
    bool zero = false;  // '0'
    // Not negative: a negative '*' width is stored as `left` and its magnitude, and format_wide
    // caps the result at kMaxField.
    int width = 0;
    int precision = -1; // -1: not given
    Size size = Size::Default;
    // Stays 0 when the format ends before a conversion letter.
    wchar_t conversion = 0;
};

// A narrow printf conversion spec for one numeric piece: flags, width,
// precision, `length` ("ll", "L" or ""), conversion letter.
std::string narrow_spec(const Spec& s, const char* length)
{
    // For "%-08.3d" with `length` "ll" the result is "%-8.3lld", format_wide having cleared `zero`
    // because of the '-'.
    std::string spec = "%";
    if (s.left)
        spec += '-';
    if (s.plus)
        spec += '+';
    if (s.space)
        spec += ' ';
    if (s.alt)
        spec += '#';
    if (s.zero)
        spec += '0';
    if (s.width > 0)
        spec += std::to_string(s.width);
    if (s.precision >= 0) {
        spec += '.';
        spec += std::to_string(std::min(s.precision, kMaxField));
    }
    // The prefix written in the wide format is not copied: integers have already been widened to
    // long long, so `length` must describe the fetched value and not the original argument.
    spec += length;
    spec += static_cast<char>(s.conversion);
    return spec;
}

// T must be exactly the type that `spec` names, because snprintf cannot check it.
template <typename T> void append_printf(std::wstring& out, const std::string& spec, T value)
{
    char small[128];
    const int n = std::snprintf(small, sizeof(small), spec.c_str(), value);
    if (n < 0)
        return;
    // snprintf returns the full length without the terminator, even when the output was cut. A
    // result of 127 characters fits the 128; one of 128 has lost its last character and is printed
    // again into a buffer of 129.
    if (static_cast<size_t>(n) < sizeof(small)) {
        out.append(small, small + n);
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    out.append(big.begin(), big.begin() + n);
}

// Pads `text` to the field width; Windows pads strings and characters with
// '0' when the '0' flag is given.
void append_padded(std::wstring& out, const Spec& s, std::wstring_view text)
{
    const size_t width = static_cast<size_t>(s.width);
    // Compared before subtracting because both are unsigned: width 5 with 8 characters of text
    // would otherwise wrap to a huge count.
    const size_t pad = width > text.size() ? width - text.size() : 0;
    if (s.left) {
        out += text;
        out.append(pad, L' ');
        return;
    }
    out.append(pad, s.zero ? L'0' : L' ');
    out += text;
}

// The size prefix wins over the letter: "%hs" and "%hS" are narrow, "%ls" and "%lS" wide. Without
// 'h', 'l' or 'w' the case of the letter decides.
bool is_narrow(const Spec& s, bool upper_case)
{
    if (s.size == Size::Short)
        return true;
    if (s.size == Size::Long || s.size == Size::Wide)
        return false;
    return upper_case; // "%S" and "%C" are the narrow forms in a wide format
}

void append_string(std::wstring& out, const Spec& s, va_list& args, bool breaksEscaped)
{
    std::wstring text;
    if (is_narrow(s, s.conversion == L'S')) {
        const char* p = va_arg(args, const char*);
        text = p ? utf8_to_wide(p) : std::wstring(L"(null)");
    } else {
        const wchar_t* p = va_arg(args, const wchar_t*);
        text = p ? std::wstring(p) : std::wstring(L"(null)");
    }
    std::wstring_view view(text);
    // The precision counts wide characters after the conversion, not bytes of a narrow argument.
    // The argument was copied whole above, so it needs its terminator even when a precision is
    // given.
    if (s.precision >= 0 && static_cast<size_t>(s.precision) < view.size())
        view = view.substr(0, static_cast<size_t>(s.precision));
    // Escaping comes after the cut and before the padding, so the width counts the escaped text.
    // An 'a', a line feed and a 'b' under "%5s" become four characters with one blank in front;
    // under "%.2s" the 'a' and the line feed remain and give three characters.
    if (!breaksEscaped || view.find_first_of(L"\r\n") == std::wstring_view::npos) {
        append_padded(out, s, view);
        return;
    }
    std::wstring escaped;
    for (const wchar_t c : view)
        escaped += c == L'\n' ? std::wstring(L"\\n") : c == L'\r' ? std::wstring(L"\\r") : std::wstring(1, c);
    append_padded(out, s, escaped);
}

void append_char(std::wstring& out, const Spec& s, va_list& args)
{
    // A char passed through "..." arrives promoted to int, so it must be fetched as one.
    const int value = va_arg(args, int);
    wchar_t ch;
    if (is_narrow(s, s.conversion == L'C')) {
        const char byte = static_cast<char>(value);
        const std::wstring wide = utf8_to_wide(std::string_view(&byte, 1));
        ch = wide.empty() ? L'\0' : wide[0];
    } else {
        ch = static_cast<wchar_t>(value);
    }
    // The explicit length of 1 keeps a null character as one character of the output.
    append_padded(out, s, std::wstring_view(&ch, 1));
}

// Types narrower than int arrive as int and are cut down here, so "%hhd" with 300 gives 44.
// Size::Long falls to the default and takes 32 bits; a 64-bit value needs "ll", "I64" or another
// 64-bit prefix.
long long fetch_signed(Size size, va_list& args)
{
    switch (size) {
    case Size::Char:
        return static_cast<signed char>(va_arg(args, int));
    case Size::Short:
        return static_cast<short>(va_arg(args, int));
    case Size::LongLong:
    case Size::IntMax:
        return va_arg(args, long long);
    case Size::SizeT:
    case Size::PtrDiff:
        return va_arg(args, ptrdiff_t);
    default:
        return va_arg(args, int);
    }
}

// Widening from the unsigned type adds no sign bits: -1 gives ffffffff under "%x" and ffff under
// "%hx".
unsigned long long fetch_unsigned(Size size, va_list& args)
{
    switch (size) {
    case Size::Char:
        return static_cast<unsigned char>(va_arg(args, unsigned));
    case Size::Short:
        return static_cast<unsigned short>(va_arg(args, unsigned));
    case Size::LongLong:
    case Size::IntMax:
        return va_arg(args, unsigned long long);
    case Size::SizeT:
    case Size::PtrDiff:
        return va_arg(args, size_t);
    default:
        return va_arg(args, unsigned);
    }
}

// Reads a decimal number, saturating instead of overflowing.
int read_number(const wchar_t*& p)
{
    long long n = 0;
    while (*p >= L'0' && *p <= L'9') {
        n = n * 10 + (*p - L'0');
        // Clamping after each digit keeps n far inside long long, while p still moves past the
        // whole number. Without digits the result is 0, so "%.f" means precision 0.
        if (n > INT_MAX)
            n = INT_MAX;
        ++p;
    }
    return static_cast<int>(n);
}

// Leaves p on the conversion letter. Without a prefix neither p nor s changes.
void read_size(const wchar_t*& p, Spec& s)
{
    switch (*p) {
    case L'h':
        ++p;
        if (*p == L'h') {
            ++p;
            s.size = Size::Char;
        } else {
            s.size = Size::Short;
        }
        return;
    case L'l':
        ++p;
        if (*p == L'l') {
            ++p;
            s.size = Size::LongLong;
        } else {
            s.size = Size::Long;
        }
        return;
    case L'w':
        ++p;
        s.size = Size::Wide;
        return;
    case L'L':
        ++p;
        s.size = Size::LongDouble;
        return;
    case L'z':
        ++p;
        s.size = Size::SizeT;
        return;
    case L'j':
        ++p;
        s.size = Size::IntMax;
        return;
    case L't':
        ++p;
        s.size = Size::PtrDiff;
        return;
    case L'I':
        ++p;
        // "%I64d" takes 64 bits, "%I32d" 32, and a bare 'I' the size of a pointer. p[1] is read
        // only after p[0] has matched, so the test cannot run past the terminator.
        if (p[0] == L'6' && p[1] == L'4') {
            p += 2;
            s.size = Size::LongLong;
        } else if (p[0] == L'3' && p[1] == L'2') {
            p += 2;
            s.size = Size::Int32;
        } else {
            s.size = Size::SizeT;
        }
        return;
    default:
        return;
    }
}

std::wstring format_wide(const wchar_t* format, va_list args_in, bool breaksEscaped)
{
    std::wstring out;
    if (format == nullptr)
        return out;

    va_list args;
    // The helpers take the list by reference so that each fetch moves the same list on. The copy
    // gives them a local object to work on and leaves the caller's list where it was.
    va_copy(args, args_in);
    CLocaleScope c_numbers;

    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            const wchar_t* run = p;
            while (*p && *p != L'%')
                ++p;
            out.append(run, static_cast<size_t>(p - run));
            continue;
        }
        // Remembers the '%' so that an unknown conversion can be copied out as written.
        const wchar_t* start = p++;
        if (*p == L'%') {
            out += L'%';
            ++p;
            continue;
        }

        Spec s;
        // Flags may come in any order and repeat. The `continue` under default goes straight to
        // the loop test, skipping ++p, so the first character that is no flag is left for the
        // width.
        for (bool flag = true; flag;) {
            switch (*p) {
            case L'-':
                s.left = true;
                break;
            case L'+':
                s.plus = true;
                break;
            case L' ':
                s.space = true;
                break;
            case L'#':
                s.alt = true;
                break;
            case L'0':
                s.zero = true;
                break;
            default:
                flag = false;
                continue;
            }
            ++p;
        }
        if (*p == L'*') {
            ++p;
            const int w = va_arg(args, int);
            if (w < 0) {
                s.left = true;
                // A width of -8 means left-aligned in 8. INT_MIN has no positive counterpart, so
                // negating it would overflow.
                s.width = w == INT_MIN ? INT_MAX : -w;
            } else {
                s.width = w;
            }
        } else {
            s.width = read_number(p);
        }
        // A width of 5000 becomes 4096 here, for text and numbers alike. The precision is capped
        // in narrow_spec instead, since for strings it can only shorten the text.
        s.width = std::min(s.width, kMaxField);
        if (*p == L'.') {
            ++p;
            if (*p == L'*') {
                ++p;
                const int prec = va_arg(args, int);
                // A negative '*' precision counts as not given.
                s.precision = prec < 0 ? -1 : prec;
            } else {
                s.precision = read_number(p);
            }
        }
        read_size(p, s);
        s.conversion = *p;
        // At the end of the format p must stay on the terminator, or the outer loop would read
        // beyond it; the unfinished conversion then lands in the default case.
        if (*p)
            ++p;
        // '-' overrides '0', as in C.
        if (s.left)
            s.zero = false;

        switch (s.conversion) {
        case L's':
        case L'S':
            append_string(out, s, args, breaksEscaped);
            break;
        case L'c':
        case L'C':
            append_char(out, s, args);
            break;
        case L'd':
        case L'i': {
            const long long v = fetch_signed(s.size, args);
            append_printf(out, narrow_spec(s, "ll"), v);
            break;
        }
        case L'u':
        case L'x':
        case L'X':
        case L'o': {
            const unsigned long long v = fetch_unsigned(s.size, args);
            append_printf(out, narrow_spec(s, "ll"), v);
            break;
        }
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            if (s.size == Size::LongDouble) {
                const long double v = va_arg(args, long double);
                append_printf(out, narrow_spec(s, "L"), v);
            } else {
                // A float passed through "..." arrives as a double, so there is no separate case
                // for it.
                const double v = va_arg(args, double);
                append_printf(out, narrow_spec(s, ""), v);
            }
            break;
        case L'p': {
            // Windows prints a pointer as all its hex digits, upper case.
            const auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            // Two digits for each byte and the terminator: with 8-byte pointers that is 17, and
            // 0x1A2B prints as twelve zeros and 1A2B.
            char digits[2 * sizeof(uintptr_t) + 1];
            std::snprintf(digits, sizeof(digits), "%0*llX", static_cast<int>(2 * sizeof(uintptr_t)),
                          static_cast<unsigned long long>(v));
            const std::wstring text(digits, digits + 2 * sizeof(uintptr_t));
            Spec padding = s;
            // A wider field is filled with blanks even under the '0' flag, so the count of digits
            // stays fixed.
            padding.zero = false;
            append_padded(out, padding, text);
            break;
        }
        case L'n':
            // Writing through an argument is never done; the pointer is
            // taken so the arguments after it stay in step.
            (void)va_arg(args, void*);
            break;
        // No argument is taken for the unknown letter, so "%q %d" with 7 gives "%q 7".
        default:
            // Not a conversion: keep the text as written.
            out.append(start, static_cast<size_t>(p - start));
            break;
        }
    }
    va_end(args);
    return out;
}

} // namespace

std::wstring wvformat(const wchar_t* format, va_list args)
{
    return format_wide(format, args, false);
}

// Only the text of "%s" and "%S" arguments is escaped; line breaks in the format itself or from
// "%c" stay as they are.
std::wstring wvformat_breaks_escaped(const wchar_t* format, va_list args)
{
    return format_wide(format, args, true);
}

std::wstring wformat(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring out = wvformat(format, args);
    va_end(args);
    return out;
}

std::size_t wformat_into(wchar_t* buffer, std::size_t capacity, const wchar_t* format, ...)
{
    if (buffer == nullptr || capacity == 0)
        return 0;
    va_list args;
    va_start(args, format);
    const std::wstring text = wvformat(format, args);
    va_end(args);
    // Capacity is at least 1 here, so the subtraction cannot wrap. With capacity 4, "abcdef" is
    // cut to "abc" and 3 is returned: the count is what was written, not the full length.
    const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    text.copy(buffer, n);
    buffer[n] = L'\0';
    return n;
}

std::string vformat(const char* format, va_list args_in)
{
    if (format == nullptr)
        return std::string();
    CLocaleScope c_numbers;
    char small[256];
    va_list args;
    // vsnprintf uses up the list it is given, so each of the two passes needs its own copy of
    // args_in.
    va_copy(args, args_in);
    const int n = std::vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof(small))
        return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_copy(args, args_in);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    // Drops the extra character that held the terminator.
    big.resize(static_cast<size_t>(n));
    return big;
}

std::string format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = vformat(format, args);
    va_end(args);
    return out;
}

} // namespace sys
