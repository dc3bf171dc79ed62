#pragma once
// What the program made in a folder it tidies, told apart from what it did
// not. A clean-up, a clear or an export deletes or replaces only entries
// that a rule recognises as the program's own; everything else (a user's
// file or folder, a link, a pipe or device) is left as it is and named once
// in the main log. No walk here goes through a link.

#include <string>
#include <vector>

namespace k7700
{

// The rule of one folder: which of its files and folders the program
// writes there, and, for a folder of its own, the rule of what lies inside.
class OwnEntries
{
  public:
    virtual ~OwnEntries() = default;
    // Whether the program writes a regular file of this name in `folder`.
    virtual bool IsOwnFile(const std::wstring& folder, const std::wstring& name) const = 0;
    // The rule inside the folder `path` (named `name`) when the program
    // writes such a folder here; nullptr for a folder that is not its own.
    virtual const OwnEntries* OwnFolder(const std::wstring& path, const std::wstring& name) const = 0;
};

// Every regular file and folder at every depth (never a link, a pipe or a
// device): the rule inside a folder whose whole content the program writes.
const OwnEntries& any_own_entries();

// Files of fixed names with their saved names (is_saved_name_of), and
// folders of fixed names, each with the rule of its content.
class NamedEntries : public OwnEntries
{
  public:
    struct Folder {
        const wchar_t* name;
        const OwnEntries* rule;
    };
    NamedEntries(std::vector<std::wstring> files, std::vector<Folder> folders);
    bool IsOwnFile(const std::wstring& folder, const std::wstring& name) const override;
    const OwnEntries* OwnFolder(const std::wstring& path, const std::wstring& name) const override;

  private:
    std::vector<std::wstring> files_;
    std::vector<Folder> folders_;
};

// Whether `name` is `base` itself or a name the save protocol gives a file
// of that name: its previous version, a damaged copy set aside, an
// unfinished save ("<base>.backup", "<base>.damaged2", ...).
bool is_saved_name_of(const std::wstring& name, const std::wstring& base);

// Whether `folder` (a folder itself, not a link) holds nothing but what the
// rule recognises, at every depth.
bool holds_only_own(const std::wstring& folder, const OwnEntries& rule);

// Sorts what lies in `folder` (a folder itself, not a link): `own` receives
// the entries the program made, a folder of its own holding nothing else as
// that one path; `foreign` receives every entry the rule does not recognise
// (with all it holds), also from inside own folders that hold one. Both are
// appended to. An unreadable folder is foreign.
void sort_own_entries(const std::wstring& folder, const OwnEntries& rule, std::vector<std::wstring>& own,
                      std::vector<std::wstring>& foreign);

// One main-log line for each entry left: "<path> is not the program's; left
// as it is (<what>)".
void log_left_entries(const std::vector<std::wstring>& foreign, const wchar_t* what);

// Deletes what the rule recognises in `folder`, leaves and logs the rest (a
// link is neither followed nor removed); `folder` itself stays.
// 0, or the core code of the first deletion that failed (nothing after it
// is deleted).
int delete_own_entries(const std::wstring& folder, const OwnEntries& rule, const wchar_t* what);

} // namespace k7700
