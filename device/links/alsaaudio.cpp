/*
 * Plays and captures sound through ALSA and sets the mixer's levels. The output keeps a looping
 * buffer that callers fill and position under a lock, while a thread copies one period at a time
 * out of it and hands it to the card with the lock released; Create starts that thread, and
 * another Create or the destructor joins it. The input has no thread: Open starts the capture and
 * Read blocks in the caller. The factory functions probe the default device to choose between
 * these classes and the null ones. The mixer functions keep no handle between calls.
 */
#include "device/links/alsaaudio.h"

#include "core/log/logger.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// ALSA's own messages go to stderr; a machine without a card would print
// them at every look for one. Its failures reach us as result codes.
void silent_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

// The error handler is global to the ALSA library, so one installation serves output, input and
// mixer. The factories and MixerElement each call this before their first ALSA call, and call_once
// lets whichever comes first do the work.
void quiet_alsa()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(silent_alsa_errors); });
}

// A plughw device lets ALSA convert format, channels and rate where the hardware lacks them: 1
// gives "plughw:1", and -1 gives "default".
std::string device_name(int32_t device)
{
    return device < 0 ? std::string("default") : "plughw:" + std::to_string(device);
}

// Opens and sets up a PCM of interleaved frames; null on failure (logged).
snd_pcm_t* open_pcm(const std::string& name, snd_pcm_stream_t stream, snd_pcm_format_t format,
                    uint32_t channels, uint32_t rate, int& error)
{
    snd_pcm_t* pcm = nullptr;
    // Mode 0 opens in blocking mode, which the playback thread and the capture's Read both rely on
    // for their waiting.
    error = snd_pcm_open(&pcm, name.c_str(), stream, 0);
    if (error < 0)
        return nullptr;
    // Latency of 100 ms: enough for a loaded machine, short for listening.
    error = snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, 100000);
    // The handle is closed here because the caller sees only null and the code in error, and could
    // not release it.
    if (error < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// The player's looping buffer, played by a thread that writes it to the card
// period by period from the play position. lock_ guards the buffer and the
// positions.
class AlsaAudioOutput : public AudioOutput
{
  public:
    ~AlsaAudioOutput() override { Close(); }

    bool Create(uint32_t rate, uint32_t channels, uint32_t bufferBytes) override
    {
        // A running thread must be joined first: assigning to a std::thread that is still joinable
        // ends the program. If the open below then fails, the buffer stays empty, so Play, Write
        // and the position calls return false.
        Close();
        int error = 0;
        pcm_ = open_pcm("default", SND_PCM_STREAM_PLAYBACK, SND_PCM_FORMAT_S16_LE, channels, rate, error);
        if (!pcm_) {
            MainLog.LogFormat(0, L"AUDIO: sound card not opened (%hs)", snd_strerror(error));
            return false;
        }
        std::lock_guard<std::mutex> guard(lock_);
        // Bytes per frame: two for each 16-bit sample, so 4 for stereo.
        align_ = 2 * channels;
        buffer_.assign(bufferBytes, 0);
        play_ = 0;
        playing_ = false;
        // Close leaves quit_ true, and Run would return at once if it were not cleared before the
        // thread starts.
        quit_ = false;
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    bool Play() override
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (buffer_.empty())
            return false;
        playing_ = true;
        return true;
    }
    // Only the flag changes, so the position stays where it is and the next Play goes on from
    // there. What is already queued at the card still sounds.
    void Stop() override
    {
        std::lock_guard<std::mutex> guard(lock_);
        playing_ = false;
    }
    bool SetPlayPosition(uint32_t bytes) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (buffer_.empty())
            return false;
        // Wraps into the buffer, then rounds down to a whole frame so that the channels keep their
        // places. With 16000 bytes of stereo, 16007 wraps to 7 and becomes 4.
        play_ = bytes % buffer_.size() / align_ * align_;
        return true;
    }
    // Reports how far the thread has copied, which runs ahead of what is heard by the sound still
    // queued at the card.
    bool GetPlayPosition(uint32_t& bytes) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (buffer_.empty())
            return false;
        bytes = static_cast<uint32_t>(play_);
        return true;
    }
    bool Write(uint32_t offset, const uint8_t* data, uint32_t bytes) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        return write_looping(buffer_, offset, data, bytes);
    }

  private:
    // Called without lock_ held, since Run takes the lock and joining it under the lock could wait
    // for ever. The thread has to end before the handle is closed because it may be inside a write
    // on it. Also works when nothing was created.
    void Close()
    {
        quit_ = true;
        if (thread_.joinable())
            thread_.join();
        if (pcm_) {
            snd_pcm_drop(pcm_);
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
        }
        std::lock_guard<std::mutex> guard(lock_);
        buffer_.clear();
    }

    // Copies under the lock but writes to the card without it, so a full card queue does not hold
    // up callers of Write or the position methods.
    void Run()
    {
        constexpr std::size_t kPeriodFrames = 1024;
        std::vector<uint8_t> period;
        while (!quit_) {
            bool playing = false;
            {
                std::lock_guard<std::mutex> guard(lock_);
                playing = playing_;
                if (playing) {
                    const std::size_t size = buffer_.size();
                    // A period is 1024 frames, 4096 bytes in stereo, but no more than one turn of
                    // the loop when the buffer is shorter.
                    const std::size_t bytes = std::min(kPeriodFrames * align_, size);
                    period.resize(bytes);
                    for (std::size_t i = 0; i < bytes; ++i)
                        period[i] = buffer_[(play_ + i) % size];
                    // Moved on while the lock is still held, so that a SetPlayPosition arriving
                    // during the card write is kept and takes effect with the next period.
                    play_ = (play_ + bytes) % size;
                }
            }
            if (!playing) {
                // While stopped nothing blocks the loop, so the pause keeps it from spinning; it
                // also bounds the wait before a Play or a quit is noticed to about 5 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // Blocks while the card's queue is full: this paces the loop.
            snd_pcm_sframes_t written = snd_pcm_writei(pcm_, period.data(), period.size() / align_);
            // An underrun or a suspend arrives as a negative code. Recovery makes the stream ready
            // again, and the loop goes on with the next period, as play_ is already past this one.
            if (written < 0)
                snd_pcm_recover(pcm_, static_cast<int>(written), 1);
        }
    }

    snd_pcm_t* pcm_ = nullptr;
    std::mutex lock_;
    std::vector<uint8_t> buffer_;
    std::size_t play_ = 0;
    std::size_t align_ = 2;
    bool playing_ = false;
    // Atomic because Close sets it and Run tests it outside the lock.
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

// Captures packed 24-bit frames in the caller's thread. pcm_ is null unless a device is open, and
// the other methods test it to answer -EBADF.
class AlsaAudioInput : public AudioInput
{
  public:
    ~AlsaAudioInput() override { Close(); }

    int32_t Open(int32_t device, uint32_t channels, uint32_t rate, uint32_t) override
    {
        // Read divides by the frame size, 3 * channels, so zero is refused before a device is
        // opened.
        if (channels == 0)
            return -EINVAL;
        int error = 0;
        pcm_ = open_pcm(device_name(device), SND_PCM_STREAM_CAPTURE, SND_PCM_FORMAT_S24_3LE, channels, rate,
                        error);
        if (!pcm_)
            return error;
        channels_ = channels;
        return snd_pcm_start(pcm_);
    }
    int32_t Read(uint8_t* data, uint32_t bytes) override
    {
        if (!pcm_)
            return -EBADF;
        const std::size_t frameBytes = 3 * channels_;
        // Counts whole frames only: 100 bytes of stereo at 6 bytes a frame make 16 frames, and the
        // last 4 bytes are left untouched.
        std::size_t frames = bytes / frameBytes;
        while (frames > 0) {
            const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, data, frames);
            if (got < 0) {
                // Handles an overrun or a suspend. data and frames have not moved, so the next
                // turn goes on filling from the same place; a code that cannot be recovered from
                // ends the read with the buffer partly filled.
                const int recovered = snd_pcm_recover(pcm_, static_cast<int>(got), 1);
                if (recovered < 0)
                    return recovered;
                continue;
            }
            data += static_cast<std::size_t>(got) * frameBytes;
            frames -= static_cast<std::size_t>(got);
        }
        return 0;
    }
    int32_t Reset() override { return pcm_ ? snd_pcm_drop(pcm_) : -EBADF; }
    int32_t Close() override
    {
        if (!pcm_)
            return -EBADF;
        const int32_t r = snd_pcm_close(pcm_);
        // With the handle cleared, a later Close, such as the destructor's, returns an error code
        // instead of closing it twice.
        pcm_ = nullptr;
        return r;
    }
    std::string ErrorText(int32_t code) override { return code < 0 ? snd_strerror(code) : std::string(); }

  private:
    snd_pcm_t* pcm_ = nullptr;
    uint32_t channels_ = 0;
};

} // namespace

