/*
 * Snaps frequency ranges, sampling frequencies, line counts and FFT sizes to fixed rows, and runs
 * small integer searches. Two constexpr tables in ascending order hold the rows; the row_of_
 * functions scan them upward and return the first row that is large enough, or null, and the
 * public functions turn that pointer into a value, an output pair or false. The ascending order is
 * what makes the first hit the smallest fitting row. The multiplier searches use no table: they
 * read range and tolerance from instrument_limits() on each call and so follow changes made there.
 */
#include "core/base/freqtables.h"

#include <array>
#include <climits>
#include <cmath>

#include "core/base/instrumentlimits.h"

namespace k7700
{

namespace
{

struct FreqRow {
    float fmax; // Hz
    int fs;     // samples per second
};

// Rows 1 to 12: fs = 2.56 x fmax exactly; the last row is the extended range.
constexpr std::array<FreqRow, 13> kFreqRows = {{
    {12.5f, 32},
    {25.0f, 64},
    {50.0f, 128},
    {100.0f, 256},
    {200.0f, 512},
    {400.0f, 1024},
    {800.0f, 2048},
    {1600.0f, 4096},
    {3200.0f, 8192},
    {6400.0f, 16384},
    {12800.0f, 32768},
    {25600.0f, 65536},
    {90000.0f, 196608},
}};

constexpr float kTableTopFmax = 25600.0f; // highest fmax of the 2.56 ladder
constexpr FreqRow kExtendedRow = kFreqRows.back();

struct LineRow {
    int lines;
    int size; // FFT block size, 2.56 x lines
};

// The last row comes to 25 << 17 = 3276800 lines and 64 << 17 = 8388608 points, the values that
// max_lines and max_fft_size return as literals; change them together.
constexpr std::array<LineRow, 18> make_line_rows()
{
    std::array<LineRow, 18> rows{};
    for (int k = 0; k < 18; ++k)
        rows[static_cast<size_t>(k)] = {25 << k, 64 << k};
    return rows;
}

constexpr std::array<LineRow, 18> kLineRows = make_line_rows();

// The row of a non-zero fmax: the extended range above the 2.56 ladder, else
// the first row whose fmax is not below. Null for NaN.
const FreqRow* row_of_fmax(float fmax)
{
    // Tested before the scan, which would find no row above 90000: 100000 gets the extended row
    // too. A negative fmax falls on the first row.
    if (fmax > kTableTopFmax)
        return &kExtendedRow;
    for (const FreqRow& row : kFreqRows)
        if (row.fmax >= fmax)
            return &row;
    return nullptr;
}

// The first row whose fs is not below; null above the table.
const FreqRow* row_of_fs(int fs)
{
    for (const FreqRow& row : kFreqRows)
        if (row.fs >= fs)
            return &row;
    return nullptr;
}

const LineRow* row_of_lines(int lines)
{
    for (const LineRow& row : kLineRows)
        if (row.lines >= lines)
            return &row;
    return nullptr;
}

const LineRow* row_of_size(int size)
{
    for (const LineRow& row : kLineRows)
        if (row.size >= size)
            return &row;
    return nullptr;
}

bool put_line_row(const LineRow* row, int* outLines, int* outSize)
{
    // A missing row still fills the outputs, with the last row; the return value alone tells the
    // caller that the request was too large.
    const LineRow& chosen = row != nullptr ? *row : kLineRows.back();
    if (outLines != nullptr)
        *outLines = chosen.lines;
    if (outSize != nullptr)
        *outSize = chosen.size;
    return row != nullptr;
}

// The multiplier search range: the instrument's resolutions.
unsigned search_start()
{
    return instrument_limits().minResolution;
}

unsigned search_end()
{
    return instrument_limits().maxResolution;
}

bool near_integer(double v, unsigned end)
{
    // With a largest resolution of 100000 the tolerance is 0.00001. A v beyond the int range
    // fails, since round_to_int stops at the ends.
    return std::fabs(v - round_to_int(v)) <= 1.0 / end;
}

} // namespace

float round_fmax(float fmax)
{
    if (fmax == 0.0f)
        return 0.0f;
    const FreqRow* row = row_of_fmax(fmax);
    return row != nullptr ? row->fmax : 0.0f;
}

int fs_for_fmax(float fmax)
{
    if (fmax == 0.0f)
        return 0;
    const FreqRow* row = row_of_fmax(fmax);
    return row != nullptr ? row->fs : 0;
}

int fmax_for_fs(int fs)
{
    const FreqRow* row = row_of_fs(fs);
    return row != nullptr ? static_cast<int>(row->fmax) : 0;
}

bool normalize_fmax(const float* fmax, float* outFmax, int* outFs)
{
    if (fmax == nullptr)
        return false;
    // A range of 0 keeps this zero pair and succeeds, whereas normalize_fs puts a sampling
    // frequency of 0 on the first row.
    FreqRow result{0.0f, 0};
    if (*fmax != 0.0f) {
        const FreqRow* row = row_of_fmax(*fmax);
        if (row == nullptr)
            return false;
        result = *row;
    }
    if (outFmax != nullptr)
        *outFmax = result.fmax;
    if (outFs != nullptr)
        *outFs = result.fs;
    return true;
}

bool normalize_fs(const int* fs, float* outFmax, int* outFs)
{
    if (fs == nullptr)
        return false;
    const FreqRow* row = row_of_fs(*fs);
    if (row == nullptr)
        return false;
    if (outFmax != nullptr)
        *outFmax = row->fmax;
    if (outFs != nullptr)
        *outFs = row->fs;
    return true;
}

bool fs_matches_fmax(float fmax, int fs)
{
    if (fmax == kExtendedRow.fmax)
        return fs == kExtendedRow.fs;
    // Scaling by 256 and 100 avoids the inexact factor 2.56: 12.5 x 256 = 3200 = 32 x 100.
    const double scaled = std::trunc(static_cast<double>(fmax) * 256.0);
    return scaled == static_cast<double>(fs) * 100.0;
}

int oversampling_factor(float fs, float fmax)
{
    if (fs == 0.0f || fmax == 0.0f)
        return 1;
    const int base = fs_for_fmax(fmax);
    if (base <= 0)
        return 1;
    // 65536 with an fmax of 12800 gives 65536 / 32768 = 2; an fs below the range's own gives 0.
    return static_cast<int>(fs) / base;
}

float effective_fs(float fs, float fmax)
{
    if (fs != 0.0f)
        return fs;
    return static_cast<float>(fs_for_fmax(fmax));
}

bool same_effective_fs(float fs1, float fmax1, float fs2, float fmax2)
{
    return effective_fs(fs1, fmax1) == effective_fs(fs2, fmax2);
}

bool is_fs_over_table(int fs)
{
    return fs == kExtendedRow.fs;
}

bool decimation_factors(int from, int to, std::vector<int>& factors)
{
    if (to == 0 || from % to != 0)
        return false;
    int r = from / to;
    // A ratio of 0 or below is no chain (0 would divide by 3 for ever).
    if (r <= 0)
        return false;
    // From 196608 to 32768 r is 6, so 3 and then 2 are appended and r ends at 1. A ratio of 10
    // appends 2 and ends at 5, which is false. Entries already in the list stay.
    for (const int p : {3, 2}) {
        while (r % p == 0) {
            r /= p;
            factors.push_back(p);
        }
    }
    return r == 1;
}

int fft_size_for_lines(int lines)
{
    const LineRow* row = row_of_lines(lines);
    return row != nullptr ? row->size : kLineRows.back().size;
}

int round_lines_up(int lines)
{
    const LineRow* row = row_of_lines(lines);
    return row != nullptr ? row->lines : kLineRows.back().lines;
}

int round_lines_down(int lines)
{
    int result = 0;
    // Rows ascend, so the last one that still fits wins: 1000 gives 800.
    for (const LineRow& row : kLineRows)
        if (row.lines <= lines)
            result = row.lines;
    return result;
}

bool round_lines(int lines, int* outLines, int* outSize)
{
    return put_line_row(row_of_lines(lines), outLines, outSize);
}

bool lines_for_fft_size(int size, int* outLines, int* outSize)
{
    return put_line_row(row_of_size(size), outLines, outSize);
}

bool size_matches_lines(int lines, int size)
{
    return static_cast<int64_t>(lines) * 256 == static_cast<int64_t>(size) * 100;
}

int round_to_int(double x)
{
    // Outside the int range (and NaN) there is no nearest int; hold the ends.
    if (std::isnan(x))
        return 0;
    // The cast below cuts toward zero, so the added half turns 2.5 into 3 and -2.5 into -3. The
    // limits are tested before the cast because converting a double outside the int range is
    // undefined.
    const double r = x < 0.0 ? x - 0.5 : x + 0.5;
    if (r >= 2147483648.0)
        return INT_MAX;
    if (r <= -2147483649.0)
        return INT_MIN;
    return static_cast<int>(r);
}

int round_mul(unsigned n, double x)
{
    return round_to_int(static_cast<double>(n) * x);
}

int four_shl(unsigned n)
{
    // The modulo keeps the shift below the word width, where it is defined. Bits pushed past the
    // top are lost: n = 30 gives 0.
    return static_cast<int>(4u << (n % 32));
}

uint8_t four_shl_index(unsigned a)
{
    if (a <= 7)
        return 0;
    unsigned log2 = 0;
    while (a > 1) {
        a >>= 1;
        ++log2;
    }
    // 4096 has log2 = 12 and gives 10; 100 is rounded down to 64 and gives 4.
    return static_cast<uint8_t>(log2 - 2);
}

int block_size_for_ratio(int a, float x)
{
    const float limit = static_cast<float>(a) / x;
    for (int size = 4096; size >= 8; size /= 2)
        if (static_cast<float>(size) <= limit)
            return size;
    return 4;
}

unsigned find_integral_multiplier(float x)
{
    const unsigned end = search_end();
    // For x = 0.75, a = 4 gives 3, which is too small, 5 to 7 give fractions, and 8 gives 6 and is
    // returned.
    for (unsigned a = search_start(); a <= end; ++a) {
        const double v = static_cast<double>(a) * x;
        if (round_to_int(v) > 3 && near_integer(v, end))
            return a;
    }
    return end;
}

bool is_integral_multiplier(unsigned a, float x)
{
    const double v = static_cast<double>(a) * x;
    return round_to_int(v) >= 4 && near_integer(v, search_end());
}

unsigned first_integral_multiple(float x, unsigned count)
{
    const unsigned end = search_end();
    // The product has no lower bound of 4 here: x = 0.25 with a count of 10 gives 4, whose product
    // is 1.
    for (unsigned i = 1; i < count; ++i)
        if (near_integer(static_cast<double>(i) * x, end))
            return i;
    return 1;
}

} // namespace k7700
