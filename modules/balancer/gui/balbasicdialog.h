#pragma once
// The basic settings of a balancing project: planes, rotor arrangement,
// look and rotation, the channel of each measuring point, how correction
// weights are applied, whether trial weights come off after their run, the
// weight positions and the measurement (mode, averaging, resolution,
// sampling). It edits copies; the page applies them after Save.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/project/balancerrecords.h"
#include "ui/dialogs/modalparamdlg.h"

class RotorPicture;

class BalBasicDialog : public ModalParamDlg
{
  public:
    static constexpr int kRowPlanes = 117, kRowPointA = 119, kRowPointB = 120, kRowImage = 121,
                         kRowRotation = 122, kRowLook = 123, kRowRemoveTrial = 124, kRowCorrection = 126,
                         kRowBlocks = 127, kRowSampling = 128, kRowMeasMode = 129, kRowComponents1 = 135,
                         kRowComponents2 = 136, kRowAverages = 137, kRowResolution = 144;

    // The record and the project's plane-to-point entries (the first two
    // are edited).
    void Init(const k7700::BalancerRecord& record, const std::vector<k7700::BalancerPlaneEntry>& points);

    int32_t planes = 1;
    k7700::BalancerRecord record;
    k7700::BalancerPlaneEntry points[2];
    uint8_t removeTrial[2] = {1, 1};
    // The AC channels of the instrument the point rows offer.
    int channelCount = 8;

    BalBasicDialog();
    ~BalBasicDialog() override;

    // The picture of the rotor arrangement, beside the dialog over the
    // page; null before the rows were first built.
    const RotorPicture* Picture() const { return picture_.get(); }

  protected:
    void BuildRows() override;
    void OnSubmenuClosed() override;
    // While the list of Image, Look or Rotation is open, the picture shows
    // the highlighted choice.
    void OnChoiceChanged() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
    CString GetCurNumberText() override;

  private:
    // Shows the arrangement of `shown` at the bottom-right of the page.
    void RefreshPicture(const k7700::BalancerRecord& shown);

    std::unique_ptr<RotorPicture> picture_;
};
