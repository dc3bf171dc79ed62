/*
 * Converts text between wide strings, UTF-8, UTF-16LE and numbered code pages. UTF-8 and UTF-16LE
 * are coded by hand; other code pages go through iconv, with one pair of descriptors per code
 * page, opened on first use and kept. A call that takes a code page first resolves CP_ACP through
 * an atomic setting, then follows the UTF-8 path or fetches the converter, whose mutex it holds
 * for the whole conversion. The plain multibyte calls wrap the try_ forms and drop their result
 * flag. A decoded character above U+FFFF is stored in a single wchar_t, so the code relies on a
 * 32-bit wchar_t.
 */
#include "platform/sys/codepage.h"

#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sys
{

namespace
{

constexpr char32_t kReplacement = 0xFFFD;
constexpr unsigned kDefaultAnsiCodePage = 1252;

// Atomic, so the setting may change while other threads convert; a conversion loads it once and
// keeps that value to its end.
std::atomic<unsigned> g_ansi_code_page{kDefaultAnsiCodePage};

bool is_high_surrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool is_surrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Expects a valid character: surrogates and values above U+10FFFF are not caught here, so
// wide_to_utf8 replaces them before calling. U+20AC takes the three-byte branch: 0xE0|0x02,
// 0x80|0x02, 0x80|0x2C, giving E2 82 AC.
void append_utf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_utf16le_unit(std::string& out, uint32_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

// One code page's pair of iconv descriptors. A descriptor carries conversion
// state, so a conversion holds `mutex` from reset to flush.
struct Converter {
    std::mutex mutex;
    // iconv_open reports failure with this same value, so it also marks a descriptor that is not
    // open. The destructor relies on that when just one direction could be opened.
    iconv_t to_wide = reinterpret_cast<iconv_t>(-1);
    iconv_t from_wide = reinterpret_cast<iconv_t>(-1);

    ~Converter()
    {
        if (to_wide != reinterpret_cast<iconv_t>(-1))
            iconv_close(to_wide);
        if (from_wide != reinterpret_cast<iconv_t>(-1))
            iconv_close(from_wide);
    }
};

// Converters of the code pages asked for so far; g_converters_mutex protects
// the map (entries are never removed, so a found pointer stays valid).
std::mutex g_converters_mutex;
std::map<unsigned, std::unique_ptr<Converter>>& converters()
{
    static std::map<unsigned, std::unique_ptr<Converter>> map;
    return map;
}

// The converter of a code page iconv knows as "CP<n>", or null. Unknown code
// pages are not remembered, so a stream of bad numbers cannot grow the map.
Converter* converter_for(unsigned code_page)
{
    std::lock_guard<std::mutex> lock(g_converters_mutex);
    auto& map = converters();
    auto found = map.find(code_page);
    if (found != map.end())
        return found->second.get();

    const std::string name = "CP" + std::to_string(code_page);
    auto conv = std::make_unique<Converter>();
    // iconv_open takes the target encoding first. WCHAR_T is iconv's name for the host's own
    // wchar_t, which lets both directions treat their wide buffers as plain wchar_t arrays.
    conv->to_wide = iconv_open("WCHAR_T", name.c_str());
    conv->from_wide = iconv_open(name.c_str(), "WCHAR_T");
    if (conv->to_wide == reinterpret_cast<iconv_t>(-1) || conv->from_wide == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    Converter* result = conv.get();
    map.emplace(code_page, std::move(conv));
    return result;
}

std::wstring iconv_to_wide(Converter& conv, std::string_view bytes)
{
    std::lock_guard<std::mutex> lock(conv.mutex);
    // With null buffers iconv returns to its initial state, so a conversion that stopped inside a
    // character cannot affect this one.
    iconv(conv.to_wide, nullptr, nullptr, nullptr, nullptr);

    std::wstring out;
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    wchar_t chunk[256];
    while (in_left > 0) {
        char* dst = reinterpret_cast<char*>(chunk);
        size_t dst_left = sizeof(chunk);
        const size_t rc = iconv(conv.to_wide, &in, &in_left, &dst, &dst_left);
        // Saved at once, since the append below may allocate and overwrite errno.
        const int err = errno;
        // iconv advances dst even when it stops early, so the characters decoded up to that point
        // are kept, in front of any substitute.
        out.append(chunk, static_cast<size_t>(dst - reinterpret_cast<char*>(chunk)) / sizeof(wchar_t));
        if (rc != static_cast<size_t>(-1))
            break;
        if (err == E2BIG)
            continue;
        out += static_cast<wchar_t>(kReplacement);
        if (err == EINVAL) // an incomplete character at the end
            break;
        ++in; // EILSEQ: skip the byte that does not decode
        --in_left;
    }
    return out;
}

std::string iconv_from_wide(Converter& conv, std::wstring_view wide)
{
    std::lock_guard<std::mutex> lock(conv.mutex);
    iconv(conv.from_wide, nullptr, nullptr, nullptr, nullptr);

    std::string out;
    out.reserve(wide.size());
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(wide.data()));
    size_t in_left = wide.size() * sizeof(wchar_t);
    char chunk[1024];
    while (in_left > 0) {
        char* dst = chunk;
        size_t dst_left = sizeof(chunk);
        const size_t rc = iconv(conv.from_wide, &in, &in_left, &dst, &dst_left);
        const int err = errno;
        out.append(chunk, static_cast<size_t>(dst - chunk));
        if (rc != static_cast<size_t>(-1))
            break;
        if (err == E2BIG)
            continue;
        // A character the code page cannot hold.
        out += '?';
        // Steps over one whole wchar_t so that the input stays aligned on characters; taking the
        // smaller value keeps in_left from wrapping below zero.
        const size_t skip = in_left < sizeof(wchar_t) ? in_left : sizeof(wchar_t);
        in += skip;
        in_left -= skip;
    }
    // Return a stateful encoding to its initial state.
    for (;;) {
        // A null input with an output buffer asks iconv for the closing shift sequence. A
        // stateless code page writes nothing and the loop ends after one pass; a full chunk means
        // another pass.
        char* dst = chunk;
        size_t dst_left = sizeof(chunk);
        const size_t rc = iconv(conv.from_wide, nullptr, nullptr, &dst, &dst_left);
        const int err = errno;
        out.append(chunk, static_cast<size_t>(dst - chunk));
        if (rc != static_cast<size_t>(-1) || err != E2BIG)
            break;
    }
    return out;
}

} // namespace

unsigned ansi_code_page()
{
    return g_ansi_code_page.load();
}

// The number is stored unchecked. With one that iconv does not know, later CP_ACP conversions fail
// as for any unknown code page; is_valid_code_page can test it beforehand.
void set_ansi_code_page(unsigned code_page)
{
    // CP_ACP cannot stand for itself; 0 brings back the default.
    g_ansi_code_page.store(code_page == CP_ACP ? kDefaultAnsiCodePage : code_page);
}

namespace
{

// Decodes UTF-8; a byte that starts no well-formed sequence becomes U+FFFD,
// or, when `strict`, ends the decoding with false.
bool decode_utf8(std::string_view utf8, std::wstring& out, bool strict)
{
    // Old content goes at once, even if a strict decode then fails, which is why try_utf8_to_wide
    // passes a local string.
    out.clear();
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        // Well-formed sequences after the Unicode table: the second byte's
        // range excludes overlong forms, surrogates and values above U+10FFFF.
        int need = 0;
        uint32_t cp = 0;
        // A narrowed range applies to the second byte only; the loop widens it again to 80..BF for
        // the bytes after it.
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            // Reached by stray continuation bytes 80..BF, by C0 and C1, which could start only
            // overlong forms, and by F5..FF.
            if (strict)
                return false;
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        // One U+FFFD replaces the longest start of a sequence that went wrong.
        size_t j = i + 1;
        bool complete = true;
        for (int k = 0; k < need; ++k) {
            if (j >= n) {
                complete = false;
                break;
            }
            const auto c = static_cast<unsigned char>(utf8[j]);
            if (c < lo || c > hi) {
                complete = false;
                break;
            }
            // Each continuation byte adds six bits: for E2 82 AC, cp goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
            ++j;
            lo = 0x80;
            hi = 0xBF;
        }
        if (!complete && strict)
            return false;
        out += static_cast<wchar_t>(complete ? cp : static_cast<uint32_t>(kReplacement));
        // After a failure j stands at the byte that broke the sequence, so that byte is examined
        // again as a possible start: E2 82 41 gives U+FFFD and then 'A'.
        i = j;
    }
    return true;
}

} // namespace

std::wstring utf8_to_wide(std::string_view utf8)
{
    std::wstring out;
    decode_utf8(utf8, out, false);
    return out;
}

bool try_utf8_to_wide(std::string_view utf8, std::wstring& out)
{
    std::wstring decoded;
    if (!decode_utf8(utf8, decoded, true))
        return false;
    out = std::move(decoded);
    return true;
}

std::string wide_to_utf8(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(wide[i]);
        // A UTF-16 pair held in two wide characters is one character.
        if (is_high_surrogate(c) && i + 1 < wide.size() &&
            is_low_surrogate(static_cast<uint32_t>(wide[i + 1]))) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(wide[i + 1]) - 0xDC00);
            ++i;
        } else if (is_surrogate(c) || c > 0x10FFFF) {
            c = kReplacement;
        }
        append_utf8(out, c);
    }
    return out;
}

