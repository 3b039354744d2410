// Fuzz target for the D3DX image readers. Built three times (TGA, BMP, DDS)
// with ZOLT_FUZZ_FORMAT naming the reader. Every input is read by its header
// first, which must agree with what the decode makes; a TGA or BMP is then
// decoded whole under a bound of its own, and decoded again straight to a
// small size as a texture load does for an image larger than the device
// takes. An accepted file also runs the steps a texture load takes after
// decoding (DXT unpacking, resizing, mip generation, packing), kept to small
// images so each input stays fast; a DXT level is shrunk by whole blocks
// too, which must give what its decoded texels shrunk give.
#include "platform/d3dx/ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zolt::d3dx;

namespace {

constexpr uint32_t WORK_LIMIT = 64;
// What one input may decode whole: past it the reader refuses by the header.
constexpr size_t DECODE_LIMIT = 1u << 16;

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

#if ZOLT_FUZZ_FORMAT != 2
// The size the shrinking decode makes.
constexpr uint32_t SHRUNK_SIDE = 16;

void agree(const ImageInfo& info, HRESULT infoResult, const DecodedImage& out) {
    if (FAILED(infoResult) || info.width != out.image.width || info.height != out.image.height ||
        info.format != out.fileFormat || info.hasAlpha != out.hasAlpha)
        abort();
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageInfo info;
    const HRESULT infoResult = readImageInfo(data, size, info);
#if ZOLT_FUZZ_FORMAT == 2
    DdsImage dds;
    if (parseDds(data, size, dds) != S_OK)
        return 0;
    if (FAILED(infoResult) || info.width != dds.width || info.levels != dds.levels.size())
        abort();
    for (const DdsLevel& l : dds.levels) {
        if (l.size != formatSurfaceBytes(dds.format, l.width, l.height))
            abort();
        if (static_cast<size_t>(l.width) * l.height > DECODE_LIMIT)
            continue;
        Image img;
        unpackSurface(dds.format, l.width, l.height, l.data, formatRowBytes(dds.format, l.width), img);
        exercise(img);
        // A shrink by whole blocks gives what the decoded level shrunk gives.
        if (isDxtFormat(dds.format) && l.width % 4 == 0 && l.height % 4 == 0) {
            Image byBlocks, byTexels;
            const uint32_t w = l.width / 4, h = l.height / 4;
            if (!shrinkDxtByBlocks(dds.format, l, w, h, 0, byBlocks))
                abort();
            ResizingSink sink(byTexels, w, h, FILTER_BOX, 0);
            sink.begin(l.width, l.height);
            for (uint32_t y = 0; y < l.height; ++y)
                sink.row(y, img.texels.data() + static_cast<size_t>(y) * l.width);
            if (byBlocks.texels != byTexels.texels)
                abort();
        }
    }
#else
#if ZOLT_FUZZ_FORMAT == 0
    const auto decode = decodeTga;
    const auto decodeRows = decodeTgaRows;
#else
    const auto decode = decodeBmp;
    const auto decodeRows = [](const uint8_t* bytes, size_t count, RowSink& sink, DecodedImage& out) {
        return decodeBmpRows(bytes, count, sink, out);
    };
#endif
    DecodedImage out;
    const HRESULT hr = decode(data, size, out, DECODE_LIMIT);
    if (hr == S_OK) {
        agree(info, infoResult, out);
        exercise(out.image);
    } else if (hr == E_OUTOFMEMORY &&
               (FAILED(infoResult) || static_cast<size_t>(info.width) * info.height <= DECODE_LIMIT)) {
        abort(); // refused by its bound, yet within it
    }
    // Only the shrunk image is kept, whatever size the file claims; the
    // decode itself is bounded by the pixels the file holds.
    if (SUCCEEDED(infoResult) && static_cast<uint64_t>(info.width) * info.height <= 4 * DECODE_LIMIT) {
        Image shrunk;
        ResizingSink sink(shrunk, SHRUNK_SIDE, SHRUNK_SIDE, FILTER_BOX, 0);
        DecodedImage meta;
        if (decodeRows(data, size, sink, meta) == S_OK &&
            shrunk.texels.size() != static_cast<size_t>(SHRUNK_SIDE) * SHRUNK_SIDE)
            abort();
    }
#endif
    return 0;
}
