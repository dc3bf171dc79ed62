/*
 * Puts the multiplexer box on a measuring point through a fixed sequence of acknowledged serial
 * commands. Switch reserves the port, sends INIT if initialised_ is not set, then the position,
 * then the coupling and supply changes, and releases the port. initialised_ and the cache
 * channelIcp_ carry over between calls: a failure clears initialised_, so the next call begins
 * with INIT again.
 */
#include "device/links/multiplexer.h"

#include "device/instrument/instrumentsettings.h"
#include "platform/sys/wformat.h"

namespace
{

sys::SerialPortSettings ConfiguredSettings()
{
    const MultiplexerSettings& m = GlobalMultiplexerSettings();
    return sys::SerialPortSettings{m.port, m.baud};
}

} // namespace

bool Multiplexer::IsConfigured()
{
    return ConfiguredSettings().port > 0;
}

std::unique_ptr<Multiplexer> Multiplexer::Create()
{
    if (!IsConfigured())
        return nullptr;
    return std::make_unique<Multiplexer>(ConfiguredSettings());
}

Multiplexer::Multiplexer(const sys::SerialPortSettings& settings)
{
    device_.SetName(L"MULTIPLEXER", settings);
}

bool Multiplexer::Switch(int32_t position, int32_t boardCount, const std::array<uint8_t, kAcChannels>& icp)
{
    const bool wasInitialised = initialised_;
    if (!device_.Reserve(!wasInitialised, true, false)) {
        initialised_ = false;
        return false;
    }
    bool ok = true;
    if (!initialised_) {
        ok = device_.SendExpectAck("INIT;", true, true, false);
        if (ok) {
            initialised_ = true;
            // Every channel differs from the cache, so all four are sent.
            for (int32_t n = 0; n < kAcChannels; ++n)
                channelIcp_[n] = icp[n] == 0;
        }
    }
    if (ok) {
        const unsigned pos = static_cast<unsigned>(position);
        // The position goes out twice, the second time with its low byte inverted: position 3 is
        // sent as MPX:3,fc;.
        initialised_ =
            device_.SendExpectAck(sys::format("MPX:%x,%x;", pos, ~pos & 0xFFu), true, !wasInitialised, false);
        if (initialised_ && boardCount == 1) {
            for (int32_t n = 0; n < kAcChannels && initialised_; ++n) {
                const bool flag = icp[n] != 0;
                if (flag == channelIcp_[n])
                    continue;
                // Stored before the box confirms it. A failed send clears initialised_, and the
                // next successful INIT refills the cache, so a wrong entry is not relied on.
                channelIcp_[n] = flag;
                // The supply is switched off before the coupling changes,
                // and on only after it changed.
                const std::string first = flag ? sys::format("ACDC:%d,0;", n) : sys::format("ICP:%d,0;", n);
                const std::string second = flag ? sys::format("ICP:%d,1;", n) : sys::format("ACDC:%d,1;", n);
                // The last argument lets an ERR answer with code 1 count as success here; INIT and
                // MPX pass false.
                initialised_ = device_.SendExpectAck(first, true, !wasInitialised, true) &&
                               device_.SendExpectAck(second, true, !wasInitialised, true);
            }
        }
    } else {
        initialised_ = false;
    }
    device_.Release(!(wasInitialised && initialised_));
    return initialised_;
}
