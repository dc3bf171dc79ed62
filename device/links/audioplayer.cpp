/*
 * Turns blocks of measured samples into 16-bit PCM, queued ahead of the play position in a looping
 * output buffer. Start settles the output rate, the resampling and the queue marks; Feed then
 * resamples, scales and writes one block per call, and judges by the queue length whether play
 * begins or a live playback starts over. WaitForRoom holds a finite feeder back until the queue
 * has drained to the low mark, and Reroute swaps the source arrays and moves the write position
 * back. Feed does nothing before a successful Start, and a failure in either releases the
 * playback.
 */
#include "device/links/audioplayer.h"

#include "core/log/logger.h"
#include "device/links/replaceablefactory.h"
#include "platform/sys/wintime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

const char* audio_error_name(int32_t code)
{
    static const char* const names[] = {"Unknown",
                                        "Invalid data pointer",
                                        "Unsupported playback speed",
                                        "Cannot connect audio device",
                                        "Cannot set cooperative level",
                                        "Cannot create audio buffer",
                                        "Play error"};
    // AUDIO_ERROR_PLAY is the table's last index, so a new code needs both a new name and a new
    // bound here.
    if (code < 0 || code > AUDIO_ERROR_PLAY)
        return names[0];
    return names[code];
}

AudioVolume& AudioVolume::Instance()
{
    static AudioVolume volume;
    return volume;
}

void AudioVolume::SetVolume(int32_t step)
{
    // A step out of range leaves the previous one in force; it is not clamped to the nearer end.
    if (step < -50 || step > 100)
        return;
    std::lock_guard<sys::CriticalSection> guard(lock_);
    step_ = step;
}

int32_t AudioVolume::GetVolume()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    return step_;
}

bool AudioVolume::IsClipped()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    return clipped_;
}

void AudioVolume::SetClipped(bool clipped)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    clipped_ = clipped;
}

AudioPlayer::AudioPlayer(std::unique_ptr<AudioOutput> output) : output_(std::move(output)) {}

AudioPlayer::~AudioPlayer()
{
    AudioPlayer::Release();
}

// The items are gone when this returns, so a caller must leave at once and not touch them again.
// It runs with the caller's lock held and Release takes that lock once more, which is why the lock
// has to be recursive.
bool AudioPlayer::Fail(AudioStatus& status, int32_t code, int32_t detail)
{
    status.code = code;
    status.detail = detail;
    MainLog.LogFormat(0, L"AUDIO ERROR: %hs (0x%x - %hs)", audio_error_name(code),
                      static_cast<uint32_t>(detail), detail != 0 ? std::strerror(detail) : "");
    Release();
    return false;
}

bool AudioPlayer::Start(uint32_t rate, double speed, uint32_t count, const double* samples, double scale,
                        const double* samples2, double scale2, bool finite, AudioStatus& status)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    AudioVolume::Instance().SetClipped(false);
    // Drops the items of an earlier playback; otherwise the new channels would be appended behind
    // the old ones.
    Release();
    status = AudioStatus{};
    interrupted_ = false;
    inputRate_ = rate;
    speed_ = speed;
    finite_ = finite;
    inputCount_ = count;
    for (const auto& [array, itemScale] : {std::pair{samples, scale}, std::pair{samples2, scale2}}) {
        if (array == nullptr)
            break; // a second channel only after a first
        auto item = std::make_unique<Item>();
        item->samples = array;
        item->scale = itemScale;
        item->playable = array;
        items_.push_back(std::move(item));
    }
    if (items_.empty())
        return Fail(status, AUDIO_ERROR_DATA_POINTER);

    // t is the wanted output rate, and r counts the halvings (positive) or doublings (negative)
    // that bring it into range. A finite replay at 4000 Hz and speed 0.1 gives 400, doubled twice
    // to 1600 with r = -2; its block of 400 samples grows to 1600 and still lasts one second.
    double t = finite && speed > 0.0 ? rate * speed : static_cast<double>(rate);
    // The negated comparison also catches NaN. A zero let through would keep the doubling loop
    // running for ever.
    if (!(t >= 1.0) || !std::isfinite(t))
        return Fail(status, AUDIO_ERROR_SPEED); // no halving or doubling reaches the range
    int32_t r = 0;
    for (; t > kMaxOutputRate; t /= 2.0)
        ++r;
    for (; t < kMinOutputRate; t *= 2.0)
        --r;
    steps_ = r;
    const uint32_t u = static_cast<uint32_t>(t);

    uint32_t outCount = count;
    if (finite && r != 0) {
        for (auto& item : items_) {
            bool ok = false;
            int n = 0;
            if (r > 0) {
                item->envelope.Init(rate);
                item->envelopeOut.assign(count, 0.0);
                ok = item->decimator.InitDecimator(r) &&
                     OctaveResampler::DividedLength(static_cast<int>(count), r, n);
            } else {
                ok = item->interpolator.InitInterpolator(-r) &&
                     OctaveResampler::MultipliedLength(static_cast<int>(count), -r, n);
            }
            if (!ok)
                return Fail(status, AUDIO_ERROR_SPEED);
            // The halvings work in the block's own length.
            item->out.assign(std::max<std::size_t>(std::size_t(n), count), 0.0);
            // From here on Feed mixes from this buffer instead of the caller's array, so it must
            // not be resized while the item lives.
            item->playable = item->out.data();
            outCount = static_cast<uint32_t>(n);
        }
    }

    if (!output_)
        output_ = MakeAudioOutput();
    if (!output_)
        return Fail(status, AUDIO_ERROR_CONNECT);

    const uint32_t channels = static_cast<uint32_t>(items_.size());
    const uint32_t align = 2 * channels;
    const uint32_t perSecond = u * align;
    layout_.rate = u;
    layout_.count = outCount;
    layout_.block = outCount * align;
    // The marks are in bytes: low is an eighth of a second or two blocks, whichever is more, and
    // prebuffer and high each add a second. One channel at 8000 Hz with 800 samples per block
    // gives block 1600, low 3200, prebuffer 19200, high 35200 and buffer 352000.
    layout_.low = std::max(perSecond / 8, 2 * layout_.block);
    layout_.prebuffer = layout_.low + perSecond;
    layout_.high = layout_.prebuffer + perSecond;
    // When play overtakes the write position, the queue length wraps round to almost the whole
    // buffer. With ten times the high mark that reads as an overrun, not as a plausible queue.
    layout_.buffer = 10 * layout_.high;
    if (!output_->Create(u, channels, layout_.buffer))
        return Fail(status, AUDIO_ERROR_BUFFER);

    mix_.assign(layout_.block / 2, 0);
    MainLog.LogFormat(
        0,
        L"AUDIO BLOCK DATALEN = %d; BLOCK BUF LEN = %d; SAMPLES PER SECOND = %d; BLOCK TIME = %fms; "
        L"BUF = %d",
        outCount, layout_.block, u, outCount * 1000.0 / u, layout_.buffer);
    output_->Stop();
    state_ = 0;
    writePos_ = 0;
    output_->SetPlayPosition(0);
    ready_ = true;
    return true;
}

