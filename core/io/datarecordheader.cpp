/*
 * Sets up a record header, updates its derived fields and moves it to and from a stream as raw
 * memory, so the struct's layout and the machine's byte order are the stored format.
 */
#include "core/io/datarecordheader.h"

#include <cstring>
#include <type_traits>

#include "core/io/stream.h"

namespace k7700
{

static_assert(std::is_trivially_copyable_v<DataRecordHeader>,
              "a header is copied and stored as its 131 bytes");

DataRecordHeader::DataRecordHeader()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    headerVersion = 1;
}

void DataRecordHeader::SetReadingsDoneByte()
{
    // Converting to uint32_t copies the packed field. A count of 255 stays 255, and 300 is stored
    // as 255 instead of wrapping to 44.
    const uint32_t done = readingsDone;
    readingsDoneByte = static_cast<uint8_t>(done < 255 ? done : 255);
}

void DataRecordHeader::SetAgainstRotation(bool against)
{
    proc103 = static_cast<uint8_t>(against ? proc103 | 0x01 : proc103 & ~0x01);
}

void DataRecordHeader::ClearReadings()
{
    speed = 0.0;
    status = 0;
    readingsDone = 0;
    secondsDone = 0;
}

bool DataRecordHeader::Read(Stream& stream)
{
    // Read into a scratch copy so that a short read leaves the header whole.
    DataRecordHeader stored;
    if (!stream.Read(&stored, sizeof(stored)))
        return false;
    *this = stored;
    return true;
}

bool DataRecordHeader::Write(Stream& stream) const
{
    return stream.Write(this, sizeof(*this));
}

} // namespace k7700
