/*
 * Turns the blocks of a record input into a recording and into live values of the buffer. Init
 * fixes channels, sizes and pretrigger rings and must come first. ProcessBlock then takes one
 * input block per call: it tests the trigger, lets the copiers refresh the live part, builds the
 * packed block and the preview row, and sends both to the recorder or, before the trigger, to the
 * rings. Trigger begins the recording with the rings' content, WriteTail ends it with the sticky
 * flags, and FreeBuffers lets go of rings, recorder and buffer. The buffer's lock guards the live
 * part.
 */
#include "engine/recordprocessor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <mutex>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/base/helpers.h"
#include "dsp/simdclones.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"

#include <time.h>

namespace
{
// At most this much is copied from the input's header; its last byte, 15, takes the checksum.
constexpr uint32_t kInputBlockHeaderSize = 16;
// One tick is 100 ns as in FILETIME, so durations can be subtracted from block times directly.
constexpr uint64_t kRecordTicksPerSecond = 10'000'000;

// The status byte of eight instants' marks: bit i where mark i is not 0.
// Each byte's low seven bits plus 0x7F carry into its top bit when any is
// set (never into the next byte); with the byte's own top bit that is the
// byte's flag, and the multiplication gathers the eight flags into the top
// byte, flag i at bit i.
uint8_t status_of(const uint8_t* marks)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t x;
    // On this little-endian layout mark 0 is the lowest byte. Marks 5, 0, 1, 0, 0, 0, 0, 0x80
    // raise flags 0, 2 and 7, which gives 0x85.
    std::memcpy(&x, marks, sizeof x);
    const uint64_t flags = (((x & kLow7) + kLow7) | x) & ~kLow7;
    // The factor has its bits at 7, 14, 21 and so on to 56. Flag i, moved down to bit 8i, meets
    // the one at 56 - 7i and lands on bit 56 + i.
    return static_cast<uint8_t>(((flags >> 7) * 0x0102040810204080ull) >> 56);
}

// Frames `from` .. `frames` - 1 of `N` channels' counts, each value one
// four-byte store whose fourth byte the next value, the status byte or the
// block header replaces. The status bytes are left to the caller.
template <int N> void pack_counts(const int32_t* const counts[], uint32_t from, uint32_t frames, uint8_t* out)
{
    // Eight instants of three bytes per channel and one status byte: 97 bytes for four channels.
    constexpr size_t kFrameBytes = 24 * N + 1;
    uint8_t* o = out + size_t(from) * kFrameBytes;
    for (uint32_t f = from; f < frames; ++f) {
        for (uint32_t i = f * 8; i < f * 8 + 8; ++i)
            for (int k = 0; k < N; ++k) {
                // The conversion keeps the two's complement, and the low 24 bits go out lowest
                // byte first: -2 becomes FE FF FF.
                const auto u = static_cast<uint32_t>(counts[k][i]);
                const uint8_t bytes[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), 0};
                std::memcpy(o, bytes, 4);
                o += 3;
            }
        ++o; // the status byte
    }
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES)
#define KR7_RECORD_AVX2 1

// pack_counts<4> four instants at a time: the four channels' values of the
// instants turned round into one vector per instant, each packed to its
// twelve bytes and stored as sixteen, whose last four the next store
// replaces. A frame's last store reaches three bytes past the frame.
__attribute__((target("avx2"))) void pack_counts4_avx2(const int32_t* const counts[], uint32_t frames,
                                                       uint8_t* out)
{
    // Drops the top byte of each 32-bit count and closes up the rest; the -1 entries give zeros.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const int32_t* c0 = counts[0];
    const int32_t* c1 = counts[1];
    const int32_t* c2 = counts[2];
    const int32_t* c3 = counts[3];
    uint8_t* o = out;
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t j = f * 8; j < f * 8 + 8; j += 4) {
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c0 + j));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c1 + j));
            const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c2 + j));
            const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c3 + j));
            // t0 holds c0[0], c1[0], c0[1], c1[1] and t2 the same of c2 and c3, so their low
            // halves joined are instant 0 and their high halves instant 1. t1 and t3 give instants
            // 2 and 3 in the same way.
            const __m128i t0 = _mm_unpacklo_epi32(a0, a1);
            const __m128i t1 = _mm_unpackhi_epi32(a0, a1);
            const __m128i t2 = _mm_unpacklo_epi32(a2, a3);
            const __m128i t3 = _mm_unpackhi_epi32(a2, a3);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                             _mm_shuffle_epi8(_mm_unpacklo_epi64(t0, t2), pack));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12),
                             _mm_shuffle_epi8(_mm_unpackhi_epi64(t0, t2), pack));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24),
                             _mm_shuffle_epi8(_mm_unpacklo_epi64(t1, t3), pack));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 36),
                             _mm_shuffle_epi8(_mm_unpackhi_epi64(t1, t3), pack));
            // Four instants of twelve bytes. Frames have to be packed upwards, because a frame's
            // last store spills into the start of the next one.
            o += 48;
        }
        ++o; // the status byte
    }
}

