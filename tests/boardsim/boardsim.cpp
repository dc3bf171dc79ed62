// The simulated measurement board: the D2XX entry points over up to eight
// boards and the second instrument, speaking the boards' command packets and
// streaming their data blocks. It is its own implementation of the board side
// of the protocol (it shares no code with the program's link), so the
// program's packets and decoding are checked against an independent peer.

#include "tests/boardsim/boardsim.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sys/ftd2xx.h"
#include "tests/boardsim/rig.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#define KR7SIM_EXPORT extern "C" __attribute__((visibility("default")))

// Copies of a function for the wider vector units, picked at load time (not
// in the builds that cannot run the load-time resolver; without the AVX-512
// copies where KR7_NO_AVX512 says).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES) && defined(KR7_NO_AVX512)
#define KR7SIM_CLONES __attribute__((target_clones("avx2", "default")))
#define KR7SIM_WIDE_CLONES
#elif defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES)
#if defined(__clang__)
#define KR7SIM_CLONES __attribute__((target_clones("avx512dq", "avx2", "default")))
#define KR7SIM_WIDE_CLONES __attribute__((target_clones("avx512dq", "default")))
#else
#define KR7SIM_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#define KR7SIM_WIDE_CLONES __attribute__((target_clones("arch=x86-64-v4", "default")))
#endif
#else
#define KR7SIM_CLONES
#define KR7SIM_WIDE_CLONES
#endif

