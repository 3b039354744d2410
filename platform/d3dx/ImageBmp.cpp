// BMP reader: uncompressed 8-bit (palette), 16-bit (5-5-5), 24-bit and
// 32-bit images, and 16/32-bit images with explicit channel masks; bottom-up
// or (negative height) top-down.
#include "ByteReader.h"
#include "ImageCodec.h"

#include <bit>
#include <new>

namespace zolt::d3dx {

namespace {

// Parses BMP files and produces rows of 32-bit ARGB texels. readBmpHeader() checks sizes and
// offsets against the byte count and fills a BmpHeader; the pixel loops then read the file data
// without further bounds checks, so it must succeed first. readBmpInfo() stops at a description,
// while decodeBmpRows() converts one row at a time into a reused line and passes it to a RowSink,
// and decodeBmp() does the same with a sink over an image. Both routes name the format through
// describeBmp().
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
        // An absent channel is valid. Returning here also avoids a shift by 32, the trailing-zero
        // count of 0, which C++ leaves undefined.
        if (mask == 0)
            return true;
        // For 0x7C00 the shift is 10, the bit count 5 and max 31. 0x000A shifts to binary 101 but
        // has two bits, whose full mask is 11, and is rejected.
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
        // Scales to 0..255 with rounding: 16 of 31 gives (4080 + 15) / 31 = 132, and 31 gives 255.
        // The 64-bit type keeps the product from overflowing for wide masks.
        const uint64_t raw = (v & mask) >> shift;
        return static_cast<uint32_t>((raw * 255 + max / 2) / max);
    }
};

struct BmpHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitCount = 0;
    bool topDown = false;
    bool masked = false;
    Channel red, green, blue, alpha;
    std::vector<uint32_t> palette;
    size_t dataOffset = 0;
    size_t stride = 0;
};

// Everything up to the pixel data, and whether the file holds every row.
// The palette is read only when asked for (it is bounded by the file).
HRESULT readBmpHeader(const uint8_t* data, size_t size, BmpHeader& b, bool readPalette) {
    // These 54 bytes cover the fixed fields read below, the last of which ends at byte 50.
    if (!data || size < FILE_HEADER_BYTES + INFO_HEADER_BYTES)
        return RESULT_INVALIDDATA;
    if (data[0] != 'B' || data[1] != 'M')
        return RESULT_INVALIDDATA;
    const uint32_t dataOffset = readU32(data + 10);
    const uint32_t headerBytes = readU32(data + 14);
    // size is at least 54 here, so the subtraction cannot wrap, whereas adding 14 to headerBytes
    // could where size_t has 32 bits.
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
    b.topDown = rawHeight < 0;
    // Widened first, because the negation of -2147483648 does not fit 32 bits.
    const int64_t height64 = b.topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (static_cast<uint64_t>(width) > MAX_IMAGE_SIDE || height64 > MAX_IMAGE_SIDE)
        return RESULT_INVALIDDATA;
    b.width = static_cast<uint32_t>(width);
    b.height = static_cast<uint32_t>(height64);
    b.bitCount = bitCount;

    if (compression == BI_RGB) {
        if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
            return RESULT_INVALIDDATA;
        // The 5-5-5 layout goes through the same mask code as explicit masks. alpha keeps mask 0,
        // so these texels come out opaque.
        if (bitCount == 16) {
            b.masked = true;
            Channel::make(0x7C00u, b.red);
            Channel::make(0x03E0u, b.green);
            Channel::make(0x001Fu, b.blue);
        }
    } else if (compression == BI_BITFIELDS) {
        if (bitCount != 16 && bitCount != 32)
            return RESULT_INVALIDDATA;
        // The masks follow a 40-byte header, or sit inside a longer one.
        const size_t maskAt = FILE_HEADER_BYTES + INFO_HEADER_BYTES;
        // A header of 56 bytes or more has room for a fourth mask: 40 + 16.
        const bool hasAlphaMask = headerBytes >= 56;
        const size_t maskBytes = hasAlphaMask ? 16 : 12;
        if (maskAt + maskBytes > size)
            return RESULT_INVALIDDATA;
        b.masked = true;
        if (!Channel::make(readU32(data + maskAt), b.red) ||
            !Channel::make(readU32(data + maskAt + 4), b.green) ||
            !Channel::make(readU32(data + maskAt + 8), b.blue))
            return RESULT_INVALIDDATA;
        if (hasAlphaMask && !Channel::make(readU32(data + maskAt + 12), b.alpha))
            return RESULT_INVALIDDATA;
    } else {
        return RESULT_INVALIDDATA;
    }

    if (bitCount == 8) {
        const size_t entries = coloursUsed == 0 ? 256 : coloursUsed;
        if (entries > 256)
            return RESULT_INVALIDDATA;
        const size_t paletteAt = FILE_HEADER_BYTES + headerBytes;
        if (paletteAt > size || entries * 4 > size - paletteAt)
            return RESULT_INVALIDDATA;
        if (readPalette) {
            b.palette.resize(entries);
            for (size_t i = 0; i < entries; ++i) {
                // Entries are stored as blue, green, red and a fourth byte that is ignored.
                const uint8_t* q = data + paletteAt + i * 4;
                b.palette[i] = makeArgb(255, q[2], q[1], q[0]);
            }
        }
    }

    // rowBytes is the texel data alone, stride the row padded to four bytes: 3 texels of 24 bits
    // take 9 and 12. Two such rows need 12 + 9 = 21 bytes.
    const size_t rowBytes = (static_cast<size_t>(b.width) * bitCount + 7) / 8;
    b.stride = ((static_cast<size_t>(b.width) * bitCount + 31) / 32) * 4;
    if (dataOffset > size)
        return RESULT_INVALIDDATA;
    b.dataOffset = dataOffset;
    const size_t available = size - dataOffset;
    // The last row's padding may be missing; its texels may not.
    if (b.stride * (b.height - 1) + rowBytes > available)
        return RESULT_INVALIDDATA;
    return S_OK;
}

