/*
 * Works out a two-sheave belt drive: the missing speed, the belt length from the centre distance,
 * and the belt frequency. Edits arrive in ValueChanged, which records in givenSpeed_ and
 * givenLength_ which row of each "or" pair was typed last; unit changes arrive in UnitChanged.
 * Both end in UpdateResults, which reads its inputs through Read, where 0 stands for "no usable
 * value", and overwrites or clears the rows that are derived.
 */
#include "modules/calculator/gui/beltlayer.h"

#include "core/base/unitconv.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"

#include <cmath>
#include <numbers>

namespace
{

using k7700::Unit;

// Rows that share a kind of unit; UnitChanged passes a new unit on within one of these groups.
const std::vector<int> kSpeedRows = {BeltLayer::DrivingSpeed, BeltLayer::DrivenSpeed};
const std::vector<int> kLengthRows = {BeltLayer::DrivingDiameter, BeltLayer::DrivenDiameter,
                                      BeltLayer::BeltLength, BeltLayer::CentreDistance};

CString Quoted(const CString& a, const wchar_t* op, const CString& b)
{
    // Names a limit made of two rows, for example "Belt length - Driven diameter" with the quotes
    // included.
    return CString(L"\"") + a + op + b + L"\"";
}

} // namespace

BeltLayer::BeltLayer() = default;

BeltLayer::~BeltLayer()
{
    // The child controls are members and still exist here; after this body they are destroyed, so
    // the window must go first.
    if (m_hWnd)
        DestroyWindow();
}