namespace
{

constexpr int32_t kBoards = 8;
constexpr int32_t kChannels = 4;
constexpr size_t kPacket = 62;
constexpr size_t kFlashSize = 528;
constexpr uint32_t kGroups = 1024;
constexpr size_t kHeader = 16;
constexpr int32_t kTremix = kBoards; // the second instrument's slot

struct Tone {
    double hz = 0;
    double amplitude = 0;
};

// An allocator whose elements made without a value are left as they are:
// the outbox grows by a block that is written right after, not zeroed first.
template <class T> struct UninitAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <class U> UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The bytes a board has still to send: appended at the end (insert takes
// only the end as its position), taken from the front, in one array that is
// emptied whenever everything was taken, so that streaming reuses it.
class Outbox
{
    using Bytes = std::vector<uint8_t, UninitAllocator<uint8_t>>;

  public:
    using const_iterator = Bytes::const_iterator;
    const_iterator end() const { return bytes_.end(); }
    template <class It> void insert(const_iterator, It first, It last)
    {
        bytes_.insert(bytes_.end(), first, last);
    }
    void push_back(uint8_t byte) { bytes_.push_back(byte); }
    void clear()
    {
        bytes_.clear();
        head_ = 0;
    }
    bool empty() const { return head_ == bytes_.size(); }
    size_t size() const { return bytes_.size() - head_; }
    // n more bytes at the end, for the caller to fill (not cleared).
    uint8_t* Grow(size_t n)
    {
        bytes_.resize(bytes_.size() + n);
        return bytes_.data() + bytes_.size() - n;
    }
    // The last n bytes go again.
    void Shrink(size_t n) { bytes_.resize(bytes_.size() - std::min(n, size())); }
    // The first n bytes (at most size()) into `to`.
    void Take(uint8_t* to, size_t n)
    {
        std::memcpy(to, bytes_.data() + head_, n);
        head_ += n;
        if (head_ == bytes_.size())
            clear();
    }

  private:
    Bytes bytes_;
    size_t head_ = 0;
};

// One period of a tone of a whole number of hertz, in counts: sample n of
// the stream is values[n % values.size()]. Made on first use for the tone
// and rate it names; a tone of another frequency keeps it empty and is
// computed sample by sample.
struct TonePeriod {
    double hz = -1;
    double amplitude = 0;
    int32_t rate = 0;
    std::vector<int32_t> values;
};

struct Board {
    bool present = false;
    bool silent = false;
    bool ioError = false; // reads and writes fail with FT_IO_ERROR
    // The next `failWrites` writes of a command packet with code
    // `failCode` fail with FT_IO_ERROR.
    int32_t failWrites = 0;
    uint8_t failCode = 0;
    bool needsReset = false;
    bool open = false;
    int32_t rate = 32768;
    int32_t streamRate = 32768; // of the last start: what kr7sim_sample uses
    uint32_t channelsOn = 0x1;  // bit c: channel c
    uint32_t icpOn = 0;
    Tone tones[kChannels];
    TonePeriod periods[kChannels]; // of tones[] at streamRate
    // A channel whose rig signal is more than one whole-hertz tone at phase
    // 0 is computed sample by sample from signals[] (tones[] is unused).
    bool general[kChannels] = {};
    boardsim::ChannelSignal signals[kChannels];
    boardsim::RigTacho tacho; // 25 Hz
    uint64_t seed = 1;
    int32_t noise = 1000;
    uint16_t dc[kChannels] = {};
    // The channel factors of the set-up answer: a calibrated board's.
    float factors[kChannels] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The statistics answer: period word (bytes 30-33), then the words of
    // bytes 18-19, 26-27 and 28-29. What a board on the bench reports: the
    // default 25 Hz tacho in counts of the 12582912 Hz clock, a battery of
    // 7.40 V (word / 65536 · 8.55 V), 35.0 °C inside and 22.0 °C outside
    // (word · 0.02 K).
    uint32_t statPeriod = 503316;
    uint16_t statWords[3] = {56722, 15408, 14758};
    // Set by kr7sim_set_stat: in the statistics mode the board answers
    // every read, as a polling screen needs; else one answer per command.
    bool statRepeats = false;
    bool statActive = false;
    uint32_t icpFaults = 0;    // kr7sim_set_icp_faults
    uint32_t rigIcpFaults = 0; // the rig's "icp fault" lines
    std::map<uint32_t, int32_t> damage;
    int32_t setupFailures = 0;
    int32_t setupFaultKind = 0;
    int32_t setups = 0;
    uint8_t lastSetup[kPacket] = {};
    std::vector<uint8_t> commands;
    int32_t latency = 0;
    // Streaming.
    bool streaming = false;
    uint64_t nextSample = 0;
    uint32_t nextBlock = 0; // counted from the start command
    uint8_t blockNumber = 0;
    std::chrono::steady_clock::time_point started;
    uint64_t released = 0; // bytes of the stream handed out since the start
    Outbox out;
    std::vector<int32_t> runs[kChannels]; // a block's values of each channel
    std::vector<uint8_t> in;
    bool flashOpen = false;
    size_t flashExpected = 0;
};

struct Handle {
    int32_t board = 0;
    uint32_t readMs = 0;
    uint32_t writeMs = 0;
};

struct Simulator {
    std::mutex lock; // every member, and every board
    Board boards[kBoards + 1];
    double pace = 1.0;
    std::string accessCode = "KR7SVC1";
    uint8_t flash[kFlashSize] = {};
    int32_t flashWrites = 0;
    bool tremixOn = false;
    int32_t tremixLead = 0;
    int32_t openHandles = 0;
};

Simulator& Sim()
{
    static Simulator sim;
    return sim;
}

uint8_t Xor(const uint8_t* bytes, size_t count)
{
    uint8_t x = 0;
    for (size_t i = 0; i < count; ++i)
        x ^= bytes[i];
    return x;
}

uint64_t SplitMix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The signals of a board without a rig: tones of 50 + 100·c + 10·b Hz at
// 1000000 counts, noise of ±1000 counts seeded with 1, DC words 0x1000 + c,
// the 25 Hz tacho and the channel factors of a calibrated board.
void DefaultSignals(Board& b, int32_t index)
{
    b.seed = 1;
    b.noise = 1000;
    b.tacho = boardsim::RigTacho{};
    b.rigIcpFaults = 0;
    for (int32_t c = 0; c < kChannels; ++c) {
        b.tones[c] = {50.0 + 100.0 * c + 10.0 * index, 1000000.0};
        b.dc[c] = static_cast<uint16_t>(0x1000 + c);
        b.factors[c] = 1.0f;
        b.general[c] = false;
        b.signals[c] = {};
    }
}

void ResetBoard(Board& b, int32_t index, bool present)
{
    b = Board{};
    b.present = present;
    DefaultSignals(b, index);
}

// Nothing, or one tone of a whole number of hertz at phase 0: what the
// period tables make.
bool PlainSignal(const boardsim::ChannelSignal& s)
{
    if (!s.orders.empty() || !s.impacts.empty() || !s.currents.empty() || s.tones.size() > 1)
        return false;
    if (s.tones.empty())
        return true;
    const boardsim::RigTone& t = s.tones.front();
    return t.hz < 1e9 && t.hz == std::floor(t.hz) && std::fmod(t.phase, 360.0) == 0.0;
}

// The defaults, then what the rig gives board `index`: a listed channel's
// signal replaces its default tone, the rotor's 1x adds to either.
void ApplyRig(Board& b, int32_t index, const boardsim::Rig& rig)
{
    DefaultSignals(b, index);
    const boardsim::RigBoard& r = rig.boards[index];
    if (r.noise) {
        b.noise = *r.noise;
        b.seed = r.seed;
    }
    if (r.tacho)
        b.tacho = *r.tacho;
    for (int32_t c = 0; c < kChannels; ++c) {
        const boardsim::RigChannel& channel = r.channels[c];
        if (channel.dc)
            b.dc[c] = *channel.dc;
        b.factors[c] = static_cast<float>(channel.gain.value_or(1.0));
        if (channel.icpFault)
            b.rigIcpFaults |= 1u << c;
        boardsim::ChannelSignal s;
        if (channel.listed)
            s = channel.signal;
        else
            s.tones.push_back({b.tones[c].hz, b.tones[c].amplitude, 0.0});
        if (const auto order = rig.rotor.OrderOf(index, c))
            s.orders.push_back(*order);
        if (PlainSignal(s)) {
            b.tones[c] = s.tones.empty() ? Tone{} : Tone{s.tones.front().hz, s.tones.front().amplitude};
            continue;
        }
        b.tones[c] = Tone{};
        b.general[c] = true;
        b.signals[c] = std::move(s);
    }
}

// The rig file $KR7SIM_RIG names; false (after a line on stderr, unless
// `quiet`) when it cannot be read.
bool ReadRig(const char* path, boardsim::Rig& rig, bool quiet = false)
{
    std::string error;
    if (boardsim::LoadRig(path, rig, error))
        return true;
    if (quiet)
        return false;
    std::fprintf(stderr, "kr7sim: rig file %s: %s; the boards keep their default signals\n", path,
                 error.c_str());
    std::fflush(stderr);
    return false;
}

// At a set-up and a start command: the rig file read again, so that an edit
// between two measurements shows in the next (the board values of its
// set-up answer too); without $KR7SIM_RIG the board keeps what it has (the
// kr7sim_set_* settings). A file that cannot be read is told at the start
// command only, once a measurement.
void ReloadRig(Board& b, int32_t index, bool quiet = false)
{
    const char* path = std::getenv("KR7SIM_RIG");
    if (path == nullptr || *path == '\0' || index >= kBoards)
        return;
    boardsim::Rig rig;
    if (ReadRig(path, rig, quiet))
        ApplyRig(b, index, rig);
    else
        DefaultSignals(b, index);
}

void ResetAll(Simulator& sim, int32_t boards)
{
    for (int32_t i = 0; i <= kBoards; ++i)
        ResetBoard(sim.boards[i], i, i < boards);
    sim.tremixOn = false;
    sim.tremixLead = 0;
}

// The tone at phase hz·n/rate (of a whole turn: (hz·n mod rate) / rate),
// in counts, kept well inside int32_t (the sample is clamped to 24 bits
// after the noise is added).
int32_t ToneCounts(double amplitude, double turn)
{
    const double v = amplitude * std::sin(2.0 * M_PI * turn);
    return static_cast<int32_t>(std::clamp<int64_t>(std::llround(v), -(int64_t{1} << 30), int64_t{1} << 30));
}

const TonePeriod& PeriodOf(Board& b, int32_t channel)
{
    TonePeriod& p = b.periods[channel];
    const Tone& t = b.tones[channel];
    if (p.hz == t.hz && p.amplitude == t.amplitude && p.rate == b.streamRate)
        return p;
    p.hz = t.hz;
    p.amplitude = t.amplitude;
    p.rate = b.streamRate;
    p.values.clear();
    if (b.streamRate > 0 && t.hz >= 0.0 && t.hz < 1e9 && t.hz == std::floor(t.hz)) {
        const auto hz = static_cast<uint64_t>(t.hz);
        const auto rate = static_cast<uint64_t>(b.streamRate);
        const uint64_t period = rate / std::gcd(hz, rate);
        p.values.resize(period);
        for (uint64_t j = 0; j < period; ++j)
            p.values[j] =
                ToneCounts(t.amplitude, static_cast<double>(hz * j % rate) / static_cast<double>(rate));
    }
    return p;
}

// r % d for every 64-bit r by multiplications instead of a division (the
// noise takes one per sample): with m = 2^128 / d rounded up, r % d is the
// high 64 bits of (m · r mod 2^128) · d.
struct Modulus {
    uint64_t d;
    __uint128_t m;
    explicit Modulus(uint64_t divisor) : d(divisor), m(~__uint128_t{0} / divisor + 1) {}
    uint64_t Of(uint64_t r) const
    {
        const __uint128_t low = m * r;
        const __uint128_t bottom = (static_cast<__uint128_t>(static_cast<uint64_t>(low)) * d) >> 64;
        const __uint128_t top = static_cast<__uint128_t>(static_cast<uint64_t>(low >> 64)) * d;
        return static_cast<uint64_t>((top + bottom) >> 64);
    }
};

// The span of a board's noise values, 2 · noise + 1 (noise > 0).
Modulus NoiseSpan(const Board& b)
{
    return Modulus(2u * static_cast<uint64_t>(std::max(b.noise, 0)) + 1u);
}

// The tone plus the channel's noise at sample n, clamped to 24 bits.
int32_t WithNoise(const Board& b, const Modulus& span, int32_t board, int32_t channel, uint64_t n,
                  int32_t tone)
{
    int64_t noise = 0;
    if (b.noise > 0) {
        const uint64_t r = SplitMix(b.seed ^ (static_cast<uint64_t>(board) << 56) ^
                                    (static_cast<uint64_t>(channel) << 48) ^ n);
        noise = static_cast<int64_t>(span.Of(r)) - b.noise;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{tone} + noise, -8388607, 8388607));
}

// The noise of `count` samples of one channel from sample n on (noise > 0):
// SplitMix of key ^ n reduced to 0 .. span - 1, less the noise, as
// WithNoise takes it, but a block at a time and in doubles, which the
// processor runs side by side. Every step is exact for a span below 2^20:
// with the hash h·2^32 + l, x = h·(2^32 % span) + l stays below 2^53 and
// x % span is the hash's remainder; the rounded quotient x / span is the
// true one or one more, so x - floor(x / span)·span is the remainder or the
// remainder less span.
constexpr uint64_t kRunSpanLimit = uint64_t{1} << 20;

// In the plain copy and one for AVX-512 (its 64-bit multiplies and
// conversions are single instructions there); a processor with AVX2 and FMA
// but not AVX-512 runs NoiseRunAvx2 instead.
KR7SIM_WIDE_CLONES void NoiseRun(uint64_t key, uint64_t n, int32_t count, uint64_t span, int32_t noise,
                                 int32_t* out)
{
    const auto d = static_cast<double>(static_cast<int64_t>(span));
    const auto fold = static_cast<double>(static_cast<int64_t>((uint64_t{1} << 32) % span));
    const auto total = static_cast<uint64_t>(count);
    for (uint64_t i = 0; i < total; ++i) {
        const uint64_t r = SplitMix(key ^ (n + i));
        const double x = static_cast<double>(static_cast<int64_t>(r >> 32)) * fold +
                         static_cast<double>(static_cast<int64_t>(r & 0xFFFFFFFFu));
        // x is not negative: the whole part of the quotient is its floor.
        double rest = x - static_cast<double>(static_cast<int64_t>(x / d)) * d;
        rest = rest < 0 ? rest + d : rest;
        out[i] = static_cast<int32_t>(rest) - noise;
    }
}

// The tone of a period table from phase `at` on added to each noise value
// of the run and the sum clamped to 24 bits, as WithNoise does, a stretch of
// the table at a time so that the processor adds side by side. The sum
// stays inside int32_t: the tone within ±2^30, the noise below 2^19
// (kRunSpanLimit).
KR7SIM_CLONES void AddTone(const int32_t* values, size_t period, size_t at, int32_t* run, uint32_t count)
{
    uint32_t j = 0;
    while (j < count) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(count - j, period - at));
        const int32_t* tone = values + at;
        int32_t* out = run + j;
        for (uint32_t i = 0; i < n; ++i)
            out[i] = std::clamp(tone[i] + out[i], -8388607, 8388607);
        j += n;
        at += n;
        if (at == period)
            at = 0;
    }
}

