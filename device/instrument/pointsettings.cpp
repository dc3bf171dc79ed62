/*
 * Copies the instrument's present AC sensors and DC sensor types into the settings of a measuring
 * point, after growing the point's chain of records to hold them.
 */
#include "device/instrument/pointsettings.h"

#include <algorithm>

#include "device/instrument/instrument.h"
#include "model/project/measpoint.h"

void GetCurrentPointSettings(const Instrument& instrument, k7700::MeasPointSettings& settings)
{
    const uint32_t ac = instrument.GetAcChannelCount();
    const uint32_t dc = instrument.GetDcChannelCount();
    const uint32_t channels = std::max(ac, dc);
    const uint32_t records =
        (channels + k7700::MeasPointSettings::kSlots - 1) / k7700::MeasPointSettings::kSlots;
    // The division rounds up: with four slots a record, 6 channels need (6 + 3) / 4 = 2 records.
    // At least one record is asked for, at most kMaxChain; a channel without a slot is passed over
    // below.
    settings.EnsureChain(static_cast<int>(std::min<uint32_t>(
        std::max<uint32_t>(records, 1), static_cast<uint32_t>(k7700::MeasPointSettings::kMaxChain))));
    for (uint32_t c = 0; c < ac; ++c) {
        const k7700::Sensor* sensor = instrument.GetChannel(c);
        k7700::Sensor* slot = settings.GetSensor(static_cast<int>(c));
        if (sensor != nullptr && slot != nullptr)
            *slot = *sensor;
    }
    for (uint32_t c = 0; c < dc; ++c) {
        const k7700::SensorType* type = instrument.GetDcChannel(c);
        k7700::SensorType* slot = settings.GetSensorType(static_cast<int>(c));
        if (type != nullptr && slot != nullptr)
            *slot = *type;
    }
}
