#pragma once
// The running program's own file and folder.

#include <string>

namespace sys
{

// Full path of the program file (GetModuleFileName of the program), from
// /proc/self/exe; empty, with the last error set, when it cannot be read.
std::wstring module_file_name();
// The folder that holds the program file, without a trailing '/'.
std::wstring module_folder();

} // namespace sys