// A block's sample part: per group, eight frames of the `N` channels'
// values (three bytes each, least significant first), then the group's
// tacho byte; returns the end. Each value goes as one four-byte store whose
// last byte the next store, the tacho byte or the header written after it
// replaces.
static_assert(std::endian::native == std::endian::little);
template <int32_t N> uint8_t* PackGroups(const int32_t* const* active, const uint8_t* tacho, uint8_t* to)
{
    for (uint32_t g = 0; g < kGroups; ++g) {
        for (uint32_t f = 0; f < 8; ++f) {
            const uint32_t j = g * 8u + f;
            for (int32_t k = 0; k < N; ++k) {
                std::memcpy(to, &active[k][j], 4);
                to += 3;
            }
        }
        *to++ = tacho[g];
    }
    return to;
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES)
// PackGroups<4> four instants at a time: the four channels' values of the
// instants turned round into one vector per instant, each packed to its
// twelve bytes and stored as sixteen, whose last four the next store, the
// tacho byte or the header written after the groups replaces.
__attribute__((target("avx2"))) uint8_t* PackGroups4Avx2(const int32_t* const* active, const uint8_t* tacho,
                                                         uint8_t* to)
{
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    for (uint32_t g = 0; g < kGroups; ++g) {
        for (uint32_t j = g * 8u; j < g * 8u + 8u; j += 4u) {
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(active[0] + j));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(active[1] + j));
            const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(active[2] + j));
            const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(active[3] + j));
            const __m128i t0 = _mm_unpacklo_epi32(a0, a1);
            const __m128i t1 = _mm_unpackhi_epi32(a0, a1);
            const __m128i t2 = _mm_unpacklo_epi32(a2, a3);
            const __m128i t3 = _mm_unpackhi_epi32(a2, a3);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                             _mm_shuffle_epi8(_mm_unpacklo_epi64(t0, t2), pack));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 12),
                             _mm_shuffle_epi8(_mm_unpackhi_epi64(t0, t2), pack));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 24),
                             _mm_shuffle_epi8(_mm_unpacklo_epi64(t1, t3), pack));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 36),
                             _mm_shuffle_epi8(_mm_unpackhi_epi64(t1, t3), pack));
            to += 48;
        }
        *to++ = tacho[g];
    }
    return to;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#define KR7SIM_PACK_AVX2 1

// 64-bit products of four lanes by one constant: AVX2 multiplies only 32 by
// 32 bits, so the low product plus both cross products moved up by 32 bits
// (the high product falls out of 64 bits).
__attribute__((target("avx2,fma"), always_inline)) inline __m256i Times(__m256i a, __m256i low, __m256i high)
{
    const __m256i cross =
        _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), low), _mm256_mul_epu32(a, high));
    return _mm256_add_epi64(_mm256_mul_epu32(a, low), _mm256_slli_epi64(cross, 32));
}

