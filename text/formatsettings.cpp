/*
 * Holds one settings record for the whole process, read and replaced only as a whole under a
 * mutex. ScopedFormatSettings swaps it through the same two functions. The unit functions forward
 * to k7700, which reads the record again on each call.
 */
#include "text/formatsettings.h"

#include <mutex>

#include "text/frequencyunit.h"

namespace
{

std::mutex& settings_mutex()
{
    static std::mutex m;
    return m;
}

// Guarded by settings_mutex().
FormatSettings& settings_storage()
{
    static FormatSettings s;
    return s;
}

} // namespace

FormatSettings CurrentFormatSettings()
{
    std::lock_guard<std::mutex> lock(settings_mutex());
    return settings_storage();
}

void SetFormatSettings(const FormatSettings& settings)
{
    std::lock_guard<std::mutex> lock(settings_mutex());
    settings_storage() = settings;
}

// The old settings are copied before the body replaces them. Nested scopes must end in reverse
// order, or an outdated copy stays in force.
ScopedFormatSettings::ScopedFormatSettings(const FormatSettings& settings)
    : previous_(CurrentFormatSettings())
{
    SetFormatSettings(settings);
}

ScopedFormatSettings::~ScopedFormatSettings()
{
    SetFormatSettings(previous_);
}

// One implementation of the display units: text/frequencyunit.cpp.
k7700::Unit FrequencyUnit()
{
    return k7700::frequency_unit();
}

double FrequencyUnitFactor()
{
    return k7700::frequency_unit_factor();
}

std::wstring FrequencyUnitLabel()
{
    return k7700::frequency_unit_label();
}

k7700::Unit SpeedUnit()
{
    return k7700::speed_unit();
}

double SpeedUnitFactor()
{
    return k7700::speed_unit_factor();
}

std::wstring SpeedUnitLabel()
{
    return k7700::speed_unit_label();
}

int32_t ValidValueType(int32_t valueType)
{
    if (valueType != 0 && valueType < 4)
        return valueType;
    // With a default of 2, the inputs 0 and 7 both give 2; with a default of 0 they give 3.
    const int32_t fallback = CurrentFormatSettings().defaultValueType;
    if (fallback != 0 && fallback < 4)
        return fallback;
    return 3;
}
