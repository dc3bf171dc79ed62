#pragma once
// What names the channel to listen to while a finite source plays: the
// record reader whose preview row the user picks names it, and the playback
// pacer of the measuring module asks it on every poll.

#include <cstdint>
#include <optional>

// An entry of the listening list: kind 0 is a channel, whose number is in
// `number`.
struct ListenEntry {
    uint32_t kind = 0;
    int32_t number = 0;
};

// The recording object that names the channel to hear.
class ListenSelector
{
  public:
    virtual ~ListenSelector() = default;
    // The current entry of its list, or none; taken under its own lock.
    virtual std::optional<ListenEntry> Current() = 0;
};