// Exact doubles of lanes below 2^52: the lane as the mantissa of 2^52,
// less 2^52.
__attribute__((target("avx2,fma"), always_inline)) inline __m256d Exact(__m256i a)
{
    const __m256i magic = _mm256_set1_epi64x(0x4330000000000000);
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(a, magic)), _mm256_castsi256_pd(magic));
}

// NoiseRun four samples at a time on AVX2 (with FMA, which every processor
// with AVX2 that this runs on has), which has no 64-bit multiply and no
// conversion between 64-bit integers and doubles: SplitMix with the
// products above, the hash's halves as exact doubles, then x, its quotient
// and remainder as NoiseRun forms them. Every product and sum is exact, so
// a fused multiply-add gives the same values. (The divide is not what bounds
// the loop: the emulated 64-bit multiplies are; a multiply by the span's
// reciprocal in its place ran no faster.)
__attribute__((target("avx2,fma"))) void NoiseRunAvx2(uint64_t key, uint64_t n, int32_t count, uint64_t span,
                                                      int32_t noise, int32_t* out)
{
    const auto d = static_cast<double>(static_cast<int64_t>(span));
    const auto fold = static_cast<double>(static_cast<int64_t>((uint64_t{1} << 32) % span));
    const __m256i keys = _mm256_set1_epi64x(static_cast<long long>(key));
    const __m256i golden = _mm256_set1_epi64x(static_cast<long long>(0x9E3779B97F4A7C15ull));
    const __m256i m1 = _mm256_set1_epi64x(0xBF58476D1CE4E5B9ull & 0xFFFFFFFFu);
    const __m256i m1High = _mm256_set1_epi64x(0xBF58476D1CE4E5B9ull >> 32);
    const __m256i m2 = _mm256_set1_epi64x(0x94D049BB133111EBull & 0xFFFFFFFFu);
    const __m256i m2High = _mm256_set1_epi64x(0x94D049BB133111EBull >> 32);
    const __m256i lowHalf = _mm256_set1_epi64x(0xFFFFFFFF);
    const __m256i four = _mm256_set1_epi64x(4);
    const __m256d dv = _mm256_set1_pd(d);
    const __m256d foldv = _mm256_set1_pd(fold);
    const __m256d zero = _mm256_setzero_pd();
    const __m128i noises = _mm_set1_epi32(noise);
    __m256i index =
        _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(n)), _mm256_setr_epi64x(0, 1, 2, 3));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m256i x = _mm256_add_epi64(_mm256_xor_si256(keys, index), golden);
        index = _mm256_add_epi64(index, four);
        x = Times(_mm256_xor_si256(x, _mm256_srli_epi64(x, 30)), m1, m1High);
        x = Times(_mm256_xor_si256(x, _mm256_srli_epi64(x, 27)), m2, m2High);
        x = _mm256_xor_si256(x, _mm256_srli_epi64(x, 31));
        const __m256d folded =
            _mm256_fmadd_pd(Exact(_mm256_srli_epi64(x, 32)), foldv, Exact(_mm256_and_si256(x, lowHalf)));
        const __m256d whole =
            _mm256_round_pd(_mm256_div_pd(folded, dv), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        __m256d rest = _mm256_fnmadd_pd(whole, dv, folded);
        rest = _mm256_add_pd(rest, _mm256_and_pd(_mm256_cmp_pd(rest, zero, _CMP_LT_OQ), dv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_sub_epi32(_mm256_cvttpd_epi32(rest), noises));
    }
    if (i < count)
        NoiseRun(key, n + static_cast<uint64_t>(i), count - i, span, noise, out + i);
}

bool HasAvx2Fma()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

bool HasAvx512()
{
#if defined(KR7_NO_AVX512)
    return false;
#else
    static const bool has = __builtin_cpu_supports("avx512dq");
    return has;
#endif
}
#define KR7SIM_NOISE_AVX2 1
#endif

// The noise of a run of samples as the block's values take it (span below
// kRunSpanLimit): on the AVX2 copy where the processor has AVX2 and FMA but
// not AVX-512, otherwise NoiseRun's copy for the processor.
void BlockNoise(uint64_t key, uint64_t n, int32_t count, uint64_t span, int32_t noise, int32_t* out)
{
#ifdef KR7SIM_NOISE_AVX2
    if (HasAvx2Fma() && !HasAvx512()) {
        NoiseRunAvx2(key, n, count, span, noise, out);
        return;
    }
#endif
    NoiseRun(key, n, count, span, noise, out);
}

int32_t Sample(Board& b, int32_t board, int32_t channel, uint64_t n)
{
    if (b.general[channel]) {
        const double v = b.signals[channel].Value(b.tacho, static_cast<double>(n) / b.streamRate);
        const auto counts = std::clamp<int64_t>(std::llround(v), -(int64_t{1} << 30), int64_t{1} << 30);
        return WithNoise(b, NoiseSpan(b), board, channel, n, static_cast<int32_t>(counts));
    }
    const TonePeriod& p = PeriodOf(b, channel);
    const Tone& t = b.tones[channel];
    const int32_t tone = !p.values.empty()
                             ? p.values[n % p.values.size()]
                             : ToneCounts(t.amplitude, t.hz * static_cast<double>(n) / b.streamRate);
    return WithNoise(b, NoiseSpan(b), board, channel, n, tone);
}

int32_t ChannelCount(uint32_t mask)
{
    return __builtin_popcount(mask & 0xF);
}

size_t BlockBytes(const Board& b)
{
    return kHeader + kGroups * (24u * static_cast<size_t>(ChannelCount(b.channelsOn)) + 1u);
}

// The tacho bits of `count` samples from sample `from` on (bit j of byte
// j / 8): the board's trigger marks the sample where the tacho's square
// wave rises, at half a turn, 1.5 turns, ... since the start command (the
// first sample at or past the edge).
void TachoMarks(const Board& b, uint64_t from, uint32_t count, uint8_t* bits)
{
    const boardsim::RigTacho& t = b.tacho;
    const double rate = b.streamRate;
    const auto mark = [&](uint64_t n) {
        const uint64_t j = n - from;
        bits[j / 8u] |= static_cast<uint8_t>(1u << (j % 8u));
    };
    if (t.Constant()) {
        if (!(t.from > 0.0))
            return;
        // Edge k at sample ceil((k + 0.5)·rate / f): exact for a whole
        // number of hertz, whose edges fall on a sample or well between two.
        const auto edge = [&](double k) { return std::ceil((k + 0.5) * rate / t.from); };
        const double first = static_cast<double>(from);
        const double end = first + count;
        double k = std::max(0.0, std::floor(first * t.from / rate - 0.5));
        while (edge(k) < first)
            ++k;
        for (double n = edge(k); n < end; n = edge(++k))
            mark(static_cast<uint64_t>(n));
        return;
    }
    // A ramp: the turns counted sample by sample.
    const auto half = [&](uint64_t n) { return std::floor(t.Turns(static_cast<double>(n) / rate) - 0.5); };
    double last = from > 0 ? half(from - 1) : -1.0;
    for (uint64_t n = from; n < from + count; ++n) {
        const double now = half(n);
        if (now > last)
            mark(n);
        last = now;
    }
}

