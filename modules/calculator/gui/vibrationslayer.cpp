/*
 * Lays out two speed rows and fourteen amplitude rows in a percent grid and keeps them in step as
 * values are typed. Each row's edit calls back into the layer with its index. A typed speed first
 * converts to the other speed unit and then recomputes the amplitudes, while a typed amplitude
 * becomes the source for the others. givenAmplitude_ carries that choice between the two
 * callbacks, and the conversion reads its frequency from the second speed row.
 */
#include "modules/calculator/gui/vibrationslayer.h"

#include "core/base/unitconv.h"
#include "text/langtexts.h"

namespace
{

using k7700::Unit;

struct AmplitudeSpec {
    int column; // 0 acceleration, 1 velocity, 2 displacement
    Unit unit;
};

// The position in this table is the row index used in amplitudes_ and givenAmplitude_. The first
// seven entries go to the metric line and the rest to the imperial one, so moving or adding an
// entry also touches the split at 7 in OnCreate.
const AmplitudeSpec kAmplitudeSpecs[VibrationsLayer::kAmplitudes] = {
    {0, Unit(k7700::UNIT_G, k7700::kNoPrefix)},
    {0, Unit(k7700::UNIT_M_S2, k7700::kNoPrefix)},
    {0, Unit(k7700::UNIT_M_S2, 5)},
    {1, Unit(k7700::UNIT_M_S, 5)},
    {1, Unit(k7700::UNIT_M_S, k7700::kNoPrefix)},
    {2, Unit(k7700::UNIT_M, 6)},
    {2, Unit(k7700::UNIT_M, 5)},
    {0, Unit(k7700::UNIT_G, k7700::kNoPrefix)},
    {0, Unit(k7700::UNIT_IPS2, k7700::kNoPrefix)},
    {0, Unit(k7700::UNIT_FPS2, k7700::kNoPrefix)},
    {1, Unit(k7700::UNIT_IPS, k7700::kNoPrefix)},
    {1, Unit(k7700::UNIT_FPS, k7700::kNoPrefix)},
    {2, Unit(k7700::UNIT_MIL, k7700::kNoPrefix)},
    {2, Unit(k7700::UNIT_IN, k7700::kNoPrefix)},
};

} // namespace

void ConvertAmplitudeRow(smart::ValueEntry<double>& source, smart::ValueEntry<double>& speed,
                         smart::ValueEntry<double>& target)
{
    double f = 0;
    try {
        const Unit hz(k7700::UNIT_HZ, k7700::kNoPrefix);
        const Unit own = speed.GetUnit();
        // An unreadable speed joins the failed conversions in the catch below, which falls back to
        // a plain unit conversion.
        if (!ReadChecked(speed, f))
            throw std::runtime_error("no speed");
        f = k7700::convert_value(f, &own, &hz);
    } catch (...) {
        ConvertRow(source, target);
        return;
    }
    double v = 0;
    if (!source.GetValue(v)) {
        ClearRow(source);
        ClearRow(target);
        return;
    }
    try {
        const Unit from = source.GetUnit(), to = target.GetUnit();
        target.ShowValue(k7700::convert_amplitude(v, f, &from, &to), Unit());
    } catch (...) {
        ClearRow(target);
    }
}

VibrationsLayer::VibrationsLayer() = default;

VibrationsLayer::~VibrationsLayer()
{
    // The members outlive this body, so the window goes away while the displays and edits it was
    // built with still exist.
    if (m_hWnd)
        DestroyWindow();
}

