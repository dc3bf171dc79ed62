#include "dsp/spectralwindow.h"

#include "dsp/ipp.h"
#include "dsp/simdclones.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace SignalAnalysis
{
namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Symmetric windows divide by N − 1; a one-point window is the single
// coefficient 1, which keeps a constant's amplitude as the longer ones do.
void hann_window(double* out, int n)
{
    if (n == 1) {
        out[0] = 1.0;
        return;
    }
    const double step = kTwoPi / (n - 1);
    for (int i = 0; i < n; ++i)
        out[i] = 1.0 - std::cos(step * i);
}

void gate_window(double* out, int n, int s, int L)
{
    const long long first = s, last = static_cast<long long>(s) + L;
    for (int i = 0; i < n; ++i)
        out[i] = (i >= first && i <= last) ? 1.0 : 0.0;
}

void exponential_window(double* out, int n, int s, double c)
{
    int i = 0;
    for (; i < n && i < s; ++i)
        out[i] = 0.0;
    if (i >= n)
        return;
    // At s the window is 1; a start before the block continues the decay
    // that began there.
    out[i] = s >= 0 ? 1.0 : std::pow(c, -static_cast<double>(s));
    for (++i; i < n; ++i) {
        const double next = out[i - 1] * c;
        out[i] = next > 0.0 ? next : out[i - 1]; // never down to 0 by underflow
    }
}

// dst = src·w and copy = src in one pass over src (the samples a spectrum
// processor takes into its frame, windowed as they come): the products are
// those ippsMul_64f forms. The compiler may not turn the copy into a call of
// memcpy beside the multiply, which reads src twice (the first time from
// memory); it cannot be told so in a function with target clones, so the
// AVX2 copy is a function of its own, picked by the processor.
#if defined(__clang__)
#define KR7_NO_MEMCPY_CALL __attribute__((no_builtin("memcpy")))
#else
#define KR7_NO_MEMCPY_CALL __attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif

[[gnu::always_inline]] KR7_NO_MEMCPY_CALL inline void copy_and_multiply_pass(const double* __restrict src,
                                                                             const double* __restrict w,
                                                                             double* __restrict dst,
                                                                             double* __restrict copy, int n)
{
    for (int i = 0; i < n; ++i) {
        const double x = src[i];
        copy[i] = x;
        dst[i] = x * w[i];
    }
}

KR7_NO_MEMCPY_CALL void copy_and_multiply_plain(const double* src, const double* w, double* dst, double* copy,
                                                int n)
{
    copy_and_multiply_pass(src, w, dst, copy, n);
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES)
[[gnu::target("avx2")]] KR7_NO_MEMCPY_CALL void copy_and_multiply_avx2(const double* src, const double* w,
                                                                       double* dst, double* copy, int n)
{
    copy_and_multiply_pass(src, w, dst, copy, n);
}
#endif

void copy_and_multiply(const double* src, const double* w, double* dst, double* copy, int n)
{
#if defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES)
    if (cpu_has_avx2()) {
        copy_and_multiply_avx2(src, w, dst, copy, n);
        return;
    }
#endif
    copy_and_multiply_plain(src, w, dst, copy, n);
}

} // namespace

void flat_top_window(double* out, int n)
{
    if (n == 1) {
        out[0] = 1.0;
        return;
    }
    const double step = kTwoPi / (n - 1);
    for (int i = 0; i < n; ++i) {
        const double a = step * i;
        out[i] = 1.0 - 1.93 * std::cos(a) + 1.29 * std::cos(2 * a) - 0.388 * std::cos(3 * a) +
                 0.0322 * std::cos(4 * a);
    }
}

void fill_window(const WindowSettings& settings, double* out, int n, double dt, int offset)
{
    if (!out || n <= 0)
        return;
    switch (settings.type) {
    case WindowType::Rectangular:
        std::fill(out, out + n, 1.0);
        break;
    case WindowType::Transient:
        gate_window(out, n, index_from_time(settings.shift, dt, offset),
                    index_from_time(settings.length, dt, 0));
        break;
    case WindowType::Exponential:
        exponential_window(out, n, index_from_time(settings.shift, dt, offset),
                           exp_decay_factor(index_from_time(settings.length, dt, 0)));
        break;
    case WindowType::FlatTop:
        flat_top_window(out, n);
        break;
    default:
        hann_window(out, n);
        break;
    }
}

// ----------------------------------------------------------- SpectralWindow

bool SpectralWindow::Reserve(int n)
{
    length_ = std::max(n, 0);
    if (coefficients_.size() >= size_t(length_))
        return true;
    try {
        coefficients_.resize(size_t(length_));
    } catch (const std::bad_alloc&) {
        Free(); // an empty window: the data pass unwindowed
        return false;
    }
    return true;
}

void SpectralWindow::Free()
{
    std::vector<double>().swap(coefficients_);
    length_ = 0;
}

void SpectralWindow::Build(const WindowSettings& settings, int n, double dt, int offset)
{
    if (settings.type == WindowType::Rectangular) {
        SetRectangular();
        return;
    }
    if (Reserve(n))
        fill_window(settings, coefficients_.data(), length_, dt, offset);
}

void SpectralWindow::BuildHann(int n)
{
    if (Reserve(n) && n > 0)
        hann_window(coefficients_.data(), n);
}

void SpectralWindow::BuildFlatTop(int n)
{
    if (Reserve(n) && n > 0)
        flat_top_window(coefficients_.data(), n);
}

void SpectralWindow::BuildExponential(int n, int s, double c)
{
    if (Reserve(n) && n > 0)
        exponential_window(coefficients_.data(), n, s, c);
}

void SpectralWindow::BuildGate(int n, int s, int L)
{
    if (Reserve(n) && n > 0)
        gate_window(coefficients_.data(), n, s, L);
}

bool SpectralWindow::Apply(const double* src, double* dst, int n) const
{
    if (length_ == 0)
        return ippsCopy_64f(src, dst, n) == ippStsNoErr;
    if (length_ != n)
        return false;
    return ippsMul_64f(src, coefficients_.data(), dst, n) == ippStsNoErr;
}

bool SpectralWindow::ApplyPart(const double* src, double* dst, int from, int count, int n, double* copy) const
{
    if ((length_ != 0 && length_ != n) || from < 0 || count < 0 || from > n - count)
        return false;
    if (count == 0)
        return true;
    if (copy == nullptr)
        return length_ == 0 ? ippsCopy_64f(src, dst, count) == ippStsNoErr
                            : ippsMul_64f(src, coefficients_.data() + from, dst, count) == ippStsNoErr;
    if (length_ == 0) {
        std::copy(src, src + count, dst);
        std::copy(src, src + count, copy);
    } else {
        copy_and_multiply(src, coefficients_.data() + from, dst, copy, count);
    }
    return true;
}

bool SpectralWindow::ApplyInPlace(double* p, int n) const
{
    if (length_ == 0)
        return true; // rectangular: the data are already as they should be
    if (length_ != n)
        return false;
    return ippsMul_64f_I(coefficients_.data(), p, n) == ippStsNoErr;
}

} // namespace SignalAnalysis
