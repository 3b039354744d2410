/*
 * Holds pixels row by row from the top and turns them into the bytes of a TGA, BMP or PNG file.
 * Drawing clips silently at the edges, so callers may run over them. The encoders read through
 * at() and differ mainly in row order: TGA and BMP go from the bottom row up, PNG from the top
 * down.
 */
#include "writers/Image.h"

#include <stb/stb_image_write.h>

#include <stdexcept>

namespace datagen {

Image::Image(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("empty image");
}

// Outside the picture this gives the default Rgba, which is opaque black and not transparent.
Rgba Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {};
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Image::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Image::blend(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    // A reference into the pixel store, so the assignments below change the picture itself.
    Rgba& d = pixels_[static_cast<size_t>(y) * width_ + x];
    int a = c.a;
    // Adding 127 rounds to the nearest value: 255 over 0 at alpha 128 gives 32767 / 255 = 128.
    auto mix = [a](int s, int t) { return static_cast<u8>((s * a + t * (255 - a) + 127) / 255); };
    d.r = mix(c.r, d.r);
    d.g = mix(c.g, d.g);
    d.b = mix(c.b, d.b);
    // The old alpha counts only for the share c leaves uncovered: 128 over 255 gives 128 + 127 =
    // 255, so the sum cannot pass 255.
    d.a = static_cast<u8>(a + (d.a * (255 - a) + 127) / 255);
}

static void checkBits(int bits) {
    if (bits != 24 && bits != 32)
        throw std::invalid_argument("only 24 and 32 bits per pixel");
}

Bytes encodeTga(const Image& image, int bitsPerPixel) {
    checkBits(bitsPerPixel);
    ByteWriter w;
    w.u8v(0); // no image id
    w.u8v(0); // no colour map
    w.u8v(2); // uncompressed true colour
    for (int i = 0; i < 5; ++i)
        w.u8v(0); // colour map start, length and entry size: none
    w.u16v(0);    // x origin
    w.u16v(0);    // y origin
    w.u16v(static_cast<u16>(image.width()));
    w.u16v(static_cast<u16>(image.height()));
    w.u8v(static_cast<u8>(bitsPerPixel));
    w.u8v(bitsPerPixel == 32 ? 8 : 0); // alpha bits, origin bottom left
    // The descriptor byte above declares a bottom-left origin, so the last row in memory has to go
    // first.
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            Rgba c = image.at(x, y);
            w.u8v(c.b);
            w.u8v(c.g);
            w.u8v(c.r);
            if (bitsPerPixel == 32)
                w.u8v(c.a);
        }
    }
    return w.take();
}

Bytes encodeBmp(const Image& image, int bitsPerPixel) {
    checkBits(bitsPerPixel);
    const int bytesPerPixel = bitsPerPixel / 8;
    // Rounds the row up to a multiple of four: 5 pixels at 24 bits are 15 bytes and become 16. At
    // 32 bits nothing is added.
    const int rowSize = (image.width() * bytesPerPixel + 3) & ~3;
    const u32 pixelBytes = static_cast<u32>(rowSize) * image.height();
    ByteWriter w;
    w.u8v('B');
    w.u8v('M');
    // Whole file size: 14 bytes of file header, 40 of info header, then the padded rows.
    w.u32v(14 + 40 + pixelBytes);
    w.u32v(0);
    w.u32v(14 + 40);
    w.u32v(40);
    w.i32v(image.width());
    w.i32v(image.height()); // positive: bottom-up
    w.u16v(1);
    w.u16v(static_cast<u16>(bitsPerPixel));
    w.u32v(0); // BI_RGB
    w.u32v(pixelBytes);
    w.i32v(2835); // 72 dpi
    w.i32v(2835);
    w.u32v(0);
    w.u32v(0);
    for (int y = image.height() - 1; y >= 0; --y) {
        int written = 0;
        for (int x = 0; x < image.width(); ++x) {
            Rgba c = image.at(x, y);
            w.u8v(c.b);
            w.u8v(c.g);
            w.u8v(c.r);
            if (bitsPerPixel == 32)
                w.u8v(c.a);
            written += bytesPerPixel;
        }
        for (; written < rowSize; ++written)
            w.u8v(0);
    }
    return w.take();
}

Bytes encodePng(const Image& image) {
    std::vector<u8> rgba;
    rgba.reserve(static_cast<size_t>(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            Rgba c = image.at(x, y);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    }
    Bytes out;
    // The callback has no captures, because stb takes a plain function pointer; the target arrives
    // through context. The bytes are copied since stb frees its buffer afterwards.
    auto sink = [](void* context, void* data, int size) {
        auto* o = static_cast<Bytes*>(context);
        const u8* p = static_cast<const u8*>(data);
        o->insert(o->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(sink, &out, image.width(), image.height(), 4, rgba.data(), image.width() * 4))
        throw std::runtime_error("PNG encoding failed");
    return out;
}

} // namespace datagen
