// Surface layouts of the formats the D3DX face reads and writes, and the
// DXT block codec (compression through stb_dxt, kept private to this file).
#include "ByteReader.h"
#include "ImageCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_dxt.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zolt::d3dx {

// Measures, unpacks and packs texel surfaces, with texels held in memory as 32-bit ARGB words.
// unpackSurface and packSurface walk a surface row by row and hand 4 x 4 blocks to decodeDxtBlock
// and encodeDxtBlock when the format is DXT; the size helpers tell both how many block rows there
// are. dxtRowSums and dxtBlockSums take a shorter path for shrinking: they add up a block's
// channels from its palette and index counts, mostly without producing texels. The palette rules
// stand in decodeColourBlock, Dxt1Palette and dxtBlockSums alike, so a change to the rounding or
// the endpoint test in one must be made in all three, or the sums would stop matching the decoded
// texels.
bool isDxtFormat(uint32_t format) {
    return format == FMT_DXT1 || format == FMT_DXT2 || format == FMT_DXT3 || format == FMT_DXT4 ||
           format == FMT_DXT5;
}

bool isKnownFormat(uint32_t format) {
    switch (format) {
    case FMT_R8G8B8:
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_A8B8G8R8:
    case FMT_X8B8G8R8:
        return true;
    default:
        return isDxtFormat(format);
    }
}

// A true answer does not mean the surface can be read or written: FMT_A1R5G5B5 counts as having
// alpha here, while isKnownFormat rejects it and formatRowBytes gives 0 for it.
bool formatHasAlpha(uint32_t format) {
    switch (format) {
    case FMT_A8R8G8B8:
    case FMT_A8B8G8R8:
    case FMT_A1R5G5B5:
    case FMT_DXT1:
    case FMT_DXT2:
    case FMT_DXT3:
    case FMT_DXT4:
    case FMT_DXT5:
        return true;
    default:
        return false;
    }
}

// Meant for the uncompressed formats isKnownFormat accepts; whatever is not FMT_R8G8B8 gets 4, so
// the caller must have checked the format first.
static size_t bytesPerTexel(uint32_t format) {
    return format == FMT_R8G8B8 ? 3 : 4;
}
static size_t bytesPerBlock(uint32_t format) {
    return format == FMT_DXT1 ? 8 : 16;
}

// Bytes of one tightly packed row, which for DXT is a row of blocks covering four rows of texels.
// Widths round up to whole blocks: a DXT1 row 6 texels wide is (6 + 3) / 4 = 2 blocks, 16 bytes. A
// DXT width of 0 still counts one block, and an unknown format gives 0, which also makes
// formatSurfaceBytes 0.
size_t formatRowBytes(uint32_t format, uint32_t width) {
    if (!isKnownFormat(format))
        return 0;
    if (isDxtFormat(format))
        return bytesPerBlock(format) * std::max<size_t>(1, (static_cast<size_t>(width) + 3) / 4);
    return bytesPerTexel(format) * width;
}

// Rows as the pitch counts them: rows of blocks for DXT, so a height of 10 gives 3, and rows of
// texels otherwise.
uint32_t formatRowCount(uint32_t format, uint32_t height) {
    if (isDxtFormat(format))
        return std::max<uint32_t>(1, (height + 3) / 4);
    return height;
}

size_t formatSurfaceBytes(uint32_t format, uint32_t width, uint32_t height) {
    return formatRowBytes(format, width) * formatRowCount(format, height);
}

