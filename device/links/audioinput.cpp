/*
 * Stands in for a capture device by producing samples at the rate a real one would, and holds the
 * factory from which audio inputs are made. Open notes the start time, and Read works out from the
 * count of frames delivered when its buffer would be complete, sleeps until then and fills it.
 * Clock, sleep and samples can be passed in, so the timing can be driven without real waiting.
 */
#include "device/links/audioinput.h"

#include "device/links/replaceablefactory.h"

#include <chrono>
#include <thread>
#include <utility>

namespace
{

uint64_t steady_micros()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// A static inside the function is built on first use, so callers need not care about the order in
// which globals are initialised.
ReplaceableFactory<AudioInput>& inputFactory()
{
    static ReplaceableFactory<AudioInput> factory([] { return std::make_unique<NullAudioInput>(); });
    return factory;
}

} // namespace

NullAudioInput::NullAudioInput(SampleFunction samples, Clock clock, Sleep sleep)
    : samples_(std::move(samples)), clock_(std::move(clock)), sleep_(std::move(sleep))
{
    // Filled in here so that Open and Read can call both without a test; samples_ may stay empty,
    // and Read tests it.
    if (!clock_)
        clock_ = steady_micros;
    if (!sleep_)
        sleep_ = [](uint64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); };
}

int32_t NullAudioInput::Open(int32_t, uint32_t channels, uint32_t rate, uint32_t)
{
    // Zero channels or a zero rate would have Read divide by zero.
    if (channels == 0 || channels > 4 || rate == 0)
        return kErrorFormat;
    channels_ = channels;
    rate_ = rate;
    frames_ = 0;
    openTime_ = clock_();
    open_ = true;
    return 0;
}

int32_t NullAudioInput::Read(uint8_t* data, uint32_t bytes)
{
    if (!open_)
        return kErrorNotOpen;
    const uint32_t frames = bytes / (3 * channels_);
    // A capture delivers a buffer once its last frame has been sampled.
    const uint64_t due = openTime_ + (frames_ + frames) * 1000000 / rate_;
    const uint64_t now = clock_();
    if (due > now)
        sleep_(due - now);
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t c = 0; c < channels_; ++c) {
            // The three low bytes go out lowest first: -2 becomes FE FF FF.
            const int32_t v = samples_ ? samples_(frames_ + f, c) : 0;
            *data++ = static_cast<uint8_t>(v);
            *data++ = static_cast<uint8_t>(v >> 8);
            *data++ = static_cast<uint8_t>(v >> 16);
        }
    }
    frames_ += frames;
    return 0;
}

// No samples are held between reads, so there is nothing to drop, and the pace set at Open goes
// on.
int32_t NullAudioInput::Reset()
{
    return open_ ? 0 : kErrorNotOpen;
}

int32_t NullAudioInput::Close()
{
    if (!open_)
        return kErrorNotOpen;
    open_ = false;
    return 0;
}

std::string NullAudioInput::ErrorText(int32_t code)
{
    switch (code) {
    case kErrorNotOpen:
        return "device not open";
    case kErrorFormat:
        return "format not supported";
    default:
        return {};
    }
}

std::unique_ptr<AudioInput> MakeAudioInput()
{
    return inputFactory().Make();
}

void SetAudioInputFactory(AudioInputFactory factory)
{
    inputFactory().Install(std::move(factory));
}
