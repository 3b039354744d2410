// BMP reader: uncompressed 8-bit (palette), 16-bit (5-5-5), 24-bit and
// 32-bit images, and 16/32-bit images with explicit channel masks; bottom-up
// or (negative height) top-down.
#include "ByteReader.h"
#include "ImageCodec.h"

#include <bit>
#include <new>

namespace zolt::d3dx {

namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
constexpr size_t INFO_HEADER_BYTES = 40;
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

// One channel described by a mask: its value widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t max = 0;

    static bool make(uint32_t mask, Channel& c) {
        c.mask = mask;
        if (mask == 0)
            return true;
        c.shift = static_cast<uint32_t>(std::countr_zero(mask));
        const uint32_t bits = static_cast<uint32_t>(std::popcount(mask));
        // Only contiguous masks describe a channel.
        if ((mask >> c.shift) != (bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)))
            return false;
        c.max = mask >> c.shift;
        return true;
    }
    uint32_t get(uint32_t v, uint32_t none) const {
        if (mask == 0)
            return none;
        const uint64_t raw = (v & mask) >> shift;
        return static_cast<uint32_t>((raw * 255 + max / 2) / max);
    }
};

} // namespace

HRESULT decodeBmp(const uint8_t* data, size_t size, DecodedImage& out) {
    if (!data || size < FILE_HEADER_BYTES + INFO_HEADER_BYTES)
        return RESULT_INVALIDDATA;
    if (data[0] != 'B' || data[1] != 'M')
        return RESULT_INVALIDDATA;
    const uint32_t dataOffset = readU32(data + 10);
    const uint32_t headerBytes = readU32(data + 14);
    if (headerBytes < INFO_HEADER_BYTES || headerBytes > size - FILE_HEADER_BYTES)
        return RESULT_INVALIDDATA;
    const int32_t width = static_cast<int32_t>(readU32(data + 18));
    const int32_t rawHeight = static_cast<int32_t>(readU32(data + 22));
    const uint32_t planes = readU16(data + 26);
    const uint32_t bitCount = readU16(data + 28);
    const uint32_t compression = readU32(data + 30);
    const uint32_t coloursUsed = readU32(data + 46);

    if (planes != 1 || width <= 0 || rawHeight == 0)
        return RESULT_INVALIDDATA;
    const bool topDown = rawHeight < 0;
    const int64_t height64 = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (static_cast<uint64_t>(width) > MAX_IMAGE_SIDE || height64 > MAX_IMAGE_SIDE)
        return RESULT_INVALIDDATA;
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height64);

    Channel red, green, blue, alpha;
    bool masked = false;
    if (compression == BI_RGB) {
        if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
            return RESULT_INVALIDDATA;
        if (bitCount == 16) {
            masked = true;
            Channel::make(0x7C00u, red);
            Channel::make(0x03E0u, green);
            Channel::make(0x001Fu, blue);
        }
    } else if (compression == BI_BITFIELDS) {
        if (bitCount != 16 && bitCount != 32)
            return RESULT_INVALIDDATA;
        // The masks follow a 40-byte header, or sit inside a longer one.
        const size_t maskAt = FILE_HEADER_BYTES + INFO_HEADER_BYTES;
        const bool hasAlphaMask = headerBytes >= 56;
        const size_t maskBytes = hasAlphaMask ? 16 : 12;
        if (maskAt + maskBytes > size)
            return RESULT_INVALIDDATA;
        masked = true;
        if (!Channel::make(readU32(data + maskAt), red) ||
            !Channel::make(readU32(data + maskAt + 4), green) ||
            !Channel::make(readU32(data + maskAt + 8), blue))
            return RESULT_INVALIDDATA;
        if (hasAlphaMask && !Channel::make(readU32(data + maskAt + 12), alpha))
            return RESULT_INVALIDDATA;
    } else {
        return RESULT_INVALIDDATA;
    }

    std::vector<uint32_t> palette;
    if (bitCount == 8) {
        const size_t entries = coloursUsed == 0 ? 256 : coloursUsed;
        if (entries > 256)
            return RESULT_INVALIDDATA;
        const size_t paletteAt = FILE_HEADER_BYTES + headerBytes;
        if (paletteAt > size || entries * 4 > size - paletteAt)
            return RESULT_INVALIDDATA;
        palette.resize(entries);
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* q = data + paletteAt + i * 4;
            palette[i] = makeArgb(255, q[2], q[1], q[0]);
        }
    }

    const size_t rowBytes = (static_cast<size_t>(w) * bitCount + 7) / 8;
    const size_t stride = ((static_cast<size_t>(w) * bitCount + 31) / 32) * 4;
    if (dataOffset > size)
        return RESULT_INVALIDDATA;
    const size_t available = size - dataOffset;
    // The last row's padding may be missing; its texels may not.
    if (stride * (h - 1) + rowBytes > available)
        return RESULT_INVALIDDATA;

    Image& img = out.image;
    try {
        img.texels.assign(static_cast<size_t>(w) * h, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    img.width = w;
    img.height = h;

    bool anyAlpha = false;
    for (uint32_t row = 0; row < h; ++row) {
        const uint8_t* src = data + dataOffset + stride * row;
        const uint32_t y = topDown ? row : h - 1 - row;
        uint32_t* dst = img.texels.data() + static_cast<size_t>(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            switch (bitCount) {
            case 8:
                if (src[x] >= palette.size())
                    return RESULT_INVALIDDATA;
                dst[x] = palette[src[x]];
                break;
            case 16: {
                const uint32_t v = readU16(src + 2 * x);
                dst[x] = makeArgb(alpha.get(v, 255), red.get(v, 0), green.get(v, 0), blue.get(v, 0));
                break;
            }
            case 24:
                dst[x] = makeArgb(255, src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            default: {
                const uint32_t v = readU32(src + 4 * x);
                if (masked) {
                    dst[x] = makeArgb(alpha.get(v, 255), red.get(v, 0), green.get(v, 0), blue.get(v, 0));
                } else {
                    // The fourth byte is reserved; a file that fills it
                    // anywhere means it as alpha.
                    dst[x] = v;
                    anyAlpha = anyAlpha || (v >> 24) != 0;
                }
                break;
            }
            }
        }
    }
    if (bitCount == 32 && !masked && !anyAlpha)
        for (uint32_t& t : img.texels)
            t |= 0xFF000000u;

    out.type = FileType::BMP;
    switch (bitCount) {
    case 8:
        out.fileFormat = FMT_P8;
        out.hasAlpha = false;
        break;
    case 16:
        out.hasAlpha = alpha.mask != 0;
        out.fileFormat = out.hasAlpha ? FMT_A1R5G5B5 : (green.mask == 0x07E0u ? FMT_R5G6B5 : FMT_X1R5G5B5);
        break;
    case 24:
        out.fileFormat = FMT_R8G8B8;
        out.hasAlpha = false;
        break;
    default:
        out.hasAlpha = masked ? alpha.mask != 0 : anyAlpha;
        out.fileFormat = out.hasAlpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
        break;
    }
    return S_OK;
}

} // namespace zolt::d3dx
