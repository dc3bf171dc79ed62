/*
 * Turns shaft speed and bearing data into five defect frequencies. OnCreate lays out the rows and
 * ties each input to a callback. Typed geometry rebuilds bearing_ in OnGeometryChanged, while the
 * designation entry fills it through PickBearing and shows it through OnBearingPicked; both ways
 * end in UpdateResults, which multiplies the bearing's factors by the speed. bearing_ is the
 * shared state, and its outer_rotates has to follow the race selector.
 */
#include "modules/calculator/gui/bearingslayer.h"

#include "core/base/unitconv.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/dialogs/dlgfind.h"

#include <cmath>

namespace
{

using k7700::Unit;

} // namespace

BearingsLayer::BearingsLayer() = default;

BearingsLayer::~BearingsLayer()
{
    // The window has to go here, while the child controls, which are members, still exist; they
    // are destroyed after this body.
    if (m_hWnd)
        DestroyWindow();
}

int BearingsLayer::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // A window created again starts from a default bearing, not from the last one used.
    bearing_ = k7700::Bearing();
    // Three columns for label, value and unit, and 13 rows: title 0, speed 1, race 2, geometry 3
    // to 6, designation 7, results 8 to 12. A new row means a new count here and shifted indexes
    // below.
    PercentGrid grid({0, 50, 80, 100}, EvenBoundariesBetween(13, 0, kLayerRowsBottom));
    const smart::Style label = calclook::FieldStyle(calclook::kBackground, calclook::kLabel, DT_LEFT);
    const smart::Style centred = calclook::FieldStyle(calclook::kBackground, calclook::kLabel, DT_CENTER);
    const smart::Style field = calclook::FieldStyle(calclook::kField, calclook::kText, DT_CENTER);
    const smart::Style output = calclook::FieldStyle(calclook::kOutput, calclook::kText, DT_CENTER);
    const smart::Style unitStyle = calclook::FieldStyle(calclook::kUnit, calclook::kLabel, DT_CENTER);
    // The entry is a generic parameter because the ball count is an int row and the others are
    // double rows. The lambda also sets entry.name, which the limit checks further down read, so
    // the rows must be set up before those checks.
    auto row = [&](auto& entry, smart::Display& labelDisplay, const CString& name, int r, const Unit& unit,
                   const smart::Style& valueStyle) {
        entry.name = name;
        AddDisplay(labelDisplay, label, name, grid.Span(0, r, 1, r + 1), false);
        AddDisplay(entry.number, valueStyle, CString(), grid.Span(1, r, 2, r + 1), true);
        AddDisplay(entry.unit, unitStyle, CString(), grid.Span(2, r, 3, r + 1), false);
        entry.unit.showChevron = false;
        entry.SetUnit(unit);
    };

    AddDisplay(title_, centred, lang::Calculator::BearingsCalculator(), grid.Span(0, 0, 3, 1), true);
    row(speed_, speedLabel_, lang::Common::Speed(), 1, SpeedUnit(), field);
    // Zero itself is refused. UpdateResults runs this same check again before it calculates.
    speed_.number.Checkers().Add(std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString()));
    speedEdit_ = std::make_unique<ValueRowEdit<double>>(speed_, [this] { UpdateResults(); });
    // SetEntry gets a bare pointer; the member speedEdit_ owns the object and keeps it alive. The
    // other rows follow the same pattern.
    speed_.number.SetEntry(speedEdit_.get());

    AddDisplay(raceLabel_, label, lang::BearingSettingsDlg::BearingRotationRace(), grid.Span(0, 2, 1, 3),
               false);
    AddDisplay(race_, calclook::FieldStyle(calclook::kUnit, calclook::kLabel, DT_CENTER), L"???",
               grid.Span(1, 2, 3, 3), false);
    // 0 is the inner race turning, 1 the outer. The value is copied unchanged into
    // bearing_.outer_rotates, so these codes must agree with that field.
    race_.SetChoices({0, 1});
    race_.SetValueText([](const unsigned char& v) {
        return CString(v == 0 ? lang::BearingSettingsDlg::RotationRaceIn()
                              : lang::BearingSettingsDlg::RotationRaceOut());
    });
    race_.SetPrompt(lang::BearingSettingsDlg::BearingRotationRace());
    raceChanged_ = std::make_unique<KeyAction>([this] { OnRaceChanged(); }, false);
    race_.SetListener(raceChanged_.get());

    // The diameters carry no unit: the usual bearing formulas use just the ratio Bd / Pd, so 10
    // and 50 mean the same in millimetres as in inches, as long as both are typed in one unit.
    const Unit noUnit;
    row(balls_, ballsLabel_, lang::BearingsCalculator::NmbBalls() + L" (Nb)", 3, noUnit, field);
    row(ballDiameter_, ballDiameterLabel_, lang::BearingsCalculator::BallDiam() + L" (Bd)", 4, noUnit, field);
    row(pitchDiameter_, pitchDiameterLabel_, lang::BearingsCalculator::PitchDiam() + L" (Pd)", 5, noUnit,
        field);
    row(contactAngle_, contactAngleLabel_, lang::BearingsCalculator::ContactAngle() + L" (\u03C6)", 6,
        Unit(k7700::UNIT_DEGREE, k7700::kNoPrefix), field);
    balls_.number.Checkers().Add(std::make_unique<ValueCheckerLowLimitExcl<int>>(0, CString()));
    ballDiameter_.number.Checkers().Add(std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString()));
    // The two diameters bound each other: the ball diameter must stay below the pitch diameter,
    // and the pitch diameter above the ball diameter. With a pitch diameter of 50, a ball diameter
    // of 50 is already refused.
    ballDiameter_.number.Checkers().Add(std::make_unique<smart::ValueEntryComparator<double>>(
        &pitchDiameter_, &ballDiameter_,
        std::make_unique<ValueCheckerHighLimitExcl<double>>(0.0, CString(pitchDiameter_.name))));
    pitchDiameter_.number.Checkers().Add(std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString()));
    pitchDiameter_.number.Checkers().Add(std::make_unique<smart::ValueEntryComparator<double>>(
        &ballDiameter_, &pitchDiameter_,
        std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString(ballDiameter_.name))));
    // With true, typing one geometry value leads the user on through the values still missing.
    ballsEdit_ = std::make_unique<ValueRowEdit<int>>(balls_, [this] { OnGeometryChanged(true); });
    balls_.number.SetEntry(ballsEdit_.get());
    ballDiameterEdit_ =
        std::make_unique<ValueRowEdit<double>>(ballDiameter_, [this] { OnGeometryChanged(true); });
    ballDiameter_.number.SetEntry(ballDiameterEdit_.get());
    pitchDiameterEdit_ =
        std::make_unique<ValueRowEdit<double>>(pitchDiameter_, [this] { OnGeometryChanged(true); });
    pitchDiameter_.number.SetEntry(pitchDiameterEdit_.get());
    contactAngleEdit_ =
        std::make_unique<ValueRowEdit<double>>(contactAngle_, [this] { OnGeometryChanged(true); });
    contactAngle_.number.SetEntry(contactAngleEdit_.get());

    // The names must stand in the order of the Result enum, because the loop pairs names[r] with
    // results_[r].
    const CString names[ResultCount] = {lang::BearingSettingsDlg::BPFO(), lang::BearingSettingsDlg::BPFI(),
                                        lang::BearingSettingsDlg::BSF(), lang::BearingSettingsDlg::BSF2(),
                                        lang::BearingSettingsDlg::FTF()};
    for (int r = 0; r < ResultCount; ++r) {
        smart::ValueEntry<double>& result = results_[static_cast<size_t>(r)];
        row(result, resultLabels_[static_cast<size_t>(r)], names[r], 8 + r, FrequencyUnit(), output);
        result.number.LinkDisplay(false);
    }

    AddDisplay(designationLabel_, label, lang::BearingsCalculator::Designation(), grid.Span(0, 7, 1, 8),
               false);
    AddDisplay(designation_, calclook::FieldStyle(calclook::kUnit, calclook::kLabel, DT_CENTER), CString(),
               grid.Span(1, 7, 3, 8), false);
    designation_.SetHandler(&pick_);
    designation_.SetListener(&picked_);
    AddPicture(pictureBox_, picture_, L"bearing.png", L"calc_bearing.svg",
               PercentRect{0, kLayerPictureTop, 100, 100});
    return 0;
}

