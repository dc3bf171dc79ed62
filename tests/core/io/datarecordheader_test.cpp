/*
 * Checks that the record header keeps its byte layout and field arithmetic wherever a record
 * begins in memory. Compile-time asserts fix the properties of the packed field wrapper, one test
 * builds a header at eight successive byte places and compares its fields with the raw bytes
 * beneath them, and another covers the rotation bit and the clearing of readings.
 */
#include "core/io/datarecordheader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace
{

// Alignment 1 lets a field follow its neighbour without padding, so that a double can sit at
// offset 41.
static_assert(alignof(k7700::packed::field<double>) == 1);
static_assert(sizeof(k7700::packed::field<double>) == sizeof(double));
static_assert(std::is_trivially_copyable_v<k7700::packed::field<uint32_t>>);
// A field hands out copies: no reference of the value's type binds to it.
static_assert(!std::is_convertible_v<k7700::packed::field<uint32_t>&, uint32_t&>);
static_assert(!std::is_convertible_v<k7700::packed::field<uint32_t>*, uint32_t*>);

template <typename T> T stored_at(const unsigned char* record, size_t offset)
{
    // Copied with memcpy because the offset may be misaligned for T, where a read through a cast
    // pointer would be undefined.
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// A header at every byte place of a buffer, as records lie in a read file:
// its fields are written, changed in place and compared (the comparisons bind
// references, which the undefined-behaviour sanitizer checks for alignment),
// and each lands on its stored offset.
TEST(DataRecordHeaderFields, AreReadAndWrittenAtAnyBytePlace)
{
    // The shift runs up to 7, so the 8 spare bytes leave room for the whole header at each place.
    alignas(8) unsigned char buffer[sizeof(k7700::DataRecordHeader) + 8];
    for (size_t place = 0; place < 8; ++place) {
        SCOPED_TRACE(place);
        unsigned char* at = buffer + place;
        auto* h = new (at) k7700::DataRecordHeader();
        EXPECT_EQ(h->headerVersion, 1u);
        h->valueCount = 7u;
        h->speed = 12.5;
        h->status = 0x10u;
        h->status |= 0x3u;
        // 0x10 | 0x3 gives 0x13, and dropping bit 0 leaves 0x12.
        h->status &= ~0x1u;
        h->readingsDone = 299u;
        ++h->readingsDone;
        h->secondsDone += 4u;
        h->dcValue1 = -0.25f;
        h->time = sys::FILETIME{5u, 6u};
        // Derived from readingsDone, so it has to follow the last change to it. 300 does not fit
        // in a byte and is capped at 255 rather than wrapped to 44.
        h->SetReadingsDoneByte();

        EXPECT_EQ(h->valueCount, 7u);
        EXPECT_EQ(h->speed, 12.5);
        EXPECT_EQ(h->status, 0x12u);
        EXPECT_EQ(h->readingsDone, 300u);
        EXPECT_EQ(h->readingsDoneByte, 255u);
        EXPECT_EQ(h->secondsDone, 4u);
        EXPECT_EQ(h->dcValue1, -0.25f);
        EXPECT_EQ(std::min<uint32_t>(h->valueCount, 5u), 5u);
        EXPECT_TRUE(h->HasContent());

        EXPECT_EQ(stored_at<uint32_t>(at, 53), 7u);
        EXPECT_EQ(stored_at<double>(at, 41), 12.5);
        EXPECT_EQ(stored_at<uint32_t>(at, 61), 0x12u);
        EXPECT_EQ(stored_at<uint32_t>(at, 87), 300u);
        EXPECT_EQ(stored_at<float>(at, 69), -0.25f);
        EXPECT_EQ(stored_at<uint32_t>(at, 4), 5u);
        EXPECT_EQ(stored_at<uint32_t>(at, 8), 6u);
        EXPECT_EQ(stored_at<uint32_t>(at, 127), 1u);
    }
}

} // namespace

TEST(DataRecordHeaderFlags, RotationBitAndClearedReadings)
{
    k7700::DataRecordHeader header;
    // The upper four bits are set beforehand to show that only bit 0 changes.
    header.proc103 = 0xF0;
    EXPECT_FALSE(header.IsAgainstRotation());
    header.SetAgainstRotation(true);
    EXPECT_EQ(header.proc103, 0xF1);
    EXPECT_TRUE(header.IsAgainstRotation());
    header.SetAgainstRotation(false);
    EXPECT_EQ(header.proc103, 0xF0);

    header.speed = 12.5;
    header.status = 0x204;
    header.readingsDone = 3;
    header.secondsDone = 9;
    header.valueCount = 100;
    header.ClearReadings();
    EXPECT_EQ(double{header.speed}, 0.0);
    EXPECT_EQ(uint32_t{header.status}, 0u);
    EXPECT_EQ(uint32_t{header.readingsDone}, 0u);
    EXPECT_EQ(uint32_t{header.secondsDone}, 0u);
    // The value count is not a reading and survives the clearing.
    EXPECT_EQ(uint32_t{header.valueCount}, 100u);
}
