#include "files/fsutils.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/lineends.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "files/utilserror.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fileapi.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"
#include "text/langtexts.h"

namespace utils
{

namespace
{

std::wstring message_with_path(const std::wstring& headline, const std::wstring& path)
{
    return sys::wformat(L"%s (%s)", headline.c_str(), path.c_str());
}

// The whole content of a file; false with the last error set.
bool read_bytes(const std::wstring& path, std::string& bytes, bool& readFailed)
{
    readFailed = false;
    std::FILE* file = std::fopen(sys::native_path(path).c_str(), "rb");
    if (file == nullptr) {
        sys::set_last_error_for_path(errno, path);
        return false;
    }
    // A file beyond the limit of whole reads is damage: set aside, not read.
    struct stat st {
    };
    if (::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) > sys::kWholeFileLimit) {
        std::fclose(file);
        (void)sys::set_aside_oversized(path);
        sys::set_last_error_for_path(EFBIG, path);
        readFailed = true;
        return false;
    }
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    if (std::ferror(file)) {
        sys::set_last_error_from_errno();
        readFailed = true;
    }
    std::fclose(file);
    return !readFailed;
}

// Text mode: CR LF read as LF.
std::string without_carriage_returns(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        out += bytes[i];
    }
    return out;
}

// Replaces the file whole through the save protocol: a failure or a kill
// leaves it as it was and nothing beside it.
bool replace_file(const std::wstring& path, const std::string& bytes)
{
    return sys::replace_whole_file(path, bytes) == 0;
}

// The Winsock code of a socket call's errno.
uint32_t socket_error_code(int err)
{
    switch (err) {
    case EBADF:
        return 10009; // WSAEBADF
    case ENOTSOCK:
        return 10038; // WSAENOTSOCK
    case ENOTCONN:
        return 10057; // WSAENOTCONN
    default:
        return sys::win32_from_errno(err);
    }
}

} // namespace

// ================================================================ operations

void MoveFile(const std::wstring& source, const std::wstring& destination)
{
    if (k7700::move_file(nullptr, source, destination))
        return;
    throw UtilsErrorWinError(
        sys::wformat(L"%s (%s, %s)", lang::Messages::ErrMoveFile().c_str(), source.c_str(),
                     destination.c_str()),
        sys::wformat(L"Error while moving file (%s, %s)", source.c_str(), destination.c_str()));
}

void SetFileCreationToCurrentTime(const std::wstring& path)
{
    auto step = [&](const wchar_t* what) {
        return sys::wformat(L"SetFileCreationToCurrentTime %s: %s", path.c_str(), what);
    };
    sys::HANDLE file = sys::CreateFileW(path.c_str(), sys::FILE_WRITE_ATTRIBUTES,
                                        sys::FILE_SHARE_READ | sys::FILE_SHARE_WRITE | sys::FILE_SHARE_DELETE,
                                        nullptr, sys::OPEN_EXISTING, sys::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == sys::INVALID_HANDLE_VALUE) {
        const std::wstring text = step(L"Error while opening file");
        throw UtilsErrorWinError(text, text);
    }
    sys::SYSTEMTIME now;
    sys::GetSystemTime(now);
    sys::FILETIME stamp;
    if (!sys::SystemTimeToFileTime(now, stamp)) {
        const uint32_t code = sys::ERROR_INVALID_PARAMETER;
        sys::CloseHandle(file);
        const std::wstring text = step(L"Error while converintg time");
        throw UtilsErrorWinError(text, text, code);
    }
    // Linux file systems keep no creation time that a program may set.
    const uint32_t code = sys::ERROR_NOT_SUPPORTED;
    sys::CloseHandle(file);
    const std::wstring text = step(L"Error while setting creation time");
    throw UtilsErrorWinError(text, text, code);
}

void CreateDirectory(const std::wstring& path)
{
    WithContext(message_with_path(lang::Messages::ErrCreatDir(), path),
                sys::wformat(L"Error while creating directory (%s)", path.c_str()),
                [&] { ThrowOnError(k7700::ensure_dir_code(path)); });
}

