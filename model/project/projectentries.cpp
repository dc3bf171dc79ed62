/*
 * Supplies the rule that sorts a project folder's entries into the program's own and others. File
 * questions go to a fixed list of names. Folder questions try that list first and then accept a
 * folder that is itself a project, answering with the same rule object, so that nested projects
 * are judged alike at any depth. One constant instance serves all callers.
 */
#include "model/project/projectentries.h"

#include <sys/stat.h>

#include <string>

#include "core/fs/filesystem.h"
#include "core/fs/ownentries.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "platform/sys/fileapi.h"

namespace k7700
{

namespace
{

class ProjectEntries : public OwnEntries
{
  public:
    bool IsOwnFile(const std::wstring& folder, const std::wstring& name) const override
    {
        return files_.IsOwnFile(folder, name);
    }

    const OwnEntries* OwnFolder(const std::wstring& path, const std::wstring& name) const override
    {
        if (const OwnEntries* rule = files_.OwnFolder(path, name))
            return rule;
        // A trend sub-project: a project of its own inside this one.
        struct stat st {
        };
        const std::string script = sys::native_path(join_path(path, kScriptName));
        // lstat does not follow links, so a "script" that is a link does not make its folder a
        // sub-project.
        if (::lstat(script.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return this;
        return nullptr;
    }

  private:
    const NamedEntries files_{{kScriptName, std::wstring(kScriptName) + kScriptTmpSuffix, L"scriptex",
                               kInfoName, kLockName, kReferencesName, L"clearchecks", L"script.txt",
                               L"script.kr7", L"script.qlx", kMarkerName},
                              {{kDataFolder, &any_own_entries()},
                               {kImagesFolder, &any_own_entries()},
                               {kRecordsFolder, &any_own_entries()},
                               {kRefFolder, &any_own_entries()},
                               {kBordersFolder, &any_own_entries()},
                               {kNoticesFolder, &any_own_entries()}}};
};

} // namespace

const OwnEntries& project_entries()
{
    static const ProjectEntries rule;
    return rule;
}

} // namespace k7700
