/*
 * Turns object names into file names by escaping unwanted bytes and replacing the tail of long
 * results with a hash, and picks the folder for runtime files. The folder search goes from the
 * override variable to the XDG folder and then to a per-user folder under /tmp, which is made
 * first and checked afterwards. A failed search gives an empty string with the last error set.
 */
#include "platform/sys/objectname.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/winerror.h"

namespace sys
{

uint64_t fnv1a(std::string_view bytes)
{
    uint64_t hash = 14'695'981'039'346'656'037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1'099'511'628'211ull;
    }
    return hash;
}

namespace
{

constexpr std::size_t kMaxNameLength = 200;
constexpr char kHex[] = "0123456789ABCDEF";

bool is_kept(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// stat follows links, so a link to a folder passes here; the check of the /tmp folder uses lstat
// instead.
bool is_directory(const std::string& path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes `path` (one level) with mode 0700 unless it is there already.
bool make_private_directory(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        set_last_error_from_errno();
        return false;
    }
    return true;
}

// A folder in the shared /tmp must be this user's own, not a link, and closed
// to others; someone else could have made it first.
bool is_own_private_directory(const std::string& path)
{
    struct stat st {
    };
    if (lstat(path.c_str(), &st) != 0) {
        set_last_error_from_errno();
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
        set_last_error_from_errno();
        return false;
    }
    return true;
}

} // namespace

std::string object_file_name(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) {
        if (is_kept(c)) {
            out += static_cast<char>(c);
        } else if (c == '\\') {
            out += '_';
        } else {
            // The unsigned byte keeps the index c >> 4 within 0..15: ':' is 0x3A and becomes
            // "%3A".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    // The tail is '-' plus 16 hex digits, 17 characters, so the cut keeps 183 and the result is
    // exactly 200 long. The hash covers the name before escaping, so long names that share those
    // 183 characters still differ unless their hashes collide.
    if (out.size() > kMaxNameLength) {
        const uint64_t hash = fnv1a(name);
        out.resize(kMaxNameLength - 17);
        out += '-';
        for (int shift = 60; shift >= 0; shift -= 4)
            out += kHex[(hash >> shift) & 0x0F];
    }
    return out;
}

std::string runtime_directory()
{
    const char* override_dir = std::getenv("KR7_RUNTIME_DIR");
    if (override_dir != nullptr && *override_dir != '\0') {
        const std::string dir = override_dir;
        if (!make_private_directory(dir))
            return {};
        // mkdir also reports EEXIST when a plain file has that name, so getting past it does not
        // yet prove a folder.
        if (!is_directory(dir)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return {};
        }
        return dir;
    }

    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && *xdg != '\0' && is_directory(xdg))
        return xdg;

    const std::string dir = "/tmp/kr7-" + std::to_string(geteuid());
    if (!make_private_directory(dir) || !is_own_private_directory(dir))
        return {};
    return dir;
}

} // namespace sys