std::unique_ptr<AudioOutput> MakeSoundCardOutput()
{
    // Sound captured into a file is not played as well: the null output
    // consumes it at the card's pace.
    if (!audio_capture_path().empty())
        return std::make_unique<NullAudioOutput>();
    quiet_alsa();
    // A card that cannot even be opened is not there: the null output plays.
    snd_pcm_t* probe = nullptr;
    // Non-blocking, so that a device in use by another program fails at once instead of holding up
    // the caller.
    if (snd_pcm_open(&probe, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return std::make_unique<NullAudioOutput>();
    // The probe only answers whether the device opens; the output opens its own handle in Create,
    // when rate and channels are known.
    snd_pcm_close(probe);
    return std::make_unique<AlsaAudioOutput>();
}

std::unique_ptr<AudioInput> MakeSoundCardInput()
{
    quiet_alsa();
    snd_pcm_t* probe = nullptr;
    // Probes the default device, as the device number arrives only later, with Open.
    if (snd_pcm_open(&probe, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return std::make_unique<NullAudioInput>();
    snd_pcm_close(probe);
    return std::make_unique<AlsaAudioInput>();
}

void InstallSoundCard()
{
    // Hands over the functions without calling them, so no device is touched until an input or
    // output is made.
    SetAudioOutputFactory(MakeSoundCardOutput);
    SetAudioInputFactory(MakeSoundCardInput);
}

namespace
{

// The first mixer card with the element: opened, loaded, found; closes itself.
class MixerElement
{
  public:
    // Tries the names in order and keeps the first that exists. Any failure leaves element_ null,
    // which callers must test through get(); a mixer that was opened is still closed by the
    // destructor.
    explicit MixerElement(std::initializer_list<const char*> names)
    {
        quiet_alsa();
        if (snd_mixer_open(&mixer_, 0) < 0)
            return;
        if (snd_mixer_attach(mixer_, "default") < 0 ||
            snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 || snd_mixer_load(mixer_) < 0)
            return;
        for (const char* name : names) {
            snd_mixer_selem_id_t* id = nullptr;
            snd_mixer_selem_id_alloca(&id);
            snd_mixer_selem_id_set_index(id, 0);
            snd_mixer_selem_id_set_name(id, name);
            element_ = snd_mixer_find_selem(mixer_, id);
            if (element_)
                return;
        }
    }
    ~MixerElement()
    {
        if (mixer_)
            snd_mixer_close(mixer_);
    }
    MixerElement(const MixerElement&) = delete;
    MixerElement& operator=(const MixerElement&) = delete;

    // The element belongs to the mixer, so the pointer must not outlive this object.
    snd_mixer_elem_t* get() const { return element_; }

    // A value of 0 to 65535 on the element's playback range.
    long Scale(uint32_t value) const
    {
        // Needs an element with a playback volume, which the callers check first. On a range of 0
        // to 87, 60000 gives 79.65, cut to 79; values above 65535 count as 65535.
        long low = 0, high = 0;
        snd_mixer_selem_get_playback_volume_range(element_, &low, &high);
        return low + static_cast<long>((static_cast<double>(high - low) * std::min<uint32_t>(value, 65535)) /
                                       65535.0);
    }

  private:
    snd_mixer_t* mixer_ = nullptr;
    snd_mixer_elem_t* element_ = nullptr;
};

} // namespace

// Writes muted only when the switch was read, so the caller's value stands for a missing mixer,
// element or switch. The front left channel speaks for the whole line.
void GetSpeakersMute(bool& muted)
{
    MixerElement e({"Master", "Speaker"});
    int on = 1;
    // The switch is on when the line sounds.
    if (e.get() && snd_mixer_selem_has_playback_switch(e.get()) &&
        snd_mixer_selem_get_playback_switch(e.get(), SND_MIXER_SCHN_FRONT_LEFT, &on) >= 0)
        muted = on == 0;
}

bool IsSpeakersMuted()
{
    bool muted = false;
    GetSpeakersMute(muted);
    return muted;
}

void SetSpeakersMute(bool muted)
{
    MixerElement e({"Master", "Speaker"});
    if (e.get() && snd_mixer_selem_has_playback_switch(e.get()))
        snd_mixer_selem_set_playback_switch_all(e.get(), muted ? 0 : 1);
}

void UnmuteSpeakers()
{
    SetSpeakersMute(false);
}

void SetSpeakersVolume(uint32_t value)
{
    MixerElement e({"Master", "Speaker"});
    if (e.get() && snd_mixer_selem_has_playback_volume(e.get()))
        snd_mixer_selem_set_playback_volume_all(e.get(), e.Scale(value));
}

// Splits one number into two volumes: 0x8000FFFF puts the left at the top of its range and the
// right, 32768, at about half.
void SetWaveOutVolume(uint32_t value)
{
    MixerElement e({"PCM"});
    if (!e.get() || !snd_mixer_selem_has_playback_volume(e.get()))
        return;
    snd_mixer_selem_set_playback_volume(e.get(), SND_MIXER_SCHN_FRONT_LEFT, e.Scale(value & 0xFFFF));
    snd_mixer_selem_set_playback_volume(e.get(), SND_MIXER_SCHN_FRONT_RIGHT, e.Scale(value >> 16));
}

void SetStartupVolume()
{
    UnmuteSpeakers();
    SetSpeakersVolume(60000);
    // Both 16-bit halves are 65535, the top of the range for left and right.
    SetWaveOutVolume(0xFFFFFFFF);
}
