/*
 * Computes a synthetic test signal and packs it into board data blocks. StartTransfer ends a
 * running read, rebuilds the cosine components, takes over the sample rate and restarts reading;
 * ReadBlock then asks NextValue for one sample per input and instant. Component phases, tacho
 * phase and the open dump are used on the reading thread, so they are prepared between StopReading
 * and StartReading.
 */
#include "engine/sources/signalsourcemath.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"

namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kMain = 141.4213562373095;
constexpr double kSide1 = 0.25144717138993633;
constexpr double kSide2 = 0.07947880220536796;

} // namespace

SignalSourceMath::SignalSourceMath()
{
    name_ = L"MATH";
}

SignalSourceMath::~SignalSourceMath()
{
    // The reading thread calls this class's overrides: it ends first.
    StopReading();
    dump_.Close();
}

int16_t SignalSourceMath::DumpValue(double value)
{
    // Values up to about 13.5 either way fit 16 bits; larger ones wrap instead of being clipped.
    // For example 100 scales to 242718, whose low 16 bits are 46110, returned as -19426. The
    // negated range test also catches NaN.
    const double scaled = std::trunc(value * 2427.185185185185);
    // The low 16 bits of the integer; a value no integer holds gives 0.
    if (!(scaled > -9.2e18 && scaled < 9.2e18))
        return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(scaled) & 0xFFFF));
}

void SignalSourceMath::SetUpSignal()
{
    // A previous run has moved phases and periods on, and components without a row below must stay
    // at amplitude 0. random_ is not reseeded, so the noise continues its sequence across starts.
    for (auto& channel : components_)
        for (Component& component : channel)
            component = Component{};
    struct Setting {
        int c, i;
        double a, p, f;
        int32_t n;
    };
    static const Setting kSettings[] = {
        {0, 0, kMain, 2.0, 30.0, 0},       {0, 1, kSide1, 0.0, 29.8, 0},
        {0, 2, kSide2, 0.0, 30.2, 0},      {0, 3, 2.8284271247461903, 0.0, 30.0 * 15, 0},
        {0, 4, 0.008, 0.0, 14.9 * 50, 10}, {1, 0, kMain * 1.03, -120.0, 30.0, 0},
        {1, 1, kSide1, -120.0, 29.8, 0},   {1, 2, kSide2, -120.0, 30.2, 0},
        {1, 4, 0.008, 0.0, 14.9 * 50, 10}, {2, 0, kMain, -240.0, 30.0, 0},
        {2, 1, kSide1, -240.0, 29.8, 0},   {2, 2, kSide2, -240.0, 30.2, 0},
        {2, 4, 0.008, 0.0, 14.9 * 50, 10}, {3, 0, kMain, 0.0, 14.9, 0},
    };
    for (const Setting& s : kSettings) {
        Component& component = components_[s.c][s.i];
        component.amplitude = s.a;
        component.phaseDeg = s.p;
        component.frequency = s.f;
        component.noise = s.n;
    }
    tachoPhase_ = 0.0;
}

bool SignalSourceMath::StartTransfer(int32_t)
{
    dumped_ = 0;
    StopReading();
    dump_.Close();
    const std::wstring folder = dumpFolder_.empty() ? k7700::app_paths().data_dir : dumpFolder_;
    // A dump that cannot be opened does not affect the blocks.
    dump_.OpenTruncate(k7700::join_path(folder, L"signal.wav"));
    fs_ = header_.sampleRate;
    SetUpSignal();
    PrepareBlocks();
    return StartReading();
}

double SignalSourceMath::NextValue(int channel)
{
    double v = 0.0;
    for (Component& k : components_[channel]) {
        // The noise lies between 0 and k.noise and is not centred on zero: a setting of 10 adds 5
        // on average. Components without noise draw a number too, which moves the random sequence
        // on.
        const double noise = static_cast<double>(draw_(random_)) * k.noise / 32767.0;
        v += k.amplitude * k.burst * std::cos(k.phaseDeg * std::numbers::pi / 180.0 + k.phase) + noise;
        k.burst *= k.decay;
        k.phase += k.frequency * kTwoPi / fs_;
        k.frequency += k.step;
        if (k.frequency > k.fmax)
            k.step = -std::fabs(k.step);
        else if (k.frequency < k.fmin)
            k.step = std::fabs(k.step);
        // One subtraction is enough while the frequency stays below the sample rate. A wrap ends a
        // period, and after periodLimit periods the burst returns to full height; with the default
        // decay of 1 that changes nothing.
        if (k.phase >= kTwoPi) {
            k.phase -= kTwoPi;
            k.periods += 1.0;
            if (k.periods >= k.periodLimit) {
                k.periods = 0.0;
                k.burst = 1.0;
            }
        }
    }
    return v;
}

bool SignalSourceMath::ReadBlock(uint8_t* buffer, uint32_t length)
{
    // A ring block of another size cannot hold this layout.
    if (length != DataBlockLength())
        return false;
    const bool dumping = dump_.IsOpen();
    std::vector<uint8_t> dump;
    if (dumping)
        dump.reserve(static_cast<size_t>(kBlockGroups) * 8 * kInputs * 2);
    uint8_t* out = buffer;
    for (uint32_t group = 0; group < kBlockGroups; ++group) {
        uint8_t tachoBits = 0;
        for (int k = 0; k < 8; ++k) {
            double v[kInputs];
            // Switched-off inputs are computed too, so their phases and the random sequence
            // advance regardless of the channel selection.
            for (int c = 0; c < kInputs; ++c)
                v[c] = NextValue(c);
            for (int c = 0; c < kInputs; ++c) {
                if (!header_.channelOn[c])
                    continue;
                PutAc(out, AcCount(v[c]));
                if (dumping) {
                    const auto word = static_cast<uint16_t>(DumpValue(v[c]));
                    dump.push_back(static_cast<uint8_t>(word & 0xFF));
                    dump.push_back(static_cast<uint8_t>(word >> 8));
                }
            }
            tachoPhase_ += kTachoFrequency * kTwoPi / fs_;
            // A pulse is a single bit, bit k for instant k of the group. At 65536 samples per
            // second, for instance, one sample in about 4398 gets it.
            if (tachoPhase_ >= kTwoPi) {
                tachoBits = static_cast<uint8_t>(tachoBits | (1u << k));
                tachoPhase_ -= kTwoPi;
            }
        }
        *out++ = tachoBits;
    }
    PutRestStatus(blockHeader_);
    FinishBlock(out);
    if (dumping) {
        // A dump that cannot be written does not affect the blocks.
        dump_.Write(dump.data(), static_cast<uint32_t>(dump.size()));
        if (++dumped_ >= kDumpBlocks)
            dump_.Close();
    }
    return true;
}
