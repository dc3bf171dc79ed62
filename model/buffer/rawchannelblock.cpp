#include "model/buffer/rawchannelblock.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/base/helpers.h"
#include "core/base/undef.h"
#include "dsp/biquadstep.h"
#include "dsp/iirfilter.h"
#include "dsp/simdclones.h"
#include "platform/sys/cstring.h"

namespace k7700
{

namespace
{

constexpr double kCountsToVolts = 0.0016450881958007813;
constexpr double kDcPerCount = 0.7354736328125;
constexpr double kVoltsPerCount = 1.52587890625e-05 * 8.55;
constexpr uint8_t kFaultBits[RawChannelBlock::kChannels] = {0x80, 0x40, 0x20, 0x10};

const std::vector<double>& no_values()
{
    static const std::vector<double> none;
    return none;
}

bool valid_channel(int32_t c)
{
    return c >= 0 && c < RawChannelBlock::kChannels;
}

static_assert(std::endian::native == std::endian::little, "the samples are read as little-endian words");

// The eight bits of `bits` as eight bytes of 0 or 1, bit f into to[f]: the
// byte copied into every byte of a word, each byte's own bit kept, and a
// byte that kept its bit carried up into its top bit (no byte carries into
// the next: the largest sum is 0x80 + 0x7F).
inline void spread_bits(uint8_t bits, uint8_t to[8])
{
    const uint64_t kept = (bits * 0x0101010101010101ull) & 0x8040201008040201ull;
    const uint64_t bytes = ((kept + 0x7F7F7F7F7F7F7F7Full) >> 7) & 0x0101010101010101ull;
    std::memcpy(to, &bytes, sizeof bytes);
}

// The samples of N slots over `groups` groups: each slot's values into its
// own array, times its scale; a slot overloads when a sample's most
// significant byte is 0x7E-0x82 (near full scale). Each sample is read as a
// 4-byte word whose top byte is the next sample's or the group's pulse byte,
// so no read leaves the data part.
template <int N>
void decode_groups(const uint8_t* data, uint32_t groups, uint32_t bytesPerGroup, double* const out[],
                   const double scale[], bool overload[])
{
    double* o[N];
    double k[N];
    uint32_t over[N];
    for (int s = 0; s < N; ++s) {
        o[s] = out[s];
        k[s] = scale[s];
        over[s] = 0;
    }
    // Unrolled over a group, so that the slots' pointers, scales and flags
    // stay in registers.
    for (uint32_t g = 0; g < groups; ++g, data += bytesPerGroup) {
#pragma GCC unroll 8
        for (int f = 0; f < 8; ++f) {
#pragma GCC unroll 4
            for (int s = 0; s < N; ++s) {
                uint32_t word;
                std::memcpy(&word, data + 3 * (f * N + s), sizeof word);
                const int32_t count = static_cast<int32_t>(word << 8) >> 8; // bits 0-23, signed
                o[s][f] = count * k[s];
                over[s] |= static_cast<uint8_t>((word >> 16) - 0x7E) <= 4 ? 1u : 0u;
            }
        }
        for (int s = 0; s < N; ++s)
            o[s] += 8;
    }
    for (int s = 0; s < N; ++s)
        overload[s] = over[s] != 0;
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES)
#define KR7_DECODE_AVX2 1

// The DC cancellers of the four slots as the lanes of one vector, lane s
// the canceller of slot s: their coefficients (b0 is 1 for each) and their
// delay lines, read before a block and written back after it.
struct CancelLanes {
    __m256d b0, b1, b2, a1, a2;
    __m256d z1, z2;
};

// decode_groups<4> on AVX2 vectors, the layout of every board with four
// channels on: per frame the four slots' samples at once (their three bytes
// into a 32-bit lane each, the sign of bit 23 carried up, converted to double
// and times the slot's scale, which is the exact conversion and the one
// rounding of the scalar code), then eight frames turned round into each
// slot's eight values. The last frame is read from three bytes earlier, so
// that no read leaves its group. Needs a group of at least 97 bytes.
//
// Cancelling: each frame then goes through the slots' DC cancellers, one
// lane each, before it is stored: each lane's step is the one of the
// canceller's own filter (biquad_step), or the first-order step that gives
// the same bits (first_order_step; the caller has checked that it may), so
// every value is the one the canceller gives after the decode, to the bit
// (AVX2 has no fused multiply-add). The cancellers' recursion waits on its
// own results at every frame; the decoding of the next frames fills those
// waits, where a pass of its own after the decode would only wait.
enum class Cancelling { None, Biquad, FirstOrder };

template <Cancelling Cancel>
__attribute__((target("avx2"), always_inline)) inline void
decode_groups4_avx2_pass(const uint8_t* data, uint32_t groups, uint32_t bytesPerGroup, double* const out[],
                         const double scale[], bool overload[], CancelLanes* lanes)
{
    const __m128i samples = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i lastSamples = _mm_setr_epi8(3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 12, 13, 14, -1);
    const __m256d k = _mm256_setr_pd(scale[0], scale[1], scale[2], scale[3]);
    const __m128i nearFull = _mm_set1_epi32(0x7E);
    const __m128i four = _mm_set1_epi32(4);
    __m128i over = _mm_setzero_si128();
    double* o0 = out[0];
    double* o1 = out[1];
    double* o2 = out[2];
    double* o3 = out[3];
    __m256d b0{}, b1{}, b2{}, a1{}, a2{}, z1{}, z2{};
    __m256d lastIn{}, lastOut{}; // the last frame before and after its step
    if constexpr (Cancel != Cancelling::None) {
        b0 = lanes->b0;
        b1 = lanes->b1;
        b2 = lanes->b2;
        a1 = lanes->a1;
        a2 = lanes->a2;
        z1 = lanes->z1;
        z2 = lanes->z2;
    }
    for (uint32_t g = 0; g < groups; ++g, data += bytesPerGroup) {
        __m256d frame[8];
        for (int f = 0; f < 8; ++f) {
            const __m128i raw =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + (f < 7 ? 12 * f : 81)));
            const __m128i word = _mm_shuffle_epi8(raw, f < 7 ? samples : lastSamples);
            // The most significant byte 0x7E-0x82: its distance from 0x7E,
            // unsigned, at most 4.
            const __m128i above = _mm_sub_epi32(_mm_srli_epi32(word, 16), nearFull);
            over = _mm_or_si128(over, _mm_cmpeq_epi32(_mm_min_epu32(above, four), above));
            const __m128i count = _mm_srai_epi32(_mm_slli_epi32(word, 8), 8);
            frame[f] = _mm256_mul_pd(_mm256_cvtepi32_pd(count), k);
        }
        if constexpr (Cancel == Cancelling::Biquad)
            for (__m256d& x : frame)
                biquad_step<true>(b0, b1, b2, a1, a2, z1, z2, x);
        if constexpr (Cancel == Cancelling::FirstOrder) {
            lastIn = frame[7];
            for (__m256d& x : frame)
                first_order_step(b1, a1, z1, x);
            lastOut = frame[7];
        }
        for (int half = 0; half < 2; ++half) {
            const __m256d* r = frame + 4 * half;
            const __m256d t0 = _mm256_unpacklo_pd(r[0], r[1]);
            const __m256d t1 = _mm256_unpackhi_pd(r[0], r[1]);
            const __m256d t2 = _mm256_unpacklo_pd(r[2], r[3]);
            const __m256d t3 = _mm256_unpackhi_pd(r[2], r[3]);
            _mm256_storeu_pd(o0 + 4 * half, _mm256_permute2f128_pd(t0, t2, 0x20));
            _mm256_storeu_pd(o1 + 4 * half, _mm256_permute2f128_pd(t1, t3, 0x20));
            _mm256_storeu_pd(o2 + 4 * half, _mm256_permute2f128_pd(t0, t2, 0x31));
            _mm256_storeu_pd(o3 + 4 * half, _mm256_permute2f128_pd(t1, t3, 0x31));
        }
        o0 += 8;
        o1 += 8;
        o2 += 8;
        o3 += 8;
    }
    if constexpr (Cancel == Cancelling::FirstOrder)
        z2 = b2 * lastIn - a2 * lastOut;
    if constexpr (Cancel != Cancelling::None) {
        lanes->z1 = z1;
        lanes->z2 = z2;
    }
    alignas(16) uint32_t flags[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(flags), over);
    for (int s = 0; s < 4; ++s)
        overload[s] = flags[s] != 0;
}