int BeltLayer::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Ten rows: the title in 0, the inputs and "or" labels in 1 to 8, the belt frequency in 9.
    PercentGrid grid({0, 50, 80, 100}, EvenBoundariesBetween(10, 0, kLayerRowsBottom));
    const smart::Style label = calclook::FieldStyle(calclook::kBackground, calclook::kLabel, DT_LEFT);
    const smart::Style centred = calclook::FieldStyle(calclook::kBackground, calclook::kLabel, DT_CENTER);
    const smart::Style field = calclook::FieldStyle(calclook::kField, calclook::kText, DT_CENTER);
    const smart::Style unitStyle = calclook::FieldStyle(calclook::kUnit, calclook::kLabel, DT_CENTER);
    AddDisplay(title_, centred, lang::Calculator::BeltFrequencyCalculator(), grid.Span(0, 0, 3, 1), true);

    const CString names[RowCount] = {
        lang::BeltFreqCalculator::DrivingSheaveSpeed(),
        lang::BeltFreqCalculator::DrivenSheaveSpeed(),
        lang::BeltFreqCalculator::DrivingSheaveDiameter(),
        lang::BeltFreqCalculator::DrivenSheaveDiameter(),
        lang::BeltFreqCalculator::BeltLength(),
        lang::BeltFreqCalculator::SheaveCentersDistance(),
    };
    // Grid rows: the "or" labels sit as their own rows between the pairs.
    const int gridRows[RowCount] = {1, 3, 4, 5, 6, 8};
    // This is the starting unit of the belt length and the centre distance too, not just of the
    // diameters.
    const Unit diameterUnit = CurrentFormatSettings().unitsType == 1 ? Unit(k7700::UNIT_IN, k7700::kNoPrefix)
                                                                     : Unit(k7700::UNIT_M, 5);
    const std::vector<Unit> lengthUnits = {
        Unit(k7700::UNIT_M, 5), Unit(k7700::UNIT_M, 10), Unit(k7700::UNIT_M, k7700::kNoPrefix),
        Unit(k7700::UNIT_IN, k7700::kNoPrefix), Unit(k7700::UNIT_FOOT, k7700::kNoPrefix)};
    for (int r = 0; r < RowCount; ++r) {
        smart::ValueEntry<double>& row = rows_[static_cast<size_t>(r)];
        const int g = gridRows[r];
        row.name = names[r];
        AddDisplay(labels_[static_cast<size_t>(r)], label, names[r], grid.Span(0, g, 1, g + 1), false);
        AddDisplay(row.number, field, CString(), grid.Span(1, g, 2, g + 1), true);
        AddDisplay(row.unit, unitStyle, CString(), grid.Span(2, g, 3, g + 1), false);
        row.unit.showChevron = false;
        // Relies on the two speeds standing first in the row enum; UnitChanged makes the same
        // test.
        const bool speed = r <= DrivenSpeed;
        row.SetUnit(speed ? SpeedUnit() : diameterUnit);
        if (!speed)
            row.unit.SetChoices(lengthUnits);
        row.number.Checkers().Add(std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString()));
        // r is captured by value because the callback runs long after the loop. The vector holds
        // pointers, so the address given to SetEntry stays valid when the vector grows.
        edits_.push_back(std::make_unique<ValueRowEdit<double>>(row, [this, r] { ValueChanged(r); }));
        row.number.SetEntry(edits_.back().get());
        unitCallbacks_.push_back(std::make_unique<KeyAction>([this, r] { UnitChanged(r); }, false));
        row.unit.SetListener(unitCallbacks_.back().get());
    }
    AddDisplay(orLabels_[0], centred, lang::Common::or_(), grid.Span(0, 2, 3, 3), false);
    AddDisplay(orLabels_[1], centred, lang::Common::or_(), grid.Span(0, 7, 3, 8), false);

    // Limits read from the other length rows, in the checked row's unit.
    auto& rows = rows_;
    // Each diameter must stay below the centre distance, and below the belt length, less the other
    // diameter. With a centre distance of 500 and a driven diameter of 200, the driving diameter
    // must be under 300. The messages use the row names, so this comes after the loop that sets
    // them.
    for (int d : {DrivingDiameter, DrivenDiameter}) {
        const int other = d == DrivingDiameter ? DrivenDiameter : DrivingDiameter;
        auto& checkers = rows[static_cast<size_t>(d)].number.Checkers();
        for (int limitRow : {CentreDistance, BeltLength}) {
            checkers.Add(std::make_unique<smart::ValueEntryComparatorSub<double>>(
                &rows[static_cast<size_t>(limitRow)], &rows[static_cast<size_t>(other)],
                &rows[static_cast<size_t>(d)],
                std::make_unique<ValueCheckerHighLimitExcl<double>>(
                    0.0, Quoted(rows[static_cast<size_t>(limitRow)].name, L" - ",
                                rows[static_cast<size_t>(other)].name))));
        }
    }
    // The same rule seen from the other side: with diameters of 200 and 250, the belt length and
    // the centre distance must each be above 450.
    for (int r : {BeltLength, CentreDistance})
        rows[static_cast<size_t>(r)].number.Checkers().Add(
            std::make_unique<smart::ValueEntryComparatorAdd<double>>(
                &rows[DrivingDiameter], &rows[DrivenDiameter], &rows[static_cast<size_t>(r)],
                std::make_unique<ValueCheckerLowLimitExcl<double>>(
                    0.0, Quoted(rows[DrivingDiameter].name, L" + ", rows[DrivenDiameter].name))));

    frequency_.name = lang::BeltFreqCalculator::BeltFreq();
    AddDisplay(frequencyLabel_, label, frequency_.name, grid.Span(0, 9, 1, 10), false);
    AddDisplay(frequency_.number, calclook::FieldStyle(calclook::kOutput, calclook::kText, DT_CENTER),
               CString(), grid.Span(1, 9, 2, 10), true);
    AddDisplay(frequency_.unit, unitStyle, CString(), grid.Span(2, 9, 3, 10), false);
    frequency_.unit.showChevron = false;
    // This row gets no edit object and no checkers; it is filled by UpdateResults.
    frequency_.SetUnit(FrequencyUnit());
    frequency_.number.LinkDisplay(false);
    AddPicture(pictureBox_, picture_, L"belt.png", L"calc_belt.svg",
               PercentRect{0, kLayerPictureTop, 100, 100});
    return 0;
}

void BeltLayer::ValueChanged(int row)
{
    // The row typed last becomes the given one and its partner is the one derived. An edited
    // diameter changes neither choice and just leads to a new calculation.
    if (row == DrivingSpeed || row == DrivenSpeed)
        givenSpeed_ = row == DrivenSpeed ? 1 : 0;
    if (row == BeltLength || row == CentreDistance)
        givenLength_ = row == CentreDistance ? 1 : 0;
    UpdateResults();
}

void BeltLayer::UnitChanged(int row)
{
    const bool speed = row <= DrivenSpeed;
    PropagateUnit(rows_[static_cast<size_t>(row)].GetUnit(), speed ? kSpeedRows : kLengthRows);
    UpdateResults();
}

void BeltLayer::PropagateUnit(const Unit& unit, const std::vector<int>& group)
{
    for (int r : group) {
        smart::ValueEntry<double>& row = rows_[static_cast<size_t>(r)];
        // A row that shows a number keeps its unit, so the number keeps its meaning. Mixed units
        // do no harm, because Read converts each value to the unit asked for.
        if (row.number.Caption().IsEmpty())
            row.SetUnit(unit);
    }
}

