/*
 * Turns a font design into a glyph texture and an XML description that must agree with each other.
 * buildFont reads a TrueType file, measures the characters first to fix the cell and texture size,
 * then rasterises each one into its cell. buildPixelFont checks and draws its grids in a single
 * pass, because its cell size follows from the design alone. Both collect Glyph records on the way
 * and end in describeFont, which writes those records as XML and takes over the finished texture.
 * Bad input raises an exception, so a caller gets a complete FontFiles or none.
 */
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
    // Stream buffer iterators copy raw bytes; formatted extraction would drop bytes that look like
    // white space.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The smallest power of two not below v: 176 gives 256, 256 stays 256, and 1 or less gives 1.
int nextPow2(int v) {
    int p = 1;
    while (p < v)
        p *= 2;
    return p;
}

// Shared by both builders. code is held as 0 to 255, and cell counts from 1, row by row through
// the texture.
struct Glyph {
    int code;
    int advance;
    int cell; // -1: advance only
};

FontFiles describeFont(const std::string& name, int size, int cellWidth, int cellHeight, int cellsPerRow,
                       const std::vector<Glyph>& glyphs, const std::vector<NamedColor>& namedColors,
                       Image texture) {
    FontFiles files;
    files.name = name;
    files.textureName = name + "_glyphs.tga";
    XmlElement root("font");
    root.attr("name", name).attr("size", size);
    root.child("texture")
        .attr("src", files.textureName)
        .attr("cellWidth", cellWidth)
        .attr("cellHeight", cellHeight)
        .attr("cellsPerRow", cellsPerRow);
    XmlElement& colors = root.child("namedColors").container();
    for (const auto& c : namedColors) {
        colors.child("color")
            .attr("name", c.name)
            .attr("value",
                  "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")");
    }
    XmlElement& chars = root.child("characters").container();
    for (const Glyph& g : glyphs) {
        // The cast puts the code back into one byte, so 233 is written as byte 0xE9. The width is
        // capped at the cell; of all glyphs only a pixel font's space can be wider, since drawn
        // ones are kept within cellWidth.
        chars.child("char")
            .attr("id", std::string(1, static_cast<char>(g.code)))
            .attr("textureIndex", g.cell)
            .attr("width", std::min(g.advance, cellWidth));
    }
    files.xml = root.text();
    files.texture = std::move(texture);
    return files;
}

} // namespace

FontFiles buildFont(const FontDesign& design) {
    std::vector<unsigned char> ttf = readTtf(design.ttfPath);
    stbtt_fontinfo font;
    // stb keeps a pointer into ttf instead of copying it, so the vector has to live unchanged for
    // as long as font is used.
    if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
        throw std::runtime_error("bad font file " + design.ttfPath);
    // Font units to pixels, chosen so that the span from ascent to descent comes to pixelHeight.
    const float scale = stbtt_ScaleForPixelHeight(&font, design.pixelHeight);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
    // Rows from the top of a cell down to the baseline. Box coordinates from stb are relative to
    // it, with negative y above.
    const int baseline = static_cast<int>(std::lround(ascent * scale));

    // Cell 0 stays empty: a character without a cell samples the texture's
    // first texel.
    std::vector<Glyph> glyphs;
    int cells = 1;
    int cellWidth = 1;
    for (int code = 32; code < 256; ++code) {
        // 127 to 159 are control codes in Latin-1 and have no shape.
        if (code >= 127 && code < 160)
            continue;
        int glyphIndex = stbtt_FindGlyphIndex(&font, code);
        // Index 0 is the font's "missing character" shape. Space is kept even then, so that text
        // still has a word gap.
        if (glyphIndex == 0 && code != 32)
            continue;
        int advanceWidth, leftBearing;
        stbtt_GetGlyphHMetrics(&font, glyphIndex, &advanceWidth, &leftBearing);
        int advance = std::max(1, static_cast<int>(std::lround(advanceWidth * scale)));
        bool blank = code == 32 || code == 160;
        // Blanks take no cell, so cell numbers stay dense while the codes have gaps.
        glyphs.push_back({code, advance, blank ? -1 : cells});
        if (!blank)
            ++cells;
        cellWidth = std::max(cellWidth, advance);
    }
    const int cellsPerRow = 16;
    // Rounds up: 16 cells, counting the empty one, need 1 row and 17 need 2.
    const int rows = (cells + cellsPerRow - 1) / cellsPerRow;
    // White everywhere with zero alpha: drawing changes only the alpha, so the colour is the same
    // at glyph edges.
    Image texture(nextPow2(cellsPerRow * cellWidth), nextPow2(rows * design.cellHeight),
                  Rgba{255, 255, 255, 0});

    for (const Glyph& g : glyphs) {
        if (g.cell < 0)
            continue;
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&font, g.code, scale, scale, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        // The shape has no pixels, but its cell stays reserved and it is still listed with its
        // advance.
        if (w <= 0 || h <= 0)
            continue;
        std::vector<unsigned char> bitmap(static_cast<size_t>(w) * h);
        stbtt_MakeCodepointBitmap(&font, bitmap.data(), w, h, w, scale, scale, g.code);
        const int cellX = (g.cell % cellsPerRow) * cellWidth;
        const int cellY = (g.cell / cellsPerRow) * design.cellHeight;
        // glyphs that start left of the pen are shifted in rather than cut
        const int shift = std::max(0, -x0);
        for (int y = 0; y < h; ++y) {
            // With baseline 12 and y0 -9, the first bitmap row lands on row 3 of the cell. Rows
            // outside the cell are dropped, or they would show up in the cell above or below.
            int ty = baseline + y0 + y;
            if (ty < 0 || ty >= design.cellHeight)
                continue;
            for (int x = 0; x < w; ++x) {
                // For x0 = -1 the shift is 1 and column 0 lands on 0; for x0 = 2 there is no shift
                // and it lands on 2. Columns from the advance onwards are cut.
                int tx = x0 + shift + x;
                if (tx < 0 || tx >= g.advance)
                    continue;
                int coverage = bitmap[static_cast<size_t>(y) * w + x];
                // With a threshold of 128, coverage 127 vanishes and 128 becomes 255.
                if (design.threshold > 0)
                    coverage = coverage >= design.threshold ? 255 : 0;
                if (coverage == 0)
                    continue;
                Rgba old = texture.at(cellX + tx, cellY + ty);
                texture.set(cellX + tx, cellY + ty,
                            Rgba{255, 255, 255, static_cast<u8>(std::max<int>(old.a, coverage))});
            }
        }
    }

    return describeFont(design.name, design.size, cellWidth, design.cellHeight, cellsPerRow, glyphs,
                        design.colors, std::move(texture));
}

} // namespace datagen