__attribute__((target("avx2"))) void decode_groups4_avx2(const uint8_t* data, uint32_t groups,
                                                         uint32_t bytesPerGroup, double* const out[],
                                                         const double scale[], bool overload[])
{
    decode_groups4_avx2_pass<Cancelling::None>(data, groups, bytesPerGroup, out, scale, overload, nullptr);
}

// The four slots' values through their DC cancellers as they are decoded;
// false (nothing decoded) unless each slot's canceller is one section with
// a b0 of 1.
__attribute__((target("avx2"))) bool
decode_cancel_groups4_avx2(const uint8_t* data, uint32_t groups, uint32_t bytesPerGroup, double* const out[],
                           const double scale[], bool overload[],
                           SignalAnalysis::DcBlocker* const cancellers[4])
{
    const double* coef[4];
    double* delay[4];
    bool firstOrder = true;
    for (int s = 0; s < 4; ++s) {
        if (cancellers[s] == nullptr || !cancellers[s]->Section(coef[s], delay[s]) || coef[s][0] != 1.0)
            return false;
        // The first-order step's conditions: its coefficients, a z2 of zero,
        // and values that stay far from overflow (a scale of at most 1e200
        // keeps the values below 1e207, and the canceller's output within
        // twice its input's size and the z1 it starts from).
        const double* c = coef[s];
        firstOrder = firstOrder && c[1] == -1.0 && c[2] == 0.0 && c[4] == 0.0 && c[3] >= -1.0 &&
                     c[3] < -0.5 && delay[s][1] == 0.0 && std::fabs(delay[s][0]) <= 1e290 &&
                     std::fabs(scale[s]) <= 1e200;
    }
    // Per coefficient b0, b1, b2, a1, a2 and per delay z1, z2: the lanes.
    alignas(32) double c[5][4];
    alignas(32) double z[2][4];
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 5; ++i)
            c[i][s] = coef[s][i];
        z[0][s] = delay[s][0];
        z[1][s] = delay[s][1];
    }
    CancelLanes lanes{_mm256_load_pd(c[0]), _mm256_load_pd(c[1]), _mm256_load_pd(c[2]), _mm256_load_pd(c[3]),
                      _mm256_load_pd(c[4]), _mm256_load_pd(z[0]), _mm256_load_pd(z[1])};
    if (firstOrder)
        decode_groups4_avx2_pass<Cancelling::FirstOrder>(data, groups, bytesPerGroup, out, scale, overload,
                                                         &lanes);
    else
        decode_groups4_avx2_pass<Cancelling::Biquad>(data, groups, bytesPerGroup, out, scale, overload,
                                                     &lanes);
    _mm256_store_pd(z[0], lanes.z1);
    _mm256_store_pd(z[1], lanes.z2);
    for (int s = 0; s < 4; ++s) {
        delay[s][0] = z[0][s];
        delay[s][1] = z[1][s];
    }
    return true;
}

