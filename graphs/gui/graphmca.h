#pragma once
// The motor-current analysis result: the text that explains the worst
// findings of the four fault groups.

#include <array>
#include <cstdint>

#include "platform/sys/cstring.h"

// The fault groups in the order their levels are stored and judged.
enum McaFaultGroup : int { kMcaRotor = 0, kMcaStator = 1, kMcaEccentricity = 2, kMcaPowerQuality = 3 };

// Each group on its own: a level above 169 gives its danger text, above 84
// its warning text, joined line by line in group order. Valid data without
// a finding give the "motor is in good condition" text; without valid data
// the text is empty.
CString McaFindingsText(const std::array<uint8_t, 4>& levels, bool valid);
