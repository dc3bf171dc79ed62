#pragma once
// Small helpers shared across the program: appending a number to a
// comma-separated list, and a one-line copy of a text. The board block
// header and its check byte are in core/base/helpers.h.

#include <string>

// Appends the number in decimal ("%d"), with a "," in front when the list is
// not empty: "" + 3 gives "3", "1,2" + 3 gives "1,2,3".
void AppendToCommaList(std::wstring& list, int value);

// A copy with every line feed made a blank and every carriage return removed.
std::wstring ReplaceNewlinesCopy(const std::wstring& text);
