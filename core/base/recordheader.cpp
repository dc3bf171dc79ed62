#include "core/base/recordheader.h"

namespace k7700
{

int32_t RecordHeader::ChannelsOn() const
{
    int32_t n = 0;
    for (uint8_t on : channelOn)
        n += on ? 1 : 0;
    return n;
}

} // namespace k7700
