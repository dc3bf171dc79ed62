/*
 * Turns the unit ids in the current settings into a factor, a symbol or a unit. Frequency and
 * speed take the same path through display_unit_id, so they share its fallback to Hz. Nothing is
 * cached, so a changed setting shows at the next call.
 */
#include "text/frequencyunit.h"

#include "text/formatsettings.h"

#include <cwchar>
#include <iterator>

namespace k7700
{

namespace
{

// The row that shows a display unit: the id's own row when it is a
// frequency unit, else that of Hz.
int32_t display_unit_id(int32_t unitId)
{
    // The range tests come first, so unit_info is asked only for ids inside the table.
    if (unitId >= 0 && unitId < kUnitCount && unit_info(unitId).quantity == QUANTITY_FREQUENCY)
        return unitId;
    return UNIT_HZ;
}

double display_factor(int32_t unitId)
{
    std::wstring label;
    double factor = 1.0;
    frequency_unit_of(unitId, label, factor);
    return factor;
}

std::wstring display_label(int32_t unitId)
{
    std::wstring label;
    double factor = 1.0;
    frequency_unit_of(unitId, label, factor);
    return label;
}

} // namespace

bool frequency_unit_of(int32_t unitId, std::wstring& label, double& factor)
{
    // The fallback gives every id a row, so the result is true even for an unknown one.
    const UnitInfo& row = unit_info(display_unit_id(unitId));
    factor = row.factor;
    label = row.display;
    return true;
}

double frequency_unit_factor()
{
    return display_factor(CurrentFormatSettings().frequencyUnitId);
}

std::wstring frequency_unit_label()
{
    return display_label(CurrentFormatSettings().frequencyUnitId);
}

Unit frequency_unit()
{
    return Unit(display_unit_id(CurrentFormatSettings().frequencyUnitId), kNoPrefix);
}

double speed_unit_factor()
{
    return display_factor(CurrentFormatSettings().speedUnitId);
}

std::wstring speed_unit_label()
{
    return display_label(CurrentFormatSettings().speedUnitId);
}

Unit speed_unit()
{
    return Unit(display_unit_id(CurrentFormatSettings().speedUnitId), kNoPrefix);
}

std::wstring frequency_value_text(double hz)
{
    const double factor = frequency_unit_factor();
    wchar_t buffer[64];
    // The cast drops the fraction: 59.9 gives 59.
    if (factor == 1.0) {
        std::swprintf(buffer, std::size(buffer), L"%d", static_cast<int>(hz));
        return buffer;
    }
    std::swprintf(buffer, std::size(buffer), L"%.1f", factor * hz);
    std::wstring s = buffer;
    // With a factor of 60, 25 Hz is written as "1500.0", cut to "1500." and then to "1500". Zeros
    // are not tried again once the point is gone, so those of 1500 stay.
    for (wchar_t trailing : {L'0', L'.', L','})
        while (!s.empty() && s.back() == trailing)
            s.pop_back();
    return s;
}

} // namespace k7700
