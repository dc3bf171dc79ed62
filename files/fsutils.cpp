#include "files/fsutils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <set>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/lineends.h"
#include "core/fs/filesystem.h"
#include "core/fs/ownentries.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/findfileiterator.h"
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
    HandleHolder file;
    file.Set(sys::CreateFileW(path.c_str(), sys::FILE_WRITE_ATTRIBUTES,
                              sys::FILE_SHARE_READ | sys::FILE_SHARE_WRITE | sys::FILE_SHARE_DELETE, nullptr,
                              sys::OPEN_EXISTING, sys::FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == sys::INVALID_HANDLE_VALUE) {
        const std::wstring text = step(L"Error while opening file");
        throw UtilsErrorWinError(text, text);
    }
    sys::SYSTEMTIME now;
    sys::GetSystemTime(now);
    sys::FILETIME stamp;
    if (!sys::SystemTimeToFileTime(now, stamp)) {
        const std::wstring text = step(L"Error while converintg time");
        throw UtilsErrorWinError(text, text, sys::ERROR_INVALID_PARAMETER);
    }
    // Linux file systems keep no creation time that a program may set.
    const std::wstring text = step(L"Error while setting creation time");
    throw UtilsErrorWinError(text, text, sys::ERROR_NOT_SUPPORTED);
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
    FindFileIterator it;
    for (it.Open(directory, L"*"); it.IsValid(); it.Next()) {
        if (!it.IsDirectory() || it.IsLink())
            continue;
        uint64_t bytes = 0;
        k7700::dir_size(bytes, it.GetPath());
        if (bytes == 0)
            ::rmdir(sys::native_path(it.GetPath()).c_str()); // still holding empty entries: stays
    }
}

namespace
{

// The skin folder's own list of what the skin import made in it: one path
// per line, relative to the skin folder, '/' between names, a folder with
// '/' at its end. Everything else in the skin folder is a user's.
constexpr const wchar_t* kSkinListName = L"skin.imported";

bool lstat_of(const std::wstring& path, struct stat& st)
{
    return ::lstat(sys::native_path(path).c_str(), &st) == 0;
}

// Whether `relative` names an entry below `top` (no "." or "..", nothing
// empty between the separators; a folder's closing '/' allowed) and every
// folder on the way there is a folder itself, not a link.
bool reachable_below(const std::wstring& top, const std::wstring& relative)
{
    std::wstring body = relative;
    if (!body.empty() && body.back() == L'/')
        body.pop_back();
    if (body.empty() || body.front() == L'/')
        return false;
    std::wstring path = top;
    size_t start = 0;
    for (;;) {
        const size_t slash = body.find(L'/', start);
        const std::wstring name = body.substr(start, slash == std::wstring::npos ? slash : slash - start);
        if (name.empty() || name == L"." || name == L"..")
            return false;
        if (slash == std::wstring::npos)
            return true;
        path = k7700::join_path(path, name);
        struct stat st {
        };
        if (!lstat_of(path, st) || !S_ISDIR(st.st_mode))
            return false;
        start = slash + 1;
    }
}

std::set<std::wstring> read_skin_list(const std::wstring& skinDir)
{
    std::set<std::wstring> listed;
    const std::wstring path = k7700::join_path(skinDir, kSkinListName);
    struct stat st {
    };
    std::string bytes;
    if (!lstat_of(path, st) || !S_ISREG(st.st_mode) || sys::read_whole_file(path, bytes) != 0)
        return listed;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::wstring line = sys::utf8_to_wide(std::string_view(bytes).substr(start, end - start));
        if (reachable_below(skinDir, line))
            listed.insert(line);
        start = end + 1;
    }
    return listed;
}

// Whether two files hold the same bytes (both at most the import limit).
bool same_bytes(const std::wstring& a, const std::wstring& b)
{
    std::string first;
    std::string second;
    return sys::read_whole_file(a, first) == 0 && sys::read_whole_file(b, second) == 0 && first == second;
}