namespace {

// Set bits among the 16 even ones, by adding neighbours: the machine may
// have no instruction that counts bits.
inline uint32_t countEvenBits(uint32_t v) {
    // Each 2-bit field starts as 0 or 1, so the first two steps leave at most 4 in each byte and
    // the multiply adds the four bytes into the top one. With 0x55555555 the steps give
    // 0x22222222, then 0x04040404, then 16. An odd bit set in the input would break the count.
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0Fu;
    return (v * 0x01010101u) >> 24;
}

uint32_t rgb565ToArgb(uint32_t c) {
    return makeArgb(255, expand5((c >> 11) & 31u), expand6((c >> 5) & 63u), expand5(c & 31u));
}

// In a texel, shift 24 is alpha, 16 red, 8 green and 0 blue.
uint32_t channel(uint32_t c, int shift) {
    return (c >> shift) & 0xFFu;
}

// Weighted mix of two opaque colours: (wa * a + wb * b) / (wa + wb) per channel.
// The weights are known where it is called, so the division is by a constant:
// a decode does it for every block.
template <uint32_t wa, uint32_t wb> uint32_t mixRgb(uint32_t a, uint32_t b) {
    constexpr uint32_t d = wa + wb;
    // Adding d / 2 before dividing rounds to the nearest: channels 255 and 0 mixed 2 to 1 give
    // (510 + 1) / 3 = 170, and mixed 1 to 2 give 256 / 3 = 85.
    auto mix = [&](int s) { return (channel(a, s) * wa + channel(b, s) * wb + d / 2) / d; };
    return makeArgb(255, mix(16), mix(8), mix(0));
}

// The 16 colours of a DXT colour block; `fourColour` forces the 4-colour
// reading (DXT2-5 ignore the endpoint order).
void decodeColourBlock(const uint8_t* b, bool fourColour, uint32_t out[16]) {
    const uint32_t c0 = readU16(b);
    const uint32_t c1 = readU16(b + 2);
    uint32_t palette[4];
    palette[0] = rgb565ToArgb(c0);
    palette[1] = rgb565ToArgb(c1);
    // The order of the endpoints is itself the mode flag in DXT1: equal endpoints fall to the
    // 3-colour reading, where index 3 is transparent.
    if (fourColour || c0 > c1) {
        palette[2] = mixRgb<2, 1>(palette[0], palette[1]);
        palette[3] = mixRgb<1, 2>(palette[0], palette[1]);
    } else {
        palette[2] = mixRgb<1, 1>(palette[0], palette[1]);
        palette[3] = 0; // transparent black
    }
    // Sixteen 2-bit indices, the first texel in the lowest bits, then left to right and top to
    // bottom.
    const uint32_t bits = readU32(b + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(bits >> (2 * i)) & 3u];
}

// Expands two stored alphas into eight and picks one for each texel with a 3-bit index. The order
// of the two selects the reading, as with the colours: 255 then 0 gives six steps between, from (6
// * 255 + 3) / 7 = 219 down to 36; 0 then 255 gives four, from 51 up to 204, with fixed 0 and 255
// as the last two entries.
void decodeAlphaBlock5(const uint8_t* b, uint8_t out[16]) {
    const uint32_t a0 = b[0];
    const uint32_t a1 = b[1];
    uint32_t alphas[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The 48 index bits are joined into one word first because the 3-bit indices cross byte
    // borders: the third takes bits 6 to 8.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<uint8_t>(alphas[(bits >> (3 * i)) & 7u]);
}

// DXT1 is a colour block alone; the others hold 8 bytes of alpha and then the colour block.
// Colours of DXT2 and DXT4 come out as stored, still multiplied by their alpha, since nothing here
// divides it out again.
void decodeDxtBlock(uint32_t format, const uint8_t* b, uint32_t out[16]) {
    if (format == FMT_DXT1) {
        decodeColourBlock(b, false, out);
        return;
    }
    decodeColourBlock(b + 8, true, out);
    uint8_t alpha[16];
    if (format == FMT_DXT2 || format == FMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // Two texels share a byte, the even one in the low four bits. Multiplying by 17
            // spreads 0..15 evenly over 0..255, so 15 becomes exactly 255.
            const uint32_t nibble = (b[i / 2] >> (4 * (i & 1))) & 15u;
            alpha[i] = static_cast<uint8_t>(nibble * 17);
        }
    } else {
        decodeAlphaBlock5(b, alpha);
    }
    for (int i = 0; i < 16; ++i)
        out[i] = (out[i] & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha[i]) << 24);
}

// Squared distance over blue, green and red; alpha takes no part. The largest value is 3 * 255 *
// 255 = 195075, well inside an int.
int colourDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s <= 16; s += 8) {
        const int e = static_cast<int>(channel(a, s)) - static_cast<int>(channel(b, s));
        d += e * e;
    }
    return d;
}

