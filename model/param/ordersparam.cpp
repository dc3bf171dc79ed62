/*
 * Reads and writes the orders setting as a sized block that holds just the flag and the count,
 * without the record's padding.
 */
#include "model/param/ordersparam.h"

#include "core/io/block.h"

namespace k7700
{

bool OrdersParam::Read(Stream& stream)
{
    *this = OrdersParam();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!reader.ReadByte(halfOrder) || !reader.ReadByte(count))
        return false;
    // Brings a flag such as 7 down to 1, so that operator==, which compares the raw bytes, finds
    // it equal to a normal set flag.
    if (halfOrder > 1)
        halfOrder = 1;
    return reader.End();
}

bool OrdersParam::Write(Stream& stream) const
{
    BlockWriter writer;
    // Six bytes are the block's 4-byte size word plus flag and count; the member size, 8,
    // describes the record in memory and is not written.
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!writer.WriteByte(halfOrder) || !writer.WriteByte(count))
        return false;
    return writer.End();
}

} // namespace k7700
