#pragma once
// Internal to platform/sys: the data behind winerror.cpp.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sys::detail
{

struct ErrnoMapping {
    int err;
    uint32_t code;
};

struct ErrorText {
    uint32_t code;
    const wchar_t* text;
};

std::span<const ErrnoMapping> errno_mappings();
std::span<const ErrorText> error_texts();

} // namespace sys::detail