// What lies in the skin folder as the import made it: the listed entries
// and the list itself.
class SkinEntries : public k7700::OwnEntries
{
  public:
    SkinEntries(const std::wstring& skinDir, const std::set<std::wstring>& made) : top_(skinDir), made_(made)
    {
    }
    bool IsOwnFile(const std::wstring& folder, const std::wstring& name) const override
    {
        const std::wstring relative = Relative(folder, name);
        return relative == kSkinListName || made_.count(relative) != 0;
    }
    const k7700::OwnEntries* OwnFolder(const std::wstring&, const std::wstring&) const override;

  private:
    std::wstring Relative(const std::wstring& folder, const std::wstring& name) const
    {
        if (folder.size() <= top_.size())
            return name;
        return folder.substr(top_.size() + 1) + L"/" + name;
    }
    std::wstring top_;
    const std::set<std::wstring>& made_;
};

const k7700::OwnEntries* SkinEntries::OwnFolder(const std::wstring& path, const std::wstring&) const
{
    const std::wstring relative = path.size() > top_.size() ? path.substr(top_.size() + 1) : std::wstring();
    return made_.count(relative + L"/") != 0 ? this : nullptr;
}

// One import of a skin folder of the disc into the instrument's skin folder.
struct SkinImport {
    std::wstring source;
    std::wstring target;
    std::set<std::wstring> listed; // what the import before made
    std::set<std::wstring> made;   // what this one made or found as it would make it
    std::vector<std::wstring>* refusals;
    bool failed = false;

    void Fail(const wchar_t* step, const std::wstring& path)
    {
        MainLog.LogFormat(-1, L"Skin import from %s failed: %s %s (%s)", source.c_str(), step, path.c_str(),
                          GetLastErrorText().c_str());
        failed = true;
    }

    void Refuse(const std::wstring& path, const std::wstring& cause)
    {
        const std::wstring words =
            sys::wformat(L"%s was not imported: %s. It stays on KR7_DISC.", path.c_str(), cause.c_str());
        MainLog.Log(0, words);
        if (refusals != nullptr)
            refusals->push_back(words);
    }

    void CopyFolder(const std::wstring& relative);
    void CopyFile(const std::wstring& from, const std::wstring& relative, const struct stat& source);
};

void SkinImport::CopyFolder(const std::wstring& relative)
{
    k7700::DirIterator it(relative.empty() ? source : k7700::join_path(source, relative));
    while (it.Next() && !failed) {
        const std::wstring inner = relative.empty() ? it.GetName() : relative + L"/" + it.GetName();
        struct stat st {
        };
        if (!lstat_of(it.GetPath(), st)) {
            Fail(L"stat", it.GetPath());
            return;
        }
        if (S_ISREG(st.st_mode)) {
            if (inner != kSkinListName) // the instrument's list is its own
                CopyFile(it.GetPath(), inner, st);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            MainLog.LogFormat(0, L"%s is a link; not imported", it.GetPath().c_str());
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            // The words of every other import that meets no file.
            Refuse(it.GetPath(), sys::wformat(L"it is %s, not a file",
                                              sys::file_kind_words(sys::file_kind(it.GetPath())).c_str()));
            continue;
        }
        // A folder of the skin: made, or taken as it is where the skin
        // folder has a folder of that name; anything else in its place is
        // a user's and keeps it.
        const std::wstring to = k7700::join_path(target, inner);
        struct stat there {
        };
        bool own = listed.count(inner + L"/") != 0;
        if (!lstat_of(to, there)) {
            if (!k7700::create_dir(nullptr, to)) {
                Fail(L"create_dir", to);
                return;
            }
            own = true;
        } else if (!S_ISDIR(there.st_mode)) {
            continue;
        }
        if (own)
            made.insert(inner + L"/");
        CopyFolder(inner);
    }
}

