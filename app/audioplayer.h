#pragma once
// Audio output of one or two channels of measured samples, as the playback
// pacer uses it. Players are made through a replaceable factory, so the
// pacer can be exercised without a sound device.

#include <cstdint>
#include <functional>
#include <memory>

// Status of a player: code 0 while it works.
struct AudioStatus {
    int32_t code = 0;
    int32_t detail = 0;
};

class AudioPlayer
{
  public:
    virtual ~AudioPlayer() = default;

    // Opens the output. `samples` and `samples2` (or null) stay owned by the
    // caller and must hold the current block whenever Feed is called; `scale`
    // multiplies the samples of their channel. True when the output was
    // opened; on failure a nonzero code in `status`.
    virtual bool Open(uint32_t rate, double gain, uint32_t count, const double* samples, double scale,
                      const double* samples2, double scale2, bool finite, AudioStatus& status) = 0;
    // Waits while the output queue is ahead of the playing position (in
    // steps of 5 ms, at most 100 of them); returns at once when nothing is open.
    virtual void Pace(AudioStatus& status) = 0;
    // Queues the current samples for output; a nonzero status code reports a failure.
    virtual void Feed(AudioStatus& status) = 0;
};

// A player that opens, paces without waiting and plays nothing.
class NullAudioPlayer : public AudioPlayer
{
  public:
    bool Open(uint32_t rate, double gain, uint32_t count, const double* samples, double scale,
              const double* samples2, double scale2, bool finite, AudioStatus& status) override;
    void Pace(AudioStatus& status) override;
    void Feed(AudioStatus& status) override;
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

// A new, unopened player from the installed factory.
std::unique_ptr<AudioPlayer> MakeAudioPlayer();
// Installs the factory MakeAudioPlayer uses; an empty one restores the default.
void SetAudioPlayerFactory(AudioPlayerFactory factory);
