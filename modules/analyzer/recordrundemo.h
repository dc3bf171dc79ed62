#pragma once
// The demonstration of the record run: a record made from the generator
// source (tones, a run-up and noise on four channels) and an analyser
// project with one measuring point whose cells measure every channel with a
// spectrum, a time waveform and an overall value.

#include <cstdint>
#include <string>

#include "model/celltype/datacelltype.h"

namespace recordrundemo
{

constexpr int32_t kSampleRate = 65536;
constexpr int kChannels = 4;

// The generator file of the demo signal.
std::string GeneratorJson(double seconds);

// Writes the generator file into `generatorFolder` and records `seconds` of
// it as the record `name` of `recorderFolder`; 0 or the recorder's code.
int32_t MakeRecord(const std::wstring& generatorFolder, const std::wstring& recorderFolder,
                   const std::wstring& name, double seconds);

// The record of a demo cell: measured in the default sensor's unit at 65536
// samples a second (up to 25600 Hz) on AC channel `channel`, a spectrum of 400 lines, a time
// waveform of 1024 samples (never averaged: it runs free) or an overall
// value; `averages` for the spectrum and the overall value.
k7700::DataCellTypeParam CellRecord(k7700::DataType type, uint8_t channel, uint32_t averages);

// A speed cell of channel `channel` in revolutions a minute: the lowest
// (STAT_AVG_MINIMUM) or highest (STAT_AVG_MAXIMUM) speed of `averages`
// readings of the point's speed.
k7700::DataCellTypeParam SpeedRecord(uint8_t channel, k7700::StatAveragingTypes kind, uint32_t averages);

// The cells of one channel of the demo point.
struct CellPlan {
    bool spectrum = true;
    bool time = true;
    bool overall = true;
    uint32_t averages = 4;
    // The channels measured: the first this many of the record's (1 to
    // kChannels).
    int channels = kChannels;
    // Above 0: channel 3's run-up is followed too. The point takes its speed
    // from channel 3's signal, and channel 3 gets the cells "Speed 3 min"
    // and "Speed 3 max" (over `averages` readings) and "Speed 3 density",
    // the time spent in each band of speed over this many seconds.
    uint32_t runUpSeconds = 0;
    // The classes of "Speed 3 density": its base (2 an octave, 10 a decade)
    // and its classes per base.
    uint32_t densityBase = 2;
    uint32_t densityClasses = 5;
    // Above 0: the point also gets the cell "Record 1", a recording of
    // channel 1 this many seconds long.
    double recordSeconds = 0.0;
};

// A new project `name` in `folder`: root, machine, measuring point and per
// channel the planned cells. The point's id goes to `pointId`; 0 or the
// project's code.
int32_t MakeProject(const std::wstring& folder, const std::wstring& name, int32_t& pointId,
                    const CellPlan& plan = CellPlan());

} // namespace recordrundemo
