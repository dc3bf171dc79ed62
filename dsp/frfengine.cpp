/*
 * Estimates a frequency response from pairs of sample blocks. Prepare sizes the buffers, Process
 * transforms both blocks and adds their line products to running sums, and Results and the auto
 * spectra read those sums without changing them. The shared index_ counts the blocks in the sums;
 * at 0 the next pair overwrites them instead of adding. Until Prepare has succeeded n_ is 0 and
 * Process does nothing.
 */
#include "dsp/frfengine.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace SignalAnalysis
{

namespace
{

constexpr double kRadToDeg = 57.29577951308232;

bool has_window(const WindowSettings* s)
{
    return s != nullptr && s->type != WindowType::Rectangular;
}

std::complex<double> spectrum_line(const std::vector<double>& ccs, int i)
{
    return {ccs[2 * static_cast<size_t>(i)], ccs[2 * static_cast<size_t>(i) + 1]};
}

} // namespace

bool FrfEngine::Prepare(const int* averages, int n, int m, const WindowSettings* settings1,
                        const WindowSettings* settings2, double dt, int offset)
{
    FreeBuffers();
    offset_ = offset;
    dt_ = dt;
    // Checked after FreeBuffers, so a refused call also discards the previous set-up.
    if (averages == nullptr || n < 1)
        return false;
    // The transform gives N/2 + 1 lines; more cannot be filled.
    m = std::clamp(m, 0, n / 2 + 1);
    try {
        n_ = n;
        m_ = m;
        x_.settings = settings1;
        y_.settings = settings2;
        for (Channel* c : {&x_, &y_}) {
            // Room for N/2 + 1 complex lines: N = 1024 gives 513 lines in 1026 doubles.
            c->spectrum.assign(static_cast<size_t>(n) + 2, 0.0);
            if (has_window(c->settings)) {
                // The coefficients are made from this copy, and RefreshWindows compares the live
                // settings with it to notice a change.
                c->copy = *c->settings;
                c->w.resize(static_cast<size_t>(n));
                fill_window(c->copy, c->w.data(), n, dt, offset);
            }
        }
        // One work buffer serves both channels, because Process transforms them one after the
        // other.
        if (!x_.w.empty() || !y_.w.empty())
            work_.resize(static_cast<size_t>(n));
        gxx_.assign(static_cast<size_t>(m), 0.0);
        gyy_.assign(static_cast<size_t>(m), 0.0);
        gxyAbs_.assign(static_cast<size_t>(m), 0.0);
        gxy_.assign(static_cast<size_t>(m), {});
        fft_.SetLength(n);
    } catch (const std::bad_alloc&) {
        FreeBuffers();
        return false;
    }
    averages_ = *averages > 0 ? *averages : 1;
    index_ = 0;
    return true;
}

void FrfEngine::RefreshWindows()
{
    for (Channel* c : {&x_, &y_}) {
        if (c->w.empty() || c->settings == nullptr || *c->settings == c->copy)
            continue;
        c->copy = *c->settings;
        fill_window(c->copy, c->w.data(), n_, dt_, offset_);
        // Blocks weighted by the old window must not be summed with new ones, so the next pair
        // starts afresh.
        index_ = 0;
    }
}

void FrfEngine::Transform(Channel& c, const double* block)
{
    const double* src = block;
    if (!c.w.empty()) {
        for (int i = 0; i < n_; ++i)
            work_[static_cast<size_t>(i)] = block[i] * c.w[static_cast<size_t>(i)];
        src = work_.data();
    }
    fft_.Forward(src, c.spectrum.data(), n_);
    c.spectrum[0] = 0.0;
    c.spectrum[1] = 0.0;
}

void FrfEngine::Process(const double* x, const double* y)
{
    if (n_ < 1)
        return;
    // With averages_ = 3 the index runs 1, 2, 3, 1: the fourth pair begins a new average.
    if (++index_ > averages_)
        index_ = 1;
    Transform(x_, x);
    Transform(y_, y);
    const bool first = index_ == 1;
    for (int i = 0; i < m_; ++i) {
        const auto X = spectrum_line(x_.spectrum, i);
        const auto Y = spectrum_line(y_.spectrum, i);
        const double xx = std::norm(X);
        const double yy = std::norm(Y);
        const auto xy = std::conj(X) * Y;
        const auto k = static_cast<size_t>(i);
        // The first pair overwrites, so a finished average stays readable until the next pair
        // arrives.
        gxx_[k] = first ? xx : gxx_[k] + xx;
        gyy_[k] = first ? yy : gyy_[k] + yy;
        gxy_[k] = first ? xy : gxy_[k] + xy;
        // The magnitude of the sum, not a sum of magnitudes: cross terms of varying phase cancel,
        // and this lowers the coherence.
        gxyAbs_[k] = std::abs(gxy_[k]);
    }
}

void FrfEngine::AutoSpectrum(const std::vector<double>& g, double* out) const
{
    for (int i = 0; i < m_; ++i)
        out[i] = index_ > 0 ? std::sqrt(g[static_cast<size_t>(i)] / index_) * kScale : 0.0;
}

void FrfEngine::AutoSpectrumX(double* out) const
{
    AutoSpectrum(gxx_, out);
}

void FrfEngine::AutoSpectrumY(double* out) const
{
    AutoSpectrum(gyy_, out);
}

int FrfEngine::Results(Kind kind, double* re, double* im, double* coherence, double* magnitude,
                       double* phase) const
{
    for (int i = 0; i < m_; ++i) {
        const auto k = static_cast<size_t>(i);
        const double a = gxx_[k];
        const double b = gyy_[k];
        const double c = gxyAbs_[k];
        double mag = 0.0;
        double ph = 0.0;
        double coh = 0.0;
        // a, c and h2 = b / c are all divisors below, so each sum must be nonzero; otherwise the
        // line keeps its zeros.
        if (a != 0.0 && b != 0.0 && c != 0.0) {
            const double h1 = c / a;
            const double h2 = b / c;
            // Equals c² / (a·b), from which the block count cancels. For a = 4, b = 9, c = 3: h1 =
            // 0.75, h2 = 3 and the coherence is 0.25. After a single block it is 1 apart from
            // rounding, so it tells something only from two blocks on.
            coh = h1 / h2;
            ph = std::atan2(gxy_[k].imag(), gxy_[k].real());
            switch (kind) {
            case H1:
                mag = h1;
                break;
            case H2:
                mag = h2;
                break;
            case HGeometric:
                mag = std::sqrt(h1 * h2);
                break;
            case ResponseRms:
                break;
            }
        }
        // The response's RMS spectrum is carried on every line, also where
        // the cross spectrum is 0.
        if (kind == ResponseRms)
            mag = index_ > 0 ? std::sqrt(b / index_) * kScale : 0.0;
        coherence[i] = coh;
        magnitude[i] = mag;
        re[i] = mag * std::cos(ph);
        im[i] = mag * std::sin(ph);
        phase[i] = ph * kRadToDeg;
    }
    return index_;
}

void FrfEngine::FreeBuffers()
{
    // The window settings belong to the caller, so only the pointers are dropped here.
    for (Channel* c : {&x_, &y_}) {
        c->settings = nullptr;
        c->w = {};
        c->spectrum = {};
    }
    work_ = {};
    gxx_ = {};
    gyy_ = {};
    gxyAbs_ = {};
    gxy_ = {};
    n_ = 0;
    m_ = 0;
    index_ = 0;
}

} // namespace SignalAnalysis