// The next data block: the sample part, then the 16-byte header.
void AppendBlock(Board& b, int32_t board)
{
    const uint32_t index = b.nextBlock++;
    const auto found = b.damage.find(index);
    const int32_t damage = found == b.damage.end() ? 0 : found->second;
    if (damage == boardsim::DAMAGE_GAP)
        ++b.blockNumber;
    const size_t bytes = BlockBytes(b);
    uint8_t* to = b.out.Grow(bytes);
    // Each channel's tone steps through its period; a tone without one, and
    // a rig's signal that is more than one such tone, is computed sample by
    // sample.
    const Modulus span = NoiseSpan(b);
    const TonePeriod* periods[kChannels] = {};
    size_t phase[kChannels] = {};
    for (int32_t c = 0; c < kChannels; ++c) {
        periods[c] = &PeriodOf(b, c);
        if (!periods[c]->values.empty())
            phase[c] = b.nextSample % periods[c]->values.size();
    }
    // Each channel's values of the block first: with a period table and a
    // small span of noise, the noise of the whole block in one run and then
    // the tone added and the sum clamped as WithNoise does; otherwise sample
    // by sample.
    constexpr uint32_t kSamples = kGroups * 8u;
    const int32_t* active[kChannels] = {};
    int32_t count = 0;
    for (int32_t c = 0; c < kChannels; ++c) {
        if ((b.channelsOn & (1u << c)) == 0)
            continue;
        std::vector<int32_t>& run = b.runs[c];
        run.resize(kSamples);
        const std::vector<int32_t>& values = periods[c]->values;
        if (b.general[c] || values.empty()) {
            for (uint32_t j = 0; j < kSamples; ++j)
                run[j] = Sample(b, board, c, b.nextSample + j);
        } else if (b.noise > 0 && span.d < kRunSpanLimit) {
            const uint64_t key =
                b.seed ^ (static_cast<uint64_t>(board) << 56) ^ (static_cast<uint64_t>(c) << 48);
            BlockNoise(key, b.nextSample, static_cast<int32_t>(kSamples), span.d, b.noise, run.data());
            AddTone(values.data(), values.size(), phase[c], run.data(), kSamples);
        } else {
            size_t at = phase[c];
            for (uint32_t j = 0; j < kSamples; ++j) {
                run[j] = WithNoise(b, span, board, c, b.nextSample + j, values[at]);
                if (++at == values.size())
                    at = 0;
            }
        }
        active[count++] = run.data();
    }
    uint8_t tacho[kGroups] = {};
    TachoMarks(b, b.nextSample, kSamples, tacho);
    switch (count) {
    case 0:
        to = PackGroups<0>(active, tacho, to);
        break;
    case 1:
        to = PackGroups<1>(active, tacho, to);
        break;
    case 2:
        to = PackGroups<2>(active, tacho, to);
        break;
    case 3:
        to = PackGroups<3>(active, tacho, to);
        break;
    default:
#ifdef KR7SIM_PACK_AVX2
        // The header behind the groups takes the three bytes stored past them.
        if (HasAvx2()) {
            to = PackGroups4Avx2(active, tacho, to);
            break;
        }
#endif
        to = PackGroups<4>(active, tacho, to);
        break;
    }
    uint8_t* header = to;
    std::fill(header, header + kHeader, uint8_t{0});
    header[0] = 'K';
    header[1] = 'R';
    header[2] = '7';
    header[3] = b.blockNumber;
    for (int32_t c = 0; c < kChannels; ++c) {
        if (((b.icpFaults | b.rigIcpFaults) & (1u << c)) != 0)
            header[6] |= static_cast<uint8_t>(0x80u >> c);
        header[7 + 2 * c] = static_cast<uint8_t>(b.dc[c] >> 8);
        header[8 + 2 * c] = static_cast<uint8_t>(b.dc[c]);
    }
    header[15] = Xor(header, 15);
    if (damage == boardsim::DAMAGE_CHECK_BYTE)
        header[15] ^= 0x5A;
    if (damage == boardsim::DAMAGE_SIGNATURE)
        header[0] = 'X';
    b.nextSample += kGroups * 8u;
    ++b.blockNumber;
    if (damage == boardsim::DAMAGE_DROP)
        b.out.Shrink(bytes);
}

void Answer(Board& b, uint8_t* packet)
{
    b.out.insert(b.out.end(), packet, packet + kPacket);
}

void AnswerStat(Board& b)
{
    uint8_t a[kPacket] = {0x09, 0x09, 61};
    const size_t at[3] = {18, 26, 28};
    for (size_t k = 0; k < 3; ++k) {
        a[at[k]] = static_cast<uint8_t>(b.statWords[k] >> 8);
        a[at[k] + 1] = static_cast<uint8_t>(b.statWords[k]);
    }
    for (size_t k = 0; k < 4; ++k)
        a[30 + k] = static_cast<uint8_t>(b.statPeriod >> (24 - 8 * k));
    a[61] = Xor(a, 61);
    Answer(b, a);
}

void AnswerShort(Board& b, uint8_t code, uint8_t echo)
{
    uint8_t a[kPacket] = {code, echo, 3};
    a[3] = Xor(a, 3);
    Answer(b, a);
}

int32_t RateOfCode(uint8_t byte3)
{
    switch (byte3 & 0xFC) {
    case 0x00:
        return 32768;
    case 0x48:
        return 65536;
    case 0x90:
        return 196608;
    default:
        return 0;
    }
}