#endif

} // namespace

// ------------------------------------------------------------ BoardReading

void BoardReading::Set(uint16_t word, double converted)
{
    raw = word;
    value = converted;
    error = (word & 0x8000) != 0;
    i2cError = word == kI2cError;
    failed = error && !i2cError;
}

std::wstring voltage_text(const BoardReading& reading)
{
    CString text;
    text.Format(L"%.2f V", reading.value);
    return text;
}

std::wstring temperature_text(const BoardReading& reading)
{
    CString text;
    if (reading.i2cError)
        text.Format(L"error I2C (0x%x)", static_cast<unsigned>(reading.raw));
    else if (reading.error)
        text.Format(L"error (0x%x)", static_cast<unsigned>(reading.raw));
    else
        text.Format(L"%.1f \u00B0C", reading.value);
    return text;
}

// ------------------------------------------------------------------ Setup

bool RawChannelBlock::Setup(const RecordHeader& header, bool headerFirst, bool internalTacho,
                            bool allowTriple)
{
    ready_ = false;
    header_ = header;
    headerFirst_ = headerFirst;

    // The slot table decides how many bytes a frame takes: every switched-on
    // channel must be named by exactly one slot, or the frames would run past
    // the data part.
    if (!SlotChannels(header, slotChannels_, slotCount_))
        return false;
    if (header.groups == 0 || header.groups > kMaxGroups || header.sampleRate <= 0 || header.pulseDelay < 0 ||
        header.pulseDelay > kMaxPulseDelay)
        return false;

    useInternal_ = internalTacho && !external_;
    samplesPerBlock_ = header.groups * 8;
    const int32_t multiple = allowTriple && header.sampleRate == 196608 && samplesPerBlock_ % 3 != 0 ? 3 : 1;
    samplesPerRecord_ = samplesPerBlock_ * static_cast<uint32_t>(multiple);
    counter_ = samplesPerRecord_;
    switch (header.sampleRate) {
    case 32768:
        settling_ = 2;
        break;
    case 65536:
        settling_ = 3;
        break;
    case 196608:
        settling_ = 9;
        break;
    default:
        settling_ = 1;
        break;
    }
    if (settling_ % multiple != 0)
        settling_ += multiple - settling_ % multiple;

    for (const auto& listener : all_)
        listener->Setup(header_);

    pulsesA_.assign(samplesPerRecord_, 0);
    pulsesB_.assign(samplesPerRecord_, 0);
    speeds_.assign(samplesPerRecord_, 0.0);
    for (int32_t c = 0; c < kChannels; ++c) {
        Channel& ch = channels_[c];
        ch.fault = ch.overload = false;
        ch.status = {};
        const double sensitivity = header.sensors[c].GetSensitivity();
        // A sensitivity of 0 or below (or not a number) gives no scale.
        ch.usable = sensitivity > 0.0 && std::isfinite(sensitivity);
        ch.scale = ch.usable ? header.factors[c] * kCountsToVolts / sensitivity : 0.0;
        ch.values.assign(samplesPerRecord_, 0.0);
        ch.dc = 0.0;
        ch.dcMissing = false;
    }

    dataBytes_ = static_cast<size_t>(header.DataBytes());
    dataOffset_ = headerFirst ? kHeaderSize : 0;
    headerOffset_ = headerFirst ? 0 : dataBytes_;

    delay_.Setup(static_cast<uint32_t>(header.pulseDelay));
    internal_.Setup(header.tacho, header.sampleRate, 8, 10);
    elapsed_ = 0.0;
    blockDuration_ = static_cast<double>(samplesPerBlock_) / header.sampleRate;
    ready_ = true;
    return true;
}

