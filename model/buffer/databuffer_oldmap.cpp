// How each buffer class maps its current record onto the older flat record
// form (model/buffer/databufferold.h) and back: the project converter hands
// every record of an older data file to FromOldBuffer, the online exchange
// sends what ToOldBuffer writes.

#include <algorithm>
#include <cstring>

#include "core/io/stream.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/databufferold.h"

namespace k7700
{

namespace
{

// n doubles at 8-byte steps from the payload's start.
void load_doubles(const DataBufferOld& old, double* values, uint32_t n, uint32_t first = 0)
{
    for (uint32_t i = 0; i < n; ++i)
        values[i] = old.DoubleAt(8 * (first + i));
}

void store_doubles(DataBufferOld& old, const double* values, uint32_t n, uint32_t first = 0)
{
    for (uint32_t i = 0; i < n; ++i)
        old.SetDoubleAt(8 * (first + i), values[i]);
}

// The two doubles of a two-value layout, in member order.
void load_pair(const DataBufferOld& old, double& first, double& second)
{
    first = old.DoubleAt(0);
    second = old.DoubleAt(8);
}

void store_pair(DataBufferOld& old, double first, double second)
{
    old.SetDoubleAt(0, first);
    old.SetDoubleAt(8, second);
}

// The plain value arrays (`values`) of Ceps and Spec: n doubles.
template <class Kind> void values_to_old(Kind& buffer, DataBufferOld& old)
{
    const uint32_t count = buffer.currentHeader->valueCount; // packed: read by value
    const uint32_t n = std::min(count, buffer.capacity);
    old.Allocate(n);
    store_doubles(old, buffer.values.data(), n);
}

template <class Kind> void values_from_old(Kind& buffer, const DataBufferOld& old)
{
    buffer.header.valueCount = old.count;
    buffer.Allocate(old.count);
    load_doubles(old, buffer.values.data(), old.count);
}

// n items of (status byte, double) from byte `at`.
void load_items(const DataBufferOld& old, uint32_t at, uint8_t* status, double* values, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (status != nullptr)
            status[i] = old.ByteAt(at + 9 * i);
        values[i] = old.DoubleAt(at + 9 * i + 1);
    }
}

void store_items(DataBufferOld& old, uint32_t at, const uint8_t* status, const double* values, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        old.SetByteAt(at + 9 * i, status[i]);
        old.SetDoubleAt(at + 9 * i + 1, values[i]);
    }
}

// The old payload as raw bytes, at most `size` of them.
void load_bytes(const DataBufferOld& old, uint8_t* out, uint32_t size)
{
    const auto n = std::min<uint32_t>(size, static_cast<uint32_t>(std::max(old.ByteSize(), 0)));
    std::memcpy(out, old.Data(), n);
}

void store_bytes(DataBufferOld& old, const uint8_t* in, uint32_t size)
{
    const auto n = std::min<uint32_t>(size, static_cast<uint32_t>(std::max(old.ByteSize(), 0)));
    std::memcpy(old.Data(), in, n);
}

// The byte form of Density and Sorvu: the block as the class stores it,
// written into the old object's byte vector through a memory stream. Any
// other old layout takes nothing; a block that cannot be written leaves the
// vector empty.
template <class Block> void block_to_old(DataBufferOld& old, const Block& block, uint32_t size)
{
    auto* bytes = dynamic_cast<DataBufferOldBytes*>(&old);
    if (bytes == nullptr)
        return;
    bytes->bytes.assign(size, 0);
    StreamMem stream;
    if (size == 0 || !stream.Attach(bytes->bytes.data(), size) || !block.Write(stream))
        bytes->bytes.clear();
}

