#pragma once
// The sound output the player streams into: one looping buffer of 16-bit PCM
// that the device plays round and round, with a play position the player
// reads to know how much is queued. The ALSA output feeds the sound card from
// it; the null output, for machines without sound, consumes it at the
// format's pace by the clock and keeps what was written, so the player's
// output can be checked sample by sample. With $KR7_AUDIO_CAPTURE naming a
// file, the null output also writes what it consumes into that WAV file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AudioOutput
{
  public:
    virtual ~AudioOutput() = default;
    // A looping buffer of `bufferBytes` for `channels` × 16-bit at `rate`;
    // false when the device cannot take that format or buffer.
    virtual bool Create(uint32_t rate, uint32_t channels, uint32_t bufferBytes) = 0;
    // Starts looping play at the play position.
    virtual bool Play() = 0;
    virtual void Stop() = 0;
    virtual bool SetPlayPosition(uint32_t bytes) = 0;
    virtual bool GetPlayPosition(uint32_t& bytes) = 0;
    // Copies `bytes` into the buffer at `offset`, wrapping at its end.
    virtual bool Write(uint32_t offset, const uint8_t* data, uint32_t bytes) = 0;
};

// Copies `bytes` into the looping buffer at `offset`, wrapping at its end;
// false when the buffer is empty or smaller than the bytes.
bool write_looping(std::vector<uint8_t>& buffer, uint32_t offset, const uint8_t* data, uint32_t bytes);

// Microseconds of a monotonic clock.
using AudioClock = std::function<uint64_t()>;

// The WAV file that $KR7_AUDIO_CAPTURE names for the null output's sound;
// empty when the variable is not set.
std::string audio_capture_path();

class WavCapture; // the file being written

class NullAudioOutput : public AudioOutput
{
  public:
    // `clock` defaults to the steady clock. With a capture path (by default
    // the one of $KR7_AUDIO_CAPTURE) every Create begins that WAV file
    // anew at the rate and channels created, and every sample frame the
    // output consumes from then on is appended to it, as it is consumed
    // (brought up to date whenever the position is asked, play stops or
    // moves, the buffer is written, and at the end).
    explicit NullAudioOutput(AudioClock clock = {}, std::string capturePath = audio_capture_path());
    ~NullAudioOutput() override;

    bool Create(uint32_t rate, uint32_t channels, uint32_t bufferBytes) override;
    bool Play() override;
    void Stop() override;
    bool SetPlayPosition(uint32_t bytes) override;
    bool GetPlayPosition(uint32_t& bytes) override;
    bool Write(uint32_t offset, const uint8_t* data, uint32_t bytes) override;

    bool IsPlaying() const { return playing_; }
    const std::vector<uint8_t>& Buffer() const { return buffer_; }

  private:
    // Whole frames consumed since play began or the position was set.
    uint64_t FramesPlayed();
    // The play position after that many frames.
    uint32_t PositionAt(uint64_t frames) const;
    // Appends the frames consumed since the last capture, up to `frames`.
    void CaptureTo(uint64_t frames);

    AudioClock clock_;
    std::vector<uint8_t> buffer_;
    uint32_t bytesPerSecond_ = 0;
    uint32_t align_ = 2;
    bool playing_ = false;
    uint32_t startPosition_ = 0; // play position when play began or was set
    uint64_t startTime_ = 0;     // clock then
    std::string capturePath_;
    std::unique_ptr<WavCapture> capture_;
    uint64_t framesCaptured_ = 0; // of FramesPlayed()
};

// A new output from the installed factory; the default is the null output.
std::unique_ptr<AudioOutput> MakeAudioOutput();
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;
// Installs the factory MakeAudioOutput uses; an empty one restores the default.
void SetAudioOutputFactory(AudioOutputFactory factory);
