/*
 * Gives the parameters the byte forms of values whose memory image is not stored directly: a bool
 * as one byte, a unit and an orders setting as fixed records with each field at a set offset.
 * Every Load reads the complete record into a local buffer first and assigns only after that
 * succeeds, so a short stream leaves the caller's value unchanged.
 */
#include "model/param/param.h"

#include <array>
#include <cstring>

namespace k7700
{

CString& param_display_name(const Param& param, CString& out)
{
    return param.GetName(out);
}

bool ParamValueTraits<bool>::Save(Stream& stream, const bool& value)
{
    const uint8_t byte = value ? 1 : 0;
    return stream.Write(&byte, 1);
}

bool ParamValueTraits<bool>::Load(Stream& stream, bool& value)
{
    uint8_t byte = 0;
    if (!stream.Read(&byte, 1))
        return false;
    value = byte != 0;
    return true;
}

namespace
{

// The unit record as it lies in a settings record: its size word first.
constexpr uint32_t kUnitRecordSize = Unit::StoredSize();
// Larger than the 6 bytes of OrdersParam::StoredSize, because this form includes the two padding
// bytes.
constexpr uint32_t kOrdersRecordSize = 8;

// Copies bytes instead of casting the pointer, since a place in a byte array need not be aligned
// for a 32-bit access.
void put_u32(uint8_t* at, uint32_t value)
{
    std::memcpy(at, &value, 4);
}

uint32_t get_u32(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

} // namespace

bool ParamValueTraits<Unit>::Save(Stream& stream, const Unit& value)
{
    // The offsets add up without gaps: three words fill bytes 0 to 11, the name 12 to 31 and the
    // code page 32 to 35, 36 bytes in all. Load uses the same offsets.
    std::array<uint8_t, kUnitRecordSize> bytes{};
    put_u32(&bytes[0], kUnitRecordSize);
    put_u32(&bytes[4], static_cast<uint32_t>(value.id));
    put_u32(&bytes[8], static_cast<uint32_t>(value.prefix));
    std::memcpy(&bytes[12], value.name, Unit::kNameSize);
    put_u32(&bytes[32], static_cast<uint32_t>(value.codePage));
    return stream.Write(bytes.data(), kUnitRecordSize);
}

bool ParamValueTraits<Unit>::Load(Stream& stream, Unit& value)
{
    std::array<uint8_t, kUnitRecordSize> bytes{};
    if (!stream.Read(bytes.data(), kUnitRecordSize))
        return false;
    // The size word belongs to the record in memory; it is not kept.
    value.id = static_cast<int32_t>(get_u32(&bytes[4]));
    value.prefix = static_cast<int32_t>(get_u32(&bytes[8]));
    std::memcpy(value.name, &bytes[12], Unit::kNameSize);
    value.name[Unit::kNameSize - 1] = 0; // a damaged record may fill all 20 bytes
    value.codePage = static_cast<int32_t>(get_u32(&bytes[32]));
    return true;
}

bool ParamValueTraits<OrdersParam>::Save(Stream& stream, const OrdersParam& value)
{
    std::array<uint8_t, kOrdersRecordSize> bytes{}; // the padding stays zero
    // Stores the size word the value carries, whereas the unit record above gets a constant.
    put_u32(&bytes[0], value.size);
    bytes[4] = value.halfOrder;
    bytes[5] = value.count;
    return stream.Write(bytes.data(), kOrdersRecordSize);
}

bool ParamValueTraits<OrdersParam>::Load(Stream& stream, OrdersParam& value)
{
    std::array<uint8_t, kOrdersRecordSize> bytes{};
    if (!stream.Read(bytes.data(), kOrdersRecordSize))
        return false;
    value.size = get_u32(&bytes[0]);
    value.halfOrder = bytes[4];
    value.count = bytes[5];
    // Cleared whatever bytes 6 and 7 held, so the loaded record's padding does not depend on the
    // stream.
    value.padding[0] = 0;
    value.padding[1] = 0;
    return true;
}

} // namespace k7700