template <typename T>
bool BearingsLayer::ReadOrEdit(smart::ValueEntry<T>& row, ValueRowEdit<T>& edit, bool ask, T& out)
{
    // The dialog is opened at most once per call. If the row is still empty afterwards, the method
    // gives up and leaves out as it was.
    if (!row.number.HasValue() && ask)
        edit.Ask();
    if (!row.number.HasValue())
        return false;
    out = row.number.Value();
    return true;
}

void BearingsLayer::OnGeometryChanged(bool ask)
{
    // Typed geometry no longer belongs to the database bearing, so its designation is taken off
    // the display.
    designation_.SetCaption(CString(), true);
    // The race is saved around Clear, so a choice made before the geometry is complete is kept.
    const uint8_t outer = bearing_.outer_rotates;
    bearing_.Clear();
    bearing_.outer_rotates = outer;
    if (!race_.HasValue() && ask)
        race_.EditSelf();
    if (!race_.HasValue())
        return;
    int balls = 0;
    double bd = 0, pd = 0, ca = 0;
    // The chain stops at the first row without a value, so a cancelled dialog does not bring up
    // the next one. bearing_ then stays cleared.
    if (!ReadOrEdit(balls_, *ballsEdit_, ask, balls) ||
        !ReadOrEdit(ballDiameter_, *ballDiameterEdit_, ask, bd) ||
        !ReadOrEdit(pitchDiameter_, *pitchDiameterEdit_, ask, pd) ||
        !ReadOrEdit(contactAngle_, *contactAngleEdit_, ask, ca))
        return;
    bearing_.SetEntered(static_cast<double>(balls), bd, pd, ca);
    // The race may have been chosen just now.
    bearing_.outer_rotates = race_.Value();
    UpdateResults();
}

