#pragma once
// The advanced balancer page: the project list of "KR7advbalancer" and, while
// a project is open, its project window (AdvBalancerWnd) in the page's graph
// place, which takes the page's keys and menus. The project page base runs
// the list, the measurement and the record preview above the window.

#include "files/datadisc.h"
#include "modules/advbalancer/advproject.h"
#include "modules/advbalancer/advprojectmanager.h"
#include "ui/pages/screenmodulproject2.h"

#include <memory>

class AdvBalancerWnd;

class ScreenModulAdvBalancer : public ScreenModulProject2
{
  public:
    ScreenModulAdvBalancer();
    ~ScreenModulAdvBalancer() override;

    // ---- the module's part of the project page
    bool ProjectWindowIsGraph() override { return true; }
    std::wstring GetModuleFolder() override { return k7700::AdvBalancerProjectManager::kFolder; }
    CString GetDefaultProjectName() override;
    std::unique_ptr<Project2Wnd> OpenProjectWindow(const CString& name) override;
    void OnProjectClosed() override;
    // The window saves the project before it goes.
    void ReleaseProject(bool forced) override;
    void SetupInstrument() override;

    void OnOpened() override {}
    // Escape stops a measurement and lets the averaging end the values it
    // has begun.
    void StopMeas() override;
    void FillKeys() override;
    void UpdateTitle() override;

    AdvBalancerWnd* Window() const;
    k7700::AdvBalancerProject& Project() { return project_; }
    k7700::AdvBalancerProjectManager& ProjectManager() { return manager_; }

  private:
    k7700::AdvBalancerProjectManager manager_;
    DataDiscExchange disc_;
    k7700::AdvBalancerProject project_;
};
