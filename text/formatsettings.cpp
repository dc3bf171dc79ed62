#include "text/formatsettings.h"

#include <mutex>

#include "core/base/unitconv.h"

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

// A frequency unit of the setting, or Hz for any other unit id.
k7700::Unit frequency_unit_of(int32_t id)
{
    const k7700::Unit unit(id, k7700::kNoPrefix);
    if (unit.GetQuantityClass() != k7700::QUANTITY_FREQUENCY)
        return k7700::units::Hz;
    return unit;
}

double factor_from_hz(const k7700::Unit& unit)
{
    double factor = 1.0;
    if (!k7700::unit_factor(&k7700::units::Hz, &unit, factor))
        return 1.0;
    return factor;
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

ScopedFormatSettings::ScopedFormatSettings(const FormatSettings& settings)
    : previous_(CurrentFormatSettings())
{
    SetFormatSettings(settings);
}

ScopedFormatSettings::~ScopedFormatSettings()
{
    SetFormatSettings(previous_);
}

k7700::Unit FrequencyUnit()
{
    return frequency_unit_of(CurrentFormatSettings().frequencyUnitId);
}

double FrequencyUnitFactor()
{
    return factor_from_hz(FrequencyUnit());
}

std::wstring FrequencyUnitLabel()
{
    return FrequencyUnit().ToString();
}

k7700::Unit SpeedUnit()
{
    return frequency_unit_of(CurrentFormatSettings().speedUnitId);
}

double SpeedUnitFactor()
{
    return factor_from_hz(SpeedUnit());
}

std::wstring SpeedUnitLabel()
{
    return SpeedUnit().ToString();
}

int32_t ValidValueType(int32_t valueType)
{
    if (valueType != 0 && valueType < 4)
        return valueType;
    const int32_t fallback = CurrentFormatSettings().defaultValueType;
    if (fallback != 0 && fallback < 4)
        return fallback;
    return 3;
}
