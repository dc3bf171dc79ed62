#pragma once
// The system's error and status codes in words: the core's error codes
// (section InterfaceError), the status word of a measured result, the error
// a device reports while a measurement starts, and system result codes.
// Returning and into forms as in text/numberformat.h unless said otherwise.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/cstring.h"

// The text of a core error code (k7700::ErrorCode, 0 to 33) in the user's
// language; any other code (negative ones too) InterfaceError.Unknown.
CString ErrorCodeText(int32_t code);
void ErrorCodeText(CString& out, int32_t code);
// The built-in English text of the same entry, for log files and exception
// details; "Unknown error" for a code without an entry.
CString ErrorCodeDefaultText(int32_t code);
void ErrorCodeDefaultText(CString& out, int32_t code);

// The text of the most important condition of a result's status word: stream
// error, not available, end of record, sensor fault, overload, speed, line
// frequency, stability and condition bits in this order. A sensor fault or
// overload names the channels concerned: the bits of positions 0 to 3 of
// `channels` (0-based channel indices, may be null) that are set, written
// 1-based ("ICP error 1, 3"). 0 gives an empty text; a word with none of the
// known bits MissingValueText.
CString MeasStatusText(uint32_t status, const std::vector<uint8_t>* channels);
void MeasStatusText(CString& out, uint32_t status, const std::vector<uint8_t>* channels);

// The names of every condition set in a result's status word, in the order
// of MeasStatusText, joined by ", "; sensor faults and overloads followed by
// their channels as there. 0 gives an empty text.
CString FlagListText(uint32_t status, const std::vector<uint8_t>* channels);

// The status bits of a measurement with the channels that raised errors or
// warnings, as the balancer pages collect them (bits of the record status
// word of the measured-data buffers).
struct MeasStatus {
    uint32_t status = 0;
    std::vector<uint8_t> icpChannels;      // 0-based, in the order added
    std::vector<uint8_t> overloadChannels; // 0-based, in the order added

    // status |= bits; the channel joins icpChannels when the bits hold a
    // sensor fault, overloadChannels when they hold an overload.
    void Add(uint32_t bits, uint8_t channel);
    // The text of the first condition that holds: stream error, end of
    // record, sensor fault and overload (each with its channels 1-based,
    // "ICP error 1, 3"), low and high speed, unstable line frequency,
    // amplitude, phase and speed, line frequency error; empty when none
    // does. The words are those of MeasStatusText.
    std::wstring GetText() const;
};

// The text of a bearing-database error in the user's language: codes 0 to 8
// select BearingDatabaseError.E1 to E9, every other code E1.
std::wstring BearingDbErrorText(int32_t code);

// The text of a device error code reported while a measurement starts.
CString DeviceErrorText(int32_t code);
void DeviceErrorText(CString& out, int32_t code);

// The system's message for a result code, one final line end removed; when
// the system has none "IDispatch error #%d" (0x80040201 to 0x8004FFFF) or
// "Unknown error 0x%0lX". Returning form only.
CString HResultText(uint32_t code);
