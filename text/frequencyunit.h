#pragma once
// The user's frequency and speed display units: the factor that turns hertz
// into them, their symbol and the unit (no prefix). A setting that names no
// frequency unit (quantity 7: Hz, RPM, RPS, CPM, CPS) counts as Hz. Read
// from the format settings in force (text/formatsettings.h).

#include <cstdint>
#include <string>

#include "core/base/units.h"

namespace k7700
{

double frequency_unit_factor();
std::wstring frequency_unit_label();
Unit frequency_unit();
double speed_unit_factor();
std::wstring speed_unit_label();
Unit speed_unit();

// The factor and symbol of `unitId` under the rule above (Hz standing in
// for an id that is no frequency unit); true when a unit row was found.
bool frequency_unit_of(int32_t unitId, std::wstring& label, double& factor);

// A frequency in hertz as the user's frequency unit shows it: whole hertz
// ("%d") when the unit's factor is 1, else the scaled value with one
// decimal, trailing "0", then ".", then "," removed.
std::wstring frequency_value_text(double hz);

} // namespace k7700
