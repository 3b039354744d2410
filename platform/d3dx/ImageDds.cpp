// DDS reading and writing: 2-D textures with their mip chain, in the DXT
// formats and the 24- and 32-bit RGB layouts.
#include "ByteReader.h"
#include "ImageCodec.h"

#include <cstring>

namespace zolt::d3dx {

namespace {

// Turns a DDS byte buffer into a list of levels and builds such a file from packed level data.
// Reading goes from the header to a format number, then walks the levels, whose sizes follow from
// format and dimensions alone. The levels point into the input, so that buffer must outlive the
// parsed result. Writing lays out the same header fields and appends the levels in the same order.
// Both directions share one table of colour masks and the header offsets.
constexpr uint32_t DDS_MAGIC = 0x20534444; // "DDS "
constexpr size_t DDS_HEADER_BYTES = 128;   // magic and the 124-byte header

constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDSD_LINEARSIZE = 0x80000;

constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;

constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// One uncompressed format: its bits per texel and the channel masks within the little-endian
// value. A zero `a` means there is no alpha channel, which is all that separates the X formats
// from their A twins.
struct RgbLayout {
    uint32_t format, bits, r, g, b, a;
};
constexpr RgbLayout RGB_LAYOUTS[] = {
    {FMT_A8R8G8B8, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {FMT_X8R8G8B8, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {FMT_A8B8G8R8, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
    {FMT_X8B8G8R8, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
    {FMT_R8G8B8, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
};

// Maps the 32-byte pixel format block at pf to a format number, FMT_UNKNOWN if nothing matches.
// The caller must have checked that all 32 bytes are there. A FOURCC takes precedence over the RGB
// masks.
uint32_t formatFromPixelFormat(const uint8_t* pf) {
    if (readU32(pf) != 32)
        return FMT_UNKNOWN;
    const uint32_t flags = readU32(pf + 4);
    if (flags & DDPF_FOURCC) {
        const uint32_t fourCC = readU32(pf + 8);
        if (isDxtFormat(fourCC))
            return fourCC;
        // Some writers store a plain format number as the FOURCC.
        for (const RgbLayout& l : RGB_LAYOUTS)
            if (l.format == fourCC)
                return fourCC;
        return FMT_UNKNOWN;
    }
    if (!(flags & DDPF_RGB))
        return FMT_UNKNOWN;
    const uint32_t bits = readU32(pf + 12);
    const uint32_t r = readU32(pf + 16), g = readU32(pf + 20), b = readU32(pf + 24);
    // Without the alpha flag the stored mask is ignored: masks of A8R8G8B8 with the flag clear
    // match X8R8G8B8.
    const uint32_t a = (flags & DDPF_ALPHAPIXELS) ? readU32(pf + 28) : 0;
    // Bit count and all four masks must match exactly; a near match is refused rather than
    // converted.
    for (const RgbLayout& l : RGB_LAYOUTS)
        if (l.bits == bits && l.r == r && l.g == g && l.b == b && l.a == a)
            return l.format;
    return FMT_UNKNOWN;
}

} // namespace

// The size tests come before the reads they guard. Null or very short input falls through to TGA,
// whose header reader rejects it.
FileType sniffFileType(const uint8_t* data, size_t size) {
    if (data && size >= 4 && readU32(data) == DDS_MAGIC)
        return FileType::DDS;
    if (data && size >= 2 && data[0] == 'B' && data[1] == 'M')
        return FileType::BMP;
    return FileType::TGA;
}

HRESULT readImageInfo(const uint8_t* data, size_t size, ImageInfo& out) {
    switch (sniffFileType(data, size)) {
    case FileType::BMP:
        return readBmpInfo(data, size, out);
    case FileType::TGA:
        return readTgaInfo(data, size, out);
    case FileType::DDS:
        break;
    }
    // A DDS holds its levels as they are: parsing it reads no texel.
    DdsImage dds;
    // Parsed into a local, so out stays untouched when the DDS is malformed.
    const HRESULT hr = parseDds(data, size, dds);
    if (SUCCEEDED(hr))
        describeDds(dds, out);
    return hr;
}

void describeDds(const DdsImage& dds, ImageInfo& out) {
    out.type = FileType::DDS;
    out.width = dds.width;
    out.height = dds.height;
    out.format = dds.format;
    out.levels = static_cast<uint32_t>(dds.levels.size());
    out.hasAlpha = formatHasAlpha(dds.format);
}

// Halves both sides, rounding down and holding each at 1, until both are 1. For 8 x 4 the sizes
// are 8 x 4, 4 x 2, 2 x 1 and 1 x 1, so 4 levels.
uint32_t fullMipCount(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

uint32_t mipSide(uint32_t side, uint32_t level) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such levels are answered here.
    if (level >= 32)
        return 1;
    const uint32_t s = side >> level;
    // The shorter side reaches 0 first and is held at 1: side 5 gives 5, 2, 1, then 1 again. This
    // must agree with the halving in fullMipCount.
    return s ? s : 1;
}

// Checks the whole header before touching out. A failure in the level loop leaves out partly
// filled, so its contents count only on success.
HRESULT parseDds(const uint8_t* data, size_t size, DdsImage& out) {
    if (!data || size < DDS_HEADER_BYTES || readU32(data) != DDS_MAGIC)
        return RESULT_INVALIDDATA;
    // The header's own size field leaves out the 4 magic bytes, hence 124 and not 128.
    if (readU32(data + 4) != 124)
        return RESULT_INVALIDDATA;
    const uint32_t height = readU32(data + 12);
    const uint32_t width = readU32(data + 16);
    const uint32_t mipCount = readU32(data + 28);
    const uint32_t caps2 = readU32(data + 112);
    if (width == 0 || height == 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)
        return RESULT_INVALIDDATA;
    // Only plain 2-D textures: cube maps and volumes have no texture here.
    if (caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME))
        return RESULT_INVALIDDATA;
    const uint32_t format = formatFromPixelFormat(data + 76);
    if (format == FMT_UNKNOWN)
        return RESULT_INVALIDDATA;

    // Writers disagree on whether a single level sets the count flag, so a
    // count of 0 (or no flag) means one level.
    const uint32_t levelCount = mipCount == 0 ? 1 : mipCount;
    // Also bounds the loop below: the largest allowed side, 16384, gives at most 15 levels.
    if (levelCount > fullMipCount(width, height))
        return RESULT_INVALIDDATA;

    out.format = format;
    out.width = width;
    out.height = height;
    out.levels.clear();
    size_t pos = DDS_HEADER_BYTES;
    for (uint32_t i = 0; i < levelCount; ++i) {
        DdsLevel level;
        level.width = mipSide(width, i);
        level.height = mipSide(height, i);
        level.size = formatSurfaceBytes(format, level.width, level.height);
        // pos never exceeds size, as the header check and this test ensure, so the subtraction
        // cannot wrap. For A8R8G8B8 at 8 x 4 with 4 levels, the data starts at 128, 256, 288 and
        // 296 and ends at 300.
        if (level.size > size - pos)
            return RESULT_INVALIDDATA;
        level.data = data + pos;
        pos += level.size;
        out.levels.push_back(level);
    }
    return S_OK;
}

std::vector<uint8_t> buildDds(uint32_t format, uint32_t width, uint32_t height,
                              const std::vector<std::vector<uint8_t>>& levels) {
    // Zero-filled, so fields not written below read as 0, among them the second caps word that
    // parseDds tests for cube maps and volumes.
    std::vector<uint8_t> file(DDS_HEADER_BYTES, 0);
    // Valid until file grows: every header write has to come before the levels are appended.
    uint8_t* h = file.data();
    const bool dxt = isDxtFormat(format);
    writeU32(h, DDS_MAGIC);
    writeU32(h + 4, 124);
    writeU32(h + 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT |
                        (dxt ? DDSD_LINEARSIZE : DDSD_PITCH));
    writeU32(h + 12, height);
    writeU32(h + 16, width);
    // Compressed files store the top level's total bytes here, the others the bytes of one row,
    // matching the flag chosen above. parseDds does not read this field.
    writeU32(h + 20, static_cast<uint32_t>(dxt ? formatSurfaceBytes(format, width, height)
                                               : formatRowBytes(format, width)));
    writeU32(h + 28, static_cast<uint32_t>(levels.size()));

    uint8_t* pf = h + 76;
    writeU32(pf, 32);
    if (dxt) {
        writeU32(pf + 4, DDPF_FOURCC);
        // The DXT format numbers are their FOURCC codes, so the value is written as it is.
        writeU32(pf + 8, format);
    } else {
        for (const RgbLayout& l : RGB_LAYOUTS)
            if (l.format == format) {
                writeU32(pf + 4, DDPF_RGB | (l.a ? DDPF_ALPHAPIXELS : 0));
                writeU32(pf + 12, l.bits);
                writeU32(pf + 16, l.r);
                writeU32(pf + 20, l.g);
                writeU32(pf + 24, l.b);
                writeU32(pf + 28, l.a);
            }
    }
    writeU32(h + 108, DDSCAPS_TEXTURE | (levels.size() > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0));

    // No padding or offsets are stored: a reader finds each level by adding up the computed sizes,
    // so a level of the wrong length would shift all that follow.
    for (const std::vector<uint8_t>& level : levels)
        file.insert(file.end(), level.begin(), level.end());
    return file;
}

} // namespace zolt::d3dx
