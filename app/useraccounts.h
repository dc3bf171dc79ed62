#pragma once
// Whether a local user account of a given name exists. The local user
// accounts are those of the password database that people log on with: a
// user id from 1000 up to, not including, 65534 (below are the system's own
// accounts, 65534 is "nobody") and a login shell that is not one of the
// shells that refuse a log-on ("nologin", "false"). The walk logs every such
// name it reads and stops at the first equal one (letter case included).

#include <cstdint>
#include <functional>
#include <string>

// One entry of the password database, as the walk needs it.
struct UserAccountEntry {
    std::string name; // UTF-8, as stored
    uint32_t uid = 0;
    std::string shell;
};

// The next entry of a walk over the accounts: true with an entry; false at
// the end (error 0) or on an error (its errno value).
using UserAccountReader = std::function<bool(UserAccountEntry& entry, int& error)>;

// A normal account: one a person logs on with.
bool IsNormalUserAccount(const UserAccountEntry& entry);

// The walk over `next`. An error ends it: "Error while enumerating user
// accounts: %d %s" (the errno value and its text), and no account was
// found unless one had already matched.
bool EnumerateUserAccounts(const std::wstring& name, const UserAccountReader& next);
// The walk over the system's password database.
bool EnumerateUserAccounts(const std::wstring& name);
