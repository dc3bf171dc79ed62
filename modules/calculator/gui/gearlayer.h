#pragma once
// The gearbox calculator: up to four stages in series; each stage's
// gear-mesh frequency and output speed from its input speed and the tooth
// counts of its two gears. A stage's output speed drives the next stage.

#include "modules/calculator/gui/calculatordialog.h"
#include "modules/calculator/gui/valuerows.h"

#include <array>

class GearLayer : public CalculatorLayer
{
  public:
    smart::ImageBox& Picture() { return pictureBox_; }
    static constexpr int kStages = 4;

    struct Stage {
        smart::Display label, slash;
        smart::ValueEntry<int> first, second;
        smart::ValueEntry<double> mesh, output;
    };

    GearLayer();
    ~GearLayer() override;

    smart::ValueEntry<double>& SpeedRow() { return speed_; }
    Stage& StageRows(int i) { return stages_[static_cast<size_t>(i)]; }
    std::array<smart::Display, 3>& Headers() { return headers_; }

    // Recomputes stage `stage` (0 to 3); the ask flags open the number
    // dialog once for an empty tooth count.
    void UpdateStage(int stage, bool askFirst, bool askSecond);
    // That stage, then every later one asking for nothing.
    void UpdateFrom(int stage, bool askFirst, bool askSecond);

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;

  private:
    smart::Display title_, speedLabel_;
    std::array<smart::Display, 3> headers_;
    smart::ValueEntry<double> speed_;
    std::array<Stage, kStages> stages_;
    std::array<double, kStages> stageSpeed_{};
    std::unique_ptr<ValueRowEdit<double>> speedEdit_;
    std::vector<std::unique_ptr<ValueRowEdit<int>>> teethEdits_;
    std::unique_ptr<Ftion> speedUnitChanged_;
    std::unique_ptr<Gdiplus::Bitmap> picture_;
    smart::ImageBox pictureBox_;
};
