#include "platform/sys/process.h"

#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/sys/codepage.h"
#include "platform/sys/winerror.h"

namespace sys
{

namespace
{

std::string read_link(const char* path)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink(path, buffer.data(), buffer.size());
        if (n < 0) {
            set_last_error_from_errno();
            return {};
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        // Possibly cut: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::wstring module_file_name()
{
    std::string path = read_link("/proc/self/exe");
    // A program file replaced while running (an update) reads as
    // "<path> (deleted)"; the path is still the program's.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    return utf8_to_wide(path);
}

std::wstring module_folder()
{
    const std::wstring file = module_file_name();
    const std::size_t slash = file.rfind(L'/');
    if (slash == std::wstring::npos)
        return {};
    return slash == 0 ? std::wstring(L"/") : file.substr(0, slash);
}

} // namespace sys
