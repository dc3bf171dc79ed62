#include "model/buffer/densityhistogram.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/io/block.h"
#include "core/io/stream.h"

namespace k7700
{

namespace
{

constexpr uint32_t kFixedSize = 24; // size word, three fields, two entry counts

uint32_t sum_of(const DensityCountMap& map)
{
    uint32_t total = 0;
    for (const auto& [band, count] : map)
        total += count;
    return total;
}

} // namespace

// ---------------------------------------------------------------- histogram

void DensityHistogram::Clear()
{
    zeroCount = 0;
    positive.clear();
    negative.clear();
}

uint32_t DensityHistogram::Total() const
{
    return zeroCount + sum_of(positive) + sum_of(negative);
}

uint32_t DensityHistogram::StoredSize() const
{
    // The size word and the three fields, then the two maps, each with its
    // entry count.
    return kFixedSize - 8 + count_map_size(positive) + count_map_size(negative);
}

uint32_t DensityHistogram::MaxStoredSize(uint32_t n)
{
    return 800 * n + kFixedSize;
}

bool DensityHistogram::Write(Stream& stream) const
{
    BlockWriter writer;
    return writer.Begin(stream, StoredSize()) && writer.WriteInt32(interval) &&
           writer.WriteInt32(bandsPerInterval) && writer.WriteInt32(zeroCount) &&
           write_count_map(writer, positive) && write_count_map(writer, negative) && writer.End();
}

bool DensityHistogram::Read(Stream& stream)
{
    *this = DensityHistogram();
    BlockReader reader;
    return reader.Begin(stream) && reader.ReadInt32(interval) && reader.ReadInt32(bandsPerInterval) &&
           reader.ReadInt32(zeroCount) && read_count_map(reader, positive) &&
           read_count_map(reader, negative) && reader.End();
}

// --------------------------------------------------------------------- bands

DensityStep::DensityStep(const DensityHistogram& histogram)
    : DensityStep(histogram.interval, histogram.bandsPerInterval)
{
}

DensityStep::DensityStep(uint32_t interval, uint32_t bandsPerInterval)
{
    const double factor = interval == 0 ? 2.0 : static_cast<double>(interval);
    step_ = std::log10(std::pow(factor, 1.0 / static_cast<double>(bandsPerInterval)));
}

double DensityStep::Edge(int32_t band) const
{
    return std::pow(10.0, band * step_);
}

int32_t DensityStep::BandOf(double x) const
{
    const double band = std::floor(std::log10(x) / step_);
    // A degenerate step (interval 1, or no bands) or an infinite value gives
    // no finite band: hold it within the band numbers.
    if (std::isnan(band))
        return 0;
    if (band <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (band >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(band);
}

DensityCounter::DensityCounter(DensityHistogram& histogram) : histogram_(histogram), step_(histogram) {}

void DensityCounter::Add(double x)
{
    // A NaN is no value of any band; it is not counted.
    if (std::isnan(x))
        return;
    const double magnitude = std::fabs(x);
    if (magnitude < kDensityZero) {
        ++histogram_.zeroCount;
        return;
    }
    const int32_t band = step_.BandOf(magnitude);
    if (x > 0.0)
        ++histogram_.positive[band];
    else
        ++histogram_.negative[band];
}

// ---------------------------------------------------------- count maps

bool read_count_map(BlockReader& reader, DensityCountMap& map)
{
    map.clear();
    return reader.ReadNested([&] {
        uint32_t entries = 0;
        if (!reader.ReadInt32(entries))
            return false;
        // Every entry takes 8 bytes of the block; a count beyond what remains
        // is a damaged block, found before anything is read or allocated.
        if (!reader.CheckRemaining(uint64_t(entries) * 8))
            return false;
        for (uint32_t i = 0; i < entries; ++i) {
            int32_t band = 0;
            uint32_t count = 0;
            if (!reader.ReadInt32(band) || !reader.ReadInt32(count))
                return false;
            map[band] = count;
        }
        return true;
    });
}

bool write_count_map(BlockWriter& writer, const DensityCountMap& map)
{
    if (!writer.WriteInt32(static_cast<uint32_t>(map.size())))
        return false;
    for (const auto& [band, count] : map)
        if (!writer.WriteInt32(band) || !writer.WriteInt32(count))
            return false;
    return true;
}

uint32_t count_map_size(const DensityCountMap& map)
{
    return 4 + 8 * static_cast<uint32_t>(map.size());
}

} // namespace k7700
