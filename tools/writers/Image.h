// An RGBA picture in memory, row 0 at the top, and its encodings as the
// texture files of a module (uncompressed TGA and BMP, 24 or 32 bits) and as
// PNG for looking at them.
#pragma once

#include "core/Types.h"
#include "writers/ByteWriter.h"

#include <vector>

namespace datagen {

struct Rgba {
    u8 r = 0, g = 0, b = 0, a = 255;
};

class Image {
  public:
    Image() = default;
    Image(int width, int height, Rgba fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba at(int x, int y) const;
    void set(int x, int y, Rgba c);
    // Alpha-blends c over the pixel (c.a is the coverage).
    void blend(int x, int y, Rgba c);

  private:
    int width_ = 0, height_ = 0;
    std::vector<Rgba> pixels_;
};

// Type 2 (uncompressed true colour), bottom-up rows, BGR or BGRA; 32-bit
// images declare 8 alpha bits.
Bytes encodeTga(const Image& image, int bitsPerPixel);
// BITMAPINFOHEADER, bottom-up rows padded to four bytes, BGR or BGRA. Readers
// disagree on whether the fourth byte of a 32-bit BMP is alpha, so callers
// give 32-bit BMPs opaque pixels.
Bytes encodeBmp(const Image& image, int bitsPerPixel);
Bytes encodePng(const Image& image);

} // namespace datagen
