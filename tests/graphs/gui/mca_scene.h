#pragma once
// Motor-current results for the graph tests: a result record packed as the
// motor-current processor packs it (four level bytes, then the floats
// currents[3], phase differences[3], distortion ratios[3], line frequency,
// synchronous speed, rotor speed, slip) and a buffer that holds one.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/io/packed.h"
#include "model/buffer/databuffer_kinds.h"
#include "tests/model/buffer/databuffer_support.h"

namespace graphtest
{

struct McaResult {
    std::array<uint8_t, 4> levels{};
    float currents[3] = {0, 0, 0};
    float phases[3] = {0, 0, 0};
    float distortions[3] = {0, 0, 0};
    float line = 50.0f, synchronous = 25.0f, rotor = 24.5f, slip = 0.5f;

    std::array<uint8_t, 56> Pack() const
    {
        std::array<uint8_t, 56> r{};
        for (size_t i = 0; i < 4; ++i)
            r[i] = levels[i];
        const float floats[13] = {
            currents[0],    currents[1],    currents[2], phases[0],   phases[1], phases[2], distortions[0],
            distortions[1], distortions[2], line,        synchronous, rotor,     slip};
        for (int k = 0; k < 13; ++k)
            k7700::packed::store(r.data() + 4 + 4 * k, floats[k]);
        return r;
    }
};

// A balanced three-phase motor with the given levels.
inline McaResult balanced_motor(std::array<uint8_t, 4> levels)
{
    McaResult r;
    r.levels = levels;
    const float currents[3] = {4.12f, 4.31f, 3.97f}, phases[3] = {119.2f, 121.5f, 119.3f};
    for (int i = 0; i < 3; ++i) {
        r.currents[i] = currents[i];
        r.phases[i] = phases[i];
    }
    r.distortions[0] = 0.021f;
    r.distortions[1] = 0.034f;
    r.distortions[2] = 0.027f;
    return r;
}

// A motor-current buffer of one or three phases on channels 1 to 3, holding
// the result when one is given.
inline std::unique_ptr<k7700::DataBuffer> mca_buffer(const McaResult* result, bool threePhases = true)
{
    k7700::DataCellTypeParam type = buftest::type_record(k7700::DT_MCSA);
    type.params.mcsa.threeChannels = threePhases;
    type.params.mcsa.channel = 1;
    type.params.mcsa.channel2 = 2;
    type.params.mcsa.channel3 = 3;
    auto buffer = buftest::make_buffer(type);
    if (result != nullptr) {
        auto& mca = dynamic_cast<k7700::DataBufferMca&>(*buffer);
        std::lock_guard guard(mca.GetLock());
        mca.result = result->Pack();
        mca.header.readingsDone = 1;
        mca.hasRecord = 1;
    }
    return buffer;
}

} // namespace graphtest