void CreateDirectoryTree(const std::wstring& path)
{
    const auto slash = path.rfind(k7700::kPathSeparator);
    const std::wstring parent = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    struct stat st {
    };
    if (!parent.empty() && ::stat(sys::native_path(parent).c_str(), &st) != 0)
        CreateDirectoryTree(parent);
    if (::mkdir(sys::native_path(path).c_str(), 0777) == 0 || errno == EEXIST)
        return;
    const uint32_t code = errno == ENOENT ? sys::ERROR_PATH_NOT_FOUND : sys::win32_from_errno(errno);
    throw UtilsErrorWinError(message_with_path(lang::Messages::ErrCreatDir(), path),
                             sys::wformat(L"Error while creating directory (%s)", path.c_str()), code);
}

void DeletePath(const std::wstring& path)
{
    if (!k7700::exists(path))
        return;
    WithContext(message_with_path(lang::Messages::ErrDelete(), path),
                sys::wformat(L"Error while deleting path (%s)", path.c_str()),
                [&] { ThrowOnError(k7700::delete_any(path, nullptr)); });
}

void MakeUniquePath(const std::wstring& directory, std::wstring& name, const std::wstring& extension)
{
    if (!k7700::exists(k7700::join_path(directory, name + extension)))
        return;
    std::wstring candidate, full;
    for (int n = 1; n <= 1000000; ++n) {
        candidate = sys::wformat(L"%s_(%02d)", name.c_str(), n);
        full = k7700::join_path(directory, candidate + extension);
        if (!k7700::exists(full)) {
            name = candidate;
            return;
        }
    }
    const std::wstring text = sys::wformat(L"Error while geting unique path %s %s %s %s", directory.c_str(),
                                           candidate.c_str(), extension.c_str(), full.c_str());
    throw UtilsError(text, text);
}

void ReadWholeFile(const std::wstring& path, std::wstring& text)
{
    std::string bytes;
    bool readFailed = false;
    if (!read_bytes(path, bytes, readFailed)) {
        if (readFailed)
            throw UtilsErrorWinError(message_with_path(lang::Messages::ErrReadFile(), path),
                                     sys::wformat(L"Error while reading file (%s)", path.c_str()));
        throw UtilsErrorWinError(message_with_path(lang::Messages::ErrOpenFile(), path),
                                 sys::wformat(L"Error while opening file (%s)", path.c_str()));
    }
    text = sys::multibyte_to_wide(sys::CP_ACP, without_carriage_returns(bytes));
}

bool ReadTextLines(const std::wstring& path, std::vector<std::wstring>& lines)
{
    std::string bytes;
    bool readFailed = false;
    if (!read_bytes(path, bytes, readFailed)) {
        lines.clear();
        return false;
    }
    std::wstring text;
    if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0)
        text = sys::utf16le_to_wide(std::string_view(bytes).substr(2));
    else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text = sys::utf8_to_wide(std::string_view(bytes).substr(3));
    else
        text = sys::multibyte_to_wide(sys::CP_ACP, bytes);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        const bool last = end == std::wstring::npos;
        if (last)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

bool WriteTextLines(const std::wstring& path, const std::vector<std::wstring>& lines, bool keepPrevious)
{
    // First in the ANSI code page; a character it cannot hold sends the
    // whole file to UTF-8 with a byte-order mark.
    std::string ansi;
    bool fits = true;
    for (const std::wstring& line : lines) {
        const std::string bytes = sys::wide_to_multibyte(sys::CP_ACP, line);
        if (sys::multibyte_to_wide(sys::CP_ACP, bytes) != line)
            fits = false;
        ansi += bytes;
        ansi += '\n';
    }
    std::string content;
    if (fits) {
        content = std::move(ansi);
    } else {
        content = "\xEF\xBB\xBF";
        for (const std::wstring& line : lines) {
            content += sys::wide_to_utf8(line);
            content += '\n';
        }
    }
    // Text mode: every line feed is written as CR LF.
    const std::string bytes = k7700::text_mode_line_ends(content);
    if (keepPrevious)
        return sys::replace_kept_file(path, bytes) == 0;
    return replace_file(path, bytes);
}

std::wstring BackupName(const std::wstring& path)
{
    return path + L".backup";
}

std::wstring TmpName(const std::wstring& path)
{
    return path + L".tmp";
}