void AudioPlayer::Restart()
{
    output_->Stop();
    state_ = 0;
    writePos_ = 0;
    output_->SetPlayPosition(0);
}

bool AudioPlayer::Feed(AudioStatus& status)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    if (!ready_)
        return false;
    for (auto& item : items_) {
        if (!finite_ || steps_ == 0)
            continue;
        const int in = static_cast<int>(inputCount_);
        if (steps_ > 0) {
            item->envelope.ProcessBlock(item->samples, item->envelopeOut.data(), in);
            item->decimator.Decimate(item->envelopeOut.data(), in, item->out.data(), in >> steps_);
        } else {
            item->interpolator.Interpolate(item->samples, in, item->out.data(), in << -steps_);
        }
    }

    const int32_t step = AudioVolume::Instance().GetVolume();
    // Worked out anew for each block, so a volume change is heard from the next block fed, not in
    // sound already queued. With scale 1, a sample of 1.0 becomes 2427 at step 0 and 4757 at step
    // 2, and clips from step 8 on.
    for (auto& item : items_)
        item->gain = item->scale * kGainPerCount * std::pow(kGainBase, step);

    bool clipped = false;
    std::size_t k = 0;
    for (uint32_t i = 0; i < layout_.count; ++i) {
        for (const auto& item : items_) {
            const double v = item->playable[i] * item->gain;
            int16_t out = 0;
            if (v > 32767.0) {
                out = 32767;
                clipped = true;
            } else if (v < -32767.0) {
                out = -32767;
                clipped = true;
            } else {
                out = static_cast<int16_t>(v);
            }
            // The channels are interleaved, one sample of each item per frame, as the output
            // expects.
            mix_[k++] = out;
        }
    }
    AudioVolume::Instance().SetClipped(clipped);

    int64_t queued = 0;
    uint32_t play = 0;
    bool underrun = true;
    bool overrun = true;
    // The queue is measured before this block is written. If the output gives no position, both
    // flags stay true and the queue counts as empty: a live playback that is playing starts over,
    // and one still filling does not begin.
    if (Queued(queued, play)) {
        underrun = queued < layout_.low;
        overrun = queued > layout_.high;
    }
    if (!finite_) {
        if (state_ != -1) {
            // With a prebuffer of 19200 and blocks of 1600, the first Feed reports 8 percent, the
            // twelfth 100, and the thirteenth finds 19200 bytes queued and starts play.
            if (queued >= layout_.prebuffer) {
                if (output_->Play())
                    state_ = -1;
            } else {
                const double fill = static_cast<double>(queued + layout_.block) / layout_.prebuffer * 100.0;
                state_ = static_cast<int32_t>(std::clamp(fill, 0.0, 100.0));
            }
        } else if (underrun || overrun) {
            // This also resets writePos_, so the block written below becomes the first of a new
            // pre-buffer.
            Restart();
        }
    } else if (state_ != -1 && queued > layout_.low) {
        // A finite replay needs only more than the low mark: with low 3200 and blocks of 1600,
        // play begins in the fourth Feed.
        if (output_->Play())
            state_ = -1;
    }

    if (!output_->Write(writePos_, reinterpret_cast<const uint8_t*>(mix_.data()), layout_.block))
        return Fail(status, AUDIO_ERROR_PLAY);
    writePos_ = (writePos_ + layout_.block) % layout_.buffer;
    // An error already in the caller's status on entry ends the playback too, though this block
    // has been written.
    if (status.code != 0) {
        Release();
        return false;
    }
    return true;
}