// The values copied four at a time with the lowest and highest of each of
// the four lanes; false (after the copy) where the answer may differ from
// std::minmax_element's: a NaN among the values, or a lowest or highest
// that is zero, which the lanes may have taken with either sign.
__attribute__((target("avx2"))) bool copy_min_max_avx2(const double* from, size_t count, double* to,
                                                       double& lowest, double& highest)
{
    // Of 10 values the lanes take 8 and the loop at the end the other 2. Fewer than 4 are only
    // copied.
    const size_t whole = count / 4 * 4;
    if (whole == 0) {
        std::copy(from, from + count, to);
        return false;
    }
    __m256d low = _mm256_loadu_pd(from);
    __m256d high = low;
    __m256d unordered = _mm256_setzero_pd();
    for (size_t i = 0; i < whole; i += 4) {
        const __m256d v = _mm256_loadu_pd(from + i);
        _mm256_storeu_pd(to + i, v);
        // With a NaN in either operand the instruction returns the second one, so the extremes
        // alone would not reveal it; `unordered` remembers it for each lane.
        low = _mm256_min_pd(v, low);
        high = _mm256_max_pd(v, high);
        unordered = _mm256_or_pd(unordered, _mm256_cmp_pd(v, v, _CMP_UNORD_Q));
    }
    alignas(32) double lows[4];
    alignas(32) double highs[4];
    _mm256_store_pd(lows, low);
    _mm256_store_pd(highs, high);
    bool nan = _mm256_movemask_pd(unordered) != 0;
    double lo = lows[0];
    double hi = highs[0];
    for (int k = 1; k < 4; ++k) {
        lo = lows[k] < lo ? lows[k] : lo;
        hi = highs[k] > hi ? highs[k] : hi;
    }
    for (size_t i = whole; i < count; ++i) {
        const double v = from[i];
        to[i] = v;
        nan = nan || v != v;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    // lowest and highest stay untouched on this path; copy_min_max then searches the copy itself.
    if (nan || lo == 0.0 || hi == 0.0)
        return false;
    lowest = lo;
    highest = hi;
    return true;
}
#endif

} // namespace

// Packs the counts first and the status bytes after them, since the last count store of a frame
// puts a zero on its status byte. The counts come in the order of the packed channels. With no
// channel a frame is its status byte alone.
void pack_record_frames(const int32_t* const counts[], int32_t channels, uint32_t frames,
                        const uint8_t* marks, int32_t markCount, uint8_t* out, size_t room)
{
    const size_t frameBytes = 24 * size_t(std::max(channels, 0)) + 1;
    uint32_t done = 0;
#ifdef KR7_RECORD_AVX2
    // Ten frames take 970 bytes, so with a room of 973 the vector version packs all ten. With less
    // it packs nine, and pack_counts<4>, which stays inside its frame, does the last.
    if (channels == 4 && frames > 0 && cpu_has_avx2()) {
        // The last frame's stores reach three bytes past it.
        done = size_t(frames) * frameBytes + 3 <= room ? frames : frames - 1;
        pack_counts4_avx2(counts, done, out);
    }
#else
    (void)room;
#endif
    switch (channels) {
    case 1:
        pack_counts<1>(counts, done, frames, out);
        break;
    case 2:
        pack_counts<2>(counts, done, frames, out);
        break;
    case 3:
        pack_counts<3>(counts, done, frames, out);
        break;
    case 4:
        pack_counts<4>(counts, done, frames, out);
        break;
    default:
        break;
    }
    uint8_t* status = out + frameBytes - 1;
    // Only frames whose eight marks all exist take the quick way. With 3 frames and 20 marks these
    // are 2; the third frame reads marks 16 to 19 and leaves its bits 4 to 7 at 0. Without marks
    // every status byte is 0.
    const uint32_t whole = marks != nullptr ? std::min(frames, uint32_t(std::max(markCount, 0)) / 8) : 0;
    for (uint32_t f = 0; f < whole; ++f, status += frameBytes)
        *status = status_of(marks + size_t(f) * 8);
    for (uint32_t f = whole; f < frames; ++f, status += frameBytes) {
        uint8_t bits = 0;
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t instant = static_cast<int32_t>(f) * 8 + i;
            if (marks != nullptr && instant < markCount && marks[instant] != 0)
                bits |= uint8_t(1u << i);
        }
        *status = bits;
    }
}

