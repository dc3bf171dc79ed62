#pragma once
// The integrated or differentiated copy of a spectrum that a graph draws,
// remembered with the input and settings it came from, so a redraw converts
// again only when the spectrum or the display changed. Update tells whether it
// did, so the caller rescales only then.
//
// The graphs are a higher layer; the caches sit here with the conversions
// they run (dsp/spectralintegration.h).

#include "dsp/spectralintegration.h"

#include <cstdint>
#include <vector>

// What identifies the input of a cache.
struct SpectrumKey {
    const double* data = nullptr; // owned by the data buffer
    int count = 0;
    // Taken from the buffer's measurement description; any change is a new input.
    uint32_t id1 = 0;
    uint32_t id2 = 0;
    uint32_t id3 = 0;

    void Clear() { *this = SpectrumKey{}; }
    friend bool operator==(const SpectrumKey&, const SpectrumKey&) = default;
};

class AmplitudeTransformCache
{
  public:
    // Settings: order (the kind: 0 none, ±1, ±2), f0 and df in Hz. True when
    // result was recomputed; false when key and settings are those of the
    // last update (an f0 or df that is not a number never matches).
    bool Update(const SpectrumKey& key, const SpectrumDescriptor& settings);

    // key.count values: the input itself for kind 0, else the own copy.
    const double* Result() const { return result_; }
    SpectrumKey& Key() { return key_; }

  private:
    SpectrumKey key_;
    std::vector<double> output_;
    const double* result_ = nullptr;
    SpectrumDescriptor settings_;
};

class PhaseTransformCache
{
  public:
    // Settings: order (the count of integrations, negative for
    // derivations), callerFlag (the graphs pass 0) and phaseSignFlag (the
    // sign convention of the shift). True when result was recomputed.
    bool Update(const SpectrumKey& key, const PhaseDescriptor& settings);

    const double* Result() const { return result_; }
    SpectrumKey& Key() { return key_; }

  private:
    SpectrumKey key_;
    std::vector<double> output_;
    const double* result_ = nullptr;
    PhaseDescriptor settings_;
};