void Setup(Board& b, int32_t index, const uint8_t* p)
{
    ++b.setups;
    ReloadRig(b, index, true);
    std::memcpy(b.lastSetup, p, kPacket);
    if (b.setupFailures > 0) {
        --b.setupFailures;
        if (b.setupFaultKind == boardsim::SETUP_NO_ANSWER)
            return;
        uint8_t a[kPacket] = {0x05, 0x05, 61};
        if (b.setupFaultKind == boardsim::SETUP_ANSWER_ERROR)
            a[1] = 0xEF;
        a[61] = Xor(a, 61);
        if (b.setupFaultKind == boardsim::SETUP_ANSWER_XOR)
            a[61] ^= 0x33;
        Answer(b, a);
        return;
    }
    const int32_t rate = RateOfCode(p[3]);
    if (rate == 0) {
        AnswerShort(b, 0x05, 0xEF);
        return;
    }
    b.rate = rate;
    b.channelsOn = 0;
    b.icpOn = 0;
    for (int32_t c = 0; c < kChannels; ++c) {
        if ((p[4] & (0x80u >> c)) != 0)
            b.channelsOn |= 1u << c;
        if ((p[4] & (0x08u >> c)) != 0)
            b.icpOn |= 1u << c;
    }
    uint8_t a[kPacket] = {0x05, 0x05, 61};
    for (int32_t c = 0; c < kChannels; ++c) {
        if ((b.icpOn & (1u << c)) != 0)
            a[4] |= static_cast<uint8_t>(0x08u >> c);
        // Channel state 1: on; 0: off.
        if ((b.channelsOn & (1u << c)) != 0)
            a[6] |= static_cast<uint8_t>(1u << (6 - 2 * c));
    }
    // Six big-endian board values, floats: the four channel factors (the
    // rig's gains), the rate divisor and the last value, 1.0 each on a
    // calibrated board.
    for (int32_t k = 0; k < 6; ++k) {
        const uint32_t v = std::bit_cast<uint32_t>(k < kChannels ? b.factors[k] : 1.0f);
        a[13 + 4 * k] = static_cast<uint8_t>(v >> 24);
        a[14 + 4 * k] = static_cast<uint8_t>(v >> 16);
        a[15 + 4 * k] = static_cast<uint8_t>(v >> 8);
        a[16 + 4 * k] = static_cast<uint8_t>(v);
    }
    a[61] = Xor(a, 61);
    Answer(b, a);
}

void StartStream(Board& b, int32_t index)
{
    ReloadRig(b, index);
    b.streaming = true;
    b.streamRate = b.rate;
    b.nextSample = 0;
    b.nextBlock = 0;
    b.blockNumber = 0;
    b.released = 0;
    b.started = std::chrono::steady_clock::now();
    // The 16 bytes that open the stream: a header numbered 0xFF.
    uint8_t first[kHeader] = {'K', 'R', '7', 0xFF};
    first[15] = Xor(first, 15);
    b.out.insert(b.out.end(), first, first + kHeader);
}

void Command(Simulator& sim, int32_t index, const uint8_t* p)
{
    Board& b = sim.boards[index];
    b.commands.push_back(p[0]);
    if (b.silent)
        return;
    const uint8_t n = p[2];
    if (p[1] != 0xFF || n >= kPacket || Xor(p, n) != p[n]) {
        AnswerShort(b, p[0], 0xEF);
        return;
    }
    switch (p[0]) {
    case 0x05:
        Setup(b, index, p);
        break;
    case 0xDE:
        StartStream(b, index);
        break;
    case 0xDD:
        b.streaming = false;
        b.out.clear();
        break;
    case 0xB4:
        b.streaming = false;
        b.out.clear();
        b.needsReset = false;
        break;
    case 0xBE:
        AnswerShort(b, 0xBE, b.needsReset ? 0xBE : 0x00);
        break;
    case 0xCA: {
        uint8_t a[kPacket] = {0xCA, 0xCA, 12};
        const std::string id = "KR7BRD00" + std::to_string(index);
        std::memcpy(a + 3, id.data(), 9);
        a[12] = Xor(a, 12);
        Answer(b, a);
        break;
    }
    case 0x09:
        b.statActive = p[4] != 0;
        if (b.statActive)
            AnswerStat(b);
        break;
    case 0xAE:
        b.flashOpen = std::memcmp(p + 3, sim.accessCode.data(), 7) == 0;
        AnswerShort(b, 0xAE, b.flashOpen ? 0xAE : 0xEF);
        break;
    case 0xFD:
        if (b.flashOpen)
            b.out.insert(b.out.end(), sim.flash, sim.flash + kFlashSize);
        break;
    case 0xFE:
        // Writing needs no access code.
        b.flashExpected = kFlashSize;
        break;
    default:
        AnswerShort(b, p[0], 0xEF);
        break;
    }
}

// A written flash into the file $KR7SIM_FLASH names (528 bytes, replaced
// whole), where a test outside the program reads what the program wrote.
void KeepFlash(const Simulator& sim)
{
    const char* path = std::getenv("KR7SIM_FLASH");
    if (path == nullptr || *path == '\0')
        return;
    const std::string temporary = std::string(path) + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(sim.flash, 1, kFlashSize, f) == kFlashSize;
    if (f != nullptr && std::fclose(f) == 0 && written && std::rename(temporary.c_str(), path) == 0)
        return;
    std::fprintf(stderr, "kr7sim: the flash could not be kept in %s\n", path);
    std::fflush(stderr);
}

// Bytes of the stream the pace lets out by now, counted from the start.
double PaceAllows(const Simulator& sim, const Board& b)
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - b.started).count() * sim.pace;
    const double bytesPerSecond = static_cast<double>(BlockBytes(b)) * b.streamRate / (kGroups * 8.0);
    return seconds * bytesPerSecond;
}

void TremixStart(Simulator& sim)
{
    Board& b = sim.boards[kTremix];
    b.streaming = true;
    b.streamRate = b.rate;
    b.nextSample = 0;
    b.nextBlock = 0;
    b.blockNumber = 0;
    b.released = 0;
    b.started = std::chrono::steady_clock::now();
    // The tail of a block that was under way when the link opened.
    for (int32_t i = 0; i < sim.tremixLead; ++i)
        b.out.push_back(0x11);
    uint8_t header[kHeader] = {'K', 'R', '7', 0xFF};
    header[15] = Xor(header, 15);
    b.out.insert(b.out.end(), header, header + kHeader);
}

Handle* From(FT_HANDLE h)
{
    return static_cast<Handle*>(h);
}

} // namespace

// ------------------------------------------------------- D2XX entry points

KR7SIM_EXPORT FT_STATUS FT_CreateDeviceInfoList(uint32_t* count)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    uint32_t n = 0;
    for (int32_t i = 0; i < kBoards; ++i)
        n += sim.boards[i].present ? 1u : 0u;
    if (count != nullptr)
        *count = n + (sim.tremixOn ? 1u : 0u);
    return FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_GetDeviceInfoList(void*, uint32_t*)
{
    return FT_NOT_SUPPORTED;
}

KR7SIM_EXPORT FT_STATUS FT_ListDevices(void*, void*, uint32_t)
{
    return FT_NOT_SUPPORTED;
}