int VibrationsLayer::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Columns: line header, then value and unit for each quantity.
    PercentGrid grid({0, 13, 29, 42, 58, 71, 87, 100}, EvenBoundariesBetween(12, 0, 100));
    const smart::Style label = calclook::FieldStyle(calclook::kBackground, calclook::kLabel, DT_LEFT);
    const smart::Style centred = calclook::FieldStyle(calclook::kBackground, calclook::kLabel, DT_CENTER);
    const smart::Style field = calclook::FieldStyle(calclook::kField, calclook::kText, DT_CENTER);
    const smart::Style unitStyle = calclook::FieldStyle(calclook::kUnit, calclook::kLabel, DT_CENTER);
    // edits_ owns the edit and the row's number display gets the bare pointer. Each edit is
    // allocated on its own, so these pointers stay valid when the vector grows.
    auto addRow = [&](smart::ValueEntry<double>& row, const CString& name, const Unit& unit,
                      const PercentRect& value, const PercentRect& unitRect, std::function<void()> changed) {
        row.name = name;
        AddDisplay(row.number, field, CString(), value, true);
        AddDisplay(row.unit, unitStyle, CString(), unitRect, false);
        row.unit.showChevron = false;
        row.SetUnit(unit);
        edits_.push_back(std::make_unique<ValueRowEdit<double>>(row, std::move(changed)));
        row.number.SetEntry(edits_.back().get());
    };

    AddDisplay(title_, centred, lang::Calculator::VibrationUnitsConverter(), grid.Span(0, 0, 7, 1), true);
    AddDisplay(speedLabel_, label, lang::Common::Speed(), grid.Span(0, 1, 1, 2), false);
    for (int i = 0; i < 2; ++i) {
        const int c = i == 0 ? 1 : 5;
        addRow(speeds_[static_cast<size_t>(i)], lang::Common::Speed(),
               Unit(i == 0 ? k7700::UNIT_RPM : k7700::UNIT_HZ, k7700::kNoPrefix), grid.Span(c, 1, c + 1, 2),
               grid.Span(c + 1, 1, c + 2, 2), [this, i] { OnSpeedChanged(i); });
        speeds_[static_cast<size_t>(i)].number.Checkers().Add(
            std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString()));
    }
    AddDisplay(orLabel_, centred, lang::Common::or_(), grid.Span(3, 1, 5, 2), false);
    const CString columns[3] = {lang::Common::Acceleration(), lang::Common::Velocity(),
                                lang::Common::Displacement()};
    for (int c = 0; c < 3; ++c)
        AddDisplay(columnHeaders_[static_cast<size_t>(c)], centred, columns[c],
                   grid.Span(1 + 2 * c, 2, 3 + 2 * c, 3), false);
    AddDisplay(lineHeaders_[0], label, lang::GlobalDlg::UnitsMetric(), grid.Span(0, 3, 1, 4), false);
    AddDisplay(lineHeaders_[1], label, lang::GlobalDlg::UnitsImperial(), grid.Span(0, 7, 1, 8), false);
    // Each quantity's rows of one line stack down its column.
    int next[2][3] = {{3, 3, 3}, {7, 7, 7}};
    // next holds the next free grid row per line and column. Entries 0, 1 and 2 are accelerations
    // and land in rows 3, 4 and 5, while entry 3, the first velocity, starts again at row 3. Entry
    // 7 opens the imperial line at row 7, which leaves row 6 empty.
    for (int i = 0; i < kAmplitudes; ++i) {
        const AmplitudeSpec& spec = kAmplitudeSpecs[i];
        const int line = i < 7 ? 0 : 1;
        const int r = next[line][spec.column]++;
        const int c = 1 + 2 * spec.column;
        addRow(amplitudes_[static_cast<size_t>(i)], columns[spec.column], spec.unit,
               grid.Span(c, r, c + 1, r + 1), grid.Span(c + 1, r, c + 2, r + 1),
               [this, i] { OnAmplitudeChanged(i); });
    }
    givenAmplitude_ = -1;
    return 0;
}

void VibrationsLayer::OnSpeedChanged(int row)
{
    // The other speed is updated first because OnAmplitudeChanged reads the frequency from
    // speeds_[1]; after typing in row 0 it would otherwise use the old one.
    ConvertRow(speeds_[static_cast<size_t>(row)], speeds_[static_cast<size_t>(1 - row)]);
    if (givenAmplitude_ >= 0 && givenAmplitude_ < kAmplitudes)
        OnAmplitudeChanged(givenAmplitude_);
}

void VibrationsLayer::OnAmplitudeChanged(int index)
{
    if (index < 0 || index >= kAmplitudes)
        return;
    givenAmplitude_ = index;
    // Every target is computed from the typed row, not from its neighbour, so rounding does not
    // add up, and the typed row is left out as a target.
    for (int j = 0; j < kAmplitudes; ++j)
        if (j != index)
            ConvertAmplitudeRow(amplitudes_[static_cast<size_t>(index)], speeds_[1],
                                amplitudes_[static_cast<size_t>(j)]);
}