// ----------------------------------------------------------------- Decode

bool RawChannelBlock::FaultCondition(int32_t c, uint8_t faultBits) const
{
    return header_.sensors[c].icp && (faultBits & kFaultBits[c]) != 0;
}

void RawChannelBlock::ReadWords(const uint8_t* header)
{
    uint16_t w[4];
    for (int i = 0; i < 4; ++i)
        w[i] = block_dc_word(header, i);
    if (boardStatus_ && (header[3] & 1)) {
        voltage_.Set(w[0], w[0] * kVoltsPerCount);
        temperature1_.Set(w[1], w[1] * 0.02 - 273.15);
        temperature2_.Set(w[2], w[2] * 0.02 - 273.15);
        return;
    }
    for (int32_t c = 0; c < kChannels; ++c) {
        Channel& ch = channels_[c];
        if (ch.dcSource) {
            const float v = ch.dcSource->GetDcValue();
            ch.dcMissing = !(v < FLT_MAX);
            ch.dc = ch.dcMissing ? undef_value() : v;
        } else {
            ch.dcMissing = w[c] == 0x7FFF;
            ch.dc = ch.dcMissing ? undef_value() : static_cast<int16_t>(w[c]) * kDcPerCount;
        }
    }
    for (const auto& listener : dc_)
        if (valid_channel(listener->channel))
            listener->OnValue(channels_[listener->channel].dc);
}