namespace datagen {

FontFiles buildPixelFont(const PixelFontDesign& design) {
    // Cell 0 stays empty, as in the rasterised fonts.
    const int cellWidth = design.gridWidth + 2;
    // One extra row for the shadow under the lowest design row; the two extra columns hold the
    // shadow and the clear gap.
    const int cellHeight = design.gridHeight + 1;
    const int cellsPerRow = 16;
    const int cells = static_cast<int>(design.glyphs.size()) + 1;
    const int rows = (cells + cellsPerRow - 1) / cellsPerRow;
    Image texture(nextPow2(cellsPerRow * cellWidth), nextPow2(rows * cellHeight), Rgba{255, 255, 255, 0});
    std::vector<Glyph> glyphs;
    glyphs.push_back({' ', design.spaceAdvance, -1});
    int cell = 1;
    for (const PixelGlyph& g : design.glyphs) {
        if (static_cast<int>(g.rows.size()) != design.gridHeight)
            throw std::runtime_error(std::string("glyph '") + g.code + "' has the wrong number of rows");
        // Starts as an inverted range, so the first set pixel fixes both ends and last stays -1 if
        // there is none.
        int first = design.gridWidth, last = -1;
        for (const std::string& row : g.rows) {
            if (static_cast<int>(row.size()) != design.gridWidth)
                throw std::runtime_error(std::string("glyph '") + g.code + "' has a row of the wrong width");
            for (int x = 0; x < design.gridWidth; ++x)
                if (row[x] == '#') {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        }
        if (last < 0)
            throw std::runtime_error(std::string("glyph '") + g.code + "' is empty");
        const int cellX = (cell % cellsPerRow) * cellWidth;
        const int cellY = (cell / cellsPerRow) * cellHeight;
        // Checks bounds before reading, since the loop below asks for positions one step outside
        // the grid.
        auto set = [&](int x, int y) {
            return x >= 0 && y >= 0 && y < design.gridHeight && x < design.gridWidth && g.rows[y][x] == '#';
        };
        // Goes one row and one column past the design, where only shadow can fall. A set pixel
        // wins over a shadow, so strokes that touch stay white.
        for (int y = 0; y <= design.gridHeight; ++y)
            for (int x = first; x <= last + 1; ++x) {
                const int tx = cellX + x - first, ty = cellY + y;
                if (set(x, y))
                    texture.set(tx, ty, Rgba{255, 255, 255, 255});
                else if (set(x - 1, y - 1))
                    texture.set(tx, ty, Rgba{0, 0, 0, 255});
            }
        // Set columns 1 to 3 give an advance of 5: three used, one shadow, one clear. The unsigned
        // cast keeps codes above 127 from turning negative.
        glyphs.push_back({static_cast<unsigned char>(g.code), last - first + 3, cell});
        ++cell;
    }
    return describeFont(design.name, design.size, cellWidth, cellHeight, cellsPerRow, glyphs, design.colors,
                        std::move(texture));
}

} // namespace datagen