bool AudioPlayer::Queued(int64_t& queued, uint32_t& play)
{
    if (!output_->GetPlayPosition(play))
        return false;
    // The write position may have wrapped while play has not: 1000 written against 351000 played
    // in a buffer of 352000 is -350000, which becomes 2000 bytes queued.
    queued = static_cast<int64_t>(writePos_) - play;
    if (queued < 0)
        queued += layout_.buffer;
    return true;
}

void AudioPlayer::WaitForRoom(AudioStatus&)
{
    // The lock is held for each look, not while sleeping: a stop or release
    // from the page ends the wait at its next look.
    for (int i = 0; i < 100; ++i) {
        {
            std::lock_guard<sys::CriticalSection> guard(lock_);
            // The exchange comes last, so an interrupt is used up only by a wait that would
            // otherwise go on to check the queue; in the other cases it stays set for a later one.
            if (!ready_ || !finite_ || state_ != -1 || interrupted_.exchange(false))
                return;
            int64_t queued = 0;
            uint32_t play = 0;
            if (!Queued(queued, play) || queued <= layout_.low)
                return;
        }
        sys::Sleep(5);
    }
}

bool AudioPlayer::Reroute(const double* samples, double scale, const double* samples2, double scale2)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    const std::size_t channels = samples == nullptr ? 0 : samples2 == nullptr ? 1 : 2;
    if (!ready_ || channels != items_.size())
        return false;
    const std::pair<const double*, double> arrays[] = {{samples, scale}, {samples2, scale2}};
    for (std::size_t i = 0; i < channels; ++i) {
        Item& item = *items_[i];
        // Only an item played without resampling points at the caller's array; a resampled one
        // keeps playing from its own buffer, which Feed fills from the new samples.
        if (item.playable == item.samples)
            item.playable = arrays[i].first;
        item.samples = arrays[i].first;
        item.scale = arrays[i].second;
    }
    interrupted_ = false; // the change the wait was cut short for is made

    if (state_ != -1) {
        Restart(); // nothing is heard yet: the pre-buffer starts over
        return true;
    }
    const uint32_t align = 2 * static_cast<uint32_t>(channels);
    // Dividing before multiplying by align keeps the finite amount in whole frames: 8000 Hz mono
    // gives 160 frames, 320 bytes. The extra block for live sound keeps the queue from falling
    // below the low mark, and so restarting, before the next Feed.
    const uint32_t keep =
        finite_ ? layout_.rate * kRerouteKeepMs / 1000 * align : layout_.low + layout_.block;
    int64_t queued = 0;
    uint32_t play = 0;
    if (Queued(queued, play) && queued > keep)
        writePos_ = (play + keep) % layout_.buffer;
    return true;
}

void AudioPlayer::Stop()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    if (output_)
        output_->Stop();
}

void AudioPlayer::Release()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    // The output object stays for the next Start, which creates its buffer anew.
    if (output_)
        output_->Stop();
    ready_ = false;
    mix_.clear();
    // Idle and playing share -1, so ready_ is what tells them apart.
    state_ = -1;
    AudioVolume::Instance().SetClipped(false);
    items_.clear();
}

// Sets up no items and leaves ready_ false, so the inherited Reroute returns false and GetState
// stays at -1.
bool NullAudioPlayer::Start(uint32_t, double, uint32_t, const double*, double, const double*, double, bool,
                            AudioStatus& status)
{
    status = AudioStatus{};
    return true;
}

bool NullAudioPlayer::Feed(AudioStatus&)
{
    return true;
}

void NullAudioPlayer::WaitForRoom(AudioStatus&) {}

namespace
{

// Built on first use, so a factory can be installed however early the caller runs.
ReplaceableFactory<AudioPlayer>& playerFactory()
{
    static ReplaceableFactory<AudioPlayer> factory([] { return std::make_unique<AudioPlayer>(); });
    return factory;
}

} // namespace

std::unique_ptr<AudioPlayer> MakeAudioPlayer()
{
    return playerFactory().Make();
}

void SetAudioPlayerFactory(AudioPlayerFactory factory)
{
    playerFactory().Install(std::move(factory));
}
