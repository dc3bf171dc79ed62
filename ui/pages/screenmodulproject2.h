#pragma once
// The project page whose open project is shown by a window the module
// makes: while no project is open the page lists the module's projects (the
// project page base); Enter on a row asks the module for its project window
// and hands that window the page's keys, menus, title and measuring timer.
// The page itself starts and stops the measurement engine for the window
// (Enter and Escape) and closes the window again (Back, or Escape that the
// window leaves to the page).

#include "ui/pages/screenmodulproject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CGraphWnd;
class MyListBox;
class ScreenModulProject2;
namespace k7700
{
class DataBuffer;
}

class Project2Wnd : public CWnd
{
  public:
    // A child window of the page, over the page's project area.
    Project2Wnd(ScreenModulProject2* page, const CString& name);
    ~Project2Wnd() override;
    Project2Wnd(const Project2Wnd&) = delete;
    Project2Wnd& operator=(const Project2Wnd&) = delete;

    const CString& GetName() const { return name_; }
    ScreenModulProject2* GetScreenModul() const { return page_; }

    // The child's place, re-applied on every size change of the window.
    void SetPlacement(CWnd* child, const RECT& rect);

    virtual void RefreshAll() {}
    virtual void Refresh() {}
    virtual void OnOpened() {}
    virtual CString GetTitle1() { return name_; }
    virtual CString GetTitle2() { return CString(); }
    // The soft-key panel's keys (the page has cleared them).
    virtual void FillKeys() {}
    // The classic key legend, before the page adds its own keys.
    virtual void FillKeysOld() {}
    virtual CString GetMenu1Label() { return CString(); }
    virtual bool OnKeyMenu1() { return false; }
    virtual void FillMenu1(MyListBox*) {}
    virtual void OnMenu1Item(int) {}
    virtual CString GetMenu3Label() { return CString(); }
    virtual bool OnKeyMenu3() { return false; }
    virtual void FillMenu3(MyListBox*) {}
    virtual void OnMenu3Item(int) {}
    virtual bool OnKey(UINT) { return false; }
    virtual bool OnKeyTab() { return false; }
    virtual bool OnKeyF10() { return false; }
    virtual bool OnKeyF2() { return false; }
    virtual bool OnKeyF3() { return false; }
    // Escape while nothing is measured; false lets the page close the project.
    virtual bool OnKeyEscape() { return false; }
    virtual bool CanMeasure() { return false; }
    // Before a start; false cancels it.
    virtual bool PrepareMeas() { return true; }
    virtual void OnMeasPrepared() {}
    virtual void GetMeasBuffers(std::vector<k7700::DataBuffer*>&) {}
    // Every tick of the measuring timer, under the engine's module lock.
    virtual void OnMeasTick() {}
    virtual void OnMeasStopped() {}
    // True keeps the window open when the page would close it.
    virtual bool KeepOpen() { return false; }
    virtual CGraphWnd* GetZoomGraph() { return nullptr; }

  protected:
    void OnSize(UINT type, int cx, int cy) override;

  private:
    ScreenModulProject2* page_;
    CString name_;
    std::map<CWnd*, RECT> placements_;
};

class ScreenModulProject2 : public ScreenModulProject
{
  public:
    static constexpr int kNew = 1;

    ~ScreenModulProject2() override;

    // Every project is a folder: its row shows the folder's last change.
    bool ListsFolderTimes() const override { return true; }

    // ---- what the module supplies
    // True: the window is the page's graph window (SetGraphWindow), below
    // the record preview while a record plays, and F3 ("Record") switches
    // the preview; false: it fills the whole area below the key strip.
    virtual bool ProjectWindowIsGraph() { return false; }
    virtual std::wstring GetModuleFolder() = 0;
    // Base of the name proposed for a new project.
    virtual CString GetDefaultProjectName() = 0;
    virtual CString GetMenuLabel();
    // The window of the project; may throw a utils::UtilsError, which the
    // page shows under "Error while opening project".
    virtual std::unique_ptr<Project2Wnd> OpenProjectWindow(const CString& name) = 0;

    // The module's projects folder under the data directory, and a project's.
    std::wstring GetProjectDir();
    std::wstring GetProjectPath(const CString& name);

    // The open project's window, or none while the list is shown.
    Project2Wnd* Window() const;
    // The area below the key strip, in page coordinates.
    RECT ProjectArea();

    // ---- project page base
    bool IsProjectOpen() override { return Window() != nullptr; }
    bool OpenProject(const CString& name) override;
    void ShowProject() override;
    void ReleaseProject(bool forced) override;

    // ---- measuring
    void StartMeasurement();
    void StopMeas() override;
    void OnMeasStopped() override;

    // ---- keys, menus and texts
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    void FillMenu1(MyListBox* list) override;
    void OnMenu1Item(int index, int value, CString& text) override;
    void FillMenu3(MyListBox* list) override;
    void OnMenu3Item(int index, int value, CString& text) override;
    bool OnKeyMenu1() override;
    bool OnKeyMenu3() override;
    bool OnKeyBack() override;
    bool OnKeyEnter() override;
    bool OnKeyEscape() override;
    bool OnKeyTab() override;
    bool OnKeyF2() override;
    bool OnKeyF3() override;
    bool OnKeyF10() override;
    bool OnKey(UINT vk) override;
    void RefreshData() override;
    void RefreshAll() override;
    void RefreshGraph() override;
    void RebuildGraph() override;

    // Asks for a name proposed from the default name and creates the project.
    void CreateNewProject();

  protected:
    void OnSize(UINT type, int cx, int cy) override;
    // Ends a running measurement at once (the window's buffers may go next).
    void DropEngine();

  private:
    void LayoutWindow();
    // The window is the page's graph and a record preview is shown.
    bool HasRecordKey();

    // The project's window; in the page's graph place it is also the
    // page's graph window, which the page base only points at.
    std::unique_ptr<Project2Wnd> ownWindow_;
};
