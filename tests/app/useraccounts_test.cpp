// The lookup of a local user account by name over a password database given
// as a list of entries: only the accounts people log on with count, the
// names are compared with their letter case, the walk stops at the first
// match, and an error of the database ends the walk with its line in the
// main log.

#include "app/useraccounts.h"

#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace
{

// The entries one after the other; then the end, or `error` when set.
UserAccountReader reader_over(const std::vector<UserAccountEntry>& entries, int error = 0,
                              int* read = nullptr)
{
    return [entries, error, read, at = size_t{0}](UserAccountEntry& entry, int& status) mutable {
        if (at == entries.size()) {
            status = error;
            return false;
        }
        entry = entries[at++];
        if (read != nullptr)
            ++*read;
        status = 0;
        return true;
    };
}

const std::vector<UserAccountEntry> kDatabase = {
    {"root", 0, "/bin/bash"},
    {"Windows", 999, "/bin/bash"}, // a system account of that name
    {"daemon", 1, "/usr/sbin/nologin"},
    {"windows", 1000, "/bin/bash"},         // the name in other letters
    {"service", 1001, "/usr/sbin/nologin"}, // a person's id range, no log-on
    {"guest", 1002, "/bin/false"},
    {"operator", 1003, "/bin/sh"},
    {"nobody", 65534, "/bin/sh"},
};

TEST(UserAccounts, OnlyTheAccountsPeopleLogOnWithCountAndTheNameKeepsItsCase)
{
    struct Case {
        const char* what;
        std::vector<UserAccountEntry> entries;
        std::wstring name;
        bool found;
        std::vector<std::string> logged; // the "User Account" lines, in order
        int read;                        // entries read before the walk ended
    };
    std::vector<UserAccountEntry> withWindows = kDatabase;
    withWindows.insert(withWindows.begin() + 5, {"Windows", 1500, "/bin/bash"});
    const Case cases[] = {
        {"a normal account of that name",
         withWindows,
         L"Windows",
         true,
         {"User Account: windows", "User Account: Windows"},
         6},
        {"only other letter case",
         kDatabase,
         L"Windows",
         false,
         {"User Account: windows", "User Account: operator"},
         8},
        {"only a system account of that name",
         kDatabase,
         L"root",
         false,
         {"User Account: windows", "User Account: operator"},
         8},
        {"a name beyond the user ids",
         kDatabase,
         L"nobody",
         false,
         {"User Account: windows", "User Account: operator"},
         8},
        {"a name that cannot log on",
         kDatabase,
         L"service",
         false,
         {"User Account: windows", "User Account: operator"},
         8},
        {"an empty database", {}, L"Windows", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainLogCapture log;
        int read = 0;
        EXPECT_EQ(EnumerateUserAccounts(c.name, reader_over(c.entries, 0, &read)), c.found);
        EXPECT_EQ(read, c.read);
        const std::string text = log.Text();
        EXPECT_EQ(log.Count("Enumerating user accounts"), 1);
        EXPECT_EQ(log.Count("User Account: "), static_cast<int>(c.logged.size())) << text;
        size_t at = 0;
        for (const std::string& line : c.logged) {
            at = text.find(line, at);
            ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << text;
            at += line.size();
        }
        EXPECT_EQ(log.Count("Error while enumerating"), 0);
    }
}

TEST(UserAccounts, TheNormalAccountsAreThoseOfAPersonsIdRangeWithALogOnShell)
{
    const struct {
        UserAccountEntry entry;
        bool normal;
    } cases[] = {
        {{"a", 999, "/bin/bash"}, false},
        {{"a", 1000, "/bin/bash"}, true},
        {{"a", 65533, "/bin/zsh"}, true},
        {{"a", 65534, "/bin/bash"}, false},
        {{"a", 70000, "/bin/bash"}, false},
        {{"a", 1000, "/usr/sbin/nologin"}, false},
        {{"a", 1000, "/sbin/nologin"}, false},
        {{"a", 1000, "/bin/false"}, false},
        {{"a", 1000, ""}, true}, // an empty shell is the system's default shell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.uid);
        SCOPED_TRACE(c.entry.shell);
        EXPECT_EQ(IsNormalUserAccount(c.entry), c.normal);
    }
}

TEST(UserAccounts, AnErrorOfTheDatabaseEndsTheWalkWithItsLine)
{
    MainLogCapture log;
    EXPECT_FALSE(EnumerateUserAccounts(L"Windows", reader_over({{"operator", 1003, "/bin/sh"}}, EIO)));
    EXPECT_EQ(log.Count("User Account: operator"), 1);
    const std::string line = "Error while enumerating user accounts: " + std::to_string(EIO) + " ";
    EXPECT_EQ(log.Count(line), 1) << log.Text();
    EXPECT_EQ(log.Count("Input/output error"), 1) << log.Text();

    // A match before the error stands.
    EXPECT_TRUE(EnumerateUserAccounts(L"Windows", reader_over({{"Windows", 1003, "/bin/sh"}}, EIO)));
}

// The system's own database is read to its end: a name no account has is
// not found, and nothing went wrong on the way.
TEST(UserAccounts, TheSystemsDatabaseIsReadToItsEnd)
{
    MainLogCapture log;
    EXPECT_FALSE(EnumerateUserAccounts(L"no such account \x1F"));
    EXPECT_EQ(log.Count("Enumerating user accounts"), 1);
    EXPECT_EQ(log.Count("Error while enumerating"), 0) << log.Text();
}

} // namespace
