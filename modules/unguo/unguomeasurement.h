#pragma once
// The greasing measurement: the wideband acceleration level (g) and the
// spectrum of one AC channel, and how far the level has fallen from its
// first valid value after the start. The greasing state follows from the
// ratio of the current to that initial level.

#include "model/buffer/databuffer.h"
#include "platform/sys/wintime.h"

#include <cstdint>
#include <memory>
#include <vector>

// The greasing state the window shows.
enum class UnguoState : int {
    None = 0,    // no valid level: nothing shown
    Static = 1,  // not measuring: the display stays as it is
    Greased = 2, // the level has fallen far enough (or is low anyway)
    Grease = 3,  // greasing on: a slow blink
    GreaseFast = 4,
};

class UnguoMeasurement
{
  public:
    // A level below this many g counts as greased whatever its ratio.
    static constexpr double kGreasedLevel = 0.24;
    static constexpr double kFastAbove = 66.666; // per cent of the initial level
    static constexpr double kSlowAbove = 33.3333;

    // The level and spectrum cells of the 0-based channel.
    static k7700::DataCellTypeParam LevelCell(uint8_t channel);
    static k7700::DataCellTypeParam SpectrumCell(uint8_t channel);

    // Builds both buffers for the channel, then Reset.
    void Configure(uint8_t channel);
    // Forgets the levels and both buffers' records.
    void Reset();
    // The level buffer, then the spectrum buffer.
    void GetBuffers(std::vector<k7700::DataBuffer*>& list) const;
    // Takes a level record newer than the last one seen; the first valid
    // level after a reset becomes the initial level.
    void Update();

    // Current / initial level in per cent; 0 without a valid level or an
    // initial level above 0.
    double Ratio() const;
    // The state for this measurement; `measuring` false gives Static.
    UnguoState State(bool measuring) const;

    uint8_t channel = 0;
    std::unique_ptr<k7700::DataBuffer> level;
    std::unique_ptr<k7700::DataBuffer> spectrum;
    sys::FILETIME lastRecordTime{};
    bool newRecord = true;
    bool levelValid = false;
    double initialLevel = 0.0; // g
    double currentLevel = 0.0; // g
};
