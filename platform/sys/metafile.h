#pragma once
// Enhanced metafiles as documents embed them (RTF "\emfblip" pictures): a
// metafile that holds one bitmap, drawn at the origin in its own size. The
// bytes are those a reader of the format expects, little-endian: the header
// record, one stretch-bits record with a 24-bit bottom-up bitmap, and the
// end record.

#include <cstdint>
#include <string>
#include <vector>

namespace sys
{

// `pixels` are 0x00RRGGBB, width * height of them, top row first; the
// resolution (pixels per inch) gives the picture's size on paper. Empty for
// a size or a resolution that is not positive, or a pixel count that does
// not match.
std::string emf_from_pixels(int width, int height, const std::vector<uint32_t>& pixels, int dpiX, int dpiY);

} // namespace sys
