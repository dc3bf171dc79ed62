#pragma once
// One way to write time stamps, and the small text chores that recur all
// over the program: joining lines, splitting lists, sorting names, quoting
// and checking texts. Lines of joined and split texts are separated by a
// single '\n'.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"

// ----------------------------------------------------------- time stamps

// "%04d/%02d/%02d %02d:%02d:%02d.%03d" of year, month, day, hour, minute,
// second and milliseconds; the day of the week is not written.
CString SystemTimeToText(const sys::SYSTEMTIME& time);
std::string SystemTimeToTextA(const sys::SYSTEMTIME& time);
// The same of a file time, converted without any time-zone shift (a UTC
// stamp gives a UTC text). A stamp beyond the calendar's range gives the
// text of a zeroed record.
CString FileTimeToTextUtc(const sys::FILETIME& time);
std::string FileTimeToTextA(const sys::FILETIME& time);

// "YYYY-MM-DD hh:mm:ss.mmm", every number zero-filled to its width: the time
// columns of the CSV export.
void WriteFileTime(std::ostream& out, const sys::FILETIME& time);
// The main text (second) in UTF-8, then "[" bracketed "]" when the bracketed
// text (first) is not empty: the column headings of the CSV export.
void WriteBracketedText(std::ostream& out, const std::pair<CString, CString>& texts);

// ----------------------------------------------------------------- texts

// Appends '\n' when the text is not empty, then the piece.
void AppendWithSeparator(CString& text, const CString& piece);
// The decimal digits of the text's leading run of digits and "+-."; the
// signs and points are passed over without being counted.
int CountNumericDigits(const CString& text);
// Ascending, ignoring letter case; equal texts in no defined order.
void SortStrings(std::vector<CString>& texts);
// Each text greater than the one before it, ignoring letter case; true for
// fewer than two texts.
bool IsStrictlySorted(const std::vector<CString>& texts);
// Appends the non-empty pieces between the separator characters; the vector
// is not cleared first.
void SplitString(const CString& text, const wchar_t* separators, std::vector<CString>& pieces);
// SplitString at '\n', then every element of the vector trimmed at both ends.
void SplitLines(const CString& text, std::vector<CString>& lines);
// Every non-empty line as UTF-16LE with its terminating zero, then one more
// zero character: a double-zero-terminated list of texts.
std::vector<uint8_t> LinesToMultiString(const CString& text);
bool ContainsNewline(const CString& text);
CString QuoteText(const CString& text);
