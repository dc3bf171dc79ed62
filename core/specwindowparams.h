#pragma once
// The spectral-window setting of one channel, as it lies in a measurement's
// settings record (20 bytes): the window type, a word that is carried along
// uninterpreted, and the shift and length of the transient and exponential
// windows. Its block reader and writer live with the settings record.

#include <cstdint>

#include "core/paramenumtypes.h"

namespace k7700
{

struct SpecWindowParams {
    uint32_t size = 20;
    SpecWindows type = SPEC_WIN_HANNING;
    uint32_t reserved = 0;    // kept as read; nothing interprets it
    float shift_ms = 0.0f;    // used only by windows 2 and 3
    float length_ms = 100.0f; // used only by windows 2 and 3
};

static_assert(sizeof(SpecWindowParams) == 20, "the window record is 20 bytes");

} // namespace k7700