std::wstring utf16le_to_wide(std::string_view bytes)
{
    std::wstring out;
    const size_t units = bytes.size() / 2;
    out.reserve(units);
    auto unit_at = [&](size_t k) {
        // The casts through unsigned char stop a byte of 0x80 or more from being sign-extended
        // into the upper bits.
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * k])) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8);
    };
    for (size_t k = 0; k < units; ++k) {
        const uint32_t u = unit_at(k);
        if (is_high_surrogate(u) && k + 1 < units && is_low_surrogate(unit_at(k + 1))) {
            out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (unit_at(k + 1) - 0xDC00));
            ++k;
        } else if (is_surrogate(u)) {
            out += static_cast<wchar_t>(kReplacement);
        } else {
            out += static_cast<wchar_t>(u);
        }
    }
    return out;
}

std::string wide_to_utf16le(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size() * 2);
    for (wchar_t w : wide) {
        const auto c = static_cast<uint32_t>(w);
        if (c > 0x10FFFF) {
            append_utf16le_unit(out, kReplacement);
        } else if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten,
            // 0x200, give DE00.
            append_utf16le_unit(out, 0xD800 + ((c - 0x10000) >> 10));
            append_utf16le_unit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            // Surrogate code units pass as they are, so a pair kept in two
            // wide characters stays a pair.
            append_utf16le_unit(out, c);
        }
    }
    return out;
}

