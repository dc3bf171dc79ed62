#pragma once
// The stethoscope page: plays chosen input channels of the instrument's
// first module on the audio output, in mono (one output) or in stereo (left
// and right), and shows every channel's level as a value bar. The channel
// keys route a channel to the current output; F5 switches between the left
// and the right output in stereo; Left and Right change the volume, Up
// mutes the speakers; F7 edits the playback speed and the stereo switch,
// which apply at once while playing.

#include "graphs/gui/meterwindow.h"
#include "modules/stethoscope/gui/listeningpage.h"

#include <cstdint>
#include <memory>
#include <vector>

class ScreenModulStethoscope : public ListeningPage
{
  public:
    static constexpr UINT kPlayTimerMs = 25;
    // The key panel: the normal keys, or the volume pair and the mute key.
    enum class PanelMode { Normal, Volume };

    ScreenModulStethoscope();
    ~ScreenModulStethoscope() override;

    void Initialize() override;
    void OnOpened() override;
    void Cleanup(int code) override;
    void BuildKeyStrip() override;
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    bool OnKeyMenu1() override;
    bool OnKeyMenu3() override;
    bool OnKeyEscape() override;
    bool OnKeyTab() override;
    bool OnKeyF2() override;
    bool OnKeyF10() override;
    void RefreshAll() override;
    void RebuildGraph() override;
    void StartMeas(bool automatic) override;
    void OnMeasStopped() override;

    void StartPlaying();
    // Routes the 0-based input channel to the current output.
    void SelectInput(int channel);
    void UpdateOutputLabel();
    // One tick of the page's timer: the levels, the status display and the
    // buffering note.
    void Tick();

    const std::vector<uint8_t>& Routing() const { return routing_; }
    uint32_t CurrentOutput() const { return currentOutput_; }
    CGraphValues* LevelDisplay() const { return levels_.get(); }
    PanelMode Mode() const { return mode_; }
    // The instrument's input channels (at most four are offered).
    static int ChannelCount();

  protected:
    void OnTimer(UINT_PTR id) override;

  private:
    void SetRouting(bool stereo);
    void PlaceLevelDisplay();
    void ChooseInput1() { SelectInput(0); }
    void ChooseInput2() { SelectInput(1); }
    void ChooseInput3() { SelectInput(2); }
    void ChooseInput4() { SelectInput(3); }
    void ShowVolumeKeys() { mode_ = PanelMode::Volume; }
    void ShowNormalKeys() { mode_ = PanelMode::Normal; }
    void StopKey() { StopMeas(); }
    CString OutputsKeyText() const;

    ValueBarData values_[MeasEngineStethoscope::kChannels];
    std::vector<uint8_t> routing_;
    uint32_t currentOutput_ = 0;
    std::unique_ptr<CGraphValues> levels_;
    PanelMode mode_ = PanelMode::Normal;
    CString channelTexts_[MeasEngineStethoscope::kChannels];

  public:
    FtionVoid<ScreenModulStethoscope> playKey, stopKey, input1Key, input2Key, input3Key, input4Key,
        volumeModeKey, normalModeKey;
};
