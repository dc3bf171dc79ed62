#pragma once
// The vibration units converter: one amplitude typed in any of fourteen
// acceleration, velocity or displacement units shown in all the others at
// the entered frequency.

#include "modules/calculator/gui/calculatordialog.h"
#include "modules/calculator/gui/valuerows.h"

#include <array>

// Shows the amplitude of `source` in `target`'s unit at the frequency of
// `speed` (integrating or differentiating between quantities); without a
// usable frequency only units of the same quantity convert.
void ConvertAmplitudeRow(smart::ValueEntry<double>& source, smart::ValueEntry<double>& speed,
                         smart::ValueEntry<double>& target);

class VibrationsLayer : public CalculatorLayer
{
  public:
    static constexpr int kAmplitudes = 14;

    VibrationsLayer();
    ~VibrationsLayer() override;

    smart::ValueEntry<double>& SpeedRow(int i) { return speeds_[static_cast<size_t>(i)]; }
    smart::ValueEntry<double>& AmplitudeRow(int i) { return amplitudes_[static_cast<size_t>(i)]; }

    void OnSpeedChanged(int row);
    void OnAmplitudeChanged(int index);

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;

  private:
    smart::Display title_, speedLabel_, orLabel_;
    std::array<smart::Display, 3> columnHeaders_;
    std::array<smart::Display, 2> lineHeaders_;
    std::array<smart::ValueEntry<double>, 2> speeds_;
    std::array<smart::ValueEntry<double>, kAmplitudes> amplitudes_;
    int32_t givenAmplitude_ = -1;
    std::vector<std::unique_ptr<ValueRowEdit<double>>> edits_;
};
