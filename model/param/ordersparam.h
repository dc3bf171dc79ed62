#pragma once
// The orders setting of an orders measurement: whether the half order is
// taken (orders in steps of 0.5) and the highest order. Kept in the settings
// record as 8 bytes, stored as a 6-byte block: size, flag byte, count byte.

#include <cstdint>

namespace k7700
{

class Stream;

struct OrdersParam {
    uint32_t size = 8;     // record size
    uint8_t halfOrder = 0; // 1: the order 1/2 is included
    uint8_t count = 10;    // orders 1 to count
    uint8_t padding[2] = {0, 0};

    // The size words are not compared, nor the padding.
    bool operator==(const OrdersParam& other) const
    {
        return halfOrder == other.halfOrder && count == other.count;
    }
    bool operator!=(const OrdersParam& other) const { return !(*this == other); }

    // Starts from the defaults; a byte beyond the stored block keeps its
    // default, a stored flag above 1 reads as 1.
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 6; }
};

static_assert(sizeof(OrdersParam) == 8, "the orders record is copied whole as 8 bytes");

} // namespace k7700
