/*
 * Supports parameter dialogs with free functions whose only lasting state is the registered
 * channel table and the two note texts. PercentNote depends on both: it follows the table from a
 * channel number to a sensor, then picks a note or an empty string. Until set_instrument_channels
 * has run, a percent unit therefore yields the no-sensor note. The rounding functions hand back
 * unchanged whatever they cannot scale.
 */
#include "model/param/paramhelpers.h"

#include <atomic>
#include <cmath>

#include "core/base/langtext.h"
#include "core/base/sensor.h"
#include "core/base/unitconv.h"
#include "text/unittexts.h"

namespace k7700
{

namespace
{

std::atomic<const InstrumentChannels*> g_channels{nullptr};

} // namespace

void set_instrument_channels(const InstrumentChannels* channels)
{
    // Only the pointer swap is atomic; the registered object must stay alive for as long as
    // PercentNote may call it.
    g_channels.store(channels);
}

double converted(double value, const Unit* from, const Unit* to, const int* detectFrom, const int* detectTo)
{
    double copy = value;
    convert_in_place(copy, from, to, detectFrom, detectTo);
    return copy;
}

LangText& percent_note_no_sensor_text()
{
    static LangText text(L"No sensor is set for this channel.",
                         L"Note under a value in percent of a current when the channel has no sensor");
    return text;
}

LangText& percent_note_not_current_text()
{
    static LangText text(
        L"The sensor of this channel does not measure current.",
        L"Note under a value in percent of a current when the channel's sensor is not a current sensor");
    return text;
}

double round_significant(double x, int digits)
{
    if (x == 0.0 || !std::isfinite(x))
        return x;
    const double e = std::floor(std::log10(std::fabs(x)));
    // Decimals to keep, negative for large numbers: 1234.5 with 3 digits has e = 3 and d = -1, so
    // scale is 0.1 and the result 1230.
    const int d = digits - static_cast<int>(e) - 1;
    const double scale = d == 2 ? 100.0 : std::pow(10.0, d);
    // A tiny x can push the power of ten to infinity, for example 1e-310 with 3 digits, where d is
    // 312.
    if (!std::isfinite(scale))
        return x;
    return std::round(x * scale) / scale;
}

float round_significant(float x, int digits)
{
    if (x == 0.0f || !std::isfinite(x))
        return x;
    const float e = std::floor(std::log10(std::fabs(x)));
    const int d = digits - static_cast<int>(e) - 1;
    const float scale = d == 2 ? 100.0f : std::pow(10.0f, static_cast<float>(d));
    if (!std::isfinite(scale))
        return x;
    return std::round(x * scale) / scale;
}

bool is_decimation_ratio(int from, int to)
{
    if (to == 0 || from % to != 0)
        return false;
    int ratio = from / to;
    // Zero must stop here, because it is divisible by 3 for ever and the loop below would not end.
    if (ratio <= 0)
        return false;
    // With both factors divided out, 48000 / 8000 = 6 comes down to 1, while a ratio of 10 leaves
    // 5 and fails.
    while (ratio % 3 == 0)
        ratio /= 3;
    while (ratio % 2 == 0)
        ratio /= 2;
    return ratio == 1;
}

} // namespace k7700

CString UnitSuffix(const k7700::Unit& unit)
{
    return CString(L" [") + UnitText(&unit) + L"]";
}

CString PercentNote(int channel, const k7700::Unit& unit)
{
    if (unit.id != k7700::UNIT_PERCENT)
        return CString();
    const k7700::InstrumentChannels* channels = k7700::g_channels.load();
    const k7700::Sensor* sensor = channels != nullptr ? channels->GetChannel(channel) : nullptr;
    if (sensor == nullptr)
        return k7700::percent_note_no_sensor_text().GetText();
    const k7700::Unit sensorUnit = sensor->GetUnit();
    const k7700::Unit ampere(k7700::UNIT_AMPERE, k7700::kNoPrefix);
    if (!k7700::units_convertible(&sensorUnit, &ampere, false, false))
        return k7700::percent_note_not_current_text().GetText();
    return CString();
}

void PickFreeIndex(uint8_t* index, const uint8_t* a, const uint8_t* b)
{
    if (index == nullptr)
        return;
    const bool taken = (a != nullptr && *index == *a) || (b != nullptr && *index == *b);
    if (!taken)
        return;
    // At most two values are taken, so one of 0, 1 and 2 is free: with *a = 0 and *b = 1, an index
    // of 0 becomes 2.
    for (int value = 0; value <= 255; ++value) {
        const auto v = static_cast<uint8_t>(value);
        if ((a == nullptr || v != *a) && (b == nullptr || v != *b)) {
            *index = v;
            return;
        }
    }
}
