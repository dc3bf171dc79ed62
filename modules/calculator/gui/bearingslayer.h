#pragma once
// The bearing calculator: the five defect frequencies of a rolling bearing
// from the shaft speed, the rotating race and the bearing's geometry.

#include "model/project/measpoint.h"
#include "modules/calculator/gui/calculatordialog.h"
#include "modules/calculator/gui/valuerows.h"

#include <array>

class BearingsLayer : public CalculatorLayer
{
  public:
    enum Result { Bpfo, Bpfi, Bsf, Bsf2, Ftf, ResultCount };

    BearingsLayer();
    ~BearingsLayer() override;

    smart::ValueEntry<double>& SpeedRow() { return speed_; }
    smart::SelectEntry<unsigned char>& RaceSelector() { return race_; }
    smart::ValueEntry<int>& BallsRow() { return balls_; }
    smart::ValueEntry<double>& BallDiameterRow() { return ballDiameter_; }
    smart::ValueEntry<double>& PitchDiameterRow() { return pitchDiameter_; }
    smart::ValueEntry<double>& ContactAngleRow() { return contactAngle_; }
    smart::ValueEntry<double>& ResultRow(int r) { return results_[static_cast<size_t>(r)]; }
    smart::CustomEntry& DesignationEntry() { return designation_; }
    smart::ImageBox& Picture() { return pictureBox_; }
    const k7700::Bearing& CurrentBearing() const { return bearing_; }

    void UpdateResults();
    // Rebuilds the bearing from the typed geometry; `ask` opens the race
    // choice and the number dialog once for what is missing.
    void OnGeometryChanged(bool ask);
    void OnRaceChanged();
    // The bearing search over the database: true with the chosen bearing
    // taken over and its designation shown.
    bool PickBearing();
    // Shows a database bearing in the rows.
    void OnBearingPicked();

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;

  private:
    template <typename T> bool ReadOrEdit(smart::ValueEntry<T>& row, ValueRowEdit<T>& edit, bool ask, T& out);

    k7700::Bearing bearing_;
    smart::Display title_, speedLabel_, raceLabel_, ballsLabel_, ballDiameterLabel_, pitchDiameterLabel_,
        contactAngleLabel_, designationLabel_;
    std::array<smart::Display, ResultCount> resultLabels_;
    smart::ValueEntry<double> speed_;
    smart::SelectEntry<unsigned char> race_;
    smart::ValueEntry<int> balls_;
    smart::ValueEntry<double> ballDiameter_, pitchDiameter_, contactAngle_;
    std::array<smart::ValueEntry<double>, ResultCount> results_;
    std::unique_ptr<ValueRowEdit<double>> speedEdit_, ballDiameterEdit_, pitchDiameterEdit_,
        contactAngleEdit_;
    std::unique_ptr<ValueRowEdit<int>> ballsEdit_;
    std::unique_ptr<Ftion> raceChanged_;
    smart::CustomEntry designation_;
    FtionBool<BearingsLayer> pick_{this, &BearingsLayer::PickBearing};
    FtionVoid<BearingsLayer> picked_{this, &BearingsLayer::OnBearingPicked};
    std::unique_ptr<Gdiplus::Bitmap> picture_;
    smart::ImageBox pictureBox_;
};
