#pragma once
// The balancer's projects for the project list of its page: one file per
// project in the projects folder, named as the project. New projects start
// with the given rotor settings and no runs; a copy takes the rotor settings
// and plane assignment of its source, never its runs. Every name must be a
// plain file name: any other (a path, "..", an empty name) fails with 12 and
// touches nothing.

#include "model/project/balancerrecords.h"
#include "model/project/projectmanager.h"

namespace k7700
{

class BalancerDiscExchange;

class BalancerProjectManager : public ProjectManager
{
  public:
    bool HasExport() const override { return true; }
    bool HasDataExport() const override { return false; }
    // The files of the root, sorted without regard to letter case.
    void ListProjects(IProjectList& list) override;
    // 9 when the name exists, else the project store's code.
    int32_t CreateProject(const std::wstring& name) override;
    int32_t CopyProject(const std::wstring& source, const std::wstring& name) override;
    // 9 when the target exists; 24 when the move fails; 0. With a data
    // disc the project is renamed there too; when that fails the rename is
    // undone here and the result is 24.
    int32_t RenameProject(const std::wstring& oldName, const std::wstring& newName) override;
    int32_t DeleteProject(const std::wstring& name) override;
    // Drops every run and keeps the settings.
    int32_t ClearProject(const std::wstring& name) override;
    // The initial run holds a value.
    bool HasContent(const std::wstring& name) override;
    void ImportFromFlash() override;
    bool CanExportData(const std::wstring&) override { return false; }
    void ExportData(const std::vector<std::wstring>&) override {}
    bool CanExport(const std::wstring& name) override;
    void Export(const std::vector<std::wstring>& names) override;
    void MarkOnFlash(const std::wstring& name) override;

    // The rotor settings new projects start with.
    BalancerRecord defaults;
    // Renames projects on the data disc; none: no data disc.
    BalancerDiscExchange* disc = nullptr;
};

// The data-disc side of the balancer projects, through the program's
// data-disc operations: the disc's folder brings new project files (those
// it announces for import), and a project made or changed is mirrored onto
// it as its one file.
class BalancerDiscExchange : public IFlashDiscExchange
{
  public:
    void ImportProjects(const std::wstring& flashFolder, const std::wstring& root) override;
    // The file `source` into the disc's folder.
    bool CopyDir(const std::wstring& source, const std::wstring& flashFolder) override;
    // The project `name` of `root` into the disc's folder.
    void PrepareDir(const std::wstring& flashFolder, const std::wstring& name) override;
    // The disc's copy of a project renamed, never over another file: true
    // when done, when the disc holds no copy or when no disc is in use;
    // false (nothing changed) when the disc is missing, the new name is
    // taken there or the move fails.
    bool RenameProject(const std::wstring& flashFolder, const std::wstring& oldName,
                       const std::wstring& newName);

    std::wstring root;
};

} // namespace k7700
