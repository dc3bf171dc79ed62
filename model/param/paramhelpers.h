#pragma once
// Helpers of the parameter dialogs and small numeric helpers: the unit
// suffix of a value label, unit conversion of a copy, the note shown for
// percent values, choosing a free index, rounding to significant digits and
// the test whether one sampling rate is reached from another by decimation
// stages of 3 and 2.

#include <cstdint>

#include "core/base/units.h"
#include "platform/sys/cstring.h"

class LangText;

namespace k7700
{

struct Sensor;

// The channel lookup of the instrument description, as these helpers need
// it. The instrument registers its own at start-up.
class InstrumentChannels
{
  public:
    virtual ~InstrumentChannels() = default;
    // The sensor record of a global channel number, or null.
    virtual const Sensor* GetChannel(int channel) const = 0;
};
// Not owned; null (the default) means no channel has a sensor.
void set_instrument_channels(const InstrumentChannels* channels);

// The value converted by the in-place unit conversion on a copy; a pair that
// cannot be converted gives the value as that conversion leaves it.
double converted(double value, const Unit* from, const Unit* to, const int* detectFrom, const int* detectTo);

// The texts of the percent note, for the language store to bind.
LangText& percent_note_no_sensor_text();
LangText& percent_note_not_current_text();

// Rounds to `digits` significant digits, halves away from zero; 0, infinite
// and NaN values stay. The float form computes in single precision.
double round_significant(double x, int digits);
float round_significant(float x, int digits);

// `to` is not 0, `from` is a multiple of it and from / to is made of the
// factors 3 and 2 only (1 included).
bool is_decimation_ratio(int from, int to);

} // namespace k7700

// " [" + the unit's display text (UnitText) + "]".
CString UnitSuffix(const k7700::Unit& unit);
// Empty unless the unit is percent; then a note when the channel has no
// sensor, or a sensor that does not measure current.
CString PercentNote(int channel, const k7700::Unit& unit);
// When index equals *a or *b (each only when given), sets it to the smallest
// value from 0 that differs from both.
void PickFreeIndex(uint8_t* index, const uint8_t* a, const uint8_t* b);
