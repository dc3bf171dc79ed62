#pragma once
// The settings dialog of an advanced balancer project: planes, points,
// measuring mode, averages, resolution, the channel of every point, the
// trial-weight handling of every plane and the sampling. It edits a copy;
// the window applies the copy after Save. Raising the planes above the
// points raises the points, lowering the points below the planes lowers
// the planes, so a project never has fewer points than planes.

#include "modules/advbalancer/advproject.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>

class AdvBalancerDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowResolution = 32;
    static constexpr int kRowPlanes = 117;
    static constexpr int kRowPoints = 118;
    static constexpr int kRowSampling = 128;
    static constexpr int kRowMeasMode = 129;
    static constexpr int kRowAverages = 137;
    static constexpr int kRowChannel = 1000; // + point
    static constexpr int kRowRemove = 2000;  // + plane

    explicit AdvBalancerDlg(const k7700::AdvBalancerSettings& settings);
    const k7700::AdvBalancerSettings& GetSettings() const { return settings_; }

    // Keeps points >= planes after a choice of row `id`.
    void SyncCounts(int id);

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override;

  private:
    k7700::AdvBalancerSettings settings_;
};
