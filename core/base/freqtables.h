#pragma once
// The ladders the instrument measures on: frequency ranges (fmax) each tied
// to one sampling frequency (fs = 2.56 x fmax, and the extended range 90000 Hz
// at 196608 S/s), and line counts (25 x 2^k) each tied to one FFT size
// (64 x 2^k); with the rounding and integer helpers that the parameters,
// data-cell types, processors and graphs share. All functions are pure.
//
// A frequency range of 0 means "not set" and maps to a sampling frequency of
// 0; a sampling frequency up to 32 (also 0) falls on the first row.

#include <cstdint>
#include <vector>

namespace k7700
{

// ---------------------------------------------------- frequency ranges

// 0 gives 0; above 25600 gives 90000; else the smallest table fmax not below.
float round_fmax(float fmax);
// 0 gives 0; above 25600 gives 196608; else the fs of the first row whose
// fmax is not below; NaN gives 0.
int fs_for_fmax(float fmax);
// The fmax (truncated: the first row gives 12) of the first row whose fs is
// not below; above 196608 gives 0.
int fmax_for_fs(int fs);
// The row of an fmax; false for a null input or NaN (outputs untouched).
bool normalize_fmax(const float* fmax, float* outFmax, int* outFs);
// The row of a sampling frequency; false for a null input or above 196608.
bool normalize_fs(const int* fs, float* outFmax, int* outFs);
// 90000 pairs with 196608; otherwise int(fmax x 256) == fs x 100.
bool fs_matches_fmax(float fmax, int fs);
// fs / fs_for_fmax(fmax) (integer division) when both are non-zero, else 1.
int oversampling_factor(float fs, float fmax);
// fs when non-zero, else fs_for_fmax(fmax).
float effective_fs(float fs, float fmax);
bool same_effective_fs(float fs1, float fmax1, float fs2, float fmax2);
// The sampling frequency of the extended range; callers then take 90000 Hz as
// the range instead of fs / 2.56.
bool is_fs_over_table(int fs);
// The decimation stages from `from` down to `to`: every factor 3, then every
// factor 2. False when the ratio is not an integer made of 2s and 3s (the
// factors found so far stay in the list).
bool decimation_factors(int from, int to, std::vector<int>& factors);

// ---------------------------------------------------------- line counts

int fft_size_for_lines(int lines);
int round_lines_up(int lines);
// 0 below 25.
int round_lines_down(int lines);
// The first row whose lines are not below; above the table the last row and
// false. Null outputs are skipped.
bool round_lines(int lines, int* outLines, int* outSize);
bool lines_for_fft_size(int size, int* outLines, int* outSize);
constexpr int max_lines()
{
    return 3276800;
}
constexpr int max_fft_size()
{
    return 8388608;
}
// lines x 256 == size x 100.
bool size_matches_lines(int lines, int size);

// ---------------------------------------------- rounding and integers

// Nearest integer, halves away from zero.
int round_to_int(double x);
int round_mul(unsigned n, double x);
// 4 << (n mod 32).
int four_shl(unsigned n);
// The inverse of four_shl: 0 up to 7, else floor(log2 a) - 2.
uint8_t four_shl_index(unsigned a);
// The largest of 4096, 2048 ... 8 not above a / x; 4 when none is.
int block_size_for_ratio(int a, float x);

// The multiplier search runs over the instrument's resolutions, from its
// smallest (4) to its largest (100000), with 1 / largest as the tolerance.
// The smallest a for which a x x lies within the tolerance of an integer of
// at least 4; the largest resolution when none does.
unsigned find_integral_multiplier(float x);
bool is_integral_multiplier(unsigned a, float x);
// The smallest i in 1 .. count - 1 with i x x within the tolerance of an
// integer; 1 when there is none (or count is 0 or 1).
unsigned first_integral_multiple(float x, unsigned count);

} // namespace k7700