bool BearingsLayer::PickBearing()
{
    DlgFindBear search(bearing_, ProgramBearingDatabase());
    // 1 is IDOK. On another answer bearing_ and the designation stay as they were.
    if (search.DoModal() != 1)
        return false;
    k7700::Bearing chosen = bearing_;
    search.GetResult(chosen);
    bearing_ = chosen;
    designation_.SetCaption(CString(bearing_.data.name.c_str()), true);
    return true;
}

void BearingsLayer::OnBearingPicked()
{
    // Typed or empty bearings have no database values to put into the rows.
    if (bearing_.GetDefinedKind() != k7700::BEARING_DATABASE)
        return;
    const k7700::BearingData& data = bearing_.data;
    const Unit noUnit;
    // The rows are emptied so that they do not show geometry the results are not based on.
    if (data.flags & k7700::BearingData::kUseGivenFactors) {
        // The factors are given: no race and no geometry.
        race_.ClearValue();
        race_.SetCaption(CString(), true);
        balls_.number.ClearValue();
        balls_.number.SetCaption(CString(), true);
        for (smart::ValueEntry<double>* row : {&ballDiameter_, &pitchDiameter_, &contactAngle_}) {
            row->number.ClearValue();
            row->number.SetCaption(CString(), true);
        }
        UpdateResults();
        return;
    }
    // The count is stored as a floating-point number, while the row holds an int: 8.9 shows as 8.
    // bearing_ itself is not rounded.
    balls_.ShowValue(std::trunc(data.balls), noUnit);
    ballDiameter_.ShowValue(data.ball_diameter, noUnit);
    pitchDiameter_.ShowValue(data.pitch_diameter, noUnit);
    contactAngle_.ShowValue(data.contact_angle, noUnit);
    // The user says which race turns.
    race_.EditSelf();
    // If the user makes no choice, the bearing keeps the race it came with.
    if (race_.HasValue())
        bearing_.outer_rotates = race_.Value();
    UpdateResults();
}

void BearingsLayer::OnRaceChanged()
{
    // Without a complete geometry this just records the choice: UpdateResults returns for a
    // bearing of kind BEARING_NONE.
    bearing_.outer_rotates = race_.Value();
    UpdateResults();
}

void BearingsLayer::UpdateResults()
{
    if (bearing_.GetDefinedKind() == k7700::BEARING_NONE)
        return;
    // With bit 0 of the flags clear, the result depends on which race turns, so nothing is
    // calculated until one is chosen.
    if (!(bearing_.data.flags & 1) && !race_.HasValue())
        return;
    try {
        double s = 0;
        if (!speed_.GetValue(s))
            return;
        // The return value is not used; a refused speed leaves through an exception to the catch
        // below.
        speed_.number.Checkers().Check(s);
        // The unit of the BPFO row serves for all five results. Factors count events per shaft
        // turn, so the speed is converted first: 1500 per minute is 25 Hz, and a factor of 3.5
        // gives 87.5 Hz.
        const Unit from = speed_.GetUnit(), to = results_[Bpfo].GetUnit();
        if (!to.IsNone())
            s = k7700::convert_value(s, &from, &to);
        // The order is that of the Result enum. The fourth value is twice the ball spin frequency,
        // because a defect on a ball meets both races in one turn of the ball.
        const double values[ResultCount] = {bearing_.GetBpfo() * s, bearing_.GetBpfi() * s,
                                            bearing_.GetBsf() * s, 2 * bearing_.GetBsf() * s,
                                            bearing_.GetFtf() * s};
        for (int r = 0; r < ResultCount; ++r)
            results_[static_cast<size_t>(r)].ShowValue(values[r], to);
    } catch (...) {
        // A speed that does not convert leaves the results as they were.
    }
}
