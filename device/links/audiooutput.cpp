#include "device/links/audiooutput.h"

#include "device/links/replaceablefactory.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

NullAudioOutput::NullAudioOutput(AudioClock clock) : clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] {
            return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
        };
}

bool NullAudioOutput::Create(uint32_t rate, uint32_t channels, uint32_t bufferBytes)
{
    if (rate == 0 || channels == 0 || bufferBytes == 0)
        return false;
    align_ = 2 * channels;
    bytesPerSecond_ = rate * align_;
    buffer_.assign(bufferBytes, 0);
    playing_ = false;
    startPosition_ = 0;
    startTime_ = clock_();
    return true;
}

uint32_t NullAudioOutput::Position()
{
    if (!playing_ || buffer_.empty())
        return startPosition_;
    const uint64_t elapsed = clock_() - startTime_;
    // Whole sample frames consumed since play began, round the loop.
    const uint64_t frames = elapsed * bytesPerSecond_ / align_ / 1000000;
    return static_cast<uint32_t>((startPosition_ + frames * align_) % buffer_.size());
}

bool NullAudioOutput::Play()
{
    if (buffer_.empty())
        return false;
    if (!playing_) {
        startTime_ = clock_();
        playing_ = true;
    }
    return true;
}

void NullAudioOutput::Stop()
{
    startPosition_ = Position();
    playing_ = false;
}

bool NullAudioOutput::SetPlayPosition(uint32_t bytes)
{
    if (buffer_.empty())
        return false;
    startPosition_ = bytes % static_cast<uint32_t>(buffer_.size());
    startTime_ = clock_();
    return true;
}

bool NullAudioOutput::GetPlayPosition(uint32_t& bytes)
{
    if (buffer_.empty())
        return false;
    bytes = Position();
    return true;
}

bool NullAudioOutput::Write(uint32_t offset, const uint8_t* data, uint32_t bytes)
{
    return write_looping(buffer_, offset, data, bytes);
}

bool write_looping(std::vector<uint8_t>& buffer, uint32_t offset, const uint8_t* data, uint32_t bytes)
{
    const std::size_t size = buffer.size();
    if (size == 0 || bytes > size)
        return false;
    const std::size_t at = offset % size;
    const std::size_t first = std::min<std::size_t>(bytes, size - at);
    std::memcpy(buffer.data() + at, data, first);
    std::memcpy(buffer.data(), data + first, bytes - first);
    return true;
}

namespace
{

ReplaceableFactory<AudioOutput>& outputFactory()
{
    static ReplaceableFactory<AudioOutput> factory([] { return std::make_unique<NullAudioOutput>(); });
    return factory;
}

} // namespace

std::unique_ptr<AudioOutput> MakeAudioOutput()
{
    return outputFactory().Make();
}

void SetAudioOutputFactory(AudioOutputFactory factory)
{
    outputFactory().Install(std::move(factory));
}
