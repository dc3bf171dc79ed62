#pragma once
// The spectral-window setting of one channel, as it lies in a measurement's
// settings record (20 bytes): the window type, a word that is carried along
// uninterpreted, and the shift and length of the transient and exponential
// windows. Stored as a block of its own: size, type, the carried word,
// shift, length (4 bytes each). The operations live in model/celltype/windowops.cpp.

#include <cstdint>

#include "core/base/paramenumtypes.h"

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

class Stream;

struct SpecWindowParams {
    uint32_t size = 20;
    SpecWindows type = SPEC_WIN_HANNING;
    uint32_t reserved = 0;    // kept as read; nothing interprets it
    float shift_ms = 0.0f;    // used only by windows 2 and 3
    float length_ms = 100.0f; // used only by windows 2 and 3

    // Type, shift and length equal; the carried word does not count.
    bool Equals(const SpecWindowParams& other) const;
    // The types equal and, for the windows with a shift and a length (2 and
    // 3), those equal too.
    bool EqualsForType(const SpecWindowParams& other) const;
    // The shift and length of windows 2 and 3; null for the other types.
    float* GetShift();
    float* GetLength();
    const float* GetShift() const;
    const float* GetLength() const;
    // The noise bandwidth of the window type (window_noise_bandwidth).
    double NoiseBandwidth() const;

    // Starts from the defaults; fields beyond the stored block keep them.
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 20; }

    // {"type", "shift_ms", "length_ms"}; reading takes each key that is
    // present and of the right kind and leaves the other fields.
    void ToJson(Json::Value& value) const;
    void FromJson(const Json::Value& value);
};

static_assert(sizeof(SpecWindowParams) == 20, "the window record is 20 bytes");

} // namespace k7700
