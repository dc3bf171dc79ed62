#pragma once
// The sound input the sound-card source captures from: interleaved 24-bit
// little-endian frames of one to four channels. The ALSA input reads the
// sound card; the null input, for machines without sound, produces its
// samples (silence, or a function of frame and channel) at the pace of the
// clock, so the source works everywhere.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class AudioInput
{
  public:
    virtual ~AudioInput() = default;
    // Opens capture device `device` (negative: the default one) for
    // `channels` at `rate`; `channelMask` names the speaker positions of the
    // channels. 0 or an error code.
    virtual int32_t Open(int32_t device, uint32_t channels, uint32_t rate, uint32_t channelMask) = 0;
    // Fills `bytes` (whole frames) with the next captured frames, waiting
    // for them; 0 or an error code.
    virtual int32_t Read(uint8_t* data, uint32_t bytes) = 0;
    // Drops what is captured and not read; 0 or an error code.
    virtual int32_t Reset() = 0;
    virtual int32_t Close() = 0;
    // The text of an error code; empty when there is none.
    virtual std::string ErrorText(int32_t code) = 0;
};

class NullAudioInput : public AudioInput
{
  public:
    // The sample of a channel at a frame, as a 24-bit count.
    using SampleFunction = std::function<int32_t(uint64_t frame, uint32_t channel)>;
    // Microseconds of a monotonic clock, and a sleep of microseconds.
    using Clock = std::function<uint64_t()>;
    using Sleep = std::function<void(uint64_t)>;

    // Silence without `samples`; the steady clock and a real sleep without
    // `clock` and `sleep`.
    explicit NullAudioInput(SampleFunction samples = {}, Clock clock = {}, Sleep sleep = {});

    int32_t Open(int32_t device, uint32_t channels, uint32_t rate, uint32_t channelMask) override;
    int32_t Read(uint8_t* data, uint32_t bytes) override;
    int32_t Reset() override;
    int32_t Close() override;
    std::string ErrorText(int32_t code) override;

    static constexpr int32_t kErrorNotOpen = 1;
    static constexpr int32_t kErrorFormat = 2;

  private:
    SampleFunction samples_;
    Clock clock_;
    Sleep sleep_;
    bool open_ = false;
    uint32_t channels_ = 0;
    uint32_t rate_ = 0;
    uint64_t frames_ = 0; // produced since Open
    uint64_t openTime_ = 0;
};

using AudioInputFactory = std::function<std::unique_ptr<AudioInput>()>;
// A new input from the installed factory; the default is the null input.
std::unique_ptr<AudioInput> MakeAudioInput();
// Installs the factory MakeAudioInput uses; an empty one restores the default.
void SetAudioInputFactory(AudioInputFactory factory);