bool RawChannelBlock::Decode(const uint8_t* block, size_t size, SignalAnalysis::DcBlocker* const cancellers[])
{
    if (!ready_ || !block || size < dataBytes_ + kHeaderSize)
        return false;
    const uint8_t* header = block + headerOffset_;
    const bool settling = settling_ > 0;
    elapsed_ += blockDuration_;

    if (counter_ >= samplesPerRecord_) {
        counter_ = 0;
        for (int32_t c = 0; c < kChannels; ++c) {
            channels_[c].overload = false;
            if (!settling)
                channels_[c].fault = FaultCondition(c, header[6]);
        }
    } else if (!settling) {
        for (int32_t c = 0; c < kChannels; ++c)
            channels_[c].fault = channels_[c].fault || FaultCondition(c, header[6]);
    }

    ReadWords(header);

    const uint32_t bytesPerGroup = header_.BytesPerGroup();
    const uint32_t groups = header_.groups;
    const uint8_t* data = block + dataOffset_;
    double* out[kChannels] = {};
    double scale[kChannels] = {};
    bool overload[kChannels] = {};
    bool cancelled = false; // the cancellers ran in the decoding pass
    for (int32_t s = 0; s < slotCount_; ++s) {
        out[s] = channels_[slotChannels_[s]].values.data() + counter_;
        scale[s] = channels_[slotChannels_[s]].scale;
    }
    switch (slotCount_) {
    case 1:
        decode_groups<1>(data, groups, bytesPerGroup, out, scale, overload);
        break;
    case 2:
        decode_groups<2>(data, groups, bytesPerGroup, out, scale, overload);
        break;
    case 3:
        decode_groups<3>(data, groups, bytesPerGroup, out, scale, overload);
        break;
    case 4:
#ifdef KR7_DECODE_AVX2
        if (bytesPerGroup >= 97 && cpu_has_avx2()) {
            SignalAnalysis::DcBlocker* slotCancellers[kChannels] = {};
            for (int32_t s = 0; cancellers != nullptr && s < kChannels; ++s)
                slotCancellers[s] = cancellers[slotChannels_[s]];
            cancelled = cancellers != nullptr && decode_cancel_groups4_avx2(data, groups, bytesPerGroup, out,
                                                                            scale, overload, slotCancellers);
            if (!cancelled)
                decode_groups4_avx2(data, groups, bytesPerGroup, out, scale, overload);
            break;
        }
#endif
        decode_groups<4>(data, groups, bytesPerGroup, out, scale, overload);
        break;
    default:
        break;
    }
    const uint32_t n = groups * 8;
    if (cancellers != nullptr && !cancelled) {
        SignalAnalysis::DcBlocker* used[kChannels];
        double* values[kChannels];
        int count = 0;
        for (int32_t c = 0; c < kChannels; ++c) {
            if (cancellers[c] == nullptr)
                continue;
            used[count] = cancellers[c];
            values[count++] = channels_[c].values.data() + counter_;
        }
        SignalAnalysis::DcBlocker::FilterInPlaceTogether(used, values, count, static_cast<int>(n));
    }
    for (int32_t s = 0; s < slotCount_; ++s)
        channels_[slotChannels_[s]].overload = channels_[slotChannels_[s]].overload || overload[s];

    // The tacho input: one bit per frame in each group's last byte, lined up
    // with the samples by the delay line.
    uint8_t* pulses = pulsesA_.data() + counter_;
    const uint8_t* pulseByte = data + bytesPerGroup - 1;
    for (uint32_t g = 0; g < groups; ++g, pulseByte += bytesPerGroup, pulses += 8)
        spread_bits(*pulseByte, pulses);
    delay_.Delay(pulsesA_.data() + counter_, n);
    const uint32_t at = counter_ + n;
    if (useInternal_ && !external_) {
        internal_.AddBlock(pulsesA_.data() + counter_, n, pulsesB_.data() + counter_,
                           speeds_.data() + counter_);
    } else {
        std::memcpy(pulsesB_.data() + counter_, pulsesA_.data() + counter_, n);
    }
    counter_ = at;

    if (counter_ >= samplesPerRecord_)
        CompleteRecord();
    if (settling_ > 0)
        --settling_;
    return true;
}

