/*
 * Looks for a log-on account by name in a walk over account entries. The walk pulls entries one at
 * a time from a reader function, drops those that IsNormalUserAccount rejects and stops at the
 * first equal name. The overload without a reader supplies one backed by PasswordDatabase, so the
 * same walk can also run over any other source of entries.
 */
#include "app/useraccounts.h"

#include "core/log/logger.h"
#include "platform/sys/codepage.h"

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <string_view>
#include <vector>

namespace
{

constexpr uint32_t kFirstNormalUid = 1000;
constexpr uint32_t kNobodyUid = 65534;

// Only the part after the last slash counts: "/usr/sbin/nologin" gives "nologin", and a shell
// without a slash is compared whole. An empty shell does not refuse.
bool refuses_log_on(std::string_view shell)
{
    const size_t slash = shell.rfind('/');
    const std::string_view program = slash == std::string_view::npos ? shell : shell.substr(slash + 1);
    return program == "nologin" || program == "false";
}

// The password database through getpwent_r, which tells the end (ENOENT)
// from an error. A buffer too small for an entry grows and the entry is
// read again.
class PasswordDatabase
{
  public:
    // The read position of the password database belongs to the process, not to this object, so
    // two walks at the same time would take entries from each other.
    PasswordDatabase() { setpwent(); }
    ~PasswordDatabase() { endpwent(); }
    PasswordDatabase(const PasswordDatabase&) = delete;
    PasswordDatabase& operator=(const PasswordDatabase&) = delete;

    bool Next(UserAccountEntry& entry, int& error)
    {
        for (;;) {
            passwd record{};
            passwd* result = nullptr;
            const int status = getpwent_r(&record, buffer_.data(), buffer_.size(), &result);
            // The buffer doubles from 4096 bytes up to 1048576, eight steps at most; an entry too
            // large even then ends the walk with ERANGE.
            if (status == ERANGE && buffer_.size() < kMaxBuffer) {
                buffer_.resize(buffer_.size() * 2);
                continue;
            }
            if (status != 0 || result == nullptr) {
                error = status == ENOENT ? 0 : status;
                return false;
            }
            // The record's strings point into buffer_, which the next read overwrites, so they are
            // copied into the entry here.
            entry.name = record.pw_name != nullptr ? record.pw_name : "";
            entry.uid = record.pw_uid;
            entry.shell = record.pw_shell != nullptr ? record.pw_shell : "";
            error = 0;
            return true;
        }
    }

  private:
    static constexpr size_t kMaxBuffer = 1 << 20;
    std::vector<char> buffer_ = std::vector<char>(4096);
};

} // namespace

bool IsNormalUserAccount(const UserAccountEntry& entry)
{
    return entry.uid >= kFirstNormalUid && entry.uid < kNobodyUid && !refuses_log_on(entry.shell);
}

bool EnumerateUserAccounts(const std::wstring& name, const UserAccountReader& next)
{
    MainLog.Log(-1, L"Enumerating user accounts");
    const std::string wanted = sys::wide_to_utf8(name);
    UserAccountEntry entry;
    int error = 0;
    while (next(entry, error)) {
        // The filter comes before the comparison: asking for "root" (user id 0) gives false
        // although the entry exists.
        if (!IsNormalUserAccount(entry))
            continue;
        MainLog.LogFormat(-1, L"User Account: %s", sys::utf8_to_wide(entry.name).c_str());
        if (entry.name == wanted)
            return true;
    }
    if (error != 0)
        MainLog.LogFormat(0, L"Error while enumerating user accounts: %d %hs", error, std::strerror(error));
    return false;
}

bool EnumerateUserAccounts(const std::wstring& name)
{
    // The reader refers to this object, which therefore has to live until the walk has returned.
    PasswordDatabase database;
    return EnumerateUserAccounts(
        name, [&database](UserAccountEntry& entry, int& error) { return database.Next(entry, error); });
}
