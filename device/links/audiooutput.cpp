/*
 * Keeps a looping sound buffer without a card: the play position is computed from a clock, and the
 * sound can be recorded to a WAV file. No thread runs; calls that need the position or change the
 * buffer first work out how many frames have played since startTime_ and append the new ones to
 * the capture. That must come before any change to the buffer, start position or start time, or
 * the file would differ from what played. The factory for outputs and the copy routine for looping
 * buffers are here too.
 */
#include "device/links/audiooutput.h"

#include "core/log/logger.h"
#include "device/links/replaceablefactory.h"
#include "model/buffer/wavfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

std::string audio_capture_path()
{
    const char* path = std::getenv("KR7_AUDIO_CAPTURE");
    return path != nullptr ? std::string(path) : std::string();
}

// A plain 16-bit PCM WAV file written as the sound plays: the header's sizes
// follow every append, so a program that is killed leaves a file that reads
// up to its last append.
class WavCapture
{
  public:
    // A failure leaves the object closed, which IsOpen reports, instead of throwing.
    WavCapture(const std::string& path, uint32_t rate, uint32_t channels)
        : rate_(rate), channels_(static_cast<uint16_t>(channels))
    {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The header goes in place (pwrite), the samples after it.
        if (fd_ < 0 || !WriteHeader() || ::lseek(fd_, 0, SEEK_END) < 0) {
            MainLog.LogFormat(0, L"AUDIO CAPTURE ERROR: cannot write %hs (%hs)", path.c_str(),
                              std::strerror(errno));
            Close();
            return;
        }
        MainLog.LogFormat(-1, L"AUDIO CAPTURE: %hs (%u Hz, %u channel(s))", path.c_str(), rate, channels);
    }
    ~WavCapture() { Close(); }
    WavCapture(const WavCapture&) = delete;
    WavCapture& operator=(const WavCapture&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // What a RIFF size cannot describe any more is left out.
    void Append(const uint8_t* data, std::size_t bytes)
    {
        if (fd_ < 0)
            return;
        // dataBytes_ never passes the limit, so the subtraction cannot wrap. Near the end the rest
        // is cut to whole frames: of 4294967259 bytes, stereo can use 4294967256.
        bytes = static_cast<std::size_t>(std::min<uint64_t>(bytes, kMaxDataBytes - dataBytes_));
        bytes -= bytes % (2u * channels_);
        while (bytes > 0) {
            // A write may take only part of the data, so the loop goes on from where it stopped;
            // an interrupted call is simply repeated.
            const ssize_t written = ::write(fd_, data, bytes);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                MainLog.LogFormat(0, L"AUDIO CAPTURE ERROR: write failed (%hs)", std::strerror(errno));
                Close();
                return;
            }
            data += written;
            bytes -= static_cast<std::size_t>(written);
            dataBytes_ += static_cast<uint64_t>(written);
        }
        WriteHeader();
    }

  private:
    // The RIFF size field has 32 bits and, in a plain PCM file, counts 36 bytes of header besides
    // the samples.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