// A DXT1 block for texels of which some are transparent (alpha below 128):
// the 3-colour reading, whose fourth entry is transparent black.
void encodePunchThroughBlock(const uint32_t texels[16], uint8_t* dst) {
    uint8_t rgba[64];
    uint32_t fill = 0;
    bool anyOpaque = false;
    for (int i = 0; i < 16; ++i)
        if ((texels[i] >> 24) >= 128) {
            fill = texels[i];
            anyOpaque = true;
            break;
        }
    uint32_t indices = 0;
    // Without an opaque texel there is no colour to fit. Two zero endpoints are equal, which
    // selects the 3-colour reading, and every index set to 3 makes the whole block transparent
    // black.
    if (!anyOpaque) {
        std::memset(dst, 0, 4);
        indices = 0xFFFFFFFFu;
        writeU32(dst + 4, indices);
        return;
    }
    for (int i = 0; i < 16; ++i) {
        // Transparent texels borrow the first opaque colour, so that their own unseen colours do
        // not pull the endpoints away from the texels that show.
        const uint32_t t = (texels[i] >> 24) >= 128 ? texels[i] : fill;
        rgba[4 * i + 0] = static_cast<uint8_t>(channel(t, 16));
        rgba[4 * i + 1] = static_cast<uint8_t>(channel(t, 8));
        rgba[4 * i + 2] = static_cast<uint8_t>(channel(t, 0));
        rgba[4 * i + 3] = 255;
    }
    uint8_t block[8];
    // Just the endpoints of this result are kept. Its indices were chosen for its own palette and
    // would mean other colours once the endpoints are put in 3-colour order, so they are worked
    // out again below.
    stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
    uint32_t e0 = readU16(block);
    uint32_t e1 = readU16(block + 2);
    if (e0 > e1)
        std::swap(e0, e1); // c0 <= c1 selects the 3-colour reading
    const uint32_t p0 = rgb565ToArgb(e0);
    const uint32_t p1 = rgb565ToArgb(e1);
    // Same order and rounding as decodeColourBlock gives for c0 <= c1, so that the position found
    // here is the index to store.
    const uint32_t palette[3] = {p0, p1, mixRgb<1, 1>(p0, p1)};
    for (int i = 0; i < 16; ++i) {
        // Index 3 stays for texels below 128, the transparent entry; opaque texels choose among
        // the first three only. On equal distances the lower index wins, because the test is
        // strictly less.
        uint32_t index = 3;
        if ((texels[i] >> 24) >= 128) {
            index = 0;
            int best = colourDistance(texels[i], palette[0]);
            for (uint32_t k = 1; k < 3; ++k) {
                const int d = colourDistance(texels[i], palette[k]);
                if (d < best) {
                    best = d;
                    index = k;
                }
            }
        }
        indices |= index << (2 * i);
    }
    dst[0] = static_cast<uint8_t>(e0);
    dst[1] = static_cast<uint8_t>(e0 >> 8);
    dst[2] = static_cast<uint8_t>(e1);
    dst[3] = static_cast<uint8_t>(e1 >> 8);
    writeU32(dst + 4, indices);
}

// Colour scaled by alpha, rounded to the nearest: 200 at alpha 128 gives (25600 + 127) / 255 =
// 100. Alpha is kept, full alpha leaves the colour unchanged and zero alpha makes it black.
uint32_t premultiply(uint32_t t) {
    const uint32_t a = t >> 24;
    auto m = [&](int s) { return (channel(t, s) * a + 127) / 255; };
    return makeArgb(a, m(16), m(8), m(0));
}