// Copies and finds the extremes in one pass where the vector version can answer, and otherwise
// searches the finished copy. For an empty range lowest and highest keep their old values.
void copy_min_max(const double* from, size_t count, double* to, double& lowest, double& highest)
{
    if (count == 0)
        return;
#ifdef KR7_RECORD_AVX2
    if (cpu_has_avx2() && copy_min_max_avx2(from, count, to, lowest, highest))
        return;
    // With AVX2 the call above has already copied everything before it returned false, so only the
    // search is left.
    if (!cpu_has_avx2())
        std::copy(from, from + count, to);
#else
    std::copy(from, from + count, to);
#endif
    const auto [low, high] = std::minmax_element(to, to + count);
    lowest = *low;
    highest = *high;
}

// ------------------------------------------------------------------ copiers

class RecordProcessor::CopierAc : public RecordProcessor::Copier
{
  public:
    CopierAc(const RecordInput& input, int32_t channel, k7700::RecorderAcLive& target)
        : input_(input), channel_(channel), target_(target)
    {
    }
    // Called by ProcessBlock under the buffer's lock. The length is the one Init gave the live
    // vector, so the input has to supply that many samples.
    void Copy() override
    {
        const double* samples = input_.GetAcSamples(channel_);
        std::vector<double>& out = target_.samples;
        // Without samples the previous ones and their extremes stay, while the error flags below
        // are still renewed.
        if (samples != nullptr && !out.empty())
            copy_min_max(samples, out.size(), out.data(), target_.minimum, target_.maximum);
        target_.icpError = input_.GetIcpError(channel_);
        target_.overload = input_.GetOverload(channel_);
        // Once set, the sticky flags stay until Init resets the live channels; WriteTail puts them
        // into the tail.
        target_.icpErrorSticky = target_.icpErrorSticky || target_.icpError;
        target_.overloadSticky = target_.overloadSticky || target_.overload;
    }

  private:
    const RecordInput& input_;
    int32_t channel_;
    k7700::RecorderAcLive& target_;
};

// A DC channel has one raw value per block, which also serves as its preview value, so no extremes
// are kept.
class RecordProcessor::CopierDc : public RecordProcessor::Copier
{
  public:
    CopierDc(const RecordInput& input, int32_t channel, k7700::RecorderDcLive& target)
        : input_(input), channel_(channel), target_(target)
    {
    }
    void Copy() override
    {
        target_.raw = input_.GetDcValue(channel_);
        target_.overload = input_.GetDcOverload(channel_);
        target_.overloadSticky = target_.overloadSticky || target_.overload;
    }

  private:
    const RecordInput& input_;
    int32_t channel_;
    k7700::RecorderDcLive& target_;
};

class RecordProcessor::CopierTacho : public RecordProcessor::Copier
{
  public:
    CopierTacho(const RecordInput& input, k7700::RecorderLive& target) : input_(input), target_(target) {}
    void Copy() override { target_.speed = input_.GetSpeed(); }

  private:
    const RecordInput& input_;
    k7700::RecorderLive& target_;
};

// -------------------------------------------------------------------- rings

