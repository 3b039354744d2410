// TGA reader: colour-mapped (1, 9), true-colour (2, 10) and grey (3, 11)
// images, raw or run-length encoded, in either origin.
#include "ByteReader.h"
#include "ImageCodec.h"

#include <algorithm>
#include <new>

namespace zolt::d3dx {

namespace {

constexpr size_t TGA_HEADER_BYTES = 18;
constexpr uint32_t TGA_MAX_RUN = 128;
// A row goes to a sink that takes runs as its runs while it has at most one
// run per this many texels; past that, summing the row texel by texel is the
// cheaper way.
constexpr uint32_t RUNS_PER_TEXEL_ROW = 16;

struct TgaLayout {
    uint32_t baseType = 0;  // 1 colour-mapped, 2 true-colour, 3 grey
    uint32_t pixelBits = 0; // 8, 15, 16, 24, 32
    uint32_t alphaBits = 0; // descriptor bits 0-3
    std::vector<uint32_t> palette;
    uint32_t paletteFirst = 0;
};

uint32_t rgb15ToArgb(uint32_t v, bool useAlphaBit) {
    const uint32_t a = useAlphaBit ? ((v & 0x8000u) ? 255u : 0u) : 255u;
    return makeArgb(a, expand5((v >> 10) & 31u), expand5((v >> 5) & 31u), expand5(v & 31u));
}

// One stored value (a colour-map entry or a pixel) of `bits` bits to a texel.
uint32_t colourToArgb(const uint8_t* p, uint32_t bits, uint32_t alphaBits) {
    switch (bits) {
    case 15:
        return rgb15ToArgb(readU16(p), false);
    case 16:
        return rgb15ToArgb(readU16(p), alphaBits == 1);
    case 24:
        return makeArgb(255, p[2], p[1], p[0]);
    default:
        return makeArgb(p[3], p[2], p[1], p[0]); // 32
    }
}

// One pixel of the stream to a texel; false for a colour index outside the map.
bool pixelToArgb(const TgaLayout& t, const uint8_t* p, uint32_t& argb) {
    switch (t.baseType) {
    case 1: {
        const uint32_t index = t.pixelBits == 8 ? p[0] : readU16(p);
        if (index < t.paletteFirst || index - t.paletteFirst >= t.palette.size())
            return false;
        argb = t.palette[index - t.paletteFirst];
        return true;
    }
    case 2:
        argb = colourToArgb(p, t.pixelBits, t.alphaBits);
        return true;
    default:
        argb = makeArgb(255, p[0], p[0], p[0]);
        return true;
    }
}

struct TgaHeader {
    TgaLayout t;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t descriptor = 0;
    uint32_t mapBits = 0;
    bool rle = false;
    size_t pixelsAt = 0; // where the pixel data begins
};

// Everything up to the pixel data, and whether the file can hold the pixels
// it claims: raw data is one value per pixel, and even the best-packed
// run-length data needs one packet per 128 pixels. The colour map is read
// only when asked for (it is bounded by the file).
HRESULT readTgaHeader(const uint8_t* data, size_t size, TgaHeader& h, bool readPalette) {
    if (!data || size < TGA_HEADER_BYTES)
        return RESULT_INVALIDDATA;
    const uint32_t idLength = data[0];
    const uint32_t mapType = data[1];
    const uint32_t imageType = data[2];
    const uint32_t mapFirst = readU16(data + 3);
    const uint32_t mapLength = readU16(data + 5);
    h.mapBits = data[7];
    h.width = readU16(data + 12);
    h.height = readU16(data + 14);
    h.descriptor = data[17];

    TgaLayout& t = h.t;
    t.baseType = imageType & 7u;
    t.pixelBits = data[16];
    t.alphaBits = h.descriptor & 0x0Fu;
    h.rle = (imageType & 8u) != 0;
    if ((imageType & ~0x0Bu) != 0 || t.baseType < 1 || t.baseType > 3)
        return RESULT_INVALIDDATA;
    if (mapType > 1 || (t.baseType == 1 && mapType != 1))
        return RESULT_INVALIDDATA;
    if (h.width == 0 || h.height == 0 || h.width > MAX_IMAGE_SIDE || h.height > MAX_IMAGE_SIDE)
        return RESULT_INVALIDDATA;

    switch (t.baseType) {
    case 1:
        if (t.pixelBits != 8 && t.pixelBits != 16)
            return RESULT_INVALIDDATA;
        break;
    case 2:
        if (t.pixelBits != 15 && t.pixelBits != 16 && t.pixelBits != 24 && t.pixelBits != 32)
            return RESULT_INVALIDDATA;
        break;
    default:
        if (t.pixelBits != 8)
            return RESULT_INVALIDDATA;
        break;
    }

    size_t pos = TGA_HEADER_BYTES + idLength;
    if (pos > size)
        return RESULT_INVALIDDATA;

    if (mapType == 1) {
        if (h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32)
            return RESULT_INVALIDDATA;
        const size_t entryBytes = (h.mapBits + 7) / 8;
        const size_t mapBytes = entryBytes * mapLength;
        if (mapBytes > size - pos)
            return RESULT_INVALIDDATA;
        if (t.baseType == 1) {
            if (mapLength == 0)
                return RESULT_INVALIDDATA;
            if (readPalette) {
                t.palette.resize(mapLength);
                for (uint32_t i = 0; i < mapLength; ++i)
                    t.palette[i] = colourToArgb(data + pos + i * entryBytes, h.mapBits, t.alphaBits);
            }
            t.paletteFirst = mapFirst;
        }
        pos += mapBytes;
    }
    h.pixelsAt = pos;

    const size_t pixelBytes = (t.pixelBits + 7) / 8;
    const size_t count = static_cast<size_t>(h.width) * h.height;
    const size_t available = size - pos;
    if (!h.rle && count * pixelBytes > available)
        return RESULT_INVALIDDATA;
    if (h.rle && ((count + TGA_MAX_RUN - 1) / TGA_MAX_RUN) * (1 + pixelBytes) > available)
        return RESULT_INVALIDDATA;
    return S_OK;
}

// What the file stores, by its header alone.
void describeTga(const TgaHeader& h, uint32_t& fileFormat, bool& hasAlpha) {
    switch (h.t.baseType) {
    case 1:
        fileFormat = FMT_P8;
        hasAlpha = h.mapBits == 32 || (h.mapBits == 16 && h.t.alphaBits == 1);
        break;
    case 2:
        if (h.t.pixelBits == 32) {
            fileFormat = FMT_A8R8G8B8;
            hasAlpha = true;
        } else if (h.t.pixelBits == 24) {
            fileFormat = FMT_R8G8B8;
            hasAlpha = false;
        } else {
            hasAlpha = h.t.pixelBits == 16 && h.t.alphaBits == 1;
            fileFormat = hasAlpha ? FMT_A1R5G5B5 : FMT_X1R5G5B5;
        }
        break;
    default:
        fileFormat = FMT_L8;
        hasAlpha = false;
        break;
    }
}

} // namespace

HRESULT readTgaInfo(const uint8_t* data, size_t size, ImageInfo& out) {
    TgaHeader h;
    const HRESULT hr = readTgaHeader(data, size, h, false);
    if (SUCCEEDED(hr)) {
        out = ImageInfo{FileType::TGA, h.width, h.height};
        describeTga(h, out.format, out.hasAlpha);
    }
    return hr;
}

HRESULT decodeTgaRows(const uint8_t* data, size_t size, RowSink& sink, DecodedImage& out) {
    TgaHeader h;
    HRESULT hr = readTgaHeader(data, size, h, true);
    if (FAILED(hr))
        return hr;
    const TgaLayout& t = h.t;
    const uint32_t width = h.width;
    const uint32_t height = h.height;
    const size_t pixelBytes = (t.pixelBits + 7) / 8;
    const size_t count = static_cast<size_t>(width) * height;

    std::vector<uint32_t> line;
    try {
        if (!sink.begin(width, height))
            return E_OUTOFMEMORY;
        line.assign(width, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }

    // Pixels fill one row at a time in the file's order; a full row goes to
    // the sink at its place in the picture. A sink that takes runs gets a row
    // as its runs while they are few: spreading them costs a step per texel.
    const bool topDown = (h.descriptor & 0x20u) != 0;
    const bool rightToLeft = (h.descriptor & 0x10u) != 0;
    const bool takesRuns = sink.takesRuns();
    const size_t maxRuns = std::max<size_t>(1, width / RUNS_PER_TEXEL_ROW);
    std::vector<Run> runs;
    bool asRuns = takesRuns;
    uint32_t col = 0, stored = 0;
    // The runs so far spread into the row, which carries on texel by texel.
    auto spreadRuns = [&] {
        for (const Run& r : runs)
            std::fill_n(line.data() + r.x, r.count, r.texel);
        runs.clear();
        asRuns = false;
    };
    auto place = [&](uint32_t argb, size_t count) {
        while (count > 0) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, width - col));
            const uint32_t x = rightToLeft ? width - col - n : col;
            if (asRuns) {
                Run* last = runs.empty() ? nullptr : &runs.back();
                if (last && last->texel == argb && last->x + last->count == x) {
                    last->count += n;
                } else if (last && last->texel == argb && x + n == last->x) {
                    last->x = x;
                    last->count += n;
                } else if (runs.size() < maxRuns) {
                    runs.push_back(Run{x, n, argb});
                } else {
                    spreadRuns();
                }
            }
            if (!asRuns)
                std::fill_n(line.data() + x, n, argb);
            col += n;
            count -= n;
            if (col == width) {
                const uint32_t y = topDown ? stored : height - 1 - stored;
                if (asRuns)
                    sink.runs(y, runs.data(), runs.size());
                else
                    sink.row(y, line.data());
                decodeCounters().texels += width;
                runs.clear();
                asRuns = takesRuns;
                col = 0;
                ++stored;
            }
        }
    };

    const uint8_t* p = data + h.pixelsAt;
    const uint8_t* end = data + size;
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        bool repeat = false;
        if (h.rle) {
            if (p >= end)
                return RESULT_INVALIDDATA;
            const uint32_t packet = *p++;
            run = (packet & 0x7Fu) + 1;
            repeat = (packet & 0x80u) != 0;
            if (run > count - i)
                return RESULT_INVALIDDATA;
        }
        if (repeat) {
            if (static_cast<size_t>(end - p) < pixelBytes)
                return RESULT_INVALIDDATA;
            uint32_t argb = 0;
            if (!pixelToArgb(t, p, argb))
                return RESULT_INVALIDDATA;
            p += pixelBytes;
            place(argb, run);
            i += run;
        } else {
            if (static_cast<size_t>(end - p) / pixelBytes < run)
                return RESULT_INVALIDDATA;
            for (size_t k = 0; k < run; ++k) {
                uint32_t argb = 0;
                if (!pixelToArgb(t, p, argb))
                    return RESULT_INVALIDDATA;
                p += pixelBytes;
                place(argb, 1);
            }
            i += run;
        }
    }

    out.type = FileType::TGA;
    describeTga(h, out.fileFormat, out.hasAlpha);
    return S_OK;
}

HRESULT decodeTga(const uint8_t* data, size_t size, DecodedImage& out, size_t maxTexels) {
    ImageSink sink(out.image, maxTexels);
    return decodeTgaRows(data, size, sink, out);
}

} // namespace zolt::d3dx
