/*
 * Cuts a sample stream into shaft revolutions at the pulses and resamples N of them to equal steps
 * of angle. After a successful Init, Pulse chooses between tacho and generated pulses, and Feed
 * takes each sample with its pulse. Each pulse closes a revolution through CloseSegment; once N +
 * 2 are collected, CompleteBlock lets Plan choose the block size and Resample fill it. The first
 * and the last revolution only supply the speeds and the sample next to the N in between. A
 * revolution that is too long or too short discards all collected so far.
 */
#include "dsp/processors/ordertracker.h"

#include "core/base/numeric.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

bool OrderTracker::Init(double fs, double fmax, unsigned revolutions, double scale, double userSpeed,
                        double lowestSpeed)
{
    if (!(fs > 0.0) || !(fmax > 0.0) || revolutions < 1 || !(lowestSpeed > 0.0) || !std::isfinite(fs))
        return false;
    fs_ = fs;
    fmax_ = fmax;
    revolutions_ = revolutions;
    scale_ = scale;
    userSpeed_ = userSpeed > 0.0 ? userSpeed : 0.0;
    // One block of N revolutions never needs more than kMaxBlockSamples.
    lowestSpeed_ = std::max(lowestSpeed, revolutions * fs / kMaxBlockSamples);
    // The longest revolution accepted, in samples: 200 for fs = 1000 and a lowest speed of 5 Hz.
    capacity_ = fs / lowestSpeed_;
    shortest_ = std::ceil(fs / fmax);
    tooShortLimit_ = fs / 2.0;
    samples_.assign(revolutions + 2, {});
    frequency_.assign(revolutions + 2, 0.0);
    length_ = lines_ = 0;
    block_.samples.clear();
    block_.lastLine = -1;
    meanSpeed_ = 0.0;
    ResetSegments();
    return true;
}

void OrderTracker::ResetSegments()
{
    DropSegments();
    // Starting at the limit makes the first too short revolution report TooFast at once; later
    // ones report only after more than half a second of such samples.
    tooShort_ = tooShortLimit_;
    sinceMark_ = 0.0;
    pulsePhase_ = 1.0; // the generator pulses on the first sample
}

void OrderTracker::DropSegments()
{
    segments_ = 0;
}

void OrderTracker::SetUserSpeed(double speed)
{
    userSpeed_ = speed > 0.0 ? speed : 0.0;
    ResetSegments();
}

bool OrderTracker::Pulse(bool tachoMark)
{
    if (!(userSpeed_ > 0.0))
        return tachoMark;
    const bool pulse = pulsePhase_ >= 1.0;
    if (pulse)
        pulsePhase_ -= 1.0;
    // The remainder is carried over, so the mean pulse rate is right even when a period is no
    // whole number of samples. At 300 Hz and fs = 1000 the first pulses fall on samples 0, 4 and
    // 7.
    pulsePhase_ += userSpeed_ / fs_;
    return pulse;
}

OrderTracker::Answer OrderTracker::Feed(double x, bool pulse, bool opens)
{
    if (samples_.empty())
        return Answer::Continue;
    Answer answer = Answer::Continue;
    if (pulse) {
        sinceMark_ = 0.0;
        if (segments_ > 0)
            answer = CloseSegment();
        // Inside a block every pulse opens the next revolution; a new block
        // begins only at a pulse that passed the divider.
        if (segments_ > 0 || opens) {
            samples_[segments_].clear();
            ++segments_;
        }
    }
    // The count restarts after a report, so a standing shaft reports TooSlow again after each
    // further stretch of this length.
    if (++sinceMark_ > capacity_) {
        DropSegments();
        sinceMark_ = 0.0;
        return Answer::TooSlow;
    }
    if (segments_ > 0)
        samples_[segments_ - 1].push_back(x);
    return answer;
}

OrderTracker::Answer OrderTracker::CloseSegment()
{
    const unsigned index = segments_ - 1;
    const double n = double(samples_[index].size());
    if (n <= shortest_) {
        // A revolution faster than fmax: nothing of the block can be used.
        DropSegments();
        tooShort_ += n;
        if (tooShort_ > tooShortLimit_) {
            tooShort_ = 0.0;
            return Answer::TooFast;
        }
        return Answer::Continue;
    }
    frequency_[index] = fs_ / n;
    if (segments_ < revolutions_ + 2)
        return Answer::Continue;
    const Answer answer = CompleteBlock();
    DropSegments();
    tooShort_ = tooShortLimit_;
    return answer;
}

