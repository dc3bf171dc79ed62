/*
 * Picks the flat byte layout that belongs to a data type, sizes it and fills it from a stream.
 * Create chooses the object; a count-dependent layout then needs Allocate before Read, because
 * Read takes exactly ByteSize bytes and there ByteSize follows from the count. Single fields are
 * afterwards reached by byte offset into the same block.
 */
#include "model/buffer/databufferold.h"

#include <cfloat>
#include <cstring>

#include "core/base/datatype.h"

namespace k7700
{

std::unique_ptr<DataBufferOld> DataBufferOld::Create(int32_t type, int32_t innerType)
{
    switch (type) {
    case DT_WIDEBAND:
    case DT_SPEED:
    case DT_DEMOD_WIDEBAND:
    case DT_DC:
    case DT_SMAX:
    case DT_SOUND_LEVEL:
    case DT_EQ_SOUND_LEVEL:
    case DT_ZOKT_WIDEBAND:
    case DT_ZOKT_DEMOD_WIDEBAND:
    case DT_VFD_BEARING:
        return std::make_unique<DataBufferOldStatic>();
    case DT_ULTRASOUND:
        return std::make_unique<DataBufferOldStatic2>();
    case DT_APS:
    case DT_COMPLEX_SMAX:
        return std::make_unique<DataBufferOldAps>();
    case DT_CENTER_LINE:
        return std::make_unique<DataBufferOldGaps>();
    case DT_PHASE_SHIFT:
        return std::make_unique<DataBufferOldPhaseShift>();
    case DT_BINARY_INPUT:
        return std::make_unique<DataBufferOldBinary>();
    case DT_MEROL:
        return std::make_unique<DataBufferOldMerol>();
    case DT_MCSA:
        return std::make_unique<DataBufferOldMca>();
    case DT_ORDERS:
        return std::make_unique<DataBufferOldOrda>();
    case DT_FILTERED_ORBIT:
        return std::make_unique<DataBufferOldFOrbit>();
    case DT_TIME:
    case DT_ZOKT_TIME:
    case DT_DEMOD_TIME:
    case DT_ZOKT_DEMOD_TIME:
    case DT_ZOKT_SPEC:
        return std::make_unique<DataBufferOldTime>();
    case DT_ORBIT:
        return std::make_unique<DataBufferOldOrbit>();
    case DT_SPEC:
    case DT_DEMOD_SPEC:
    case DT_ORDER_SPECTRUM:
    case DT_ZOKT_DEMOD_SPEC:
    case DT_VFD_BEARING_SPEC:
        return std::make_unique<DataBufferOldSpec>();
    case DT_FRESP:
        return std::make_unique<DataBufferOldFresp>();
    case DT_OCTAVE_SPECTRUM:
        return std::make_unique<DataBufferOldOctave>();
    case DT_CEPSTRUM:
        return std::make_unique<DataBufferOldCeps>();
    case DT_DENSITY:
    case DT_SORVU_POINT:
        return std::make_unique<DataBufferOldBytes>();
    case DT_MIN_MAX:
        // The inner type's layout; a MinMax inside a MinMax has none.
        return innerType == DT_MIN_MAX ? nullptr : Create(innerType, innerType);
    default:
        return nullptr;
    }
}

void DataBufferOld::Allocate(uint32_t n)
{
    // Any other n is ignored without a sign to the caller, and the fixed payload keeps its size.
    if (n == 1)
        capacity = count = 1;
}

bool DataBufferOld::Read(Stream& stream)
{
    const int32_t size = ByteSize();
    // An array layout without leading bytes has size 0 until Allocate; that counts as success and
    // leaves the stream untouched.
    if (size <= 0)
        return true;
    return stream.Read(Data(), static_cast<uint32_t>(size));
}

double DataBufferOld::DoubleAt(uint32_t offset) const
{
    double value;
    // Copied bytewise because packed fields need not be aligned: the double at offset 70 of the
    // Merol record is not on a multiple of 8.
    std::memcpy(&value, Data() + offset, sizeof(value));
    return value;
}

void DataBufferOld::SetDoubleAt(uint32_t offset, double value)
{
    std::memcpy(Data() + offset, &value, sizeof(value));
}

DataBufferOldMerol::DataBufferOldMerol()
{
    SetDoubleAt(70, DBL_MAX);
}

void DataBufferOldArray::Allocate(uint32_t n)
{
    count = n;
    // A smaller n changes only the count: with 9 bytes per value, going from 100 to 40 keeps the
    // 900-byte array and its old contents, while ByteSize drops to 360.
    if (n > capacity) {
        // A new array of n values; what the old one held is dropped.
        array.assign(static_cast<size_t>(n) * bytesPerValue_ + leadingBytes_, 0);
        capacity = n;
    }
}

void DataBufferOldArray::Free()
{
    // Swapping with a new vector releases the memory, which clear() need not do; the leading bytes
    // stay, zeroed.
    std::vector<uint8_t>(leadingBytes_, 0).swap(array);
    capacity = count = 0;
}

int32_t DataBufferOldArray::ByteSize() const
{
    // For 10 octave bands this gives 10 * 8 + 24 = 104.
    return static_cast<int32_t>(static_cast<uint64_t>(count) * bytesPerValue_ + leadingBytes_);
}

} // namespace k7700