// An empty row, a value refused by its checkers and a failed conversion all give 0. That cannot be
// mistaken for an input, since the checkers demand values above 0.
double BeltLayer::Read(int row, const Unit& unit)
{
    smart::ValueEntry<double>& r = rows_[static_cast<size_t>(row)];
    double value = 0;
    if (!r.GetValue(value))
        return 0;
    try {
        r.number.Checkers().Check(value);
        const Unit own = r.GetUnit();
        return k7700::convert_value(value, &own, &unit);
    } catch (...) {
        return 0;
    }
}

void BeltLayer::UpdateResults()
{
    // From here on a belongs to the sheave whose speed was typed and b to the other, so one set of
    // formulas serves both directions.
    const int given = givenSpeed_ == 1 ? DrivenSpeed : DrivingSpeed;
    const int other = given == DrivingSpeed ? DrivenSpeed : DrivingSpeed;
    const int givenDiameter = given == DrivingSpeed ? DrivingDiameter : DrivenDiameter;
    const int otherDiameter = givenDiameter == DrivingDiameter ? DrivenDiameter : DrivingDiameter;
    // Derived rows are emptied first, so a return further down does not leave results of earlier
    // inputs standing.
    ClearRow(frequency_);
    ClearRow(rows_[static_cast<size_t>(other)]);
    // The lengths are all read in one unit. It cancels out in a / b and in a / length, so which
    // one is used does not matter there.
    const Unit lengthUnit = rows_[static_cast<size_t>(givenDiameter)].GetUnit();
    const double a = Read(givenDiameter, lengthUnit);
    const double b = Read(otherDiameter, lengthUnit);
    double length = 0;
    if (givenLength_ == 1) {
        if (a > 0 && b > 0) {
            const double c = Read(CentreDistance, lengthUnit);
            const double dMax = std::max(a, b), dMin = std::min(a, b);
            // x is the sine of the angle between a straight belt run and the line of centres.
            // Without a usable centre distance, 2.0 avoids the division by zero and fails the test
            // below.
            const double x = c > 0 ? (dMax - dMin) / (2 * c) : 2.0;
            if (std::fabs(x) <= 1) {
                const double phi = std::asin(x);
                // Two straight runs plus the arcs: the larger sheave is wrapped by pi + 2 phi, the
                // smaller by pi - 2 phi. Diameters 300 and 100 at a distance of 500 give x = 0.2,
                // phi = 0.2014 and a length of about 979.8 + 471.2 + 157.1 + 40.3 = 1648.4.
                length = 2 * c * std::cos(phi) + std::numbers::pi * dMax / 2 + std::numbers::pi * dMin / 2 +
                         phi * dMax - phi * dMin;
                rows_[BeltLength].ShowValue(length, lengthUnit);
            } else {
                // No open belt fits these values, so the length goes. The centre distance is
                // cleared as well if it was readable; otherwise its row is left as it is.
                ClearRow(rows_[BeltLength]);
                if (c > 0)
                    ClearRow(rows_[CentreDistance]);
                length = 0;
            }
        } else {
            // The length in this row is derived in this mode and cannot stand without both
            // diameters.
            ClearRow(rows_[BeltLength]);
        }
    } else {
        // Here the belt length is the input. The centre distance is not calculated from it but
        // cleared, as an older number there need not fit the typed length.
        length = Read(BeltLength, lengthUnit);
        if (length > 0)
            ClearRow(rows_[CentreDistance]);
    }
    const Unit speedUnit = rows_[static_cast<size_t>(given)].GetUnit();
    const double n = Read(given, speedUnit);
    // Written as a negation so that NaN returns too. A belt length calculated above stays shown,
    // as it does not depend on the speed.
    if (!(n > 0))
        return;
    // Both sheaves move the belt at the same rim speed, so the speeds are inverse to the
    // diameters: 1500 on a sheave of 100 drives one of 300 at 500.
    if (a > 0 && b > 0)
        rows_[static_cast<size_t>(other)].ShowValue(n * a / b, speedUnit);
    // The belt travels pi * a per turn of the given sheave; divided by the belt length this gives
    // belt turns in the unit of the speed. With a = 100, n = 1500 and a length of 1648.4 the
    // result is about 285.9, which is why speedUnit is passed along.
    if (length > 0)
        frequency_.ShowValue(std::numbers::pi * a * n / length, speedUnit);
}