void RemoveEmptySubdirectories(const std::wstring& directory)
{
    k7700::DirIterator it(directory);
    while (it.Next()) {
        if (!it.IsDirectory() || it.IsLink())
            continue;
        uint64_t bytes = 0;
        k7700::dir_size(bytes, it.GetPath());
        if (bytes == 0)
            ::rmdir(sys::native_path(it.GetPath()).c_str()); // still holding empty entries: stays
    }
}

bool ImportSkinFolder(const std::wstring& discRoot, const std::wstring& skinDir)
{
    // The disc is the user's: listed as it is, nothing on it tidied.
    k7700::DirEntries entries;
    if (discRoot.empty() || k7700::list_dir(entries, discRoot, L"SKIN*") != k7700::kResultOk)
        return false;
    std::erase_if(entries, [](const sys::WIN32_FIND_DATAW& entry) { return !k7700::is_dir_entry(entry); });
    if (entries.empty())
        return false;
    k7700::sort_dir_entries(entries);
    const std::wstring skin = k7700::join_path(discRoot, entries.front().cFileName);
    k7700::FsError error;
    const bool done = (k7700::delete_dir(&error, skinDir, nullptr) || !k7700::exists(skinDir)) &&
                      k7700::create_dir(&error, skinDir) &&
                      k7700::copy_dir(&error, skin, skinDir, false, nullptr);
    if (!done) {
        MainLog.LogFormat(-1, L"Skin import from %s failed: %hs %s (%u)", skin.c_str(),
                          error.function.c_str(), error.paths.c_str(), error.error);
        return false;
    }
    MainLog.LogFormat(-1, L"Skin imported from %s", skin.c_str());
    return true;
}

void DeleteTmpDirectories(const std::wstring& directory)
{
    k7700::DirEntries entries;
    if (k7700::list_dir(entries, directory, L"*") != k7700::kResultOk)
        return;
    for (const sys::WIN32_FIND_DATAW& entry : entries) {
        const std::wstring folder = k7700::join_path(directory, entry.cFileName);
        // Never through a link: what it leads to is not this folder's.
        if (!k7700::is_dir_entry(entry) || !k7700::exists_in(folder, L"tmp"))
            continue;
        // An unfinished record carries a sub-folder "tmp" and nothing but the
        // files a recording makes; a "tmp" of any other kind (a user's note,
        // a link) or a folder holding anything else is not the program's.
        const std::wstring tmp = k7700::join_path(folder, L"tmp");
        if (!k7700::ProjectRecorder::HoldsOnlyRecordFiles(folder, L"tmp") ||
            !k7700::ProjectRecorder::HoldsOnlyRecordFiles(tmp)) {
            MainLog.LogFormat(0, L"Tmp entry in %s: not an unfinished record; left as it is", folder.c_str());
            continue;
        }
        MainLog.LogFormat(0, L"Deleting tmp directory %s...", folder.c_str());
        if (k7700::delete_dir_code(folder, nullptr) == k7700::kResultOk)
            MainLog.LogFormat(0, L"Deleting tmp directory %s...OK", folder.c_str());
        else
            MainLog.LogFormat(0, L"Deleting tmp directory %s...ERROR (%s)", folder.c_str(),
                              GetLastErrorText().c_str());
    }
}

std::wstring GetPeerAddress(int socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Built for its log line; the caller gets the placeholder.
        UtilsErrorWinError(L"Error while getting socket ip address", socket_error_code(errno));
        return L"???";
    }
    if (address.ss_family != AF_INET)
        return L"???";
    char text[INET_ADDRSTRLEN] = {};
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(&address);
    if (::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) == nullptr)
        return L"???";
    return sys::multibyte_to_wide(sys::CP_ACP, text);
}

} // namespace utils

bool CreateDirOrShowError(const std::wstring& path)
{
    if (k7700::exists(path))
        return true;
    const int code = k7700::create_dirs(path);
    if (code == k7700::kResultOk)
        return true;
    utils::ShowMessage(utils::InterfaceErrorText(14),
                       sys::wformat(L"%s\n%s", path.c_str(), utils::InterfaceErrorText(code).c_str()));
    return false;
}
