#pragma once
// Text lists: joining and splitting, "#" comments, and the line-oriented
// configuration texts (sections in square brackets, key and value pairs) of
// the sensor-calibration station and the calibration module.

#include <map>
#include <utility>
#include <vector>

#include "platform/sys/cstring.h"

// Every element followed by the separator (an empty list gives "").
CString StrListJoin(const std::vector<CString>& list, const wchar_t* separator);
// The tokens between runs of separator characters; no empty tokens.
std::vector<CString> StrTokenize(const CString& text, const wchar_t* separators);
// The first and the second token; the second empty when there is none.
std::pair<CString, CString> SplitPair(const CString& line, const wchar_t* separators);
// A repeated key keeps the value of its last line.
std::map<CString, CString> ParseKeyValues(const std::vector<CString>& lines, const wchar_t* separators);
// Lines by section header (brackets included); lines before the first header
// belong to the empty name; a repeated header continues its earlier list.
std::map<CString, std::vector<CString>> ParseSections(const std::vector<CString>& lines);
// The text before the first "#", trimmed; a line without "#" unchanged.
CString StripComment(const CString& line);
void StripComments(std::vector<CString>& lines);
// More than two characters, starting with "[" and ending with "]".
bool IsSectionHeader(const CString& line);
