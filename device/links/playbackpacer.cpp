#include "device/links/playbackpacer.h"

#include "platform/sys/wintime.h"

#include <cstdint>
#include <mutex>

PlaybackPacer::PlaybackPacer() = default;

PlaybackPacer::~PlaybackPacer() = default;

void PlaybackPacer::Start(const PacerModuleRecord* moduleRecord, ListenSelector* listenSelector, bool enable)
{
    std::lock_guard<sys::CriticalSection> guard(lock);
    DropPlayer();
    module = moduleRecord;
    selector = listenSelector;
    enabled = enable;
    failed = false;
    status = AudioStatus{};
    lastTick = sys::GetTickCount();
    // Both divisions on 64-bit integers, truncating: 4096 samples at 32768 Hz
    // give 125 ms. A record without a sampling rate has no block time (no
    // pacing) rather than a division by zero.
    blockDuration = 0;
    if (module != nullptr && module->samplingRate > 0) {
        const int64_t ticks = static_cast<int64_t>(module->blockLength) * 10000000 / module->samplingRate;
        blockDuration = static_cast<uint32_t>(ticks / 10000);
    }
    paused = false;
}

void PlaybackPacer::Tick()
{
    if (!enabled)
        return;
    std::lock_guard<sys::CriticalSection> guard(lock);
    uint32_t now = sys::GetTickCount();
    if (player) {
        player->WaitForRoom(status);
        if (status.code != 0)
            DropPlayer();
    } else {
        // Elapsed time as a difference of tick counts, so the wrap of the
        // 32-bit count after 49 days does not turn into a sleep of 49 days.
        while (now - lastTick < blockDuration) {
            sys::Sleep(SleepStepMs);
            now = sys::GetTickCount();
        }
    }
    lastTick = now;

    if (!paused && !failed)
        ChoosePlayer();

    if (!paused && player) {
        player->Feed(status);
        if (status.code != 0)
            DropPlayer();
    }
}

void PlaybackPacer::ChoosePlayer()
{
    if (selector == nullptr) {
        if (!player)
            MakePlayer(0);
        return;
    }
    const std::optional<ListenEntry> entry = selector->Current();
    if (!entry || entry->kind != 0)
        return; // any other answer leaves the player as it is
    const int32_t wanted = entry->number & 0xFF;
    if (player && channel == wanted)
        return;
    DropPlayer();
    MakePlayer(wanted);
}

void PlaybackPacer::MakePlayer(int32_t wanted)
{
    // A channel the module has no buffer for cannot be played; nothing is
    // opened, and a later choice of an existing channel is still tried.
    if (module == nullptr || wanted < 0 || static_cast<std::size_t>(wanted) >= module->samples.size() ||
        static_cast<std::size_t>(wanted) >= module->sensitivity.size() || module->samples[wanted] == nullptr)
        return;
    channel = wanted;
    // A divisor that is not above 0 would make the rate meaningless; the
    // record's own rate is played then.
    const double rate = module->rateDivisor > 0.0f ? module->samplingRate / module->rateDivisor
                                                   : static_cast<double>(module->samplingRate);
    const uint32_t playbackRate = rate <= 0.0                               ? 0u
                                  : rate >= static_cast<double>(UINT32_MAX) ? UINT32_MAX
                                                                            : static_cast<uint32_t>(rate);
    player = MakeAudioPlayer();
    const bool opened =
        player && player->Start(playbackRate, 1.0, module->sampleCount, module->samples[wanted],
                                module->sensitivity[wanted] / 1000.0, nullptr, 0.0, true, status);
    if (!opened) {
        failed = true;
        DropPlayer();
    }
}

void PlaybackPacer::DropPlayer()
{
    player.reset();
}

void PlaybackPacer::Pause()
{
    std::lock_guard<sys::CriticalSection> guard(lock);
    DropPlayer();
    paused = true;
}

void PlaybackPacer::Resume()
{
    std::lock_guard<sys::CriticalSection> guard(lock);
    paused = false;
}

void PlaybackPacer::StopPlayer()
{
    std::lock_guard<sys::CriticalSection> guard(lock);
    DropPlayer();
}
