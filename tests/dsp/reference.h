#pragma once
// The reference vectors of tools/dsp_reference.py and the input signals they
// were made from. The inputs come from a splitmix64 stream that both sides
// compute bit for bit, so only the results are stored.

#include "tests/support/fixtures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dsptest
{

static_assert(std::endian::native == std::endian::little, "the fixtures are little-endian doubles");

// n values in [-1, 1), as uniform(seed, n) of the tool.
inline std::vector<double> uniform(uint64_t seed, int n)
{
    std::vector<double> out(static_cast<size_t>(n));
    uint64_t state = seed;
    for (double& v : out) {
        state += 0x9E3779B97F4A7C15ULL;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        v = 2.0 * (double(z >> 11) * 0x1.0p-53) - 1.0;
    }
    return out;
}

// The doubles of tests/fixtures/dsp/<name>; empty when it cannot be read.
inline std::vector<double> load(const std::string& name)
{
    const std::string bytes = kr7test::read_bytes(kr7test::fixture("dsp/" + name));
    std::vector<double> v(bytes.size() / sizeof(double));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
    return v;
}

// Largest |a[i] − b[i]| over n values.
inline double max_abs_diff(const double* a, const double* b, size_t n)
{
    double d = 0.0;
    for (size_t i = 0; i < n; ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

inline double max_abs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

} // namespace dsptest
