#pragma once
// The few global settings the value formatters read: significant digits,
// date format, unit system, module numbering, the user's frequency and speed
// units, and the instrument facts that decide how channels are named.
//
// The configuration store fills them after it loads the settings (and again
// after every change); tests replace them for a scope. The formatters run on
// the user-interface thread; a reader always gets a whole, consistent copy.

#include <cstdint>
#include <string>

#include "core/base/units.h"

struct FormatSettings {
    // "date format" (section "globals"): 1 year/month/day, 2 month/day/year
    // with a 12-hour clock, any other value day.month.year.
    int32_t dateFormat = 0;
    // "units type": 1 selects the second unit of a metric/imperial pair.
    int32_t unitsType = 0;
    // "modul offset", stored as one byte: added to module numbers and letters.
    uint8_t moduleOffset = 0;
    // Significant digits: "precision graph", "precision status",
    // "precision params".
    int32_t precisionGraph = 3;
    int32_t precisionStatus = 3;
    int32_t precisionParams = 3;
    // "small num visible": graph numbers below 1e-3 get an exponent.
    bool smallNumVisible = false;
    // "dc and tacho multiplexed" (section "MULTIPLEXER"): DC channel names and
    // tacho inputs count the measurement modules instead of the boards.
    bool dcAndTachoMultiplexed = false;
    // "dc input in mA" (section "INSTRUMENT"): the DC inputs measure current.
    bool dcInputInMa = false;
    // Phase range of the instrument's global record: 0 shows -180..180,
    // 1 shows 0..360 degrees.
    int32_t phaseRange = 0;
    // "frequency unit" and "speed unit": unit ids; an id that is no frequency
    // unit counts as Hz.
    int32_t frequencyUnitId = k7700::UNIT_HZ;
    int32_t speedUnitId = k7700::UNIT_HZ;
    // Default amplitude value type of "SPEC SETTINGS" (1 0-P, 2 P-P, 3 RMS).
    int32_t defaultValueType = 3;
    // The instrument: measurement modules and boards.
    int32_t moduleCount = 1;
    int32_t boardCount = 1;
};

// A copy of the settings in force.
FormatSettings CurrentFormatSettings();
void SetFormatSettings(const FormatSettings& settings);

// Puts settings in force for its lifetime and then restores the previous ones.
class ScopedFormatSettings
{
  public:
    explicit ScopedFormatSettings(const FormatSettings& settings);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

  private:
    FormatSettings previous_;
};

// The user's frequency unit (Hz when the setting names no frequency unit),
// the factor that turns hertz into it and its text.
k7700::Unit FrequencyUnit();
double FrequencyUnitFactor();
std::wstring FrequencyUnitLabel();
// The same for the user's speed unit.
k7700::Unit SpeedUnit();
double SpeedUnitFactor();
std::wstring SpeedUnitLabel();

// The amplitude value type to show for `valueType`: itself when it is 1 to 3
// (a negative value also passes, a signed test), else the default value type
// when that is 1 to 3, else 3 (RMS).
int32_t ValidValueType(int32_t valueType);
