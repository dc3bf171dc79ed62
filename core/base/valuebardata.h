#pragma once
// The value a level meter shows: one measured value with the factor that
// turns it into volts, its unit text, the error flags met while collecting it
// and the record status word with the channels it covers.

#include "platform/sys/cstring.h"

#include <cstdint>
#include <vector>

struct ValueBarData {
    double value = 0.0;
    // Volts per unit of the value: a meter shows value x |scale| volts.
    double scale = 1.0;
    CString unitText = L"-";
    // Collectors OR the ICP-error and overload statuses of every record.
    bool icpError = false;
    bool overload = false;
    int32_t channel = 0;
    // The shared record status word; 0 = no status.
    uint32_t status = 0;
    // Channels the status word covers (named in a meter's status line).
    std::vector<uint8_t> channels;

    // Back to the start values; the channel list keeps its storage.
    void Reset();
};
