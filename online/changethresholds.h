#pragma once
// Thresholds of significant change per physical unit. The regulator's "abs"
// and "min" texts list "unit,number" entries separated by ";" (for example
// "µm,10;mm/s,0.3"); a value whose unit is not listed takes the entry of the
// first standard unit that converts into it, expressed in its own unit.

#include <string>

#include "core/base/units.h"

// The threshold for values in `unit` (a null unit counts as the default
// unit) from an "abs" or "min" text; 0 when no entry applies.
double LookupUnitThreshold(const k7700::Unit* unit, const std::wstring& list);

// The leading number of a "rel" text ("0.05,0.1" gives 0.05); 0 when the
// text does not start with a number.
double LeadingRelThreshold(const std::wstring& rel);
