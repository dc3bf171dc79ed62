#pragma once
// The bump test inside a measuring page. The user first makes a few test
// hits while the instrument measures a free-running peak on every channel
// (trigger setting: a values panel shows the largest peak); the largest peak
// and its channel then fix an amplitude trigger, and the page measures one
// triggered spectrum per hit until its averages are complete (hit phase: a
// text line counts the missing hits down). The page calls the hooks of
// Subscreen at fixed points of its own measurement cycle.

#include "core/base/units.h"
#include "core/base/valuebardata.h"
#include "model/project/measpoint.h"
#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CGraphDisplay;
class CGraphValues;
class ScreenModul;
namespace k7700
{
class DataBuffer;
class IBuffersProvider;
} // namespace k7700

// What a measuring page asks of the procedure it embeds.
class Subscreen
{
  public:
    virtual ~Subscreen() = default;
    // False: the page builds its own graph window at once.
    virtual bool ShowsPanel() = 0;
    // The area left for the page's graph window.
    virtual RECT GetGraphArea() = 0;
    virtual CString GetTitle() = 0;
    virtual CString GetStatusText() = 0;
    virtual void FillKeys() = 0;
    virtual void FillKeysOld() = 0;
    // Escape while the page does not measure; true when it was consumed.
    virtual bool OnKeyEscape() = 0;
    virtual void RefreshAll() = 0;
    virtual void RefreshData() = 0;
    virtual void RebuildGraph() = 0;
    // True: a start measures the sub-screen's buffers and a stop calls
    // Finish.
    virtual bool IsActive() = 0;
    virtual bool OwnsKeys() = 0;
    virtual std::vector<k7700::DataBuffer*> GetBuffers() = 0;
    // Programs the instrument for the coming start; true: the page's own
    // set-up is skipped.
    virtual bool SetupInstrument() = 0;
    virtual void BeforeStart() = 0;
    virtual void AfterStart() = 0;
    virtual void Finish() = 0;
    virtual void Refresh() = 0;
    // The first step of every tick of the page's measuring timer.
    virtual void OnTick() = 0;
    // True: the page polls every 25 ms instead of every 125 ms.
    virtual bool WantsFastTimer() = 0;
    virtual bool FinishReadingsOnStop() = 0;
    // The top (main window's client coordinates) for the boxes the end of
    // a measurement shows, where they cover nothing the sub-screen shows;
    // 0: the boxes' own place.
    virtual int MessageTop() const { return 0; }
};

class BumpTestSubscreen : public Subscreen
{
  public:
    using Callback = std::function<void()>;
    // Mode 2 belongs to the bump-test page; 0 and 1 to the analyser page.
    static constexpr int32_t kPageMode = 2;

    // Builds the trigger-setting buffers for the channels of the provider's
    // buffers, shows the text line and the values panel, then calls
    // `onPanelShown`. The page and the provider must outlive the sub-screen.
    BumpTestSubscreen(ScreenModul* page, k7700::IBuffersProvider* provider,
                      const k7700::BumpTestInRouteSettings& settings, Callback onPanelShown,
                      Callback onStartHits, Callback onPanelClosed, int32_t mode);
    ~BumpTestSubscreen() override;
    BumpTestSubscreen(const BumpTestSubscreen&) = delete;
    BumpTestSubscreen& operator=(const BumpTestSubscreen&) = delete;

    void SetInRouteSettings(const k7700::BumpTestInRouteSettings& settings) { m_inRouteSettings = settings; }
    // Back to trigger setting with the shown value cleared.
    void Restart();

    bool ShowsPanel() override { return m_values != nullptr; }
    RECT GetGraphArea() override;
    CString GetTitle() override;
    CString GetStatusText() override;
    void FillKeys() override;
    void FillKeysOld() override;
    bool OnKeyEscape() override;
    void RefreshAll() override;
    void RefreshData() override;
    void RebuildGraph() override;
    bool IsActive() override { return m_values != nullptr; }
    bool OwnsKeys() override { return m_values != nullptr; }
    std::vector<k7700::DataBuffer*> GetBuffers() override;
    bool SetupInstrument() override;
    void BeforeStart() override;
    void AfterStart() override;
    void Finish() override;
    void Refresh() override { OnTick(); }
    void OnTick() override;
    bool WantsFastTimer() override { return m_values != nullptr; }
    bool FinishReadingsOnStop() override { return false; }
    // Below the meters while trigger setting shows them (above them when
    // there is no room below): a box of the end ("End of Record") does not
    // lie over their scales.
    int MessageTop() const override;

    // ---- for the page's tests
    const ValueBarData& Shown() const { return m_shown; }
    double MaxPeak() const
    {
        std::lock_guard lock(m_peakLock);
        return m_maxPeak;
    }
    uint8_t MaxPeakChannel() const
    {
        std::lock_guard lock(m_peakLock);
        return m_maxPeakChannel;
    }
    const std::vector<std::unique_ptr<k7700::DataBuffer>>& TriggerBuffers() const { return m_buffers; }
    CGraphDisplay* TextLine() const { return m_textLine.get(); }
    CGraphValues* ValuesPanel() const { return m_values.get(); }
    // The peak capture of the trigger-setting buffers: what the record
    // listener runs for every stored record.
    void OnPeakRecord(const k7700::DataBuffer* buffer);

  private:
    void BuildTriggerBuffers();
    // The peak measurement of `channel` in `unit`, its records reaching
    // OnPeakRecord.
    std::unique_ptr<k7700::DataBuffer> MakeTriggerBuffer(int32_t index, uint8_t channel,
                                                         const k7700::Unit& unit);
    // The text line in the trigger-setting look (true) or the hit-phase
    // look, and the values panel when `withPanel`.
    void CreateTextLine(bool triggerLook);
    void CreateValuesPanel();
    void DeleteValuesPanel();
    // The usable peak: a reading without status and a value above 0.
    bool HasUsablePeak() const { return m_shown.status == 0 && m_shown.value > 0.0; }
    void UpdateText();
    RECT PageGraphArea() const;
    bool PageMeasuring() const;

    ScreenModul* m_page;
    k7700::IBuffersProvider* m_provider;
    k7700::BumpTestInRouteSettings m_inRouteSettings;
    Callback m_onPanelShown, m_onStartHits, m_onPanelClosed;
    int32_t m_mode;
    std::unique_ptr<CGraphDisplay> m_textLine;
    std::unique_ptr<CGraphValues> m_values;
    ValueBarData m_shown;
    std::vector<std::unique_ptr<k7700::DataBuffer>> m_buffers;
    // The highest peak of trigger setting and its channel: written by the
    // engine's processing thread while trigger setting measures, read by the
    // page (and its tests) at any time. m_peakLock guards both.
    mutable std::mutex m_peakLock;
    double m_maxPeak = 0.0;
    uint8_t m_maxPeakChannel = 0;
};