KR7SIM_EXPORT FT_STATUS FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle)
{
    if (handle == nullptr || arg == nullptr)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    const std::string name = static_cast<const char*>(arg);
    int32_t index = -1;
    if (flags == FT_OPEN_BY_DESCRIPTION) {
        if (name == "KR7")
            index = 0;
        else if (name.size() == 5 && name.compare(0, 4, "KR7_") == 0 && name[4] >= '0' && name[4] <= '7')
            index = name[4] - '0';
        else if (name == "ZZ")
            index = kTremix;
    } else if (flags == FT_OPEN_BY_SERIAL_NUMBER) {
        if (name.size() == 8 && name.compare(0, 7, "KR7SIM0") == 0 && name[7] >= '0' && name[7] <= '7')
            index = name[7] - '0';
    }
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (index < 0 || (index == kTremix && !sim.tremixOn) || (index < kBoards && !sim.boards[index].present))
        return FT_DEVICE_NOT_FOUND;
    Board& b = sim.boards[index];
    if (b.open)
        return FT_DEVICE_NOT_OPENED;
    b.open = true;
    b.out.clear();
    b.in.clear();
    b.streaming = false;
    ++sim.openHandles;
    *handle = new Handle{index};
    if (index == kTremix)
        TremixStart(sim);
    return FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, uint32_t* type, uint32_t* id, char* serialNumber,
                                         char* description, void*)
{
    Handle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    if (type != nullptr)
        *type = 5; // a 232R converter
    if (id != nullptr)
        *id = 0x04036001;
    std::string serial = "KR7SIMZZ";
    std::string desc = "ZZ";
    if (h->board < kBoards) {
        serial = "KR7SIM0" + std::to_string(h->board);
        desc = h->board == 0 ? "KR7" : "KR7_" + std::to_string(h->board);
    }
    if (serialNumber != nullptr)
        std::strcpy(serialNumber, serial.c_str());
    if (description != nullptr)
        std::strcpy(description, desc.c_str());
    return FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t readMs, uint32_t writeMs)
{
    Handle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    h->readMs = readMs;
    h->writeMs = writeMs;
    return FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_Close(FT_HANDLE handle)
{
    Handle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    Simulator& sim = Sim();
    {
        std::lock_guard<std::mutex> guard(sim.lock);
        Board& b = sim.boards[h->board];
        b.open = false;
        b.streaming = false;
        b.out.clear();
        --sim.openHandles;
    }
    delete h;
    return FT_OK;
}

// What is queued, blocks made on demand while streaming; with a pace, waits
// for the board's clock up to the read time-out. A board with nothing to
// send answers at once with 0 bytes (nothing would come within the time-out).
KR7SIM_EXPORT FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* returned)
{
    Handle* h = From(handle);
    if (h == nullptr || returned == nullptr)
        return FT_INVALID_HANDLE;
    *returned = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    Simulator& sim = Sim();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(h->readMs);
    std::unique_lock<std::mutex> guard(sim.lock);
    Board& b = sim.boards[h->board];
    if (b.ioError)
        return FT_IO_ERROR;
    while (*returned < length) {
        if (b.out.empty() && b.streaming && !b.silent)
            AppendBlock(b, h->board);
        if (b.out.empty() && b.statActive && b.statRepeats && !b.silent)
            AnswerStat(b);
        size_t available = b.out.size();
        // Paced, the stream comes out byte by byte as the board's clock runs.
        if (b.streaming && sim.pace > 0) {
            const double allowed = PaceAllows(sim, b) - static_cast<double>(b.released);
            available = std::min(available, allowed > 0 ? static_cast<size_t>(allowed) : size_t{0});
        }
        if (available > 0) {
            const size_t n = std::min<size_t>(length - *returned, available);
            b.out.Take(bytes + *returned, n);
            *returned += static_cast<uint32_t>(n);
            if (b.streaming)
                b.released += n;
            continue;
        }
        if (!b.streaming || b.silent || std::chrono::steady_clock::now() >= end)
            break;
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        guard.lock();
    }
    return FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* written)
{
    Handle* h = From(handle);
    if (h == nullptr || written == nullptr)
        return FT_INVALID_HANDLE;
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    Board& b = sim.boards[h->board];
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    *written = 0;
    if (b.ioError)
        return FT_IO_ERROR;
    if (b.failWrites > 0 && length > 0 && b.in.empty() && b.flashExpected == 0 && bytes[0] == b.failCode) {
        --b.failWrites;
        return FT_IO_ERROR;
    }
    *written = length;
    if (h->board == kTremix)
        return FT_OK; // the second instrument takes no commands
    for (uint32_t i = 0; i < length; ++i) {
        if (b.flashExpected > 0) {
            sim.flash[kFlashSize - b.flashExpected] = bytes[i];
            if (--b.flashExpected == 0) {
                ++sim.flashWrites;
                KeepFlash(sim);
            }
            continue;
        }
        b.in.push_back(bytes[i]);
        if (b.in.size() == kPacket) {
            Command(sim, h->board, b.in.data());
            b.in.clear();
        }
    }
    return FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE handle)
{
    return handle == nullptr ? FT_INVALID_HANDLE : FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t)
{
    return handle == nullptr ? FT_INVALID_HANDLE : FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_ResetPort(FT_HANDLE handle)
{
    return handle == nullptr ? FT_INVALID_HANDLE : FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_CyclePort(FT_HANDLE handle)
{
    return handle == nullptr ? FT_INVALID_HANDLE : FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, uint32_t* rxBytes)
{
    Handle* h = From(handle);
    if (h == nullptr || rxBytes == nullptr)
        return FT_INVALID_HANDLE;
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    *rxBytes = static_cast<uint32_t>(sim.boards[h->board].out.size());
    return FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_SetEventNotification(FT_HANDLE, uint32_t, void*)
{
    return FT_NOT_SUPPORTED;
}

KR7SIM_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events)
{
    if (txBytes != nullptr)
        *txBytes = 0;
    if (events != nullptr)
        *events = 0;
    return FT_GetQueueStatus(handle, rxBytes);
}

KR7SIM_EXPORT FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, uint32_t, uint32_t)
{
    return handle == nullptr ? FT_INVALID_HANDLE : FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t ms)
{
    Handle* h = From(handle);
    if (h == nullptr)
        return FT_INVALID_HANDLE;
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    sim.boards[h->board].latency = ms;
    return FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t)
{
    return handle == nullptr ? FT_INVALID_HANDLE : FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t, uint8_t, uint8_t)
{
    return handle == nullptr ? FT_INVALID_HANDLE : FT_OK;
}

KR7SIM_EXPORT FT_STATUS FT_EE_Read(FT_HANDLE, void*)
{
    return FT_NOT_SUPPORTED;
}

// The loader's test of a library that lacks one entry point builds this file
// a second time without it.
#ifndef KR7SIM_WITHOUT_EE_PROGRAM
KR7SIM_EXPORT FT_STATUS FT_EE_Program(FT_HANDLE, void*)
{
    return FT_NOT_SUPPORTED;
}
#endif

// ------------------------------------------------------------- control

namespace
{

Board* BoardAt(Simulator& sim, int32_t board)
{
    return board >= 0 && board < kBoards ? &sim.boards[board] : nullptr;
}

struct Init {
    Init()
    {
        Simulator& sim = Sim();
        const char* boards = std::getenv("KR7SIM_BOARDS");
        const char* pace = std::getenv("KR7SIM_PACE");
        ResetAll(sim, boards != nullptr ? std::atoi(boards) : 1);
        if (pace != nullptr)
            sim.pace = std::atof(pace);
        const char* rig = std::getenv("KR7SIM_RIG");
        boardsim::Rig read;
        if (rig != nullptr && *rig != '\0' && ReadRig(rig, read))
            for (int32_t i = 0; i < kBoards; ++i)
                ApplyRig(sim.boards[i], i, read);
    }
} const kInit;

} // namespace

KR7SIM_EXPORT void kr7sim_reset(int32_t boards)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    // Open handles keep their boards open.
    for (int32_t i = 0; i <= kBoards; ++i) {
        const bool open = sim.boards[i].open;
        ResetBoard(sim.boards[i], i, i < boards);
        sim.boards[i].open = open;
    }
    sim.tremixOn = false;
    sim.tremixLead = 0;
    sim.accessCode = "KR7SVC1";
}

