#pragma once
// Small helpers shared by many subsystems: numbers read from text through
// wide string streams (always with '.' as the decimal point), one INI value,
// bytes appended to a vector, the check of the 16-byte header that starts
// each data block of a measurement board, the units of a frequency-response
// ratio, and the board's sampling rates.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/units.h"
#include "platform/sys/cstring.h"

// ------------------------------------------------------- text and numbers
// Leading blanks are skipped and characters after the number ignored; when
// no number can be read, std::ios_base::failure is thrown.

double ParseDouble(const std::wstring& text);

// An unsigned 32-bit integer; FromString<double> and FromString<int> are
// the double and the signed 32-bit forms.
template <typename T = uint32_t> T FromString(const std::wstring& text);
template <> double FromString<double>(const std::wstring& text);
template <> int FromString<int>(const std::wstring& text);
template <> uint32_t FromString<uint32_t>(const std::wstring& text);

// Stores FromString's result when `out` is given; a text without a number
// leaves the value as it was.
void FromStringSafe(uint32_t* out, const std::wstring& text);

// --------------------------------------------------------------- INI values

// The value as the private-profile read returns it into 1024 characters
// (longer values are cut to 1023); the default when the key is missing.
void ReadIniString(CString& out, const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                   const wchar_t* iniPath);
bool WriteIniString(const wchar_t* section, const wchar_t* key, const wchar_t* text, const wchar_t* iniPath);

// ------------------------------------------------------ board check byte

// The XOR check byte of board packets and data blocks: the exclusive or of
// the first `length` bytes; 0 for a null pointer or a length of 0 or less.
uint8_t XorChecksum(const void* data, int32_t length);

namespace k7700
{

void append_bytes(const void* data, size_t count, std::vector<uint8_t>& bytes);

// ------------------------------------------------ board data-block header
// Bytes 0 to 2 hold "KR7"; byte 15 is the XOR of bytes 0 to 14. The other
// bytes belong to the board link.

constexpr size_t kBlockHeaderSize = 16;

// 0 valid; 1 wrong signature; 2 right signature, wrong check byte.
int check_block_header(const uint8_t* header);
bool block_header_check_byte_ok(const uint8_t* header);
bool has_block_signature(const uint8_t* header);
// 16 zero bytes with the signature; the check byte is left to the caller.
void init_block_header(uint8_t* header);
// Byte 15 becomes the XOR of bytes 0 to 14.
void seal_block_header(uint8_t* header);
// The DC word of input 'input' (0 to 3): big-endian at bytes 7 + 2 x input.
void set_block_dc_word(uint8_t* header, int input, uint16_t word);
uint16_t block_dc_word(const uint8_t* header, int input);
// The first 16 bytes form a valid header and the last 16 do not.
bool header_at_start_only(const uint8_t* buffer, size_t length);

// ---------------------------------------------- frequency-response units

// The four units a frequency-response ratio can be built from.
class FrfUnitSource
{
  public:
    virtual ~FrfUnitSource() = default;
    // index 0 to 3: the first to the fourth unit.
    virtual Unit GetFrfUnit(int index) const = 0;
};

// Kinds 1 to 3: (first, second), (first, third), (first, fourth); kinds 4 to
// 6 the same pairs reversed; any other kind the two defaults.
void frf_unit_pair(std::pair<Unit, Unit>& out, int kind, const Unit& defaultFirst, const Unit& defaultSecond,
                   const FrfUnitSource& source);

// Raises the rate to the first of 32768, 65536 and 196608 that is not
// smaller; a rate above 196608 stays.
void round_up_board_rate(int32_t& rate);

} // namespace k7700
