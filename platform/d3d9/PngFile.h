// Frame captures as PNG files. Written for speed rather than size: a capture
// runs inside a frame of the program it looks at, so it must not stall it.
#pragma once

#include <cstdint>

namespace zolt_d3d9 {

// Writes rows of 8-bit four-channel pixels (RGBA, or BGRA with bgra; top
// row first, `pitch` bytes apart) as an RGBA PNG file; with opaque, as RGB
// (every pixel reads back with alpha 255). The pixel data is stored
// uncompressed. False when the file cannot be written.
bool writePngFile(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                  bool bgra, bool opaque);

} // namespace zolt_d3d9