void RecordProcessor::Ring::Append(const uint8_t* data, size_t count)
{
    // Every ring holds whole entries of `count` bytes, so one never splits.
    if (position + count > bytes.size()) {
        position = 0;
        wrapped = true;
    }
    // ProcessBlock appends only to a ring that exists, since an empty one has no room for the
    // copy.
    std::memcpy(bytes.data() + position, data, count);
    position += count;
    // Starting over at once keeps `position` on the oldest entry when `wrapped` is set. With three
    // entries of 100 bytes, the third append gives position 0 and the fourth replaces bytes 0 to
    // 99.
    if (position == bytes.size()) {
        position = 0;
        wrapped = true;
    }
}

// Hands the entries out oldest first, in at most two pieces. After four appends to a ring of three
// 100-byte entries these are bytes 100 to 299, then 0 to 99. An empty ring succeeds without a
// write, and a failed first piece stops the second.
template <class Write> bool RecordProcessor::Ring::Drain(Write&& write) const
{
    if (wrapped && position < bytes.size() && !write(bytes.data() + position, bytes.size() - position))
        return false;
    return position == 0 || write(bytes.data(), position);
}

// ---------------------------------------------------------------- processor

RecordProcessor::RecordProcessor() = default;
RecordProcessor::~RecordProcessor() = default;

bool RecordProcessor::Init(k7700::DataBufferRecord* buffer, RecordInput* input,
                           const k7700::SignalSourceSettings& channels, const k7700::RecordSettings& settings)
{
    // Any Init after the first marks a restart, which BuildBlock shows in the next block's header.
    if (initialised_)
        restartPending_ = true;
    else
        initialised_ = true;
    sequence_ = 0;
    buffer_ = buffer;
    input_ = input;
    settings_ = settings;
    // The pointers are stored before this test, so after a failure ProcessBlock finds the missing
    // one and returns at once.
    if (input_ == nullptr || buffer_ == nullptr)
        return false;
    header_ = input_->GetRecordHeader();
    // A channel wired from another instrument's channel is recorded with
    // the values derived from that channel.
    for (k7700::Sensor& sensor : header_.sensors)
        sensor.ApplySource();
    // The wanted rate can only lower the input's: from 51200 a wish of 12800 is taken, while 0 or
    // 102400 leaves 51200. This has to come before the frame count and the marks connector are
    // asked for the rate.
    if (channels.sampleRate > 0 && channels.sampleRate < header_.sampleRate)
        header_.sampleRate = channels.sampleRate;
    frames_ = input_->GetFramesPerBlock(header_.sampleRate);
    header_.groups = frames_;
    const size_t samples = size_t(frames_) * 8;

    {
        // The old copiers refer to the live part, so it is reset and the new set is made within
        // one hold of the lock.
        std::lock_guard guard(buffer_->GetLock());
        buffer_->live.ac = {};
        buffer_->live.dc = {};
        buffer_->live.speedPresent = false;
        copiers_.clear();
        // The group's first channel number, counted from 0 over all groups: 2 * kChannels for
        // group 2.
        const int32_t first = static_cast<int32_t>(channels.group) * k7700::RecordHeader::kChannels;
        for (int32_t c = 0; c < k7700::RecordHeader::kChannels; ++c) {
            // An AC channel is recorded only when the input has it on and the settings ask for it.
            // Otherwise it is switched off in the header too, which must match the channels in the
            // block.
            if (header_.channelOn[c] != 0 && channels.acOn[c]) {
                k7700::RecorderAcLive& live = buffer_->live.ac[size_t(c)];
                live.present = true;
                live.channel = static_cast<uint8_t>(first + c);
                live.samples.assign(samples, 0.0);
                live.unit = header_.sensors[c].GetUnit();
                copiers_.push_back(std::make_unique<CopierAc>(*input_, c, live));
            } else {
                header_.channelOn[c] = 0;
            }
        }
        for (int32_t c = 0; c < k7700::RecordHeader::kChannels; ++c) {
            // DC channels, like the tacho below, follow the settings alone; the input's own flag
            // is replaced.
            header_.dcOn[c] = channels.dcOn[c];
            if (!channels.dcOn[c])
                continue;
            k7700::RecorderDcLive& live = buffer_->live.dc[size_t(c)];
            live.present = true;
            live.channel = static_cast<uint8_t>(first + c);
            live.span = header_.sensorTypes[c].sensitivity;
            live.zero = header_.sensorTypes[c].offset;
            live.unit = header_.sensorTypes[c].unit;
            copiers_.push_back(std::make_unique<CopierDc>(*input_, c, live));
        }
        header_.tachoOn = channels.tachoOn;
        if (channels.tachoOn) {
            buffer_->live.speedPresent = true;
            copiers_.push_back(std::make_unique<CopierTacho>(*input_, buffer_->live));
        }
        // Needs the `present` flags set above, because they decide which addresses are collected.
        SetUpPreview();
    }

    marksConnector_ = &input_->GetMarksConnector(header_.sampleRate);
    blockHeaderSize_ = header_.blockHeaderSize;
    // BuildBlock puts the block header at frames * (24 * channels + 1), so BytesPerGroup has to
    // give that same frame size or the header would not end with the block.
    block_.assign(size_t(frames_) * header_.BytesPerGroup() + blockHeaderSize_, 0);
    for (std::vector<int32_t>& counts : counts_)
        counts.assign(size_t(frames_) * 8, 0);
    for (int32_t c = 0; c < k7700::RecordHeader::kChannels; ++c)
        header_.slots[c] = c;

    // Reckoned from the module's own rate, not the lowered one, since the samples per block are
    // the module's too: 4096 samples at 51200 Hz last 800,000 ticks, or 80 ms. Without a rate the
    // duration is 0 and the rings get no blocks.
    const int32_t moduleRate = input_->GetSampleRate();
    blockDuration_ = moduleRate > 0 ? uint64_t(std::max(input_->GetSamplesPerBlock(), 0)) *
                                          kRecordTicksPerSecond / uint64_t(moduleRate)
                                    : 0;
    // 0 stands for a recording without limit, and a negative duration counts as 0.
    lengthLimit_ = uint64_t(std::max<int64_t>(settings.GetDurationTicks(), 0));
    pretriggerTime_ = 0;

    dataRing_ = Ring{};
    previewRing_ = Ring{};
    // A free run is triggered by its first block, so its rings stay empty.
    if (settings.startOfRecording == k7700::KR7_REC_TRIGGER_FREERUN)
        return true;
    trigger_.InitLevel(settings.triggerLevel);
    const uint64_t pretrigger = uint64_t(std::max<int64_t>(settings.GetPretriggerTicks(), 0));
    // Rounded down to whole blocks: 2.05 s in blocks of 80 ms gives 25 blocks, which hold 2 s.
    const uint64_t blocks = blockDuration_ > 0 ? pretrigger / blockDuration_ : 0;
    try {
        // Each ring is a whole multiple of what Append gets per block, and both hold the same
        // number of blocks, so data and preview reach back equally far. With 0 blocks Drain later
        // succeeds without writing.
        dataRing_.bytes.assign(blocks * block_.size(), 0);
        previewRing_.bytes.assign(blocks * preview_.size() * sizeof(float), 0);
    } catch (const std::exception&) { // no memory for rings of that size
        dataRing_ = Ring{};
        previewRing_ = Ring{};
        return false;
    }
    return true;
}

