#include "app/audioplayer.h"

#include <mutex>
#include <utility>

bool NullAudioPlayer::Open(uint32_t, double, uint32_t, const double*, double, const double*, double, bool,
                           AudioStatus& status)
{
    status = AudioStatus{};
    return true;
}

void NullAudioPlayer::Pace(AudioStatus&) {}

void NullAudioPlayer::Feed(AudioStatus&) {}

namespace
{

std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

// Guarded by factoryLock(). Empty means the default: the null player, until
// the program has a sound output of its own.
AudioPlayerFactory& installedFactory()
{
    static AudioPlayerFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<AudioPlayer> MakeAudioPlayer()
{
    AudioPlayerFactory factory;
    {
        std::lock_guard<std::mutex> guard(factoryLock());
        factory = installedFactory();
    }
    if (factory)
        return factory();
    return std::make_unique<NullAudioPlayer>();
}

void SetAudioPlayerFactory(AudioPlayerFactory factory)
{
    std::lock_guard<std::mutex> guard(factoryLock());
    installedFactory() = std::move(factory);
}
