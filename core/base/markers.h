#pragma once
// Markers drawn on spectra: the motor-current module's marker list with its
// bands, and the groups that data buffers and graphs keep per key of their
// marker maps.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace k7700
{

struct Marker {
    double position = 0.0;
    double position2 = 0.0; // a second copy of the position
    double value = 0.0;
    int32_t kind = 0;
    std::wstring label;
    int32_t flag = 0;
};

class MarkerList
{
  public:
    // Appends both markers and the band (count - 2, count - 1) between them.
    void AddPair(const Marker& lower, const Marker& upper);
    // The first marker of the kind; std::out_of_range when none has it.
    const Marker& FindByKind(int32_t kind) const;
    // Bands as index pairs into the markers; a reader skips a pair whose
    // index lies outside the list.
    const std::vector<std::pair<int32_t, int32_t>>& Pairs() const { return pairs; }
    void Clear();

    std::vector<Marker> markers;
    bool shown = true; // drawn only while set
    std::vector<std::pair<int32_t, int32_t>> pairs;
};

class MarkerGroup
{
  public:
    void SetShown(bool value) { shown_ = value; }
    bool IsShown() const { return shown_; }

    std::vector<Marker> markers;

  private:
    bool shown_ = true;
};

} // namespace k7700
