#pragma once
// The page of the bump-test module: the spectra of a bump test on one to
// four channels. Its sub-screen runs the trigger setting and counts the
// hits; the page measures the sub-screen's peak buffers while trigger
// setting lasts and its own spectrum buffers (one average per hit) in the
// hit phase, and shows the spectra in its graph window. It keeps no
// project: the spectra stay in the page until they are measured again.

#include "model/buffer/buffersprovider.h"
#include "model/project/measpoint.h"
#include "modules/analyzer/bumptestsettings.h"
#include "modules/analyzer/gui/bumptestsubscreen.h"
#include "ui/pages/screenmodul.h"

#include <memory>
#include <vector>

class CGraphWnd;

// The section of the settings store that keeps the bump-test settings.
inline constexpr wchar_t kBumpTestSettingsSection[] = L"BUMP TEST";

// The bump-test settings' rows as the settings store keeps them
// (frequencies in hertz).
k7700::ParamList BumpTestStoreRows(k7700::BumpTestSettings& settings);

// The settings dialog's record over `settings`: its rows show the units,
// the precision and the frequency unit of the global settings. The
// bump-test page and "New Bump Test" of the analyser both edit through it.
struct BumpTestSettingsRecord {
    k7700::ParamList ToParamList() const;
    k7700::BumpTestSettings* settings = nullptr;
    // The frequency rows point at its unit text: it lives as long as they.
    mutable std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> conditions;
};

class ScreenModulBumpTest : public ScreenModul, public k7700::IBuffersProvider
{
  public:
    ScreenModulBumpTest();
    ~ScreenModulBumpTest() override;

    // ---- Screen
    void OnOpened() override;
    void Initialize() override;
    void Cleanup(int code) override;
    CString GetName() override { return CString(); }
    // Where the sub-screen's meters leave room.
    int MeasEndMessageTop() const override;
    void BuildKeyStrip() override;
    void FillKeys() override;
    // START (idle) or STOP on F9 of the key panel.
    void SetRunKey();
    void FillKeysOld() override;
    void UpdateTitle() override;
    void FillMenu1(MyListBox* menu) override;
    void OnMenu1Item(int index, int value, CString& text) override;
    bool OnKeyMenu3() override;
    bool OnKeyEnter() override;
    bool OnKeyEscape() override;
    bool OnKeyTab() override;
    bool OnKeyF2() override { return true; }
    bool OnKeyF3() override;
    bool OnKeyF10() override;
    bool OnKey(UINT vk) override;
    void RefreshData() override;
    void RefreshAll() override;
    void RebuildGraph() override;
    // One tick of the measuring timer, under the engine's module lock.
    void RefreshGraph() override;

    // ---- ScreenModul
    void StartMeas(bool automatic) override;
    void StopMeas() override;
    void OnMeasStopped() override;
    void SetupInstrument() override;

    // ---- IBuffersProvider: the spectrum buffers
    std::vector<k7700::DataBuffer*>& GetBuffers(std::vector<k7700::DataBuffer*>& buffers) override;

    // Confirms the settings (the dialog is run by `settingsDialog` when set)
    // and makes a new sub-screen: trigger setting starts again.
    void EditSettings();
    // The spectrum buffers anew from the settings, one per channel.
    void BuildBuffers();
    // The graph window over the sub-screen's graph area, one graph per
    // spectrum buffer.
    void CreateGraphs();
    // The engine and the graph window gone.
    void DeleteGraphs();
    // The point settings the exported spectra are stored with: the sensors
    // of the instrument's channels and this test's trigger settings.
    k7700::MeasPointSettings MakePointSettings() const;
    // The spectra as a new project of the analyser ("Bump Test01", ...),
    // named by the user; and the same into the data disc's analyser folder.
    void ExportToAnalyzer();
    void ExportToFlash();

    // Menu 1.
    static constexpr int kMenuExportToFlash = 11;
    static constexpr int kMenuExportToAnalyzer = 14;

    k7700::BumpTestSettings& Settings() { return m_settings; }
    BumpTestSubscreen* Sub() const { return m_subscreen.get(); }
    CGraphWnd* GraphWindow() const { return m_graphWnd.get(); }
    const std::vector<std::unique_ptr<k7700::DataBuffer>>& SpectrumBuffers() const { return m_buffers; }
    // The errors of the last start that failed.
    const std::vector<CString>& StartErrors() const { return m_errors; }

  private:
    void CreateSubscreen();
    // Keys 5 to 9 of the key legend: the menus (the exports only with
    // `exports`) and the way back to the main screen; none while measuring.
    void FillMenuKeysOld(bool exports);
    // Whether the spectra hold a measurement to export.
    bool HasMeasuredSpectra() const;
    // The spectrum buffers, as the export takes them.
    std::vector<k7700::DataBuffer*> ExportedBuffers() const;

    k7700::BumpTestSettings m_settings;
    std::vector<std::unique_ptr<k7700::DataBuffer>> m_buffers;
    std::unique_ptr<CGraphWnd> m_graphWnd;
    std::unique_ptr<BumpTestSubscreen> m_subscreen;
    std::vector<CString> m_errors;
};