// Collects the addresses of live values in the order of the preview row: speed, DC values, then
// minimum and maximum of each AC channel. With the tacho, one DC and two AC channels the row has 1
// + 1 + 4 = 6 values.
void RecordProcessor::SetUpPreview()
{
    // One row value per recorded tacho and DC channel, two (the minimum and
    // the maximum) per recorded AC channel.
    const size_t values = 2 * size_t(buffer_->GetSignalChannelCount()) +
                          (buffer_->HasTriggerChannel() ? 1 : 0) + size_t(buffer_->GetOtherChannelCount());
    previewSources_.clear();
    previewSources_.reserve(values);
    if (buffer_->live.speedPresent)
        previewSources_.push_back(&buffer_->live.speed);
    for (const k7700::RecorderDcLive& dc : buffer_->live.dc)
        if (dc.present)
            previewSources_.push_back(&dc.raw);
    for (const k7700::RecorderAcLive& ac : buffer_->live.ac)
        if (ac.present) {
            previewSources_.push_back(&ac.minimum);
            previewSources_.push_back(&ac.maximum);
        }
    // BuildPreview writes one element per collected address, so the buffer's channel counts must
    // cover all channels marked present.
    preview_.assign(values, 0.0f);
}

bool RecordProcessor::TestTrigger()
{
    switch (settings_.startOfRecording) {
    case k7700::KR7_REC_TRIGGER_EXTERNAL: {
        // These are the input's own marks, one per module sample, not those of marksConnector_.
        const uint8_t* marks = input_->GetInputMarks();
        const int32_t count = input_->GetSamplesPerBlock();
        return marks != nullptr && std::find(marks, marks + std::max(count, 0), uint8_t(1)) != marks + count;
    }
    case k7700::KR7_REC_TRIGGER_AMPLITUDE: {
        const double* samples = input_->GetAcSamples(settings_.triggerChannel);
        if (samples == nullptr)
            return false;
        bool crossed = false;
        // Update stands first in the condition, so the trigger sees every sample of the block even
        // after a crossing.
        for (size_t i = 0; i < size_t(frames_) * 8; ++i)
            crossed = trigger_.Update(samples[i]) || crossed;
        return crossed;
    }
    default:
        // A free run ends up here and triggers at once.
        return true;
    }
}