// Writes 8 bytes for DXT1 and 16 for the rest. The texels may be changed in place by the
// premultiply, so the caller must pass a copy it can spare, as packSurface does.
void encodeDxtBlock(uint32_t format, uint32_t texels[16], uint8_t* dst) {
    if (format == FMT_DXT2 || format == FMT_DXT4)
        for (int i = 0; i < 16; ++i)
            texels[i] = premultiply(texels[i]);
    if (format == FMT_DXT1) {
        // One texel below 128 sends the whole block to the 3-colour reading, since the 4-colour
        // one has no transparent entry. Alpha in DXT1 is thus a yes or no at 128.
        for (int i = 0; i < 16; ++i)
            if ((texels[i] >> 24) < 128) {
                encodePunchThroughBlock(texels, dst);
                return;
            }
    }
    // stb_dxt takes bytes in the order red, green, blue, alpha, whereas texels are ARGB words.
    uint8_t rgba[64];
    for (int i = 0; i < 16; ++i) {
        rgba[4 * i + 0] = static_cast<uint8_t>(channel(texels[i], 16));
        rgba[4 * i + 1] = static_cast<uint8_t>(channel(texels[i], 8));
        rgba[4 * i + 2] = static_cast<uint8_t>(channel(texels[i], 0));
        rgba[4 * i + 3] = static_cast<uint8_t>(texels[i] >> 24);
    }
    switch (format) {
    case FMT_DXT1:
        stb_compress_dxt_block(dst, rgba, 0, STB_DXT_HIGHQUAL);
        break;
    case FMT_DXT2:
    case FMT_DXT3:
        for (int i = 0; i < 8; ++i) {
            // Four bits each, rounded: 0..255 to 0..15.
            const uint32_t lo = (rgba[4 * (2 * i) + 3] * 15u + 127) / 255;
            // The odd texel of the pair goes in the high bits, as decodeDxtBlock reads it. Alpha
            // 128 gives (1920 + 127) / 255 = 8, which decodes as 136.
            const uint32_t hi = (rgba[4 * (2 * i + 1) + 3] * 15u + 127) / 255;
            dst[i] = static_cast<uint8_t>(lo | (hi << 4));
        }
        // The alpha is already in dst by now, so it can be overwritten; done before the loop
        // above, this would store 15 for every texel.
        for (int i = 0; i < 16; ++i)
            rgba[4 * i + 3] = 255;
        stb_compress_dxt_block(dst + 8, rgba, 0, STB_DXT_HIGHQUAL);
        break;
    default:
        // DXT4 and DXT5: with its alpha argument set, stb_dxt writes the interpolated alpha block
        // and then the colour block, 16 bytes together.
        stb_compress_dxt_block(dst, rgba, 1, STB_DXT_HIGHQUAL);
        break;
    }
}

// An unkeyed DXT1 block's palette as channels, from its endpoints: never
// packed into texels, and made again only when the endpoints change (the
// blocks of a smooth picture often share them).
struct Dxt1Palette {
    uint32_t ends = 0; // both endpoints as stored
    // A flag of its own is needed because zero is a legitimate pair of endpoints and cannot stand
    // for an empty palette.
    bool valid = false;
    bool fourColour = false;
    uint32_t r[4] = {}, g[4] = {}, b[4] = {};

    void make(uint32_t stored) {
        ends = stored;
        valid = true;
        // The first endpoint is the low half of the word. Both are only 16 bits wide here, so the
        // shift by 11 below leaves the five red bits without a mask.
        const uint32_t c0 = stored & 0xFFFFu, c1 = stored >> 16;
        r[0] = expand5(c0 >> 11), g[0] = expand6((c0 >> 5) & 63u), b[0] = expand5(c0 & 31u);
        r[1] = expand5(c1 >> 11), g[1] = expand6((c1 >> 5) & 63u), b[1] = expand5(c1 & 31u);
        // Also read by dxt1RowSums, which needs to know whether entry 3 is a colour or
        // transparent.
        fourColour = c0 > c1;
        if (fourColour) {
            // The two between at a third and two thirds.
            r[2] = (2 * r[0] + r[1] + 1) / 3, g[2] = (2 * g[0] + g[1] + 1) / 3,
            b[2] = (2 * b[0] + b[1] + 1) / 3;
            r[3] = (r[0] + 2 * r[1] + 1) / 3, g[3] = (g[0] + 2 * g[1] + 1) / 3,
            b[3] = (b[0] + 2 * b[1] + 1) / 3;
        } else {
            // Halfway, and transparent black.
            r[2] = (r[0] + r[1] + 1) / 2, g[2] = (g[0] + g[1] + 1) / 2, b[2] = (b[0] + b[1] + 1) / 2;
            r[3] = g[3] = b[3] = 0;
        }
    }
};

// For each byte of four 2-bit indices, how many of them are 0, 1, 2 and 3,
// a byte each: the counts of a block's four bytes add without carrying.
constexpr std::array<uint32_t, 256> indexCounts() {
    std::array<uint32_t, 256> counts{};
    for (uint32_t byte = 0; byte < 256; ++byte)
        for (uint32_t i = 0; i < 4; ++i)
            counts[byte] += 1u << (8 * ((byte >> (2 * i)) & 3u));
    return counts;
}
// Worked out at compile time. Byte 0xE4 holds the indices 0, 1, 2, 3 and gives 0x01010101; 0xFF
// gives 0x04000000, and four of those add to 0x10000000, so even a count of 16 stays within its
// byte.
constexpr std::array<uint32_t, 256> INDEX_COUNTS = indexCounts();

