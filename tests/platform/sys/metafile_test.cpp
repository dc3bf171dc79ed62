// Metafiles holding one bitmap: the records a reader walks, the header's
// sizes, and the pixels bottom row first in blue, green, red order with the
// rows filled up to four bytes.

#include "platform/sys/metafile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<size_t>(i)));
    return v;
}

TEST(Metafile, RecordsHeaderAndPixels)
{
    // 3 x 2 pixels: 9 bytes a row, filled to 12.
    const std::vector<uint32_t> pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
    const std::string emf = sys::emf_from_pixels(3, 2, pixels, 96, 96);
    ASSERT_FALSE(emf.empty());

    // The records chain up to the end record, which ends the file.
    std::vector<uint32_t> types;
    size_t at = 0;
    while (at < emf.size()) {
        types.push_back(U32(emf, at));
        const uint32_t size = U32(emf, at + 4);
        ASSERT_EQ(size % 4, 0u);
        ASSERT_GT(size, 0u);
        at += size;
    }
    EXPECT_EQ(at, emf.size());
    EXPECT_EQ(types, (std::vector<uint32_t>{1, 81, 14}));

    EXPECT_EQ(U32(emf, 40), 0x464D4520u);       // " EMF"
    EXPECT_EQ(U32(emf, 48), emf.size());        // bytes
    EXPECT_EQ(U32(emf, 52), 3u);                // records
    EXPECT_EQ(U32(emf, 16), 2u);                // bounds right, pixels
    EXPECT_EQ(U32(emf, 32), 3 * 2540 / 96 - 1); // frame right, 0.01 mm
    EXPECT_EQ(U32(emf, 72), 3u);                // reference device, pixels
    EXPECT_EQ(U32(emf, 76), 2u);

    const size_t stretch = 108;
    const size_t bits = stretch + U32(emf, stretch + 56);
    EXPECT_EQ(U32(emf, stretch + 48), 80u); // the bitmap header follows the fixed part
    EXPECT_EQ(U32(emf, stretch + 52), 40u); // its size
    EXPECT_EQ(U32(emf, stretch + 60), 24u); // bytes of pixels
    EXPECT_EQ(U32(emf, stretch + 80 + 4), 3u);
    EXPECT_EQ(U32(emf, stretch + 80 + 8), 2u);
    // Bottom row first; blue, green, red; zero filling after each row.
    const std::string expected = std::string("\xCC\xBB\xAA\xFF\xEE\xDD\x03\x02\x01\0\0\0", 12) +
                                 std::string("\x33\x22\x11\x66\x55\x44\x99\x88\x77\0\0\0", 12);
    EXPECT_EQ(emf.substr(bits, 24), expected);
}

TEST(Metafile, RefusesWhatIsNoPicture)
{
    EXPECT_TRUE(sys::emf_from_pixels(0, 2, {}, 96, 96).empty());
    EXPECT_TRUE(sys::emf_from_pixels(2, 2, {1, 2, 3}, 96, 96).empty());
    EXPECT_TRUE(sys::emf_from_pixels(1, 1, {1}, 0, 96).empty());
}

} // namespace
