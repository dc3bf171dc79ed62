#include "tests/support/bearing_on_channel.h"

#include "device/instrument/instrument.h"
#include "tests/support/discovered_instrument.h"

namespace graphtest
{

BearingOnChannel::BearingOnChannel(uint32_t ch) : channel(ch)
{
    // An instrument without modules has no channel to carry a bearing: it
    // gets the one the program's start-up gives it without boards.
    if (GlobalInstrument().GetModulCount() == 0)
        kr7test::discover_instrument(0);
    if (const k7700::Bearing* own = GlobalInstrument().GetChannelBearing(channel))
        saved = *own;
    k7700::Bearing b;
    b.source = k7700::BEARING_DATABASE;
    b.data.SetName(L"test bearing");
    b.data.flags = k7700::BearingData::kUseGivenFactors;
    b.data.ftf = 0.4;
    b.data.bsf = 2.3;
    b.data.bpfo = 3.5;
    b.data.bpfi = 5.5;
    GlobalInstrument().SetChannelBearing(channel, b);
}

BearingOnChannel::~BearingOnChannel()
{
    GlobalInstrument().SetChannelBearing(channel, saved);
}

} // namespace graphtest
