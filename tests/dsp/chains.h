#pragma once
// Helpers of the filter-stage tests: feeding a signal through a tree block by
// block, with uneven block lengths, and collecting what a node produced.

#include "dsp/filternode.h"
#include "tests/dsp/reference.h"

#include "kr7_test_paths.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace dsptest
{

// Block lengths that do not divide the rate factors, so phases and delay
// lines are carried across odd boundaries.
inline const std::vector<int> kUnevenBlocks = {37, 500, 1, 263, 1024, 7, 640};

// How far the RMS of n samples of a sine of f Hz sampled at `rate` can lie
// from the sine's RMS by the sine's phase (relative, the larger side): the
// mean of the squares keeps a term at twice the frequency that n samples do
// not cancel, |sin(nΔ) / (n·sin Δ)| of it with Δ = 2πf / rate. An octave
// band's reading of a tone (8 samples of the lowest octave) holds that much
// besides any fault: 2 % at 12.4 Hz.
inline double sampled_rms_ripple(double f, double rate, int n)
{
    const double d = 2 * std::numbers::pi * f / rate;
    const double share = std::fabs(std::sin(n * d) / (n * std::sin(d)));
    return 1 - std::sqrt(1 - std::min(share, 1.0));
}

// The doubles of tests/fixtures/dsp/chains/<name>.
inline std::vector<double> chain_reference(const std::string& name)
{
    return load("chains/" + name);
}

// Feeds x through `root` in the given (repeated) block lengths, calls
// process() after each block and collects every sample `out` produced.
inline std::vector<double> run_blocks(FilterNode& root, const std::vector<double>& x,
                                      const std::vector<int>& blocks, const std::function<void()>& process,
                                      const FilterNode* const& out)
{
    std::vector<double> collected;
    std::vector<double> block;
    size_t at = 0;
    for (size_t b = 0; at < x.size(); ++b) {
        const size_t n = std::min(size_t(blocks[b % blocks.size()]), x.size() - at);
        block.assign(x.begin() + long(at), x.begin() + long(at + n));
        root.data = block.data();
        root.length = int(n);
        process();
        collected.insert(collected.end(), out->data, out->data + out->length);
        at += n;
    }
    return collected;
}

// The coefficient files the program ships (assets/KR7coef).
inline std::wstring shipped_coef_dir()
{
    return (std::filesystem::path(KR7_FIXTURES_DIR) / "../../assets/KR7coef").lexically_normal().wstring();
}

inline int max_block(const std::vector<int>& blocks)
{
    int m = 0;
    for (int b : blocks)
        m = std::max(m, b);
    return m;
}

} // namespace dsptest
