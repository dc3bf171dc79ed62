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
    static constexpr int kCopy = 5, kRename = 6, kDelete = 7, kClearData = 8, kExportData = 12, kExport = 13;

    virtual bool IsProjectOpen() = 0;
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
    void FillProjectList();
    void AskExportOnClose(const CString& name);
    void CopySelected();
    void RenameSelected();
    void DeleteChecked();
    void ClearChecked();

    const CString& ProjectName() const { return projectName_; }
    k7700::ProjectManager* Manager() const { return manager_; }

  protected:
    // The page's manager; not owned.
    void SetManager(k7700::ProjectManager* manager) { manager_ = manager; }
    // The project list's names: the marked ones (none when `markedOnly`
    // finds none marked), else the current one.
    std::vector<std::wstring> MarkedNames() const;
    bool ProjectListOpen() const;

    // Asks for a name until `operation` succeeds or the user cancels;
    // false on cancel.
    bool AskName(CString name, const std::function<int32_t(const std::wstring&)>& operation, CString& done);
    void SelectRow(const CString& name);

  private:
    CString projectName_;
    k7700::ProjectManager* manager_ = nullptr;
};
