#pragma once
// The settings dialog of a waveform-animation project: the time-signal
// settings dialog with, in front, the structure model among the model files
// of the instrument (".model" files of the data folder's "models", which the
// start-up import from the data volume fills) and one channel row per
// direction of the chosen model, and after the time-signal rows the
// vibration scale and the playback speed. While it is open a 200 x 200
// preview of the chosen model stands at the lower right of the page. It
// edits copies; the caller reads them back after Save.

#include <map>
#include <memory>
#include <vector>

#include "model/project/measdef.h"
#include "modules/owx/owxmodel.h"
#include "modules/wavanimation/animation.h"
#include "ui/dialogs/graphdialog.h"

namespace owx
{
class AnimationWnd;
}

class WavAnimationDialog : public CGraphDialog
{
  public:
    static constexpr int kRowVibrationScale = 200;
    static constexpr int kRowPlaybackSpeed = 201;
    static constexpr int kRowModel = 202;
    static constexpr int kRowFirstChannel = 203;
    static constexpr uint8_t kNoChannel = 255;

    WavAnimationDialog();
    ~WavAnimationDialog() override;

    void Init(const k7700::MeasDefinition& definition, const CString& name, const owx::Model& model,
              const AnimationParameters& parameters, bool hasData);

    const owx::Model& GetChosenModel() const { return preview.GetModel(); }
    CString GetChosenName() const;
    const std::map<int, uint8_t>& GetChannelMap() const { return channelMap; }
    AnimationParameters GetParameters() const { return {vibrationScale, playbackSpeed}; }
    // The lower right 200 x 200 of the main window's client area.
    static RECT PreviewRect();
    owx::AnimationWnd* Preview() const { return previewView.get(); }

    // The time-signal settings as kept after Save.
    k7700::MeasDefinition GetDefinition() const;
    bool hasData = false;

    CString name;
    owx::Model model;
    std::vector<CString> modelNames;
    bool currentNotListed = true;
    int32_t chosenIndex = -1;
    int previewedIndex = -1;
    WavAnimation preview;
    std::unique_ptr<owx::AnimationWnd> previewView;
    std::map<int, uint8_t> channelMap;
    std::map<CString, owx::Model> modelCache;
    double vibrationScale = 50.0, playbackSpeed = 10.0;

    // The model of a list entry (or of the caller's name for an index
    // outside the list), read once; a file that cannot be read is shown and
    // gives an empty model.
    const owx::Model& GetModel(int index);
    void SelectModel(int index);
    // Direction i of the chosen model records channel i, or none when the
    // instrument has fewer channels.
    void ApplyModelChoice();

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    void ApplyChoice() override;
    bool SetTextValue(const CString& text, int id) override;
    bool IsTextRow(int id) override;
    void OnSubmenuClosed() override;
    void OnChoiceChanged() override;

  private:
    // The text of a number row as a number; NaN when it is none.
    static double ParseValue(const CString& text);
    CString EntryName(int index) const;
    // The model and channel rows, which this dialog edits itself.
    bool IsOwnChoiceRow(int id) const;
};