// `time` is that of the triggering block, and the start is set back by what the rings hold: ten
// stored blocks of 80 ms move it 0.8 s earlier, though not below 0. recordedTime_ starts at the
// same amount, so the length limit includes the pretrigger.
void RecordProcessor::Trigger(uint64_t time, int32_t bias)
{
    triggered_ = true;
    recordedTime_ = pretriggerTime_;
    const sys::FILETIME start = sys::u64_to_filetime(time - std::min(time, pretriggerTime_));
    // triggered_ is already set here, so after a failure ProcessBlock goes on to its write branch,
    // where writeError_ keeps it from writing and ends the recording.
    if (recorder_ == nullptr || recorder_->BeginWrite(header_, start, bias) != 0) {
        NoteWriteError();
        return;
    }
    // The rings are emptied before ProcessBlock writes the triggering block, which was not
    // appended to them, so the recording stays in time order without a repeated block. The preview
    // is skipped when the data failed.
    const bool data = dataRing_.Drain([this](const uint8_t* bytes, size_t count) {
        return recorder_->WriteData(bytes, static_cast<uint32_t>(count));
    });
    const bool preview = data && previewRing_.Drain([this](const uint8_t* bytes, size_t count) {
        return recorder_->WritePreview(reinterpret_cast<const float*>(bytes),
                                       static_cast<uint32_t>(count / sizeof(float)));
    });
    if (!preview)
        NoteWriteError();
}

// Takes the buffer's lock itself; Trigger, ProcessBlock and WriteTail call it without holding that
// lock.
void RecordProcessor::NoteWriteError()
{
    // Read before anything else can change it: the failed write's cause.
    const uint32_t cause = sys::GetLastError();
    writeError_ = true;
    if (buffer_ == nullptr)
        return;
    std::lock_guard guard(buffer_->GetLock());
    // Only the first cause is kept. After a failure in Trigger, ProcessBlock calls this a second
    // time for the same block, and that call must not replace it.
    if (!buffer_->live.writeError)
        buffer_->live.writeErrorCause = cause;
    buffer_->live.writeError = true;
}

namespace
{

// The calling thread's CPU time (user and system) in 100-ns ticks.
uint64_t thread_cpu_ticks()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // 1.5 s gives 10,000,000 + 5,000,000 = 15,000,000 ticks.
    return static_cast<uint64_t>(t.tv_sec) * 10000000u + static_cast<uint64_t>(t.tv_nsec) / 100u;
}

// Adds the thread's CPU time from its making to its end to `total`.
struct CpuSpan {
    // The clock is that of the calling thread, so a span has to be made and ended on the same
    // thread.
    explicit CpuSpan(uint64_t& sum) : total(sum), start(thread_cpu_ticks()) {}
    ~CpuSpan() { total += thread_cpu_ticks() - start; }
    CpuSpan(const CpuSpan&) = delete;
    CpuSpan& operator=(const CpuSpan&) = delete;
    uint64_t& total;
    uint64_t start;
};

} // namespace