void RawChannelBlock::CompleteRecord()
{
    for (const auto& listener : ac_)
        if (valid_channel(listener->channel))
            listener->OnSamples(channels_[listener->channel].values.data(), samplesPerRecord_);
    for (const auto& listener : tacho_)
        listener->OnSpeeds(speeds_.data(), pulsesB_.data(), samplesPerRecord_);
    if (external_)
        external_->Evaluate(1, speeds_.data(), pulsesB_.data(), samplesPerRecord_, tachoState_);
    else
        tachoState_ = internal_.State();
    const bool settling = settling_ > 0;
    for (Channel& ch : channels_) {
        // A channel without a usable sensitivity is a sensor fault in every
        // record: its values are zeros, not measurements.
        if (!settling || !ch.usable)
            ch.status.fault = ch.fault || !ch.usable;
        ch.status.overload = ch.overload;
        ch.status.dcMissing = ch.dcMissing;
    }
}

// ------------------------------------------------------------ header checks

int32_t RawChannelBlock::CheckHeaderAt(const uint8_t* header)
{
    if (!has_block_signature(header))
        return HEADER_SIGNATURE;
    return block_header_check_byte_ok(header) ? HEADER_OK : HEADER_CHECKSUM;
}

int32_t RawChannelBlock::CheckHeader(const uint8_t* block, size_t size) const
{
    const size_t offset = headerFirst_ ? 0 : dataBytes_;
    if (!block || size < offset + kHeaderSize)
        return HEADER_SIGNATURE;
    return CheckHeaderAt(block + offset);
}

bool RawChannelBlock::SlotChannels(const RecordHeader& header, int32_t channels[kChannels], int32_t& count)
{
    bool named[kChannels] = {};
    count = 0;
    for (int32_t slot : header.slots) {
        if (!valid_channel(slot))
            return false;
        if (!header.channelOn[slot])
            continue;
        if (named[slot])
            return false;
        named[slot] = true;
        channels[count++] = slot;
    }
    return count == header.ChannelsOn();
}

bool RawChannelBlock::IsHeaderFirst(const uint8_t* block, size_t size)
{
    if (!block || size < kHeaderSize)
        return false;
    if (CheckHeaderAt(block + size - kHeaderSize) == HEADER_OK)
        return false;
    return CheckHeaderAt(block) == HEADER_OK;
}

// --------------------------------------------------------------- the rest

void RawChannelBlock::Restart()
{
    elapsed_ = 0.0;
    delay_.Restart();
    internal_.Restart();
}

