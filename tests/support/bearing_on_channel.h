#pragma once
// A bearing of given defect factors (FTF 0.4, BSF 2.3, BPFO 3.5, BPFI 5.5)
// on one channel of the instrument while the object lives; the channel's
// own bearing comes back afterwards (an instrument without modules gets
// one for the while). Defined out of line: the instrument's
// headers cannot follow the window toolkit's.

#include <cstdint>

#include "model/project/measpoint.h"

namespace graphtest
{

struct BearingOnChannel {
    explicit BearingOnChannel(uint32_t channel);
    ~BearingOnChannel();
    BearingOnChannel(const BearingOnChannel&) = delete;
    BearingOnChannel& operator=(const BearingOnChannel&) = delete;

    uint32_t channel;
    k7700::Bearing saved;
};

} // namespace graphtest
