#pragma once
// The measuring-point settings that the instrument's present channel
// set-up gives: a new measuring point takes them, and the analyser copies
// them into the point it measures before every start.

namespace k7700
{
struct MeasPointSettings;
} // namespace k7700

class Instrument;

// The sensors of the instrument's AC channels and the sensor types of its
// DC channels go into `settings`, four channels per record of its chain;
// its other fields stay.
void GetCurrentPointSettings(const Instrument& instrument, k7700::MeasPointSettings& settings);
