#pragma once
// Line ends of the text files the program writes in text mode: the readers
// of those files (the PC database program, older instruments, table
// programs) expect CR LF.

#include <string>

namespace k7700
{

// The text as a text-mode write puts it on disc: every '\n' becomes CR LF.
std::string text_mode_line_ends(const std::string& text);

} // namespace k7700