KR7SIM_EXPORT void kr7sim_set_pace(double factor)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    sim.pace = factor;
}

KR7SIM_EXPORT void kr7sim_set_tone(int32_t board, int32_t channel, double hz, double amplitude)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board); b != nullptr && channel >= 0 && channel < kChannels) {
        b->tones[channel] = {hz, amplitude};
        b->general[channel] = false;
    }
}

KR7SIM_EXPORT void kr7sim_set_noise(int32_t board, uint64_t seed, int32_t amplitude)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board)) {
        b->seed = seed;
        b->noise = std::max(0, amplitude);
    }
}

KR7SIM_EXPORT void kr7sim_set_dc(int32_t board, int32_t channel, uint16_t word)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board); b != nullptr && channel >= 0 && channel < kChannels)
        b->dc[channel] = word;
}

KR7SIM_EXPORT void kr7sim_set_stat(int32_t board, uint32_t period, uint16_t battery, uint16_t inner,
                                   uint16_t outer)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board); b != nullptr) {
        b->statRepeats = true;
        b->statPeriod = period;
        b->statWords[0] = battery;
        b->statWords[1] = inner;
        b->statWords[2] = outer;
    }
}

KR7SIM_EXPORT void kr7sim_set_icp_faults(int32_t board, uint32_t bits)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board))
        b->icpFaults = bits & 0xF;
}

KR7SIM_EXPORT void kr7sim_damage_block(int32_t board, uint32_t block, int32_t kind)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board))
        b->damage[block] = kind;
}

KR7SIM_EXPORT void kr7sim_set_silent(int32_t board, int32_t on)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board))
        b->silent = on != 0;
}

KR7SIM_EXPORT void kr7sim_set_io_error(int32_t board, int32_t on)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board))
        b->ioError = on != 0;
}

KR7SIM_EXPORT void kr7sim_fail_writes(int32_t board, uint8_t code, int32_t count)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board)) {
        b->failCode = code;
        b->failWrites = count;
    }
}

KR7SIM_EXPORT void kr7sim_set_present(int32_t board, int32_t on)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board))
        b->present = on != 0;
}

KR7SIM_EXPORT void kr7sim_set_needs_reset(int32_t board, int32_t on)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board))
        b->needsReset = on != 0;
}

KR7SIM_EXPORT void kr7sim_fail_setups(int32_t board, int32_t count, int32_t kind)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (Board* b = BoardAt(sim, board)) {
        b->setupFailures = count;
        b->setupFaultKind = kind;
    }
}

KR7SIM_EXPORT void kr7sim_set_access_code(const char* code)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    sim.accessCode = std::string(code != nullptr ? code : "").substr(0, 7);
    sim.accessCode.resize(7, ' ');
}

KR7SIM_EXPORT void kr7sim_set_tremix(uint32_t channelMask, int32_t rate, int32_t leadBytes)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    sim.tremixOn = true;
    sim.tremixLead = std::max(0, leadBytes);
    Board& b = sim.boards[kTremix];
    b.channelsOn = channelMask & 0xF;
    b.rate = rate > 0 ? rate : 32768;
}

KR7SIM_EXPORT int32_t kr7sim_sample(int32_t board, int32_t channel, uint64_t n)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (board == kTremix)
        return channel >= 0 && channel < kChannels ? Sample(sim.boards[kTremix], board, channel, n) : 0;
    Board* b = BoardAt(sim, board);
    if (b == nullptr || channel < 0 || channel >= kChannels)
        return 0;
    return Sample(*b, board, channel, n);
}

KR7SIM_EXPORT int32_t kr7sim_noise_run(uint64_t key, uint64_t n, int32_t count, uint64_t span, int32_t noise,
                                       int32_t* out)
{
    if (count < 0 || span == 0 || span >= kRunSpanLimit)
        return 0;
    BlockNoise(key, n, count, span, noise, out);
    return count;
}

KR7SIM_EXPORT int32_t kr7sim_last_setup(int32_t board, uint8_t* packet)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    const Board* b = BoardAt(sim, board);
    if (b == nullptr)
        return 0;
    if (packet != nullptr)
        std::memcpy(packet, b->lastSetup, kPacket);
    return b->setups;
}

KR7SIM_EXPORT int32_t kr7sim_commands(int32_t board, uint8_t* codes, int32_t capacity)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    const Board* b = BoardAt(sim, board);
    if (b == nullptr)
        return 0;
    const int32_t count = static_cast<int32_t>(b->commands.size());
    if (codes != nullptr)
        std::copy_n(b->commands.begin(), std::min(count, std::max(0, capacity)), codes);
    return count;
}

KR7SIM_EXPORT int32_t kr7sim_latency(int32_t board)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    return board >= 0 && board <= kBoards ? sim.boards[board].latency : -1;
}

KR7SIM_EXPORT int32_t kr7sim_is_streaming(int32_t board)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    return board >= 0 && board <= kBoards && sim.boards[board].streaming ? 1 : 0;
}

KR7SIM_EXPORT uint64_t kr7sim_released(int32_t board)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    return board >= 0 && board <= kBoards ? sim.boards[board].released : 0;
}

KR7SIM_EXPORT int32_t kr7sim_open_handles()
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    return sim.openHandles;
}

KR7SIM_EXPORT int32_t kr7sim_flash(uint8_t* content)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> guard(sim.lock);
    if (content != nullptr)
        std::memcpy(content, sim.flash, kFlashSize);
    return sim.flashWrites;
}
