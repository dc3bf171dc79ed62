#pragma once
// System error texts, a few small text edits, and the text of a measurement
// status word with the channels concerned.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The system's message for the error code without trailing white space; empty
// when the system has none.
std::wstring GetWinErrorText(uint32_t code);
// The same operation under the name the utility and online code use.
std::wstring FormatSystemMessage(uint32_t code);
// GetWinErrorText of the calling thread's last error.
std::wstring GetLastErrorText();

// Copy with every line feed made a blank and every carriage return removed.
std::wstring ReplaceNewlines(const std::wstring& source);
// Upper-cases the first n characters (at most the whole text) in place.
void UppercasePrefix(std::wstring& text, int n);
// Keeps only what stands before the first '.' when the text holds one at
// position 1 or later; a text without one, or starting with one, stays.
void CutAtFirstDot(std::wstring& text);
// The same with '_'.
void CutAtFirstUnderscore(std::wstring& text);
// The token of the given index (from 0) when the text is split at any of the
// delimiter characters (runs count as one, leading ones are skipped); empty
// when there are fewer tokens.
std::string NthToken(const std::string& text, const std::string& delimiters, int index);

// A built-in English text and where the language store keeps it.
struct DefaultLanguageText {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* text;
};
// The texts these functions use, for the language store to bind.
std::span<const DefaultLanguageText> SysErrorLanguageTexts();

// Text of a bearing-database error: codes 0 to 8 select "E1" to "E9" of
// section "BearingDatabaseError", every other code "E1".
std::wstring BearingDbErrorText(int32_t code);

// Status bits of a measurement and the channels that raised errors or
// warnings (bits of the record status word of the measured-data buffers).
struct MeasStatus {
    uint32_t status = 0;
    std::vector<uint8_t> icpChannels;
    std::vector<uint8_t> overloadChannels;

    void Add(uint32_t bits, uint8_t channel);
    // The first condition that matches, in a fixed order of importance; empty
    // when none does.
    std::wstring GetText() const;
};
