#pragma once
// Audio output of one or two channels of measured samples as 16-bit PCM:
// the player the stethoscope and ultrasound engine and the playback pacer
// use, the global listening gain, and the player factory (tests install
// their own players).

#include "device/links/audiooutput.h"
#include "dsp/octaveresampler.h"
#include "platform/sys/sync.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The player's error record: a code (AudioError) and the system result that
// caused it.
struct AudioStatus {
    int32_t code = 0;
    int32_t detail = 0;
};

enum AudioError : int32_t {
    AUDIO_ERROR_UNKNOWN = 0,
    AUDIO_ERROR_DATA_POINTER = 1,
    AUDIO_ERROR_SPEED = 2,
    AUDIO_ERROR_CONNECT = 3,
    AUDIO_ERROR_COOPERATIVE = 4,
    AUDIO_ERROR_BUFFER = 5,
    AUDIO_ERROR_PLAY = 6,
};

// "Invalid data pointer" and the rest; "Unknown" for 0 and codes above 6.
const char* audio_error_name(int32_t code);

// The listening gain step (-50 to 100) and whether the last played block clipped.
class AudioVolume
{
  public:
    static AudioVolume& Instance();
    // Ignored outside -50..100.
    void SetVolume(int32_t step);
    int32_t GetVolume();
    bool IsClipped();
    void SetClipped(bool clipped);

  private:
    sys::CriticalSection lock_; // guards both members
    bool clipped_ = false;
    int32_t step_ = 0;
};

class AudioPlayer
{
  public:
    // The player plays through `output`; none takes MakeAudioOutput().
    explicit AudioPlayer(std::unique_ptr<AudioOutput> output = nullptr);
    virtual ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Prepares a playback of `count` samples per block of one or two channels
    // at `rate` (times `speed` for a finite replay). The arrays stay the
    // caller's and must hold the next block whenever Feed is called. False,
    // with the code in `status`, when it cannot start.
    virtual bool Start(uint32_t rate, double speed, uint32_t count, const double* samples, double scale,
                       const double* samples2, double scale2, bool finite, AudioStatus& status);
    // Mixes the current block into the output; false without a playback or
    // after an error (the playback is then released).
    virtual bool Feed(AudioStatus& status);
    // A finite replay waits while more than the low-water mark is queued, in
    // 5 ms steps, at most 100 of them.
    virtual void WaitForRoom(AudioStatus& status);
    // Makes a WaitForRoom that waits, or the next one, return at once; any
    // thread may call it (a routing change should not wait for the queue).
    void Interrupt() { interrupted_ = true; }
    // Plays other arrays of the same number of channels from the next Feed
    // on, without a new start, and drops the queued sound of the old ones
    // beyond what the output must keep to play on without a gap: a finite
    // replay keeps kRerouteKeepMs, a live one the low-water mark and one
    // block (its feeder delivers a block a block's time later). Before play
    // began everything queued is dropped. False, changing nothing, when
    // nothing plays or the channel count differs: the caller starts anew.
    virtual bool Reroute(const double* samples, double scale, const double* samples2, double scale2);
    virtual void Stop();
    virtual void Release();

    // -1 while playing or idle, else the pre-buffer fill (0 to 100).
    int32_t GetState() const
    {
        std::lock_guard<sys::CriticalSection> guard(lock_);
        return state_;
    }

    // The sizes of the current playback, in bytes, and its output rate.
    struct Layout {
        uint32_t rate = 0;
        uint32_t count = 0; // output samples per block and channel
        uint32_t block = 0, low = 0, prebuffer = 0, high = 0, buffer = 0;
    };
    const Layout& GetLayout() const { return layout_; }
    // The rate halvings (positive) or doublings (negative) of the playback.
    int32_t GetRateSteps() const { return steps_; }

    static constexpr double kGainPerCount = 2427.185185185185;
    static constexpr double kGainBase = 1.4;
    static constexpr uint32_t kRerouteKeepMs = 20;
    // The output rates played as they are; a finite replay outside them is
    // halved or doubled into them, a live playback is not resampled.
    static constexpr double kMinOutputRate = 1000.0;
    static constexpr double kMaxOutputRate = 200000.0;

  private:
    struct Item {
        const double* samples = nullptr;
        double scale = 1.0;
        double gain = 1.0;
        PeakFollower envelope;
        OctaveResampler decimator;
        OctaveResampler interpolator;
        std::vector<double> envelopeOut, out;
        const double* playable = nullptr;
    };

    bool Fail(AudioStatus& status, int32_t code, int32_t detail = 0);
    void Restart();
    // Bytes written and not yet played, and the play position; false when
    // the output has no position.
    bool Queued(int64_t& queued, uint32_t& play);

    // The feeding thread waits for room without its engine's lock, while the
    // page may stop or release the playback: the playback's state and the
    // output are used under this lock (recursive: a failure releases).
    mutable sys::CriticalSection lock_;
    std::unique_ptr<AudioOutput> output_;
    bool ready_ = false;
    bool finite_ = false;
    uint32_t inputRate_ = 0;
    double speed_ = 1.0;
    uint32_t inputCount_ = 0;
    int32_t steps_ = 0;
    std::vector<std::unique_ptr<Item>> items_;
    std::vector<int16_t> mix_;
    uint32_t writePos_ = 0;
    int32_t state_ = -1;
    Layout layout_;
    std::atomic<bool> interrupted_{false};
};

// A player that starts, waits for nothing and plays nothing.
class NullAudioPlayer : public AudioPlayer
{
  public:
    bool Start(uint32_t rate, double speed, uint32_t count, const double* samples, double scale,
               const double* samples2, double scale2, bool finite, AudioStatus& status) override;
    bool Feed(AudioStatus& status) override;
    void WaitForRoom(AudioStatus& status) override;
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;
// A new, idle player from the installed factory; the default plays through
// MakeAudioOutput().
std::unique_ptr<AudioPlayer> MakeAudioPlayer();
// Installs the factory MakeAudioPlayer uses; an empty one restores the default.
void SetAudioPlayerFactory(AudioPlayerFactory factory);
