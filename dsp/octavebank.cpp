#include "dsp/octavebank.h"

#include "dsp/coeffiles.h"
#include "dsp/firchains.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{
namespace
{

// The rate whose top octave is centred on kTopCentre.
constexpr int kBankRate = 65536;
constexpr double kTopCentre = 16000.0;
// More halvings would take the lowest octave below any measured band (and
// 2^stages past an int).
constexpr int kMaxStages = 20;

bool supported_bands(int b)
{
    return b == 1 || b == 3 || b == 12 || b == 24;
}

// A band filter has rung down when what is left of its impulse response is
// this share of the whole (absolute sums): input older than that moves the
// output by at most about 1.3 % of its peak (the whole sum is some 4 / π of
// the pass-band gain), and a start that fades in smoothly far less.
constexpr double kRingDownShare = 1e-2;
// Samples of a band design's impulse response looked at: the narrowest
// design (1/24 octave) rings down within about a thousand.
constexpr int kRingDownSpan = 1 << 14;

// Samples until the impulse response of the design has rung down; the
// whole span for one that has not (or cannot be built).
int ring_down(const IirFilter& design)
{
    IirFilter filter;
    std::vector<double> h(kRingDownSpan, 0.0);
    h[0] = 1.0;
    if (!filter.SetCoefficients(design.Taps(), design.Gain1(), design.Gain2()) ||
        !filter.FilterInPlace(h.data(), kRingDownSpan))
        return kRingDownSpan;
    double total = 0.0;
    for (double v : h)
        total += std::fabs(v);
    double tail = 0.0;
    for (int n = kRingDownSpan - 1; n >= 0; --n) {
        tail += std::fabs(h[static_cast<size_t>(n)]);
        if (tail > kRingDownShare * total)
            return n + 1;
    }
    return 0;
}

double sum_of_squares(const double* p, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += p[i] * p[i];
    return s;
}

} // namespace

std::wstring GetOctaveBandCoefPath(int bandsPerOctave)
{
    return GetCoefDirectory() + L"/oct" + std::to_wstring(bandsPerOctave) + L".txt";
}

bool OctaveFilterBank::Init(const double* input, int blockLength, const OctaveBankSettings& settings)
{
    Release();
    const int b = settings.bandsPerOctave;
    if (!input || blockLength < 1 || settings.stages < 0 || settings.stages > kMaxStages ||
        !supported_bands(b))
        return false;
    input_ = input;
    blockLength_ = blockLength;
    filled_ = 0;
    settings_ = settings;
    bandCount_ = b * (settings.stages + 1);
    // Whole octaves: the buffer halves evenly at every stage, so that each
    // octave keeps every second sample of the continuous stream and every
    // level of a buffer spans the same time. A block length that is not a
    // multiple of 2^stages (an odd halving would drop a sample and break
    // the stream) gives the next multiple.
    const int whole = 1 << settings.stages;
    bufferLength_ = static_cast<int>((static_cast<long long>(blockLength) + whole - 1) / whole * whole);
    // Room for one more block: a block length that does not divide the
    // buffer length leaves samples over for the next buffer.
    buffer_.assign(static_cast<size_t>(bufferLength_ + blockLength), 0.0);

    for (int s = 0; s < settings.stages; ++s) {
        auto fir = std::make_unique<FirState>();
        if (!fir->Init(DecimFirTaps2, kDecimFirTaps2)) {
            Release();
            return false;
        }
        decimators_.push_back(std::move(fir));
    }

    // One design per position within the octave, read once and copied into
    // the band of that position in every octave.
    std::vector<double> centres(static_cast<size_t>(b));
    OctaveBandCenters(kBankRate, b, centres.data(), b);
    const std::wstring path = GetOctaveBandCoefPath(b);
    std::vector<std::unique_ptr<IirFilter>> designs;
    for (int i = 0; i < b; ++i) {
        auto design = std::make_unique<IirFilter>();
        double found = 0.0;
        // The nearest block would do for a damaged file; only the exact
        // design is accepted.
        if (!design->Load(path, centres[i], found, false) ||
            std::fabs(found - centres[i]) > 1e-6 * centres[i]) {
            Release();
            return false;
        }
        bandRingDown_ = std::max(bandRingDown_, ring_down(*design));
        designs.push_back(std::move(design));
    }
    for (int band = 0; band < bandCount_; ++band) {
        const IirFilter& design = *designs[static_cast<size_t>(band % b)];
        auto filter = std::make_unique<IirFilter>();
        if (!filter->SetCoefficients(design.Taps(), design.Gain1(), design.Gain2()) || !filter->IsBuilt()) {
            Release();
            return false;
        }
        bands_.push_back(std::move(filter));
    }
    for (auto& w : work_)
        w.assign(static_cast<size_t>(bufferLength_), 0.0);
    levels_.assign(static_cast<size_t>(bandCount_), 0.0);
    return true;
}