// Reads the block back from the old object's bytes; false when they hold
// none or it does not read.
template <class Block> bool block_from_old(const DataBufferOld& old, Block& block)
{
    const auto* bytes = dynamic_cast<const DataBufferOldBytes*>(&old);
    if (bytes == nullptr || bytes->bytes.empty())
        return false;
    // Only read through the stream, never written.
    auto* data = const_cast<uint8_t*>(bytes->bytes.data());
    StreamMem stream;
    return stream.Attach(data, static_cast<uint32_t>(bytes->bytes.size())) && block.Read(stream);
}

} // namespace

// ------------------------------------------------------- one-value classes

void DataBufferStatic::ToOldBuffer(DataBufferOld& old)
{
    store_doubles(old, &value, 1);
}

void DataBufferStatic::FromOldBuffer(const DataBufferOld& old)
{
    load_doubles(old, &value, 1);
}

void DataBufferAps::ToOldBuffer(DataBufferOld& old)
{
    store_pair(old, amplitude, phase);
}

void DataBufferAps::FromOldBuffer(const DataBufferOld& old)
{
    load_pair(old, amplitude, phase);
}

void DataBufferGaps::ToOldBuffer(DataBufferOld& old)
{
    store_pair(old, gap1, gap2);
}

void DataBufferGaps::FromOldBuffer(const DataBufferOld& old)
{
    load_pair(old, gap1, gap2);
}

void DataBufferUltrasound::ToOldBuffer(DataBufferOld& old)
{
    store_pair(old, value1, value2);
}

void DataBufferUltrasound::FromOldBuffer(const DataBufferOld& old)
{
    load_pair(old, value1, value2);
}

void DataBufferPhaseShift::ToOldBuffer(DataBufferOld& old)
{
    store_doubles(old, values, 3);
}

void DataBufferPhaseShift::FromOldBuffer(const DataBufferOld& old)
{
    load_doubles(old, values, 3);
}

void DataBufferBinary::ToOldBuffer(DataBufferOld& old)
{
    old.SetByteAt(0, state);
}

void DataBufferBinary::FromOldBuffer(const DataBufferOld& old)
{
    state = old.ByteAt(0);
}

// ------------------------------------------------------------ array classes

void DataBufferTime::ToOldBuffer(DataBufferOld& old)
{
    const uint32_t n = std::min(CurrentValueCount(), capacity);
    old.Allocate(n);
    store_items(old, 0, statusBytes.data(), values.data(), n);
}

void DataBufferTime::FromOldBuffer(const DataBufferOld& old)
{
    header.valueCount = old.count;
    Allocate(old.count);
    load_items(old, 0, statusBytes.data(), values.data(), old.count);
}

void DataBufferOrbit::ToOldBuffer(DataBufferOld& old)
{
    const uint32_t n = std::min(CurrentValueCount(), capacity);
    old.Allocate(n);
    // The y block repeats the status of the x block.
    store_items(old, 0, statusBytes.data(), x.data(), n);
    store_items(old, 9 * n, statusBytes.data(), y.data(), n);
}

void DataBufferOrbit::FromOldBuffer(const DataBufferOld& old)
{
    const uint32_t n = old.count;
    header.valueCount = n;
    Allocate(n);
    load_items(old, 0, statusBytes.data(), x.data(), n);
    load_items(old, 9 * n, nullptr, y.data(), n);
}

void DataBufferCeps::ToOldBuffer(DataBufferOld& old)
{
    values_to_old(*this, old);
}

void DataBufferCeps::FromOldBuffer(const DataBufferOld& old)
{
    values_from_old(*this, old);
}

void DataBufferOctave::ToOldBuffer(DataBufferOld& old)
{
    const uint32_t n = std::min(CurrentValueCount(), capacity);
    old.Allocate(n);
    if (!block.empty())
        store_doubles(old, block.data(), n + 3);
}

void DataBufferOctave::FromOldBuffer(const DataBufferOld& old)
{
    header.valueCount = old.count;
    Allocate(old.count);
    load_doubles(old, block.data(), old.count + 3);
}

