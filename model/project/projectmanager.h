#pragma once
// The project page's view of a module's projects: list, create, copy,
// rename, delete, clear, import and export them. `ProjectManager` is the
// interface, so that a module may store its projects as it likes;
// `ProjectManagerForDirectories` keeps every project as one sub-folder of
// the root folder and exchanges projects with the PC through the module's
// folder on the data disc.
//
// The list control and the data-disc copies belong to higher layers; the
// page hands them in as `IProjectList` and `IFlashDiscExchange`.

#include <cstdint>
#include <string>
#include <vector>

namespace k7700
{

// One row of the project list: a label and three further texts.
class IProjectList
{
  public:
    virtual ~IProjectList() = default;
    virtual void AddRow(const std::wstring& label, const std::wstring& text1, const std::wstring& text2,
                        const std::wstring& text3) = 0;
};

// The copies between the root folder and the module's folder on the data
// disc.
class IFlashDiscExchange
{
  public:
    virtual ~IFlashDiscExchange() = default;
    // Imports the projects found in the flash folder into the root.
    virtual void ImportProjects(const std::wstring& flashFolder, const std::wstring& root) = 0;
    // Copies the project folder `source` into the flash folder; false when
    // the copy failed or was cancelled (an export of several stops there).
    virtual bool CopyDir(const std::wstring& source, const std::wstring& flashFolder) = 0;
    // Makes sure the data disc holds the flash folder and the project's
    // folder in it with an empty project script "script.kr7".
    virtual void PrepareDir(const std::wstring& flashFolder, const std::wstring& name) = 0;
};

class ProjectManager
{
  public:
    virtual ~ProjectManager() = default;

    virtual bool HasExport() const = 0;
    virtual bool HasDataExport() const = 0;
    // Export writes the module's own files, not a copy of the project's
    // folder; the folder on the data disc is prepared after it.
    virtual bool HasOwnExport() const { return false; }
    virtual void ListProjects(IProjectList& list) = 0;
    virtual int32_t CreateProject(const std::wstring& name) = 0;
    virtual int32_t CopyProject(const std::wstring& source, const std::wstring& name) = 0;
    virtual int32_t RenameProject(const std::wstring& oldName, const std::wstring& newName) = 0;
    virtual int32_t DeleteProject(const std::wstring& name) = 0;
    virtual int32_t ClearProject(const std::wstring& name) = 0;
    virtual bool HasContent(const std::wstring& name) = 0;
    virtual void ImportFromFlash() = 0;
    virtual bool CanExportData(const std::wstring& name) = 0;
    virtual void ExportData(const std::vector<std::wstring>& names) = 0;
    virtual bool CanExport(const std::wstring& name) = 0;
    virtual void Export(const std::vector<std::wstring>& names) = 0;
    virtual void MarkOnFlash(const std::wstring& name) = 0;
    // One row with the name as label and three empty texts.
    virtual void AddToList(IProjectList& list, const std::wstring& name);

    std::wstring root;
    std::wstring flashFolder;
    // Null: the page offers no data disc, and the exchange does nothing.
    IFlashDiscExchange* flashDisc = nullptr;
};

// Every name given to these operations must be a plain folder name: any
// other (a path, "..", an empty name) fails with 12 and touches nothing.
class ProjectManagerForDirectories : public ProjectManager
{
  public:
    bool HasExport() const override { return true; }
    bool HasDataExport() const override { return false; }
    // The sub-folders of the root, sorted without regard to letter case.
    void ListProjects(IProjectList& list) override;
    // 9 when the folder exists, else the result of creating it.
    int32_t CreateProject(const std::wstring& name) override;
    // 9 when the target exists; else the folder tree is copied into a new
    // folder, which is removed again when the copy fails.
    int32_t CopyProject(const std::wstring& source, const std::wstring& name) override;
    // 9 when the target exists; 24 when the move fails; 0.
    int32_t RenameProject(const std::wstring& oldName, const std::wstring& newName) override;
    int32_t DeleteProject(const std::wstring& name) override;
    // Empties the folder and keeps it: 0, or 24.
    int32_t ClearProject(const std::wstring& name) override;
    bool HasContent(const std::wstring& name) override;
    void ImportFromFlash() override;
    bool CanExportData(const std::wstring&) override { return false; }
    void ExportData(const std::vector<std::wstring>&) override {}
    bool CanExport(const std::wstring&) override { return true; }
    void Export(const std::vector<std::wstring>& names) override;
    void MarkOnFlash(const std::wstring& name) override;

  protected:
    // The project's folder: the root joined with the name.
    std::wstring PathOf(const std::wstring& name) const;
};

} // namespace k7700