void RawChannelBlock::AddAcListener(std::shared_ptr<SignalAnalysis::AcSignalListener> listener)
{
    ac_.push_back(listener);
    all_.push_back(std::move(listener));
}

void RawChannelBlock::AddDcListener(std::shared_ptr<SignalAnalysis::DcSignalListener> listener)
{
    dc_.push_back(listener);
    all_.push_back(std::move(listener));
}

void RawChannelBlock::AddTachoListener(std::shared_ptr<SignalAnalysis::TachoSignalListener> listener)
{
    tacho_.push_back(listener);
    all_.push_back(std::move(listener));
}

bool RawChannelBlock::HasAcListener(int32_t channel) const
{
    for (const auto& listener : ac_)
        if (listener->channel == channel)
            return true;
    return false;
}

bool RawChannelBlock::SetDcSource(int32_t channel, std::shared_ptr<RawDcSource> source)
{
    if (!valid_channel(channel))
        return false;
    channels_[channel].dcSource = std::move(source);
    return true;
}

void RawChannelBlock::SetTachoEvaluator(std::shared_ptr<TachoEvaluator> evaluator)
{
    external_ = std::move(evaluator);
}

namespace
{

// The count of x counts: clamped to ±8388607 (0x7FFFFF and 0x800001),
// truncated toward zero, 0 for NaN. Written as selects so that a loop over
// a block runs side by side.
inline int32_t count_of(double x)
{
    const double known = x == x ? x : 0.0;
    const double low = known < -8388607.0 ? -8388607.0 : known;
    return static_cast<int32_t>(low > 8388607.0 ? 8388607.0 : low);
}

} // namespace

bool RawChannelBlock::EncodeSample(int32_t channel, double value, uint8_t bytes[3]) const
{
    bytes[0] = bytes[1] = bytes[2] = 0;
    if (!valid_channel(channel) || !channels_[channel].usable || channels_[channel].scale == 0.0)
        return false;
    const int32_t count = count_of(value / channels_[channel].scale);
    const uint32_t u = static_cast<uint32_t>(count);
    bytes[0] = static_cast<uint8_t>(u);
    bytes[1] = static_cast<uint8_t>(u >> 8);
    bytes[2] = static_cast<uint8_t>(u >> 16);
    return true;
}

namespace
{

// In the plain and the AVX2 copy (the same division, rounding and selects,
// four values at a time).
KR7_SIMD_CLONES void encode_counts(const double* values, uint32_t count, double scale, int32_t* counts)
{
    for (uint32_t i = 0; i < count; ++i)
        counts[i] = count_of(values[i] / scale);
}

} // namespace

bool RawChannelBlock::EncodeSamples(int32_t channel, const double* values, uint32_t count,
                                    int32_t* counts) const
{
    if (!valid_channel(channel) || !channels_[channel].usable || channels_[channel].scale == 0.0) {
        std::fill(counts, counts + count, 0);
        return false;
    }
    const double scale = channels_[channel].scale;
    encode_counts(values, count, scale, counts);
    return true;
}

double RawChannelBlock::Scale(int32_t channel) const
{
    return valid_channel(channel) ? channels_[channel].scale : 0.0;
}

const std::vector<double>& RawChannelBlock::Values(int32_t channel) const
{
    return valid_channel(channel) ? channels_[channel].values : no_values();
}

double* RawChannelBlock::ValuesData(int32_t channel)
{
    return valid_channel(channel) ? channels_[channel].values.data() : nullptr;
}

double RawChannelBlock::DcValue(int32_t channel) const
{
    return valid_channel(channel) ? channels_[channel].dc : undef_value();
}

bool RawChannelBlock::DcMissing(int32_t channel) const
{
    return !valid_channel(channel) || channels_[channel].dcMissing;
}

RawChannelBlock::ChannelStatus RawChannelBlock::Status(int32_t channel) const
{
    return valid_channel(channel) ? channels_[channel].status : ChannelStatus{};
}

} // namespace k7700