// A plain 32-bit file's fourth byte is reserved; a file that fills it
// anywhere means it as alpha. Known from the bytes, before any row is made.
bool fourthByteUsed(const uint8_t* data, const BmpHeader& b) {
    // With masks the alpha mask alone decides, and other depths have no fourth byte.
    if (b.bitCount != 32 || b.masked)
        return false;
    for (uint32_t row = 0; row < b.height; ++row) {
        const uint8_t* src = data + b.dataOffset + b.stride * row;
        for (uint32_t x = 0; x < b.width; ++x)
            if (src[4 * x + 3] != 0)
                return true;
    }
    return false;
}

void describeBmp(const BmpHeader& b, bool fourthByte, uint32_t& fileFormat, bool& hasAlpha) {
    switch (b.bitCount) {
    case 8:
        fileFormat = FMT_P8;
        hasAlpha = false;
        break;
    case 16:
        hasAlpha = b.alpha.mask != 0;
        // The six-bit green mask is what tells 5-6-5 from 5-5-5.
        fileFormat = hasAlpha ? FMT_A1R5G5B5 : (b.green.mask == 0x07E0u ? FMT_R5G6B5 : FMT_X1R5G5B5);
        break;
    case 24:
        fileFormat = FMT_R8G8B8;
        hasAlpha = false;
        break;
    default:
        hasAlpha = b.masked ? b.alpha.mask != 0 : fourthByte;
        fileFormat = hasAlpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
        break;
    }
}

} // namespace

// out is written only on success. Palette indices are not checked, so a file accepted here can
// still fail in decodeBmpRows() when its palette is short.
HRESULT readBmpInfo(const uint8_t* data, size_t size, ImageInfo& out) {
    BmpHeader b;
    const HRESULT hr = readBmpHeader(data, size, b, false);
    if (SUCCEEDED(hr)) {
        out = ImageInfo{FileType::BMP, b.width, b.height};
        describeBmp(b, fourthByteUsed(data, b), out.format, out.hasAlpha);
    }
    return hr;
}

// info may be null; if it describes a BMP it must come from the same bytes, since its hasAlpha
// replaces the scan of the fourth bytes. On a failure part way the sink may already have received
// rows, while the type, fileFormat and hasAlpha of out are not yet written.
HRESULT decodeBmpRows(const uint8_t* data, size_t size, RowSink& sink, DecodedImage& out,
                      const ImageInfo* info) {
    BmpHeader b;
    HRESULT hr = readBmpHeader(data, size, b, true);
    if (FAILED(hr))
        return hr;
    const uint32_t w = b.width;
    const uint32_t h = b.height;
    // A plain 32-bit file has alpha exactly when its fourth byte is used.
    const bool fourthByte = info && info->type == FileType::BMP
                                ? info->hasAlpha && b.bitCount == 32 && !b.masked
                                : fourthByteUsed(data, b);

    std::vector<uint32_t> line;
    // A refusal by the sink and a failed allocation are reported alike.
    try {
        if (!sink.begin(w, h))
            return E_OUTOFMEMORY;
        line.assign(w, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }

    // A palette of all 256 entries has one for every index a byte can hold.
    const bool fullPalette = b.palette.size() == 256;
    uint32_t* dst = line.data();
    for (uint32_t row = 0; row < h; ++row) {
        const uint8_t* src = data + b.dataOffset + b.stride * row;
        // One loop for each depth: the choice is made once a row.
        switch (b.bitCount) {
        case 8:
            if (fullPalette) {
                for (uint32_t x = 0; x < w; ++x)
                    dst[x] = b.palette[src[x]];
                break;
            }
            // A short palette needs the check on each index, as a byte can exceed its last entry.
            for (uint32_t x = 0; x < w; ++x) {
                if (src[x] >= b.palette.size())
                    return RESULT_INVALIDDATA;
                dst[x] = b.palette[src[x]];
            }
            break;
        case 16:
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = readU16(src + 2 * x);
                dst[x] = makeArgb(b.alpha.get(v, 255), b.red.get(v, 0), b.green.get(v, 0), b.blue.get(v, 0));
            }
            break;
        case 24:
            for (uint32_t x = 0; x < w; ++x)
                dst[x] = makeArgb(255, src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        default:
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = readU32(src + 4 * x);
                // When the fourth byte is unused, alpha is forced to 255; the stored zeros would
                // make the image fully transparent.
                if (b.masked)
                    dst[x] =
                        makeArgb(b.alpha.get(v, 255), b.red.get(v, 0), b.green.get(v, 0), b.blue.get(v, 0));
                else
                    dst[x] = fourthByte ? v : (v | 0xFF000000u);
            }
            break;
        }
        // Bottom-up files hold their last row first: with h = 3 the sink gets rows 2, 1, 0, so it
        // must accept descending order.
        sink.row(b.topDown ? row : h - 1 - row, dst);
        decodeCounters().texels += w;
    }

    out.type = FileType::BMP;
    describeBmp(b, fourthByte, out.fileFormat, out.hasAlpha);
    return S_OK;
}

HRESULT decodeBmp(const uint8_t* data, size_t size, DecodedImage& out, size_t maxTexels) {
    ImageSink sink(out.image, maxTexels);
    return decodeBmpRows(data, size, sink, out);
}

} // namespace zolt::d3dx
