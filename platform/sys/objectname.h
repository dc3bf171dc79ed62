#pragma once
// Names of kernel objects ("Global\K7700_RUNNING") turned into names the file
// system and the shared-memory namespace accept, and the folder that holds the
// program's lock files.

#include <cstdint>
#include <string>
#include <string_view>

namespace sys
{

// The 64-bit FNV-1a hash of the bytes: the same in every process and run.
uint64_t fnv1a(std::string_view bytes);

// Letters, digits, '.', '-' and '_' stay; the namespace separator '\' becomes
// '_'; every other byte becomes "%XX" (so different names stay different).
// Names longer than 200 characters are cut and end in a hash of the whole
// name. Empty for an empty name.
std::string object_file_name(std::string_view name);

// $KR7_RUNTIME_DIR (made when missing), else $XDG_RUNTIME_DIR, else
// /tmp/kr7-<uid>, made with mode 0700 and refused when it is not a folder of
// this user. Empty, with the last error set, when none can be had.
std::string runtime_directory();

} // namespace sys