// The blocks of a DXT1 row without a colour key: each block's sums from
// how many of its texels take each palette entry.
void dxt1RowSums(const uint8_t* blocks, uint32_t width, uint32_t blocksPerTexel, uint64_t* sums) {
    // One palette lives for the whole row, so neighbouring blocks with equal endpoints reuse it,
    // also across destination texels.
    Dxt1Palette p;
    for (uint32_t x = 0; x < width; ++x) {
        uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        // The block pointer is never reset: each destination texel starts where the one before
        // ended, so the row must hold width * blocksPerTexel blocks.
        for (uint32_t k = 0; k < blocksPerTexel; ++k, blocks += 8) {
            const uint32_t ends = readU32(blocks);
            if (!p.valid || ends != p.ends)
                p.make(ends);
            // How many texels take each entry, a byte of indices at a time.
            const uint32_t counts = INDEX_COUNTS[blocks[4]] + INDEX_COUNTS[blocks[5]] +
                                    INDEX_COUNTS[blocks[6]] + INDEX_COUNTS[blocks[7]];
            const uint32_t n0 = counts & 0xFFu, n1 = (counts >> 8) & 0xFFu, n2 = (counts >> 16) & 0xFFu,
                           n3 = counts >> 24;
            // Alpha is 255 for every texel except those of entry 3 in the 3-colour reading: with 5
            // of them, the block adds 255 * 11 = 2805. Their colour needs no such test, as make()
            // has set it to 0.
            a0 += 255 * (p.fourColour ? 16 : 16 - n3);
            a1 += n0 * p.r[0] + n1 * p.r[1] + n2 * p.r[2] + n3 * p.r[3];
            a2 += n0 * p.g[0] + n1 * p.g[1] + n2 * p.g[2] + n3 * p.g[3];
            a3 += n0 * p.b[0] + n1 * p.b[1] + n2 * p.b[2] + n3 * p.b[3];
        }
        // Four sums per destination texel, in the order alpha, red, green, blue. They are added
        // to, not set, so that a caller can feed several block rows into one destination row; it
        // must clear them first.
        uint64_t* a = sums + 4 * static_cast<size_t>(x);
        a[0] += a0;
        a[1] += a1;
        a[2] += a2;
        a[3] += a3;
    }
}

} // namespace

// Adds one row of blocks into the sums of a destination row, each destination texel taking
// blocksPerTexel blocks side by side. A colour key of 0 means no key; only then can DXT1 take the
// quicker path, which never forms the packed texels a key is compared with.
void dxtRowSums(uint32_t format, const uint8_t* blocks, uint32_t width, uint32_t blocksPerTexel,
                uint32_t colourKey, uint64_t* sums) {
    if (format == FMT_DXT1 && colourKey == 0) {
        dxt1RowSums(blocks, width, blocksPerTexel, sums);
        return;
    }
    const size_t blockBytes = bytesPerBlock(format);
    for (uint32_t x = 0; x < width; ++x) {
        uint64_t* a = sums + 4 * static_cast<size_t>(x);
        for (uint32_t k = 0; k < blocksPerTexel; ++k, blocks += blockBytes) {
            uint32_t s[4];
            dxtBlockSums(format, blocks, colourKey, s);
            a[0] += s[0];
            a[1] += s[1];
            a[2] += s[2];
            a[3] += s[3];
        }
    }
}