void SkinImport::CopyFile(const std::wstring& from, const std::wstring& relative, const struct stat& st)
{
    if (static_cast<uint64_t>(st.st_size) > sys::kWholeFileLimit) {
        Refuse(from, sys::wformat(L"larger than %llu bytes",
                                  static_cast<unsigned long long>(sys::kWholeFileLimit)));
        return;
    }
    const std::wstring to = k7700::join_path(target, relative);
    struct stat there {
    };
    if (lstat_of(to, there)) {
        if (!S_ISREG(there.st_mode))
            return; // a user's folder or link of that name stays
        const bool sameStamp = there.st_size == st.st_size && there.st_mtim.tv_sec == st.st_mtim.tv_sec &&
                               there.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
        if (listed.count(relative) != 0) {
            // The copy keeps the picture's time: one of the same size and
            // time is the picture as it was copied.
            if (sameStamp) {
                made.insert(relative);
                return;
            }
        } else {
            // A file the import did not list is a user's, unless it is the
            // skin's picture byte for byte (a copy made before the list was
            // kept).
            if (there.st_size == st.st_size && same_bytes(from, to))
                made.insert(relative);
            return;
        }
    }
    if (!k7700::copy_file(nullptr, from, to, false, nullptr)) {
        Fail(L"copy_file", from);
        return;
    }
    made.insert(relative);
}

} // namespace

bool ImportSkinFolder(const std::wstring& discRoot, const std::wstring& skinDir,
                      std::vector<std::wstring>* refusals)
{
    // The disc is the user's: listed as it is, nothing on it tidied.
    k7700::DirEntries entries;
    if (discRoot.empty() || k7700::list_dir(entries, discRoot, L"SKIN*") != k7700::kResultOk)
        return false;
    std::erase_if(entries, [](const sys::WIN32_FIND_DATAW& entry) { return !k7700::is_dir_entry(entry); });
    if (entries.empty())
        return false;
    k7700::sort_dir_entries(entries);
    SkinImport job;
    job.source = k7700::join_path(discRoot, entries.front().cFileName);
    job.target = skinDir;
    job.refusals = refusals;
    // Nothing is written through a link in the skin folder's place.
    if (k7700::is_link(skinDir) || (k7700::exists(skinDir) && !k7700::is_real_dir(skinDir))) {
        MainLog.LogFormat(-1, L"Skin import from %s: %s is not a folder; nothing imported",
                          job.source.c_str(), skinDir.c_str());
        return false;
    }
    if (!k7700::is_real_dir(skinDir) && k7700::create_dirs(skinDir) != k7700::kResultOk) {
        job.Fail(L"create_dir", skinDir);
        return false;
    }
    job.listed = read_skin_list(skinDir);
    job.CopyFolder(std::wstring());
    if (job.failed)
        job.made.insert(job.listed.begin(), job.listed.end()); // the next import knows them still
    // What the import before made and this skin does not hold any more goes,
    // files first, then the folders left empty (the deepest first).
    std::vector<std::wstring> gone;
    for (const std::wstring& relative : job.listed) {
        if (job.made.count(relative) == 0 && reachable_below(skinDir, relative))
            gone.push_back(relative);
    }
    std::sort(gone.begin(), gone.end(), [](const std::wstring& a, const std::wstring& b) {
        const bool folderA = a.back() == L'/';
        const bool folderB = b.back() == L'/';
        return folderA != folderB ? folderB : a.size() > b.size();
    });
    for (const std::wstring& relative : gone) {
        const std::wstring path = k7700::join_path(skinDir, relative);
        struct stat st {
        };
        if (!lstat_of(path, st))
            continue;
        if (relative.back() == L'/') {
            if (S_ISDIR(st.st_mode) &&
                ::rmdir(sys::native_path(path.substr(0, path.size() - 1)).c_str()) != 0)
                job.made.insert(relative); // still holding a user's entry: stays listed
        } else if (S_ISREG(st.st_mode) && !k7700::delete_file(nullptr, path)) {
            job.made.insert(relative);
        }
    }
    std::vector<std::wstring> own;
    std::vector<std::wstring> foreign;
    k7700::sort_own_entries(skinDir, SkinEntries(skinDir, job.made), own, foreign);
    k7700::log_left_entries(foreign, L"skin import");
    std::string list;
    for (const std::wstring& relative : job.made)
        list += sys::wide_to_utf8(relative) + "\n";
    if (sys::replace_whole_file(k7700::join_path(skinDir, kSkinListName), list) != 0)
        job.Fail(L"list", k7700::join_path(skinDir, kSkinListName));
    if (job.failed)
        return false;
    MainLog.LogFormat(-1, L"Skin imported from %s", job.source.c_str());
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
