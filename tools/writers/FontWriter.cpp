#include "writers/FontWriter.h"

#include "writers/XmlWriter.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace datagen {

namespace {

std::vector<unsigned char> readTtf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read font " + path);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

int nextPow2(int v) {
    int p = 1;
    while (p < v)
        p *= 2;
    return p;
}

struct Glyph {
    int code;
    int advance;
    int cell; // -1: advance only
};

} // namespace

FontFiles buildFont(const FontSpec& spec) {
    std::vector<unsigned char> ttf = readTtf(spec.ttfPath);
    stbtt_fontinfo font;
    if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
        throw std::runtime_error("bad font file " + spec.ttfPath);
    const float scale = stbtt_ScaleForPixelHeight(&font, spec.pixelHeight);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
    const int baseline = static_cast<int>(std::lround(ascent * scale));

    // Cell 0 stays empty: a character without a cell samples the texture's
    // first texel.
    std::vector<Glyph> glyphs;
    int cells = 1;
    int cellWidth = 1;
    for (int code = 32; code < 256; ++code) {
        if (code >= 127 && code < 160)
            continue;
        int glyphIndex = stbtt_FindGlyphIndex(&font, code);
        if (glyphIndex == 0 && code != 32)
            continue;
        int advanceWidth, leftBearing;
        stbtt_GetGlyphHMetrics(&font, glyphIndex, &advanceWidth, &leftBearing);
        int advance = std::max(1, static_cast<int>(std::lround(advanceWidth * scale)));
        bool blank = code == 32 || code == 160;
        glyphs.push_back({code, advance, blank ? -1 : cells});
        if (!blank)
            ++cells;
        cellWidth = std::max(cellWidth, advance);
    }
    const int cellsPerRow = 16;
    const int rows = (cells + cellsPerRow - 1) / cellsPerRow;
    Image texture(nextPow2(cellsPerRow * cellWidth), nextPow2(rows * spec.cellHeight),
                  Rgba{255, 255, 255, 0});

    for (const Glyph& g : glyphs) {
        if (g.cell < 0)
            continue;
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&font, g.code, scale, scale, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0)
            continue;
        std::vector<unsigned char> bitmap(static_cast<size_t>(w) * h);
        stbtt_MakeCodepointBitmap(&font, bitmap.data(), w, h, w, scale, scale, g.code);
        const int cellX = (g.cell % cellsPerRow) * cellWidth;
        const int cellY = (g.cell / cellsPerRow) * spec.cellHeight;
        // glyphs that start left of the pen are shifted in rather than cut
        const int shift = std::max(0, -x0);
        for (int y = 0; y < h; ++y) {
            int ty = baseline + y0 + y;
            if (ty < 0 || ty >= spec.cellHeight)
                continue;
            for (int x = 0; x < w; ++x) {
                int tx = x0 + shift + x;
                if (tx < 0 || tx >= g.advance)
                    continue;
                int coverage = bitmap[static_cast<size_t>(y) * w + x];
                if (spec.threshold > 0)
                    coverage = coverage >= spec.threshold ? 255 : 0;
                if (coverage == 0)
                    continue;
                Rgba old = texture.at(cellX + tx, cellY + ty);
                texture.set(cellX + tx, cellY + ty,
                            Rgba{255, 255, 255, static_cast<u8>(std::max<int>(old.a, coverage))});
            }
        }
    }

    FontFiles files;
    files.textureName = spec.name + "_glyphs.tga";
    XmlElement root("font");
    root.attr("name", spec.name).attr("size", spec.size);
    root.child("texture")
        .attr("src", files.textureName)
        .attr("cellWidth", cellWidth)
        .attr("cellHeight", spec.cellHeight)
        .attr("cellsPerRow", cellsPerRow);
    XmlElement& colors = root.child("namedColors").container();
    for (const auto& c : spec.colors) {
        colors.child("color")
            .attr("name", c.name)
            .attr("value",
                  "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")");
    }
    XmlElement& chars = root.child("characters").container();
    for (const Glyph& g : glyphs) {
        chars.child("char")
            .attr("id", std::string(1, static_cast<char>(g.code)))
            .attr("textureIndex", g.cell)
            .attr("width", std::min(g.advance, cellWidth));
    }
    files.xml = root.text();
    files.texture = std::move(texture);
    return files;
}

} // namespace datagen