bool OctaveFilterBank::Matches(const double* input, int blockLength, const OctaveBankSettings& settings) const
{
    return input_ && input == input_ && blockLength == blockLength_ && settings == settings_;
}

void OctaveFilterBank::OctaveLevels(const double* x, int length, int top)
{
    double* y = work_[0].data();
    for (int k = 0; k < settings_.bandsPerOctave && top - k >= 0; ++k) {
        const int band = top - k;
        if (length <= 0 || !bands_[static_cast<size_t>(band)]->Filter(x, y, length)) {
            levels_[static_cast<size_t>(band)] = 0.0;
            continue;
        }
        levels_[static_cast<size_t>(band)] = std::sqrt(sum_of_squares(y, length) / length);
    }
}

void OctaveFilterBank::Process()
{
    ready_ = false;
    if (!input_)
        return;
    std::copy_n(input_, blockLength_, buffer_.begin() + filled_);
    filled_ += blockLength_;
    if (filled_ < bufferLength_)
        return;

    const double* x = buffer_.data();
    int length = bufferLength_;
    int top = bandCount_ - 1;
    OctaveLevels(x, length, top);
    // Each stage keeps samples 0, 2, 4, ... of its filtered buffer (an even
    // length: the stream's phase is 0 at every buffer) in the work array
    // that x is not.
    for (int s = 0; s < settings_.stages; ++s) {
        double* halved = work_[1 + s % 2].data();
        int phase = 0;
        int produced = 0;
        if (!decimators_[static_cast<size_t>(s)]->FilterDown(x, length, length, halved, 2, &phase, &produced))
            produced = 0;
        length = produced;
        x = halved;
        top -= settings_.bandsPerOctave;
        OctaveLevels(x, length, top);
    }
    // Samples beyond the analysed buffer start the next one.
    filled_ -= bufferLength_;
    std::copy_n(buffer_.begin() + bufferLength_, filled_, buffer_.begin());
    ready_ = true;
}

void OctaveFilterBank::GetLevels(double* out, int n) const
{
    if (n == bandCount_ && n > 0)
        std::copy(levels_.begin(), levels_.end(), out);
}

int OctaveFilterBank::GetLowestOctaveLength() const
{
    return bufferLength_ >> settings_.stages;
}

float OctaveFilterBank::GetSettleSeconds() const
{
    if (settings_.sampleRate <= 0)
        return 1.0f;
    double x = 1.0;
    while (settings_.sampleRate * x < kBankRate && x < 10)
        x *= 2;
    return static_cast<float>(std::min(x, 10.0));
}

double OctaveFilterBank::GetLowOctaveDelaySeconds() const
{
    if (bandCount_ <= 0)
        return 0.0;
    const double halvings = std::ldexp(1.0, settings_.stages);
    const double samples = (kDecimFirTaps2 - 1) * (halvings - 1) + bandRingDown_ * halvings;
    return samples / (settings_.sampleRate > 0 ? settings_.sampleRate : kBankRate);
}