void DataBufferSpec::ToOldBuffer(DataBufferOld& old)
{
    FormDeferredValues();
    values_to_old(*this, old);
}

void DataBufferSpec::FromOldBuffer(const DataBufferOld& old)
{
    values_from_old(*this, old);
}

void DataBufferOrda::ToOldBuffer(DataBufferOld& old)
{
    for (uint32_t k = 0; k < kOrders; ++k) {
        old.SetDoubleAt(16 * k, amplitudes[k]);
        old.SetDoubleAt(16 * k + 8, phases[k]);
    }
}

void DataBufferOrda::FromOldBuffer(const DataBufferOld& old)
{
    for (uint32_t k = 0; k < kOrders; ++k) {
        amplitudes[k] = old.DoubleAt(16 * k);
        phases[k] = old.DoubleAt(16 * k + 8);
    }
}

void DataBufferFOrbit::ToOldBuffer(DataBufferOld& old)
{
    for (uint32_t k = 0; k < kOrders; ++k) {
        for (uint32_t b = 0; b < 4; ++b)
            old.SetDoubleAt(32 * k + 8 * b, blocks[b][k]);
    }
}

void DataBufferFOrbit::FromOldBuffer(const DataBufferOld& old)
{
    for (uint32_t k = 0; k < kOrders; ++k) {
        for (uint32_t b = 0; b < 4; ++b)
            blocks[b][k] = old.DoubleAt(32 * k + 8 * b);
    }
}

// --------------------------------------------------------- result records

void DataBufferMerol::ToOldBuffer(DataBufferOld& old)
{
    store_bytes(old, result.data(), kResultSize);
}

void DataBufferMerol::FromOldBuffer(const DataBufferOld& old)
{
    load_bytes(old, result.data(), kResultSize);
}

void DataBufferMca::ToOldBuffer(DataBufferOld& old)
{
    store_bytes(old, result.data(), kResultSize);
}

void DataBufferMca::FromOldBuffer(const DataBufferOld& old)
{
    load_bytes(old, result.data(), kResultSize);
}

void DataBufferSorvu::ToOldBuffer(DataBufferOld& old)
{
    block_to_old(old, point, SorvuValueSet::StoredSize());
}

void DataBufferSorvu::FromOldBuffer(const DataBufferOld& old)
{
    block_from_old(old, point);
}

void DataBufferDensity::ToOldBuffer(DataBufferOld& old)
{
    block_to_old(old, histogram, histogram.StoredSize());
}

void DataBufferDensity::FromOldBuffer(const DataBufferOld& old)
{
    // As a stored record: emptied, then read when the bytes hold more than
    // the block's size word.
    histogram.Clear();
    const auto* bytes = dynamic_cast<const DataBufferOldBytes*>(&old);
    if (bytes != nullptr && bytes->bytes.size() > 4)
        block_from_old(old, histogram);
}

// ------------------------------------------------------ frequency response

void DataBufferFresp::ToOldBuffer(DataBufferOld& old)
{
    const uint32_t n = CurrentValueCount();
    old.Allocate(n);
    const std::vector<double>* nodes[3] = {&re.FindValues(0), &im.FindValues(0), &coh.FindValues(0)};
    // A node without the record's values gives a record of zeros.
    const bool complete = std::all_of(nodes, nodes + 3, [n](const auto* v) { return v->size() >= n; });
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < 3; ++j)
            old.SetDoubleAt(24 * i + 8 * j, complete ? (*nodes[j])[i] : 0.0);
    }
}

void DataBufferFresp::FromOldBuffer(const DataBufferOld& old)
{
    const uint32_t n = old.count;
    header.valueCount = n;
    double* out[3] = {re.ResizeValues(n, 0), im.ResizeValues(n, 0), coh.ResizeValues(n, 0)};
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < 3; ++j)
            out[j][i] = old.DoubleAt(24 * i + 8 * j);
    }
}

} // namespace k7700
