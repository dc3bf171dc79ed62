#pragma once
// Small helpers shared across the program: the XOR check byte of board
// packets and data blocks, the initial board data block header, appending a
// number to a comma-separated list, and a one-line copy of a text.

#include <cstdint>
#include <string>

// Exclusive or of the first `length` bytes; 0 for a null pointer or a length
// of 0 or less.
uint8_t XorChecksum(const void* data, int32_t length);

// Clears the 16 bytes of a board data block header and writes "KR7" into
// bytes 0 to 2; the other fields are the caller's.
void InitBoardBlockHeader(void* header16);

// Appends the number in decimal ("%d"), with a "," in front when the list is
// not empty: "" + 3 gives "3", "1,2" + 3 gives "1,2,3".
void AppendToCommaList(std::wstring& list, int value);

// A copy with every line feed made a blank and every carriage return removed.
std::wstring ReplaceNewlinesCopy(const std::wstring& text);