// Sums of alpha, red, green and blue over one block. Unlike dxtRowSums it sets its output instead
// of adding to it. The results match decoding the block and adding its 16 texels, with those equal
// to the key counted as 0.
void dxtBlockSums(uint32_t format, const uint8_t* block, uint32_t colourKey, uint32_t sums[4]) {
    sums[0] = sums[1] = sums[2] = sums[3] = 0;
    const auto addTexel = [sums](uint32_t t, uint32_t n) {
        sums[0] += n * (t >> 24);
        sums[1] += n * channel(t, 16);
        sums[2] += n * channel(t, 8);
        sums[3] += n * channel(t, 0);
    };
    if (format != FMT_DXT1 && colourKey != 0) {
        // The key is matched against colour and alpha together: texel by texel.
        uint32_t texels[16];
        decodeDxtBlock(format, block, texels);
        for (const uint32_t t : texels)
            addTexel(t == colourKey ? 0 : t, 1);
        return;
    }
    // The colours: how many texels take each palette entry, from the index
    // bits two at a time.
    const uint8_t* colours = format == FMT_DXT1 ? block : block + 8;
    const uint32_t c0 = readU16(colours), c1 = readU16(colours + 2);
    uint32_t palette[4];
    palette[0] = rgb565ToArgb(c0);
    palette[1] = rgb565ToArgb(c1);
    // The same choice as in decodeColourBlock: only DXT1 looks at the endpoint order.
    if (format != FMT_DXT1 || c0 > c1) {
        palette[2] = mixRgb<2, 1>(palette[0], palette[1]);
        palette[3] = mixRgb<1, 2>(palette[0], palette[1]);
    } else {
        palette[2] = mixRgb<1, 1>(palette[0], palette[1]);
        palette[3] = 0;
    }
    const uint32_t bits = readU32(colours + 4);
    // The low bit of each index and its high bit, both brought to even positions as countEvenBits
    // requires.
    const uint32_t low = bits & 0x55555555u, high = (bits >> 1) & 0x55555555u;
    // Index 3 has both bits set, so it is counted first and taken out of the other two. With bits
    // 0xE4, low and high have two bits set each and share one, which gives n3 = 1, n1 = 1, n2 = 1
    // and leaves 13 texels for entry 0.
    const uint32_t n3 = countEvenBits(low & high);
    const uint32_t n1 = countEvenBits(low) - n3;
    const uint32_t n2 = countEvenBits(high) - n3;
    const uint32_t counts[4] = {16 - n1 - n2 - n3, n1, n2, n3};
    // A key other than 0 reaches this point only with DXT1, whose palette entries are complete
    // texels, so testing four entries equals testing sixteen texels.
    for (int i = 0; i < 4; ++i)
        addTexel(palette[i] == colourKey && colourKey != 0 ? 0 : palette[i], counts[i]);
    if (format == FMT_DXT1)
        return;
    // The alpha of DXT2-5 replaces the palette's opaque alpha.
    uint32_t alpha = 0;
    if (format == FMT_DXT2 || format == FMT_DXT3) {
        for (int i = 0; i < 8; ++i)
            alpha += ((block[i] & 15u) + (block[i] >> 4)) * 17;
    } else {
        uint8_t alphas[16];
        decodeAlphaBlock5(block, alphas);
        for (const uint8_t a : alphas)
            alpha += a;
    }
    sums[0] = alpha;
}

// The pitch is the distance in bytes between stored rows, rows of blocks for DXT, and may exceed
// formatRowBytes. The image is sized and zeroed here, so a format that no case handles leaves it
// all zero.
void unpackSurface(uint32_t format, uint32_t width, uint32_t height, const uint8_t* src, size_t pitch,
                   Image& out) {
    out.width = width;
    out.height = height;
    out.texels.assign(static_cast<size_t>(width) * height, 0);
    if (isDxtFormat(format)) {
        const size_t blockBytes = bytesPerBlock(format);
        for (uint32_t by = 0; by < formatRowCount(format, height); ++by) {
            const uint8_t* row = src + pitch * by;
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                uint32_t block[16];
                decodeDxtBlock(format, row + blockBytes * bx, block);
                if (bx * 4 + 4 <= width && by * 4 + 4 <= height) {
                    // A whole block: its four rows as they are.
                    uint32_t* d = out.texels.data() + static_cast<size_t>(by) * 4 * width + bx * 4;
                    for (uint32_t j = 0; j < 4; ++j)
                        std::copy_n(block + 4 * j, 4, d + static_cast<size_t>(j) * width);
                    continue;
                }
                // A block over the right or bottom edge is copied texel by texel and the overhang
                // dropped: at width 6 the second block covers x 4 to 7, and only 4 and 5 are kept.
                for (uint32_t j = 0; j < 4; ++j)
                    for (uint32_t i = 0; i < 4; ++i) {
                        const uint32_t x = bx * 4 + i;
                        const uint32_t y = by * 4 + j;
                        if (x < width && y < height)
                            out.texels[static_cast<size_t>(y) * width + x] = block[4 * j + i];
                    }
            }
        }
        return;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + pitch * y;
        uint32_t* d = out.texels.data() + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            switch (format) {
            case FMT_R8G8B8:
                // Stored as blue, green, red in memory, hence the reversed offsets.
                d[x] = makeArgb(255, s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                break;
            case FMT_A8R8G8B8:
                d[x] = readU32(s + 4 * x);
                break;
            case FMT_X8R8G8B8:
                // The fourth byte carries no alpha in this format, so it is forced opaque whatever
                // it holds.
                d[x] = readU32(s + 4 * x) | 0xFF000000u;
                break;
            case FMT_A8B8G8R8:
                // Red comes first in memory here, the reverse of FMT_A8R8G8B8.
                d[x] = makeArgb(s[4 * x + 3], s[4 * x], s[4 * x + 1], s[4 * x + 2]);
                break;
            case FMT_X8B8G8R8:
                d[x] = makeArgb(255, s[4 * x], s[4 * x + 1], s[4 * x + 2]);
                break;
            default:
                break;
            }
        }
    }
}

