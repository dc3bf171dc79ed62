/*
 * Turns text into numbers, moves INI strings, and builds and checks the 16-byte block header,
 * beside small unit and rate choices. The number readers share one template whose stream throws on
 * failure; FromStringSafe catches that exception. A header is built by init_block_header, then
 * filled, and sealed last, because the check byte covers the fifteen bytes before it.
 */
#include "core/base/helpers.h"

#include <cstring>
#include <ios>
#include <locale>
#include <sstream>

#include "platform/sys/profile.h"

namespace
{

// Reads one value of type T from the start of the text in the classic number
// format; throws std::ios_base::failure when none can be read.
template <typename T> T read_number(const std::wstring& text)
{
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    // The end-of-file bit is not in the mask, since reading a number that ends the text sets it. A
    // value too large for T sets failbit and throws like a missing number.
    in.exceptions(std::ios_base::failbit | std::ios_base::badbit);
    T value{};
    in >> value;
    return value;
}

} // namespace

double ParseDouble(const std::wstring& text)
{
    return read_number<double>(text);
}

template <> double FromString<double>(const std::wstring& text)
{
    return ParseDouble(text);
}

template <> int FromString<int>(const std::wstring& text)
{
    return read_number<int>(text);
}

template <> uint32_t FromString<uint32_t>(const std::wstring& text)
{
    return read_number<uint32_t>(text);
}

void FromStringSafe(uint32_t* out, const std::wstring& text)
{
    try {
        const uint32_t value = FromString<uint32_t>(text);
        if (out != nullptr)
            *out = value;
    } catch (const std::ios_base::failure&) {
        // No number: the value stays as it was.
    }
}

void ReadIniString(CString& out, const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                   const wchar_t* iniPath)
{
    wchar_t buffer[1024] = {};
    sys::GetPrivateProfileStringW(section, key, defaultValue, buffer, 1024, iniPath);
    out = CString(buffer);
}

bool WriteIniString(const wchar_t* section, const wchar_t* key, const wchar_t* text, const wchar_t* iniPath)
{
    return sys::WritePrivateProfileStringW(section, key, text, iniPath);
}

uint8_t XorChecksum(const void* data, int32_t length)
{
    if (data == nullptr || length <= 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint8_t sum = 0;
    for (int32_t i = 0; i < length; ++i)
        sum ^= bytes[i];
    return sum;
}

namespace k7700
{

void append_bytes(const void* data, size_t count, std::vector<uint8_t>& bytes)
{
    const auto* begin = static_cast<const uint8_t*>(data);
    // The source must not lie inside the same vector: insert does not accept a range of its own
    // elements.
    bytes.insert(bytes.end(), begin, begin + count);
}

bool has_block_signature(const uint8_t* header)
{
    return header[0] == 'K' && header[1] == 'R' && header[2] == '7';
}

bool block_header_check_byte_ok(const uint8_t* header)
{
    return header[kBlockHeaderSize - 1] == ::XorChecksum(header, kBlockHeaderSize - 1);
}

int check_block_header(const uint8_t* header)
{
    if (!has_block_signature(header))
        return 1;
    return block_header_check_byte_ok(header) ? 0 : 2;
}

void init_block_header(uint8_t* header)
{
    std::memset(header, 0, kBlockHeaderSize);
    std::memcpy(header, "KR7", 3);
}

void seal_block_header(uint8_t* header)
{
    // K, R and 7 are 0x4B, 0x52 and 0x37; their XOR is 0x2E, the check byte of a header that is
    // otherwise zero.
    header[kBlockHeaderSize - 1] = ::XorChecksum(header, kBlockHeaderSize - 1);
}

void set_block_dc_word(uint8_t* header, int input, uint16_t word)
{
    // Inputs 0 to 3 cover bytes 7 to 14; an input of 4 would reach the check byte. A header sealed
    // earlier must be sealed again after this.
    header[7 + 2 * input] = static_cast<uint8_t>(word >> 8);
    header[8 + 2 * input] = static_cast<uint8_t>(word & 0xFF);
}

uint16_t block_dc_word(const uint8_t* header, int input)
{
    return static_cast<uint16_t>(header[7 + 2 * input] << 8 | header[8 + 2 * input]);
}

bool header_at_start_only(const uint8_t* buffer, size_t length)
{
    if (length < kBlockHeaderSize)
        return false;
    // At a length of exactly 16 both tests read the same header, so the result is false.
    return check_block_header(buffer) == 0 && check_block_header(buffer + length - kBlockHeaderSize) != 0;
}

void frf_unit_pair(std::pair<Unit, Unit>& out, int kind, const Unit& defaultFirst, const Unit& defaultSecond,
                   const FrfUnitSource& source)
{
    if (kind >= 1 && kind <= 3) {
        out = {source.GetFrfUnit(0), source.GetFrfUnit(kind)};
    } else if (kind >= 4 && kind <= 6) {
        // Kind 5 gives units 2 and 0, the reverse of kind 2.
        out = {source.GetFrfUnit(kind - 3), source.GetFrfUnit(0)};
    } else {
        out = {defaultFirst, defaultSecond};
    }
}

void round_up_board_rate(int32_t& rate)
{
    for (int32_t step : {32768, 65536, 196608}) {
        // 40000 becomes 65536; 0 and negative rates become 32768.
        if (rate <= step) {
            rate = step;
            return;
        }
    }
}

} // namespace k7700