void RecordProcessor::ProcessBlock(uint64_t time, int32_t bias)
{
    // Made first so that early returns are counted too. It adds its time only when the method
    // ends, so the writerCpuTime set below covers the earlier blocks but not this one.
    const CpuSpan span(cpuTime_);
    if (finished_ || input_ == nullptr || buffer_ == nullptr)
        return;
    // Must come before the time is counted and the block is stored: Trigger uses pretriggerTime_
    // as the rings stand without this block.
    if (!triggered_ && TestTrigger())
        Trigger(time, bias);
    if (triggered_) {
        // The triggering block counts as recorded. With 2 s of pretrigger, a limit of 10 s and
        // blocks of 80 ms, the 100th block reaches the limit. finished_ is set before the write
        // below, so that block is still written and later ones are ignored.
        recordedTime_ += blockDuration_;
        if (lengthLimit_ != 0 && recordedTime_ >= lengthLimit_)
            finished_ = true;
    } else if (dataRing_.Exists() && !dataRing_.wrapped) {
        // Grows only until the ring is full, so it equals the time stored: with room for 25 blocks
        // it stops at 25 * 80 ms = 2 s, however long the wait.
        pretriggerTime_ += blockDuration_;
    }

    {
        std::lock_guard guard(buffer_->GetLock());
        for (const std::unique_ptr<Copier>& copier : copiers_)
            copier->Copy();
        buffer_->changed = 1;
        k7700::RecorderLive& live = buffer_->live;
        live.recordedTime = static_cast<int64_t>(recordedTime_);
        live.lengthLimit = static_cast<int64_t>(lengthLimit_);
        live.hasData = true;
        live.waitingForTrigger = !triggered_;
        const TriggerMarkDecimator* decimator =
            marksConnector_ != nullptr ? marksConnector_->decimator : nullptr;
        live.doubleMark = decimator != nullptr && decimator->DoubleMarkInBlock();
        // Without a length limit the buffer reads as finished from the first block on; with one,
        // only when the limit is reached or a write fails.
        live.finished = lengthLimit_ != 0 ? finished_ : true;
        live.writerCpuTime = static_cast<int64_t>(cpuTime_);
    }

    // Both are built while waiting as well, because the rings may take them. BuildPreview reads
    // the live values, so it has to follow the copiers.
    BuildBlock();
    BuildPreview();

    if (triggered_) {
        // writeError_ comes first so that nothing is written to a recorder whose BeginWrite or
        // ring output failed. Data goes before preview, as in Trigger.
        if (!writeError_ && recorder_ != nullptr &&
            recorder_->WriteData(block_.data(), static_cast<uint32_t>(block_.size())) &&
            recorder_->WritePreview(preview_.data(), static_cast<uint32_t>(preview_.size())))
            return;
        // A failed write ends the recording; the buffer shows it at once,
        // since no later block updates it.
        NoteWriteError();
        finished_ = true;
        std::lock_guard guard(buffer_->GetLock());
        buffer_->live.finished = true;
        buffer_->live.writeError = true;
    } else if (dataRing_.Exists()) {
        dataRing_.Append(block_.data(), block_.size());
        // The preview ring can be empty while the data ring is not, namely when no preview value
        // is recorded.
        if (previewRing_.Exists())
            previewRing_.Append(reinterpret_cast<const uint8_t*>(preview_.data()),
                                preview_.size() * sizeof(float));
    }
}