// Both series keep the length a multiple of N, so each revolution gets a whole number of samples.
// For 90 lines, N = 4 ends at 256 samples and 100 lines, N = 3 at 384 and 150. On failure the
// previous layout stays.
bool OrderTracker::Plan(unsigned needed)
{
    const unsigned n = revolutions_;
    unsigned long long length = 0, lines = 0;
    const bool power = k7700::is_power_of_two(int(n));
    if (power) {
        length = 64;
        lines = 25;
    } else {
        length = n;
        lines = length * 100 / 256;
    }
    // Whole revolutions need L ≥ N; the standard series keeps L = 2.56 × lines.
    while (lines < needed || length < n) {
        length *= 2;
        lines = power ? lines * 2 : length * 100 / 256;
        if (lines > kMaxLines || length > kMaxLength)
            return false;
    }
    if (unsigned(length) != length_)
        block_.samples.assign(size_t(length), 0.0);
    length_ = unsigned(length);
    lines_ = unsigned(lines);
    return true;
}

void OrderTracker::Resample()
{
    const unsigned perRev = length_ / revolutions_;
    double* out = block_.samples.data();
    for (unsigned j = 1; j <= revolutions_; ++j) {
        const std::vector<double>& seg = samples_[j];
        const size_t n = seg.size();
        // The sample after the revolution's last one opens the next segment.
        const double after = samples_[j + 1].empty() ? seg.back() : samples_[j + 1].front();
        // The speeds at the two ends of the revolution, each the mean of the neighbouring
        // revolutions. With w1 = 3·w0 and n = 100, half the angle is reached at position 61.8, not
        // 50.
        const double w0 = M_PI * (frequency_[j - 1] + frequency_[j]);
        const double w1 = M_PI * (frequency_[j] + frequency_[j + 1]);
        const double ratio = w0 / w1;
        // At equal speeds the formula below would divide zero by zero.
        const bool steady = ratio > 0.999 && ratio < 1.001;
        for (unsigned k = 0; k < perRev; ++k) {
            const double angle = double(k) / perRev; // of the revolution
            // Constant angular acceleration from w0 to w1 over the
            // revolution: w(θ)² = w0² + (w1² − w0²)·θ, and the time to reach
            // θ grows with w(θ) − w0.
            const double pos =
                steady ? angle * double(n)
                       : double(n) * (std::sqrt(w0 * w0 + (w1 * w1 - w0 * w0) * angle) - w0) / (w1 - w0);
            const size_t i = std::min(size_t(pos), n - 1);
            const double frac = pos - double(i);
            const double next = i + 1 < n ? seg[i + 1] : after;
            *out++ = seg[i] + frac * (next - seg[i]);
        }
    }
}

OrderTracker::Answer OrderTracker::CompleteBlock()
{
    // The slowest revolution needs the most lines: N = 4, fmax = 1000 and 10 Hz ask for 400.
    const double lowest = *std::min_element(frequency_.begin(), frequency_.end());
    const double needed = std::floor(revolutions_ * fmax_ / lowest);
    if (needed > kMaxLines) {
        length_ = lines_ = 0;
        block_.samples.clear();
        return Answer::TooSlow;
    }
    if (unsigned(needed) != lines_ && !Plan(unsigned(needed)) && length_ == 0)
        return Answer::TooSlow;

    Resample();
    if (scale_ != 1.0)
        for (double& v : block_.samples)
            v *= scale_;
    size_t total = 0;
    for (unsigned j = 1; j <= revolutions_; ++j)
        total += samples_[j].size();
    meanSpeed_ = revolutions_ * fs_ / double(total);
    const double top = std::floor(fmax_ / (meanSpeed_ / revolutions_));
    block_.lastLine = int(std::min(double(lines_) - 1.0, top));
    // The first order lies above fmax.
    if (block_.lastLine < int(revolutions_))
        return Answer::TooFast;
    return Answer::BlockDone;
}

} // namespace SignalAnalysis
