#pragma once
// The distribution of the values a Density cell (data type 34) saw during
// one record: counts in logarithmic magnitude bands, kept apart for
// positive and negative values, and a count of values too small to place.
// It is the payload of each Density record; the density processor fills it
// value by value and the density graph reads it.
//
// A band is one `bandsPerInterval`-th of the interval factor: band b holds
// the magnitudes m with 10^(b * step) <= m < 10^((b + 1) * step), where
// step = log10(interval^(1 / bandsPerInterval)). Bands below 0 hold
// magnitudes below 1.
//
// Stored form, one block: u32 size (24 + 8 x entries of both maps),
// interval, bandsPerInterval, zeroCount, then the positive and the negative
// map, each as a u32 entry count and (i32 band, u32 count) pairs in
// ascending band order.

#include <cstdint>
#include <map>

namespace k7700
{

class BlockReader;
class BlockWriter;
class Stream;

using DensityCountMap = std::map<int32_t, uint32_t>;

struct DensityHistogram {
    uint32_t interval = 2; // interval factor; 0 is taken as 2
    uint32_t bandsPerInterval = 5;
    uint32_t zeroCount = 0; // values whose magnitude is below 1e-32
    DensityCountMap positive;
    DensityCountMap negative; // bands of the magnitudes of negative values

    // Counts emptied; interval and bands stay.
    void Clear();
    // All counts of both maps plus zeroCount.
    uint32_t Total() const;
    uint32_t StoredSize() const;
    // The payload room a Density buffer reserves for a count n of its cell.
    static uint32_t MaxStoredSize(uint32_t n);

    bool Write(Stream& stream) const;
    // Starts from the default histogram; fields an older, shorter block
    // lacks keep their defaults.
    bool Read(Stream& stream);
};

// Magnitudes below this count as zero.
constexpr double kDensityZero = 1e-32;

// The band width of a histogram, log10 of the band's factor.
class DensityStep
{
  public:
    explicit DensityStep(const DensityHistogram& histogram);
    DensityStep(uint32_t interval, uint32_t bandsPerInterval);

    // 10^(b * step): the lower magnitude edge of band b.
    double Edge(int32_t band) const;
    // floor(log10(x) / step), for x > 0.
    int32_t BandOf(double x) const;
    double step() const { return step_; }

  private:
    double step_;
};

// Counts values into a histogram; the step is computed once, when made.
class DensityCounter
{
  public:
    explicit DensityCounter(DensityHistogram& histogram);
    void Add(double x);

  private:
    DensityHistogram& histogram_;
    DensityStep step_;
};

// One map as its entry count and pairs. Reading empties the map first and
// reads only while the block has data; a repeated band keeps the later
// count. The entry count is bounded by what remains of the block.
bool read_count_map(BlockReader& reader, DensityCountMap& map);
bool write_count_map(BlockWriter& writer, const DensityCountMap& map);
// 4 + 8 x entries.
uint32_t count_map_size(const DensityCountMap& map);

} // namespace k7700
