#pragma once
// System error texts and a few small text edits. The texts that come from
// the language store (bearing-database errors, a measurement's status with
// its channels) are in text/errortexts.h.

#include <cstdint>
#include <string>

// The system's message for the error code without trailing white space; empty
// when the system has none.
std::wstring GetWinErrorText(uint32_t code);
// The same operation under the name the utility and online code use.
std::wstring FormatSystemMessage(uint32_t code);
// The system's message for the cause of a failure; empty for no cause (the
// message of 0 would say that the operation succeeded).
std::wstring CauseText(uint32_t code);
// GetWinErrorText of the calling thread's last error: the cause of the
// failure the thread met last, read right after it. Empty when there is no
// last error (its text would say that the operation succeeded).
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
