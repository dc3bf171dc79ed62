#pragma once
// The waveform-animation page: its projects are analyser projects with one
// measuring point whose set holds one time-signal buffer per direction of a
// structure model. The project window shows either the graphs of the set or
// the animated view of the model, moved by the recorded signals; a graph's
// cursor sets the animation time and the animation time moves every
// graph's cursor. The settings dialog, shown whenever a project opens,
// chooses the model, the channel of each direction and the playback
// parameters; a new model, channel or definition rebuilds the buffers.
// User-interface thread only.

#include <memory>
#include <vector>

#include "files/datadisc.h"
#include "model/project/measdef.h"
#include "model/project/projectmanager.h"
#include "modules/analyzer/analyzer.h"
#include "modules/wavanimation/animation.h"
#include "ui/pages/screenmodulproject2.h"

class AnalyzerGraphSets;
class CGraph;
class CGraphWnd;
namespace owx
{
class AnimationWnd;
}

class ScreenModulWavAnimation;

class WavAnimationWnd : public Project2Wnd
{
  public:
    static constexpr int kMenuViewTrend = 27, kMenuViewActual = 28, kMenuSaveData = 29, kMenuClearData = 30,
                         kMenuSettings = 51;

    WavAnimationWnd(ScreenModulWavAnimation* page, const CString& name, Analyzer* analyzer);
    ~WavAnimationWnd() override;

    // ---- the project window's part of the page
    void RefreshAll() override;
    void Refresh() override;
    void OnOpened() override { Settings(); }
    void FillKeys() override;
    void FillKeysOld() override;
    CString GetMenu1Label() override;
    void FillMenu1(MyListBox* list) override;
    void OnMenu1Item(int value) override;
    CString GetMenu3Label() override;
    bool OnKeyMenu3() override;
    bool OnKey(UINT vk) override;
    bool OnKeyTab() override;
    bool OnKeyF10() override;
    bool OnKeyF2() override;
    bool OnKeyF3() override;
    bool OnKeyEscape() override;
    bool CanMeasure() override;
    bool PrepareMeas() override;
    void GetMeasBuffers(std::vector<k7700::DataBuffer*>& buffers) override;
    void OnMeasTick() override;
    void OnMeasStopped() override;
    bool KeepOpen() override;
    CGraphWnd* GetZoomGraph() override { return graphs.get(); }

    // ---- views
    void Relayout();
    void ShowView(int mode);
    void ToggleView();
    bool GraphsActive() const { return viewMode == 1; }
    bool AnimationVisible() const;
    void BindGraphCursors();
    void OnGraphCursor(CGraph* graph);
    void OnAnimationTime(double seconds);
    void SaveData();
    // Empties the measured records shown (back to them from the trend view
    // first); the stored records stay.
    void ClearData();
    // A measured buffer holds a record.
    bool HasData();
    // The stored records of the point instead of the measured ones, in the
    // graphs and the animation; false when the point has none.
    bool ViewTrend();
    void ViewActual();
    bool TrendView() const { return trendView; }
    // The settings dialog; a changed model, channel map or definition
    // rebuilds the buffers, a change of the playback parameters alone keeps
    // them and their records.
    void Settings();

    Analyzer* analyzer; // the page's
    std::unique_ptr<AnalyzerGraphSets> sets;
    std::unique_ptr<CGraphWnd> graphs;
    k7700::MeasDefinition definition;
    WavAnimation animation;
    std::unique_ptr<owx::AnimationWnd> animationView;
    int viewMode = 1;
    bool trendView = false;

  protected:
    void OnSize(UINT type, int cx, int cy) override;

  private:
    void CreateGraphWindow();
    void CreateAnimationView();
    ScreenModulWavAnimation& Page() const;
};

// The module's projects: analyser projects with one measuring point made
// from the instrument's channel set-up.
class WavAnimationProjects : public k7700::ProjectManagerForDirectories
{
  public:
    int32_t CreateProject(const std::wstring& name) override;
    int32_t ClearProject(const std::wstring& name) override;
    bool HasContent(const std::wstring& name) override;
};

class ScreenModulWavAnimation : public ScreenModulProject2
{
  public:
    static constexpr const wchar_t* kFolder = L"KR7wavanimation";

    ScreenModulWavAnimation();
    ~ScreenModulWavAnimation() override;

    std::wstring GetModuleFolder() override { return kFolder; }
    CString GetDefaultProjectName() override;
    CString GetMenuLabel() override { return CString(); }
    std::unique_ptr<Project2Wnd> OpenProjectWindow(const CString& name) override;
    void OnProjectClosed() override;
    void SetupInstrument() override;

    WavAnimationWnd* AnimationWindow() const { return dynamic_cast<WavAnimationWnd*>(Window()); }
    Analyzer& GetAnalyzer() { return analyzer_; }

  private:
    WavAnimationProjects projects_;
    DataDiscExchange disc_;
    Analyzer analyzer_;
};