// Agrees with wide_to_utf16le, which writes two bytes for each unit counted here; a value above
// U+10FFFF counts as one, for the U+FFFD written in its place.
std::size_t utf16_length(std::wstring_view wide)
{
    std::size_t n = 0;
    for (wchar_t w : wide) {
        const auto c = static_cast<uint32_t>(w);
        n += (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1;
    }
    return n;
}

// Asking about a code page iconv knows also opens and keeps its converter, so a later conversion
// finds it ready.
bool is_valid_code_page(unsigned code_page)
{
    if (code_page == CP_ACP)
        code_page = ansi_code_page();
    return code_page == CP_UTF8 || converter_for(code_page) != nullptr;
}

bool try_multibyte_to_wide(unsigned code_page, std::string_view bytes, std::wstring& out)
{
    // Resolved before the UTF-8 test, because the ANSI code page may itself be set to CP_UTF8.
    if (code_page == CP_ACP)
        code_page = ansi_code_page();
    if (code_page == CP_UTF8) {
        out = utf8_to_wide(bytes);
        return true;
    }
    Converter* conv = converter_for(code_page);
    if (conv == nullptr)
        return false;
    out = iconv_to_wide(*conv, bytes);
    return true;
}

bool try_wide_to_multibyte(unsigned code_page, std::wstring_view wide, std::string& out)
{
    if (code_page == CP_ACP)
        code_page = ansi_code_page();
    if (code_page == CP_UTF8) {
        out = wide_to_utf8(wide);
        return true;
    }
    Converter* conv = converter_for(code_page);
    if (conv == nullptr)
        return false;
    out = iconv_from_wide(*conv, wide);
    return true;
}

// An unknown code page gives an empty string, the same as empty input; try_multibyte_to_wide tells
// the two apart.
std::wstring multibyte_to_wide(unsigned code_page, std::string_view bytes)
{
    std::wstring out;
    try_multibyte_to_wide(code_page, bytes, out);
    return out;
}

std::string wide_to_multibyte(unsigned code_page, std::wstring_view wide)
{
    std::string out;
    try_wide_to_multibyte(code_page, wide, out);
    return out;
}

} // namespace sys
