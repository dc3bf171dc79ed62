#pragma once
// The definition of one relay of the IO board for the online relay alarms:
// relay number, start delay, active state and name, kept in the online
// measurement script as a versioned block.

#include <cstdint>
#include <string>

namespace k7700
{

class Stream;

struct RelayDef {
    static const RelayDef& Default();

    // Starts from the default; fields past the stored block keep theirs, the
    // name only when its length field lies inside the block.
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t GetStoredSize() const; // 29 + 2 x the name's UTF-16 units

    bool operator==(const RelayDef& other) const;
    bool operator!=(const RelayDef& other) const { return !(*this == other); }

    uint32_t size = 52;      // record size, not stored
    uint32_t relay = 0;      // relay number ("REL:%.02X,0;")
    int32_t start_delay = 0; // seconds after the alarm begins
    int32_t value_d = 0;
    bool flag = false;
    int32_t value_e = 1;      // 1 when not 0, else 2, for the alarm evaluation
    int32_t active_state = 1; // 1: on while the alarm is active; else off
    std::wstring name;
};

} // namespace k7700
