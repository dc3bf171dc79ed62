#pragma once
// The belt drive calculator: an open belt over two sheaves. From one sheave
// speed, both diameters and the belt length or the centre distance it
// computes the other speed, the belt length and the belt frequency.

#include "modules/calculator/gui/calculatordialog.h"
#include "modules/calculator/gui/valuerows.h"

#include <array>

class BeltLayer : public CalculatorLayer
{
  public:
    smart::ImageBox& Picture() { return pictureBox_; }
    enum Row {
        DrivingSpeed,
        DrivenSpeed,
        DrivingDiameter,
        DrivenDiameter,
        BeltLength,
        CentreDistance,
        RowCount
    };

    BeltLayer();
    ~BeltLayer() override;

    smart::ValueEntry<double>& ValueRow(int row) { return rows_[static_cast<size_t>(row)]; }
    smart::ValueEntry<double>& FrequencyRow() { return frequency_; }

    // Sets `unit` on every row of the group whose value is empty.
    void PropagateUnit(const k7700::Unit& unit, const std::vector<int>& group);
    void UpdateResults();

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;

  private:
    // The row's value in `unit` with its checkers run; 0 when it has none
    // or a checker refuses it.
    double Read(int row, const k7700::Unit& unit);
    void ValueChanged(int row);
    void UnitChanged(int row);

    smart::Display title_, frequencyLabel_;
    std::array<smart::Display, 2> orLabels_;
    std::array<smart::Display, RowCount> labels_;
    std::array<smart::ValueEntry<double>, RowCount> rows_;
    smart::ValueEntry<double> frequency_;
    int32_t givenSpeed_ = 0;
    int32_t givenLength_ = 0;
    std::vector<std::unique_ptr<ValueRowEdit<double>>> edits_;
    std::vector<std::unique_ptr<Ftion>> unitCallbacks_;
    std::unique_ptr<Gdiplus::Bitmap> picture_;
    smart::ImageBox pictureBox_;
};
