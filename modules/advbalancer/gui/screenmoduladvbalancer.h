#pragma once
// The advanced balancer page: the project list of "KR7advbalancer" and, while
// a project is open, its project window (AdvBalancerWnd) over the page,
// which takes the page's keys and menus.

#include "files/datadisc.h"
#include "modules/advbalancer/advproject.h"
#include "modules/advbalancer/advprojectmanager.h"
#include "ui/pages/screenmodulproject.h"

#include <memory>

class AdvBalancerWnd;

class ScreenModulAdvBalancer : public ScreenModulProject
{
  public:
    ScreenModulAdvBalancer();
    ~ScreenModulAdvBalancer() override;

    bool IsProjectOpen() override { return window_ != nullptr; }
    bool OpenProject(const CString& name) override;
    void ShowProject() override;
    void ReleaseProject(bool forced) override;
    // Enter in the run view measures the points of the measuring group.
    bool OnKeyEnter() override;
    void StopMeas() override;
    void OnMeasStopped() override;
    // The measuring tick (under the engine's module lock).
    void RefreshGraph() override;
    void OnOpened() override {}
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    void FillMenu1(MyListBox* list) override;
    void OnMenu1Item(int index, int value, CString& text) override;
    void FillMenu3(MyListBox* list) override;
    void OnMenu3Item(int index, int value, CString& text) override;
    bool OnKey(UINT vk) override;
    bool OnKeyTab() override;
    bool OnKeyF10() override;
    bool OnKeyF2() override;
    // Escape closes the open project (as F9 does) and shows the list.
    bool OnKeyEscape() override;
    bool PressUp() override;
    bool PressDown() override;
    void RefreshAll() override;

    AdvBalancerWnd* Window() const { return window_.get(); }
    k7700::AdvBalancerProject& Project() { return project_; }
    k7700::AdvBalancerProjectManager& ProjectManager() { return manager_; }

  protected:
    CString NewProjectPrefix() override;
    void OnSize(UINT type, int cx, int cy) override;

  private:
    RECT WindowRect();

    k7700::AdvBalancerProjectManager manager_;
    DataDiscExchange disc_;
    k7700::AdvBalancerProject project_;
    std::unique_ptr<AdvBalancerWnd> window_;
};