void OctaveFilterBank::Release()
{
    input_ = nullptr;
    blockLength_ = 0;
    filled_ = 0;
    bandCount_ = 0;
    bufferLength_ = 0;
    ready_ = false;
    buffer_.clear();
    decimators_.clear();
    bandRingDown_ = 0;
    bands_.clear();
    for (auto& w : work_)
        w.clear();
    levels_.clear();
}

// --------------------------------------------------------------- centres

void OctaveBandCenters(int sampleRate, int bandsPerOctave, double* out, int n)
{
    if (n <= 0)
        return;
    // A rate of 0 would never reach the bank's rate by doubling.
    long long rate = sampleRate > 0 ? sampleRate : kBankRate;
    const int b = bandsPerOctave > 0 ? bandsPerOctave : 1;
    double top = kTopCentre;
    while (rate < kBankRate - 1) {
        top /= 2;
        rate *= 2;
    }
    // The top octave from its highest band down, then the octaves below it.
    int filled = 0;
    for (double scale = 1.0; filled < n; scale /= 2) {
        for (int i = b - 1; i >= 0 && filled < n; --i) {
            const double exponent = (i - (b - 1) / 2.0) / b;
            out[n - 1 - filled] = top * scale * std::pow(2.0, exponent);
            ++filled;
        }
    }
}

// ------------------------------------------------------------ weightings

namespace
{

double factor_of_db(double db)
{
    return std::pow(10.0, db / 20.0);
}

double sq(double x)
{
    return x * x;
}

} // namespace

double WeightA(double f)
{
    if (f <= 0.0)
        return 0.0;
    const double f2 = f * f;
    const double r = sq(12200.0) * f2 * f2 /
                     ((f2 + sq(20.6)) * std::sqrt((f2 + sq(107.7)) * (f2 + sq(737.9))) * (f2 + sq(12200.0)));
    return r * factor_of_db(2.0);
}

double WeightB(double f)
{
    if (f <= 0.0)
        return 0.0;
    const double f2 = f * f;
    const double r =
        sq(12200.0) * f2 * f / ((f2 + sq(20.6)) * std::sqrt(f2 + sq(158.5)) * (f2 + sq(12200.0)));
    return r * factor_of_db(0.17);
}

double WeightC(double f)
{
    if (f <= 0.0)
        return 0.0;
    const double f2 = f * f;
    const double r = sq(12200.0) * f2 / ((f2 + sq(20.6)) * (f2 + sq(12200.0)));
    return r * factor_of_db(0.06);
}

double WeightD(double f)
{
    if (f <= 0.0)
        return 0.0;
    const double f2 = f * f;
    const double h = (sq(1037918.48 - f2) + 1080768.16 * f2) / (sq(9837328.0 - f2) + 11723776.0 * f2);
    return (f / 6.8966888496476e-5) * std::sqrt(h / ((f2 + 79919.29) * (f2 + 1345600.0)));
}

void OctaveBandWeights(int kind, int sampleRate, int bandsPerOctave, double* out, int n)
{
    if (n <= 0)
        return;
    double (*weight)(double) = nullptr;
    switch (kind) {
    case 1:
        weight = WeightA;
        break;
    case 2:
        weight = WeightB;
        break;
    case 3:
        weight = WeightC;
        break;
    case 4:
        weight = WeightD;
        break;
    default:
        std::fill_n(out, n, 1.0);
        return;
    }
    OctaveBandCenters(sampleRate, bandsPerOctave, out, n);
    for (int i = 0; i < n; ++i)
        out[i] = weight(out[i]);
}

void OverallLevels(const double* levels, const double* weights, int n, double* overall,
                   double* weightedOverall)
{
    double sum = 0.0;
    double weighted = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += levels[i] * levels[i];
        if (weights)
            weighted += sq(weights[i] * levels[i]);
    }
    if (overall)
        *overall = std::sqrt(sum);
    if (weightedOverall)
        *weightedOverall = weights ? std::sqrt(weighted) : 0.0;
}

} // namespace SignalAnalysis
