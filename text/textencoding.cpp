/*
 * Converts between wide and narrow texts, trying the requested code page first and the ANSI one
 * second. The pointer forms that change width end in MultiToWideInto or WideToMultiInto, which
 * hold that rule; the view forms cut at the first NUL and call the UTF-8 converter directly.
 * WriteUtf8 builds on ToUtf8 to fill fixed-size fields. No state is kept between calls.
 */
#include "text/textencoding.h"

#include "platform/sys/codepage.h"

#include <cstring>

namespace
{

std::string_view up_to_nul(std::string_view text)
{
    // Without a NUL, find gives npos and substr keeps the whole view.
    return text.substr(0, text.find('\0'));
}
std::wstring_view up_to_nul(std::wstring_view text)
{
    return text.substr(0, text.find(L'\0'));
}

bool is_utf8_continuation(char byte)
{
    // The bytes after the first one of a UTF-8 character have the form 10xxxxxx, 0x80 to 0xBF.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

bool MultiToWideInto(const char* source, unsigned codePage, CString& out)
{
    if (source == nullptr)
        return false;
    const unsigned working = codePage == sys::CP_ACP ? sys::CP_UTF8 : codePage;
    // Built in a local, so out keeps its old text when both tries fail.
    std::wstring wide;
    // A code page that cannot be used at all falls back to the ANSI one;
    // bad bytes alone never do (they become U+FFFD).
    if (!sys::try_multibyte_to_wide(working, source, wide) &&
        !sys::try_multibyte_to_wide(sys::CP_ACP, source, wide))
        return false;
    out = CString(std::move(wide));
    return true;
}

CString MultiToWide(const char* source, unsigned codePage)
{
    CString out;
    // The result can be ignored: on failure out is still the empty text it started as.
    MultiToWideInto(source, codePage, out);
    return out;
}

bool WideToMultiInto(const wchar_t* source, unsigned codePage, std::string& out)
{
    if (source == nullptr)
        return false;
    const unsigned working = codePage == sys::CP_ACP ? sys::CP_UTF8 : codePage;
    std::string narrow;
    if (!sys::try_wide_to_multibyte(working, source, narrow) &&
        !sys::try_wide_to_multibyte(sys::CP_ACP, source, narrow))
        return false;
    out = std::move(narrow);
    return true;
}

std::string WideToMulti(const wchar_t* source, unsigned codePage)
{
    std::string out;
    WideToMultiInto(source, codePage, out);
    return out;
}

bool WideToWideInto(const wchar_t* source, unsigned /*codePage*/, CString& out)
{
    out = CString(source);
    return true;
}

CString WideToWide(const wchar_t* source, unsigned /*codePage*/)
{
    return CString(source);
}

CString FromUtf8(const char* source)
{
    return MultiToWide(source, sys::CP_UTF8);
}

CString FromUtf8(std::string_view source)
{
    return CString(sys::utf8_to_wide(up_to_nul(source)));
}

std::string ToUtf8(const wchar_t* text)
{
    return WideToMulti(text, sys::CP_UTF8);
}

std::string ToUtf8(std::wstring_view text)
{
    return sys::wide_to_utf8(up_to_nul(text));
}

void WriteUtf8(const wchar_t* text, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    const std::string utf8 = ToUtf8(text);
    size_t n = utf8.size();
    if (n > static_cast<size_t>(size) - 1) {
        // utf8[n] is the first byte left out. For "aé" (61 C3 A9) and size 3, n starts at 2; A9 is
        // a continuation byte, so n drops to 1, where C3 begins the character, and the field gets
        // "a" and the 0.
        n = static_cast<size_t>(size) - 1;
        // Never keep the first bytes of a character without its last ones:
        // a cut name would no longer read back as valid UTF-8.
        while (n > 0 && is_utf8_continuation(utf8[n]))
            --n;
    }
    std::memcpy(buffer, utf8.data(), n);
    buffer[n] = '\0';
}

void AppendSpaceIfNotEmpty(CString& text)
{
    if (!text.IsEmpty())
        text += L' ';
}
