/*
 * Builds a metafile in memory as one byte string: header, bitmap record, end record. All sizes are
 * worked out first, because the header states the total before the bitmap is written. The put
 * helpers then append field after field, so the order of the calls is the file layout, and a field
 * added or dropped means changing the size constants too.
 */
#include "platform/sys/metafile.h"

#include <cmath>

namespace sys
{

namespace
{

constexpr uint32_t kRecordHeader = 1;
constexpr uint32_t kRecordStretchDiBits = 81;
constexpr uint32_t kRecordEof = 14;
constexpr uint32_t kSignature = 0x464D4520; // " EMF"
constexpr uint32_t kVersion = 0x00010000;
constexpr uint32_t kHeaderSize = 108; // with both header extensions
constexpr uint32_t kStretchFixedSize = 80;
constexpr uint32_t kBitmapInfoSize = 40;
constexpr uint32_t kEofSize = 20;
constexpr uint32_t kSrcCopy = 0x00CC0020;

void put32(std::string& out, uint32_t v)
{
    // Lowest byte first whatever the machine's own order: 0x00010000 goes out as 00 00 01 00.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

void put_rect(std::string& out, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    put32(out, static_cast<uint32_t>(left));
    put32(out, static_cast<uint32_t>(top));
    put32(out, static_cast<uint32_t>(right));
    put32(out, static_cast<uint32_t>(bottom));
}

int32_t scaled(int pixels, double perInch, int dpi)
{
    return static_cast<int32_t>(std::lround(pixels * perInch / dpi));
}

} // namespace

std::string emf_from_pixels(int width, int height, const std::vector<uint32_t>& pixels, int dpiX, int dpiY)
{
    if (width <= 0 || height <= 0 || dpiX <= 0 || dpiY <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return {};
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t bitsSize = stride * static_cast<uint32_t>(height);
    const uint32_t stretchSize = kStretchFixedSize + kBitmapInfoSize + bitsSize;
    // For 2 x 1 pixels: stride 8, bitmap record 80 + 40 + 8 = 128, total 108 + 128 + 20 = 256.
    const uint32_t total = kHeaderSize + stretchSize + kEofSize;

    std::string out;
    out.reserve(total);
    // Header: bounds in pixels, frame in 0.01 mm, the reference device as
    // the picture itself.
    put32(out, kRecordHeader);
    put32(out, kHeaderSize);
    // Right and bottom are inclusive, hence the - 1 here and in the frame.
    put_rect(out, 0, 0, width - 1, height - 1);
    put_rect(out, 0, 0, scaled(width, 2540.0, dpiX) - 1, scaled(height, 2540.0, dpiY) - 1);
    put32(out, kSignature);
    put32(out, kVersion);
    put32(out, total);
    put32(out, 3); // records
    put16(out, 1); // handles: the reserved index 0
    put16(out, 0);
    put32(out, 0); // no description
    put32(out, 0);
    put32(out, 0); // no palette
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    put32(out, static_cast<uint32_t>(scaled(width, 25.4, dpiX)));
    put32(out, static_cast<uint32_t>(scaled(height, 25.4, dpiY)));
    put32(out, 0); // no pixel format, no OpenGL
    put32(out, 0);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(scaled(width, 25400.0, dpiX)));
    put32(out, static_cast<uint32_t>(scaled(height, 25400.0, dpiY)));

    // The bitmap, stretched 1:1 onto the origin.
    put32(out, kRecordStretchDiBits);
    put32(out, stretchSize);
    put_rect(out, 0, 0, width - 1, height - 1);
    // Destination origin, source origin, then the source size; the destination size comes after
    // the offsets below.
    for (int32_t v : {0, 0, 0, 0, width, height})
        put32(out, static_cast<uint32_t>(v));
    // Offsets count from the start of this record: bitmap header at 80, pixels at 120.
    put32(out, kStretchFixedSize);
    put32(out, kBitmapInfoSize);
    put32(out, kStretchFixedSize + kBitmapInfoSize);
    put32(out, bitsSize);
    put32(out, 0); // colours given as RGB
    put32(out, kSrcCopy);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    put32(out, kBitmapInfoSize);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height)); // positive: bottom row first
    put16(out, 1);                             // planes
    put16(out, 24);                            // bits per pixel
    put32(out, 0);                             // no compression
    put32(out, bitsSize);
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    // Input has the top row first and the file the bottom row first, so rows are taken from the
    // end.
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            out += static_cast<char>(row[x] & 0xff);         // blue
            out += static_cast<char>((row[x] >> 8) & 0xff);  // green
            out += static_cast<char>((row[x] >> 16) & 0xff); // red
        }
        // Fills the row up to the stride, 1 byte for 5 pixels and none for 4.
        out.append(stride - static_cast<uint32_t>(width) * 3, '\0');
    }

    put32(out, kRecordEof);
    put32(out, kEofSize);
    put32(out, 0);  // no palette entries
    put32(out, 16); // where they would start
    // The end record repeats its size as its last field.
    put32(out, kEofSize);
    return out;
}

} // namespace sys
