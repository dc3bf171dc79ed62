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

// What both caches keep: the key of the last update, their own converted
// copy, and the values to draw.
class TransformCacheBase
{
  public:
    // key.count values: the input itself, or the own copy.
    const double* Result() const { return result_; }
    SpectrumKey& Key() { return key_; }

  protected:
    // Draw the input itself (no copy; the own copy keeps what it held).
    void PassThrough() { result_ = key_.data; }
    // Draw the own copy of the key's values, converted.
    void Convert(Proc& proc);

    SpectrumKey key_;

  private:
    std::vector<double> output_;
    const double* result_ = nullptr;
};

class AmplitudeTransformCache : public TransformCacheBase
{
  public:
    // Settings: order (the kind: 0 none, ±1, ±2), f0 and df in Hz. True when
    // the result was recomputed; false when key and settings are those of the
    // last update (an f0 or df that is not a number never matches).
    bool Update(const SpectrumKey& key, const SpectrumDescriptor& settings);

  private:
    SpectrumDescriptor settings_;
};

class PhaseTransformCache : public TransformCacheBase
{
  public:
    // Settings: order (the count of integrations, negative for
    // derivations), callerFlag (the graphs pass 0) and phaseSignFlag (the
    // sign convention of the shift). True when the result was recomputed.
    bool Update(const SpectrumKey& key, const PhaseDescriptor& settings);

  private:
    PhaseDescriptor settings_;
};
