// Fuzz target for the D3DX image readers. Built three times (TGA, BMP, DDS)
// with ZOLT_FUZZ_FORMAT naming the reader; an accepted file also runs the
// steps a texture load takes after decoding (DXT unpacking, resizing, mip
// generation, packing), kept to small images so each input stays fast.
#include "platform/d3dx/ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zolt::d3dx;

namespace {

constexpr uint32_t WORK_LIMIT = 64;

void exercise(const Image& img) {
    if (img.texels.size() != static_cast<size_t>(img.width) * img.height)
        abort();
    if (img.width > WORK_LIMIT || img.height > WORK_LIMIT)
        return;
    uint32_t w = 1, h = 1;
    while (w < img.width)
        w *= 2;
    while (h < img.height)
        h *= 2;
    Image level = resizeImage(img, w, h, FILTER_TRIANGLE);
    for (uint32_t i = 1; i < fullMipCount(w, h); ++i)
        level = resizeImage(level, mipSide(w, i), mipSide(h, i), FILTER_BOX);
    std::vector<uint8_t> packed(formatSurfaceBytes(FMT_DXT5, img.width, img.height));
    packSurface(FMT_DXT5, img, packed.data(), formatRowBytes(FMT_DXT5, img.width));
    packed.assign(formatSurfaceBytes(FMT_DXT1, img.width, img.height), 0);
    packSurface(FMT_DXT1, img, packed.data(), formatRowBytes(FMT_DXT1, img.width));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if ZOLT_FUZZ_FORMAT == 2
    DdsImage dds;
    if (parseDds(data, size, dds) != S_OK)
        return 0;
    for (const DdsLevel& l : dds.levels) {
        if (l.size != formatSurfaceBytes(dds.format, l.width, l.height))
            abort();
        Image img;
        unpackSurface(dds.format, l.width, l.height, l.data, formatRowBytes(dds.format, l.width), img);
        exercise(img);
    }
#else
    DecodedImage out;
#if ZOLT_FUZZ_FORMAT == 0
    const HRESULT hr = decodeTga(data, size, out);
#else
    const HRESULT hr = decodeBmp(data, size, out);
#endif
    if (hr == S_OK)
        exercise(out.image);
#endif
    return 0;
}