void RecordProcessor::BuildBlock()
{
    // Each recorded channel's counts first, a channel's block at a time;
    // then the frames: per sample instant each channel's three bytes, and
    // per eight instants the status byte of their marks.
    std::array<const int32_t*, k7700::RecordHeader::kChannels> counts{};
    int32_t count = 0;
    const uint32_t instants = frames_ * 8;
    for (int32_t c = 0; c < k7700::RecordHeader::kChannels; ++c)
        if (buffer_->live.ac[size_t(c)].present) {
            // counts_ is filled by packed order, not by channel number: with only channels 0 and 2
            // recorded, channel 2 uses counts_[1]. A channel without samples is written as zeros,
            // so the block keeps its size.
            std::vector<int32_t>& to = counts_[size_t(count)];
            const double* s = input_->GetAcSamples(c);
            if (s == nullptr)
                std::fill(to.begin(), to.end(), 0);
            else
                input_->EncodeSamples(c, s, instants, to.data());
            counts[size_t(count)] = to.data();
            ++count;
        }
    const uint8_t* marks = marksConnector_ != nullptr ? marksConnector_->marks : nullptr;
    const int32_t markCount = marksConnector_ != nullptr ? marksConnector_->count : 0;
    pack_record_frames(counts.data(), count, frames_, marks, markCount, block_.data(), block_.size());
    uint8_t* out = block_.data() + size_t(frames_) * (24 * size_t(count) + 1);
    // The module's block header behind the frames, with the record's own
    // sequence number and checksum.
    uint8_t* header = out;
    // Done after the packing, whose last stores may have reached the header's first bytes.
    // Clearing it first also leaves zeros wherever the input gives no header or a shorter one.
    std::fill(header, header + blockHeaderSize_, uint8_t(0));
    if (const uint8_t* source = input_->GetBlockHeader(); source != nullptr)
        std::memcpy(header, source, std::min(blockHeaderSize_, kInputBlockHeaderSize));
    if (blockHeaderSize_ >= kInputBlockHeaderSize) {
        // Has to follow the copy, which would overwrite it, and precede the checksum over bytes 0
        // to 14. The byte goes from 255 back to 0.
        header[3] = sequence_++;
        header[15] = XorChecksum(header, 15);
    }
    if (restartPending_) {
        // The first block after a repeated preparation carries an invalid
        // block header.
        restartPending_ = false;
        // The invalid block has used number 0, so the count is set back and the first valid block
        // is number 0 again. Byte 0 is cleared after the checksum was taken and is not included in
        // it.
        sequence_ = 0;
        if (blockHeaderSize_ > 0)
            header[0] = 0;
    }
}

void RecordProcessor::BuildPreview()
{
    // Narrows each double to the float that WritePreview takes, in the order SetUpPreview
    // collected.
    for (size_t i = 0; i < previewSources_.size(); ++i)
        preview_[i] = static_cast<float>(*previewSources_[i]);
}

void RecordProcessor::WriteTail()
{
    if (buffer_ == nullptr)
        return;
    // Measured by hand instead of with a CpuSpan, because the sum has to be complete before it is
    // put into the buffer at the end.
    const uint64_t cpuStart = thread_cpu_ticks();
    k7700::RecordTail tail = k7700::RecordTail::Default();
    {
        // Held only while the flags are collected; EndWrite runs without it, so readers of the
        // buffer do not wait for the file.
        std::lock_guard guard(buffer_->GetLock());
        const TriggerMarkDecimator* decimator =
            marksConnector_ != nullptr ? marksConnector_->decimator : nullptr;
        tail.record = decimator != nullptr && decimator->DoubleMarkSticky();
        for (int32_t c = 0; c < k7700::RecordHeader::kChannels; ++c) {
            const k7700::RecorderAcLive& ac = buffer_->live.ac[size_t(c)];
            if (ac.present) {
                // Row 3 takes the AC channels' ICP errors, row 4 their overloads and row 5 the DC
                // overloads. Channels not recorded keep the default tail's values.
                tail.flags[3][c] = ac.icpErrorSticky;
                tail.flags[4][c] = ac.overloadSticky;
            }
            const k7700::RecorderDcLive& dc = buffer_->live.dc[size_t(c)];
            if (dc.present)
                tail.flags[5][c] = dc.overloadSticky;
        }
    }
    // Without a recorder there is nothing to end, which counts as success.
    const bool written = recorder_ == nullptr || recorder_->EndWrite(tail) == 0;
    // A tail that could not be written is a failed write like any other:
    // the page reports it when the recording ends.
    if (!written)
        NoteWriteError();
    cpuTime_ += thread_cpu_ticks() - cpuStart;
    std::lock_guard guard(buffer_->GetLock());
    buffer_->live.writerCpuTime = static_cast<int64_t>(cpuTime_);
}

// copiers_ and previewSources_ still point into the old buffer afterwards. They stay unused
// because ProcessBlock returns while buffer_ is null, and a successful Init builds both anew.
void RecordProcessor::FreeBuffers()
{
    dataRing_ = Ring{};
    previewRing_ = Ring{};
    recorder_ = nullptr;
    buffer_ = nullptr;
}
