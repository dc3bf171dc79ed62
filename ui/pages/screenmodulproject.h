#pragma once
// The base of the measuring pages that work on one project folder at a
// time. While no project is open the page shows the module's projects (its
// second list, control ID 2, with check marks); menu 1 copies, renames,
// deletes, clears and exports them through the module's project manager;
// choosing a row opens the project, and F9 closes it and returns to the
// list. A refused operation leaves every project as it was and says why in
// a message box; a project that another user of the folder holds locked is
// neither renamed, deleted nor cleared.

#include "ui/pages/screenmodul.h"

#include <string>
#include <vector>

namespace k7700
{
class ProjectManager;
}

class ScreenModulProject : public ScreenModul
{
  public:
    static constexpr int kProjectList = 2;
    // Menu 1 row values.
    static constexpr int kNew = 4, kCopy = 5, kRename = 6, kDelete = 7, kClearData = 8, kExportData = 12,
                         kExport = 13;

    virtual bool IsProjectOpen() = 0;
    // Asked after ReleaseProject: the closed project's data changed while it
    // was open, so the close exports it to the data disc (asking first when
    // the export question is on). A page that keeps the disc in step itself
    // answers false.
    virtual bool HasDataChanged() { return false; }
    virtual void OnProjectClosed() {}
    virtual bool OpenProject(const CString& name) = 0;
    virtual void ShowProject() = 0;
    virtual void ReleaseProject(bool forced) = 0;

    void Initialize() override;
    void Cleanup(int forced) override { CloseCurrentProject(forced != 0); }
    CString GetName() override { return projectName_; }
    void FillMenu1(MyListBox* list) override;
    void OnMenu1Item(int index, int value, CString& text) override;
    bool OnKeyBack() override;
    void OnDialog2Result(WPARAM code, LPARAM id, int value, int index, CString& text) override;

    bool OpenProjectByName(const CString& name);
    void CloseCurrentProject(bool forced);
    // Builds and shows the project list; a page may list its projects its
    // own way.
    virtual void FillProjectList();
    // Each row of the project list shows the last change of the project's
    // folder under its name (the manager lists plain folders).
    virtual bool ListsFolderTimes() const { return false; }
    void AskExportOnClose(const CString& name);
    // The closed project to the data disc: the manager's data export or its
    // own export, each with the project's folder prepared there, else the
    // folder copy.
    void ExportClosed(const std::wstring& name);
    // Asks for the name of a new project (proposed from NewProjectPrefix)
    // until the manager creates it; the list then shows it.
    void CreateNew();
    // Asks for the name of a copy of the current row's project with
    // `prompt` until the manager makes it; the list then shows it.
    void CopySelected(const CString& prompt);
    void CopySelected();
    void RenameSelected();
    void DeleteChecked();
    void ClearChecked();

    const CString& ProjectName() const { return projectName_; }
    k7700::ProjectManager* Manager() const { return manager_; }

  protected:
    // Non-empty: menu 1 offers a new project named from this text.
    virtual CString NewProjectPrefix() { return CString(); }
    // The page's manager; not owned.
    void SetManager(k7700::ProjectManager* manager) { manager_ = manager; }
    // The project list's names that carry a mark (none when no row does).
    std::vector<std::wstring> MarkedNames() const;
    bool ProjectListOpen() const;
    // Makes the project list's row of that name current.
    void SelectRow(const CString& name);
    // Yes or No on "<word> <name>?" for one name, or on `several` (a format
    // of the count) for more.
    static bool AskAboutChosen(const std::wstring& word, const std::wstring& several,
                               const std::vector<std::wstring>& names);

  private:
    CString projectName_;
    k7700::ProjectManager* manager_ = nullptr;
};