// The reverse of unpackSurface. Only the bytes of the texels or blocks are written, so padding up
// to the pitch keeps its contents, and an unknown format writes nothing.
void packSurface(uint32_t format, const Image& image, uint8_t* dst, size_t pitch) {
    const uint32_t width = image.width;
    const uint32_t height = image.height;
    if (isDxtFormat(format)) {
        // Without this, width - 1 and height - 1 below would wrap round and the clamping would let
        // through texels that do not exist.
        if (width == 0 || height == 0)
            return;
        const size_t blockBytes = bytesPerBlock(format);
        for (uint32_t by = 0; by < formatRowCount(format, height); ++by) {
            uint8_t* row = dst + pitch * by;
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                // Blocks that hang over the edge repeat the last texels.
                uint32_t block[16];
                for (uint32_t j = 0; j < 4; ++j)
                    for (uint32_t i = 0; i < 4; ++i) {
                        // At width 6 the second block takes x = 4, 5, 5, 5. Repeating real texels
                        // keeps foreign colours out of the fit of the endpoints.
                        const uint32_t x = std::min(bx * 4 + i, width - 1);
                        const uint32_t y = std::min(by * 4 + j, height - 1);
                        block[4 * j + i] = image.at(x, y);
                    }
                encodeDxtBlock(format, block, row + blockBytes * bx);
            }
        }
        return;
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* d = dst + pitch * y;
        const uint32_t* s = image.texels.data() + static_cast<size_t>(y) * width;
        // The formats that store texels as they are held, little-endian:
        // whole rows at once.
        if (format == FMT_A8R8G8B8 && std::endian::native == std::endian::little) {
            std::memcpy(d, s, static_cast<size_t>(width) * 4);
            continue;
        }
        if (format == FMT_X8R8G8B8 && std::endian::native == std::endian::little) {
            // The alpha is set in a small buffer and then copied, so the source stays untouched
            // and dst, a byte pointer, needs no alignment. A row of 100 texels goes as 64 and then
            // 36.
            uint32_t opaque[64];
            for (uint32_t x = 0; x < width; x += 64) {
                const uint32_t n = std::min<uint32_t>(64, width - x);
                for (uint32_t k = 0; k < n; ++k)
                    opaque[k] = s[x + k] | 0xFF000000u;
                std::memcpy(d + 4 * static_cast<size_t>(x), opaque, static_cast<size_t>(n) * 4);
            }
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t t = s[x];
            switch (format) {
            case FMT_R8G8B8:
                d[3 * x] = static_cast<uint8_t>(t);
                d[3 * x + 1] = static_cast<uint8_t>(t >> 8);
                d[3 * x + 2] = static_cast<uint8_t>(t >> 16);
                break;
            // This case and the next are reached only where the machine is not little-endian;
            // otherwise the row was copied whole above.
            case FMT_A8R8G8B8:
                writeU32(d + 4 * x, t);
                break;
            case FMT_X8R8G8B8:
                writeU32(d + 4 * x, t | 0xFF000000u);
                break;
            case FMT_A8B8G8R8:
            case FMT_X8B8G8R8:
                d[4 * x] = static_cast<uint8_t>(t >> 16);
                d[4 * x + 1] = static_cast<uint8_t>(t >> 8);
                d[4 * x + 2] = static_cast<uint8_t>(t);
                d[4 * x + 3] = format == FMT_A8B8G8R8 ? static_cast<uint8_t>(t >> 24) : 0xFF;
                break;
            default:
                break;
            }
        }
    }
}

} // namespace zolt::d3dx