    // Rewrites the whole header at offset 0 with the current data size and leaves the offset for
    // samples at the end of the file.
    bool WriteHeader()
    {
        k7700::WavHeader header;
        header.FillPcm(static_cast<int32_t>(rate_), channels_, 16, static_cast<uint32_t>(dataBytes_));
        const std::string bytes = header.Bytes();
        return ::pwrite(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
    uint32_t rate_ = 0;
    uint16_t channels_ = 1;
    uint64_t dataBytes_ = 0;
};

NullAudioOutput::NullAudioOutput(AudioClock clock, std::string capturePath)
    : clock_(std::move(clock)), capturePath_(std::move(capturePath))
{
    if (!clock_)
        clock_ = [] {
            return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
        };
}

// Records what played since the last call, which would otherwise be missing from the end of the
// file.
NullAudioOutput::~NullAudioOutput()
{
    CaptureTo(FramesPlayed());
}

bool NullAudioOutput::Create(uint32_t rate, uint32_t channels, uint32_t bufferBytes)
{
    if (rate == 0 || channels == 0 || bufferBytes == 0)
        return false;
    // Finishes the old recording while the old buffer and frame size are still in place. The old
    // file is then closed before the same path is opened again, which truncates it.
    CaptureTo(FramesPlayed());
    capture_.reset();
    align_ = 2 * channels;
    bytesPerSecond_ = rate * align_;
    buffer_.assign(bufferBytes, 0);
    playing_ = false;
    startPosition_ = 0;
    startTime_ = clock_();
    framesCaptured_ = 0;
    if (!capturePath_.empty()) {
        capture_ = std::make_unique<WavCapture>(capturePath_, rate, channels);
        // Without a usable file the output still works, just unrecorded.
        if (!capture_->IsOpen())
            capture_.reset();
    }
    return true;
}

// Counts from startTime_, not from Create, and gives 0 while stopped. At 44100 Hz in stereo,
// 500000 microseconds * 176400 bytes / 4 / 1000000 make 22050 frames.
uint64_t NullAudioOutput::FramesPlayed()
{
    if (!playing_ || buffer_.empty())
        return 0;
    const uint64_t elapsed = clock_() - startTime_;
    return elapsed * bytesPerSecond_ / align_ / 1000000;
}

// With a buffer of 8000 bytes, a start at 6000 and 1000 stereo frames played, 10000 wraps to 2000.
// Zero frames give the start position itself.
uint32_t NullAudioOutput::PositionAt(uint64_t frames) const
{
    // Round the loop from where play began.
    return static_cast<uint32_t>(buffer_.empty() ? startPosition_
                                                 : (startPosition_ + frames * align_) % buffer_.size());
}

// Copies in pieces that end at the buffer's end. With 8000 bytes, a start at 6000 and 1000 new
// stereo frames, 2000 bytes come from 6000 and 2000 from 0. If more than a full turn has passed,
// the loop goes round again and repeats the content, as the playback did.
void NullAudioOutput::CaptureTo(uint64_t frames)
{
    if (!capture_ || frames <= framesCaptured_)
        return;
    // The frames since the last capture, read round the loop as they played.
    const std::size_t size = buffer_.size();
    std::size_t at = static_cast<std::size_t>((startPosition_ + framesCaptured_ * align_) % size);
    uint64_t bytes = (frames - framesCaptured_) * align_;
    while (bytes > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<uint64_t>(bytes, size - at));
        capture_->Append(buffer_.data() + at, piece);
        bytes -= piece;
        at = (at + piece) % size;
    }
    framesCaptured_ = frames;
}

bool NullAudioOutput::Play()
{
    if (buffer_.empty())
        return false;
    // A Play while playing must not restart the clock, or the position would jump back to where
    // play began.
    if (!playing_) {
        startTime_ = clock_();
        playing_ = true;
        framesCaptured_ = 0;
    }
    return true;
}

void NullAudioOutput::Stop()
{
    // One reading of the clock serves both capture and position, so the recording ends exactly
    // where the next Play begins. It has to be taken before playing_ is cleared, as FramesPlayed
    // gives 0 afterwards.
    const uint64_t frames = FramesPlayed();
    CaptureTo(frames);
    startPosition_ = PositionAt(frames);
    playing_ = false;
    framesCaptured_ = 0;
}

bool NullAudioOutput::SetPlayPosition(uint32_t bytes)
{
    if (buffer_.empty())
        return false;
    CaptureTo(FramesPlayed());
    startPosition_ = bytes % static_cast<uint32_t>(buffer_.size());
    // The frame count is relative to the start position, so the clock and the captured count
    // restart along with it; playing or stopped stays as it was.
    startTime_ = clock_();
    framesCaptured_ = 0;
    return true;
}

bool NullAudioOutput::GetPlayPosition(uint32_t& bytes)
{
    if (buffer_.empty())
        return false;
    const uint64_t frames = FramesPlayed();
    // Asking for the position also moves the recording forward, so a caller that polls it keeps
    // the file current.
    CaptureTo(frames);
    bytes = PositionAt(frames);
    return true;
}

bool NullAudioOutput::Write(uint32_t offset, const uint8_t* data, uint32_t bytes)
{
    // What played before the write is kept as it played.
    CaptureTo(FramesPlayed());
    return write_looping(buffer_, offset, data, bytes);
}

// Copies in at most two pieces. In a buffer of 10 bytes, 5 bytes at offset 8 put 2 at the end and
// 3 at the start. An offset past the end wraps; more bytes than the buffer holds are refused, as
// the second piece would run over the first.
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

// Built on first use, like its counterpart for inputs, and makes null outputs until another
// factory is installed.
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
